#include "mindmap/editor/map_document_editing.h"

#include "editing/core/document_session.h"
#include "editing/core/selection_owner.h"
#include "mindmap/annotations/annotation_edit.h"
#include "richtext/core/markdown_color_text_editing_controller.h"

#include <stdexcept>
#include <utility>

namespace hz::mindmap {

MapDocumentEditing::MapDocumentEditing(EditorDocumentState& state, editing::SelectionOwner& selection, LoadOptions reading)
    : state_(state), selection_(selection), reading_(std::move(reading)), title_(reading_.title), textHistory_(*this) {
  // A burst of steps refreshes the chrome once, when it ends.
  connect(&state_, &EditorDocumentState::historyChanged, &batches_, &MapChangeBatches::chromeChanged);
  connect(&state_, &EditorDocumentState::committed, this, [this] {
    if (session_) session_->recordHistoryStep();
  });
  connect(&batches_, &MapChangeBatches::chromeDue, this, &MapDocumentEditing::chromeDue);
  connect(&textHistory_, &MapTextHistory::stepLoaded, this, &MapDocumentEditing::chromeDue);
}

void MapDocumentEditing::setReadOnly(bool readOnly) {
  if (readOnly == readOnly_) return;
  // A card being typed is kept before the page turns read-only.
  if (readOnly && fields_) fields_->finishCard();
  readOnly_ = readOnly;
  Q_EMIT readOnlyChanged(readOnly);
}

// --- edits -----------------------------------------------------------------------------------

EditOutcome MapDocumentEditing::apply(const EditCommand& command) {
  if (readOnly_ || !fields_) return EditOutcome::none();
  storeTyping();
  // The command changes the selection while the document is half edited (a typed topic
  // closed, topics gone): its listeners hear of it once, after the step is recorded.
  editing::SelectionOwner::Batch batch(selection_);
  // Text being typed was just written into its topic (or is in a card): the command's own
  // list of changed topics does not cover it.
  const QString typed = selection_.editingId();
  const bool typing = !typed.isEmpty() || fields_->editingCard();
  MindMapDocument& doc = state_.document();
  const EditOutcome outcome = command(doc, selection_);
  // A command lets go of a typed topic it removed; the canvas that hosts the field closes it.
  const bool letGo = selection_.editingId() != typed;
  if (letGo) selection_.setEditingId(typed);
  if (outcome.systemClipboardText) Q_EMIT copied(*outcome.systemClipboardText);
  if (outcome.changed) {
    // A topic the command removed or rewrote cannot stay open for typing.
    if (!typed.isEmpty() && (letGo || !doc.findNode(typed))) finishEditing();
    Q_EMIT changedInPlace();
    commit(outcome.changedTopics && !typing ? &*outcome.changedTopics : nullptr);
  }
  // Nothing may stay selected that the document lacks; a range of a card stays.
  selection_.keepOnly([&doc](const QString& id) { return doc.findNode(id) || findAnnotationHolder(doc, id); });
  if (selection_.primaryId().isEmpty() && !selection_.ids().isEmpty()) selection_.setPrimary(selection_.ids().last());
  if (!outcome.toast.isEmpty()) Q_EMIT said(outcome.toast, outcome.toastKind);
  return outcome;
}

AddResult MapDocumentEditing::addTopic(const AddCommand& add) {
  if (readOnly_ || !fields_) return {};
  // The add selects its topic while the document is half edited: listeners hear of it once
  // its step is recorded.
  editing::SelectionOwner::Batch batch(selection_);
  AddResult result = add(state_.document(), selection_);
  if (!result.changed) return result;
  Q_EMIT changedInPlace();
  commit();
  return result;
}

void MapDocumentEditing::commit(const QSet<QString>* changedTopics) {
  if (readOnly_) return;
  // Another step stands over the add of a fresh topic.
  freshTopic_.clear();
  state_.commit(changedTopics);
  batches_.chromeChanged();
}

void MapDocumentEditing::storeTyping() {
  if (!fields_) return;
  if (!selection_.editingId().isEmpty()) {
    if (RavelNode* n = state_.document().findNode(selection_.editingId())) n->text = fields_->topicText().markdownText();
  }
  fields_->storeCard();
}

void MapDocumentEditing::finishEditing() {
  if (fields_) fields_->finishTopic();
}

void MapDocumentEditing::changedOutsideHistory() {
  // No undo step: the lock or the table is the user's last choice, whatever the history holds.
  state_.changedOutsideHistory();
  if (session_) {
    session_->recordHistoryStep();
    session_->markDraftDirty();
  }
}

void MapDocumentEditing::recordTyping() {
  if (session_) session_->recordTyping();
}

void MapDocumentEditing::replaceDocument(MindMapDocument doc, bool savedIntoNote) {
  if (!selection_.editingId().isEmpty()) finishEditing();
  if (doc.title && !doc.title->trimmed().isEmpty()) title_ = *doc.title;
  else doc.title = title_;
  // An opened file or an import is not in the note yet: it stays modified until saved.
  state_.replaceDocument(std::move(doc), savedIntoNote ? SavedState::saved : SavedState::unsaved);
}

void MapDocumentEditing::markFresh(QString topic, QString selectedBefore) {
  freshTopic_ = std::move(topic);
  freshTopicFrom_ = std::move(selectedBefore);
}

std::pair<QString, QString> MapDocumentEditing::takeFresh() {
  return {std::exchange(freshTopic_, QString()), std::exchange(freshTopicFrom_, QString())};
}

// --- history ---------------------------------------------------------------------------------

void MapDocumentEditing::undo() {
  if (readOnly_) return;
  if (fields_ && fields_->undoInCard()) return;
  if (textHistory_.undo()) return;
  state_.undo();
  if (fields_) fields_->cardStepped();
}

void MapDocumentEditing::redo() {
  if (readOnly_) return;
  if (fields_ && fields_->redoInCard()) return;
  if (textHistory_.redo()) return;
  state_.redo();
  if (fields_) fields_->cardStepped();
}

bool MapDocumentEditing::canUndo() const { return !readOnly_ && (state_.canUndo() || textHistory_.canUndo()); }

bool MapDocumentEditing::canRedo() const { return !readOnly_ && (state_.canRedo() || textHistory_.canRedo()); }

// --- the document as the editing frame sees it -----------------------------------------------

QString MapDocumentEditing::recordedText() { return QString::fromUtf8(state_.currentText()); }

QString MapDocumentEditing::liveText() {
  storeTyping();
  return QString::fromUtf8(state_.currentText());
}

void MapDocumentEditing::markSaved(const QString& savedText) {
  const QByteArray text = savedText.toUtf8();
  if (text == state_.currentText()) state_.markSaved();
  else state_.markSaved(std::make_shared<const DocumentSnapshot>(text));
}

void MapDocumentEditing::flushPendingText(bool finish) {
  if (!finish) return storeTyping();
  finishEditing();
  if (fields_) fields_->finishCard();
}

bool MapDocumentEditing::isEditingText() const {
  return fields_ && (!selection_.editingId().isEmpty() || fields_->editingCard());
}

void MapDocumentEditing::loadText(const QString& text, editing::LoadedAs as) {
  const bool stored = as == editing::LoadedAs::StoredVersion;
  if (stored && !selection_.editingId().isEmpty()) finishEditing();
  LoadOptions options = reading_;
  if (stored) options.fallbackTitle = reading_.title;
  options.savedState = stored ? SavedState::saved : SavedState::unsaved;
  const OpenResult result = state_.loadFromContent(text, options);
  if (!result.ok()) throw std::runtime_error(result.error->message().toStdString());
  const MindMapDocument& doc = state_.document();
  if (doc.title && !doc.title->trimmed().isEmpty()) title_ = *doc.title;
  if (stored) Q_EMIT storedVersionLoaded();
  updateChrome();
}

void MapDocumentEditing::setTitle(const QString& title) {
  title_ = title;
  updateChrome();
}

QString MapDocumentEditing::displayName() const {
  return title_.trimmed().isEmpty() ? state_.document().rootNode.text : title_;
}

QString MapDocumentEditing::identity() const { return state_.document().rootNode.id; }

}  // namespace hz::mindmap
