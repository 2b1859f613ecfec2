// Screenshots of the library tab, a folder page and search results, light and dark (a tool
// for looking at them, not part of the product): library_shots <out dir>
#include "accounts/core/accounts_area.h"
#include "app/kit_wiring.h"
#include "app/net_wiring.h"
#include "channel/messenger.h"
#include "engine/engine.h"
#include "engine/process.h"
#include "engine/ui/navigator.h"
#include "engine/ui/root_application.h"
#include "engine/ui/window_ui.h"
#include "kit/core/theme_provider.h"
#include "library/ui/folder_detail_page.h"
#include "library/ui/learning_page.h"
#include "library/ui/library_ui.h"
#include "notes/core/notes_area.h"
#include "notes/core/storage_service.h"
#include "notes/notes_fixture.h"
#include "platform/preference_store.h"
#include "seams/core/core_seams.h"
#include "seams/ui/ui_seams.h"
#include "support/await_task.h"
#include "support/forward_messenger.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace hz;

int main(int argc, char** argv) {
  QTemporaryDir home;
  // Both variables must be set before QApplication and the engine exist, so that paths derived
  // from them fall inside the temporary directory. home is declared first and therefore destroyed
  // last, after everything that keeps files in it.
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
  QApplication app(argc, argv);
  // Without an argument the pictures go to the current directory.
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
  QDir().mkpath(out);
  engine::Process::Options o;
  o.preferenceStorePath = home.filePath(QStringLiteral("prefs.sqlite"));
  o.crashLogPath = home.filePath(QStringLiteral("crash.txt"));
  engine::Process process(o);
  channel::MessengerPair pair;
  engine::Engine e(process, engine::parseLaunchArguments({}), std::make_unique<test::ForwardMessenger>(pair.second()));
  engine::ui::WindowUi ui(e);
  seams::declareCoreSeams(e.services());
  seams::declareUiSeams(e.services());
  app::wireKit(e, ui);
  app::NetOverrides net;
  net.secrets = std::make_shared<net::MemorySecretStore>();
  app::wireNet(e, net);
  accounts::AccountsOverrides accounts;
  accounts.databasesDir = home.filePath(QStringLiteral("db"));
  accounts::registerCore(e, accounts);
  notes::NotesOverrides n;
  n.network = std::make_shared<test::FakeNetwork>();
  n.reachability = net::ReachabilityTargets{QString(), QString(), QString()};
  // This is the same directory that XDG_DATA_HOME names above.
  n.appDataDir = home.filePath(QStringLiteral("data"));
  notes::registerCore(e, n);
  library::registerUi(e, ui);
  e.get<kit::ThemeProvider>().loadThemeMode();

  auto& store = e.get<notes::StorageService>();
  const QStringList books = {"系统解剖学", "生理学", "病理学", "内科学", "外科学"};
  int k = 0;
  for (const QString& book : books) {
    for (const QString& node : {QStringLiteral("心血管系统"), QStringLiteral("呼吸系统"), QStringLiteral("消化系统")}) {
      notes::NoteContent c;
      // The query 心衰 used below is a literal part of 右心衰竭 in this map's second child, so every
      // seeded note has text that holds it; 心力衰竭 in the first child does not contain it.
      c.ravel = base::toStd(QStringLiteral(R"({"rootNode":{"id":"r","text":"%1","children":[{"id":"a","text":"心力衰竭的病因"},)"
                                           R"({"id":"b","text":"肺循环","content":"右心衰竭时体循环淤血"}]}})")
                                .arg(node));
      c.hasRavel = true;
      // k runs over all fifteen notes, so numbers 0, 4, 8 and 12 are pinned. The notes of 内科学, the
      // folder photographed below, are numbers 9 to 11, so none of them is pinned.
      c.isPinned = (k++ % 4) == 0;
      if (node == QStringLiteral("呼吸系统"))
        c.kivrel = R"([{"question":"左心衰竭最早出现的症状是","options":["劳力性呼吸困难","水肿"],"answer":"A"}])";
      test::awaitTask(store.saveContent(book, QString(), node, c));
    }
  }
  // The stored entry is the folder title behind a local_ prefix. It is written before any page is
  // built.
  e.preferences().setStringList(QStringLiteral("pinned_folders"), {QStringLiteral("local_病理学")});

  engine::ui::RootApplication root(e, ui);
  root.show();
  // Each pass writes three pictures, six in all, with the theme in the file name so that the
  // passes do not overwrite each other.
  for (bool dark : {false, true}) {
    e.get<kit::ThemeProvider>().setThemeMode(dark ? kit::ThemeMode::Dark : kit::ThemeMode::Light);
    const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
    root.navigator()->resetTo(ui.createPage(engine::ui::pages::kLearningTab));
    auto* page = qobject_cast<library::LearningPage*>(root.navigator()->top());
    root.resize(430, 860);
    // qWait keeps the event loop running, which lets loading and layout go on before the window is
    // grabbed.
    QTest::qWait(500);
    root.grab().save(out + QStringLiteral("/library_") + theme + QStringLiteral(".png"));

    page->searchField()->setText(QStringLiteral("心衰"));
    // Setting the text does not press Return, so the key is sent separately to submit the query.
    QTest::keyClick(page->searchField(), Qt::Key_Return);
    QTest::qWait(600);
    root.grab().save(out + QStringLiteral("/library_search_") + theme + QStringLiteral(".png"));

    library::FolderDetailPage::Deps d;
    d.store = &store;
    root.navigator()->resetTo(new library::FolderDetailPage(QStringLiteral("内科学"), std::move(d)));
    QTest::qWait(500);
    root.grab().save(out + QStringLiteral("/library_folder_") + theme + QStringLiteral(".png"));
  }
  return 0;
}
