#pragma once

#include "base/task.h"
#include "kit/ui/glass_route.h"

#include <QAbstractButton>
#include <QColor>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace hz::kit {

class GlassDialogRoute;
class GlassSheetRoute;

// Builds a dialog's content for its route; actions close the route with their answer.
using GlassDialogBuilder = std::function<QWidget*(GlassDialogRoute& route)>;
using GlassSheetBuilder = std::function<QWidget*(GlassSheetRoute& route)>;

// How a dialog route differs from the kit's alert dialogs: its own barrier colour, a wider
// (or narrower) card than the alert's 420 px, a card shadow of a given corner radius.
struct GlassDialogOptions {
  bool barrierDismissible = true;
  std::optional<QColor> barrierColor;
  std::optional<int> maxWidth;
  std::optional<double> shadowRadius;
};

// Opens a modal glass dialog in the context's window and returns its route (nullptr when
// the context is gone). A tap outside closes it with no value when `barrierDismissible`.
// The route remembers where in the sources it was opened (`GlassRoute::openedAt`).
GlassDialogRoute* openAppGlassDialog(QWidget* context, const GlassDialogBuilder& builder, bool barrierDismissible = true,
                                     CallSite where = CallSite::current());
GlassDialogRoute* openAppGlassDialog(QWidget* context, const GlassDialogBuilder& builder,
                                     const GlassDialogOptions& options,
                                     CallSite where = CallSite::current());
// The same, waiting for the value the dialog was closed with (nullopt: closed without one).
base::Task<std::optional<QVariant>> showAppGlassDialog(QWidget* context, GlassDialogBuilder builder,
                                                       bool barrierDismissible = true,
                                                       CallSite where = CallSite::current());
base::Task<std::optional<QVariant>> showAppGlassDialog(QWidget* context, GlassDialogBuilder builder,
                                                       GlassDialogOptions options,
                                                       CallSite where = CallSite::current());

// Opens a modal bottom sheet holding the builder's element; see openAppGlassDialog.
GlassSheetRoute* openAppGlassModalPopup(QWidget* context, const GlassSheetBuilder& builder,
                                        CallSite where = CallSite::current());
base::Task<std::optional<QVariant>> showAppGlassModalPopup(QWidget* context, GlassSheetBuilder builder,
                                                           CallSite where = CallSite::current());

// The dialog route: a black barrier at 0.45, content centred in a scroll view; 300 ms
// fade with a scale from 0.85 along ease-out-back. Content that can shrink (the alert card
// scrolls its body) is kept inside the window; what cannot shrink that far scrolls inside a
// card as high as the window allows, so a dialog is never taller than its window.
class GlassDialogRoute : public GlassRoute {
  Q_OBJECT
 public:
  GlassDialogRoute(QWidget* context, bool barrierDismissible);
  GlassDialogRoute(QWidget* context, const GlassDialogOptions& options);
  void setContent(QWidget* content);
  QWidget* content() const { return content_; }

 protected:
  void layoutContent() override;
  QRect contentRect() const override;
  void paintTransition(QPainter& p, const QPixmap& snapshot, double t, bool closing) override;
  void paintContentShadow(QPainter& p, double t) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QScrollArea* scroll_ = nullptr;
  QWidget* holder_ = nullptr;
  QWidget* content_ = nullptr;
  // Content taller than the window even at its smallest scrolls inside a window-high card.
  QScrollArea* inner_ = nullptr;
  std::optional<int> maxWidth_;
  std::optional<double> shadowRadius_;
};

// The bottom-sheet route: content floats 16 px above the bottom edge, at most 640 wide.
class GlassSheetRoute : public GlassRoute {
  Q_OBJECT
 public:
  explicit GlassSheetRoute(QWidget* context);
  void setContent(QWidget* content);
  QWidget* content() const { return content_; }

 protected:
  void layoutContent() override;
  QRect contentRect() const override;
  void paintTransition(QPainter& p, const QPixmap& snapshot, double t, bool closing) override;

 private:
  QWidget* content_ = nullptr;
};

// How a dialog action is drawn when its page gives it a colour of its own instead of its
// role's (the theme colour, the danger red or the neutral grey).
struct GlassActionStyle {
  std::optional<QColor> fill;
  QColor label = Qt::white;
};

// A pill button of a glass dialog; without an action it is disabled. It never closes the
// dialog itself.
class AppGlassDialogAction : public QAbstractButton {
  Q_OBJECT
 public:
  AppGlassDialogAction(const QString& label, std::function<void()> onPressed, bool isDefaultAction = false,
                       bool isDestructiveAction = false, QWidget* parent = nullptr);
  bool isDefaultAction() const { return default_; }
  bool isDestructiveAction() const { return destructive_; }
  void setActionStyle(GlassActionStyle style) {
    style_ = style;
    update();
  }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::function<void()> onPressed_;
  bool default_;
  bool destructive_;
  GlassActionStyle style_;
};

// The glass alert card: title, content and actions (two side by side, else stacked). The
// content stands in a scroll view of its own: a card taller than the window keeps its title
// and its actions in view while the content scrolls.
class AppGlassAlertDialog : public QWidget {
  Q_OBJECT
 public:
  AppGlassAlertDialog(QWidget* title, QWidget* content, QList<QWidget*> actions, QWidget* parent = nullptr);
  // Convenience: a plain-text title over any content.
  AppGlassAlertDialog(const QString& title, QWidget* content, QList<QWidget*> actions, QWidget* parent = nullptr);
  // Convenience: plain texts for title and content.
  AppGlassAlertDialog(const QString& title, const QString& content, QList<QWidget*> actions, QWidget* parent = nullptr);

  QWidget* titleWidget() const { return title_; }
  QWidget* contentWidget() const { return content_; }
  // The scroll view around the content.
  QScrollArea* body() const { return body_; }
  const QList<QWidget*>& actions() const { return actions_; }
  bool actionsInOneRow() const { return actions_.size() == 2; }
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* e) override;

 private:
  void build();
  void applyTextColours();
  QWidget* title_;
  QWidget* content_;
  QScrollArea* body_ = nullptr;
  QList<QWidget*> actions_;
};

// A dialog's form in a scroll view of its own, to stand between the dialog's title and its
// actions: as tall as the form where the window has room, shorter and scrolling where it has
// not, so that the dialog stays inside the window with its title and actions in view.
QScrollArea* scrollingDialogForm(QWidget* form);

// One row of the action sheet: a tap closes the sheet first, then runs the action.
class AppGlassActionSheetAction : public QAbstractButton {
  Q_OBJECT
 public:
  AppGlassActionSheetAction(const QString& label, std::function<void()> onPressed, bool isDestructiveAction = false,
                            QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::function<void()> onPressed_;
  bool destructive_;
};

// The action sheet: a glass group with title, message and actions, and the cancel row apart.
class AppGlassActionSheet : public QWidget {
  Q_OBJECT
 public:
  AppGlassActionSheet(const QString& title, const QString& message, QList<AppGlassActionSheetAction*> actions,
                      AppGlassActionSheetAction* cancelButton, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QWidget* main_;
  QWidget* cancel_;
};

}  // namespace hz::kit
