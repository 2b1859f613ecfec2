#pragma once

#include "document/ui/docx_editor_page.h"
#include "seams/ui/document_editor_seam.h"

namespace hz::engine {
class Engine;
namespace ui { class WindowUi; }
}  // namespace hz::engine

namespace hz::document {

// What the page opens for the window's openers: a Word file read by the reader (or the
// Markdown text a save of it wrote beside it, when that is newer), a text file as one
// paragraph, a Word note's stored JSON (its raw text when it does not read), or a new note.
DocxEditorParams docxEditorParamsFor(const seams::DocumentEditorParams& params);

// Registers the document editor of a window: the editor seam that the file openers, the
// new-document wizard and the workspace's Word notes use.
void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui);

}  // namespace hz::document
