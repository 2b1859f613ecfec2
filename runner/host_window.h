#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace hz::runner {

class HostEngine;

// The white cover that hides the main engine's first frames: the application icon,
// 140 × 140, 15 px above the centre; it fades out after 0.5 s over 0.2 s.
class LaunchCover : public QWidget {
  Q_OBJECT
 public:
  explicit LaunchCover(QWidget* parent);
  QRect iconRect() const;
  // Holds fully opaque for `delayMs` (nothing beneath paints), then fades out over `fadeMs`.
  // `revealed` is emitted when the fade starts: what lies beneath paints from then on.
  void startFade(int delayMs = 500, int fadeMs = 200);

 Q_SIGNALS:
  void revealed();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  double opacity_ = 1.0;
};

// A top-level window that shows one engine. Closing it lets the engine flush its drafts,
// then destroys the engine with its services and channels.
class HostWindow : public QWidget {
  Q_OBJECT
 public:
  HostWindow(std::unique_ptr<HostEngine> engine, bool withCover);
  // The frame alone, shown before its engine exists (the main window at launch): the engine
  // comes with attachEngine().
  explicit HostWindow(bool withCover);
  ~HostWindow() override;

  void attachEngine(std::unique_ptr<HostEngine> engine);

  HostEngine& engine() const { return *engine_; }
  LaunchCover* cover() const { return cover_; }
  int windowNumber() const { return number_; }
  void setWindowNumber(int n) { number_ = n; }

 Q_SIGNALS:
  // The window's close was confirmed; it goes away next.
  void willClose(hz::runner::HostWindow* window);
  void aboutToDestroyEngine(hz::runner::HostWindow* window);

 protected:
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  std::unique_ptr<HostEngine> engine_;
  QPointer<LaunchCover> cover_;
  bool exitConfirmed_ = false;
  bool exitPending_ = false;
  int number_ = 0;
};

}  // namespace hz::runner
