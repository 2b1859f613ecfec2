/*
 * Turns a stored card into what the review page shows. faceKindOf decides first whether the
 * question is a cloze face, and sidesOf, faceChipLabel and directionTag all consult it, so that a
 * two-way card with blanks is never shown reversed. clozePieces cuts such a question into text and
 * blanks, while mnemonicPrompt builds on sidesOf to ask about the sides as they are shown. The
 * functions keep no state beyond the two compiled patterns.
 */
#include "flashcards/core/flashcard_faces.h"

#include <QRegularExpression>

namespace hz::flashcards {

namespace {

// Blanks never span a line break.
const QRegularExpression& braceBlank() {
  static const QRegularExpression re(QStringLiteral("\\{\\{(.*?)\\}\\}"));
  return re;
}
const QRegularExpression& ellipsisBlank() {
  // The class [^\S\r\n] is white space without line breaks, so "[...]" and "[ ... ]" both match.
  static const QRegularExpression re(QStringLiteral("\\[[^\\S\\r\\n]*\\.\\.\\.[^\\S\\r\\n]*\\]"));
  return re;
}

bool isTwoWay(const RecallItem& card) { return card.cardType == QLatin1String("bidirectional"); }

}  // namespace

QString directionName(ReviewDirection direction) {
  return direction == ReviewDirection::reverse ? QStringLiteral("reverse") : QStringLiteral("forward");
}

std::optional<ReviewDirection> directionFromName(const QString& name) {
  if (name == QLatin1String("forward")) return ReviewDirection::forward;
  if (name == QLatin1String("reverse")) return ReviewDirection::reverse;
  return std::nullopt;
}

FaceKind faceKindOf(const RecallItem& card) {
  // A "cloze" card counts even when its question holds no blank; clozePieces then returns the
  // whole question as one plain piece.
  if (card.cardType == QLatin1String("cloze")) return FaceKind::cloze;
  if (braceBlank().match(card.question).hasMatch() || ellipsisBlank().match(card.question).hasMatch())
    return FaceKind::cloze;
  return FaceKind::standard;
}

FaceSides sidesOf(const RecallItem& card, ReviewDirection direction) {
  const bool reversed = isTwoWay(card) && direction == ReviewDirection::reverse && faceKindOf(card) == FaceKind::standard;
  if (reversed) return {card.answer, card.question, true};
  return {card.question, card.answer, false};
}

QString faceChipLabel(const RecallItem& card, ReviewDirection direction) {
  if (faceKindOf(card) == FaceKind::cloze) return QStringLiteral("填空挖空卡");
  if (!isTwoWay(card)) return QStringLiteral("单向闪卡");
  return direction == ReviewDirection::reverse ? QStringLiteral("双向卡 · 反向 (遮挡前方)")
                                               : QStringLiteral("双向卡 · 正向 (遮挡后方)");
}

QString directionTag(const RecallItem& card, ReviewDirection direction) {
  if (!isTwoWay(card) || faceKindOf(card) == FaceKind::cloze) return {};
  return direction == ReviewDirection::reverse ? QStringLiteral("反向 · 遮挡前方") : QStringLiteral("正向 · 遮挡后方");
}

std::vector<ClozePiece> clozePieces(const RecallItem& card) {
  const QString& q = card.question;
  const bool braces = braceBlank().match(q).hasMatch();
  std::vector<ClozePiece> pieces;
  qsizetype at = 0;
  // Only one syntax is cut per question: once a "{{…}}" blank is found, a "[...]" stays in the
  // plain text.
  auto it = (braces ? braceBlank() : ellipsisBlank()).globalMatch(q);
  while (it.hasNext()) {
    const auto m = it.next();
    // For "A {{x}} B" this gives "A ", the blank "x" and " B"; blanks that touch get no empty
    // piece between them.
    if (m.capturedStart() > at) pieces.push_back({q.mid(at, m.capturedStart() - at), false});
    pieces.push_back({braces ? m.captured(1).trimmed() : card.answer, true});
    at = m.capturedEnd();
  }
  if (at < q.size()) pieces.push_back({q.mid(at), false});
  return pieces;
}

QString mnemonicContext(const RecallItem& card) {
  // Only emptiness is tested, so a path of spaces still wins over the titles.
  for (const QString* s : {&card.pathContext, &card.docTitle, &card.bookTitle})
    if (!s->isEmpty()) return *s;
  return QStringLiteral("未注明");
}

QString mnemonicPrompt(const RecallItem& card, ReviewDirection direction) {
  const FaceSides sides = sidesOf(card, direction);
  // The parts are joined with + rather than arg(), so a "%1" inside a card's text stays as
  // written.
  return QStringLiteral("你是一位记忆法专家。请为正在背闪卡的中国学生，在【中文母语语境】下，提供极具画面感、生动易记的助记策略：\n\n【待记忆内容/题目】：") +
         sides.prompt + QStringLiteral("\n【参考答案/考查目标】：") + sides.hidden +
         QStringLiteral("\n【所属科目/上下文】：") + mnemonicContext(card) +
         QStringLiteral(
             "\n\n请严格围绕“在中文语境下，如何快速、深刻且长久地记住这个单词/概念”，按照以下结构进行生动、精辟的拆解（字数控制在250字以内，重点突出，排版整洁）：\n\n"
             "1. 🧬 **结构拆解**：是外语单词就拆词根词缀及其原义；是概念就拆它由哪几个关键部分组成；\n"
             "2. 💡 **中文谐音与形象联想**：结合中文发音谐音、汉字形意、生活常见事物或趣味脑洞联想，构建一幅生动幽默的脑海画面；\n"
             "3. 📌 **常见出现场景**：它在本科目的教材、考题或实际应用中通常怎样出现？\n"
             "4. 🎯 **一句话中文神助记**：极简、押韵、朗朗上口的中文记忆口诀（一句话瞬间记住）。\n");
}

}  // namespace hz::flashcards
