#pragma once

// The Word editor's text edits as operations of the window's operation registry, run on a
// document open in an editor page (automations, extensions and the assistant call them; the
// page's commands run the same edits). A document is named as its page names it (its file's
// path, else its title; document.openDocuments lists them). Positions count characters of
// the plain text; `from` is the selection's anchor, `to` its caret. Each edit is one undo
// step of that document, refused on a read-only one; the result says whether the edit ran
// (a cloze needs a selection) and gives the selection after it.
//   document.openDocuments            {}                                   -> {documents: [{document}]}
//   document.applyHeading             {document, from, to, level}          -> {applied, from, to}  (level 0-3)
//   document.toggleCloze              {document, from, to}                 -> {applied, from, to}
//   document.replaceAll               {document, needle, replacement?}     -> {count}
//   document.applyNumberingStyle      {document, from, to, style}          -> {applied, from, to}
//   document.applyParagraphAlignment  {document, from, to, align}          -> {applied, from, to}  (left, center, right, justify)
//   document.applyTextFormat          {document, from, to, mark}           -> {applied, from, to}  (**, *, <u>, ~~, <sup>, <sub>)
//   document.applyTextColor           {document, from, to, color?}         -> {applied, from, to}  (#RRGGBB; absent clears)
//   document.applyHighlightColor      {document, from, to, color?}         -> {applied, from, to}
#include "document/core/docx_open_documents.h"

namespace hz::engine { class OperationRegistry; }

namespace hz::document {


void registerDocumentOperations(engine::OperationRegistry& operations, DocxOpenDocuments& open);

}  // namespace hz::document
