#pragma once

// Small widgets the list pages share: a label at a pixel size, and a card that a click
// anywhere on it activates.
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>

#include <functional>

namespace hz::kit {

// A label in the system font at a pixel size.
inline QLabel* sizedLabel(const QString& text, int pixelSize, bool bold, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  QFont f = l->font();
  f.setPixelSize(pixelSize);
  f.setBold(bold);
  l->setFont(f);
  return l;
}

// A framed card that a click anywhere on it (outside its own buttons) activates; without
// an action it ignores clicks.
class TapCard : public QFrame {
 public:
  TapCard(std::function<void()> onTap, QWidget* parent) : QFrame(parent), onTap_(std::move(onTap)) {
    setFrameShape(QFrame::StyledPanel);
    if (onTap_) setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
  }

 private:
  std::function<void()> onTap_;
};

}  // namespace hz::kit
