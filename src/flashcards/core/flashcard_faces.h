#pragma once

// What a card under review shows: its face (standard or cloze), which side is asked and
// which is hidden in either review direction, the blanks of a cloze face, and the prompt
// that asks the AI for a mnemonic.
#include "review/core/recall_item.h"

#include <QString>

#include <optional>
#include <vector>

namespace hz::flashcards {

using review::RecallItem;

// Two-way cards are asked front first (forward) or back first (reverse); other cards
// ignore the direction.
enum class ReviewDirection { forward, reverse };

QString directionName(ReviewDirection direction);
// "forward" or "reverse"; nothing for any other text.
std::optional<ReviewDirection> directionFromName(const QString& name);

enum class FaceKind { standard, cloze };

// Cloze for a "cloze" card and for any question holding a "{{…}}" or "[...]" blank.
FaceKind faceKindOf(const RecallItem& card);

// The side asked and the side hidden: swapped for a two-way card in reverse on a standard face.
struct FaceSides {
  QString prompt;
  QString hidden;
  bool reversed = false;
};
FaceSides sidesOf(const RecallItem& card, ReviewDirection direction);

// The type chip at the top of a face.
QString faceChipLabel(const RecallItem& card, ReviewDirection direction);
// The tag beside the question of a two-way card; empty for other cards.
QString directionTag(const RecallItem& card, ReviewDirection direction);

// The question cut at its blanks, left to right. A "{{…}}" blank reveals its own text
// (trimmed); when there is none, every "[...]" blank reveals the card's whole answer.
struct ClozePiece {
  QString text;
  bool blank = false;
};
std::vector<ClozePiece> clozePieces(const RecallItem& card);

// The subject line of the mnemonic prompt: path, else document, else book, else "未注明".
QString mnemonicContext(const RecallItem& card);
QString mnemonicPrompt(const RecallItem& card, ReviewDirection direction);

}  // namespace hz::flashcards
