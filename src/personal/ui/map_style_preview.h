#pragma once

#include "mindmap/model/mind_map_layout.h"

#include <QColor>
#include <QWidget>

namespace hz::personal {

// The small map of the preferences page: a central topic and two branches in the default
// layout and the default colour, redrawn at once when either changes.
class MapStylePreview : public QWidget {
  Q_OBJECT
 public:
  explicit MapStylePreview(QWidget* parent = nullptr);
  void setLayoutKind(mindmap::MindMapLayout layout);
  void setColour(QColor colour);
  mindmap::MindMapLayout layoutKind() const { return layout_; }
  QColor colour() const { return colour_; }
  QSize sizeHint() const override { return {320, 150}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  mindmap::MindMapLayout layout_ = mindmap::MindMapLayout::treeRight;
  QColor colour_;
};

}  // namespace hz::personal
