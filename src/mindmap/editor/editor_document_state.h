#pragma once

#include "editing/core/snapshot_history.h"
#include "mindmap/model/document_reader.h"
#include "mindmap/editor/editor_snapshot.h"
#include "mindmap/model/mind_map_document.h"
#include "mindmap/model/read_error.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace hz::mindmap {

// One recorded state of the document: immutable once made, shared by the undo and redo
// stacks, the saved mark and the history writer, and sharing its unchanged topics with the
// states around it. The text is written on first demand (on the history worker as a rule)
// and kept; a state read from the stored history has only its text until it is restored.
class DocumentSnapshot {
 public:
  explicit DocumentSnapshot(SharedDocument shared);
  explicit DocumentSnapshot(QByteArray text);
  // Both, when the text was just written from the same document.
  DocumentSnapshot(SharedDocument shared, QByteArray text);

  // The recorded parts; none for a state known only by its text.
  const SharedDocument* shared() const { return shared_ ? &*shared_ : nullptr; }
  // The document JSON text; safe from any thread.
  const QByteArray& text() const;
  bool hasText() const;
  // The same document: compared part by part when both are at hand, else by text.
  bool sameAs(const DocumentSnapshot& other) const;

 private:
  std::optional<SharedDocument> shared_;
  mutable std::once_flag textOnce_;
  mutable QByteArray text_;
  mutable std::atomic<bool> hasText_{false};
};

using SnapshotPtr = std::shared_ptr<const DocumentSnapshot>;

// Whether a newly shown document is what the note holds.
enum class SavedState {
  saved,    // the note's own content, a cloud version: nothing to save
  unsaved,  // a draft, a file, an import, a new map: the note still holds what it held
};

struct LoadOptions {
  QString title;                       // the editor's title (fallbacks, logic maps)
  std::optional<QString> fallbackTitle;  // a file's name, the title for a cloud version
  std::optional<MindMapLayout> requestedLayout;
  SubMapBuilder buildSubMap;
  SavedState savedState = SavedState::saved;
};

// The first document of an editor opened without content: the title's arrow chain as a logic
// map when it has one, else one topic holding the title (a logic layout for a mechanism map,
// else the requested one or treeRight).
MindMapDocument documentFromTitle(const LoadOptions& options);

// What loadFromContent made of a text. On a read failure nothing changed.
struct OpenResult {
  std::optional<ReadError> error;
  OpenedShape shape = OpenedShape::document;
  bool qmindWrapper = false;
  bool ok() const { return !error.has_value(); }
};

