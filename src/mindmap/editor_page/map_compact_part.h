#pragma once

// The page's compact chrome for a narrow window (the bottom toolbars and the docked panel),
// bound to the page's commands, with the title bar's "更多操作" menu and the few commands only
// it starts: whole-topic styles, selecting the siblings, leaving multi-selection, starting or
// ending the typing of a topic, the bookmark and the colour schemes.
#include "base/task.h"
#include "mindmap/editor_page/map_page_context.h"

#include <QObject>

#include <functional>

class QAbstractButton;
class QVBoxLayout;

namespace hz::seams { struct MindMapEditorParams; }

namespace hz::mindmap {

class MindMapCompactChrome;

class MapCompactPart : public QObject {
 public:
  // What of the page the part uses beside the context.
  struct PageSide {
    // Open change batches: the part's buttons are made once, when the last one ends.
    const int& changeBatches;
    // A chrome button's caption that follows the map.
    std::function<QString(const QString& id)> caption;
    std::function<void(const QString& nodeId)> startEditing;
    // The map's theme colour (no undo step).
    std::function<void(Argb argb)> setThemeColor;
  };
  MapCompactPart(const MapPageContext& page, const seams::MindMapEditorParams& params, PageSide side);

  void build(QVBoxLayout* column);
  void buildCommands();
  MindMapCompactChrome* chrome() const { return compact_; }
  // The title bar's "更多操作" menu under its button.
  void showMoreMenu(QAbstractButton* button);
  // The last change batch ended: buttons held back are made now.
  void batchEnded();
  base::Task<> toggleFavorite();
  // The map's bookmark as the more menu shows it.
  bool isFavorite() const { return favorite_; }

 private:
  const MapPageContext& page_;
  const seams::MindMapEditorParams& params_;
  PageSide side_;
  MindMapCompactChrome* compact_ = nullptr;
  bool pending_ = false;
  bool favorite_ = false;
};

}  // namespace hz::mindmap
