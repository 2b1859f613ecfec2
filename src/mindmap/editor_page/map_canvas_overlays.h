#pragma once

// Over the canvas: the action pill at the selected topic (when the preference asks for it)
// and zen mode's exit button. Each button runs a command of the page.
#include "mindmap/editor_page/map_page_context.h"

#include <QObject>
#include <QPointer>

namespace hz::mindmap {

class MindMapPreferencesService;
class MindMapSelectionToolbar;

class MapCanvasOverlays : public QObject {
 public:
  // `zenMode`: the page's own field; `prefs` says whether the pill shows (never without).
  MapCanvasOverlays(const MapPageContext& page, const bool& zenMode, MindMapPreferencesService* prefs);

  void build();
  // Shows, fills and places them as the selection, the view and zen mode now ask.
  void update();
  // The keys are bound: the pill names them from now on.
  void keysBound();
  MindMapSelectionToolbar* actionPill() const;
  MindMapSelectionToolbar* zenExitButton() const;

 private:
  bool pillWanted() const;
  void placePill();

  const MapPageContext& page_;
  const bool& zenMode_;
  MindMapPreferencesService* prefs_;
  QPointer<MindMapSelectionToolbar> pill_;
  QPointer<MindMapSelectionToolbar> zenExit_;
  QString pillNodeId_;
};

}  // namespace hz::mindmap
