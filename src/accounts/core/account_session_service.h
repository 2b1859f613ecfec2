#pragma once

#include "base/task.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace hz::net {
class ApiAuth;
class BackendClient;
class HttpTransport;
}  // namespace hz::net
namespace hz::notify { class PushRegistrationService; }
namespace hz::platform { class PreferenceStore; }

namespace hz::accounts {

class AccountHooks;
class AccountLocalCleanupService;
class AccountScopedDb;
class UserCloudStorageCleanupService;

// How a deletion ended.
struct DeletionOutcome {
  enum class Kind {
    NotSignedIn,  // nobody was signed in: nothing happened
    Failed,       // the account is kept; `message` says why and what is left
    Deleted       // the account is gone; `localWarning` names local data left behind, if any
  };
  Kind kind = Kind::NotSignedIn;
  QString message;
  QString localWarning;
};

// Signing out and deleting the account, free of UI.
class AccountSessionService {
 public:
  static constexpr int kDeletionTimeoutMs = 120000;

  AccountSessionService(net::BackendClient& client, net::ApiAuth& auth, net::HttpTransport& transport,
                        platform::PreferenceStore& prefs, AccountHooks& hooks, AccountScopedDb& scope,
                        notify::PushRegistrationService* push, UserCloudStorageCleanupService& cloud,
                        AccountLocalCleanupService& local)
      : client_(client), auth_(auth), transport_(transport), prefs_(prefs), hooks_(hooks), scope_(scope), push_(push),
        cloud_(cloud), local_(local) {}

  // The keys a sign-out removes: the profile cache (and whose it was) and the time of the
  // last full sync.
  static QStringList signOutKeys();
  // The label of a store of the deletion answer.
  static QString storeLabel(const QString& store);
  // "未完成：<label>（<status>）、…" for the stores of a deletion answer that are not
  // "done"; "" when there are none or the body is not such an answer.
  static QString describeIncompleteDeletion(const QByteArray& body);

  // Uploads pending notes, removes the push token, signs out (locally first; a server that
  // fails to hear of it does not stop the rest), closes the account's databases, forgets
  // the cached profile. Never throws.
  base::Task<> signOut();
  // Server data, cloud files, the auth user, then push token, sign-out and local data.
  // Every failure before the auth user is gone keeps the account and says so.
  base::Task<DeletionOutcome> deleteAccount();

 private:
  net::BackendClient& client_;
  net::ApiAuth& auth_;
  net::HttpTransport& transport_;
  platform::PreferenceStore& prefs_;
  AccountHooks& hooks_;
  AccountScopedDb& scope_;
  notify::PushRegistrationService* push_;
  UserCloudStorageCleanupService& cloud_;
  AccountLocalCleanupService& local_;
};

}  // namespace hz::accounts