// The open document of the editor with its undo and redo history and its modified state.
// Every command changes document() in place and then calls commit() once: one command, one
// undo step. A state shares every topic a command left alone with the state before it, so a
// commit costs one walk over the document and the copies of what changed; the texts the
// stored history needs are written on a worker and handed to the history sink on this
// object's thread.
class EditorDocumentState : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMaxUndo = 50;
  using HistorySink = std::function<void(const QStringList& stack)>;

  // Without a lane the undo stack is written on this thread, at once.
  explicit EditorDocumentState(QObject* parent = nullptr) : EditorDocumentState(nullptr, parent) {}
  // `history`: where the undo stack's texts are made before they go to the store.
  EditorDocumentState(base::Lane* history, QObject* parent);
  ~EditorDocumentState() override;

  MindMapDocument& document() { return document_; }
  const MindMapDocument& document() const { return document_; }

  // Records the document as it now stands. A document equal to the last recorded state adds
  // nothing (no step, no history write, redo kept). Does nothing while a state is restored.
  // `changedTopics`: see shareDocument.
  void commit(const QSet<QString>* changedTopics = nullptr);
  // Persists the stack and counts an edit without recording a state (a layout change).
  void saveHistory();
  // The document was changed outside the history (the password lock): no undo step, but
  // the modified state follows the change and it counts as an edit.
  void changedOutsideHistory();

  bool canUndo() const;
  bool canRedo() const;
  // Steps back or forward one state; false when there is none. The password lock of the
  // document as it now stands is kept: undo never unlocks nor relocks a map.
  bool undo();
  bool redo();

  // Reads any stored text (a document, a .qmind file, a bare node, an arrow chain, else a
  // Markdown outline) into the editor: the root selected by the caller, one undo state, no
  // redo. A text that declares itself a map but does not read is refused with its error and
  // changes nothing; it never becomes an outline of its own JSON.
  OpenResult loadFromContent(const QString& content, const LoadOptions& options);
  // The same for a text already read with openOptions(options). `writtenText`, when not
  // null, is what that document writes (toJsonText), written already; `recorded`, when given,
  // is that document recorded already (shareDocument with nothing before it).
  OpenResult loadRead(ReadResult<OpenedDocument> read, SavedState savedState, QByteArray writtenText = {},
                      std::optional<SharedDocument> recorded = std::nullopt);
  static OpenOptions openOptions(const LoadOptions& options);
  // Shows a whole new document (recovery draft, cloud version, file, new map) the same way.
  void replaceDocument(MindMapDocument doc, SavedState state = SavedState::unsaved);
  // Appends the history stored for this map behind the states already recorded (at most
  // kMaxUndo kept, newest last; repeated states once).
  void appendStoredHistory(const QStringList& texts);

  bool isModified() const { return modified_; }
  // What is now in the document is what the note holds.
  void markSaved();
  // The note holds `saved` (a save that wrote that state while editing went on).
  void markSaved(const SnapshotPtr& saved);
  // The note holds this document JSON text; best a text that currentText() gave, whose state
  // is then known without reading the text again.
  void markSavedText(const QString& savedText);

  // The current document as a shared state (the last recorded one when it is unchanged).
  SnapshotPtr snapshot();
  QByteArray currentText() const;  // document JSON text, written now

  int undoCount() const { return history_.undoCount(); }
  int redoCount() const { return history_.redoCount(); }
  // Counts commits, undos, redos and history saves: the draft and the save chip follow it.
  int editRevision() const { return editRevision_; }
  bool isRestoring() const { return restoring_; }

  // Where the undo stack is persisted (the page binds the history store and its key). The
  // stack's texts are written off this thread; the sink is called on it.
  void setHistorySink(HistorySink sink);
  // Writes what is missing of the stack now, on this thread, and hands it to the sink.
  void flushHistory();
  // Waits for the history worker (tests, closing).
  void waitForHistoryWorker();

 Q_SIGNALS:
  void committed();
  void documentReplaced();  // a load, a replacement, an undo or a redo showed another state
  void modifiedChanged(bool modified);
  void historyChanged();    // the stacks changed
  void edited();            // an edit was recorded: mark the draft dirty, the chip unsaved

 private:
  void resetHistory(SnapshotPtr shown, SavedState state);
  // Whether the document as it now stands is the recorded state.
  bool documentMatches(const DocumentSnapshot& snap);
  SnapshotPtr record(const SnapshotPtr& previous, const QSet<QString>* changedTopics = nullptr);
  void restore(const SnapshotPtr& target);
  void updateModified();
  void setModified(bool modified);
  void persistHistory();

  MindMapDocument document_;
  // The recorded states; the saved one is what the note holds (none when not known).
  editing::SnapshotHistory<DocumentSnapshot> history_{kMaxUndo};
  bool modified_ = false;
  bool restoring_ = false;
  int editRevision_ = 0;

  // The state and text that currentText() last gave, to recognise a save of that text.
  mutable SnapshotPtr lastWrittenState_;
  mutable QByteArray lastWrittenText_;

  // Last: its jobs are waited for before the rest goes.
  editing::SnapshotHistoryWriter<DocumentSnapshot> writer_;
};

}  // namespace hz::mindmap
