#pragma once

#include "base/time.h"
#include "engine/engine.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;

namespace hz::engine::ui {

class Navigator;
class ReadOnlyShield;
class WindowUi;

// The root of every main window: the root navigator with the splash page first, the
// overlays above every page, and in a read-only window the shield and its chip. It also
// keeps the counters of use and flushes drafts when the application is asked to quit.
class RootApplication : public QWidget {
  Q_OBJECT
 public:
  RootApplication(Engine& engine, WindowUi& ui, QWidget* parent = nullptr);
  ~RootApplication() override;

  Navigator* navigator() const { return navigator_; }
  QLabel* readOnlyChip() const { return chip_; }
  QWidget* menuBar() const { return menuBar_; }

  // Lifecycle observer; called from the application's state changes.
  void handleLifecycle(AppLifecycleState state);
  // Waits for the emergency flush of drafts; the answer is always "may exit".
  QCoro::Task<bool> didRequestAppExit();

  std::optional<base::Timestamp> foregroundStart() const { return foregroundStart_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void onApplicationStateChanged(Qt::ApplicationState state);
  void layoutChildren();

  Engine& engine_;
  WindowUi& ui_;
  QWidget* menuBar_ = nullptr;
  QWidget* content_ = nullptr;
  Navigator* navigator_ = nullptr;
  QList<QPointer<QWidget>> overlays_;
  ReadOnlyShield* shield_ = nullptr;
  QLabel* chip_ = nullptr;
  std::optional<base::Timestamp> foregroundStart_;
  Qt::ApplicationState lastState_ = Qt::ApplicationActive;
};

// The root of a secondary mind-map window: one page built from the window's argument map.
class SubWindowRoot : public QWidget {
  Q_OBJECT
 public:
  SubWindowRoot(Engine& engine, WindowUi& ui, QWidget* parent = nullptr);
  Navigator* navigator() const { return navigator_; }

 private:
  Navigator* navigator_ = nullptr;
};

}  // namespace hz::engine::ui
