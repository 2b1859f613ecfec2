#pragma once

#include "base/async_scope.h"
#include "base/json.h"
#include "base/task.h"
#include "net/auth_types.h"
#include "net/backend_config.h"
#include "net/http_transport.h"
#include "net/secret_store.h"

#include <QObject>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace hz::platform { class PreferenceStore; }

namespace hz::net {

class StorageBucket;
class TableQuery;

// Kinds of one-time codes the auth service verifies.
enum class OtpType { Email, Recovery, Sms, PhoneChange, EmailChange, Signup, MagicLink };
// The name the auth service knows a kind by, and whether its code goes to a phone.
QString otpTypeName(OtpType type);
bool otpTakesPhone(OtpType type);

enum class SignOutScope { Local, Global, Others };

// A one-time code request: exactly one of email and phone is set.
struct OtpRequest {
  QString email;
  QString phone;
  bool shouldCreateUser = true;
  QString emailRedirectTo;
  base::Json data = base::Json::object();
};

// Fields of the signed-in user to change; unset ones stay as they are.
struct UserAttributes {
  std::optional<QString> email;
  std::optional<QString> phone;
  std::optional<QString> password;
  std::optional<base::Json> data;  // metadata keys to set (a null value removes the key)
};

// The hosted backend client of one engine: the session (persisted in the secret store and
// restored at start, refreshed before it expires), auth calls and auth-state events,
// tables and procedures, storage, and the sign-in callback links of scheme "qeltauth".
class BackendClient : public QObject {
  Q_OBJECT
 public:
  struct Options {
    bool autoRefresh = true;  // refresh the access token shortly before it expires
    // Where sessions signed out here are marked until the secret store has forgotten them,
    // so that a restart does not bring one back (none: no marks).
    platform::PreferenceStore* prefs = nullptr;
    // First retry of a secret store that could not be read or written; it doubles up to 60 s.
    int storeRetryMs = 5000;
    // Seconds since the epoch against which tokens expire (none: the system's clock).
    std::function<qint64()> clock;
  };

  BackendClient(BackendConfig config, HttpTransport& transport, std::shared_ptr<SecretStore> secrets,
                Options options, QObject* parent = nullptr);
  BackendClient(BackendConfig config, HttpTransport& transport, std::shared_ptr<SecretStore> secrets,
                QObject* parent = nullptr);
  ~BackendClient() override;

  // The scheme and address of sign-in callback links.
  static QString callbackScheme() { return QStringLiteral("qeltauth"); }
  static QString callbackUrl() { return QStringLiteral("qeltauth://login-callback"); }

  const BackendConfig& config() const { return config_; }
  // Seconds since the epoch by the clock tokens expire against.
  qint64 now() const;
  // The secret store the session lives in; other secrets of the user (their own API keys)
  // are kept there too.
  SecretStore& secretStore() { return *secrets_; }
  HttpTransport& transport() { return transport_; }
  // The secret-store key of the session ("sb-<host>-auth-token").
  QString storageKey() const;

  // Starts restoring the persisted session (refreshing it when expired; InitialSession when
  // done) and waits for it at most `waitMs` (-1: until it ends or the store proves
  // unavailable). The restore runs once; later calls only wait. A backend that cannot be
  // reached keeps the stored session. A secret store that cannot be read (locked, its prompt
  // cancelled) is not an empty one: the client stays uninitialised, says so through
  // isStoreLocked(), and tries again later.
  base::Task<> initialize(int waitMs = -1);
  bool isInitialized() const { return initialized_; }
  bool isStoreLocked() const { return storeLocked_; }
  // Tries a locked store again now (after the user unlocked it).
  void retryRestore();
  // Whether the store holds the current session (or its absence) as it is now.
  bool isSessionSaved() const { return !persisting_ && !persistBlocked_ && persistDone_ == persistWanted_; }
  // Waits at most `waitMs` until the last change of the session reached the secret store,
  // trying a store that refused it once more first. Never throws.
  base::Task<> flushSession(int waitMs = 3000);

  // The session held now (none when signed out); never waits.
  const std::optional<Session>& currentSession() const { return session_; }
  std::optional<AuthUser> currentUser() const;
  // The current user's id, or empty.
  QString currentUserId() const;
  // The current session, refreshed first when it has expired; none when signed out.
  base::Task<std::optional<Session>> validSession();

  // Calls `fn` for every later auth change and, once the client is initialised, with
  // InitialSession and the current session (queued, like a fresh subscription).
  // The subscription ends with `context`.
  QMetaObject::Connection onAuthStateChange(QObject* context, std::function<void(const AuthChange&)> fn);

  // ---- Authentication (failures throw AuthError or NetworkError) ----
  // Signs in with an e-mail (text with "@") or a phone number and a password.
  base::Task<AuthResponse> signInWithPassword(QString emailOrPhone, QString password);
  // Creates an account; the answer carries a session only when no confirmation is needed.
  base::Task<AuthResponse> signUp(QString emailOrPhone, QString password, base::Json data = base::Json::object());
  // Sends a one-time code by e-mail or SMS.
  base::Task<> signInWithOtp(OtpRequest request);
  // Verifies a code; e-mail kinds take an e-mail, Sms/PhoneChange a phone. Signs the user in.
  base::Task<AuthResponse> verifyOtp(OtpType type, QString emailOrPhone, QString token);
  // Sends the password-recovery code to an e-mail address.
  base::Task<> resetPasswordForEmail(QString email, QString redirectTo = {});
  // Changes the signed-in user; emits UserUpdated.
  base::Task<AuthUser> updateUser(UserAttributes attributes);
  // Reads the signed-in user from the service and keeps it in the session.
  base::Task<AuthUser> getUser();
  // Trades the refresh token for a new session; emits TokenRefreshed.
  base::Task<Session> refreshSession();
  // Forgets the session here at once (SignedOut), then tells the service. A failure to
  // tell the service is logged; the local sign-out stands.
  base::Task<> signOut(SignOutScope scope = SignOutScope::Local);
  // The address of the provider's sign-in page (PKCE); the verifier is kept for the exchange.
  QUrl getOAuthSignInUrl(const QString& provider, const QString& redirectTo);
  // Exchanges an authorisation code of a callback link for a session; emits SignedIn.
  base::Task<Session> exchangeCodeForSession(QString authCode);
  // Handles a link of the callback scheme (exchanging its code in the background) and
  // answers true; answers false for every other link.
  bool handleCallbackLink(const QString& link);
  // Signs in (or, with linkIdentity, links to the signed-in user) by a provider's ID token.
  base::Task<AuthResponse> signInWithIdToken(QString provider, QString idToken, QString rawNonce, bool linkIdentity);

