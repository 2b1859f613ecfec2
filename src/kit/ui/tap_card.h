#pragma once

// Small building blocks of the study pages: a card that a click activates, and a plain-text
// label at a pixel size.
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>

#include <functional>

namespace hz::kit {

// A label in the system font at a pixel size, shown as plain text.
inline QLabel* sizedLabel(const QString& text, int pixelSize, bool bold, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  label->setFont(font);
  return label;
}

// A card that runs its action when clicked anywhere outside its own buttons.
class TapCard : public QFrame {
 public:
  TapCard(std::function<void()> onTap, QWidget* parent) : QFrame(parent), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint())) return;
    if (onTap_) onTap_();
  }

 private:
  std::function<void()> onTap_;
};

}  // namespace hz::kit
