// Screenshots of the compact chrome of a narrow window (a tool for looking at it, not part
// of the product): the global dock, a topic's toolbar with the style bar and the format tab,
// and the multi-selection's toolbar, in the light and the dark theme: compact_chrome_shots <out dir>
#include "kit/kit_test_host.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/chrome_ui/compact_dock.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QTest>
#include <QVBoxLayout>

using namespace hz;
using namespace hz::mindmap;

namespace {

// "b" is stored bold and is the topic the format panel is opened on; "a" has two children and is
// the one for the layout panel.
const QString kCompactShotMap = QStringLiteral(
    R"({"rootNode":{"id":"r","text":"心力衰竭","children":[)"
    R"({"id":"a","text":"病因","children":[{"id":"a1","text":"冠心病"},{"id":"a2","text":"高血压"}]},)"
    R"({"id":"b","text":"临床表现","isBold":true,"children":[{"id":"b1","text":"左心衰：肺淤血"}]},)"
    R"({"id":"c","text":"治疗"}]},"title":"心力衰竭"})");

enum class CompactShot { globalDock, formatPanel, layoutPanel, multiSelect };

// Each call builds and drops its own window, so every shot starts from a freshly opened page. All
// shots share the narrow size, and the page gets default services, with no command registry passed
// in.
void shootCompact(bool dark, CompactShot shot, const QString& path) {
  kit::test::Host host(dark, QSize(720, 900));
  auto* layout = new QVBoxLayout(&host);
  layout->setContentsMargins(0, 0, 0, 0);
  seams::MindMapEditorParams p;
  p.content = kCompactShotMap;
  p.title = QStringLiteral("心力衰竭");
  auto* page = new RavelMindMapEditor(std::move(p), EditorPageServices{}, &host);
  layout->addWidget(page);
  host.show();
  if (!QTest::qWaitForWindowExposed(&host)) qWarning("the window was not shown");
  QTest::qWait(200);
  MindMapCompactChrome* chrome = page->compactChrome();
  // Accepts a null button, in which case just the pending events are run and the picture is taken
  // without the tab.
  auto tap = [](QAbstractButton* b) {
    if (b) b->click();
    QCoreApplication::processEvents();
  };
  switch (shot) {
    // Nothing to set up: the dock is pictured as the page stands after opening.
    case CompactShot::globalDock: break;
    case CompactShot::formatPanel:
      page->canvas()->selectSingleNode(QStringLiteral("b"));
      // toolbarButton is evaluated before tap runs, so the events tap handles would come too late
      // for the lookup. Running them here lets work queued by the new selection finish before the
      // button is sought.
      QCoreApplication::processEvents();
      tap(chrome->toolbarButton(QStringLiteral("样式")));
      break;
    case CompactShot::layoutPanel:
      page->canvas()->selectSingleNode(QStringLiteral("a"));
      QCoreApplication::processEvents();
      tap(chrome->toolbarButton(QStringLiteral("布局")));
      break;
    case CompactShot::multiSelect:
      page->canvas()->selection().set({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, QStringLiteral("c"));
      break;
  }
  QTest::qWait(2600);  // the opening toast has gone
  host.grab().save(path);
  // Goes before host does; the deleted page leaves its parent's child list, so it is freed once.
  delete page;
}

}  // namespace

// Writes eight pictures, four shots in each theme, such as compact_format_panel_dark.png.
// chrome_panels_shots uses the same names for its compact pictures, so give the two tools
// different directories to keep both sets.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Without an argument the pictures go to the current directory.
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  QDir().mkpath(out);
  const std::pair<CompactShot, const char*> shots[] = {{CompactShot::globalDock, "global_dock"},
                                                       {CompactShot::formatPanel, "format_panel"},
                                                       {CompactShot::layoutPanel, "layout_panel"},
                                                       {CompactShot::multiSelect, "multi_select"}};
  for (bool dark : {false, true})
    for (const auto& [shot, name] : shots)
      shootCompact(dark, shot, QStringLiteral("%1/compact_%2_%3.png").arg(out, QString::fromLatin1(name),
                                                                        dark ? QStringLiteral("dark") : QStringLiteral("light")));
  return 0;
}
