#pragma once

// The text history of the topic being typed: its text at each step, newest last. Undo and
// redo walk these steps before the document's own history; when they are spent, the edit
// ends and the document takes one step. Keystrokes in one burst (less than a second apart)
// are one step; the text at the start of the edit stays a step of its own.
#include "mindmap/editor_page/map_page_context.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <utility>
#include <optional>
#include <vector>

namespace hz::mindmap {

class MapTextHistory {
 public:
  // What of the page the history uses beside the context.
  struct PageSide {
    // A keystroke's step: only the undo and redo buttons can change.
    std::function<void()> stepRecorded;
    // A step was taken back or forth: the whole chrome follows.
    std::function<void()> stepLoaded;
    // A new edit started its own history.
    std::function<void()> started;
  };
  // Milliseconds of a steady clock; the page's is the monotonic one.
  using Clock = std::function<std::int64_t()>;

  MapTextHistory(const MapPageContext& page, PageSide side);
  // The clock that tells keystrokes of one burst from the next (tests give one of their own).
  void setClock(Clock clock) { clock_ = std::move(clock); }

  // The canvas opened or closed a topic's editor: a new topic starts a history of its own.
  void editingChanged();
  // The typed topic's text as it now stands, merged into the step of a burst.
  void record();
  // The same as a step of its own (a format applied from a toolbar).
  void recordApart();
  // One step back or forth inside the typed topic, or when that is spent the end of the edit
  // and one document step. False when no topic is being typed.
  bool undo();
  bool redo();
  // A step of the typed text to take back or forth.
  bool canUndo() const { return !nodeId_.isEmpty() && undo_.size() > 1; }
  bool canRedo() const { return !redo_.empty(); }
  // The topic whose text the history holds; empty: none.
  const QString& nodeId() const { return nodeId_; }

 private:
  struct Step {
    QString markup;
    int caret = 0;
  };
  void load(const Step& step);

  const MapPageContext& page_;
  PageSide side_;
  Clock clock_;
  QString nodeId_;
  QString atStart_;
  std::vector<Step> undo_;
  std::vector<Step> redo_;
  // When the last keystroke's step was written; none: the next one starts a step.
  std::optional<std::int64_t> lastStep_;
  bool applying_ = false;
};

}  // namespace hz::mindmap
