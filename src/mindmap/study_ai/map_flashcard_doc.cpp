/*
 * Derives a stable identity for a map's flashcard document and finds the stored document that
 * belongs to it. mapFlashcardDocTarget() computes title, category and id from the map and book;
 * resolveMapFlashcardDoc() looks up that id, then searches by title, then builds a fresh document.
 * Nothing is written here.
 */
#include "mindmap/study_ai/map_flashcard_doc.h"

#include "base/hash.h"
#include "base/log.h"
#include "flashcards/core/card_database.h"
#include "flashcards/core/flashcard_service.h"

#include <QRegularExpression>

#include <algorithm>

namespace hz::mindmap {

MapFlashcardDocTarget mapFlashcardDocTarget(const QString& rootText, const QString& editorTitle,
                                            const std::optional<QString>& bookTitle) {
  static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
  MapFlashcardDocTarget t;
  // Works on a copy because remove() edits in place; text made only of tags ends up empty and
  // falls through to the next title.
  t.baseTitle = QString(rootText).remove(tags).trimmed();
  if (t.baseTitle.isEmpty()) t.baseTitle = editorTitle.trimmed();
  if (t.baseTitle.isEmpty()) t.baseTitle = QStringLiteral("导图闪卡笔记");
  t.title = t.baseTitle + QStringLiteral(" (闪卡笔记)");
  const QString book = bookTitle.value_or(QString()).trimmed();
  t.category = book.isEmpty() ? QStringLiteral("思维导图") : book;
  // The id depends on category and title alone, so the same map in the same book gets it again,
  // while a renamed topic or book leads to another one.
  t.id = QStringLiteral("doc_map_") + base::md5Hex((t.category + u'_' + t.title).toUtf8()).left(16).toLower();
  return t;
}

namespace {

// `Cards` is the card database or the flashcard service: both read the documents.
template <typename Cards>
flashcards::FlashcardDoc resolveFrom(Cards& db, const MapFlashcardDocTarget& target) {
  std::optional<flashcards::FlashcardDoc> found;
  try {
    found = db.getDocById(target.id);
    if (!found) {
      const QStringList titles{target.title, target.baseTitle, target.baseTitle + QStringLiteral("（闪卡笔记）")};
      std::vector<flashcards::FlashcardDoc> same;
      for (const flashcards::FlashcardDoc& d : db.getAllDocs(target.category))
        if (titles.contains(d.title.trimmed())) same.push_back(d);
      // The newest is the map's; the others keep their cards.
      const auto newest = std::max_element(same.begin(), same.end(), [](const auto& a, const auto& b) {
        return a.updatedAt < b.updatedAt;
      });
      // With no matching title, max_element returns end() and found stays empty.
      if (newest != same.end()) found = *newest;
    }
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("[MapFlashcardDoc] 查询思维导图关联闪卡文档失败: ") + QString::fromUtf8(e.what()));
    // A failed read is treated like no match, so the caller still gets a document to open.
    found.reset();
  }
  // The stored title wins unless it is empty, but the category is always the target's.
  if (found) return found->copyWith(found->title.isEmpty() ? target.title : found->title, target.category);
  flashcards::FlashcardDoc doc;
  // Using the target's id lets the lookup by id find this document once it has been saved.
  doc.id = target.id;
  doc.title = target.title;
  doc.category = target.category;
  doc.content = QStringLiteral("# ") + target.baseTitle + QStringLiteral("\n\n");
  return doc;
}

}  // namespace

flashcards::FlashcardDoc resolveMapFlashcardDoc(flashcards::CardDatabase& db, const MapFlashcardDocTarget& target) {
  return resolveFrom(db, target);
}

flashcards::FlashcardDoc resolveMapFlashcardDoc(flashcards::FlashcardService& cards, const MapFlashcardDocTarget& target) {
  return resolveFrom(cards, target);
}

}  // namespace hz::mindmap
