#pragma once

// What a library hit opens as: the question player at the matched question, the question
// sheet, the card review, or the map read-only at the matched topic. The page of each kind
// is the registration of the area that owns it.
#include "base/json.h"

#include <QString>

#include <optional>

namespace hz::library {

using base::Json;

enum class OpenKind { quizPlayer, quizSheet, flashcardReview, editor };

struct OpenPlan {
  OpenKind kind = OpenKind::editor;
};

OpenPlan planOpening(const Json& record, const QString& category);

}  // namespace hz::library
