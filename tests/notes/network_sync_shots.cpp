// Screenshots of the network and sync settings page, light and dark, idle and syncing
// (a tool for looking at it, not part of the product): network_sync_shots <out dir>
#include "accounts/core/accounts_area.h"
#include "app/kit_wiring.h"
#include "app/net_wiring.h"
#include "base/time.h"
#include "channel/messenger.h"
#include "engine/engine.h"
#include "engine/process.h"
#include "engine/ui/navigator.h"
#include "engine/ui/root_application.h"
#include "engine/ui/window_ui.h"
#include "kit/core/theme_provider.h"
#include "kit/ui/settings_rows.h"
#include "notes/core/notes_area.h"
#include "notes/core/sync_service.h"
#include "notes/notes_fixture.h"
#include "notes/ui/network_sync_page.h"
#include "notes/ui/notes_ui.h"
#include "platform/pref_keys.h"
#include "platform/preference_store.h"
#include "seams/core/core_seams.h"
#include "seams/core/shell_pages.h"
#include "seams/ui/ui_seams.h"
#include "support/forward_messenger.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace hz;

// Builds the application in a temporary home, opens the network and sync page and saves six PNG
// files: three views in each of two themes. Engine and areas are wired first, then the preferences
// the page shows are stored, and only then is the window created. Each round of the loop sets the
// theme, opens a fresh page, and grabs it narrow, just after a tap, and wide. There is no
// app.exec(): the qWait calls run the event loop.
int main(int argc, char** argv) {
  QTemporaryDir home;
  // Set before QApplication and the engine exist, so that paths derived from the environment fall
  // inside the temporary folder and not the user's own home.
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
  QApplication app(argc, argv);
  // The folder must already exist, since saving a picture does not create it.
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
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
  // Secrets stay in memory, so the tool neither reads nor leaves anything in a system key store.
  net.secrets = std::make_shared<net::MemorySecretStore>();
  app::wireNet(e, net);
  accounts::AccountsOverrides accounts;
  accounts.databasesDir = home.filePath(QStringLiteral("db"));
  accounts::registerCore(e, accounts);
  notes::NotesOverrides n;
  n.network = std::make_shared<test::FakeNetwork>();
  n.reachability = net::ReachabilityTargets{QString(), QString(), QString()};
  n.appDataDir = home.filePath(QStringLiteral("data"));
  notes::registerCore(e, n);
  notes::registerUi(e, ui);
  e.get<kit::ThemeProvider>().loadThemeMode();
  // A sync two hours ago, and Wi-Fi-only switched off.
  const auto twoHoursAgo = base::Timestamp::now() + std::chrono::hours(-2);
  // Stored as local ISO text, the form the page's last sync wording is tested with, and before any
  // page is created.
  e.preferences().setString(hz::platform::prefs::kLastSync.key(), twoHoursAgo.toLocalIso8601());
  e.preferences().setBool(QStringLiteral("wifi_only_sync"), false);

  engine::ui::RootApplication root(e, ui);
  root.show();
  for (bool dark : {false, true}) {
    e.get<kit::ThemeProvider>().setThemeMode(dark ? kit::ThemeMode::Dark : kit::ThemeMode::Light);
    const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
    // A new page for each theme, so the second round does not start from the page already tapped
    // in the first.
    root.navigator()->resetTo(ui.createPage(seams::pages::kNetworkSync));
    auto* page = qobject_cast<notes::NetworkSyncPage*>(root.navigator()->top());
    // Needed in every round, because the one before ends at the wide size.
    root.resize(430, 860);
    // Gives the page time to be laid out and painted before the grab.
    QTest::qWait(400);
    root.grab().save(out + QStringLiteral("/network_sync_") + theme + QStringLiteral(".png"));
    // Syncing: the ring spins (no session here, so the sync ends at once: tap and grab at once).
    QTest::mouseClick(page->manualSyncRow(), Qt::LeftButton);
    // A wait before this grab would let the sync end and lose the state right after the tap.
    root.grab().save(out + QStringLiteral("/network_sync_tapped_") + theme + QStringLiteral(".png"));
    root.resize(1100, 760);
    // By now the sync without a session has had time to end, so the wide picture is meant to show
    // the page at rest again.
    QTest::qWait(600);
    root.grab().save(out + QStringLiteral("/network_sync_wide_") + theme + QStringLiteral(".png"));
  }
  return 0;
}
