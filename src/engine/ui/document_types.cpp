/*
 * Keeps the tables that decide which editor opens a file, which page opens a stored note and what
 * makes a new document. Lookups return pointers into these tables, so they should be used at once:
 * a later add() can move the file types, and registering a kind again replaces its function in
 * place.
 */
#include "engine/ui/document_types.h"

namespace hz::engine::ui {

void DocumentTypeRegistry::add(DocumentType type) {
  // Stored extensions are already lower case, so the lowered form finds them. An earlier type that
  // loses its last extension stays in the list, and dropReadAheads() still reaches it.
  for (DocumentType& earlier : types_) {
    for (const QString& ext : type.extensions) earlier.extensions.removeAll(ext.toLower());
  }
  for (QString& ext : type.extensions) ext = ext.toLower();
  types_.push_back(std::move(type));
}

void callWhenClosed(const NoteOpenRequest& request, QWidget* page) {
  if (!page || !request.closed) return;
  // The callback is copied, so the request may go before the page does. It runs when the page is
  // destroyed, not when it is hidden.
  QObject::connect(page, &QObject::destroyed, [closed = request.closed] { closed(); });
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
      // Strictly longer wins: for "a.tar.gz" a claim on ".tar.gz" (7) beats ".gz" (3), whichever
      // was added first. Starting from 0 also keeps an empty extension from matching every path.
      if (ext.size() > bestLength && lower.endsWith(ext)) {
        best = &type;
        bestLength = ext.size();
      }
    }
  }
  if (best) return best;
  return fallback_ ? &*fallback_ : nullptr;
}

void DocumentTypeRegistry::addNoteKind(const QString& kind, NoteOpener open) {
  noteKinds_.insert_or_assign(kind, std::move(open));
}

const NoteOpener* DocumentTypeRegistry::noteOpener(const QString& kind) const {
  const auto it = noteKinds_.find(kind);
  // A kind registered with an empty function answers null too, so callers can call what they get.
  return it == noteKinds_.end() || !it->second ? nullptr : &it->second;
}

void DocumentTypeRegistry::addNoteClaim(const QString& kind, NoteClaim claim) {
  for (auto& [k, c] : claims_) {
    if (k == kind) {
      // Replaced in place, so the kind keeps its turn in noteKindOf().
      c = std::move(claim);
      return;
    }
  }
  claims_.emplace_back(kind, std::move(claim));
}

QString DocumentTypeRegistry::noteKindOf(const NoteOpenRequest& request) const {
  for (const auto& [kind, claim] : claims_)
    if (claim && claim(request)) return kind;
  return {};
}

QString unknownNoteKindMessage(const QString& title) {
  return QStringLiteral("无法打开「%1」：它不是本程序能打开的笔记类型，内容未作改动").arg(title);
}

QStringList DocumentTypeRegistry::noteKinds() const {
  QStringList kinds;
  for (const auto& [kind, open] : noteKinds_) kinds << kind;
  return kinds;
}

void DocumentTypeRegistry::addNewDocument(const QString& kind, NewDocumentMaker make) {
  newDocuments_.insert_or_assign(kind, std::move(make));
}

const NewDocumentMaker* DocumentTypeRegistry::newDocumentMaker(const QString& kind) const {
  const auto it = newDocuments_.find(kind);
  return it == newDocuments_.end() || !it->second ? nullptr : &it->second;
}

QStringList DocumentTypeRegistry::newDocumentKinds() const {
  QStringList kinds;
  for (const auto& [kind, make] : newDocuments_) kinds << kind;
  return kinds;
}

}  // namespace hz::engine::ui
