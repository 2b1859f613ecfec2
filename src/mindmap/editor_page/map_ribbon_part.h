#pragma once

// The page's ribbon under the title bar, with the commands only the ribbon starts: the ink
// tools, the view's levels and zoom, zen mode, the canvas grid and colour. Every button runs a
// command of the page's scope, so a read-only page refuses them where commands are checked.
#include "mindmap/editor_page/map_page_context.h"

#include <QObject>

#include <functional>

class QVBoxLayout;

namespace hz::mindmap {

class MindMapRibbon;
class MapLearningCommands;
class MapStyleCommands;

class MapRibbonPart : public QObject {
 public:
  // What of the page the ribbon uses beside the context.
  struct PageSide {
    // Zen mode, the page's own field, and its switch.
    const bool& zenMode;
    std::function<void(bool on)> setZenMode;
    // The table being edited (its commands are the table tab's), and the end of its editing.
    std::function<QWidget*()> tableEditor;
    std::function<void()> finishEditingAnnotation;
    std::function<bool()> propertyPaneShown;
    // The view's expansion changed (the outline follows).
    std::function<void()> expansionChanged;
  };
  MapRibbonPart(const MapPageContext& page, MapLearningCommands& learning, MapStyleCommands& style, PageSide side);

  // `styleRow`: the row of style controls that leads the home tab.
  void build(QVBoxLayout* column, QWidget* styleRow);
  void buildCommands();
  // Shown on a wide window outside zen mode; the style row is the lead of its home tab.
  MindMapRibbon* ribbon() const { return ribbon_; }
  // A chrome button's caption that follows the map (the grid, the canvas colour, the pane).
  QString caption(const QString& id) const;
  // The canvas colours under the ribbon's button.
  void showCanvasColorMenu();

 private:
  const MapPageContext& page_;
  MapLearningCommands& learning_;
  MapStyleCommands& style_;
  PageSide side_;
  MindMapRibbon* ribbon_ = nullptr;
};

}  // namespace hz::mindmap
