#pragma once

#include "base/time.h"
#include "engine/engine.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace hz::kit {
class ThemeColorSource;
class ThemeProvider;
}  // namespace hz::kit

namespace hz::engine::ui {

class Navigator;
class ReadOnlyShield;
class WindowUi;

// The "只读窗口" chip of a read-only window, painted in the theme colour.
class ReadOnlyChip : public QWidget {
  Q_OBJECT
 public:
  explicit ReadOnlyChip(QWidget* parent);
  QString text() const { return text_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString text_;
};

// The root of every main window: the root navigator with the splash page first, the
// overlays above every page, and in a read-only window the shield and its chip. It shows
// nothing until the stored theme mode has loaded, then applies the light or dark theme
// built from the theme colour (cross-fading 200 ms on every later change). It also keeps
// the counters of use and flushes drafts when the application is asked to quit.
class RootApplication : public QWidget {
  Q_OBJECT
 public:
  RootApplication(Engine& engine, WindowUi& ui, QWidget* parent = nullptr);
  ~RootApplication() override;

  Navigator* navigator() const { return navigator_; }
  ReadOnlyChip* readOnlyChip() const { return chip_; }
  // Whether the pages have been built (the theme mode has loaded).
  bool isBuilt() const { return built_; }
  bool isDarkTheme() const { return dark_; }
  // The glass flag of this window (the OS-version rule).
  bool glassEnabled() const { return glass_; }
  QWidget* menuBar() const { return menuBar_; }

  // Lifecycle observer; called from the application's state changes.
  void handleLifecycle(AppLifecycleState state);
  // Waits for the emergency flush of drafts; the answer is always "may exit".
  base::Task<bool> didRequestAppExit();

  std::optional<base::Timestamp> foregroundStart() const { return foregroundStart_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void build();
  void applyTheme(bool animate);
  void onApplicationStateChanged(Qt::ApplicationState state);
  void layoutChildren();

  Engine& engine_;
  WindowUi& ui_;
  QWidget* menuBar_ = nullptr;
  QWidget* content_ = nullptr;
  Navigator* navigator_ = nullptr;
  QList<QPointer<QWidget>> overlays_;
  ReadOnlyShield* shield_ = nullptr;
  ReadOnlyChip* chip_ = nullptr;
  kit::ThemeProvider* themeProvider_ = nullptr;
  kit::ThemeColorSource* themeSource_ = nullptr;
  QPointer<QWidget> fade_;
  bool built_ = false;
  bool dark_ = false;
  bool glass_ = false;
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
