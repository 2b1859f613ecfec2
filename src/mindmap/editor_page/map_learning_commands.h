#pragma once

// The page's learning tools without a service of their own: recitation (topics covered until
// tapped), the 25-minute pomodoro with its capsule over the canvas, and reading a topic aloud.
#include "mindmap/editor_page/map_page_context.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QTimer;

namespace hz::mindmap {

class Pomodoro;
class PomodoroCapsule;
class TopicSpeech;

class MapLearningCommands : public QObject {
 public:
  // `changed`: the pomodoro moved on (the ribbon shows its time).
  MapLearningCommands(const MapPageContext& page, TopicSpeech* speech, QColor pageTheme, std::function<void()> changed);

  // The commands, the pomodoro and its capsule over the canvas.
  void build();
  bool isReciting() const;
  // The page's focus timer; a one-second timer ticks it while it is active.
  Pomodoro& pomodoro() const { return *pomodoro_; }
  PomodoroCapsule* pomodoroCapsule() const;
  // A learning button's caption, tooltip and whether it shows, as they follow the map.
  QString caption(const QString& id) const;
  QString tooltip(const QString& id) const;
  bool buttonShown(const QString& id) const;

 private:
  void pomodoroChanged();

  const MapPageContext& page_;
  TopicSpeech* speech_;
  QColor pageTheme_;
  std::function<void()> changed_;
  Pomodoro* pomodoro_ = nullptr;
  QTimer* pomodoroTimer_ = nullptr;
  QPointer<QWidget> pomodoroCapsule_;  // a PomodoroCapsule
};

}  // namespace hz::mindmap
