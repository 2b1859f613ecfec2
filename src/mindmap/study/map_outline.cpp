/*
 * Hands only the root node to the Markdown exporter, which does the formatting.
 */
#include "mindmap/study/map_outline.h"

#include "mindmap/export/mind_map_file.h"

namespace hz::mindmap {

QString studyOutline(const MindMapDocument& document) { return MindMapExportService::generateMarkdown(document.rootNode); }

}  // namespace hz::mindmap
