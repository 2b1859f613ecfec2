#pragma once

#include "base/task.h"
#include "channel/messenger.h"
#include "editing/core/edit_lease_client.h"
#include "seams/core/edit_lease_seam.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace hz::mindmap {

inline const QString kEditLeaseChannel = QStringLiteral("com.qelt.app/mind_map_edit_lease");

// The window's side of the host's edit leases: a document is edited in one window at a time,
// the others open it read-only. One per engine; tokens are random per editor.
class MindMapEditLease : public QObject, public seams::EditLeaseSeam, public editing::EditLeaseClient {
  Q_OBJECT
 public:
  explicit MindMapEditLease(channel::BinaryMessenger& messenger, QObject* parent = nullptr)
      : QObject(parent), messenger_(messenger) {}

  // True when this editor now holds the lease; an error, a null answer or no host all refuse.
  base::Task<bool> acquire(QString key, QString token) override;
  // Waits for the host's answer; every failure is ignored.
  base::Task<> release(QString key, QString token) override;
  // The same without waiting (a page going away).
  void releaseLater(const QString& key, const QString& token) override;

  // A fresh editor token (a random UUID: a token is all that proves a holder).
  static QString newToken();

  // Takes the lease of `key` with a fresh token: the token when granted, else nothing (the
  // document opens read-only). An empty key is never leased.
  base::Task<std::optional<QString>> acquireNew(QString key) override;
  // Holds a granted lease while `page` exists and releases it when the page is destroyed;
  // without a page it is released at once.
  void holdWhile(QObject* page, const QString& key, const QString& token) override;

 private:
  channel::BinaryMessenger& messenger_;
};

}  // namespace hz::mindmap
