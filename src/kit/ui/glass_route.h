#pragma once

#include "base/task.h"

#include <QColor>
#include <QEasingCurve>
#include <QPixmap>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <memory>
#include <optional>

class QVariantAnimation;

namespace hz::kit {

// A place in the sources: the caller's, when taken as a default argument.
struct CallSite {
  const char* file = "";
  int line = 0;
  static constexpr CallSite current(const char* file = __builtin_FILE(), int line = __builtin_LINE()) { return {file, line}; }
};

// The answer of a route: set once when it closes (no value = closed without a choice).
class RouteResult : public QObject {
  Q_OBJECT
 public:
  bool done = false;
  std::optional<QVariant> value;
  void finish(std::optional<QVariant> v);

  // The value the route was closed with, or nullopt; waits until it closes.
  static base::Task<std::optional<QVariant>> wait(std::shared_ptr<RouteResult> result);

 Q_SIGNALS:
  void settled();
};

// A modal overlay inside the window: a barrier over everything, content above it, an
// entrance and exit transition, and a result. Lives as a child of the window's top widget
// and deletes itself once closed.
class GlassRoute : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    QColor barrierColor = QColor(0, 0, 0, 115);
    bool barrierDismissible = true;
    int durationMs = 300;
    QString barrierLabel;
  };

  GlassRoute(QWidget* anyWidgetOfWindow, Options options);
  ~GlassRoute() override;

  // Shows the route over the window and plays the entrance.
  void open();
  // Plays the exit and finishes with `value` (nullopt: no choice). Later calls are ignored.
  void close(std::optional<QVariant> value = std::nullopt);
  // What a tap outside the content does: close with no value when dismissible.
  void barrierTapped();

  bool isClosing() const { return closing_; }
  bool isOpenFinished() const { return !animating_ && !closing_; }
  const Options& options() const { return options_; }
  base::Task<std::optional<QVariant>> result() const { return RouteResult::wait(result_); }
  // The window content behind the route, blurred (captured when the route opened).
  const QPixmap& blurredBackdrop(double sigma) const;
  // The pixels the route keeps of the window behind it, while it is open.
  qint64 heldBackdropBytes() const;

  // Where in the sources the route was opened ("src/<folder>/<file>.cpp:<line>"), for logs
  // and for the page audit's list of dialogs; empty when it was not recorded.
  const QString& openedAt() const { return openedAt_; }
  void setOpenedAt(const CallSite& where);

  // The open routes of a window, bottom to top.
  static QList<GlassRoute*> routesOf(QWidget* anyWidgetOfWindow);
  static GlassRoute* topRoute(QWidget* anyWidgetOfWindow);

 Q_SIGNALS:
  void finished();

 protected:
  // The content layer: a child the route sizes and animates. Set by subclasses.
  void setContentLayer(QWidget* layer) { layer_ = layer; }
  QWidget* contentLayer() const { return layer_; }
  // Lays the content layer out in the route's rectangle.
  virtual void layoutContent();
  // Draws the content snapshot at animation value t (0 hidden .. 1 shown).
  virtual void paintTransition(QPainter& p, const QPixmap& snapshot, double t, bool closing);
  // The rectangle (route coordinates) whose taps never reach the barrier.
  virtual QRect contentRect() const;
  // Barrier alpha multiplier at t; spotlight routes paint their own dim layer here.
  virtual void paintBarrier(QPainter& p, double t);
  // The content's shadow, drawn behind the content layer (it reaches outside the content).
  virtual void paintContentShadow(QPainter& p, double t) { (void)p; (void)t; }

  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

  double animationValue() const { return t_; }

 private:
  void startAnimation(bool forward);
  void finishClose();

  Options options_;
  QPointer<QWidget> layer_;
  QPixmap backdrop_;     // the window behind, shrunk: only its blurs are painted
  QSize backdropSize_;   // the window's size in device pixels when the route opened
  mutable QPixmap blurred_;
  mutable double blurredSigma_ = -1;
  QPixmap snapshot_;
  QVariantAnimation* anim_ = nullptr;
  double t_ = 0;
  bool animating_ = false;
  bool closing_ = false;
  bool pressedOnBarrier_ = false;
  std::optional<QVariant> pendingValue_;
  std::shared_ptr<RouteResult> result_;
  QString openedAt_;
};

}  // namespace hz::kit
