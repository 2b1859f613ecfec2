#pragma once

// Where the floating find panel goes over the editor: its stored position, a fresh one at
// opening when it has none or the stored one left the visible width, and the position it is
// shown at, kept inside the editor.
#include <QPoint>
#include <QSize>

#include <optional>

namespace hz::mindmap {

// At opening: the stored position, or (max(40, width − 570), 90) when there is none or its x
// lies beyond width − 380 or below 20.
QPoint findPanelOpeningPosition(const std::optional<QPoint>& stored, QSize editor);

// The shown position: x within 20 … max(20, width − 380), y within 40 … max(40, height − 120).
QPoint findPanelShownPosition(QPoint stored, QSize editor);

}  // namespace hz::mindmap
