#pragma once

// The small widgets of the card-document editor's bars and drawer.
#include <QString>

class QLabel;
class QToolButton;
class QWidget;

namespace hz::flashcards {

// A plain-text label; a size of 0 keeps the font's own.
QLabel* cardDocLabel(const QString& text, QWidget* parent, int pixelSize = 0, bool bold = false);
// A flat button that takes no focus (the keys stay in the text).
QToolButton* cardDocButton(const QString& text, const QString& tip, QWidget* parent);

}  // namespace hz::flashcards
