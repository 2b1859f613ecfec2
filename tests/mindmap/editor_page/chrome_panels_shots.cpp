// Screenshots of the outline panel, the relationship line's and the multi-selection's
// floating toolbars, the node menu and, on a narrow window, the compact chrome (the global
// dock, a topic's toolbar with the format or layout tab, the multi-selection's toolbar), in
// the light and the dark theme (a tool for looking at them, not part of the product):
// chrome_panels_shots <out dir>
#include "kit/kit_test_host.h"
#include "support/window_registry.h"
#include "mindmap/page_modules/map_menus.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/chrome_ui/compact_dock.h"
#include "mindmap/page_modules/map_outline_module.h"
#include "mindmap/page_modules/map_compact_part.h"
#include "mindmap/page_modules/map_edit_commands.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "kit/ui/context_menu.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QTest>
#include <QVBoxLayout>

using namespace hz;
using namespace hz::mindmap;

namespace {

// Each shot leans on a part of this map: "a" has two cards and a tag, "c" is stored collapsed, "d"
// has empty text, and the single connection, from "a1" to "b1", is the index 0 that the line
// toolbar shot selects.
const QString kShotMap = QStringLiteral(
    R"({"rootNode":{"id":"r","text":"心力衰竭","children":[)"
    R"({"id":"a","text":"病因","tags":["⭐⭐⭐ 核心考点"],"children":[{"id":"a1","text":"冠心病"},{"id":"a2","text":"高血压"}],)"
    R"("qeltAnnotations":[{"id":"v","type":"vok","content":"长期负荷"},{"id":"k","type":"kivrel","content":"口诀"}]},)"
    R"({"id":"b","text":"临床表现","children":[{"id":"b1","text":"左心衰：肺淤血"},{"id":"b2","text":"右心衰：体循环淤血"}]},)"
    R"({"id":"c","text":"治疗","isExpanded":false,"children":[{"id":"c1","text":"利尿"}]},{"id":"d","text":""}]},)"
    R"("connections":[{"id":"l1","startNodeId":"a1","endNodeId":"b1","colorValue":4293870660}],"title":"心力衰竭"})");

// Order matters: the compact shots stand together at the end, because isCompact compares
// positions. A new wide shot belongs before compactDock.
enum class Shot { outline, lineToolbar, multiToolbar, nodeMenu, compactDock, compactFormat, compactLayout, compactMulti };

// nodeMenu (3) is below compactDock (4) and gets the wide window; compactMulti (7) gets the narrow
// one.
bool isCompact(Shot shot) { return shot >= Shot::compactDock; }

// Finds the button by its visible label, so the text must match the toolbar's. With no such button
// nothing is clicked and the shot is still taken. The events are run afterwards so that work
// queued by the click is handled before returning.
void tapCompact(RavelMindMapEditor* page, const QString& label) {
  if (QAbstractButton* b = page->compact().chrome()->toolbarButton(label)) b->click();
  QCoreApplication::processEvents();
}

// Takes one picture from start to end with its own host and page, so no selection, panel or menu
// carries over from one shot to the next. The window size is fixed before the page is built, and
// the state to show is set up after the page has been exposed and given time to lay out.
void shoot(bool dark, Shot shot, const QString& path) {
  kit::test::Host host(dark, isCompact(shot) ? QSize(720, 900) : QSize(1400, 860));
  auto* layout = new QVBoxLayout(&host);
  layout->setContentsMargins(0, 0, 0, 0);
  seams::MindMapEditorParams p;
  p.content = kShotMap;
  p.title = QStringLiteral("心力衰竭");
  EditorPageServices services;
  services.commands = &hz::test::windowRegistryOf(host);
  auto* page = new RavelMindMapEditor(std::move(p), services, &host);
  layout->addWidget(page);
  host.show();
  // Warns and goes on, so one window that is slow to appear doesn't stop the remaining shots.
  if (!QTest::qWaitForWindowExposed(&host)) qWarning("the window was not shown");
  QTest::qWait(200);
  // Every wide shot has the outline panel open, not just the outline one; the compact shots leave
  // it alone.
  if (!isCompact(shot)) page->outline().setShown(true);
  switch (shot) {
    case Shot::outline: page->canvas()->selectSingleNode(QStringLiteral("b1")); break;
    case Shot::lineToolbar: page->canvas()->setSelectedConnection(0); break;
    case Shot::multiToolbar:
      page->canvas()->selection().set({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, QStringLiteral("c"));
      break;
    case Shot::nodeMenu:
      page->canvas()->selectSingleNode(QStringLiteral("a"));
      // The menu takes a screen position, so the point in the page is mapped to global coordinates
      // first.
      page->edits().showNodeMenu(page->mapToGlobal(QPoint(700, 140)), QStringLiteral("a"));
      break;
    case Shot::compactDock: page->canvas()->selection().clear(); break;
    case Shot::compactFormat:
      page->canvas()->selectSingleNode(QStringLiteral("b"));
      tapCompact(page, QStringLiteral("样式"));
      break;
    case Shot::compactLayout:
      page->canvas()->selectSingleNode(QStringLiteral("a"));
      tapCompact(page, QStringLiteral("布局"));
      break;
    case Shot::compactMulti:
      page->canvas()->selection().set({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, QStringLiteral("c"));
      break;
  }
  QTest::qWait(2600);  // the opening toast has gone
  host.grab().save(path);
  // Closed before the page is deleted, because the page is the way to reach it.
  if (hz::kit::ContextMenu* m = page->menus().openMenu()) delete m;
  // Deleting the page takes it out of its parent's children, so host doesn't delete it a second
  // time when it leaves scope.
  delete page;
}

}  // namespace

// Writes sixteen pictures, eight shots in each of two themes. The node menu in the dark theme, for
// example, becomes node_menu_dark.png in the output directory.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
  // Creates missing parent directories too; saving an image doesn't create them.
  QDir().mkpath(out);
  // The second value is the start of the file name; a new Shot is drawn only once it is listed
  // here.
  const std::pair<Shot, const char*> shots[] = {{Shot::outline, "outline"},
                                                 {Shot::lineToolbar, "line_toolbar"},
                                                 {Shot::multiToolbar, "multi_toolbar"},
                                                 {Shot::nodeMenu, "node_menu"},
                                                 {Shot::compactDock, "compact_global_dock"},
                                                 {Shot::compactFormat, "compact_format_panel"},
                                                 {Shot::compactLayout, "compact_layout_panel"},
                                                 {Shot::compactMulti, "compact_multi_select"}};
  for (bool dark : {false, true})
    for (const auto& [shot, name] : shots)
      shoot(dark, shot, QStringLiteral("%1/%2_%3.png").arg(out, QString::fromLatin1(name), dark ? QStringLiteral("dark") : QStringLiteral("light")));
  return 0;
}
