// Commands of the page whose wiring is under way; each logs that it is not available yet.
#include "base/log.h"
#include "mindmap/ui/ravel_mind_map_editor.h"

namespace hz::mindmap {

namespace {
void notAvailable(const char* what) {
  base::logLine(QStringLiteral("[MindMapEditor] 暂不可用: ") + QString::fromLatin1(what));
}
}  // namespace

void RavelMindMapEditor::deleteSelection() { notAvailable("deleteSelection"); }
void RavelMindMapEditor::deleteNodes(const QStringList&) { notAvailable("deleteNodes"); }
void RavelMindMapEditor::deleteParentTheme(const QString&) { notAvailable("deleteParentTheme"); }
void RavelMindMapEditor::cutSelection() { notAvailable("cutSelection"); }
void RavelMindMapEditor::copySelection() { notAvailable("copySelection"); }
void RavelMindMapEditor::paste(PasteFormatMode) { notAvailable("paste"); }
void RavelMindMapEditor::pasteAt(QPointF) { notAvailable("pasteAt"); }
void RavelMindMapEditor::addSummary() { notAvailable("addSummary"); }
void RavelMindMapEditor::applyNumbering(NumberingStyle) { notAvailable("applyNumbering"); }
void RavelMindMapEditor::selectAll() { notAvailable("selectAll"); }

void RavelMindMapEditor::editTags(const QString&) { notAvailable("editTags"); }
void RavelMindMapEditor::showTagsOverview() { notAvailable("showTagsOverview"); }
void RavelMindMapEditor::showFindReplace(FindReplaceTab) { notAvailable("showFindReplace"); }
void RavelMindMapEditor::editHyperlink(const QString&) { notAvailable("editHyperlink"); }
void RavelMindMapEditor::editTextNote(const QString&) { notAvailable("editTextNote"); }
void RavelMindMapEditor::insertEquation(const QString&) { notAvailable("insertEquation"); }
void RavelMindMapEditor::addImage(const QString&) { notAvailable("addImage"); }
void RavelMindMapEditor::removeImage(const QString&) { notAvailable("removeImage"); }
void RavelMindMapEditor::addAttachment(const QString&) { notAvailable("addAttachment"); }

}  // namespace hz::mindmap
