#pragma once

#include "notify/core/in_app_top_notification.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

namespace hz::notify {

// The top notice of the window: a card that slides in from above the window's top edge,
// stays while the manager holds it and slides out when it is dismissed. Takes no room and
// no input while nothing is shown.
class InAppTopNotificationWidget : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxWidth = 480;
  static constexpr int kForwardMs = 400;
  static constexpr int kBackwardMs = 300;

  InAppTopNotificationWidget(InAppTopNotificationManager& manager, QWidget* parent);

  // The item on screen (also while it slides out), if any.
  const std::optional<TopNotificationItem>& shownItem() const { return shown_; }
  // The card in this widget's coordinates.
  QRectF cardRect() const;
  QRectF closeButtonRect() const;
  double progress() const { return progress_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void onCurrentChanged();
  void place();
  int cardHeight(int cardWidth) const;

  InAppTopNotificationManager& manager_;
  std::optional<TopNotificationItem> shown_;
  QVariantAnimation anim_;
  double progress_ = 0;  // 0 hidden … 1 in place
  bool forward_ = true;
  std::optional<QPointF> lastDrag_;
  bool pressed_ = false;
};

}  // namespace hz::notify