  // ---- Calls on the signed-in account (failures throw AuthError or NetworkError) ----
  // Verifies a code of the signed-in user (an e-mail or phone change) and takes the session
  // it answers as the current one (UserUpdated). A code that belongs to another account
  // changes nothing here and fails with "user_mismatch".
  base::Task<AuthUser> verifyOtpForCurrentUser(OtpType type, QString emailOrPhone, QString token);
  // Proves the signed-in user knows the account's password (its e-mail, else its phone);
  // the current session stays as it is.
  base::Task<> reauthenticateWithPassword(QString password);
  // The same with a sign-in code sent to the account's own address (sendReauthenticationCode).
  base::Task<> sendReauthenticationCode();
  base::Task<> reauthenticateWithCode(QString code);
  // Links a provider's identity to the signed-in user through the provider's page in the
  // browser (`openUrl` opens it); waits for the callback link at most `waitMs`. Answers the
  // user with the new identity; a refusal of the provider or the service throws AuthError
  // with its message; a callback that never came throws NetworkError "timeout".
  base::Task<AuthUser> linkIdentity(QString provider, QString redirectTo, std::function<bool(const QUrl&)> openUrl,
                                    int waitMs = 300000);

  // ---- Tables, procedures, storage (failures throw ApiError or NetworkError) ----
  TableQuery from(const QString& table);
  // Calls a procedure; answers its JSON result (null for none).
  base::Task<base::Json> rpc(QString function, base::Json params = base::Json::object());
  StorageBucket storage(const QString& bucket);

  // A request to `path` (for example "/rest/v1/profiles?id=eq.x") with the anonymous key
  // and the bearer of the valid session (or of the anonymous key when signed out).
  base::Task<HttpResponse> request(QByteArray method, QString path, QByteArray body = {},
                                   HeaderList extraHeaders = {}, int timeoutMs = 20000);

 Q_SIGNALS:
  // Every auth change of this client.
  void authStateChanged(const hz::net::AuthChange& change);
  // Internal: a refresh has ended, successfully or not.
  void refreshSettled();
  // The restore finished or the store proved locked (or a wait for it ended).
  void restoreStateChanged();
  // Internal: the persisting of the session paused or ended.
  void persistSettled();
  // Internal: an identity link ended (an empty message: linked).
  void identityLinkSettled(const QString& errorMessage);

 private:
  base::Task<base::Json> authCall(QByteArray method, QString pathAndQuery, base::Json body, QString bearer);
  base::Task<Session> refreshWith(Session current);
  base::Task<Session> refreshShared();
  void setSession(std::optional<Session> session, AuthEvent event);
  void setSessionQuietly(std::optional<Session> session);
  void schedulePersist();
  base::Task<> persistLoop();
  void scheduleRefresh();
  void onRefreshTimer();
  base::Task<> restore();
  void scheduleStoreRetry(QTimer& timer, int& delayMs);
  // The stored session; nullopt for none or unreadable content. Throws SecretStoreUnavailable.
  base::Task<std::optional<Session>> readStoredSession();
  // A session answered by the service without taking it (verifications of the account).
  base::Task<Session> verifyWithoutSignIn(OtpType type, QString emailOrPhone, QString token);
  // Ends a session at the service that this client does not hold; failures are logged.
  base::Task<> endForeignSession(QString accessToken);
  void markSignedOut(const QString& refreshToken);
  bool isMarkedSignedOut(const QString& refreshToken) const;
  void clearSignedOutMarks();
  QString requireAccessToken() const;

  BackendConfig config_;
  HttpTransport& transport_;
  std::shared_ptr<SecretStore> secrets_;
  Options options_;
  std::optional<Session> session_;
  bool initialized_ = false;
  bool restoreStarted_ = false;
  bool restoring_ = false;
  bool storeLocked_ = false;
  bool refreshing_ = false;
  std::exception_ptr lastRefreshError_;
  QString pkceVerifier_;
  bool linkPending_ = false;
  QTimer refreshTimer_;
  QTimer restoreRetry_;
  QTimer persistRetry_;
  int restoreRetryMs_ = 0;
  int persistRetryMs_ = 0;
  quint64 persistWanted_ = 0;
  quint64 persistDone_ = 0;
  bool persisting_ = false;
  bool persistBlocked_ = false;
  // The refresh token the secret store was last seen to hold (read or written here): while
  // the current session's token is that one, it is rotated only when the store can be read.
  std::optional<QString> tokenInStore_;
  // Last: the client's own background work ends before anything it uses.
  base::AsyncScope work_;
};

// Seconds since the epoch.
qint64 nowSeconds();

}  // namespace hz::net

Q_DECLARE_METATYPE(hz::net::AuthChange)
