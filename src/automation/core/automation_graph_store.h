#pragma once

// The automation canvas's document as the editing frame stores it. The graph's stored form is
// the item a save stores (its JSON); the store is the extension manager's list of the user's
// own automations, where a saved official template becomes the user's copy of it.
#include "automation/core/automation_graph.h"
#include "base/task.h"
#include "editing/core/document_store.h"
#include "editing/core/edited_document.h"

#include <QObject>
#include <QString>

#include <optional>

namespace hz::extensions { class ExtensionManager; }

namespace hz::automation {

// What the document session asks of the open graph.
class AutomationGraphDocument : public QObject, public editing::EditedDocument {
  Q_OBJECT
 public:
  explicit AutomationGraphDocument(AutomationGraph& graph, QObject* parent = nullptr);

  // The JSON of the item a save of the graph as it stands would store.
  QString recordedText() override { return liveText(); }
  QString liveText() override;
  // The graph's history is not at the stored step, or a block is being dragged.
  bool isModified() const override { return graph_.hasUnsavedChanges(); }
  // The store holds the graph as it stands: the graph takes the stored identity (a template
  // becomes the user's copy) and `saved` tells what to say. A text other than the graph's now
  // (edits made while the save ran) leaves it modified.
  void markSaved(const QString& savedText) override;
  // A drag still running ends as its step.
  void flushPendingText(bool finishEditing) override;
  bool isEditingText() const override { return false; }
  // A draft becomes one step of the history; a stored version opens afresh, as saved.
  void loadText(const QString& text, editing::LoadedAs as) override;
  QString title() const override { return graph_.document().workflowName; }
  void setTitle(const QString& title) override { graph_.rename(title); }
  QString displayName() const override { return graph_.document().workflowName; }
  QString identity() const override { return graph_.document().workflowId; }

 Q_SIGNALS:
  // A save stored the graph; the message says where it went.
  void saved(const hz::automation::GraphMessage& message);

 private:
  AutomationGraph& graph_;
  QString text_;
  quint64 textRevision_ = ~quint64(0);
};

// The user's automations in the extension manager.
class AutomationGraphStore : public editing::DocumentStore {
 public:
  explicit AutomationGraphStore(extensions::ExtensionManager& manager) : manager_(manager) {}
  // Nothing is read back: the canvas opens from the item it is given.
  base::Task<std::optional<QString>> load() override { co_return std::nullopt; }
  // Stores the item the JSON describes as one of the user's own (switching off the official
  // one it is based on); the reason when the text is no item.
  base::Task<std::optional<QString>> save(QString json) override;

 private:
  extensions::ExtensionManager& manager_;
};

}  // namespace hz::automation
