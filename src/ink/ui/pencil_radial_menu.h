#pragma once

#include <QColor>
#include <QPointF>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace hz::ink {

// The animated radial menu of ink tools and colours that opens around the pencil's point:
// five tools on an arc (pen, highlighter, the eraser or its mode, mask, undo) and five
// colours on an outer arc. It opens away from the nearest edge; any tap closes it.
class PencilRadialMenu : public QWidget {
  Q_OBJECT
 public:
  struct Actions {
    std::function<void()> onClose;  // after the closing animation; the owner removes the menu
    std::function<void()> onSelectPen;
    std::function<void()> onSelectHighlighter;
    std::function<void()> onSelectEraser;
    std::function<void()> onToggleEraserType;
    std::function<void()> onSelectMask;
    std::function<void()> onUndo;
    std::function<void(QColor)> onColorSelected;
  };

  // `position` in the coordinates of `host` (a full-window layer above the page).
  PencilRadialMenu(QPointF position, Actions actions, bool isEraserActive, bool isStrokeEraser, QColor currentColor,
                   bool dark, QWidget* host);

  // The arc's base direction (radians, y down) for a position in a host of a width.
  static double baseAngle(QPointF position, double hostWidth);
  // Where item i (0 … 4) and colour disc j (0 … 4) sit when fully open.
  QPointF toolCentre(int i) const;
  QPointF colorCentre(int j) const;
  static const std::array<QColor, 5>& colors();
  QString toolLabel(int i) const;
  bool toolActive(int i) const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void handleClose();
  QPointF at(double angle, double radius) const;

  QPointF position_;
  Actions actions_;
  bool eraserActive_;
  bool strokeEraser_;
  QColor current_;
  bool dark_;
  double theta_;
  double value_ = 0;  // the controller: 0 closed … 1 open
  QVariantAnimation anim_;
  bool closing_ = false;
};

}  // namespace hz::ink
