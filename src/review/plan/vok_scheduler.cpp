#include "review/plan/vok_scheduler.h"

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

}  // namespace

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
  if (const auto it = card.find("nextReviewTime"); it != card.end() && it->is_number_integer())
    s.nextReviewTime = it->get<qint64>();
  return s;
}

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
      out.interval = s.repetitions == 0 ? 1 : s.repetitions == 1 ? 6 : roundedDays(double(s.interval) * s.easeFactor);
      break;
    case VokGrade::easy:
      out.repetitions = s.repetitions + 1;
      out.interval = s.repetitions == 0 ? 4 : roundedDays(double(s.interval) * (s.easeFactor + 0.15) * 1.3);
      out.easeFactor = s.easeFactor + 0.15;
      break;
  }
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
    if (next > nowMs) continue;
    Json marked = card;
    marked[kVokSourceChapter] = chapter;
    marked[kVokSourceNode] = node;
    due.push_back(std::move(marked));
  }
  return due;
}

std::optional<QString> withVokProgress(const QString& partText, const Json& graded) {
  auto list = cardList(partText);
  const auto schedule = vokScheduleOf(graded);
  if (!list || !schedule || !graded.contains("id")) return std::nullopt;
  for (Json& card : *list) {
    if (card.is_object() && card.contains("id") && card.at("id") == graded.at("id")) {
      writeVokSchedule(card, *schedule);
      break;
    }
  }
  return base::dumpJsonText(*list);
}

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
