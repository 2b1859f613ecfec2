/*
 * Draws the panel's small widgets by hand and fixes their sizes when they are built. Colours are
 * read from the widget's style at each paint, so a repaint is enough to pick up a new theme. The
 * chip helpers share one fill colour: the frame is painted with it and the label colour is chosen
 * against it, so the two must be given the same accent and tint. Headers and chips only pass taps
 * to their callback; the state they show is set at construction, and showing another state takes a
 * new widget.
 */
#pragma once

// The property panel's small pieces: captions, section headers, chips, framed boxes and a
// wrapping row.
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"
#include "kit/ui/toolbar_parts.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>

namespace hz::mindmap::panel {

// A painted line of text.
class Caption : public QWidget {
 public:
  Caption(QString text, double px, int weight, QWidget* parent, bool accent = false)
      : QWidget(parent), text_(std::move(text)), px_(px), weight_(weight), accent_(accent) {
    // Measured with the same font that paintEvent uses. The size is rounded up so that the text is
    // not cut: at 12 px the height is 19.2, which becomes 20.
    const QFontMetricsF fm(kit::kitFont(px, weight));
    setFixedSize(static_cast<int>(std::ceil(fm.horizontalAdvance(text_))) + 2, static_cast<int>(std::ceil(px * 1.6)));
    setAccessibleName(text_);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const kit::KitStyle s = kit::styleFor(this);
    p.setFont(kit::kitFont(px_, weight_));
    // The accent wins over the weight; without it, weights from 600 up get the main text colour
    // and lighter ones the secondary colour.
    p.setPen(accent_ ? s.colors.primary : (weight_ >= 600 ? s.colors.text : s.colors.textSecondary));
    p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, text_);
  }

 private:
  QString text_;
  double px_;
  int weight_;
  bool accent_;
};

// A chip's rounded frame; a tinted one is drawn in the accent colour.
inline QColor chipFill(const kit::KitStyle& s, const QColor& accent, bool tinted) {
  return tinted ? kit::withAlpha(accent, s.colors.dark ? 0.22 : 0.10)
                : (s.colors.dark ? QColor(255, 255, 255, 14) : QColor(0, 0, 0, 8));
}
// Sets neither antialiasing nor restores the painter: the caller turns on the render hint first,
// and sets its own pen afterwards. The half-pixel inset keeps the 1 px outline inside the widget.
inline void paintChipFrame(QPainter& p, const QWidget* chip, const kit::KitStyle& s, const QColor& accent,
                           bool tinted) {
  const QRectF r = QRectF(chip->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(tinted ? kit::withAlpha(accent, 0.45) : s.colors.menu.rowHoverBorder, 1));
  p.setBrush(chipFill(s, accent, tinted));
  p.drawRoundedRect(r, 8, 8);
}
// A chip's text in `color` (its accent, or the plain text colour), made to read on the
// chip's fill over the panel.
inline QColor chipText(const QWidget* chip, const kit::KitStyle& s, const QColor& accent, bool tinted,
                       const QColor& color) {
  return kit::readableTextOn(chip, color, chipFill(s, accent, tinted));
}

// A section header: bold title and an arrow that turns right when collapsed.
class SectionHeader : public kit::TapArea {
 public:
  SectionHeader(QString title, bool expanded, std::function<void()> onTap, QWidget* parent)
      : kit::TapArea(std::move(onTap), parent), title_(std::move(title)), expanded_(expanded) {
    setFixedHeight(34);
    setAccessibleName(title_);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const kit::KitStyle s = kit::styleFor(this);
    p.setFont(kit::kitFont(14, 700));
    p.setPen(s.colors.text);
    p.drawText(QRectF(0, 0, width() - 24, height()), Qt::AlignVCenter | Qt::AlignLeft, title_);
    // The origin moves to the arrow's centre first, so that the rotation turns the arrow in place.
    // Its 16 px box spans from width - 18 to width - 2, inside the 24 px that the title leaves
    // free.
    p.translate(width() - 10, height() / 2.0);
    p.rotate(expanded_ ? 0 : -90);
    kit::glyphs::dropArrow(p, QRectF(-8, -8, 16, 16), s.colors.textCaption);
  }

 private:
  QString title_;
  bool expanded_;
};

// A rounded chip or pill with a label; `active` draws it in the theme colour.
class Chip : public kit::TapArea {
 public:
  Chip(QString label, const QString& tooltip, bool active, std::function<void()> onTap, QWidget* parent,
       bool danger = false, kit::Glyph glyph = {})
      : kit::TapArea(std::move(onTap), parent), label_(std::move(label)), active_(active), danger_(danger),
        glyph_(std::move(glyph)) {
    const QFontMetricsF fm(kit::kitFont(12));
    // Padding of 10 px on both sides, plus 14 px glyph and 4 px gap when there is one. A label 31
    // px wide gives 51 px, or 69 px with a glyph; paintEvent uses the same numbers.
    setFixedSize(static_cast<int>(std::ceil(fm.horizontalAdvance(label_))) + 20 + (glyph_ ? 18 : 0), 26);
    setToolTip(tooltip);
    setAccessibleName(label_);
    setProperty("active", active);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const kit::KitStyle s = kit::styleFor(this);
    const QColor accent = danger_ ? s.colors.danger : s.colors.primary;
    // A danger chip is tinted even when inactive; only `active_` makes the label bold.
    paintChipFrame(p, this, s, accent, active_ || danger_);
    const QColor fg = chipText(this, s, accent, active_ || danger_, active_ || danger_ ? accent : s.colors.text);
    double x = 10;
    if (glyph_) {
      glyph_(p, QRectF(x, (height() - 14) / 2.0, 14, 14), fg);
      x += 18;
    }
    p.setFont(kit::kitFont(12, active_ ? 600 : 400));
    p.setPen(fg);
    p.drawText(QRectF(x, 0, width() - x - 10, height()), Qt::AlignCenter, label_);
  }

 private:
  QString label_;
  bool active_;
  bool danger_;
  kit::Glyph glyph_;
};

// Children laid left to right, wrapping at the width, 8 px apart both ways.
inline QWidget* flow(const QList<QWidget*>& items, int width, QWidget* parent) {
  auto* box = new QWidget(parent);
  int x = 0, y = 0, line = 0;
  for (QWidget* w : items) {
    w->setParent(box);
    // With a width of 200, items of 90, 90 and 60 px start at 0, 98 and 196; the third would end
    // at 256 and wraps. The test x > 0 keeps an item wider than the row from leaving an empty line
    // above it.
    if (x > 0 && x + w->width() > width) {
      x = 0;
      y += line + 8;
      line = 0;
    }
    w->move(x, y);
    x += w->width() + 8;
    line = std::max(line, w->height());
  }
  box->setFixedSize(width, y + line);
  return box;
}

// A plain bordered background for other widgets, with a fainter fill than an untinted chip.
class Frame : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const kit::KitStyle s = kit::styleFor(this);
    p.setPen(QPen(s.colors.menu.rowHoverBorder, 1));
    p.setBrush(s.colors.dark ? QColor(255, 255, 255, 8) : QColor(0, 0, 0, 5));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  }
};

class PanelDivider : public QWidget {
 public:
  explicit PanelDivider(QWidget* parent) : QWidget(parent) { setFixedHeight(13); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(QPen(kit::styleFor(this).colors.menu.divider, 1));
    // 6.5 is the middle of the 13 px height and the centre of a pixel row, so the 1 px line stays
    // sharp with 6 px free on both sides.
    p.drawLine(QPointF(0, 6.5), QPointF(width(), 6.5));
  }
};


}  // namespace hz::mindmap::panel
