#pragma once

// The maps open in a window's editor pages, for the map's operations: each page holds an
// entry of its document while it is open. One table per engine.
#include <QString>

#include <algorithm>
#include <vector>

namespace hz::mindmap {

class MapDocumentEditing;

class MapOpenDocuments {
 public:
  // The document is in the table while its entry lives.
  class Entry {
   public:
    Entry(MapOpenDocuments* table, MapDocumentEditing& document) : table_(table), document_(&document) {
      if (table_) table_->documents_.push_back(document_);
    }
    ~Entry() {
      if (table_) std::erase(table_->documents_, document_);
    }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

   private:
    MapOpenDocuments* table_;
    MapDocumentEditing* document_;
  };

  // The open documents, oldest first.
  const std::vector<MapDocumentEditing*>& all() const { return documents_; }

 private:
  std::vector<MapDocumentEditing*> documents_;
};

}  // namespace hz::mindmap
