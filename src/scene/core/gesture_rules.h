#pragma once

#include <QPointF>
#include <QString>

#include <optional>

namespace hz::scene::gestures {

inline constexpr int kPressDragMs = 320;          // a held press on a card becomes a drag
inline constexpr double kPressSlop = 6;           // ... unless it moved farther first
inline constexpr int kLongPressMs = 500;
inline constexpr double kLongPressMoveSlop = 8;   // a long press moved farther is a drag
inline constexpr int kDoubleTapMs = 300;
inline constexpr double kDoubleTapDistance = 100;
inline constexpr int kCardPressShieldMs = 350;    // canvas taps right after a card press
inline constexpr int kInteractionShieldMs = 300;  // canvas taps right after a pan or zoom
inline constexpr int kCardTapAfterPanMs = 250;    // card taps right after a pan or zoom
inline constexpr int kSecondaryShieldMs = 400;    // canvas menu right after a card's
inline constexpr double kMarqueeStart = 6;        // scene px before a press becomes a marquee
inline constexpr double kStillMarquee = 8;        // a long-press marquee this small opens the menu
inline constexpr int kEditorPressIgnoreMs = 350;  // presses in a fresh editor
inline constexpr int kEditorDoubleClickMs = 500;
inline constexpr double kEditorDoubleClickDistance = 35;

double distance(QPointF a, QPointF b);

// The press that may turn into a node drag: armed by a press on a card, disarmed by a move
// of more than 6 px; the timer's firing starts the drag when the same node is still the
// candidate, its pointer is still down and no drag runs.
class PressDrag {
 public:
  void arm(const QString& nodeId, QPointF global);
  // True when this move disarmed the press.
  bool moved(const QString& nodeId, QPointF global);
  bool fire(const QString& nodeId, bool pointerDown, bool dragRunning) const;
  void disarm();
  const std::optional<QString>& candidate() const { return candidate_; }
  QPointF pressPosition() const { return pressAt_; }

 private:
  std::optional<QString> candidate_;
  QPointF pressAt_;
};

// Taps on cards: the second tap on the same card within 300 ms and 100 px is a double tap,
// which empties the memory (a third tap starts afresh). Times in microseconds.
class CardTapMemory {
 public:
  // `eligible`: nothing rules a double tap out (editing, recitation, drags, line drawing).
  bool tap(const QString& nodeId, qint64 nowUs, QPointF global, bool eligible);
  void clear();

 private:
  std::optional<QString> node_;
  std::optional<qint64> time_;
  std::optional<QPointF> position_;
};

// Taps on empty canvas, in scene coordinates and milliseconds.
class CanvasTapMemory {
 public:
  bool tap(QPointF scene, qint64 nowMs);

 private:
  std::optional<qint64> time_;
  std::optional<QPointF> position_;
};

// Presses in the in-place editor: ignored right after editing starts; a second press within
// 500 ms and 35 px is a double click (select all). Microseconds.
class EditorClickMemory {
 public:
  enum class Press { ignored, single, doubleClick };
  Press press(qint64 nowUs, QPointF position, qint64 editingStartedUs);
  void clear();

 private:
  std::optional<qint64> time_;
  std::optional<QPointF> position_;
};

}  // namespace hz::scene::gestures
