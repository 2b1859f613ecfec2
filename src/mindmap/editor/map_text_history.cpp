/*
 * Keeps the typed topic's texts in two stacks: the back of undo_ is the text now in the field,
 * redo_ holds what was taken back. Opening a topic seeds undo_ with its starting text, record()
 * adds to it, and undo() and redo() move one entry across and load the new back. When no entry is
 * left to move, they end the edit first and then step the document's history.
 */
#include "mindmap/editor/map_text_history.h"

#include "mindmap/editor/map_document_editing.h"
#include "richtext/core/markdown_color_text_editing_controller.h"

#include <QElapsedTimer>

#include <algorithm>
#include <utility>

namespace hz::mindmap {

namespace {
// Keystrokes closer than this are one step.
constexpr std::int64_t kBurstMs = 1000;

MapTextHistory::Clock steadyClock() {
  return [timer = [] {
            QElapsedTimer t;
            t.start();
            return t;
          }()] { return static_cast<std::int64_t>(timer.elapsed()); };
}
}  // namespace

MapTextHistory::MapTextHistory(MapDocumentEditing& editing) : editing_(editing), clock_(steadyClock()) {}

void MapTextHistory::editingChanged() {
  const QString id = editing_.selection().editingId();
  MapTypedFields* fields = editing_.fields();
  // The same topic reported again must not wipe its steps.
  if (id == nodeId_ || !fields) return;
  nodeId_ = id;
  undo_.clear();
  redo_.clear();
  lastStep_.reset();
  if (id.isEmpty()) return;
  const RavelNode* node = editing_.document().findNode(id);
  atStart_ = node ? node->text : QString();
  undo_.push_back({atStart_, static_cast<int>(fields->topicText().text().size())});
  Q_EMIT started();
}

void MapTextHistory::record() {
  MapTypedFields* fields = editing_.fields();
  if (applying_ || nodeId_.isEmpty() || !fields) return;
  const QString markup = fields->topicText().markdownText();
  if (!undo_.empty() && undo_.back().markup == markup) return;
  const int caret = fields->topicText().selection().extentOffset;
  const std::int64_t now = clock_();
  // The size test keeps the starting text from being overwritten. Each keystroke moves lastStep_
  // on, so keys at 0, 600 and 1400 ms make one step, while a gap of exactly 1000 ms starts
  // another.
  if (undo_.size() > 1 && lastStep_ && now - *lastStep_ < kBurstMs) undo_.back() = {markup, caret};
  else undo_.push_back({markup, caret});
  lastStep_ = now;
  redo_.clear();
  Q_EMIT stepRecorded();
}

void MapTextHistory::recordApart() {
  // With no last time, record() cannot merge into the step before.
  lastStep_.reset();
  record();
}

void MapTextHistory::load(const Step& step) {
  auto& controller = editing_.fields()->topicText();
  // While this is set record() returns at once, so undo_, which `step` refers into, stays
  // unchanged by it.
  applying_ = true;
  controller.setMarkdownText(step.markup);
  const int length = static_cast<int>(controller.text().size());
  controller.setSelection(richtext::TextSelection::collapsed(std::clamp(step.caret, 0, length)));
  if (RavelNode* n = editing_.document().findNode(nodeId_)) n->text = controller.markdownText();
  Q_EMIT textLoaded();
  applying_ = false;
  // Otherwise a key typed soon after would overwrite the step just loaded.
  lastStep_.reset();
  Q_EMIT stepLoaded();
}

bool MapTextHistory::undo() {
  MapTypedFields* fields = editing_.fields();
  if (nodeId_.isEmpty() || editing_.selection().editingId().isEmpty() || !fields) return false;
  const QString markup = fields->topicText().markdownText();
  // Text typed and then deleted again counts as spent too, even with steps left in undo_.
  if (markup == atStart_ || undo_.size() <= 1) {
    editing_.finishEditing();
    editing_.state().undo();
    return true;
  }
  redo_.push_back(std::move(undo_.back()));
  undo_.pop_back();
  load(undo_.back());
  return true;
}

bool MapTextHistory::redo() {
  if (nodeId_.isEmpty() || editing_.selection().editingId().isEmpty() || !editing_.fields()) return false;
  if (redo_.empty()) {
    editing_.finishEditing();
    editing_.state().redo();
    return true;
  }
  undo_.push_back(std::move(redo_.back()));
  redo_.pop_back();
  load(undo_.back());
  return true;
}

}  // namespace hz::mindmap
