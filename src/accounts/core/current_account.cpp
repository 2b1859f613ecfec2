/*
 * Keeps the signed-in user's number in step with the backend client's auth events. A sign-in, an
 * initial session or a token refresh first shows the number cached in the preferences and then
 * starts loadUid, which reads the profile and, if that has no usable number, asks the backend to
 * assign one. Only numbers within the eight-digit range reach uid_ or the cache, and screens
 * follow along through changed().
 */
#include "accounts/core/current_account.h"

#include "base/log.h"
#include "net/backend_client.h"
#include "net/backend_data.h"
#include "platform/preference_store.h"

#include <QPointer>

namespace hz::accounts {

namespace {

// Accepts the number as an integer, a float (fraction dropped) or decimal text, so 12345678 and
// "12345678" give the same result. Null, other types and unreadable text give none.
std::optional<qint64> jsonUid(const base::Json& obj, const char* key) {
  if (!obj.is_object() || !obj.contains(key)) return std::nullopt;
  const auto& v = obj[key];
  if (v.is_number_integer()) return v.get<qint64>();
  if (v.is_number_float()) return static_cast<qint64>(v.get<double>());
  if (v.is_string()) {
    bool ok = false;
    const qint64 n = QString::fromStdString(v.get<std::string>()).toLongLong(&ok);
    if (ok) return n;
  }
  return std::nullopt;
}

}  // namespace

CurrentAccount::CurrentAccount(net::BackendClient& client, platform::PreferenceStore& prefs, QObject* parent)
    : QObject(parent), client_(client), prefs_(prefs) {
  client_.onAuthStateChange(this, [this](const net::AuthChange& change) {
    switch (change.event) {
      case net::AuthEvent::SignedIn:
      case net::AuthEvent::InitialSession:
      case net::AuthEvent::TokenRefreshed: {
        const QString id = userId();
        if (id.isEmpty()) return;
        // The cache key contains the user id, so a number stored for another account is not picked
        // up here.
        if (const auto cached = prefs_.getInt(cachedUidKey(id)); cached && inRange(*cached)) {
          uid_ = *cached;
          Q_EMIT changed();
        }
        work_.spawn(loadUid());
        break;
      }
      case net::AuthEvent::SignedOut:
        uid_.reset();
        Q_EMIT changed();
        break;
      default:
        break;
    }
  });
}

QString CurrentAccount::userId() const { return client_.currentUserId(); }

QString CurrentAccount::displayUidFor(std::optional<qint64> uid) {
  return uid && inRange(*uid) ? QString::number(*uid) : QString();
}

QString CurrentAccount::cachedUidKey(const QString& userId) { return QStringLiteral("qelt_cached_user_uid_") + userId; }

base::Task<> CurrentAccount::loadUid() {
  const QString id = userId();
  if (id.isEmpty()) co_return;
  // The object may be destroyed while a backend call is pending; self turns null then, and has to
  // be checked after a wait before any member is used.
  QPointer<CurrentAccount> self(this);
  try {
    std::optional<qint64> number;
    const auto row = co_await client_.from(QStringLiteral("profiles")).select(QStringLiteral("uid")).eq(QStringLiteral("id"), id).limit(1).maybeSingle();
    if (row) number = jsonUid(*row, "uid");
    if (!self) co_return;
    if (!number || !inRange(*number)) {
      bool failed = false;
      QString failure;
      base::Json answer;
      // Has its own try so that a failed assignment is logged as such and the method still runs on
      // to its end.
      try {
        answer = co_await client_.rpc(QStringLiteral("ensure_my_uid"));
      } catch (const std::exception& e) {
        failed = true;
        failure = QString::fromUtf8(e.what());
      }
      if (failed) {
        base::logLine(QStringLiteral("调用 ensure_my_uid 自愈补齐 UID 失败: ") + failure);
      } else {
        // The answer may be a list of rows or a single object; of a list the first row is taken.
        const base::Json obj = answer.is_array() && !answer.empty() ? answer[0] : answer;
        if (const auto assigned = jsonUid(obj, "assigned_uid"); assigned && inRange(*assigned)) number = assigned;
      }
    }
    // If another user has signed in during the wait, this result belongs to the old one and is
    // dropped.
    if (!self || userId() != id) co_return;
    if (number && inRange(*number)) {
      uid_ = *number;
      prefs_.setInt(cachedUidKey(id), *number);
    }
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("获取 UID 异常: ") + QString::fromUtf8(e.what()));
  }
  // Also reached after a failure, in which case uid_ still has its earlier value.
  if (self) Q_EMIT changed();
}

}  // namespace hz::accounts

#include "moc_current_account.cpp"
