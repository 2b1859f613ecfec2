#include "flashcards/ui/flashcards_ui.h"

#include "flashcards/ui/card_doc_editor_ui.h"

namespace hz::flashcards {

void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui) { registerCardDocEditor(engine, ui); }

}  // namespace hz::flashcards
