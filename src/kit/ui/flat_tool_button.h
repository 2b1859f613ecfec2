#pragma once

// A flat tool button of a page's bar: its text and tooltip, no frame until hovered, a pointing
// hand, and no keyboard focus (the keys stay in the page's text or canvas).
#include <QString>

class QToolButton;
class QWidget;

namespace hz::kit {

QToolButton* flatToolButton(const QString& text, const QString& tip, QWidget* parent);

}  // namespace hz::kit
