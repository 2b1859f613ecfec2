#pragma once

// A framed card that a click anywhere on it (outside its own buttons) activates.
#include <QFrame>
#include <QMouseEvent>

#include <functional>

namespace hz::flashcards {

class TapCard : public QFrame {
 public:
  TapCard(std::function<void()> onTap, QWidget* parent) : QFrame(parent), onTap_(std::move(onTap)) {
    setFrameShape(QFrame::StyledPanel);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
  }

 private:
  std::function<void()> onTap_;
};

}  // namespace hz::flashcards
