/*
 * Reads the card list kept as text in a note part, picks the due cards, computes their next
 * schedule and builds the new text. No state is kept: text and cards go in, new values come out,
 * and storing them is left to the caller. vokCardsOfMap and withMapVokCards bring in a map's
 * cards, dueVokCards yields the queue's cards, and withVokProgress copies a schedule made by
 * gradeVok back into the text.
 */
#include "review/plan/vok_scheduler.h"

#include "base/json_depth.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace hz::review {

namespace {

using base::Json;

constexpr qint64 kDayMs = 86400LL * 1000;

// Rounded to the nearest day, halves away from zero.
qint64 roundedDays(double days) { return static_cast<qint64>(std::round(days)); }

std::optional<Json> cardList(const QString& partText) {
  if (!isVokList(partText)) return std::nullopt;
  const auto parsed = base::parseJson(partText.trimmed());
  if (!parsed || !parsed->is_array()) return std::nullopt;
  return *parsed;
}

// Trimming comes after the tags are cut, so a title made of tags alone ends up empty, as does a
// node without a text string.
QString plainTitle(const Json& node) {
  static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
  QString t = node.is_object() && node.contains("text") && node["text"].is_string() ? base::toQt(node["text"].get<std::string>()) : QString();
  return t.remove(tag).trimmed();
}

// A missing, null or unknown kind reads as an association note, as the map's reader reads it.
bool isAssociation(const Json& a) {
  const auto it = a.find("type");
  if (it == a.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  const std::string& t = it->get_ref<const std::string&>();
  return t != "tesk" && t != "kivrel" && t != "ravel";
}

// Walks depth first, so a node's own cards precede its children's. The path is passed by value:
// each branch extends its own copy and siblings do not see each other's titles. The depth limit
// bounds the recursion.
void collectMapCards(const Json& node, QStringList path, std::vector<Json>& out, int depth) {
  if (!node.is_object() || depth > 512) return;
  if (const QString title = plainTitle(node); !title.isEmpty()) path.append(title);
  if (const auto it = node.find("qeltAnnotations"); it != node.end() && it->is_array()) {
    for (const Json& a : *it) {
      if (!a.is_object() || !isAssociation(a)) continue;
      const auto id = a.find("id");
      const auto content = a.find("content");
      if (id == a.end() || !id->is_string() || content == a.end() || !content->is_string()) continue;
      const QString back = base::toQt(content->get<std::string>()).trimmed();
      if (back.isEmpty()) continue;
      // The card gets no schedule members: vokScheduleOf gives it the defaults and dueVokCards
      // reads its time as 0, so it is due.
      Json card = Json::object();
      card["id"] = *id;
      card["front"] = base::toStd(QStringLiteral("【") + path.join(QStringLiteral(" › ")) + QStringLiteral("】关联延展"));
      card["back"] = base::toStd(back);
      out.push_back(std::move(card));
    }
  }
  if (const auto it = node.find("children"); it != node.end() && it->is_array())
    for (const Json& child : *it) collectMapCards(child, path, out, depth + 1);
}

}  // namespace

std::vector<Json> vokCardsOfMap(const Json& map) {
  std::vector<Json> out;
  Json doc = map;
  if (map.is_string()) {
    const std::string& text = map.get_ref<const std::string&>();
    if (text.empty()) return out;
    auto parsed = base::parseDocumentJson(std::string_view(text));
    if (!parsed) return out;
    doc = std::move(*parsed);
  }
  if (!doc.is_object()) return out;
  const auto root = doc.find("rootNode");
  collectMapCards(root != doc.end() ? *root : doc, {}, out, 0);
  return out;
}

// Map cards need "id", "front" and "back", since at() throws without them. If two share an id, the
// second finds the first in the list and overwrites its texts. The returned text carries the map
// mark, which dueVokCards keeps on the card and withVokProgress looks for.
std::optional<QString> withMapVokCards(const QString& partText, const std::vector<Json>& mapCards) {
  auto list = partText.trimmed().isEmpty() ? std::optional<Json>(Json::array()) : cardList(partText);
  if (!list) return std::nullopt;
  for (const Json& m : mapCards) {
    auto same = std::find_if(list->begin(), list->end(),
                             [&m](const Json& c) { return c.is_object() && c.contains("id") && c.at("id") == m.at("id"); });
    if (same == list->end()) {
      Json card = m;
      card[kVokFromMap] = true;
      list->push_back(std::move(card));
      continue;
    }
    (*same)["front"] = m.at("front");
    (*same)["back"] = m.at("back");
    (*same)[kVokFromMap] = true;
  }
  return base::dumpJsonText(*list);
}

std::optional<VokSchedule> vokScheduleOf(const Json& card) {
  VokSchedule s;
  if (!card.is_object()) return std::nullopt;
  if (const auto it = card.find("repetitions"); it != card.end() && !it->is_null()) {
    if (!it->is_number_integer()) return std::nullopt;
    s.repetitions = it->get<qint64>();
  }
  if (const auto it = card.find("interval"); it != card.end() && !it->is_null()) {
    if (!it->is_number_integer()) return std::nullopt;
    s.interval = it->get<qint64>();
  }
  if (const auto it = card.find("easeFactor"); it != card.end() && !it->is_null()) {
    if (!it->is_number()) return std::nullopt;
    s.easeFactor = it->get<double>();
  }
  // A time of the wrong kind is ignored instead of rejecting the card, because gradeVok replaces
  // the time anyway.
  if (const auto it = card.find("nextReviewTime"); it != card.end() && it->is_number_integer())
    s.nextReviewTime = it->get<qint64>();
  return s;
}

// Works from the old values in s throughout. With 2 repetitions, interval 6 and ease 2.5, forgot
// gives 1 day and ease 2.3, hard 7 days (7.2 rounded) and 2.35, good 15 days and 2.5, easy 21 days
// (6 × 2.65 × 1.3 = 20.67) and 2.65.
VokSchedule gradeVok(const VokSchedule& s, VokGrade grade, qint64 nowMs) {
  VokSchedule out = s;
  switch (grade) {
    case VokGrade::forgot:
      out.repetitions = 0;
      out.interval = 1;
      out.easeFactor = std::max(1.3, s.easeFactor - 0.2);
      break;
    case VokGrade::hard:
      out.repetitions = s.repetitions + 1;
      out.interval = std::max<qint64>(1, roundedDays(double(s.interval) * 1.2));
      out.easeFactor = std::max(1.3, s.easeFactor - 0.15);
      break;
    case VokGrade::good:
      out.repetitions = s.repetitions + 1;
      // The first two steps are fixed because a new card's interval of 0 would stay 0 when
      // multiplied. Repeated good grades at ease 2.5 give 1, 6, 15 and 38 days.
      out.interval = s.repetitions == 0 ? 1 : s.repetitions == 1 ? 6 : roundedDays(double(s.interval) * s.easeFactor);
      break;
    case VokGrade::easy:
      out.repetitions = s.repetitions + 1;
      out.interval = s.repetitions == 0 ? 4 : roundedDays(double(s.interval) * (s.easeFactor + 0.15) * 1.3);
      out.easeFactor = s.easeFactor + 0.15;
      break;
  }
  // Counted from the moment of the grade, not from the old due time, so a late review does not
  // shorten the next wait.
  out.nextReviewTime = nowMs + out.interval * kDayMs;
  return out;
}

void writeVokSchedule(Json& card, const VokSchedule& s) {
  card["repetitions"] = s.repetitions;
  card["easeFactor"] = s.easeFactor;
  card["interval"] = s.interval;
  card["nextReviewTime"] = s.nextReviewTime;
}

bool isVokList(const QString& partText) { return partText.trimmed().startsWith(QLatin1Char('[')); }

// Its grade cannot be kept in the part: withVokProgress finds no list in plain text and returns
// nothing.
Json vokFallbackCard(const QString& nodeTitle, const QString& partText) {
  Json card = Json::object();
  card["id"] = base::toStd(QStringLiteral("fallback_") + nodeTitle);
  card["front"] = base::toStd(nodeTitle);
  card["back"] = base::toStd(partText);
  card["nextReviewTime"] = 0;
  card["interval"] = 0;
  card["easeFactor"] = 2.5;
  card["repetitions"] = 0;
  return card;
}

std::vector<Json> dueVokCards(const QString& partText, const QString& chapterTitle, const QString& nodeTitle,
                              qint64 nowMs) {
  std::vector<Json> due;
  const std::string chapter = base::toStd(chapterTitle);
  const std::string node = base::toStd(nodeTitle);
  if (!isVokList(partText)) {
    if (partText.trimmed().isEmpty()) return due;
    Json card = vokFallbackCard(nodeTitle, partText);
    card[kVokSourceChapter] = chapter;
    card[kVokSourceNode] = node;
    card[kVokFallback] = true;
    due.push_back(std::move(card));
    return due;
  }
  const auto list = cardList(partText);
  if (!list) return due;
  for (const Json& card : *list) {
    if (!card.is_object()) continue;
    qint64 next = 0;
    if (const auto it = card.find("nextReviewTime"); it != card.end() && !it->is_null()) {
      if (!it->is_number_integer()) break;  // the rest of this note's list is not read
      next = it->get<qint64>();
    }
    // A card whose time is absent or null still has next at 0 and is due; a time equal to nowMs is
    // due too.
    if (next > nowMs) continue;
    Json marked = card;
    marked[kVokSourceChapter] = chapter;
    marked[kVokSourceNode] = node;
    due.push_back(std::move(marked));
  }
  return due;
}

// The graded card must already hold its new schedule, since nothing is computed here. A match
// takes only the four schedule members and keeps its stored texts. An unknown id without the map
// mark changes no card, yet the list's text is still returned.
std::optional<QString> withVokProgress(const QString& partText, const Json& graded) {
  auto list = cardList(partText);
  // A map's card is the first card of a note that has none yet.
  if (!list && partText.trimmed().isEmpty() && graded.contains(kVokFromMap)) list = Json::array();
  const auto schedule = vokScheduleOf(graded);
  if (!list || !schedule || !graded.contains("id")) return std::nullopt;
  bool found = false;
  for (Json& card : *list) {
    if (card.is_object() && card.contains("id") && card.at("id") == graded.at("id")) {
      writeVokSchedule(card, *schedule);
      found = true;
      break;
    }
  }
  if (!found && graded.contains(kVokFromMap)) {
    // The queue's own marks stay out of the note.
    Json card = Json::object();
    // The marks are recognised by their leading underscore alone, so a new mark needs one too or
    // it would be saved in the note.
    for (auto it = graded.begin(); it != graded.end(); ++it)
      if (!it.key().starts_with('_')) card[it.key()] = it.value();
    list->push_back(std::move(card));
  }
  return base::dumpJsonText(*list);
}

// Removes every match, while withVokProgress updates only the first. The id is compared as a JSON
// string, so "7" does not remove a card whose id is the number 7.
std::optional<QString> withoutVokCard(const QString& partText, const QString& id) {
  auto list = cardList(partText);
  if (!list) return std::nullopt;
  const Json wanted = base::toStd(id);
  Json kept = Json::array();
  for (Json& card : *list)
    if (!(card.is_object() && card.contains("id") && card.at("id") == wanted)) kept.push_back(std::move(card));
  return base::dumpJsonText(kept);
}

}  // namespace hz::review
