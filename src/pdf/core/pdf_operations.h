#pragma once

// What automations, extensions and the assistant may do to the single-page editor's open
// documents, as the editor's own commands do it.
#include <QHash>
#include <QPointer>
#include <QString>

namespace hz::engine { class OperationRegistry; }

namespace hz::pdf {

class PdfPageEditorDocument;

// The page-editor documents open in one window, by their item id: a page registers its
// document while it is open.
class PdfOpenDocuments {
 public:
  void add(PdfPageEditorDocument& document);
  void remove(const PdfPageEditorDocument& document);
  // The open document of the item, or null.
  PdfPageEditorDocument* find(const QString& itemId) const;

 private:
  QHash<QString, QPointer<PdfPageEditorDocument>> open_;
};

// "pdf.addNote" {document, text, page?, x?, y?, color?, fontSize?}: a typed note on a page of
// an open document (its current page when none is given), one undo step saved as any edit
// is; answers {"id"}.
void registerPdfOperations(engine::OperationRegistry& operations, PdfOpenDocuments& documents);

}  // namespace hz::pdf
