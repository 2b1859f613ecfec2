/*
 * Turns review cards into JSON and back, and works out when a card is due next. Reading takes
 * missing or null members as defaults but throws `RecallItemFormatError` on a wrongly typed number
 * or time; writing uses one fixed set of keys. For scheduling, `qualityOf` turns a grade into a
 * number, from which `calculateNextState` builds a changed copy and leaves the given card as it
 * is.
 */
#include "review/core/recall_item.h"

#include "base/json.h"

#include <cmath>
#include <string>

namespace hz::review {

namespace {

// A present, non-null member, or null.
const base::Json* memberOf(const base::Json& map, const char* key) {
  // A null member counts as missing, so fallbacks and defaults apply to it as well. The pointer
  // reaches into `map` and is good only while that lives unchanged.
  auto it = map.find(key);
  if (it == map.end() || it->is_null()) return nullptr;
  return &*it;
}

// The value's text form: texts as they are, numbers in decimal.
QString textForm(const base::Json& v) {
  // Text is taken out directly because `dump` would keep the quotes around it; the number 42
  // becomes "42".
  if (v.is_string()) return base::toQt(v.get<std::string>());
  return base::toQt(v.dump());
}

// The fallback key is tried only when the first is missing or null; an empty text under the first
// key still wins.
QString textOf(const base::Json& map, const char* key, const char* fallback = nullptr, const QString& absent = {}) {
  const base::Json* v = memberOf(map, key);
  if (!v && fallback) v = memberOf(map, fallback);
  return v ? textForm(*v) : absent;
}

double numberOf(const base::Json& map, const char* key, double absent) {
  const base::Json* v = memberOf(map, key);
  if (!v) return absent;
  if (!v->is_number()) throw RecallItemFormatError(std::string("\"") + key + "\" is not a number");
  return v->get<double>();
}

}  // namespace

// An unset change keeps the card's value, so the scheduler can name just the fields it alters.
RecallItem RecallItem::copyWith(const Changes& c) const {
  RecallItem out = *this;
  if (c.inReview) out.inReview = *c.inReview;
  if (c.repetitions) out.repetitions = *c.repetitions;
  if (c.interval) out.interval = *c.interval;
  if (c.easinessFactor) out.easinessFactor = *c.easinessFactor;
  if (c.nextReview) out.nextReview = *c.nextReview;
  return out;
}

base::Json RecallItem::toJson() const {
  base::Json j = base::Json::object();
  j["id"] = base::toStd(id);
  j["source_chunk_id"] = base::toStd(sourceChunkId);
  j["question"] = base::toStd(question);
  j["answer"] = base::toStd(answer);
  j["bookTitle"] = base::toStd(bookTitle);
  j["nodeTitle"] = base::toStd(nodeTitle);
  j["path_context"] = base::toStd(pathContext);
  j["card_type"] = base::toStd(cardType);
  j["doc_id"] = base::toStd(docId);
  j["doc_title"] = base::toStd(docTitle);
  // Written as 1 or 0; `fromJson` takes 1 as well as true.
  j["in_review"] = inReview ? 1 : 0;
  j["repetitions"] = repetitions;
  j["interval"] = interval;
  j["easiness_factor"] = easinessFactor;
  j["next_review"] = base::toStd(nextReview.toLocalIso8601());
  return j;
}

RecallItem RecallItem::fromJson(const base::Json& map) {
  if (!map.is_object()) throw RecallItemFormatError("a card is not a map");
  RecallItem c;
  c.id = textOf(map, "id");
  c.sourceChunkId = textOf(map, "source_chunk_id");
  c.question = textOf(map, "question", "front");
  c.answer = textOf(map, "answer", "back");
  c.bookTitle = textOf(map, "bookTitle");
  c.nodeTitle = textOf(map, "nodeTitle");
  c.pathContext = textOf(map, "path_context", "pathContext");
  c.cardType = textOf(map, "card_type", "cardType", QStringLiteral("basic"));
  c.docId = textOf(map, "doc_id", "docId");
  c.docTitle = textOf(map, "doc_title", "docTitle");
  // Only true or a number equal to 1 switches this on: 2 or the text "1" gives false, and a
  // missing member keeps the field's default.
  if (const base::Json* v = memberOf(map, "in_review"))
    c.inReview = (v->is_boolean() && v->get<bool>()) || (v->is_number() && v->get<double>() == 1.0);
  // Fractions are cut toward zero, so 2.9 is read as 2.
  c.repetitions = static_cast<int>(std::trunc(numberOf(map, "repetitions", 0)));
  c.interval = static_cast<int>(std::trunc(numberOf(map, "interval", 0)));
  c.easinessFactor = numberOf(map, "easiness_factor", 2.5);
  // `next_review` goes first, and a bad one throws instead of falling through. The milliseconds
  // are read only when it is missing or null; with neither, the default time stays.
  if (const base::Json* v = memberOf(map, "next_review")) {
    if (!v->is_string()) throw RecallItemFormatError("\"next_review\" is not text");
    const auto t = base::Timestamp::parse(base::toQt(v->get<std::string>()));
    if (!t) throw RecallItemFormatError("\"next_review\" is not an ISO-8601 time");
    c.nextReview = *t;
  } else if (const base::Json* ms = memberOf(map, "nextReviewTime")) {
    if (!ms->is_number_integer()) throw RecallItemFormatError("\"nextReviewTime\" is not an integer");
    c.nextReview = base::Timestamp::fromMillis(ms->get<std::int64_t>());
  }
  return c;
}

// The scheduler passes a card from 3 up, so `forgot` is the one grade that resets it.
int qualityOf(ReviewGrade grade) {
  switch (grade) {
    case ReviewGrade::forgot: return 1;
    case ReviewGrade::hard: return 3;
    case ReviewGrade::good: return 4;
    case ReviewGrade::easy: return 5;
  }
  // Reached only by a value outside the enumerators, which then counts as forgotten.
  return 1;
}

// Example: a card with 2 repetitions, interval 6 and factor 2.5, graded 4, gets interval round(6 *
// 2.5) = 15, 3 repetitions, an unchanged factor and a due time 15 days after `now`.
RecallItem SM2Algorithm::calculateNextState(const RecallItem& card, int quality, base::Timestamp now) {
  const double ef = card.easinessFactor;
  // Both stay 0 below quality 3, so a forgotten card starts over with the 1 and 6 day steps. Later
  // intervals grow by the factor from before this answer.
  int repetitions = 0;
  int interval = 0;
  if (quality >= 3) {
    if (card.repetitions == 0) interval = 1;
    else if (card.repetitions == 1) interval = 6;
    else interval = static_cast<int>(std::round(card.interval * ef));
    repetitions = card.repetitions + 1;
  }
  const double d = 5 - quality;
  // Quality 5 adds 0.1, 4 adds nothing, 3 takes off 0.14 and 1 takes off 0.54. The floor of 1.3
  // keeps repeated failures from shrinking later intervals: 1.5 graded 1 would give 0.96 and
  // becomes 1.3.
  double next = ef + (0.1 - d * (0.02 * d + 0.08));
  if (next < 1.3) next = 1.3;
  // A failed card has interval 0, so it comes back after 600 seconds instead of at once. Widening
  // before the multiplication matters, as more than 24855 days in seconds would overflow 32 bits.
  const std::int64_t seconds = quality < 3 ? 600 : std::int64_t(interval) * 86400;
  return card.copyWith({.repetitions = repetitions,
                        .interval = interval,
                        .easinessFactor = next,
                        .nextReview = now + std::chrono::seconds(seconds)});
}

}  // namespace hz::review
