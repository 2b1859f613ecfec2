/*
 * A registry maps item ids to live editor documents, and the registered handler looks its target
 * up there on each call. The handler checks the arguments, builds a note whose omitted fields keep
 * their defaults, and hands it to the document's own addNote.
 */
#include "pdf/core/pdf_operations.h"

#include "base/json.h"
#include "base/time.h"
#include "engine/operation_registry.h"
#include "pdf/core/pdf_page_editor_document.h"

#include <algorithm>

namespace hz::pdf {

void PdfOpenDocuments::add(PdfPageEditorDocument& document) { open_.insert(document.itemId(), &document); }

void PdfOpenDocuments::remove(const PdfPageEditorDocument& document) {
  const auto it = open_.find(document.itemId());
  // The entry may by now belong to another document registered under the same id, which must stay;
  // an entry whose document is already destroyed is dropped too.
  if (it != open_.end() && (!it.value() || it.value() == &document)) open_.erase(it);
}

PdfPageEditorDocument* PdfOpenDocuments::find(const QString& itemId) const { return open_.value(itemId).data(); }

namespace {

double numberOr(const base::Json& arguments, const char* key, double fallback) {
  // Only an absent key takes the fallback; a key present with another type, JSON null included,
  // throws.
  if (!arguments.contains(key)) return fallback;
  if (!arguments.at(key).is_number()) throw engine::OperationError(std::string("the argument ") + key + " is not a number");
  return arguments.at(key).get<double>();
}

}  // namespace

void registerPdfOperations(engine::OperationRegistry& operations, PdfOpenDocuments& documents) {
  // The handler runs after this function has returned, so the registry of documents must outlive
  // it.
  PdfOpenDocuments* open = &documents;
  operations.add(
      {QStringLiteral("pdf.addNote"), QStringLiteral("a typed note on a page of a PDF open in the single-page editor"),
       [open](base::Json arguments) -> base::Task<base::Json> {
         if (!arguments.is_object()) throw engine::OperationError("the arguments are not an object");
         PdfPageEditorDocument* doc = open->find(base::jsonString(arguments, "document"));
         if (!doc) throw engine::OperationError("no such document is open");
         const QString text = base::jsonString(arguments, "text").trimmed();
         if (text.isEmpty()) throw engine::OperationError("the argument text is empty");
         PdfStickyNote note;
         // The cast drops the fraction: 2.9 means page 2, while 0.5 becomes 0 and is refused
         // below.
         note.pageNumber = static_cast<int>(numberOr(arguments, "page", doc->pageNumber()));
         if (note.pageNumber < 1) throw engine::OperationError("the argument page is not a page");
         note.x = numberOr(arguments, "x", note.x);
         note.y = numberOr(arguments, "y", note.y);
         note.color = static_cast<Argb>(numberOr(arguments, "color", note.color));
         // Sizes out of range are adjusted, not refused: 100 becomes 72 and 4 becomes 8.
         note.fontSize = std::clamp(numberOr(arguments, "fontSize", note.fontSize), 8.0, 72.0);
         note.text = text;
         note.createdAt = base::Timestamp::now();
         co_return base::Json{{"id", base::toStd(doc->addNote(std::move(note)))}};
       }});
}

}  // namespace hz::pdf
