#pragma once

// Review cards read from a map's structure without the AI: titles with a colon, questions,
// aspect words, notes and annotations, and the rows of summary tables.
#include "base/json_fwd.h"
#include "mindmap/model/ravel_node.h"

namespace hz::mindmap {

// The cards of the main tree under `root`, depth first in child order: each topic's own card,
// then one per filled cell of its summary tables. Card maps hold "id" (a fresh UUID),
// "front", "back", "path_context", "nextReviewTime" (`nowMs`), "interval", "easeFactor" and
// "repetitions". Free and summary topics are not part of the tree and give none.
base::Json mapFlashcardRules(const RavelNode& root, qint64 nowMs);

}  // namespace hz::mindmap
