#pragma once

// Edits applied in a burst (live study cards): each stays its own undo step, but the map is
// laid out and the chrome, the side panel and the compact dock are refreshed once, when the
// last batch ends. Batches nest: the outermost end counts.
#include "mindmap/editor_page/map_page_context.h"

#include <functional>

namespace hz::mindmap {

class MapChangeBatches {
 public:
  // What of the page waits for the end of a batch.
  struct PageSide {
    std::function<void()> refreshPanel;
    std::function<void()> updateChrome;
    // Whatever else refreshes once at the end (the compact dock).
    std::function<void()> ended;
  };
  MapChangeBatches(const MapPageContext& page, PageSide side);

  void begin();
  void end();
  bool isOpen() const { return depth_ > 0; }
  // The count of open batches, read by the parts that hold their own refreshes.
  const int& depth() const { return depth_; }
  // The chrome follows now, or once when the open batch ends.
  void chromeChanged();
  // The side panel waits for the end of an open batch; false when none is open.
  bool holdPanel();

 private:
  const MapPageContext& page_;
  PageSide side_;
  int depth_ = 0;
  bool chromePending_ = false;
  bool panelPending_ = false;
};

}  // namespace hz::mindmap
