#pragma once

// The parts the study-material pages share: a rounded card painted from the theme (tinted
// or plain, optionally tappable), a tinted glyph box, themed labels and the top bar.
#include <QColor>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include <functional>

namespace hz::materials {

enum class CardFill { Plain, Tint, Amber };

class MaterialCard : public QWidget {
 public:
  MaterialCard(CardFill fill, QWidget* parent, QColor tint = {});
  std::function<void()> onTap;  // a click anywhere on the card outside its buttons

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  CardFill fill_;
  QColor tint_;
};

// A square box with a glyph in the accent colour (the theme colour when none is given).
class GlyphBox : public QWidget {
 public:
  GlyphBox(QString glyph, QWidget* parent, QColor accent = {}, int size = 40);
  void setGlyph(QString glyph, QColor accent);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString glyph_;
  QColor accent_;
};

// A pill button painted from the theme at every paint: filled with the theme colour when
// primary (or checked), else a light tint of it with the text in the theme colour.
class PillButton : public QPushButton {
 public:
  PillButton(const QString& text, QWidget* parent, bool primary = false);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool primary_;
};

enum class TextRole { Title, Body, Caption };
QLabel* themedLabel(const QString& text, QWidget* parent, double size, int weight, TextRole role = TextRole::Body);
// A label in a fixed status colour (green, grey), made readable on the card around it.
QLabel* statusLabel(const QString& text, QWidget* parent, double size, int weight, QColor color);

// Back arrow, title over a subtitle, and a flag button that reports a problem.
class MaterialTopBar : public QWidget {
 public:
  MaterialTopBar(const QString& title, const QString& subtitle, const QString& reportTip, QWidget* parent);
  QToolButton* backButton() const { return back_; }
  QToolButton* reportButton() const { return report_; }
  QLabel* titleLabel() const { return title_; }
  QLabel* subtitleLabel() const { return subtitle_; }

 private:
  QToolButton* back_;
  QToolButton* report_;
  QLabel* title_;
  QLabel* subtitle_;
};

}  // namespace hz::materials
