#pragma once

#include "document/core/docx_document.h"

#include <QString>

#include <vector>

namespace hz::document {

// The editor's text (inline markup kept) back into blocks, one per line: the line forms that
// toMarkdown writes become headings, list items, quotes and dividers, every other line a
// paragraph. Never empty.
std::vector<DocxBlock> blocksFromText(const QString& text);

// Replaces the document's blocks with those of the text; title, path and times stay.
void syncTextToBlocks(DocxDocument& document, const QString& text);

}  // namespace hz::document
