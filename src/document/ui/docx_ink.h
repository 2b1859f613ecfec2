#pragma once

#include "ink/core/ink_controller.h"
#include "ink/ui/ink_layer.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractScrollArea;

namespace hz::document {

// The ink over the paper: it lies over the text field's viewport (beside it, not in it: the
// viewport moves its children when it scrolls, and the strokes already follow the scroll
// bars), draws the strokes in the document's coordinates (they scroll with the text) and
// takes the pointer only while an ink tool is active.
class DocxInkOverlay : public QWidget {
  Q_OBJECT
 public:
  DocxInkOverlay(ink::InkController& ink, QAbstractScrollArea& area);

  // A gesture is about to change the strokes (the state before it becomes an undo step),
  // and a gesture changed them (the state after it).
  std::function<void()> beforeChange;
  std::function<void()> afterChange;
  std::function<bool()> readOnly;

  // The tool changed: the pointer goes to the text or to the ink.
  void followTool();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QPointF sceneOf(QPointF viewport) const;
  ink::InkView view() const;

  ink::InkController& ink_;
  QAbstractScrollArea& area_;
  // The viewport as it was handed over: its events still come while the text field is being
  // destroyed, when the field may no longer be asked for it.
  QPointer<QWidget> viewport_;
  ink::InkLayer layer_;
  bool drawing_ = false;
  size_t countAtDown_ = 0;
};

}  // namespace hz::document
