#pragma once

#include "kit/core/kit_layout.h"
#include "kit/ui/glass_dropdown_item.h"
#include "kit/ui/glass_route.h"
#include "kit/ui/kit_paint.h"

#include <functional>

#include <QMargins>
#include <QVariant>
#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace hz::kit {

// Marks a card: a single-choice menu opened from inside it dims the window but this card.
// The lit area is the widget less `spotlightInsets`.
class GlassDropdownSpotlight : public QWidget {
  Q_OBJECT
 public:
  explicit GlassDropdownSpotlight(QWidget* child = nullptr, QMargins spotlightInsets = {}, QWidget* parent = nullptr);
  QMargins spotlightInsets() const { return insets_; }
  void setSpotlightInsets(QMargins m) { insets_ = m; }
  // The nearest spotlight around `w` that has been laid out, or nullptr.
  static GlassDropdownSpotlight* enclosing(const QWidget* w);

 private:
  QMargins insets_;
};

struct GlassDropdownOptions {
  double menuWidth = 160;
  double itemHeight = 32;
  bool matchButtonWidth = false;
  std::optional<double> maxMenuHeight;
  std::optional<int> gridColumns;
  QMargins iconPadding{8, 8, 8, 8};
  QString tooltip;
  // What a tap does while there is nothing to choose (no empty menu opens); none: nothing.
  std::function<void()> whenEmpty;
};

class GlassMenuRoute;

// A trigger drawn by the caller (or an icon) that opens a single-choice glass menu. It
// reports the chosen entry (also the current one) after closing the menu.
class GlassDropdownButton : public QWidget {
  Q_OBJECT
 public:
  // With `child` the child is the trigger; otherwise `icon` in a round ink button.
  GlassDropdownButton(QList<GlassDropdownItem> items, QVariant value, QWidget* child,
                      std::optional<KitIcon> icon = std::nullopt, GlassDropdownOptions options = {},
                      QWidget* parent = nullptr);

  void setItems(QList<GlassDropdownItem> items) { items_ = std::move(items); }
  const QList<GlassDropdownItem>& items() const { return items_; }
  void setValue(const QVariant& v) { value_ = v; }
  QVariant value() const { return value_; }
  const GlassDropdownOptions& options() const { return options_; }
  QWidget* child() const { return child_; }

  // What a tap does: opens the menu (returned for callers and tests).
  GlassMenuRoute* openMenu();
  // The width the entries need: 36 + widest label at 12 px semi-bold (+20 with icon) + 14.
  double requiredMenuWidth() const;

  QSize sizeHint() const override;

 Q_SIGNALS:
  void changed(const QVariant& value);

 protected:
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  QList<GlassDropdownItem> items_;
  QVariant value_;
  QWidget* child_ = nullptr;
  std::optional<KitIcon> icon_;
  GlassDropdownOptions options_;
  QWidget* hoverLayer_ = nullptr;
  QVariantAnimation* hover_ = nullptr;
  double hoverT_ = 0;
  bool pressed_ = false;
  friend class DropdownHoverLayer;
};

// The single-choice menu: a glass card placed next to its trigger.
class GlassMenuRoute : public GlassRoute {
  Q_OBJECT
 public:
  GlassMenuRoute(GlassDropdownButton* button, const DropdownPlacement& placement, std::optional<QRectF> litArea);
  const DropdownPlacement& placement() const { return placement_; }
  QWidget* card() const { return card_; }
  std::optional<QRectF> litArea() const { return lit_; }
  bool isCompact() const { return placement_.width < 70; }
  // The entry rows (list mode) or cells (grid mode), in item order.
  QList<QWidget*> entries() const;
  // Chooses an entry as a tap does: closes, then reports.
  void choose(int index);

 protected:
  void layoutContent() override;
  QRect contentRect() const override;
  void paintBarrier(QPainter& p, double t) override;
  void paintTransition(QPainter& p, const QPixmap& snapshot, double t, bool closing) override;
  void paintContentShadow(QPainter& p, double t) override;

 private:
  QPointer<GlassDropdownButton> button_;
  DropdownPlacement placement_;
  std::optional<QRectF> lit_;
  QWidget* card_ = nullptr;
  QList<QWidget*> entries_;
  QList<QVariant> values_;
};

// A trigger that opens a multiple-choice glass menu with a select-all row. Every toggle is
// reported at once with a new copy of the whole selection; the menu stays open.
class GlassMultiDropdownButton : public QWidget {
  Q_OBJECT
 public:
  GlassMultiDropdownButton(QWidget* child, QList<GlassDropdownItem> items, QVariantList selectedValues,
                           QWidget* parent = nullptr);
  void setSelectedValues(QVariantList v) { selected_ = std::move(v); }
  QVariantList selectedValues() const { return selected_; }
  const QList<GlassDropdownItem>& items() const { return items_; }
  class GlassMultiMenuRoute* openMenu();
  QSize sizeHint() const override;

 Q_SIGNALS:
  void changed(const QVariantList& values);

 protected:
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  QWidget* child_;
  QList<GlassDropdownItem> items_;
  QVariantList selected_;
  QWidget* hoverLayer_ = nullptr;
  QVariantAnimation* hover_ = nullptr;
  double hoverT_ = 0;
  bool pressed_ = false;
};

// The multiple-choice menu: 220 px card of toggle rows and "全选" / "全部取消".
class GlassMultiMenuRoute : public GlassRoute {
  Q_OBJECT
 public:
  GlassMultiMenuRoute(QWidget* trigger, QList<GlassDropdownItem> items, QVariantList selected);
  const QVariantList& workingSet() const { return working_; }
  bool isSelectionComplete() const { return working_.size() == items_.size(); }
  // Toggles entry `index` (-1: the select-all row) as a tap does.
  void toggle(int index);
  QString selectAllText() const;
  QList<QWidget*> rows() const { return rows_; }
  QWidget* selectAllRow() const { return selectAll_; }
  QWidget* card() const { return card_; }

 Q_SIGNALS:
  void selectionChanged(const QVariantList& values);

 protected:
  void layoutContent() override;
  QRect contentRect() const override;
  void paintTransition(QPainter& p, const QPixmap& snapshot, double t, bool closing) override;

 private:
  QPointer<QWidget> trigger_;
  QList<GlassDropdownItem> items_;
  QVariantList working_;
  QWidget* card_ = nullptr;
  QList<QWidget*> rows_;
  QWidget* selectAll_ = nullptr;
};

}  // namespace hz::kit
