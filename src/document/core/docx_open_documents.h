#pragma once

// The Word documents open in a window's editor pages, for the document's operations: each
// page holds an entry of its text while it is open. One table per engine.
#include <algorithm>
#include <vector>

namespace hz::document {

class DocxEditDocument;

class DocxOpenDocuments {
 public:
  // The document is in the table while its entry lives.
  class Entry {
   public:
    Entry(DocxOpenDocuments* table, DocxEditDocument& document) : table_(table), document_(&document) {
      if (table_) table_->documents_.push_back(document_);
    }
    ~Entry() {
      if (table_) std::erase(table_->documents_, document_);
    }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

   private:
    DocxOpenDocuments* table_;
    DocxEditDocument* document_;
  };

  // The open documents, oldest first.
  const std::vector<DocxEditDocument*>& all() const { return documents_; }

 private:
  std::vector<DocxEditDocument*> documents_;
};

}  // namespace hz::document
