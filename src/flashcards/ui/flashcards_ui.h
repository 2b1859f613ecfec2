#pragma once

#include "engine/engine_fwd.h"
#include "flashcards/ui/generation_dialog.h"

class QWidget;

namespace hz::flashcards {

// Registers the flashcard pages of a window (the card review, the card-document editor, the
// hub, the preview of generated cards) and the preview's opener for other areas. Needs the
// flashcard store registered first.
void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui);

// A generation run for the cards of one note: the AI through the window's gateway, toasts in
// the window, and the preview pushed over `context`, which stores the cards under the note's
// titles once the user confirms. The local rules are the caller's to add.
FlashcardGeneration flashcardGenerationFor(engine::Engine& engine, engine::ui::WindowUi& ui, QWidget* context,
                                           QString bookTitle, QString nodeTitle);

}  // namespace hz::flashcards
