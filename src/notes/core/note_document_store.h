#pragma once

// The store of a document kept in a note: the editing frame's store port implemented once
// for every opener of a note-backed map, so a map saves with the same rules and messages
// whichever page opened it.

#include "base/async_scope.h"
#include "base/json.h"
#include "editing/core/document_store.h"
#include "notes/core/note_record.h"
#include "notes/core/note_version_watch.h"

#include <QPointer>
#include <QString>

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace hz::engine { class Engine; }
namespace hz::platform { class PreferenceStore; }

namespace hz::notes {

// How a note document was opened.
struct NoteDocumentOptions {
  // The note is not stored yet (a new map): no save lands on a note that exists already.
  bool isNew = false;
  // The record the document was opened from: when this computer holds no record of the note
  // (it was found in the cloud), the first save stores its other parts with the map.
  std::optional<Json> opened;
  // What the document is: a save never lands on a note that holds a document of another
  // kind (a map over a Word note, or the reverse).
  NoteDocumentShape shape = NoteDocumentShape::mindMap;
  // The name the note takes from its document (trimmed; empty: it keeps its own). None: the
  // map's root topic.
  std::function<QString(const QString& documentText)> nameOf;
};

// The document part ("ravel") of the note at an address: a map, or a Word note. A save keeps
// every other part of the note. The note is named after its document (a map's root topic, a
// Word note's title): when that changes to a name no other live note of the book and chapter
// has, the note moves there with its parts (the new record is written before the old one
// goes); a taken name keeps the note under its own. A rename made elsewhere moves the store
// with the note (and tells the open document); a note deleted elsewhere is not stored again.
// Failures answer the reason alone (the editor shows "保存失败: " before it).
class NoteDocumentStore : public editing::DocumentStore {
 public:
  // `work` runs the work left after the page (the note's indexing); it outlives the store's
  // pages.
  NoteDocumentStore(NoteWatchServices services, base::AsyncScope& work, NoteAddress address,
                    NoteDocumentOptions options = {});

  // Where the note is now (it follows a rename on save), and where it was when opened.
  const NoteAddress& address() const { return address_; }
  const NoteAddress& openedAt() const { return openedAt_; }
  bool hasSaved() const { return saved_; }

  base::Task<std::optional<QString>> load() override;
  base::Task<std::optional<QString>> save(QString text) override;
  std::unique_ptr<editing::DocumentWatch> watch(editing::DocumentWatchParams params, editing::DocumentWatchHost host,
                                                editing::EditorSaveSession& save) override;
  base::Task<std::optional<QString>> renamedTitle(QString shownTitle) override;
  void follow(editing::DocumentStoreEvents events) override { events_ = std::move(events); }
  QString retitled(const QString& text) const override;
  bool holdsDocument() const override;
  // The note is indexed again once a session that saved it is left.
  void afterLeave() override;

  // The note was renamed to `to` (by this window's store, or found through the rename records).
  void renamedTo(const NoteAddress& to);
  // The note was deleted.
  void removed();
  bool isRemoved() const { return removed_; }
  // Whether the note moved or went while this window did not hear of it (a rename or deletion
  // in another window): the store follows, as told above.
  base::Task<> checkMovedElsewhere();
  // Whether the store stands for the note at `at` (the two forms of the default chapter are one).
  bool isAt(const NoteAddress& at) const;

  // The root topic's text of a map document (or of a bare node), trimmed; empty when none.
  static QString rootText(const QString& documentText);

 private:
  base::Task<std::optional<QString>> store(QString text);
  // The note was live when this store last knew it: a missing or deleted record means it
  // went elsewhere, not that it was never stored.
  bool knewItLive() const;

  NoteWatchServices services_;
  base::AsyncScope& work_;
  NoteAddress address_;
  NoteAddress openedAt_;
  // The watch of the page the document is open in; it follows a rename.
  QPointer<NoteVersionWatch> watch_;
  NoteDocumentOptions options_;
  bool saved_ = false;
  bool loadedLive_ = false;
  bool removed_ = false;
  // The names the note had before renames made elsewhere: a document still named so is named
  // as the note now is.
  QStringList formerTitles_;
  editing::DocumentStoreEvents events_;
};

// A logic sub-map, stored by its id beside the notes.
class SubMapDocumentStore : public editing::DocumentStore {
 public:
  SubMapDocumentStore(StorageService& store, QString id) : store_(store), id_(std::move(id)) {}
  base::Task<std::optional<QString>> load() override;
  base::Task<std::optional<QString>> save(QString text) override;

 private:
  StorageService& store_;
  QString id_;
};

// The window's note documents: the stores its openers give the editors they open.
class NoteDocuments {
 public:
  // `prefs`: where other windows record renames (their records are followed); may be null.
  explicit NoteDocuments(NoteWatchServices services, platform::PreferenceStore* prefs = nullptr);
  ~NoteDocuments();

  // The window's, or null in an engine without the notes.
  static NoteDocuments* of(engine::Engine& engine);

  std::shared_ptr<NoteDocumentStore> open(NoteAddress address, NoteDocumentOptions options = {});
  std::shared_ptr<editing::DocumentStore> openSubMap(QString id);
  StorageService& storage() { return *services_.store; }
  // The open store of the note at `at` (by where it is now, or by where it was opened), or null.
  std::shared_ptr<NoteDocumentStore> openStoreOf(const NoteAddress& at) const;

 private:
  template <class F>
  void forEachOpen(F&& f);

  NoteWatchServices services_;
  std::vector<std::weak_ptr<NoteDocumentStore>> open_;
  std::unique_ptr<QObject> listener_;
  base::AsyncScope work_;  // last
};

}  // namespace hz::notes
