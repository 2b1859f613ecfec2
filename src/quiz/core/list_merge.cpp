/*
 * Merges JSON lists of questions and cards, and marks answers inside a question list. The question
 * merge keeps the stored list and appends what is new; the card merge goes the other way, keeping
 * the new list and copying review state from the stored one. Both work from text to text, while
 * the two mark functions change a parsed list in place and share one lookup by id.
 */
#include "quiz/core/list_merge.h"

#include "base/json.h"
#include "base/time.h"
#include "quiz/core/quiz_records.h"

#include <QHash>
#include <QSet>
#include <QUuid>

namespace hz::quiz {

namespace {

// Missing, empty, unparsable and non-array texts all give an empty array, so a first merge needs
// no special case.
base::Json listOf(const std::optional<QString>& text) {
  if (!text || text->isEmpty()) return base::Json::array();
  auto v = base::parseJson(*text);
  return v && v->is_array() ? std::move(*v) : base::Json::array();
}

// A null value counts as absent, so callers go on to their fallback key for it too. The pointer
// goes into `item` and is good only while that stays unchanged.
const base::Json* present(const base::Json& item, const char* key) {
  auto it = item.find(key);
  return it == item.end() || it->is_null() ? nullptr : &*it;
}

QString stemOf(const base::Json& item) {
  const base::Json* v = present(item, "question");
  if (!v) v = present(item, "questionText");
  return v ? base::jsonValueText(*v).trimmed() : QString();
}

// The match key of a card: its front as it is, not trimmed.
std::optional<QString> frontOf(const base::Json& card) {
  const base::Json* v = present(card, "front");
  if (!v) v = present(card, "question");
  if (!v) return std::nullopt;
  return base::jsonValueText(*v);
}

std::string newCardId() { return base::toStd(QUuid::createUuid().toString(QUuid::WithoutBraces)); }

// The first match wins, and an empty id finds nothing. The pointer goes into `list`, so use it
// before the list grows or shrinks.
base::Json* itemWithId(base::Json& list, const QString& questionId) {
  if (!list.is_array() || questionId.isEmpty()) return nullptr;
  for (auto& item : list)
    if (item.is_object() && base::jsonValueText(item.value("id", base::Json())) == questionId) return &item;
  return nullptr;
}

}  // namespace

QString mergeQuizQuestions(const std::optional<QString>& existing, const QString& incoming) {
  base::Json result = listOf(existing);
  const base::Json fresh = listOf(incoming);
  QSet<QString> seen;
  for (const auto& item : result)
    if (item.is_object())
      if (const QString k = stemOf(item); !k.isEmpty()) seen.insert(k);
  for (const auto& item : fresh) {
    if (!item.is_object()) continue;
    const QString k = stemOf(item);
    if (k.isEmpty() || seen.contains(k)) continue;
    // Recorded at once, so a repeat inside the new batch is dropped too: stored A with incoming B,
    // B, A gives A, B.
    seen.insert(k);
    result.push_back(item);
  }
  return base::dumpJsonText(result);
}

QString mergeFlashcards(const std::optional<QString>& existing, const QString& incoming, qint64 nowMs) {
  auto fresh = base::parseJson(incoming);
  // Unreadable input throws here, unlike in the question merge: the result holds only incoming
  // cards, so reading it as an empty list would answer with no cards at all.
  if (!fresh || !fresh->is_array()) throw QuizRecordError("the new card list is not a JSON list");
  // The pointers go into `old`, which must stay unchanged until the loop below is done. Of stored
  // cards with the same front, the last one counts.
  QHash<QString, const base::Json*> stored;
  const base::Json old = listOf(existing);
  for (const auto& card : old)
    if (card.is_object())
      if (auto k = frontOf(card)) stored.insert(*k, &card);
  for (auto& card : *fresh) {
    if (!card.is_object()) continue;
    const base::Json* before = stored.value(frontOf(card).value_or(QString()), nullptr);
    if (!before) {
      card["id"] = newCardId();
      card["interval"] = 0;
      card["easeFactor"] = 2.5;
      card["repetitions"] = 0;
      card["nextReviewTime"] = nowMs;
      continue;
    }
    const base::Json* id = present(*before, "id");
    card["id"] = id ? *id : base::Json(newCardId());
    card["interval"] = before->value("interval", base::Json(0));
    card["easeFactor"] = before->value("easeFactor", base::Json(2.5));
    card["repetitions"] = before->value("repetitions", base::Json(0));
    if (const base::Json* next = present(*before, "nextReviewTime")) {
      card["nextReviewTime"] = *next;
    } else {
      // A stored card without the millisecond field may carry its due time as text in
      // `next_review`. When that is missing or cannot be parsed, the card gets nowMs.
      std::optional<base::Timestamp> due;
      if (const base::Json* iso = present(*before, "next_review"); iso && iso->is_string())
        due = base::Timestamp::parse(base::toQt(iso->get<std::string>()));
      card["nextReviewTime"] = due ? due->millis() : nowMs;
    }
    if (!present(card, "path_context"))
      if (const base::Json* path = present(*before, "path_context")) card["path_context"] = *path;
  }
  return base::dumpJsonText(*fresh);
}

bool markNoteAnswer(base::Json& list, const QString& questionId, bool correct) {
  base::Json* item = itemWithId(list, questionId);
  if (!item) return false;
  (*item)["isCorrect"] = correct;
  (*item)["userAnswer"] = correct ? "correct" : "wrong";
  return true;
}

// Erasing an absent key does nothing, so true means the question was found, not that it had been
// marked.
bool clearNoteAnswer(base::Json& list, const QString& questionId) {
  base::Json* item = itemWithId(list, questionId);
  if (!item) return false;
  item->erase("isCorrect");
  item->erase("userAnswer");
  return true;
}

}  // namespace hz::quiz
