#include "notes/core/note_document_store.h"

#include "base/describe_exception.h"
#include "engine/engine.h"
#include "notes/core/note_alias_service.h"
#include "notes/core/storage_service.h"

#include <exception>

namespace hz::notes {

namespace {

// The parts a note keeps beside its map; they move with it on a rename.
constexpr const char* kParts[] = {"vok", "tesk", "kivrel", "flashcards", "quiz"};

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

}  // namespace

NoteDocumentStore::NoteDocumentStore(NoteWatchServices services, base::AsyncScope& work, NoteAddress address,
                                     NoteDocumentOptions options)
    : services_(services), work_(work), address_(std::move(address)), options_(std::move(options)) {}

QString NoteDocumentStore::rootText(const QString& documentText) {
  const std::optional<Json> doc = base::parseJsonObject(documentText);
  if (!doc) return {};
  if (auto root = doc->find("rootNode"); root != doc->end())
    return root->is_object() ? base::jsonString(*root, "text").trimmed() : QString();
  if (auto text = doc->find("text"); text != doc->end() && text->is_string())
    return base::toQt(text->get<std::string>()).trimmed();
  return {};
}

base::Task<std::optional<QString>> NoteDocumentStore::load() {
  const NoteAddress a = address_;
  base::Task<std::optional<Json>> loading = services_.store->loadContent(a.bookTitle, a.chapterTitle, a.nodeTitle);
  const std::optional<Json> record = co_await std::move(loading);
  if (!record) co_return std::nullopt;
  // Kept whole by later saves, should the note go meanwhile.
  if (!options_.opened) options_.opened = *record;
  const Json map = memberOrNull(*record, "ravel");
  if (map.is_null()) co_return std::nullopt;
  co_return base::jsonValueText(map);
}

base::Task<std::optional<QString>> NoteDocumentStore::save(QString text) {
  try {
    base::Task<std::optional<QString>> storing = store(std::move(text));
    co_return co_await std::move(storing);
  } catch (...) {
    co_return base::describeException(std::current_exception(), QStringLiteral("未知错误"));
  }
}

base::Task<std::optional<QString>> NoteDocumentStore::store(QString text) {
  StorageService& notes = *services_.store;
  const NoteAddress at = address_;
  QString title = at.nodeTitle;
  const QString root = options_.nameOf ? options_.nameOf(text).trimmed() : rootText(text);
  // Exactly where a note would be written: another chapter's namesake is no obstacle.
  if (!root.isEmpty() && root != title) {
    const std::optional<Json> there = notes.readLocal(notes.generateKey(at.bookTitle, at.chapterTitle, root));
    // Another live note holds that name: the map stays under its own.
    if (!isLive(there)) title = root;
  }
  const std::optional<Json> here = notes.readLocal(notes.generateKey(at.bookTitle, at.chapterTitle, at.nodeTitle));
  // A new map has nothing stored yet: a note under its name is another one.
  const bool fresh = options_.isNew && !saved_;
  if (fresh && title == at.nodeTitle && isLive(here)) {
    if (options_.shape == NoteDocumentShape::wordDocument)
      co_return QStringLiteral("「%1」中已有同名笔记「%2」，请修改标题后再保存").arg(at.bookTitle, title);
    co_return QStringLiteral("「%1」中已有同名导图「%2」，请修改中心主题后再保存").arg(at.bookTitle, title);
  }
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
  } else if (!isLive(stored) && options_.opened && !fresh) {
    // The note went while it was open: its other parts come back with the map.
    takeRest(patch, *options_.opened);
  }
  patch.ravel = Json(base::toStd(text));
  patch.hasRavel = true;
  base::Task<> writing = notes.mergeSaveContent(at.bookTitle, at.chapterTitle, title, std::move(patch));
  co_await std::move(writing);
  // The old note goes only once the new one is stored.
  if (title != at.nodeTitle && isLive(stored)) {
    base::Task<bool> removing = notes.deleteContent(at.bookTitle, at.chapterTitle, at.nodeTitle);
    co_await std::move(removing);
  }
  if (title != address_.nodeTitle && watch_) watch_->moveTo(at.bookTitle, at.chapterTitle, title);
  address_.nodeTitle = title;
  saved_ = true;
  co_return std::nullopt;
}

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

base::Task<std::optional<QString>> NoteDocumentStore::renamedTitle(QString shownTitle) {
  if (!services_.aliases || address_.bookTitle.isEmpty() || address_.nodeTitle.isEmpty()) co_return std::nullopt;
  const NoteAddress at = address_;
  base::Task<NoteResolvedPath> resolving = services_.aliases->resolvePath(at.bookTitle, std::move(shownTitle));
  const NoteResolvedPath path = co_await std::move(resolving);
  if (path.bookTitle == at.bookTitle && path.nodeTitle == at.nodeTitle) co_return at.nodeTitle;
  co_return std::nullopt;
}

void NoteDocumentStore::afterLeave() {
  if (!saved_ || !services_.store) return;
  const NoteAddress a = address_;
  work_.spawn(services_.store->triggerVectorization(a.bookTitle, a.chapterTitle, a.nodeTitle));
}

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

NoteDocuments::NoteDocuments(NoteWatchServices services) : services_(services) {}

NoteDocuments::~NoteDocuments() = default;

NoteDocuments* NoteDocuments::of(engine::Engine& engine) {
  return engine.tryGet<NoteDocuments>();
}

std::shared_ptr<NoteDocumentStore> NoteDocuments::open(NoteAddress address, NoteDocumentOptions options) {
  return std::make_shared<NoteDocumentStore>(services_, work_, std::move(address), std::move(options));
}

std::shared_ptr<editing::DocumentStore> NoteDocuments::openSubMap(QString id) {
  return std::make_shared<SubMapDocumentStore>(*services_.store, std::move(id));
}

}  // namespace hz::notes
