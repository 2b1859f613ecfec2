#pragma once

// Edits applied in a burst (live study cards): each stays its own undo step, but the map is
// laid out and the chrome, the side panel and the compact dock are refreshed once, when the
// last batch ends. Batches nest: the outermost end counts.
#include <QObject>

namespace hz::mindmap {

class MapChangeBatches : public QObject {
  Q_OBJECT
 public:
  void begin();
  void end();
  bool isOpen() const { return depth_ > 0; }
  // The count of open batches, read by the parts that hold their own refreshes.
  const int& depth() const { return depth_; }
  // The chrome follows now, or once when the open batch ends.
  void chromeChanged();
  // The side panel waits for the end of an open batch; false when none is open.
  bool holdPanel();

 Q_SIGNALS:
  // The first batch opened (the canvas holds its layout), and the last one is closing (it
  // lays the map out again).
  void began();
  void ending();
  // What waited for the end: the side panel, then the chrome, then whatever else refreshes
  // once at the end (the compact dock).
  void panelDue();
  void chromeDue();
  void ended();

 private:
  int depth_ = 0;
  bool chromePending_ = false;
  bool panelPending_ = false;
};

}  // namespace hz::mindmap
