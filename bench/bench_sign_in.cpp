// Signs a new account up at the backend stand-in of a benchmark run (confirming it with the
// code the stand-in writes to its outbox) and leaves it signed in the way the application
// keeps a session: in the system's secret service, under the same key. The account gets a
// profile, so that the application starts straight into its home frame, and has seen the
// editor's first-run tour, as a returning user has (a tour never ends in a timed start). For
// bench/compare_mindmap.sh, which times the application as a signed-in user.
//
//   hz_bench_sign_in EMAIL PASSWORD NICKNAME OUTBOX
//
// Reads HZ_BACKEND_URL and HZ_BACKEND_ANON_KEY as the application does. With
// HZ_BENCH_NOTES=N the account also gets N generated maps in the cloud (40 folders, 60 topics
// each), which the application pulls at start; the stand-in must run with --test-routes.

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
#include <algorithm>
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

// A generated map: a root with 60 topics of medical words, one of them the note's own term.
hz::base::Json generatedNote(int i) {
  static const char* const words[] = {"心肌", "缺血", "梗死", "肺炎", "支气管", "哮喘", "肝硬化", "门脉", "高压", "肾小球",
                                      "滤过", "贫血", "血小板", "甲状腺", "激素", "胰岛素", "糖尿病", "酮症", "酸中毒",
                                      "电解质", "休克", "感染", "抗生素", "受体", "阻滞剂", "利尿", "抑制剂", "炎症"};
  constexpr int kWords = sizeof(words) / sizeof(words[0]);
  hz::base::Json kids = hz::base::Json::array();
  for (int t = 0; t < 60; ++t) {
    const std::string text = std::string(words[(i * 7 + t) % kWords]) + words[(i + t * 3) % kWords] + std::to_string(t);
    kids.push_back(hz::base::Json{{"id", "t" + std::to_string(t)}, {"text", text}});
  }
  kids.push_back(hz::base::Json{{"id", "term"}, {"text", "术语" + std::to_string(i)}});
  const hz::base::Json doc{{"rootNode", {{"id", "root"}, {"text", "笔记" + std::to_string(i)}, {"children", kids}}}};
  const std::string book = "科目" + std::to_string(i % 40);
  const std::string node = "笔记" + std::to_string(i);
  return hz::base::Json{{"bookTitle", book}, {"chapterTitle", ""}, {"nodeTitle", node},
                        {"content", {{"bookTitle", book}, {"chapterTitle", ""}, {"nodeTitle", node},
                                     {"ravel", doc.dump()}, {"hasRavel", true},
                                     {"updated_at", hz::base::Timestamp::now().toUtcIso8601().toStdString()}}}};
}

hz::base::Task<bool> seedNotes(hz::net::BackendClient& client, int count) {
  for (int from = 0; from < count; from += 200) {
    hz::base::Json batch = hz::base::Json::array();
    for (int i = from; i < std::min(count, from + 200); ++i) batch.push_back(generatedNote(i));
    hz::net::HeaderList headers;
    headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    const auto answer = co_await client.request(QByteArrayLiteral("POST"), QStringLiteral("/test/content_bulk"),
                                                QByteArray::fromStdString(batch.dump()), headers, 60000);
    if (answer.status != 200) {
      std::fprintf(stderr, "seeding notes failed: %d\n", answer.status);
      co_return false;
    }
  }
  co_return true;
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
    const int notes = qEnvironmentVariableIntValue("HZ_BENCH_NOTES");
    if (notes > 0 && !co_await seedNotes(client, notes)) co_return;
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
