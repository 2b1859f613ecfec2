#include "engine/ui/document_types.h"

namespace hz::engine::ui {

void DocumentTypeRegistry::add(DocumentType type) {
  for (DocumentType& earlier : types_) {
    for (const QString& ext : type.extensions) earlier.extensions.removeAll(ext.toLower());
  }
  for (QString& ext : type.extensions) ext = ext.toLower();
  types_.push_back(std::move(type));
}

void DocumentTypeRegistry::setFallback(DocumentType type) { fallback_ = std::move(type); }

void DocumentTypeRegistry::dropReadAheads() const {
  for (const DocumentType& type : types_) {
    if (type.dropReadAhead) type.dropReadAhead();
  }
  if (fallback_ && fallback_->dropReadAhead) fallback_->dropReadAhead();
}

const DocumentType* DocumentTypeRegistry::typeFor(const QString& path) const {
  const QString lower = path.toLower();
  const DocumentType* best = nullptr;
  qsizetype bestLength = 0;
  for (const DocumentType& type : types_) {
    for (const QString& ext : type.extensions) {
      if (ext.size() > bestLength && lower.endsWith(ext)) {
        best = &type;
        bestLength = ext.size();
      }
    }
  }
  if (best) return best;
  return fallback_ ? &*fallback_ : nullptr;
}

}  // namespace hz::engine::ui
