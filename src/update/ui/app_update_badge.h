#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace hz::update {

class AppUpdateBackground;

// The round badge in the corner of a main window that shows a download going on in the
// background, a finished download or a failure, with a label bubble to its right; a click
// opens the update dialog again. It lives in the root application's overlay layer and places
// itself at the bottom left of it.
class AppUpdateDownloadBadge : public QWidget {
  Q_OBJECT
 public:
  AppUpdateDownloadBadge(AppUpdateBackground& background, QWidget* parent);

  bool hovered() const { return hovered_; }
  // The bubble's text while it is shown, else empty.
  QString bubbleText() const;
  // The round button within the widget.
  QRect buttonRect() const;

  static constexpr int kDiameter = 38;
  static constexpr int kInset = 20;          // from the window's left edge
  static constexpr int kBottomInset = 96;    // from its bottom: above a narrow tab bar

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void refresh();
  void place();
  void setHovered(bool value);

  AppUpdateBackground& background_;
  QVariantAnimation spin_;
  bool hovered_ = false;
};

}  // namespace hz::update
