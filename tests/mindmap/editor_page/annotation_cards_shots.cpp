// Screenshots of a map with every kind of annotation card and a table, in the light and the
// dark theme, of a card being typed, and of a box of a fixed width with its handles (a tool
// for looking at them, not part of the product): annotation_cards_shots <out dir>
#include "kit/kit_test_host.h"
#include "support/window_registry.h"
#include "mindmap/canvas/annotation_text_editor.h"
#include "mindmap/page_modules/map_edit_commands.h"
#include "mindmap/page_modules/map_annotation_cards.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QVBoxLayout>

using namespace hz;
using namespace hz::mindmap;

namespace {

const QString kMap = QStringLiteral(
    R"({"rootNode":{"id":"r","text":"心力衰竭","children":[)"
    R"({"id":"a","text":"病因","qeltAnnotations":[)"
    R"({"id":"v","type":"vok","content":"与**冠心病**、高血压的长期负荷相关"},)"
    R"({"id":"k","type":"kivrel","content":"口诀：心衰三联——喘、肿、乏"}]},)"
    R"({"id":"b","text":"临床表现","qeltPosition":"bottom","qeltAnnotations":[)"
    R"({"id":"t","type":"tesk","content":"左心衰以肺淤血为主，右心衰以体循环淤血为主"},)"
    R"({"id":"g","type":"tesk","content":"","tableData":"{\"colWidths\":[90,110,110],\"columns\":[{\"title\":\"对比维度\"},{\"title\":\"左心衰\"},{\"title\":\"右心衰\"}],\"rows\":[{\"field_0\":{\"value\":\"淤血部位\"},\"field_1\":{\"value\":\"肺\"},\"field_2\":{\"value\":\"体循环\"}},{\"field_0\":{\"value\":\"典型症状\"},\"field_1\":{\"value\":\"呼吸困难\"},\"field_2\":{\"value\":\"水肿\"}}]}"}]},)"
    R"({"id":"c","text":"治疗","qeltAnnotations":[{"id":"l","type":"ravel","content":"利尿→减负→改善症状"},)"
    R"({"id":"e","type":"vok","content":""}]}]},"title":"心力衰竭"})");

void shoot(bool dark, const QString& path, bool typing, bool resized = false) {
  kit::test::Host host(dark, QSize(1200, 900));
  auto* layout = new QVBoxLayout(&host);
  layout->setContentsMargins(0, 0, 0, 0);
  seams::MindMapEditorParams p;
  p.content = kMap;
  p.title = QStringLiteral("心力衰竭");
  EditorPageServices services;
  services.commands = &hz::test::windowRegistryOf(host);
  auto* page = new RavelMindMapEditor(std::move(p), services, &host);
  layout->addWidget(page);
  host.show();
  if (!QTest::qWaitForWindowExposed(&host)) qWarning("the window was not shown");
  QTest::qWait(200);
  if (typing) {
    page->cards().startEditingAnnotation(QStringLiteral("a"), QStringLiteral("k"));
    page->canvas()->annotationEditor()->insertPlainText(QStringLiteral("，夜间阵发"));
  }
  if (resized) {
    // A fixed box width puts the cards side by side; the selected topic shows its handles.
    page->edits().applyEdit([](MindMapDocument& doc, editing::SelectionOwner&) {
      doc.findNode(QStringLiteral("c"))->qeltCustomWidth = 240;
      return EditOutcome::changedWith();
    });
    page->canvas()->selectSingleNode(QStringLiteral("c"));
  }
  QTest::qWait(2600);  // the opening toast has gone
  host.grab().save(path);
  delete page;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  QDir().mkpath(out);
  shoot(false, out + QStringLiteral("/cards_light.png"), false);
  shoot(true, out + QStringLiteral("/cards_dark.png"), false);
  shoot(false, out + QStringLiteral("/cards_typing.png"), true);
  shoot(false, out + QStringLiteral("/cards_resized_light.png"), false, true);
  shoot(true, out + QStringLiteral("/cards_resized_dark.png"), false, true);
  return 0;
}
