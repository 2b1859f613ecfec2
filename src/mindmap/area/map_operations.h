#pragma once

// The map's edits as operations of the window's operation registry, run on a map open in an
// editor page (automations, extensions and the assistant call them; the page's commands run
// the same edits). A map is named by its root topic's id (mindmap.openDocuments lists them);
// each edit is one undo step of that map, refused on a read-only or locked one.
//   mindmap.openDocuments {}                              -> {documents: [{document, title}]}
//   mindmap.addChild      {document, node?, text?}        -> {id}   (node: the root when absent)
//   mindmap.addSibling    {document, node, text?}         -> {id}
//   mindmap.setTopicText  {document, node, text}          -> {}
//   mindmap.deleteTopic   {document, node}                -> {}     (never the root)
#include "mindmap/editor/map_open_documents.h"

namespace hz::engine { class OperationRegistry; }

namespace hz::mindmap {

void registerMapOperations(engine::OperationRegistry& operations, MapOpenDocuments& open);

}  // namespace hz::mindmap
