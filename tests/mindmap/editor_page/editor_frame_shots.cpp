// Screenshots of the page's frame: the title bar with the theme switch (and an AI preview's
// two buttons), the action pill at a topic, zen mode's exit button and the menus of the
// ribbon's split buttons, in the light and the dark theme (a tool for looking at them, not
// part of the product): editor_frame_shots <out dir>
#include "engine/command_registry.h"
#include "support/window_registry.h"
#include "mindmap/page_modules/map_menus.h"
#include "mindmap/page_modules/map_commands_module.h"
#include "kit/kit_test_host.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/chrome_ui/mind_map_ribbon.h"
#include "mindmap/page_modules/map_ribbon_part.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "mindmap/settings/mind_map_preferences.h"
#include "kit/ui/context_menu.h"
#include "platform/preference_store.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace hz;
using namespace hz::mindmap;

namespace {

// A map with enough branches to look like real use. The pill is shot at b, and the two menus are
// shot with a selected.
const QString kFrameShotMap = QStringLiteral(
    R"({"rootNode":{"id":"r","text":"心力衰竭","children":[)"
    R"({"id":"a","text":"病因","children":[{"id":"a1","text":"冠心病"},{"id":"a2","text":"高血压"}]},)"
    R"({"id":"b","text":"临床表现","children":[{"id":"b1","text":"左心衰：肺淤血"},{"id":"b2","text":"右心衰：体循环淤血"}]},)"
    R"({"id":"c","text":"治疗","children":[{"id":"c1","text":"利尿"}]}]},"title":"心力衰竭"})");

// The page states that get a picture. A new value needs a case in shootFrame's switch and a row
// with a file name in main.
enum class FrameShot { previewBar, pill, zen, pasteMenu, deleteMenu };

// Builds a window and a page for one picture, brings the page into the wanted state, saves the
// grab and takes everything down again, so no shot inherits a selection, clipboard menu or theme
// from the one before.
void shootFrame(bool dark, FrameShot shot, const QString& path) {
  // The preferences live in a temporary folder that is removed when the function returns, so the
  // user's own settings are neither read nor changed.
  QTemporaryDir dir;
  platform::PreferenceStore store(dir.filePath(QStringLiteral("p.sqlite")));
  MindMapPreferencesService prefs(store);
  prefs.setShowActionPill(true);
  kit::test::Host host(dark, QSize(1400, 860));
  auto* layout = new QVBoxLayout(&host);
  layout->setContentsMargins(0, 0, 0, 0);
  seams::MindMapEditorParams p;
  p.content = kFrameShotMap;
  p.title = QStringLiteral("心力衰竭");
  p.isNewGeneratedPreview = shot == FrameShot::previewBar;
  EditorPageServices s;
  s.commands = &hz::test::windowRegistryOf(host);
  s.mindMapPrefs = &prefs;
  // The callback holds the host by reference, and the services hold a plain pointer to the
  // preferences. Both must outlive the page, which is why it is deleted by hand at the end.
  s.setDarkTheme = [&host](bool d) { host.setDark(d); };
  s.toast = [](const QString&, kit::ToastKind) {};
  auto* page = new RavelMindMapEditor(std::move(p), std::move(s), &host);
  layout->addWidget(page);
  host.show();
  // A window that is not exposed gives only a warning; the picture is still taken.
  if (!QTest::qWaitForWindowExposed(&host)) qWarning("the window was not shown");
  // Gives the page time to open before a topic is selected, since its first frame makes a
  // selection of its own.
  QTest::qWait(300);
  // Clicks the arrow part of a split button, because a click on the main part would run the
  // command instead. A label without a button does nothing, and the picture then has no menu.
  auto arrowOf = [page](const char* label) {
    hz::kit::RibbonToolbarButton* b = page->ribbonPart().ribbon()->button(QString::fromUtf8(label));
    if (b) QTest::mouseClick(b, Qt::LeftButton, {}, b->arrowZone().center());
  };
  switch (shot) {
    // Shares the pill's case: the preview is also shot with b selected.
    case FrameShot::previewBar:
    case FrameShot::pill: page->canvas()->selectSingleNode(QStringLiteral("b")); break;
    case FrameShot::zen: page->commandsModule().scope().run(QStringLiteral("toggle_zen_mode")); break;
    case FrameShot::pasteMenu:
      page->canvas()->selectSingleNode(QStringLiteral("a"));
      // Copies the topic first, so that the paste button has something to offer, then waits for
      // the ribbon to follow.
      page->commandsModule().scope().run(QStringLiteral("copy"));
      QTest::qWait(50);
      arrowOf("粘贴");
      break;
    case FrameShot::deleteMenu:
      page->canvas()->selectSingleNode(QStringLiteral("a"));
      QTest::qWait(50);
      arrowOf("删除");
      break;
  }
  QTest::qWait(400);
  host.grab().save(path);
  // The menu goes first, while the page can still be asked for it, and the page goes before the
  // host and the preferences it uses.
  if (hz::kit::ContextMenu* m = page->menus().openMenu()) delete m;
  delete page;
}

}  // namespace

// Takes the output folder as its first argument, or uses the current folder. The folder is created
// if it is missing.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
  QDir().mkpath(out);
  const std::pair<FrameShot, const char*> shots[] = {{FrameShot::previewBar, "frame_preview_bar"},
                                                      {FrameShot::pill, "frame_action_pill"},
                                                      {FrameShot::zen, "frame_zen_exit"},
                                                      {FrameShot::pasteMenu, "frame_paste_menu"},
                                                      {FrameShot::deleteMenu, "frame_delete_menu"}};
  // Two themes with five states make ten pictures, with names such as frame_zen_exit_dark.png.
  for (bool dark : {false, true})
    for (const auto& [shot, name] : shots)
      shootFrame(dark, shot,
                 QStringLiteral("%1/%2_%3.png").arg(out, QString::fromLatin1(name), dark ? QStringLiteral("dark") : QStringLiteral("light")));
  return 0;
}
