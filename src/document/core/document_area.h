#pragma once

namespace hz::engine { class Engine; }

namespace hz::document {

// Registers the document area's core in a window's engine: the table of the Word documents
// open in its pages, and their edits as operations.
void registerCore(engine::Engine& engine);

}  // namespace hz::document
