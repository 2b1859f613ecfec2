#pragma once

#include "base/task.h"
#include "net/auth_types.h"

#include <QString>

#include <memory>
#include <optional>

namespace hz::net { class BackendClient; }
namespace hz::platform { class PreferenceStore; }

namespace hz::accounts {

class BiometricAuthenticator;

// Quick login: a biometric check gates the use of the session the backend client already
// keeps. Stores no credential of its own, only which account enabled it.
class PasskeyService {
 public:
  PasskeyService(platform::PreferenceStore& prefs, net::BackendClient& client,
                 std::shared_ptr<BiometricAuthenticator> biometrics);

  static QString enabledKey(const QString& account);  // "passkey_enabled_" + lower-cased account
  static QString lastAccountKey() { return QStringLiteral("last_passkey_email"); }
  static QString legacyPrefix() { return QStringLiteral("passkey_cred_"); }

  // True when the facility can check biometrics or the device is supported.
  base::Task<bool> isSupported();
  // Whether quick login was enabled for the account (case-insensitive); false for "".
  bool isPasskeyEnabled(const QString& account) const;
  // The account quick login was last enabled for.
  std::optional<QString> getLastPasskeyEmail() const;
  // Enables quick login for the account after a passed prompt. Never throws.
  base::Task<bool> registerPasskey(QString account);
  // The quick-login prompt; false when cancelled, failed or unavailable. Never throws.
  base::Task<bool> authenticateWithPasskey();
  // The stored session, refreshed when expired, but only when it belongs to `account`
  // (e-mail or phone number as typed); none otherwise. Never throws.
  base::Task<std::optional<net::Session>> restoreSession(QString account);
  // Removes every key of the older plain-text form; answers how many.
  int purgeLegacyPlaintextCredentials();

  // Whether a user is the account typed at the login page.
  static bool userMatchesAccount(const net::AuthUser& user, const QString& account);

 private:
  platform::PreferenceStore& prefs_;
  net::BackendClient& client_;
  std::shared_ptr<BiometricAuthenticator> biometrics_;
};

}  // namespace hz::accounts
