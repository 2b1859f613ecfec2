#pragma once

// Pieces of the glass menus (not for use outside the kit's dropdowns).
#include "kit/core/kit_layout.h"
#include "kit/ui/glass_dropdown_item.h"

#include <QWidget>

class QVariantAnimation;

namespace hz::kit {

// The hover tint over a dropdown's trigger; `t` is the animated hover value (0..1).
class DropdownHoverLayer : public QWidget {
 public:
  DropdownHoverLayer(QWidget* parent, const double* t);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  const double* t_;
};

// The glass card of a menu.
class MenuCard : public QWidget {
  Q_OBJECT
 public:
  enum class Style { Single, Multi };
  MenuCard(QWidget* parent, Style style);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  Style style_;
};

// A tappable menu row with an animated hover state (140 ms, ease-out-cubic).
class MenuTapTarget : public QWidget {
  Q_OBJECT
 public:
  explicit MenuTapTarget(QWidget* parent);
  double hoverValue() const { return hoverT_; }

 Q_SIGNALS:
  void tapped();

 protected:
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  // Hover fill and border of a row's rounded rectangle.
  void paintHover(QPainter& p, const QRectF& r, double radius, const QColor& restingFill);

 private:
  QVariantAnimation* anim_;
  double hoverT_ = 0;
  bool pressed_ = false;
};

class MenuEntryRow : public MenuTapTarget {
  Q_OBJECT
 public:
  MenuEntryRow(GlassDropdownItem item, bool selected, bool compact, QWidget* parent);
  bool isSelected() const { return selected_; }
  QString label() const { return item_.label; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QRectF labelRect(const KitMetrics::Menu& m, const QRectF& inner) const;
  QFont labelFont(const KitStyle& s) const;
  GlassDropdownItem item_;
  bool selected_;
  bool compact_;
};

class MenuGridCell : public MenuTapTarget {
  Q_OBJECT
 public:
  MenuGridCell(GlassDropdownItem item, bool selected, QWidget* parent);
  bool isSelected() const { return selected_; }
  QSize sizeHint() const override { return QSize(36, 36); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  GlassDropdownItem item_;
  bool selected_;
};

// A toggle row of the multiple-choice menu, or its select-all row when `item` is empty.
class MultiMenuRow : public MenuTapTarget {
  Q_OBJECT
 public:
  MultiMenuRow(std::optional<GlassDropdownItem> item, QWidget* parent);
  void setSelected(bool s) { selected_ = s; update(); }
  bool isSelected() const { return selected_; }
  void setText(const QString& t) { text_ = t; update(); }
  QString text() const { return item_ ? item_->label : text_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::optional<GlassDropdownItem> item_;
  bool selected_ = false;
  QString text_;
};

}  // namespace hz::kit
