/*
 * Converts a card document to and from JSON. Reading is lenient: members of the wrong type are
 * converted or replaced by defaults, so a partial object still yields a document.
 */
#include "flashcards/core/flashcard_doc.h"

#include "base/json.h"

#include <cmath>

namespace hz::flashcards {

namespace {

// Only an absent or null member takes the default. An empty string stays empty, and other values
// become their JSON text, so a title of 12 reads as "12".
QString docText(const base::Json& map, const char* key, const QString& absent) {
  auto it = map.find(key);
  if (it == map.end() || it->is_null()) return absent;
  return it->is_string() ? base::toQt(it->get<std::string>()) : base::toQt(it->dump());
}

base::Timestamp docTime(const base::Json& map, const char* key) {
  auto it = map.find(key);
  if (it != map.end() && it->is_string())
    if (auto t = base::Timestamp::parse(base::toQt(it->get<std::string>()))) return *t;
  return base::Timestamp::now();
}

}  // namespace

FlashcardDoc FlashcardDoc::copyWith(const QString& newTitle, const QString& newCategory) const {
  // The id and updatedAt are carried over unchanged; the copy does not count as a newer edit by
  // itself.
  FlashcardDoc d = *this;
  d.title = newTitle;
  d.category = newCategory;
  return d;
}

base::Json FlashcardDoc::toJson() const {
  base::Json j = base::Json::object();
  j["id"] = base::toStd(id);
  j["title"] = base::toStd(title);
  j["category"] = base::toStd(category);
  j["content"] = base::toStd(content);
  j["card_count"] = cardCount;
  j["created_at"] = base::toStd(createdAt.toLocalIso8601());
  j["updated_at"] = base::toStd(updatedAt.toLocalIso8601());
  return j;
}

FlashcardDoc FlashcardDoc::fromJson(const base::Json& map) {
  FlashcardDoc d;
  // A non-object gives the struct's own defaults, with an empty title and category.
  if (!map.is_object()) return d;
  d.id = docText(map, "id", {});
  d.title = docText(map, "title", QStringLiteral("无标题闪卡笔记"));
  d.category = docText(map, "category", kUncategorised);
  d.content = docText(map, "content", {});
  auto count = map.find("card_count");
  if (count == map.end() || count->is_null()) count = map.find("cardCount");
  // Fractions are cut toward zero, 3.9 to 3; a non-numeric count leaves 0.
  if (count != map.end() && count->is_number()) d.cardCount = static_cast<int>(std::trunc(count->get<double>()));
  d.createdAt = docTime(map, "created_at");
  d.updatedAt = docTime(map, "updated_at");
  return d;
}

}  // namespace hz::flashcards
