// Screenshots of the splash page and the home frame, light and dark, wide and narrow
// (a tool for looking at them, not part of the product): home_frame_shots <out dir>
#include "support/forward_messenger.h"
#include "accounts/core/accounts_area.h"
#include "channel/messenger.h"
#include "engine/engine.h"
#include "engine/process.h"
#include "engine/ui/navigator.h"
#include "engine/ui/root_application.h"
#include "engine/ui/window_ui.h"
#include "kit/core/theme_provider.h"
#include "app/kit_wiring.h"
#include "app/net_wiring.h"
#include "seams/core/core_seams.h"
#include "seams/ui/ui_seams.h"
#include "shell/ui/home_page.h"
#include "shell/ui/shell_registration.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace hz;

// Writes seven images: the splash once, in light, then a wide, a narrow and a narrow-with-drawer
// shot of the home frame for each of the two themes.
int main(int argc, char** argv) {
  QTemporaryDir home;
  // Set before the application and the process object exist, so that whatever looks up these paths
  // while they are built already finds the temporary folder.
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
  QApplication app(argc, argv);
  // The folder must already exist, since saving a pixmap creates no directories.
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
  engine::Process::Options o;
  o.preferenceStorePath = home.filePath(QStringLiteral("prefs.sqlite"));
  o.crashLogPath = home.filePath(QStringLiteral("crash.txt"));
  engine::Process process(o);
  channel::MessengerPair pair;
  engine::Engine e(process, engine::parseLaunchArguments({}), std::make_unique<hz::test::ForwardMessenger>(pair.second()));
  e.services().provide<engine::ui::WindowUi>([](engine::Engine& en) { return std::make_unique<engine::ui::WindowUi>(en); });
  auto& ui = e.get<engine::ui::WindowUi>();
  // The areas this tool leaves out are seams that are not built.
  seams::declareCoreSeams(e.services());
  seams::declareUiSeams(e.services());
  app::wireKit(e, ui);
  app::NetOverrides netOverrides;
  netOverrides.secrets = std::make_shared<net::MemorySecretStore>();
  app::wireNet(e, netOverrides);
  shell::registerShell(e, ui);
  accounts::registerCore(e);
  e.get<kit::ThemeProvider>().loadThemeMode();

  engine::ui::RootApplication root(e, ui);
  root.show();
  // Light has to come first: the splash is grabbed in that pass only, and resetTo then replaces it
  // with the home page.
  for (bool dark : {false, true}) {
    e.get<kit::ThemeProvider>().setThemeMode(dark ? kit::ThemeMode::Dark : kit::ThemeMode::Light);
    const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
    // The light pass ends 700 wide, so the dark one has to widen the window again.
    root.resize(1280, 800);
    // The wait runs the event loop, which lets pending layout and painting happen before the grab;
    // a plain sleep would not.
    QTest::qWait(400);
    if (!dark) root.grab().save(out + QStringLiteral("/splash_light.png"));
    // A new page for each theme keeps the tab and open drawer of the light pass out of the dark
    // wide shot.
    root.navigator()->resetTo(ui.createPage(engine::ui::pages::kHome, base::Json{{"nickname", "User"}, {"major", "医科"}}));
    auto* frame = qobject_cast<shell::HomePage*>(root.navigator()->top());
    QTest::qWait(400);
    root.grab().save(out + QStringLiteral("/home_wide_") + theme + QStringLiteral(".png"));
    root.resize(700, 800);
    QTest::qWait(300);
    root.grab().save(out + QStringLiteral("/home_narrow_") + theme + QStringLiteral(".png"));
    // Done after the plain narrow shot, which therefore still shows the tab the page started on.
    frame->switchToTab(3);
    frame->openDrawer();
    QTest::qWait(500);
    root.grab().save(out + QStringLiteral("/home_narrow_drawer_") + theme + QStringLiteral(".png"));
  }
  // Locals go in reverse order: root before the engine, the engine before its messenger pair and
  // process, and the temporary folder last.
  return 0;
}
