#pragma once

#include "editing/core/snapshot_history.h"
#include "extensions/core/extension_item.h"
#include "workflow/workflow_definition.h"

#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace hz::automation {

// What an edit tells the user; the page shows it as a toast of that kind.
struct GraphMessage {
  enum class Kind { neutral, success, info, error };
  Kind kind = Kind::neutral;
  QString text;
  friend bool operator==(const GraphMessage&, const GraphMessage&) = default;
};

// The automation being edited: its identity and its graph. Immutable once recorded.
struct AutomationDocument {
  QString workflowId;
  QString workflowName;
  QString workflowDesc;
  bool isOfficialTemplate = false;
  std::optional<QString> basedOn;
  std::vector<WorkflowNode> nodes;
  std::vector<WorkflowConnection> connections;
  std::optional<QString> selectedNodeId;
  // The edit that led to this state ("删除「闪卡复习」").
  QString label;
};

// The canvas editor's graph without any widget: blocks and links with the selection, the
// pending link, the clipboard and the history. Every edit records one undo step (a whole
// document snapshot); a drag records one step when it ends.
class AutomationGraph {
 public:
  static constexpr double kCardWidth = 220.0;
  static constexpr double kCardHeight = 110.0;
  static constexpr int kUndoLimit = 30;

  // Milliseconds since the epoch; new block ids are made from it.
  using Clock = std::function<qint64()>;
  explicit AutomationGraph(Clock nowMillis = {});

  // ---- Loading and saving
  // The two-block graph a definition without blocks opens with.
  static std::vector<WorkflowNode> defaultNodes();
  static std::vector<WorkflowConnection> defaultConnections();
  // Opens `item` as a fresh history; what is opened counts as saved.
  void open(const extensions::ExtensionItem& item);
  // Loads another automation (a template) as one undo step.
  GraphMessage loadTemplate(const extensions::ExtensionItem& item);
  // The item a save stores, and its id.
  extensions::ExtensionItem itemToSave() const;
  // The transient item a test run executes.
  extensions::ExtensionItem itemToRun() const;
  // After the item from itemToSave() was stored under `savedId`.
  GraphMessage markSaved(const QString& savedId, bool wasTemplate);
  bool hasUnsavedChanges() const;

  // ---- Reading
  const AutomationDocument& document() const { return doc_; }
  const std::vector<WorkflowNode>& nodes() const { return doc_.nodes; }
  const std::vector<WorkflowConnection>& connections() const { return doc_.connections; }
  const WorkflowNode* find(const QString& id) const;
  const std::optional<QString>& selectedNodeId() const { return doc_.selectedNodeId; }
  const std::optional<QString>& linkSourceNodeId() const { return linkSource_; }
  const std::optional<WorkflowNode>& clipboard() const { return clipboard_; }
  // True when a link from `from` to `to` would close a cycle (or is a self-link).
  bool wouldCloseCycle(const QString& from, const QString& to) const;
  // Grows with every change of the document (edits, undo, redo, selection), for repaints.
  quint64 revision() const { return revision_; }

  // ---- Edits (each records one undo step unless it changes nothing)
  // A copy of a library block with a new id, placed after the last one or right of
  // `connectFrom` and linked from it (a source no longer on the canvas is ignored).
  // With `visible` (the canvas area the user sees, in canvas units) the card goes to the free
  // place nearest to that one inside it, clear of the other cards.
  GraphMessage addBlock(const WorkflowNode& templateBlock, const std::optional<QString>& connectFrom,
                        const std::optional<QRectF>& visible = std::nullopt);
  // A drag: the block follows the pointer at any zoom; one undo step when the drag ends.
  void moveBy(const QString& id, double dx, double dy, double scale);
  void endMove();
  // Taps and ports of the cards.
  std::optional<GraphMessage> tapNode(const QString& id);
  void startLink(const QString& id);
  void cancelLink() { linkSource_.reset(); }
  GraphMessage removeNode(const QString& id);
  std::optional<GraphMessage> deleteSelected();
  // The messages name the paste key and the copy key as the page binds them (empty: none).
  GraphMessage copySelected(const QString& pasteKey);
  GraphMessage paste(const QString& copyKey);
  // The inspector's edited block replaces the one with its id.
  std::optional<GraphMessage> replaceNode(const WorkflowNode& node);
  std::optional<GraphMessage> autoLayout();
  bool rename(const QString& name);

  // ---- Selection (not an edit)
  void select(const std::optional<QString>& id);
  void clearSelectionAndLink();
  std::optional<GraphMessage> selectFirst();

  // ---- History
  GraphMessage undo();
  GraphMessage redo();
  bool canUndo() const { return history_.canUndo(); }
  bool canRedo() const { return history_.canRedo(); }

  // The automatic layout's positions alone: block id → (x, y), in the new list order.
  static std::vector<WorkflowNode> layoutColumns(const std::vector<WorkflowNode>& nodes,
                                                 const std::vector<WorkflowConnection>& connections);

 private:
  QString newNodeId();
  void record(QString label);
  void show(const AutomationDocument& state);
  void dropDanglingRefs();
  void eraseNode(const QString& id);

  Clock now_;
  AutomationDocument doc_;
  // Holds the opening state beside the last 30, so 30 undos are possible.
  editing::SnapshotHistory<AutomationDocument> history_{kUndoLimit};
  std::optional<QString> linkSource_;
  std::optional<WorkflowNode> clipboard_;
  std::optional<QString> moving_;  // the block of a drag in progress
  quint64 revision_ = 0;
};

}  // namespace hz::automation
