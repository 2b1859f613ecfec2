/*
 * Draws the theme-coloured surfaces of the trainer pages by hand. Both widgets read the kit style
 * on each paint, so they keep no theme colours of their own; what they do hold, a tint or a mark,
 * is fixed at construction, and another state needs a new widget.
 */
#pragma once

// Small painted parts the trainer pages share: a rounded card and an answer option that is
// marked right or wrong once revealed.
#include "kit/ui/tap_card.h"
#include "kit/ui/widget_style.h"

#include <QColor>
#include <QPainter>
#include <QWidget>

#include <functional>

namespace hz::trainers {

// A card drawn in the theme's card colour with rounded corners.
class TrainerCard : public QWidget {
 public:
  // The default tint is an invalid QColor, which paintEvent() takes as none; a valid one is mixed
  // into the card colour at 10 percent.
  explicit TrainerCard(QWidget* parent, QColor tint = {}) : QWidget(parent), tint_(tint) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    const kit::KitStyle s = kit::styleFor(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = s.colors.card;
    if (tint_.isValid()) fill = kit::blendOver(kit::withAlpha(tint_, 0.10), fill);
    p.setPen(QPen(s.colors.dark ? s.colors.cardBorder : kit::withAlpha(s.colors.text, 0.08), 1));
    p.setBrush(fill);
    // Half a pixel of inset puts the 1-pixel border on whole pixels and keeps it inside the
    // widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
  }

 private:
  QColor tint_;
};

// One option: its letter in a circle and its text, marked right or wrong once revealed.
class TrainerOptionRow : public kit::TapCard {
 public:
  enum class Mark { neutral, right, wrong };
  TrainerOptionRow(QString label, QString text, Mark mark, std::function<void()> onTap, QWidget* parent)
      : kit::TapCard(std::move(onTap), parent), label_(std::move(label)), text_(std::move(text)), mark_(mark) {
    setMinimumHeight(44);
    // The letter and text are painted, not held in labels, so a screen reader gets them from here,
    // for example "A. " and the text.
    setAccessibleName(label_ + QStringLiteral(". ") + text_);
  }
  Mark mark() const { return mark_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const kit::KitStyle s = kit::styleFor(this);
    // A neutral row has an invalid accent, and the drawing below tests that instead of the mark.
    const QColor accent = mark_ == Mark::right ? QColor(0x10, 0xB9, 0x81) : mark_ == Mark::wrong ? QColor(0xEF, 0x44, 0x44) : QColor();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(accent.isValid() ? accent : kit::withAlpha(s.colors.text, 0.15), accent.isValid() ? 1.5 : 1));
    p.setBrush(accent.isValid() ? kit::blendOver(kit::withAlpha(accent, 0.10), s.colors.card) : s.colors.card);
    p.drawRoundedRect(r, 10, 10);
    const QRectF circle(r.left() + 10, r.center().y() - 13, 26, 26);
    p.setPen(Qt::NoPen);
    p.setBrush(accent.isValid() ? accent : kit::withAlpha(s.colors.text, 0.08));
    p.drawEllipse(circle);
    QFont f = font();
    f.setPixelSize(14);
    f.setBold(true);
    p.setFont(f);
    p.setPen(accent.isValid() ? QColor(Qt::white) : s.colors.text);
    p.drawText(circle, Qt::AlignCenter, label_);
    f.setBold(accent.isValid());
    p.setFont(f);
    p.setPen(accent.isValid() ? kit::readableOn(accent, s.colors.card) : s.colors.text);
    // The text starts 10 pixels after the circle and ends 10 before the border. In a row 300 wide
    // the circle spans 11 to 37 and the text 47 to 289.
    p.drawText(QRectF(circle.right() + 10, r.top(), r.width() - circle.width() - 30, r.height()),
               Qt::AlignVCenter | Qt::TextWordWrap, text_);
  }

 private:
  QString label_, text_;
  Mark mark_;
};


}  // namespace hz::trainers
