// Commands of the page whose wiring is under way; each logs that it is not available yet.
#include "base/log.h"
#include "mindmap/ui/ravel_mind_map_editor.h"

namespace hz::mindmap {

namespace {
void notAvailable(const char* what) {
  base::logLine(QStringLiteral("[MindMapEditor] 暂不可用: ") + QString::fromLatin1(what));
}
}  // namespace

void RavelMindMapEditor::toggleFormatPainter(bool) { notAvailable("toggleFormatPainter"); }
bool RavelMindMapEditor::isFormatPainterArmed() const { return false; }

}  // namespace hz::mindmap
