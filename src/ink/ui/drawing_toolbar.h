#pragma once

#include "ink/ui/ink_menus.h"
#include "ink/ui/ink_surface.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>

class QHBoxLayout;

namespace hz::ink {

// A button of the drawing tab: an icon over a label, highlighted while its tool is active,
// disabled without an action, split into a main zone and an arrow zone when it has a menu.
class InkToolButton : public QWidget {
  Q_OBJECT
 public:
  using Paint = std::function<void(QPainter&, const QRectF& iconBox)>;
  InkToolButton(Paint icon, QString label, QString tooltip, QWidget* parent);

  void setLabel(const QString& label);
  // Labels the button may show later: it is as wide as the widest from the start, so a new
  // label never moves the buttons beside it.
  void reserveLabels(const QStringList& labels);
  void setSelected(bool selected);
  void setAction(std::function<void()> action);
  void setDropdown(std::function<void()> action);
  void setAccent(QColor accent, bool dark);
  bool isSelected() const { return selected_; }
  const QString& label() const { return label_; }
  bool enabled() const { return static_cast<bool>(action_); }
  QRect arrowZone() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  Paint icon_;
  QString label_;
  QStringList reserved_;
  bool selected_ = false;
  bool hover_ = false;
  bool dark_ = false;
  QColor accent_;
  std::function<void()> action_;
  std::function<void()> dropdown_;
};

// The drawing tab of an ink surface (the mind-map editor's): text mode, lasso, eraser (with
// its menu), pen, marker, highlighter, the width menu, four preset colours, more colours, undo
// the last stroke and clear all ink. It acts on the surface's ink tools.
class DrawingToolbar : public QWidget {
  Q_OBJECT
 public:
  DrawingToolbar(InkSurface& surface, QWidget* parent = nullptr);

  // The colour dropdown of the rich-text controls; without one the colour button reports
  // that it is not available.
  using ColorPicker = std::function<void(QWidget* anchor, QColor current, std::function<void(QColor)> chosen)>;
  void setColorPicker(ColorPicker picker) { colorPicker_ = std::move(picker); }

  // The owner's key that takes the last stroke back, as the undo button's tooltip names it;
  // empty: none.
  void setUndoKey(const QString& keyText);

  // For tests.
  InkToolButton* button(const QString& label) const;
  QWidget* presetDot(int index) const;
  InkPopup* openMenu() const { return menu_; }

  static const std::array<std::pair<Argb, QString>, 4>& presets();

  void showWidthMenu(QWidget* anchor);
  void showEraserMenu(QWidget* anchor);
  void showColorPicker(QWidget* anchor);

 private:
  void refresh();
  QPoint anchorBelow(QWidget* button) const;

  InkSurface& c_;
  QHBoxLayout* row_ = nullptr;
  QList<InkToolButton*> buttons_;
  QList<QWidget*> dots_;
  ColorPicker colorPicker_;
  QPointer<InkPopup> menu_;
};

}  // namespace hz::ink
