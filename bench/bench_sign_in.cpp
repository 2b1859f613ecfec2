// Signs a new account up at the backend stand-in of a benchmark run (confirming it with the
// code the stand-in writes to its outbox) and leaves it signed in the way the application
// keeps a session: in the system's secret service, under the same key. The account gets a
// profile, so that the application starts straight into its home frame, and has seen the
// editor's first-run tour, as a returning user has (a tour never ends in a timed start). For
// bench/compare_mindmap.sh, which times the application as a signed-in user.
//
//   hz_bench_sign_in EMAIL PASSWORD NICKNAME OUTBOX
//
// Reads HZ_BACKEND_URL and HZ_BACKEND_ANON_KEY as the application does.

#include "base/async_scope.h"
#include "base/json.h"
#include "base/time.h"
#include "kit/core/onboarding_rules.h"
#include "mindmap/keys/editor_tour.h"
#include "net/backend_client.h"
#include "net/backend_config.h"
#include "net/backend_data.h"
#include "net/http_transport.h"
#include "net/secret_store.h"
#include "platform/app_paths.h"
#include "platform/preference_store.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <memory>

namespace {

// The last sign-up code the stand-in wrote for `email` (one JSON object a line).
QString codeFromOutbox(const QString& outbox, const QString& email) {
  QFile f(outbox);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QString code;
  for (const QByteArray& line : f.readAll().split('\n')) {
    const auto entry = hz::base::parseJsonObject(QString::fromUtf8(line));
    if (!entry || entry->value("to", "") != email.toStdString() || entry->value("type", "") != "signup") continue;
    code = QString::fromStdString(entry->value("code", ""));
  }
  return code;
}

hz::base::Task<> signUp(hz::net::BackendClient& client, QString email, QString password, QString nickname,
                        QString outbox, int& status) {
  try {
    co_await client.initialize(20000);
    const hz::base::Json data{{"nickname", nickname.toStdString()}};
    hz::net::AuthResponse answer = co_await client.signUp(email, password, data);
    if (!answer.session) {
      const QString code = codeFromOutbox(outbox, email);
      if (code.isEmpty()) {
        std::fprintf(stderr, "no sign-up code for %s in %s\n", qPrintable(email), qPrintable(outbox));
        co_return;
      }
      answer = co_await client.verifyOtp(hz::net::OtpType::Signup, email, code);
    }
    if (!answer.session || !answer.user) {
      std::fprintf(stderr, "the sign-up gave no session\n");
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
  // The application's name, so that its preference store is the application's.
  QCoreApplication::setApplicationName(QStringLiteral("hengzhice"));
  const QStringList args = app.arguments();
  if (args.size() != 5) {
    std::fprintf(stderr, "usage: hz_bench_sign_in EMAIL PASSWORD NICKNAME OUTBOX\n");
    return 2;
  }
  hz::net::QtHttpTransport transport;
  hz::net::BackendClient::Options options;
  options.autoRefresh = false;
  hz::net::BackendClient client(hz::net::BackendConfig::fromEnvironment(), transport,
                                std::make_shared<hz::net::KeychainSecretStore>(), options);
  int status = 1;
  hz::base::AsyncScope scope;
  scope.spawn([](hz::net::BackendClient& c, QStringList a, int& s) -> hz::base::Task<> {
    co_await signUp(c, a[1], a[2], a[3], a[4], s);
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
  }(client, args, status));
  app.exec();
  if (status == 0) {
    hz::platform::PreferenceStore prefs(hz::platform::AppPaths::preferenceStorePath());
    hz::kit::markOnboardingShown(&prefs, hz::mindmap::keys::kEditorTourFeature);
  }
  return status;
}
