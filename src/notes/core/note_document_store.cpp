/*
 * Loads and saves the document of an open note, and keeps its address right while the note is
 * renamed or deleted, here or in another window. A save first looks for such a move, then settles
 * the title from the document's root, merges the text into the record and, on a changed title,
 * retires the old note. NoteDocuments holds the open stores weakly and passes storage signals and
 * changed rename records on to them. Addresses are copied before a suspension because address_ can
 * change during it. Sub-maps go through a plain store keyed by id.
 */
#include "notes/core/note_document_store.h"

#include "base/describe_exception.h"
#include "engine/engine.h"
#include "notes/core/note_alias_service.h"
#include "notes/core/storage_service.h"
#include "platform/preference_store.h"

#include <exception>

namespace hz::notes {

namespace {

// The parts a note keeps beside its map; they move with it on a rename.
constexpr const char* kParts[] = {"vok", "tesk", "kivrel", "flashcards", "quiz"};

// A name other than the first four lands in quiz, so a part added to kParts needs its own branch
// here.
void setPart(NotePatch& patch, const char* part, Json value) {
  const std::string p(part);
  if (p == "vok") patch.vok = std::move(value);
  else if (p == "tesk") patch.tesk = std::move(value);
  else if (p == "kivrel") patch.kivrel = std::move(value);
  else if (p == "flashcards") patch.flashcards = std::move(value);
  else patch.quiz = std::move(value);
}

// Every part, flag and place of `record` besides its map.
void takeRest(NotePatch& patch, const Json& record) {
  // Absent or null parts, and flags of the wrong type, stay unset in the patch instead of being
  // written as empty values.
  if (!record.is_object()) return;
  for (const char* part : kParts) {
    Json value = memberOrNull(record, part);
    if (!value.is_null()) setPart(patch, part, std::move(value));
  }
  if (auto fav = record.find("favorites"); fav != record.end() && fav->is_object()) patch.favorites = *fav;
  if (auto pin = record.find("is_pinned"); pin != record.end() && pin->is_boolean()) patch.isPinned = pin->get<bool>();
  if (Json order = memberOrNull(record, "orderIndex"); !order.is_null()) patch.orderIndex = std::move(order);
}

bool isLive(const std::optional<Json>& record) { return record && !isTombstone(*record); }

// The default chapter is stored under two spellings, empty or "默认章节"; folding both to empty makes
// ("B", "默认章节", "N") and ("B", "", "N") the same note in sameNote.
QString chapterForm(const QString& chapter) { return chapter == QStringLiteral("默认章节") ? QString() : chapter; }

bool sameNote(const NoteAddress& a, const NoteAddress& b) {
  return a.bookTitle == b.bookTitle && a.nodeTitle == b.nodeTitle && chapterForm(a.chapterTitle) == chapterForm(b.chapterTitle);
}

}  // namespace

// openedAt_ is copied from address_, not from the moved-from parameter, so address_ must be
// declared before it.
NoteDocumentStore::NoteDocumentStore(NoteWatchServices services, base::AsyncScope& work, NoteAddress address,
                                     NoteDocumentOptions options)
    : services_(services), work_(work), address_(std::move(address)), openedAt_(address_), options_(std::move(options)) {}

bool NoteDocumentStore::isAt(const NoteAddress& at) const { return sameNote(address_, at); }

// True once a load found a record or a save went through. Until then a missing local row says
// nothing about deletion.
bool NoteDocumentStore::knewItLive() const { return saved_ || loadedLive_; }

// Answers true when there is nothing to check against: the note was known live, or no storage is
// set. Otherwise a live local row decides.
bool NoteDocumentStore::holdsDocument() const {
  if (removed_) return false;
  if (knewItLive() || !services_.store) return true;
  StorageService& notes = *services_.store;
  // Storage keys differ between the two spellings: chapter "" also tries "默认章节", and the reverse.
  // For a named chapter `other` is that same chapter, so the second read repeats the first.
  const NoteAddress& at = address_;
  // Either form of the default chapter holds it.
  const QString other = chapterForm(at.chapterTitle).isEmpty()
                            ? (at.chapterTitle.isEmpty() ? QStringLiteral("默认章节") : QString())
                            : at.chapterTitle;
  return isLive(notes.readLocal(notes.generateKey(at.bookTitle, at.chapterTitle, at.nodeTitle))) ||
         isLive(notes.readLocal(notes.generateKey(at.bookTitle, other, at.nodeTitle)));
}

// Keeps formerTitles_ free of the current title: going A to B leaves [A], and going back to A
// leaves [B]. The old title has to be noted before address_ is overwritten.
void NoteDocumentStore::renamedTo(const NoteAddress& to) {
  if (sameNote(address_, to)) return;
  if (!formerTitles_.contains(address_.nodeTitle)) formerTitles_ << address_.nodeTitle;
  formerTitles_.removeAll(to.nodeTitle);
  if (watch_) watch_->moveTo(to.bookTitle, to.chapterTitle, to.nodeTitle);
  address_ = to;
  if (events_.renamed) events_.renamed(to.nodeTitle);
}

// Nothing here clears removed_, so the event fires at most once and later saves are refused.
void NoteDocumentStore::removed() {
  if (removed_) return;
  removed_ = true;
  if (events_.removed) events_.removed();
}

// Gives a mind map whose root still shows a former title the current one. After a rename from A to
// B elsewhere, text with root A is stored with root B; a root C is left alone, and store() takes
// it as a rename by the user.
QString NoteDocumentStore::retitled(const QString& text) const {
  if (formerTitles_.isEmpty() || options_.shape != NoteDocumentShape::mindMap) return text;
  const QString root = options_.nameOf ? options_.nameOf(text).trimmed() : rootText(text);
  if (!formerTitles_.contains(root)) return text;
  return base::jsonValueText(renameRavelRoot(Json(base::toStd(text)), root, address_.nodeTitle));
}

// Finds out whether the note left its address without a signal reaching this store. A note never
// known live is skipped, since an unsaved one has no row and would pass for deleted.
base::Task<> NoteDocumentStore::checkMovedElsewhere() {
  if (removed_ || !services_.store || !knewItLive()) co_return;
  StorageService& notes = *services_.store;
  const NoteAddress at = address_;
  if (isLive(notes.readLocal(notes.generateKey(at.bookTitle, at.chapterTitle, at.nodeTitle)))) co_return;
  // Gone from here: renamed (the rename records lead to a live note) or deleted.
  if (services_.aliases) {
    base::Task<NoteResolvedPath> resolving = services_.aliases->resolvePath(at.bookTitle, at.nodeTitle, at.chapterTitle);
    const NoteResolvedPath path = co_await std::move(resolving);
    const NoteAddress now{path.bookTitle, path.chapterTitle, path.nodeTitle};
    // Moves only when the records lead to another address, no other rename landed while resolving,
    // and a live note is really stored there. A stale rename record thus ends as a deletion.
    if (!sameNote(now, at) && sameNote(address_, at) &&
        isLive(notes.readLocal(notes.generateKey(now.bookTitle, now.chapterTitle, now.nodeTitle)))) {
      renamedTo(now);
      co_return;
    }
  }
  // Checked again after the suspension: a store that moved meanwhile is not gone.
  if (sameNote(address_, at)) removed();
}

// A `rootNode` member decides alone: when it is not an object the result is empty, with no
// fallback to the top-level `text`. Text that is not a JSON object also gives an empty title.
QString NoteDocumentStore::rootText(const QString& documentText) {
  const std::optional<Json> doc = base::parseJsonObject(documentText);
  if (!doc) return {};
  if (auto root = doc->find("rootNode"); root != doc->end())
    return root->is_object() ? base::jsonString(*root, "text").trimmed() : QString();
  if (auto text = doc->find("text"); text != doc->end() && text->is_string())
    return base::toQt(text->get<std::string>()).trimmed();
  return {};
}

// Nothing is returned both for a missing record and for a record without a map; only the second
// sets loadedLive_.
base::Task<std::optional<QString>> NoteDocumentStore::load() {
  const NoteAddress a = address_;
  base::Task<std::optional<Json>> loading = services_.store->loadContent(a.bookTitle, a.chapterTitle, a.nodeTitle);
  const std::optional<Json> record = co_await std::move(loading);
  if (!record) co_return std::nullopt;
  loadedLive_ = true;
  // Only the first record is kept; store() takes the other parts from it when this computer has no
  // row for the note.
  if (!options_.opened) options_.opened = *record;
  const Json map = memberOrNull(*record, "ravel");
  if (map.is_null()) co_return std::nullopt;
  co_return base::jsonValueText(map);
}

// Nothing means success; a text is the message of the failure. Exceptions from store() become such
// a text as well.
base::Task<std::optional<QString>> NoteDocumentStore::save(QString text) {
  try {
    base::Task<std::optional<QString>> storing = store(std::move(text));
    co_return co_await std::move(storing);
  } catch (...) {
    co_return base::describeException(std::current_exception(), QStringLiteral("未知错误"));
  }
}

// The order matters: follow moves, settle the title, refuse conflicts, write, and only then retire
// the old note. An exception before or during the write leaves saved_ and the old note as they
// were.
base::Task<std::optional<QString>> NoteDocumentStore::store(QString text) {
  StorageService& notes = *services_.store;
  // A rename or deletion in another window is followed first: no save brings the old note back.
  base::Task<> checking = checkMovedElsewhere();
  co_await std::move(checking);
  if (removed_) co_return QStringLiteral("「%1」已被删除，没有再保存").arg(address_.nodeTitle);
  text = retitled(text);
  const NoteAddress at = address_;
  QString title = at.nodeTitle;
  QString root = options_.nameOf ? options_.nameOf(text).trimmed() : rootText(text);
  // A document that still carries a name the note had before a rename keeps the note's name.
  if (formerTitles_.contains(root)) root = title;
  // Exactly where a note would be written: another chapter's namesake is no obstacle.
  if (!root.isEmpty() && root != title) {
    const std::optional<Json> there = notes.readLocal(notes.generateKey(at.bookTitle, at.chapterTitle, root));
    // Another live note holds that name: the map stays under its own.
    if (!isLive(there)) title = root;
  }
  const std::optional<Json> here = notes.readLocal(notes.generateKey(at.bookTitle, at.chapterTitle, at.nodeTitle));
  // A new map has nothing stored yet: a note under its name is another one.
  const bool fresh = options_.isNew && !saved_;
  // Only an unchanged title can collide here, as a changed one was tested above. A new map at
  // "Untitled" with root "Cells" becomes "Cells" if that is free; if not, it stays "Untitled" and
  // is refused when that is live too.
  if (fresh && title == at.nodeTitle && isLive(here)) {
    if (options_.shape == NoteDocumentShape::wordDocument)
      co_return QStringLiteral("「%1」中已有同名笔记「%2」，请修改标题后再保存").arg(at.bookTitle, title);
    co_return QStringLiteral("「%1」中已有同名导图「%2」，请修改中心主题后再保存").arg(at.bookTitle, title);
  }
  // For a new map, a note already stored under its provisional title belongs to someone else.
  // Treating it as not stored keeps the steps below from copying its parts or deleting it.
  const std::optional<Json> stored = fresh ? std::nullopt : here;
  if (isLive(here)) {
    // Another kind of document lives there: this editor's save would wipe it.
    const NoteDocumentShape there = documentShapeOf(*here);
    if ((there == NoteDocumentShape::mindMap || there == NoteDocumentShape::wordDocument) && there != options_.shape)
      co_return QStringLiteral("「%1」是%2，不能存为%3").arg(at.nodeTitle, documentShapeName(there), documentShapeName(options_.shape));
  }

  NotePatch patch;
  if (title != at.nodeTitle && isLive(stored)) {
    // The new note takes the old one's parts.
    takeRest(patch, *stored);
  } else if (!here && options_.opened && !fresh) {
    // Opened from a record this computer does not hold (found in the cloud): its other parts
    // are stored with the map.
    takeRest(patch, *options_.opened);
  }
  // The map is stored as a JSON string holding the document's text, not as a nested object.
  patch.ravel = Json(base::toStd(text));
  patch.hasRavel = true;
  base::Task<> writing = notes.mergeSaveContent(at.bookTitle, at.chapterTitle, title, std::move(patch));
  co_await std::move(writing);
  saved_ = true;
  // The old note goes only once the new one is stored; the other editors of it follow, and so
  // do references to the old name.
  if (title != at.nodeTitle && isLive(stored)) {
    if (watch_) watch_->moveTo(at.bookTitle, at.chapterTitle, title);
    // Set before noteRenamed goes out, so this store no longer matches `from` and does not handle
    // its own rename. The old title stays out of formerTitles_, so typing it again in this editor
    // is a rename back.
    address_.nodeTitle = title;
    formerTitles_.removeAll(title);
    const NoteAddress to{at.bookTitle, at.chapterTitle, title};
    Q_EMIT notes.noteRenamed(at, to);
    if (services_.aliases) {
      // Recorded before the deletion: a store that finds the old note gone can then resolve the
      // new title instead of reporting a removal.
      base::Task<> recording = services_.aliases->recordRenameNode(at.bookTitle, title, at.bookTitle, at.nodeTitle);
      co_await std::move(recording);
    }
    base::Task<bool> removing = notes.deleteContent(at.bookTitle, at.chapterTitle, at.nodeTitle);
    co_await std::move(removing);
  } else if (title != address_.nodeTitle) {
    // With no live note under the old title, as on a new map's first save, there is nothing to
    // alias or delete.
    if (watch_) watch_->moveTo(at.bookTitle, at.chapterTitle, title);
    address_.nodeTitle = title;
  }
  co_return std::nullopt;
}

// The titles in `params` are overwritten with the store's current address, which may have changed
// since opening. The caller owns the watch; watch_ only refers to it, so that renames can move it.
std::unique_ptr<editing::DocumentWatch> NoteDocumentStore::watch(editing::DocumentWatchParams params,
                                                                 editing::DocumentWatchHost host,
                                                                 editing::EditorSaveSession& save) {
  // Freshness needs the store, the cloud and the sync service together.
  if (!services_.store || !services_.cloud || !services_.sync) return nullptr;
  params.bookTitle = address_.bookTitle;
  params.chapterTitle = address_.chapterTitle;
  params.nodeTitle = address_.nodeTitle;
  auto made = std::make_unique<NoteVersionWatch>(std::move(params), std::move(host), save, services_);
  watch_ = made.get();
  return made;
}

// Returns the note's current title when `shownTitle` resolves to this note, and nothing otherwise.
// The chapter takes no part in the comparison.
base::Task<std::optional<QString>> NoteDocumentStore::renamedTitle(QString shownTitle) {
  if (!services_.aliases || address_.bookTitle.isEmpty() || address_.nodeTitle.isEmpty()) co_return std::nullopt;
  const NoteAddress at = address_;
  base::Task<NoteResolvedPath> resolving = services_.aliases->resolvePath(at.bookTitle, std::move(shownTitle));
  const NoteResolvedPath path = co_await std::move(resolving);
  if (path.bookTitle == at.bookTitle && path.nodeTitle == at.nodeTitle) co_return at.nodeTitle;
  co_return std::nullopt;
}

// Does nothing unless this store has saved. The task is handed to work_ and not waited for.
void NoteDocumentStore::afterLeave() {
  if (!saved_ || !services_.store) return;
  const NoteAddress a = address_;
  work_.spawn(services_.store->triggerVectorization(a.bookTitle, a.chapterTitle, a.nodeTitle));
}

// Exceptions pass to the caller here, whereas save() turns them into a message.
base::Task<std::optional<QString>> SubMapDocumentStore::load() {
  base::Task<std::optional<QString>> loading = store_.loadSubMap(id_);
  co_return co_await std::move(loading);
}

base::Task<std::optional<QString>> SubMapDocumentStore::save(QString text) {
  if (id_.isEmpty()) co_return QStringLiteral("机制推导导图未能保存");
  QString failure;
  try {
    base::Task<> saving = store_.saveSubMap(id_, std::move(text));
    co_await std::move(saving);
  } catch (...) {
    failure = base::describeException(std::current_exception(), QStringLiteral("未知错误"));
  }
  if (failure.isEmpty()) co_return std::nullopt;
  co_return failure;
}

// The connections use listener_ as their context object, so they end when it is destroyed.
NoteDocuments::NoteDocuments(NoteWatchServices services, platform::PreferenceStore* prefs)
    : services_(services), listener_(std::make_unique<QObject>()) {
  if (StorageService* notes = services_.store) {
    QObject::connect(notes, &StorageService::noteRenamed, listener_.get(), [this](const NoteAddress& from, const NoteAddress& to) {
      forEachOpen([&](NoteDocumentStore& store) {
        if (store.isAt(from)) store.renamedTo(to);
      });
    });
    QObject::connect(notes, &StorageService::noteDeleted, listener_.get(), [this](const NoteAddress& at) {
      forEachOpen([&](NoteDocumentStore& store) {
        if (store.isAt(at)) store.removed();
      });
    });
  }
  // Another window renamed a note: its rename records change. Open stores check where theirs is.
  if (prefs) {
    QObject::connect(prefs, &platform::PreferenceStore::changed, listener_.get(), [this](const QString& key) {
      if (!key.startsWith(QStringLiteral("qelt_note_alias_mapping_v1"))) return;
      // The cache goes first; otherwise the checks started next could resolve against the old
      // rename records.
      if (services_.aliases) services_.aliases->forgetCache();
      forEachOpen([&](NoteDocumentStore& store) { work_.spawn(store.checkMovedElsewhere()); });
    });
  }
}

// Dropped before the other members are destroyed, so no signal reaches a handler that would use
// them.
NoteDocuments::~NoteDocuments() { listener_.reset(); }

// Calls `f` on the stores still alive; the locked pointer keeps each one alive for the length of
// its call.
template <class F>
void NoteDocuments::forEachOpen(F&& f) {
  std::erase_if(open_, [](const std::weak_ptr<NoteDocumentStore>& w) { return w.expired(); });
  // A copy: a store told of a change may open or close others.
  const std::vector<std::weak_ptr<NoteDocumentStore>> open = open_;
  for (const auto& w : open)
    if (std::shared_ptr<NoteDocumentStore> store = w.lock()) f(*store);
}

// Also matches the address a store was opened under, so a request by the old title still finds a
// renamed note. The earliest opened match wins; null when there is none.
std::shared_ptr<NoteDocumentStore> NoteDocuments::openStoreOf(const NoteAddress& at) const {
  for (const auto& w : open_)
    if (std::shared_ptr<NoteDocumentStore> store = w.lock(); store && (store->isAt(at) || sameNote(store->openedAt(), at)))
      return store;
  return nullptr;
}

NoteDocuments* NoteDocuments::of(engine::Engine& engine) {
  return engine.tryGet<NoteDocuments>();
}

// Makes a new store even when one is open for the same note; openStoreOf() finds an existing one.
// The caller's pointer keeps the store alive, as open_ holds it weakly.
std::shared_ptr<NoteDocumentStore> NoteDocuments::open(NoteAddress address, NoteDocumentOptions options) {
  auto store = std::make_shared<NoteDocumentStore>(services_, work_, std::move(address), std::move(options));
  std::erase_if(open_, [](const std::weak_ptr<NoteDocumentStore>& w) { return w.expired(); });
  open_.push_back(store);
  return store;
}

// Needs a storage service. The sub-map store is not entered in open_, so note renames and
// deletions do not reach it.
std::shared_ptr<editing::DocumentStore> NoteDocuments::openSubMap(QString id) {
  return std::make_shared<SubMapDocumentStore>(*services_.store, std::move(id));
}

}  // namespace hz::notes
