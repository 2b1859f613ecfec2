#pragma once

// The page's learning tools without a service of their own: recitation (topics covered until
// tapped), the 25-minute pomodoro with its capsule over the canvas, and reading a topic aloud.
#include "editing/ui/editor_module.h"
#include "mindmap/page_modules/map_page_context.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QTimer;

namespace hz::mindmap {

class Pomodoro;
class PomodoroCapsule;
class TopicSpeech;

class MapLearningCommands : public QObject, public editing::EditorModule {
  Q_OBJECT
 public:
  struct Context {
    const MapPageContext& page;
    // Reads a topic aloud; none: the page says there is no speech service.
    TopicSpeech* speech = nullptr;
  };
  // The pomodoro and its capsule over the canvas.
  explicit MapLearningCommands(Context context);

  void addCommands(engine::CommandScope& scope) override;
  bool isReciting() const;
  // The page's focus timer; a one-second timer ticks it while it is active.
  Pomodoro& pomodoro() const { return *pomodoro_; }
  PomodoroCapsule* pomodoroCapsule() const;
  // A learning button's caption, tooltip and whether it shows, as they follow the map.
  QString caption(const QString& id) const;
  QString tooltip(const QString& id) const;
  bool buttonShown(const QString& id) const;

 Q_SIGNALS:
  // The pomodoro moved on (the ribbon shows its time).
  void pomodoroChanged();

 private:
  void followPomodoro();

  const MapPageContext& page_;
  TopicSpeech* speech_;
  Pomodoro* pomodoro_ = nullptr;
  QTimer* pomodoroTimer_ = nullptr;
  QPointer<QWidget> pomodoroCapsule_;  // a PomodoroCapsule
};

}  // namespace hz::mindmap
