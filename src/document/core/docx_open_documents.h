#pragma once

// The Word documents open in a window's editor pages, for the document's operations.
#include "editing/core/open_documents.h"

namespace hz::document {

class DocxEditDocument;
using DocxOpenDocuments = editing::OpenDocuments<DocxEditDocument>;

}  // namespace hz::document
