#pragma once

#include "channel/method_channel.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace hz::runner {

inline const QString kEditLeaseChannel = QStringLiteral("com.qelt.app/mind_map_edit_lease");

// The process's write leases on documents: one window edits a document, the others show it
// read-only. A lease belongs to the window it was taken from and ends with a release by its
// token, with that window's closing, or when the window no longer exists. Memory only.
class EditLeaseRegistry {
 public:
  // One call of a window's lease channel; `window` is the calling window, or none when it
  // is gone.
  channel::MethodResult handle(const channel::MethodCall& call, QWidget* window);
  // Frees every lease held by `window`.
  void windowWillClose(QWidget* window);

  // The token holding `key`, or empty when the key is free.
  QString holder(const QString& key) const;

 private:
  struct Lease {
    QString token;
    QPointer<QWidget> window;
  };
  QHash<QString, Lease> leases_;
};

}  // namespace hz::runner
