#pragma once

// The documents of one kind open in a window's editor pages, for that kind's operations: each
// page holds an entry of its document while it is open. One table per engine and kind.
#include <algorithm>
#include <vector>

namespace hz::editing {

template <class Document>
class OpenDocuments {
 public:
  // The document is in the table while its entry lives.
  class Entry {
   public:
    Entry(OpenDocuments* table, Document& document) : table_(table), document_(&document) {
      if (table_) table_->documents_.push_back(document_);
    }
    ~Entry() {
      if (table_) std::erase(table_->documents_, document_);
    }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

   private:
    OpenDocuments* table_;
    Document* document_;
  };

  // The open documents, oldest first.
  const std::vector<Document*>& all() const { return documents_; }

 private:
  std::vector<Document*> documents_;
};

}  // namespace hz::editing
