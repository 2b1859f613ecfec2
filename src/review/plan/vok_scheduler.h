#pragma once

// The association cards a note keeps in its "vok" part and their own four-grade scheduler:
// which cards are due, what a grade makes of a card's schedule, and how a graded or deleted
// card is written back into the part's text.
#include "base/json.h"

#include <QString>

#include <optional>
#include <vector>

namespace hz::review {

enum class VokGrade { forgot = 0, hard = 1, good = 2, easy = 3 };

struct VokSchedule {
  qint64 repetitions = 0;
  qint64 interval = 0;  // days
  double easeFactor = 2.5;
  qint64 nextReviewTime = 0;  // ms since the epoch
  friend bool operator==(const VokSchedule&, const VokSchedule&) = default;
};

// The schedule a card carries (defaults for what it lacks); nothing when "repetitions" or
// "interval" is not an integer or "easeFactor" not a number: such a card cannot be graded.
std::optional<VokSchedule> vokScheduleOf(const base::Json& card);
// The schedule after a grade given at `nowMs`.
VokSchedule gradeVok(const VokSchedule& s, VokGrade grade, qint64 nowMs);
// Sets the four schedule members of a card, keeping every other member.
void writeVokSchedule(base::Json& card, const VokSchedule& s);

// In-memory marks of a card in the review queue; never written to a note.
inline constexpr const char* kVokSourceChapter = "_sourceChapter";
inline constexpr const char* kVokSourceNode = "_sourceNode";
inline constexpr const char* kVokFallback = "_isFallback";
// A card that is an association note (「联」) of its note's map: it lives in the map, so it is
// deleted there, not here.
inline constexpr const char* kVokFromMap = "_fromMap";

// Whether a part's text holds a card list (it starts with "[" once trimmed); any other text
// that is not empty is one card of its own, the fallback card of its node.
bool isVokList(const QString& partText);
base::Json vokFallbackCard(const QString& nodeTitle, const QString& partText);

// The due cards of one note part, marked with their note's titles: the cards of a list whose
// "nextReviewTime" is at most `nowMs` (read until a card whose time is not an integer), or the
// fallback card, which is always due. A text that is not a JSON list gives none.
std::vector<base::Json> dueVokCards(const QString& partText, const QString& chapterTitle, const QString& nodeTitle,
                                    qint64 nowMs);

// The part's text with the graded card's schedule copied into its first card of the same id;
// a card of the map that the list does not hold yet joins it. A blank part is an empty list.
// Nothing when the part is not a readable card list: such a part is never replaced.
std::optional<QString> withVokProgress(const QString& partText, const base::Json& graded);
// The association notes of a note's map (a document JSON text or object) as cards: id of the
// note, front naming the topic, back its content. Nothing for a map that cannot be read.
std::vector<base::Json> vokCardsOfMap(const base::Json& map);
// The part's card list with the map's cards in it, marked as such: a card already in the list
// (the same id) keeps its schedule and takes the map's texts, the others join as new cards.
// Nothing when the part is plain text (its fallback card stays as it is).
std::optional<QString> withMapVokCards(const QString& partText, const std::vector<base::Json>& mapCards);
// The part's text without any card of that id; nothing as above.
std::optional<QString> withoutVokCard(const QString& partText, const QString& id);

}  // namespace hz::review
