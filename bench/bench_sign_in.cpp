// Signs a new account up at the backend (the stand-in of a benchmark run) and leaves it signed
// in the way the application keeps a session: in the system's secret service, under the same
// key. The account gets a profile, so that the application starts straight into its home
// frame. For bench/compare_mindmap.sh, which times the application as a signed-in user.
//
//   hz_bench_sign_in EMAIL PASSWORD NICKNAME
//
// Reads HZ_BACKEND_URL and HZ_BACKEND_ANON_KEY as the application does.

#include "base/async_scope.h"
#include "base/json.h"
#include "base/time.h"
#include "net/backend_client.h"
#include "net/backend_config.h"
#include "net/http_transport.h"
#include "net/secret_store.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <memory>

namespace {

hz::base::Task<> signUp(hz::net::BackendClient& client, QString email, QString password, QString nickname, int& status) {
  try {
    co_await client.initialize(20000);
    const hz::base::Json data{{"nickname", nickname.toStdString()}};
    const hz::net::AuthResponse answer = co_await client.signUp(email, password, data);
    if (!answer.session || !answer.user) {
      std::fprintf(stderr, "sign-up gave no session (does the backend ask for a confirmation?)\n");
      co_return;
    }
    const hz::base::Json row{{"id", answer.user->id.toStdString()},
                             {"email", email.toStdString()},
                             {"nickname", nickname.toStdString()},
                             {"updated_at", hz::base::Timestamp::now().toLocalIso8601().toStdString()}};
    co_await client.from(QStringLiteral("profiles")).upsert(row);
    co_await client.flushSession(20000);
    if (!client.isSessionSaved()) {
      std::fprintf(stderr, "the secret service did not take the session\n");
      co_return;
    }
    status = 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sign-up failed: %s\n", e.what());
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 4) {
    std::fprintf(stderr, "usage: hz_bench_sign_in EMAIL PASSWORD NICKNAME\n");
    return 2;
  }
  hz::net::QtHttpTransport transport;
  hz::net::BackendClient::Options options;
  options.autoRefresh = false;
  hz::net::BackendClient client(hz::net::BackendConfig::fromEnvironment(), transport,
                                std::make_shared<hz::net::KeychainSecretStore>(), options);
  int status = 1;
  hz::base::AsyncScope scope;
  scope.spawn([](hz::net::BackendClient& c, QString e, QString p, QString n, int& s) -> hz::base::Task<> {
    co_await signUp(c, std::move(e), std::move(p), std::move(n), s);
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
  }(client, args[1], args[2], args[3], status));
  app.exec();
  return status;
}
