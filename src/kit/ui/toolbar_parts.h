#pragma once

// Small controls shared by the floating text toolbar and the node property panel: glyph
// buttons, split colour buttons, dividers and their glyphs.
#include <QColor>
#include <QWidget>

#include <functional>
#include <vector>

namespace hz::kit {

using Glyph = std::function<void(QPainter&, const QRectF&, const QColor&)>;

namespace glyphs {
void bold(QPainter& p, const QRectF& r, const QColor& c);
void italic(QPainter& p, const QRectF& r, const QColor& c);
void underline(QPainter& p, const QRectF& r, const QColor& c);
void strike(QPainter& p, const QRectF& r, const QColor& c);
void grip(QPainter& p, const QRectF& r, const QColor& c);
void numbering(QPainter& p, const QRectF& r, const QColor& c);
void collapse(QPainter& p, const QRectF& r, const QColor& c);
void painter(QPainter& p, const QRectF& r, const QColor& c);
void clearFormat(QPainter& p, const QRectF& r, const QColor& c);
void cloze(QPainter& p, const QRectF& r, const QColor& c);
void fill(QPainter& p, const QRectF& r, const QColor& c);
void letterA(QPainter& p, const QRectF& r, const QColor& c);
void alignLeft(QPainter& p, const QRectF& r, const QColor& c);
void alignCenter(QPainter& p, const QRectF& r, const QColor& c);
void alignRight(QPainter& p, const QRectF& r, const QColor& c);
void alignJustify(QPainter& p, const QRectF& r, const QColor& c);
void textShapes(QPainter& p, const QRectF& r, const QColor& c);
void dropArrow(QPainter& p, const QRectF& r, const QColor& c);
}  // namespace glyphs

// The four text alignments as the toolbars offer them: glyph, tooltip, stored value.
struct AlignChoice {
  Glyph glyph;
  QString tip;
  QString value;
};
const std::vector<AlignChoice>& alignChoices();

// A painted control (with the pointing hand) that runs its tap when a press is released
// inside it.
class TapArea : public QWidget {
 public:
  TapArea(std::function<void()> onTap, QWidget* parent);

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  std::function<void()> onTap_;
};

// The glass card behind a pop-up list or panel, in the menu's fill and border.
class PopupCard : public QWidget {
 public:
  PopupCard(double radius, QWidget* parent) : QWidget(parent), radius_(radius) {}

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  double radius_;
};

// A glyph (or a short bold text) button; selected ones are tinted in the theme colour.
class ToolbarIconButton : public QWidget {
  Q_OBJECT
 public:
  ToolbarIconButton(Glyph glyph, QString text, const QString& tooltip, std::function<void()> onTap, QSize size,
                    QWidget* parent);
  void setSelected(bool on);
  bool isSelected() const { return selected_; }
  void setTooltipText(const QString& t) { setToolTip(t); }
  void setGlyphSize(double px) { glyphSize_ = px; }
  void tap();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  Glyph glyph_;
  QString text_;
  std::function<void()> onTap_;
  bool selected_ = false;
  bool hover_ = false;
  double glyphSize_ = 16;
};

// Two tap zones: the main part (glyph above a bar in the remembered colour) and an arrow.
class SplitColorButton : public QWidget {
  Q_OBJECT
 public:
  SplitColorButton(Glyph glyph, const QString& label, std::function<void()> onMain, std::function<void()> onArrow,
                   int height, QWidget* parent);
  void setBarColor(const QColor& c);
  QColor barColor() const { return bar_; }
  QWidget* mainPart() const { return main_; }
  QWidget* arrowPart() const { return arrow_; }

 private:
  QWidget* main_;
  QWidget* arrow_;
  QColor bar_;
};

// The glass panel behind a floating toolbar: blurred backdrop, fill and hairline border.
void paintFloatingPanel(QPainter& p, const QWidget* self, const QRectF& box);

class ToolbarDivider : public QWidget {
 public:
  explicit ToolbarDivider(QWidget* parent, int height = 18);

 protected:
  void paintEvent(QPaintEvent*) override;
};

}  // namespace hz::kit
