#pragma once

// The page's compact chrome for a narrow window (the bottom toolbars and the docked panel),
// bound to the page's commands, with the title bar's "更多操作" menu and the few commands only
// it starts: whole-topic styles, selecting the siblings, leaving multi-selection, starting or
// ending the typing of a topic, the bookmark and the colour schemes.
#include "base/task.h"
#include "editing/ui/editor_module.h"
#include "mindmap/page_modules/map_page_context.h"

#include <QObject>

class QAbstractButton;

namespace hz::seams { struct MindMapEditorParams; }

namespace hz::mindmap {

class MindMapCompactChrome;
class MapEditCommands;
class MapRibbonPart;
class MapStyleSide;

class MapCompactPart : public QObject, public editing::EditorModule {
 public:
  struct Context {
    const MapPageContext& page;
    // The bookmark as the opener keeps it, and the page's colour scheme.
    const seams::MindMapEditorParams& params;
    // The chrome buttons' captions that follow the map.
    const MapRibbonPart& ribbon;
    // Starting the typing of a topic.
    MapEditCommands& edits;
    // The map's theme colour.
    MapStyleSide& styleSide;
  };
  explicit MapCompactPart(Context context);

  // The chrome of a narrow window, for the frame's dock (hidden on a wide one).
  MindMapCompactChrome* build();
  void addCommands(engine::CommandScope& scope) override;
  // Its buttons run the page's commands.
  void showCommands(const engine::CommandScope& scope) override;
  MindMapCompactChrome* chrome() const { return compact_; }
  // The title bar's "更多操作" menu under its button.
  void showMoreMenu(QAbstractButton* button);
  base::Task<> toggleFavorite();
  // The map's bookmark as the more menu shows it.
  bool isFavorite() const { return favorite_; }

 private:
  // The last change batch ended: buttons held back are made now.
  void batchEnded();

  const MapPageContext& page_;
  Context context_;
  MindMapCompactChrome* compact_ = nullptr;
  bool pending_ = false;
  bool favorite_ = false;
  bool bound_ = false;
};

}  // namespace hz::mindmap
