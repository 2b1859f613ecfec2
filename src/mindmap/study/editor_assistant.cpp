/*
 * Builds the questions put to the AI about map topics and works out where the assistant's window
 * and ball are drawn. askAiTopic() reads a topic's clean text and ancestors from the document, and
 * buildAskAiPrompt() turns one or several of these into a single text. The geometry functions keep
 * no state: each takes stored values and the screen size and returns clamped ones. drawnSize() is
 * the base of the window functions, so the drawn place always fits the drawn size.
 */
#include "mindmap/study/editor_assistant.h"

#include "mindmap/editor/editor_tree.h"
#include "mindmap/model/mind_map_document.h"

#include <algorithm>

namespace hz::mindmap {

AskAiTopic askAiTopic(const MindMapDocument& doc, const QString& id) {
  AskAiTopic out;
  // An unknown id gives a topic with empty text and path rather than an error.
  const RavelNode* node = findNodeAnywhere(doc, id);
  if (!node) return out;
  out.text = plainTopicText(node->text);
  out.path = ancestorTexts(doc, id);
  return out;
}

QString buildAskAiPrompt(const QList<AskAiTopic>& topics, bool withPath) {
  const QString sep = QStringLiteral(" > ");
  if (topics.size() == 1) {
    const AskAiTopic& t = topics.first();
    if (withPath && !t.path.isEmpty())
      return QStringLiteral("针对思维导图「") + t.path.join(sep) + QStringLiteral("」分支下的主题「") + t.text +
             QStringLiteral("」请帮助我理解这个主题");
    return QStringLiteral("针对思维导图主题「") + t.text + QStringLiteral("」请帮助我理解这个主题");
  }
  // Several topics become a numbered list, each with its own path in brackets; an empty list would
  // give just the opening and closing sentences.
  QString out = QStringLiteral("针对思维导图中的以下主题：\n");
  for (int i = 0; i < topics.size(); ++i) {
    const AskAiTopic& t = topics[i];
    out += QString::number(i + 1);
    if (withPath && !t.path.isEmpty()) out += QStringLiteral(". [") + t.path.join(sep) + QStringLiteral("] ");
    else out += QStringLiteral(". ");
    out += t.text + QLatin1Char('\n');
  }
  return out + QStringLiteral("请帮助我理解这些主题的核心含义及它们之间的关联。");
}

QString buildTopicLessonPrompt(const QString& storedText) {
  return QStringLiteral("请以医学专业导师的角度，对思维导图考点「") + storedText +
         QStringLiteral("」进行机制剖析、临床联系及出题陷阱精讲。");
}

namespace floating_ai {

namespace {
// std::clamp with the lower bound winning on a screen too small for the upper one.
double clampLow(double v, double lo, double hi) { return std::max(lo, std::min(v, hi)); }
// The upper bound never falls below the minimum: a screen 300 wide allows 380, not 255, so the
// window then overhangs the screen.
double maxWidth(QSizeF screen) { return std::max(0.85 * screen.width(), kMinWidth); }
double maxHeight(QSizeF screen) { return std::max(0.9 * screen.height(), kMinHeight); }
}  // namespace

QSizeF drawnSize(QSizeF stored, QSizeF screen) {
  return {clampLow(stored.width(), kMinWidth, maxWidth(screen)), clampLow(stored.height(), kMinHeight, maxHeight(screen))};
}

QPointF firstPosition(QSizeF stored, QSizeF screen) {
  // On a 1000 by 800 screen a 400 wide window opens at x = 1000 - 400 - 2 = 598.
  return {std::max(0.0, screen.width() - drawnSize(stored, screen).width() - 2), 62};
}

QRectF drawnWindow(QPointF storedPosition, QSizeF storedSize, QSizeF screen) {
  const QSizeF size = drawnSize(storedSize, screen);
  const double left = clampLow(storedPosition.x(), 0, std::max(screen.width() - size.width(), 0.0));
  // The top may go down to 80 above the screen's bottom edge, so a strip of the window stays in
  // reach.
  const double top = clampLow(storedPosition.y(), 40, std::max(screen.height() - 80, 40.0));
  return {QPointF(left, top), size};
}

QSizeF resized(QSizeF stored, QSizeF delta, QSizeF screen) { return drawnSize(stored + delta, screen); }

QPointF ballOnMinimise(const QRectF& window, QSizeF screen) {
  return {clampLow(window.left() + window.width() - 54, 4, screen.width() - 54),
          clampLow(window.top(), 40, screen.height() - 54)};
}

QRectF drawnBall(QPointF stored, QSizeF screen) {
  return {QPointF(clampLow(stored.x(), 4, screen.width() - kBall), clampLow(stored.y(), 40, screen.height() - kBall)),
          QSizeF(kBall, kBall)};
}

std::optional<double> bandShift(const QRectF& topics, QSizeF storedSize, QSizeF screen) {
  const double panel = clampLow(storedSize.width(), kMinWidth, maxWidth(screen));
  const double right = screen.width() - panel - 24;
  const double band = right - 16;
  if (band <= 100 || screen.height() - 88 <= 100 || topics.isNull()) return std::nullopt;
  if (topics.left() >= 16 && topics.right() <= right) return std::nullopt;
  // Only the centre is aligned, so topics wider than the band stick out equally on both sides.
  // With a 1000 wide screen and a 400 wide panel, right is 576 and band 560; topics centred at 700
  // shift by 296 - 700 = -404.
  return (16 + band / 2) - topics.center().x();
}

}  // namespace floating_ai

}  // namespace hz::mindmap
