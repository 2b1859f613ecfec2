#pragma once

// The floating toolbars at the top of the canvas: one for the selected relationship line
// (style, arrows, curve, colour, delete, close) and, in the desktop layout, one for a
// selection of several topics (summary, numbering, clearing, leaving the selection). Both are
// filled afresh whenever the selection or the document changes.
#include "editing/ui/editor_module.h"
#include "mindmap/page_modules/map_page_context.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace hz::mindmap {

class MapEditCommands;
class MapMenus;
class MapOutlineModule;
class MindMapSelectionToolbar;
struct RavelConnection;
enum class NumberingStyle;

class MapFloatingToolbars : public QObject, public editing::EditorModule {
 public:
  struct Context {
    const MapPageContext& page;
    // Numbers the selected topics.
    MapEditCommands& edits;
    // The further numbering styles under the toolbar's button.
    MapMenus& menus;
    // The outline beside the canvas changes its width.
    MapOutlineModule& outline;
  };
  // The toolbars over the canvas, hidden until they have something to show.
  explicit MapFloatingToolbars(Context context);

  void addCommands(engine::CommandScope& scope) override;
  void update();
  // Centred at the top of the canvas, one under the other.
  void place();
  MindMapSelectionToolbar* lineToolbar() const;
  MindMapSelectionToolbar* multiSelectionToolbar() const;

 private:
  // One undo step on the selected relationship line.
  void editSelectedConnection(const std::function<void(RavelConnection&)>& change);

  const MapPageContext& page_;
  MapEditCommands& edits_;
  MapMenus& menus_;
  QPointer<MindMapSelectionToolbar> lineBar_;
  QPointer<MindMapSelectionToolbar> multiBar_;
  bool queued_ = false;
};

}  // namespace hz::mindmap
