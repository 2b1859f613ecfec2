#pragma once

// The maps open in a window's editor pages, for the map's operations.
#include "editing/core/open_documents.h"

namespace hz::mindmap {

class MapDocumentEditing;
using MapOpenDocuments = editing::OpenDocuments<MapDocumentEditing>;

}  // namespace hz::mindmap
