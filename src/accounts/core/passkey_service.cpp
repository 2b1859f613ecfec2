/*
 * Puts a biometric prompt in front of a session the backend client already holds. registerPasskey
 * records in the preferences which account enabled this, authenticateWithPasskey shows the prompt
 * at login, and restoreSession then hands out the session if it belongs to that account.
 * restoreSession shows no prompt itself, so the caller has to run the prompt first. Failures of
 * the prompt or of the refresh are logged and come back as false or none.
 */
#include "accounts/core/passkey_service.h"

#include "accounts/core/biometrics.h"
#include "base/log.h"
#include "net/backend_client.h"
#include "platform/preference_store.h"

#include <QPointer>

namespace hz::accounts {

namespace {

QString digitsOf(const QString& text) {
  QString out;
  for (const QChar c : text)
    if (c.isDigit()) out += c;
  return out;
}

QString describe(const std::exception& e) { return QString::fromUtf8(e.what()); }

}  // namespace

PasskeyService::PasskeyService(platform::PreferenceStore& prefs, net::BackendClient& client,
                               std::shared_ptr<BiometricAuthenticator> biometrics)
    : prefs_(prefs), client_(client), biometrics_(std::move(biometrics)) {}

QString PasskeyService::enabledKey(const QString& account) { return QStringLiteral("passkey_enabled_") + account.toLower(); }

base::Task<bool> PasskeyService::isSupported() {
  try {
    const bool canCheck = co_await biometrics_->canCheckBiometrics();
    const bool supported = co_await biometrics_->isDeviceSupported();
    // Either answer is enough; a facility that throws counts as unsupported.
    co_return canCheck || supported;
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("Passkey support check failed: ") + describe(e));
  }
  co_return false;
}

bool PasskeyService::isPasskeyEnabled(const QString& account) const {
  if (account.isEmpty()) return false;
  return prefs_.getBool(enabledKey(account)).value_or(false);
}

std::optional<QString> PasskeyService::getLastPasskeyEmail() const { return prefs_.getString(lastAccountKey()); }

base::Task<bool> PasskeyService::registerPasskey(QString account) {
  const QString lower = account.toLower();
  try {
    if (!co_await isSupported()) co_return false;
    if (!co_await biometrics_->authenticate(QStringLiteral("请验证面容 / 指纹以添加本设备的通行密钥"))) co_return false;
    // Written only after the prompt was passed, so a cancelled registration leaves the preferences
    // as they were. The older entry of the same account is dropped along with it.
    prefs_.setBool(enabledKey(lower), true);
    prefs_.setString(lastAccountKey(), lower);
    prefs_.remove(legacyPrefix() + lower);
  } catch (const BiometricPlatformError& e) {
    base::logLine(QStringLiteral("Passkey registration platform exception: ") + describe(e));
    co_return false;
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("Passkey registration error: ") + describe(e));
    co_return false;
  }
  // Kept apart from the steps above: quick login is already enabled locally here, and a failed
  // backend update must not turn the answer into false.
  try {
    net::UserAttributes attributes;
    attributes.data = base::Json{{"has_passkey", true}};
    co_await client_.updateUser(attributes);
  } catch (...) {
    // The flag is a hint for other devices; quick login works without it.
  }
  co_return true;
}

base::Task<bool> PasskeyService::authenticateWithPasskey() {
  try {
    co_return co_await biometrics_->authenticate(QStringLiteral("使用通行密钥快速验证登录衡知册"));
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("Passkey authentication error: ") + describe(e));
  }
  co_return false;
}

// An account with "@" is compared with the user's e-mail regardless of case, anything else with
// the phone number by digits alone. An empty side never matches, so a user without a phone number
// is not taken for a typed text without digits.
bool PasskeyService::userMatchesAccount(const net::AuthUser& user, const QString& account) {
  const QString typed = account.trimmed().toLower();
  if (typed.isEmpty()) return false;
  if (typed.contains(QLatin1Char('@'))) return !user.email.isEmpty() && user.email.toLower() == typed;
  const QString a = digitsOf(typed);
  const QString p = digitsOf(user.phone);
  if (a.isEmpty() || p.isEmpty()) return false;
  // "+86 13812345678", "8613812345678" and "13812345678" name the same mainland number.
  auto national = [](const QString& d) { return d.size() == 13 && d.startsWith(QLatin1String("86")) ? d.mid(2) : d; };
  return a == p || national(a) == national(p);
}

base::Task<std::optional<net::Session>> PasskeyService::restoreSession(QString account) {
  const auto session = client_.currentSession();
  if (!session) co_return std::nullopt;
  // The prompt only proves someone is at this computer; the session must also be the
  // account that is being unlocked.
  if (!userMatchesAccount(session->user, account)) {
    base::logLine(QStringLiteral("[PasskeyService] 已保存的会话与要登录的账号不一致，拒绝快速登录"));
    co_return std::nullopt;
  }
  // Expiry is measured against the client's clock; a session that is still valid is returned
  // without a refresh.
  if (!session->isExpired(client_.now())) co_return session;
  try {
    co_return co_await client_.refreshSession();
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("通行密钥：会话刷新失败 ") + describe(e));
  }
  co_return std::nullopt;
}

int PasskeyService::purgeLegacyPlaintextCredentials() {
  int removed = 0;
  for (const QString& key : prefs_.keys()) {
    // Counts only keys whose removal succeeded, so the answer can be lower than the number of
    // matching keys.
    if (key.startsWith(legacyPrefix()) && prefs_.remove(key)) ++removed;
  }
  if (removed > 0) base::logLine(QStringLiteral("已清除 %1 条遗留的明文登录凭证").arg(removed));
  return removed;
}

}  // namespace hz::accounts
