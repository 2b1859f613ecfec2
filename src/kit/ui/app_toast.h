#pragma once

#include "kit/core/toast_kind.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <deque>

class QTimer;
class QVariantAnimation;

namespace hz::kit {

// Floating toasts at the bottom of a window. A new toast dismisses the one on screen and
// waits behind it; toasts never stack. The window's root hosts the queue.
class AppToast {
 public:
  static constexpr int kDefaultMs = 2200;
  // How long a toast of a kind stays: warnings and errors a little longer.
  static int durationFor(ToastKind kind);
  // Shows `message` in the context's window; nothing happens when the context is gone.
  static void show(QWidget* context, const QString& message, ToastKind kind = ToastKind::Normal,
                   int durationMs = kDefaultMs);
  static void showSuccess(QWidget* context, const QString& message) { showKind(context, message, ToastKind::Success); }
  static void showInfo(QWidget* context, const QString& message) { showKind(context, message, ToastKind::Normal); }
  static void showWarning(QWidget* context, const QString& message) { showKind(context, message, ToastKind::Warning); }
  static void showError(QWidget* context, const QString& message) { showKind(context, message, ToastKind::Error); }
  // Shows `message` for the time of its kind.
  static void showKind(QWidget* context, const QString& message, ToastKind kind) {
    show(context, message, kind, durationFor(kind));
  }
};

class ToastCard;

// The toast queue of one window (a child of the window's top widget).
class ToastHost : public QObject {
  Q_OBJECT
 public:
  // The window's host, created on first use.
  static ToastHost* of(QWidget* anyWidgetOfWindow);

  void enqueue(const QString& message, ToastKind type, int durationMs);
  // The toast on screen (entering, shown or leaving), or nullptr.
  ToastCard* current() const { return current_; }
  int pendingCount() const { return static_cast<int>(pending_.size()); }
  // Ends the shown toast's time now (what its timer does).
  void expireCurrent();
  // A bar floating at the bottom of a page of this window (a zoom bar): a toast that would
  // cover it while it is shown rises above it.
  void keepClearOf(QWidget* bar);

 private:
  explicit ToastHost(QWidget* window);
  bool eventFilter(QObject* o, QEvent* e) override;
  void showNext();
  void place();

  struct Pending {
    QString message;
    ToastKind type;
    int durationMs;
  };
  QWidget* window_;
  QPointer<ToastCard> current_;
  std::deque<Pending> pending_;
  QList<QPointer<QWidget>> bars_;
};

// One toast: icon disc and message on a card; fades in, stays, fades out.
class ToastCard : public QWidget {
  Q_OBJECT
 public:
  ToastCard(QWidget* window, QString message, ToastKind type, int durationMs);
  const QString& message() const { return message_; }
  ToastKind type() const { return type_; }
  int durationMs() const { return durationMs_; }
  bool isLeaving() const { return leaving_; }
  // The accent of the kind in the current theme.
  QColor accent() const;
  // Size for a window width: 420 max and centred above 600 px, else margins 20/16.
  QRect geometryFor(const QSize& window) const;

  // The card itself in window coordinates (the widget keeps room around it for the shadow).
  QRect cardGeometry() const;

  void enter();
  void leave();

 Q_SIGNALS:
  void gone();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int heightFor(int width) const;
  QString message_;
  ToastKind type_;
  int durationMs_;
  bool leaving_ = false;
  double opacity_ = 0;
  QTimer* timer_;
  QVariantAnimation* fade_;
};

}  // namespace hz::kit
