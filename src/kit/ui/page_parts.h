#pragma once

#include <QPushButton>
#include <QString>

class QLabel;
class QWidget;

namespace hz::kit {

// Plain text on a page, wrapped, in the page's text colour (its secondary colour for a
// caption), following the theme.
QLabel* pageText(const QString& text, QWidget* parent, double size, int weight, bool secondary = false);

// The same on a card, in the card's text colour (its caption colour for a caption).
QLabel* cardText(const QString& text, QWidget* parent, double size, int weight, bool secondary = false);

// The full-width button of a page's bottom bar: the theme colour with its text on it, grey
// while disabled.
class WideButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void paintEvent(QPaintEvent*) override;
};

}  // namespace hz::kit
