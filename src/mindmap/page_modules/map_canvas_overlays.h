#pragma once

// Over the canvas: the action pill at the selected topic (when the preference asks for it)
// and zen mode's exit button. Each button runs a command of the page.
#include "editing/ui/editor_module.h"
#include "mindmap/page_modules/map_page_context.h"

#include <QObject>
#include <QPointer>

namespace hz::mindmap {

class MapFramePart;
class MindMapPreferencesService;
class MindMapSelectionToolbar;

class MapCanvasOverlays : public QObject, public editing::EditorModule {
 public:
  struct Context {
    const MapPageContext& page;
    // Zen mode and the bar the overlays follow.
    const MapFramePart& frame;
    // Whether the pill shows (never without).
    MindMapPreferencesService* prefs = nullptr;
  };
  explicit MapCanvasOverlays(Context context);

  // Shows, fills and places them as the selection, the view and zen mode now ask.
  void update();
  // The keys are bound: the pill names them from now on.
  void showCommands(const engine::CommandScope& scope) override;
  MindMapSelectionToolbar* actionPill() const;
  MindMapSelectionToolbar* zenExitButton() const;

 private:
  bool pillWanted() const;
  void placePill();

  const MapPageContext& page_;
  const MapFramePart& frame_;
  MindMapPreferencesService* prefs_;
  bool keysShown_ = false;
  QPointer<MindMapSelectionToolbar> pill_;
  QPointer<MindMapSelectionToolbar> zenExit_;
  QString pillNodeId_;
};

}  // namespace hz::mindmap
