#pragma once

#include "editing/core/selection_owner.h"
#include "mindmap/model/mind_map_document.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace hz::mindmap {

// A copy of the document's selection (its `editing::SelectionOwner`) that the tree rules
// and the adding commands take in and change: the current topic (target of single-topic
// commands) and every selected id in the order it was selected. It holds ids, not topics, so
// it survives any edit; ids that no longer name a topic are skipped by the views. Nothing
// here changes the document.
class EditorSelection {
 public:
  // The owner's selection now.
  static EditorSelection of(const editing::SelectionOwner& owner);

  // The current topic's id; empty when there is none.
  const QString& currentId() const { return current_; }
  const QStringList& ids() const { return ids_; }
  bool contains(const QString& id) const { return ids_.contains(id); }
  bool isEmpty() const { return ids_.isEmpty() && current_.isEmpty(); }
  // The current topic, looked up now; none when it is gone.
  RavelNode* current(MindMapDocument& doc) const;
  const RavelNode* current(const MindMapDocument& doc) const;

  // Taps add and remove topics instead of replacing the selection.
  bool multiSelectMode() const { return multiSelect_; }
  void setMultiSelectMode(bool on) { multiSelect_ = on; }

  // The topic alone, and current.
  void selectSingle(const QString& id);
  // Another current topic (empty: none), the selected ids unchanged.
  void setCurrent(const QString& id) { current_ = id; }
  void clear();
  // Drops the topic; when it was current, the last remaining id becomes current.
  void deselect(const QString& id);
  // Removes a selected topic (the last remaining id becomes current, whichever was) or adds
  // one (it becomes current).
  void toggle(const QString& id);
  // Every topic, folded ones included: the main tree, the floating trees, the summary
  // topics, each in pre-order; the root becomes current. The number of ids selected.
  int selectAll(const MindMapDocument& doc);

  enum class SiblingOutcome { nothing, rootHasNone, selected };
  struct Siblings {
    SiblingOutcome outcome = SiblingOutcome::nothing;
    int count = 0;
  };
  // All children of the current topic's parent (multi-select mode switched on, the current
  // topic kept). The root has no siblings; floating roots and summary topics have no parent.
  Siblings selectSiblings(const MindMapDocument& doc);

  // Sets the selection a marquee gives; false when it holds the same ids already.
  bool setMarqueeSelection(const QStringList& ids);

  // The selected topics none of whose ancestors is selected, in selection order; else the
  // current topic alone. Commands that move or wrap whole branches act on these.
  std::vector<RavelNode*> topLevel(MindMapDocument& doc) const;
  // Every selected topic in selection order; the current topic alone when none is found.
  std::vector<RavelNode*> all(MindMapDocument& doc) const;

 private:
  QString current_;
  QStringList ids_;
  bool multiSelect_ = false;
};

// The notices of selecting all topics and all siblings.
QString selectAllMessage(int count);
QString selectSiblingsMessage(const EditorSelection::Siblings& siblings);

}  // namespace hz::mindmap
