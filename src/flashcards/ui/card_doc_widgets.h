#pragma once

// The labels of the card-document editor's bars and drawer (its buttons are the kit's flat ones).
#include <QString>

class QLabel;
class QWidget;

namespace hz::flashcards {

// A plain-text label; a size of 0 keeps the font's own.
QLabel* cardDocLabel(const QString& text, QWidget* parent, int pixelSize = 0, bool bold = false);

}  // namespace hz::flashcards
