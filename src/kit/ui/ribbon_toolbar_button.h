#pragma once

// One button of the editors' ribbons: an icon over a caption, in a plain layout (one tap
// zone) or a split layout (main zone and an arrow zone). Stateless: the ribbon sets its
// fields on every rebuild.
#include "kit/ui/toolbar_parts.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace hz::kit {

struct RibbonButtonSpec {
  Glyph icon;                     // drawn 20 px when customIcon is absent
  QPointer<QWidget> customIcon;   // drawn instead of the glyph
  QString label;
  std::function<void()> onTap;    // absent: the whole button is disabled
  std::function<void()> onDropdownTap;
  bool isSelected = false;
  bool hasDropdown = false;
  bool isSplit = false;
  QString tooltip;                // empty: no tooltip
};

class RibbonToolbarButton : public QWidget {
  Q_OBJECT
 public:
  explicit RibbonToolbarButton(RibbonButtonSpec spec, QWidget* parent = nullptr);
  void setSpec(RibbonButtonSpec spec);
  const RibbonButtonSpec& spec() const { return spec_; }

  bool isSplitLayout() const { return spec_.isSplit || (spec_.hasDropdown && spec_.onDropdownTap); }
  bool isEnabledButton() const { return static_cast<bool>(spec_.onTap); }
  // The colour of icon and caption after the state and theme.
  QColor foreground() const;
  // The zones in widget coordinates (the arrow zone is empty in the plain layout).
  QRect mainZone() const;
  QRect arrowZone() const;
  // The factor the icon column is drawn at (never above 1).
  double contentScale() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  QSizeF columnSize() const;
  int arrowWidth() const;
  void placeCustomIcon();

  RibbonButtonSpec spec_;
  int pressedZone_ = 0;  // 1 main, 2 arrow
  int hoverZone_ = 0;
};

}  // namespace hz::kit
