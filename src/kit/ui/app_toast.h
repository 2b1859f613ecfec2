#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <deque>

class QTimer;
class QVariantAnimation;

namespace hz::kit {

enum class AppToastType { Normal, Success, Error, Warning };

// Floating toasts at the bottom of a window. A new toast dismisses the one on screen and
// waits behind it; toasts never stack. The window's root hosts the queue.
class AppToast {
 public:
  static constexpr int kDefaultMs = 2200;
  // Shows `message` in the context's window; nothing happens when the context is gone.
  static void show(QWidget* context, const QString& message, AppToastType type = AppToastType::Normal,
                   int durationMs = kDefaultMs);
  static void showSuccess(QWidget* context, const QString& message) { show(context, message, AppToastType::Success, 2200); }
  static void showInfo(QWidget* context, const QString& message) { show(context, message, AppToastType::Normal, 2200); }
  static void showWarning(QWidget* context, const QString& message) { show(context, message, AppToastType::Warning, 2400); }
  static void showError(QWidget* context, const QString& message) { show(context, message, AppToastType::Error, 2600); }
};

class ToastCard;

// The toast queue of one window (a child of the window's top widget).
class ToastHost : public QObject {
  Q_OBJECT
 public:
  // The window's host, created on first use.
  static ToastHost* of(QWidget* anyWidgetOfWindow);

  void enqueue(const QString& message, AppToastType type, int durationMs);
  // The toast on screen (entering, shown or leaving), or nullptr.
  ToastCard* current() const { return current_; }
  int pendingCount() const { return static_cast<int>(pending_.size()); }
  // Ends the shown toast's time now (what its timer does).
  void expireCurrent();

 private:
  explicit ToastHost(QWidget* window);
  bool eventFilter(QObject* o, QEvent* e) override;
  void showNext();
  void place();

  struct Pending {
    QString message;
    AppToastType type;
    int durationMs;
  };
  QWidget* window_;
  QPointer<ToastCard> current_;
  std::deque<Pending> pending_;
};

// One toast: icon disc and message on a card; fades in, stays, fades out.
class ToastCard : public QWidget {
  Q_OBJECT
 public:
  ToastCard(QWidget* window, QString message, AppToastType type, int durationMs);
  const QString& message() const { return message_; }
  AppToastType type() const { return type_; }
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
  AppToastType type_;
  int durationMs_;
  bool leaving_ = false;
  double opacity_ = 0;
  QTimer* timer_;
  QVariantAnimation* fade_;
};

}  // namespace hz::kit
