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

namespace hz::net {

class StorageBucket;
class TableQuery;

// Kinds of one-time codes the auth service verifies.
enum class OtpType { Email, Recovery, Sms, PhoneChange, EmailChange, Signup, MagicLink };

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
  HttpTransport& transport() { return transport_; }
  // The secret-store key of the session ("sb-<host>-auth-token").
  QString storageKey() const;

  // Restores the persisted session (refreshing it when expired) and emits InitialSession.
  // Runs once; later calls return at once. A backend that cannot be reached keeps the
  // stored session.
  base::Task<> initialize();
  bool isInitialized() const { return initialized_; }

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
  base::Task<std::optional<Session>> readStoredSession();
  QString requireAccessToken() const;

  BackendConfig config_;
  HttpTransport& transport_;
  std::shared_ptr<SecretStore> secrets_;
  Options options_;
  std::optional<Session> session_;
  bool initialized_ = false;
  bool initializing_ = false;
  bool refreshing_ = false;
  std::exception_ptr lastRefreshError_;
  QString pkceVerifier_;
  QTimer refreshTimer_;
  quint64 persistWanted_ = 0;
  quint64 persistDone_ = 0;
  bool persisting_ = false;
  // Last: the client's own background work ends before anything it uses.
  base::AsyncScope work_;
};

// Seconds since the epoch.
qint64 nowSeconds();

}  // namespace hz::net

Q_DECLARE_METATYPE(hz::net::AuthChange)
