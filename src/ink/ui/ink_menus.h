#pragma once

#include "ink/core/drawing_stroke.h"

#include <QColor>
#include <QPoint>
#include <QVariant>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

namespace hz::ink {

// The PDF editors' eraser settings, shown and returned by the settings panel.
enum class EraserType { stroke, pixel };
enum class EraserSize { small, medium, large };
int eraserDotSize(EraserSize size);  // 8, 16, 28

// A floating panel of the ink menus: opens under its anchor with a short fade and scale,
// closes on a choice or a click outside, and reports what it closed with.
class InkPopup : public QWidget {
  Q_OBJECT
 public:
  InkPopup(QWidget* context, bool dark, QColor accent);
  // Left edge at the anchor's x kept `margin` px inside the window, top at `top`.
  void openAt(QPoint anchor, int width, int top, int margin);
  void finish(std::optional<QVariant> value);
  bool dark() const { return dark_; }
  QColor accent() const { return accent_; }

 Q_SIGNALS:
  void closed(const std::optional<QVariant>& value);

 protected:
  void paintEvent(QPaintEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  bool dark_;
  QColor accent_;
  bool finished_ = false;
  double t_ = 1;
  QVariantAnimation appear_;
};

// The width menu of an ink tool (the highlighter's, the marker's or the pen's table): each
// row a wave preview and the label, the current width marked. A choice closes the menu
// with the width in millimetres, then calls `onSelected`.
InkPopup* showStrokeWidthDropdown(QPoint anchor, QWidget* context, QColor color, DrawingTool tool, bool isHighlighter,
                                  std::function<void(double)> onSelected, double currentMm, bool dark, QColor accent);

// The mind map's eraser menu: the stroke eraser, or clearing every stroke.
InkPopup* showEraserDropdownMenu(QPoint anchor, QWidget* context, std::function<void()> onClearAll,
                                 std::function<void()> onSelectEraser, bool dark, QColor accent);

// The PDF editors' eraser settings: whole strokes or cut out, and the dot size (choosing a
// size switches to cutting out).
InkPopup* showEraserSettingsDropdown(QPoint anchor, QWidget* context, EraserSize size, EraserType type,
                                     std::function<void(EraserSize)> onSize, std::function<void(EraserType)> onType,
                                     bool dark, QColor accent);

}  // namespace hz::ink
