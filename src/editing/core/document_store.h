#pragma once

#include "base/task.h"
#include "editing/core/document_kind.h"
#include "kit/core/toast_kind.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace hz::editing {

class EditorSaveSession;

// What a watch for newer versions knows of the open document.
struct DocumentWatchParams : DocumentNames {
  // The content the page was opened with (the store's own text).
  QString openedContent;
  bool isNewGeneratedPreview = false;
  // The account scope the page was opened under.
  QString backupScope;
};

// What a watch may ask of the open document.
struct DocumentWatchHost {
  std::function<bool()> isShown;
  // The document differs from what was last stored.
  std::function<bool()> hasUnsavedChanges;
  // Optional: a text of the document is being edited.
  std::function<bool()> isEditingText;
  std::function<QString()> appBarTitle;
  // Shows a newer stored version instead of the open document (counts as saved).
  std::function<void(const QString& text)> loadStoredVersion;
  std::function<QString()> currentScope;
  // Optional.
  std::function<void(const QString& message, kit::ToastKind kind)> toast;
};

// Watches a stored document for newer versions written elsewhere while it is open, and
// tells the save chip whether the stored copy reached its peers.
class DocumentWatch {
 public:
  virtual ~DocumentWatch() = default;
  // The session starts: the save chip learns the stored copy's state.
  virtual void opened() = 0;
  // A writable page starts watching.
  virtual void start() = 0;
};

// What a store tells the document open on it of changes made to it elsewhere.
struct DocumentStoreEvents {
  // The document is now kept under `title` (it was renamed elsewhere).
  std::function<void(const QString& title)> renamed;
  // The document was deleted elsewhere: no save stores it again.
  std::function<void()> removed;
};

// Where a document is stored: every editor's document names its store; the editing frame
// loads, saves and watches through it and knows no area. The notes side implements it for
// note documents; other editors bring their own (a local file, a backup, a card document).
class DocumentStore {
 public:
  virtual ~DocumentStore() = default;

  // The stored text; none when nothing is stored yet. Throws when it cannot be read.
  virtual base::Task<std::optional<QString>> load() = 0;
  // Stores `text`: the reason it failed (the page shows "保存失败: " before it), or none.
  virtual base::Task<std::optional<QString>> save(QString text) = 0;
  // The watch for newer versions of the open document; none: the store has no other writer.
  virtual std::unique_ptr<DocumentWatch> watch(DocumentWatchParams params, DocumentWatchHost host,
                                               EditorSaveSession& save) {
    (void)params;
    (void)host;
    (void)save;
    return nullptr;
  }
  // The name the store keeps the document under when it is shown as `shownTitle` (it was
  // renamed elsewhere); none: the shown name stands.
  virtual base::Task<std::optional<QString>> renamedTitle(QString shownTitle) {
    (void)shownTitle;
    co_return std::nullopt;
  }
  // The store tells `events` of renames and deletions of its document made elsewhere (the
  // session that shows it follows them).
  virtual void follow(DocumentStoreEvents events) { (void)events; }
  // `text` named the way a rename named the stored copy (a map's root topic that carried the
  // old name); `text` itself when a rename changes nothing in it.
  virtual QString retitled(const QString& text) const { return text; }
  // Whether the store holds the document already (a new note before its first save does not):
  // what is kept with the document (questions made from it) needs it stored first.
  virtual bool holdsDocument() const { return true; }
  // The document was left after it changed: the store's follow-up work.
  virtual void afterLeave() {}
};

}  // namespace hz::editing
