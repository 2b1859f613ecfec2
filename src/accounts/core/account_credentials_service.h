#pragma once

#include "accounts/core/account_profile_service.h"
#include "base/task.h"

#include <QRegularExpression>
#include <QString>

namespace hz::net { class BackendClient; }
namespace hz::platform { class PreferenceStore; }

namespace hz::accounts {

class ProfileCache;

// The login e-mail and the login password of the signed-in account. An e-mail code is
// verified only as the signed-in user's e-mail-change code; a new password needs the
// current one (or a sign-in code sent to the account's own address) first.
class AccountCredentialsService {
 public:
  AccountCredentialsService(net::BackendClient& client, platform::PreferenceStore& prefs, ProfileCache& cache)
      : client_(client), prefs_(prefs), cache_(cache) {}

  // "^[\w\.-]+@[\w\.-]+\.\w+$" with ASCII word characters, case-sensitive.
  static bool isEmailAddress(const QString& text);

  // Checks the new address and asks the service to send it an e-mail-change code.
  base::Task<ActionOutcome> sendEmailChangeCode(QString address, QString currentEmail);
  // Checks the fields, verifies the code for the address and stores the new e-mail.
  base::Task<ActionOutcome> confirmEmailChange(QString address, QString code, bool codeSent, QString currentEmail);

  // Whether re-authentication by the current password applies: accounts that can sign in
  // with a password (an e-mail or a phone number as their login).
  bool hasLoginAddress() const;
  // Sends a sign-in code to the account's own address for accounts without a password.
  base::Task<ActionOutcome> sendReauthenticationCode();
  // Checks the fields, re-authenticates, then sets the password. `proof` is the current
  // password, or the code when `byCode`.
  base::Task<ActionOutcome> changePassword(QString proof, bool byCode, QString password, QString confirm);

 private:
  net::BackendClient& client_;
  platform::PreferenceStore& prefs_;
  ProfileCache& cache_;
};

}  // namespace hz::accounts
