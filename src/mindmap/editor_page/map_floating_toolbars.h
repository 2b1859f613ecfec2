#pragma once

// The floating toolbars at the top of the canvas: one for the selected relationship line
// (style, arrows, curve, colour, delete, close) and, in the desktop layout, one for a
// selection of several topics (summary, numbering, clearing, leaving the selection). Both are
// filled afresh whenever the selection or the document changes.
#include "mindmap/editor_page/map_page_context.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace hz::mindmap {

class MindMapSelectionToolbar;
struct RavelConnection;
enum class NumberingStyle;

class MapFloatingToolbars : public QObject {
 public:
  // `number`: numbers the selected topics; `moreNumbering`: the further styles under an anchor.
  MapFloatingToolbars(const MapPageContext& page, std::function<void(NumberingStyle)> number,
                      std::function<void(QWidget* anchor)> moreNumbering);

  // The toolbars over the canvas, hidden until they have something to show.
  void build();
  void buildCommands();
  void update();
  // Centred at the top of the canvas, one under the other.
  void place();
  MindMapSelectionToolbar* lineToolbar() const;
  MindMapSelectionToolbar* multiSelectionToolbar() const;

 private:
  // One undo step on the selected relationship line.
  void editSelectedConnection(const std::function<void(RavelConnection&)>& change);

  const MapPageContext& page_;
  std::function<void(NumberingStyle)> number_;
  std::function<void(QWidget*)> moreNumbering_;
  QPointer<MindMapSelectionToolbar> lineBar_;
  QPointer<MindMapSelectionToolbar> multiBar_;
  bool queued_ = false;
};

}  // namespace hz::mindmap
