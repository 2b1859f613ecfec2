#pragma once

// One flashcard with its spaced-repetition state, and the SM-2 step that schedules it.
#include "base/json_fwd.h"
#include "base/time.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace hz::review {

// A card map that cannot be read: a field of the wrong kind or an unreadable due time.
class RecallItemFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct RecallItem {
  QString id;
  QString sourceChunkId;
  QString question;
  QString answer;
  QString bookTitle;
  QString nodeTitle;
  QString pathContext;
  QString cardType = QStringLiteral("basic");
  QString docId;
  QString docTitle;
  bool inReview = false;
  int repetitions = 0;
  int interval = 0;  // days
  double easinessFactor = 2.5;
  base::Timestamp nextReview = base::Timestamp::now();

  // The review state is all a copy may change.
  struct Changes {
    std::optional<bool> inReview;
    std::optional<int> repetitions;
    std::optional<int> interval;
    std::optional<double> easinessFactor;
    std::optional<base::Timestamp> nextReview;
  };
  RecallItem copyWith(const Changes& changes) const;

  // The fifteen keys in their fixed order; "in_review" as 0 or 1, the due time as local
  // ISO-8601 text.
  base::Json toJson() const;
  // Reads its own maps and older ones ("front"/"back", camel-case keys, "nextReviewTime" in
  // milliseconds). Throws RecallItemFormatError on a value of the wrong kind.
  static RecallItem fromJson(const base::Json& map);

  friend bool operator==(const RecallItem&, const RecallItem&) = default;
};

// The review grades in the order of their keys 1 to 4, and their qualities.
enum class ReviewGrade { forgot, hard, good, easy };
int qualityOf(ReviewGrade grade);

struct SM2Algorithm {
  // The state after a review of quality `quality` (0 to 5) at `now`; the card is unchanged.
  static RecallItem calculateNextState(const RecallItem& card, int quality,
                                       base::Timestamp now = base::Timestamp::now());
};

}  // namespace hz::review
