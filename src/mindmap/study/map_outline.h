#pragma once

// The text of a map the study tools send to the AI.
#include "mindmap/model/mind_map_document.h"

#include <QString>

namespace hz::mindmap {

// The main tree as a Markdown outline: one heading per titled topic ("#" by depth, at most
// six) with its note below. Free topics, annotations, ink, sub-maps and canvas settings are
// left out: they only make the request larger.
QString studyOutline(const MindMapDocument& document);

}  // namespace hz::mindmap
