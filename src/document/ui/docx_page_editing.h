#pragma once

// The page's text model: the edits of its text run through it (the page's commands and the
// window's document operations alike), and it stands in the window's table of open
// documents while the page lives.
#include "document/core/docx_document_store.h"
#include "document/core/docx_edit_document.h"
#include "document/core/docx_open_documents.h"

namespace hz::document {

class DocxEditorPage;

class DocxPageEditing final : public DocxEditHost {
 public:
  DocxPageEditing(DocxEditorPage& page, DocxOpenDocuments* open);

  DocxEditDocument& document() { return document_; }
  // The page's selection as a range, and the range of a selection.
  TextRange selection() const;

  QString identity() const override;
  bool editable() const override;
  void beforeEdit() override;
  void showAllCharacters(bool shown) override;
  QString textWithAllCharacters() const override;
  void select(TextRange range) override;
  double baseFontSize() const override;

 private:
  DocxEditorPage& page_;
  DocxEditDocument document_;
  DocxOpenDocuments::Entry entry_;
};

// What a save of the page's document takes of the page: the text for the file, the note's
// title and the text's cards.
class DocxPageStoredParts final : public DocxStoredParts {
 public:
  explicit DocxPageStoredParts(DocxEditorPage& page) : page_(page) {}
  QString fileTextOf(const QString& json) override;
  QString noteTitle() const override;
  QString cardDocId() const override;
  const std::vector<review::RecallItem>& currentCards() override;

 private:
  DocxEditorPage& page_;
};

}  // namespace hz::document
