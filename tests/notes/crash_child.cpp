// The process that the crash-injection test kills: it saves notes (or writes a draft) in a
// loop and tells its parent, one line per save, what has returned.
//   notes_crash_child save <folder> <first number>
//   notes_crash_child draft <folder> <first number>
#include "accounts/core/accounts_area.h"
#include "app/net_wiring.h"
#include "base/await.h"
#include "engine/engine.h"
#include "engine/process.h"
#include "net/secret_store.h"
#include "notes/core/document_recovery_service.h"
#include "notes/core/notes_area.h"
#include "notes/core/storage_service.h"
#include "notes/notes_fixture.h"
#include "seams/core/core_seams.h"
#include "support/forward_messenger.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <random>

using namespace hz;

namespace {

// No network at all: every request fails at once.
struct NoNetwork : net::HttpTransport {
  base::Task<net::HttpResponse> send(net::HttpRequest) override {
    net::HttpResponse r;
    r.networkError = true;
    r.errorText = QStringLiteral("no network");
    co_return r;
  }
};

void say(const QString& line) {
  std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
  std::fflush(stdout);
}

// A map of a few to a few tens of kilobytes, so that saves take real time.
QString mapText(qint64 n, std::mt19937& rng) {
  const int size = 2000 + static_cast<int>(rng() % 30000);
  QString filler(size, QLatin1Char('x'));
  return QStringLiteral(R"({"rootNode":{"text":"第%1版","note":"%2"}})").arg(n).arg(filler);
}

base::Task<> saveLoop(notes::StorageService* store, qint64 first) {
  std::mt19937 rng(static_cast<unsigned>(first));
  for (qint64 n = first;; ++n) {
    const QString node = QStringLiteral("笔记%1").arg(n % 40);
    notes::NoteContent content;
    content.vok = base::toStd(QStringLiteral("v%1").arg(n));
    content.ravel = base::toStd(mapText(n, rng));
    content.hasRavel = true;
    co_await store->saveContent(QStringLiteral("崩溃测试"), QString(), node, std::move(content));
    say(QStringLiteral("saved %1 %2").arg(n).arg(node));
    // The loop yields like a user's saves do, so the uploads they start can run.
    co_await base::sleepFor(std::chrono::milliseconds(0));
  }
}

base::Task<> draftLoop(notes::DocumentRecoveryService* drafts, qint64 first) {
  auto counter = std::make_shared<qint64>(first);
  notes::ActiveEditingSession session;
  session.sessionId = QStringLiteral("cloud|崩溃测试||草稿");
  session.docType = QStringLiteral("mind_map");
  session.title = QStringLiteral("草稿");
  session.getContent = [counter]() -> base::Task<QString> {
    co_return QStringLiteral(R"({"rootNode":{"text":"草稿第%1版"}})").arg(*counter);
  };
  drafts->registerSession(session);
  for (;; ++*counter) {
    co_await drafts->writeSnapshot(session.sessionId);
    say(QStringLiteral("draft %1").arg(*counter));
    co_await base::sleepFor(std::chrono::milliseconds(0));
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 4) return 2;
  const QString mode = args[1];
  const QString folder = args[2];
  const qint64 first = args[3].toLongLong();

  engine::Process::Options o;
  o.preferenceStorePath = folder + QStringLiteral("/prefs.sqlite");
  o.crashLogPath = folder + QStringLiteral("/crash.txt");
  engine::Process process(o);
  channel::MessengerPair pair;
  engine::Engine engine(process, engine::parseLaunchArguments({}), std::make_unique<test::ForwardMessenger>(pair.second()));
  seams::declareCoreSeams(engine.services());
  app::NetOverrides net;
  net.transport = std::make_shared<NoNetwork>();
  net.secrets = std::make_shared<net::MemorySecretStore>();
  net.config = net::BackendConfig{QStringLiteral("http://127.0.0.1:9"), net::BackendConfig::defaultAnonKey()};
  app::wireNet(engine, net);
  accounts::AccountsOverrides accounts;
  accounts.databasesDir = folder + QStringLiteral("/db");
  accounts::registerCore(engine, accounts);
  notes::NotesOverrides n;
  n.network = std::make_shared<test::FakeNetwork>();
  n.reachability = net::ReachabilityTargets{QString(), QString(), QString()};
  n.appDataDir = folder + QStringLiteral("/data");
  notes::registerCore(engine, n);

  say(QStringLiteral("ready"));
  if (mode == QLatin1String("save")) engine.spawn(saveLoop(&engine.get<notes::StorageService>(), first));
  else engine.spawn(draftLoop(&engine.get<notes::DocumentRecoveryService>(), first));
  return app.exec();
}
