#pragma once

// The text history of the topic being typed: its text at each step, newest last. Undo and
// redo walk these steps before the document's own history; when they are spent, the edit
// ends and the document takes one step. Keystrokes in one burst (less than a second apart)
// are one step; the text at the start of the edit stays a step of its own.
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace hz::mindmap {

class MapDocumentEditing;

class MapTextHistory : public QObject {
  Q_OBJECT
 public:
  // Milliseconds of a steady clock; the page's is the monotonic one.
  using Clock = std::function<std::int64_t()>;

  explicit MapTextHistory(MapDocumentEditing& editing);
  // The clock that tells keystrokes of one burst from the next (tests give one of their own).
  void setClock(Clock clock) { clock_ = std::move(clock); }

  // The topic field opened or closed: a new topic starts a history of its own.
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

 Q_SIGNALS:
  // A keystroke's step: only the undo and redo buttons can change.
  void stepRecorded();
  // A step was put into the typed text: its field shows it and the map follows (while the
  // step is being loaded, so that the field's echo records nothing).
  void textLoaded();
  // A step was taken back or forth: the whole chrome follows.
  void stepLoaded();
  // A new edit started its own history.
  void started();

 private:
  struct Step {
    QString markup;
    int caret = 0;
  };
  void load(const Step& step);

  MapDocumentEditing& editing_;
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
