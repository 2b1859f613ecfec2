/*
 * Keeps two stacks of text steps for one topic, where the newest undo entry is the text the editor
 * last recorded or loaded. Opening a topic seeds the undo stack, typing adds or replaces its
 * newest entry, and undo and redo move entries between the stacks and load the one that ends on
 * top. Nothing is recorded until editingChanged has taken a topic's id.
 */
#include "mindmap/editor_page/map_text_history.h"

#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/canvas/node_text_editor.h"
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

MapTextHistory::MapTextHistory(const MapPageContext& page, PageSide side)
    : page_(page), side_(std::move(side)), clock_(steadyClock()) {}

void MapTextHistory::editingChanged() {
  const QString id = page_.selection.editingId();
  // Repeated signals for the same topic must not wipe its steps.
  if (id == nodeId_ || !page_.canvas) return;
  nodeId_ = id;
  undo_.clear();
  redo_.clear();
  lastStep_.reset();
  if (id.isEmpty()) return;
  const RavelNode* node = page_.document().findNode(id);
  atStart_ = node ? node->text : QString();
  undo_.push_back({atStart_, static_cast<int>(page_.canvas->textController().text().size())});
  if (side_.started) side_.started();
}

void MapTextHistory::record() {
  if (applying_ || nodeId_.isEmpty() || !page_.canvas) return;
  const QString markup = page_.canvas->textController().markdownText();
  // Moving only the caret makes no step and leaves the redo steps alone.
  if (!undo_.empty() && undo_.back().markup == markup) return;
  const int caret = page_.canvas->textController().selection().extentOffset;
  const std::int64_t now = clock_();
  // The time runs from the previous keystroke: typing at 0, 900 and 1800 ms stays one step. The
  // size check keeps the starting text from being overwritten.
  if (undo_.size() > 1 && lastStep_ && now - *lastStep_ < kBurstMs) undo_.back() = {markup, caret};
  else undo_.push_back({markup, caret});
  lastStep_ = now;
  redo_.clear();
  if (side_.stepRecorded) side_.stepRecorded();
}

void MapTextHistory::recordApart() {
  lastStep_.reset();
  record();
}

void MapTextHistory::load(const Step& step) {
  MindMapCanvas& canvas = *page_.canvas;
  auto& controller = canvas.textController();
  // Stops record from taking the loaded text as new typing, which would clear the redo steps.
  applying_ = true;
  controller.setMarkdownText(step.markup);
  const int length = static_cast<int>(controller.text().size());
  controller.setSelection(richtext::TextSelection::collapsed(std::clamp(step.caret, 0, length)));
  if (RavelNode* n = page_.document().findNode(nodeId_)) n->text = controller.markdownText();
  if (NodeTextEditor* editor = canvas.editor()) editor->reloadFromController();
  canvas.documentChanged();
  applying_ = false;
  // The next keystroke must add a step, not replace the one just loaded.
  lastStep_.reset();
  if (side_.stepLoaded) side_.stepLoaded();
}

bool MapTextHistory::undo() {
  if (nodeId_.isEmpty() || page_.selection.editingId().isEmpty() || !page_.canvas) return false;
  const QString markup = page_.canvas->textController().markdownText();
  // Text typed back to its start also ends the edit, even with steps left.
  if (markup == atStart_ || undo_.size() <= 1) {
    page_.finishEditing();
    page_.state.undo();
    return true;
  }
  redo_.push_back(std::move(undo_.back()));
  undo_.pop_back();
  load(undo_.back());
  return true;
}

bool MapTextHistory::redo() {
  if (nodeId_.isEmpty() || page_.selection.editingId().isEmpty() || !page_.canvas) return false;
  if (redo_.empty()) {
    page_.finishEditing();
    page_.state.redo();
    return true;
  }
  undo_.push_back(std::move(redo_.back()));
  redo_.pop_back();
  load(undo_.back());
  return true;
}

}  // namespace hz::mindmap
