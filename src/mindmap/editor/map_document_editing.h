#pragma once

// The open map's edits, UI-free: the one entry every change runs through (one command, one
// undo step), the undo and redo that walk the text being typed before the document's history,
// the topics an add makes, the bursts of changes that refresh once, and the document as the
// editing frame's session sees it. Commands, the page's modules and the map's operations call
// it alike; the page shows what it says.
#include "editing/core/edited_document.h"
#include "kit/core/toast_kind.h"
#include "mindmap/editor/edit_outcome.h"
#include "mindmap/editor/editor_add_commands.h"
#include "mindmap/editor/editor_document_state.h"
#include "mindmap/editor/map_change_batches.h"
#include "mindmap/editor/map_text_history.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

namespace hz::editing {
class DocumentSession;
class SelectionOwner;
}  // namespace hz::editing
namespace hz::richtext { class MarkdownColorTextEditingController; }

namespace hz::mindmap {

// The page's fields where a topic or a card is typed, as the editing core reaches them (the
// canvas hosts them).
class MapTypedFields {
 public:
  virtual ~MapTypedFields() = default;
  // The text of the topic being typed.
  virtual richtext::MarkdownColorTextEditingController& topicText() = 0;
  // Ends the typing of the topic (a changed text is one step), or the editing of a card.
  virtual void finishTopic() = 0;
  virtual void finishCard() = 0;
  // A card is being edited (its text or its table).
  virtual bool editingCard() const = 0;
  // What is typed in a table goes into the document without a step (a card's text is written
  // there at every edit).
  virtual void storeCard() = 0;
  // Undo or redo inside the card being edited; false when no card takes it.
  virtual bool undoInCard() = 0;
  virtual bool redoInCard() = 0;
  // A document step was taken back or forth: the card being edited shows it.
  virtual void cardStepped() = 0;
};

class MapDocumentEditing : public QObject, public editing::EditedDocument {
  Q_OBJECT
 public:
  // `reading`: how the page reads a text it is given (its title, the layout it asks for, the
  // builder of logic sub-maps); the title is the page's until the document names its own.
  MapDocumentEditing(EditorDocumentState& state, editing::SelectionOwner& selection, LoadOptions reading);

  EditorDocumentState& state() { return state_; }
  MindMapDocument& document() { return state_.document(); }
  editing::SelectionOwner& selection() { return selection_; }
  MapTextHistory& textHistory() { return textHistory_; }
  // Edits applied in a burst: each its own step, the chrome refreshed once at the end.
  MapChangeBatches& batches() { return batches_; }

  // --- what it works with
  // The fields being typed; none before the canvas is made and once it is going (nothing is
  // edited then).
  void setFields(MapTypedFields* fields) { fields_ = fields; }
  MapTypedFields* fields() const { return fields_; }
  // The document's session: typing and steps it hears of. None before it is opened.
  void setSession(editing::DocumentSession* session) { session_ = session; }
  // Nothing is edited on a read-only page; a locked map waits for its password.
  void setReadOnly(bool readOnly);
  bool isReadOnly() const { return readOnly_; }
  void setAwaitingPassword(bool awaiting) { awaitingPassword_ = awaiting; }
  bool isAwaitingPassword() const { return awaitingPassword_; }

  // --- edits
  // Runs one editing command on the selection, inside one batch of it: a change is one undo
  // step, topics it removed leave the selection (and the typing), its toast is said and its
  // copied text handed on. Nothing runs on a read-only page.
  EditOutcome apply(const EditCommand& command);
  // An add on the selection inside one batch of it: the topic it made selected, one step.
  // Nothing on a read-only page.
  AddResult addTopic(const AddCommand& add);
  // Records one undo step of the document as it now stands; with a set, only those topics'
  // own fields may have changed.
  void commit(const QSet<QString>* changedTopics = nullptr);
  // The text being typed written into its topic and table, without a step.
  void storeTyping();
  // Ends the typing of a topic.
  void finishEditing();
  // The document changed beside its history (the lock, the sub-map table): no undo step, but
  // the map is changed, its history step recorded and its draft due.
  void changedOutsideHistory();
  // Typing that changed the document beside its history: the draft is due.
  void recordTyping();
  // A whole other document in place of the open one (a new map, an opened file, an import);
  // it keeps its own title, else takes the page's. Not stored yet unless `savedIntoNote`.
  void replaceDocument(MindMapDocument doc, bool savedIntoNote);

  // The topic an add just made and opened for typing, and the topic selected before it, until
  // another step stands over the add.
  void markFresh(QString topic, QString selectedBefore);
  std::pair<QString, QString> takeFresh();

  // --- history: the card being edited, then the text being typed, then the document
  void undo();
  void redo();
  bool canUndo() const;
  bool canRedo() const;

  // The title bar, the save status and the style row follow the document now.
  void updateChrome() { Q_EMIT chromeDue(); }

  // --- the document as the editing frame sees it
  QString recordedText() override;
  QString liveText() override;
  bool isModified() const override { return state_.isModified(); }
  void markSaved(const QString& savedText) override;
  void flushPendingText(bool finish) override;
  bool isEditingText() const override;
  // A crash draft as unsaved work (what was last stored stays the saved version), or a
  // version the store now holds.
  void loadText(const QString& text, editing::LoadedAs as) override;
  QString title() const override { return title_; }
  void setTitle(const QString& title) override;
  QString displayName() const override;
  QString identity() const override;

 Q_SIGNALS:
  // The document changed in place: the canvas follows (before the step is recorded).
  void changedInPlace();
  // What a command has to say, and the plain text it copied for the system clipboard.
  void said(const QString& text, kit::ToastKind kind);
  void copied(const QString& text);
  // The chrome follows the document (once at the end of a burst of changes).
  void chromeDue();
  // A version the store holds was loaded: the view shows the whole of it.
  void storedVersionLoaded();
  void readOnlyChanged(bool readOnly);

 private:
  EditorDocumentState& state_;
  editing::SelectionOwner& selection_;
  MapTypedFields* fields_ = nullptr;
  editing::DocumentSession* session_ = nullptr;
  const LoadOptions reading_;
  QString title_;
  bool readOnly_ = false;
  bool awaitingPassword_ = false;
  QString freshTopic_;
  QString freshTopicFrom_;
  MapChangeBatches batches_;
  MapTextHistory textHistory_;
};

}  // namespace hz::mindmap
