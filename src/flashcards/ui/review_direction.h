#pragma once

// The choice of the direction in which two-way cards are asked.
#include "base/task.h"
#include "flashcards/core/flashcard_faces.h"

#include <QString>

#include <optional>

class QWidget;

namespace hz::flashcards {

// A glass dialog with the two directions; nothing when cancelled or dismissed by a tap
// outside it.
base::Task<std::optional<ReviewDirection>> showFlashcardDirectionDialog(QWidget* context, QString title);

}  // namespace hz::flashcards
