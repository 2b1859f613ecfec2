// Commands of the page whose wiring is under way; each logs that it is not available yet.
#include "base/log.h"
#include "mindmap/ui/ravel_mind_map_editor.h"

namespace hz::mindmap {

namespace {
// Writes one log line and shows the user nothing. The name is read as Latin-1, so pass plain ASCII
// such as the method names below.
void notAvailable(const char* what) {
  base::logLine(QStringLiteral("[MindMapEditor] 暂不可用: ") + QString::fromLatin1(what));
}
}  // namespace

// This and the commands below ignore their arguments and leave the map unchanged; they return
// normally, so a caller cannot tell from the call that nothing happened.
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
