#pragma once

// The page's ribbon under the title bar, with the commands only the ribbon starts: the ink
// tools, the view's levels and zoom, zen mode, the canvas grid and colour. Every button runs a
// command of the page's scope, so a read-only page refuses them where commands are checked.
#include "editing/ui/editor_module.h"
#include "mindmap/page_modules/map_page_context.h"

#include <QObject>


namespace hz::mindmap {

class MindMapRibbon;
class MapAnnotationCards;
class MapLearningCommands;
class MapOutlineModule;
class MapStyleCommands;
class MapStyleSide;

class MapRibbonPart : public QObject, public editing::EditorModule {
 public:
  struct Context {
    const MapPageContext& page;
    // The learning buttons' captions and the pomodoro's time.
    MapLearningCommands& learning;
    // The canvas grid and colour.
    MapStyleCommands& style;
    // The table being edited: its commands are the table tab's.
    MapAnnotationCards& cards;
    // The property pane's caption.
    MapStyleSide& styleSide;
    // The view's expansion changed: the outline follows.
    MapOutlineModule& outline;
  };
  explicit MapRibbonPart(Context context);

  // The ribbon, for the frame's toolbar row; `styleRow`: the row of style controls that leads
  // its home tab.
  MindMapRibbon* build(QWidget* styleRow);
  void addCommands(engine::CommandScope& scope) override;
  // The ribbon's buttons run the page's commands.
  void showCommands(const engine::CommandScope& scope) override;
  // Shown on a wide window outside zen mode; the style row is the lead of its home tab.
  MindMapRibbon* ribbon() const { return ribbon_; }
  // A chrome button's caption that follows the map (the grid, the canvas colour, the pane).
  QString caption(const QString& id) const;
  // The canvas colours under the ribbon's button.
  void showCanvasColorMenu();

 private:
  const MapPageContext& page_;
  Context context_;
  MindMapRibbon* ribbon_ = nullptr;
  bool bound_ = false;
};

}  // namespace hz::mindmap
