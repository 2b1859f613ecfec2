#pragma once

#include "mindmap/edit/edit_common.h"

namespace hz::mindmap {

// The numbering styles and their menu labels.
enum class NumberingStyle { arabicDot, arabicDun, arabicParen, chineseDun, chineseParen, alphaDot, circle, clear };

struct NumberingStyleInfo {
  NumberingStyle style;
  const char* key;    // "arabic_dot" …
  const char* label;  // "1. 2. 3." …
};
// The eight styles in menu order.
const std::vector<NumberingStyleInfo>& numberingStyles();
std::optional<NumberingStyle> numberingStyleForKey(const QString& key);

QString toChineseNumber(int n);
QString toAlpha(int n);
QString toCircleNumber(int n);
// The prefix written for n ("" for clear).
QString numberingPrefix(NumberingStyle style, int n);
// The text with its old number (any recognised form, at most one) removed.
QString stripNumberingPrefix(const QString& text);
// The text with its old number removed and the number n written in front (inside a font
// element that makes up the whole text).
QString applyPrefixToNodeText(const QString& text, NumberingStyle style, int n);

// Numbers every selected topic in pre-order of the main tree (then the others in selection
// order), one number sequence over all of them, or removes their numbers.
EditOutcome applyBatchNumbering(MindMapDocument& doc, const editing::SelectionOwner& sel, NumberingStyle style);

}  // namespace hz::mindmap
