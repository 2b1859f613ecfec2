#pragma once

#include "base/json_fwd.h"
#include "flashcards/ui/card_doc_editor_page.h"

#include <optional>

namespace hz::engine { class Engine; }
namespace hz::engine::ui { class WindowUi; }

namespace hz::flashcards {

// The page's parameters from its JSON arguments (see seams::pages::kFlashcardDocEditor):
// "doc" (a document object, stored or not), else "docId" (a stored document, nothing when
// the store has none), else a new document in "category".
std::optional<CardDocEditorParams> cardDocEditorParams(const base::Json& args, FlashcardService* cards);

// Registers the card-document editor in the window's page table.
void registerCardDocEditor(engine::Engine& engine, engine::ui::WindowUi& ui);

}  // namespace hz::flashcards
