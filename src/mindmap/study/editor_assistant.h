#pragma once

// The editor's floating assistant, UI-free: the question asked about topics, and where the
// window, its ball and the asked topics go on a screen of a given size.
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

namespace hz::mindmap {

struct MindMapDocument;

// A topic as the question names it: its clean text and its ancestors' (outermost first).
struct AskAiTopic {
  QString text;
  QStringList path;
};

// The topic with the id as the question names it (no path for the root).
AskAiTopic askAiTopic(const MindMapDocument& doc, const QString& id);
// The question about one or several topics; `withPath` adds their ancestors.
QString buildAskAiPrompt(const QList<AskAiTopic>& topics, bool withPath);
// The lesson the learning tab asks for a topic's stored text.
QString buildTopicLessonPrompt(const QString& storedText);

// The window and ball over a screen of `screen` (logical pixels). Stored values are kept as
// the user moved them; only what is drawn is clamped.
namespace floating_ai {
constexpr double kMinWidth = 380;
constexpr double kMinHeight = 420;
constexpr double kBall = 52;
inline const QSizeF kDefaultSize{400, 560};

// The stored size clamped to what the screen allows.
QSizeF drawnSize(QSizeF stored, QSizeF screen);
// Where a window first opens: against the right edge, 62 below the top.
QPointF firstPosition(QSizeF stored, QSizeF screen);
// The window as drawn from its stored place and size.
QRectF drawnWindow(QPointF storedPosition, QSizeF storedSize, QSizeF screen);
// A resize by `delta`, clamped at once.
QSizeF resized(QSizeF stored, QSizeF delta, QSizeF screen);
// The ball's place when the drawn window is minimised: its top-right corner.
QPointF ballOnMinimise(const QRectF& drawnWindow, QSizeF screen);
// The ball as drawn from its stored place.
QRectF drawnBall(QPointF stored, QSizeF screen);
// How far to shift the view horizontally so that `topics` (their union, in view pixels) sit
// in the band left of a window docked at the right; none when they are inside already or
// the band is too small.
std::optional<double> bandShift(const QRectF& topics, QSizeF storedSize, QSizeF screen);
}  // namespace floating_ai

}  // namespace hz::mindmap
