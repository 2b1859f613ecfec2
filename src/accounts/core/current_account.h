#pragma once

#include "base/async_scope.h"
#include "base/task.h"

#include <QObject>
#include <QString>

#include <optional>

namespace hz::net { class BackendClient; }
namespace hz::platform { class PreferenceStore; }

namespace hz::accounts {

// Who is signed in, for every screen of the window: the user id, whether anyone is signed
// in, and the 8-digit user number. Follows the client's auth events from construction on.
class CurrentAccount : public QObject {
  Q_OBJECT
 public:
  static constexpr qint64 kUidMin = 10000000;
  static constexpr qint64 kUidMax = 99999999;

  CurrentAccount(net::BackendClient& client, platform::PreferenceStore& prefs, QObject* parent = nullptr);

  // The current user's id; empty when nobody is signed in.
  QString userId() const;
  bool isLoggedIn() const { return !userId().isEmpty(); }
  std::optional<qint64> uid() const { return uid_; }
  // The user number in decimal when it has eight digits, else empty.
  QString displayUid() const { return displayUidFor(uid_); }
  static QString displayUidFor(std::optional<qint64> uid);
  // The preference key of the cached user number.
  static QString cachedUidKey(const QString& userId);

  // Refreshes the user number from the profile (asking the backend to assign one when
  // missing). Never fails; failures are logged.
  base::Task<> loadUid();

 Q_SIGNALS:
  // The user number or the signed-in state changed.
  void changed();

 private:
  static bool inRange(qint64 v) { return v >= kUidMin && v <= kUidMax; }

  net::BackendClient& client_;
  platform::PreferenceStore& prefs_;
  std::optional<qint64> uid_;
  base::AsyncScope work_;  // last: ends before what it uses
};

}  // namespace hz::accounts
