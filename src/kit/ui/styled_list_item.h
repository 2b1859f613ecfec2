#pragma once

#include "kit/ui/glass_dropdown.h"
#include "kit/ui/kit_paint.h"

#include <optional>

class QLabel;

namespace hz::kit {

class AdaptiveTitleText;

// The settings-style list row: a card (margin 16 × 4, radius 16) with an icon, a title
// that shrinks before it wraps, an optional badge and subtitle, and a trailing element
// (a grey forward arrow by default). The card is a dropdown spotlight.
class StyledListItem : public GlassDropdownSpotlight {
  Q_OBJECT
 public:
  struct Options {
    std::optional<KitIcon> icon;
    std::optional<QColor> iconColor;   // default: the theme colour
    QString title;
    QString subtitle;
    QWidget* titleBadge = nullptr;
    QWidget* trailing = nullptr;       // default: forward arrow, grey, 16 px
  };
  explicit StyledListItem(Options options, QWidget* parent = nullptr);

  AdaptiveTitleText* titleText() const { return title_; }
  QLabel* subtitleLabel() const { return subtitle_; }
  QWidget* trailing() const { return trailing_; }
  // The card inside the outer margin.
  QRect cardRect() const;

 Q_SIGNALS:
  void tapped();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void applyColours();
  Options options_;
  AdaptiveTitleText* title_ = nullptr;
  QLabel* subtitle_ = nullptr;
  QWidget* trailing_ = nullptr;
  QWidget* icon_ = nullptr;
  bool pressed_ = false;
};

}  // namespace hz::kit
