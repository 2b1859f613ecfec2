#include "library/core/note_opening.h"

#include "notes/core/note_search_text.h"

namespace hz::library {

OpenPlan planOpening(const Json& record, const QString& category) {
  OpenPlan plan;
  if (category == QStringLiteral("题目") && record.contains("kivrel")) {
    // A list that does not decode counts as empty: the sheet opens.
    const Json stored = notes::decodedPart(record["kivrel"]);
    const bool any = stored.is_array() && !stored.empty();
    plan.kind = any ? OpenKind::quizPlayer : OpenKind::quizSheet;
    return plan;
  }
  if (category == QStringLiteral("闪卡") && (record.contains("flashcards") || record.contains("tesk"))) {
    plan.kind = OpenKind::flashcardReview;
    return plan;
  }
  plan.kind = OpenKind::editor;
  return plan;
}

}  // namespace hz::library
