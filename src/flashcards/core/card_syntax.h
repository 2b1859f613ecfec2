#pragma once

// The card syntax of flashcard documents: Markdown headings as the card path, "==" or ">>"
// basic cards, "<=>", "<->" or "<>" two-way cards and "{{…}}" cloze cards, one per line.
#include "review/core/recall_item.h"

#include <QString>

#include <vector>

namespace hz::flashcards {

using review::RecallItem;

inline const QString kCardBasic = QStringLiteral("basic");
inline const QString kCardTwoWay = QStringLiteral("bidirectional");
inline const QString kCardCloze = QStringLiteral("cloze");

// The cards of a document in text order, due at `now`. Lines that are not cards are skipped.
std::vector<RecallItem> parseDocument(const QString& text, const QString& bookTitle, const QString& docId,
                                      const QString& docTitle, base::Timestamp now = base::Timestamp::now());

// "card_" and the first 16 hex digits of the MD5 of the card's text and place.
QString cardIdFor(const QString& docId, const QString& front, const QString& back, const QString& cardType,
                  int ordinal);

}  // namespace hz::flashcards
