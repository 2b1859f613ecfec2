/*
 * Stores an account's notes in the local database and hands each user save on to the cloud sync.
 * saveContent replaces a record within one transaction; mergeSaveContent reads, merges and writes
 * in lane jobs and repeats until the row it read is still the row it replaces. Both then emit
 * notesChanged and pass the replaced record to afterSave, which compares it with the new state to
 * choose the follow-up work. Keys contain the account scope, which can change while a coroutine
 * waits, so the scope taken at the start is compared again before later steps.
 */
#include "notes/core/storage_service.h"

#include "accounts/core/account_scope.h"
#include "base/await.h"
#include "base/json_depth.h"
#include "base/log.h"
#include "notes/core/note_alias_service.h"
#include "platform/preference_store.h"
#include "seams/core/flashcard_store_seam.h"


#include <memory>

namespace hz::notes {

namespace {

const QString kTag = QStringLiteral("StorageService");

// The keys a whole-note save writes, in their order.
const char* const kRecordKeys[] = {"bookTitle", "chapterTitle", "nodeTitle", "vok",        "tesk",       "kivrel",
                                   "ravel",     "flashcards",   "quiz",      "hasRavel",   "favorites",  "is_deleted",
                                   "is_pinned", "orderIndex",   "sync_status", "updated_at", "timestamp",
                                   "cloud_etag", "cloud_base_fp"};

// Must know each key that buildRecord writes. One missing from the list would be taken for an
// extra in mergeRecord, and its old value would then be copied over the newly saved one.
bool isRecordKey(const std::string& key) {
  for (const char* k : kRecordKeys)
    if (key == k) return true;
  return false;
}

// A part passed to a save equals the stored one (texts by content; objects and lists never).
bool samePart(const Json& passed, const Json& stored) {
  if (passed.is_structured()) return false;
  if (passed.is_string()) return stored.is_string() && stored == passed;
  return passed == stored;
}

// The record of a save, in the key order of a whole-note save. `extras` (members of another
// shape that a merge keeps) go after the standard keys, before the cloud keys.
Json buildRecord(const NoteAddress& a, const NoteContent& c, const std::optional<Json>& stored,
                 const QString& updatedAt, const Json& extras = Json::object()) {
  Json r = Json::object();
  r["bookTitle"] = base::toStd(a.bookTitle);
  r["chapterTitle"] = base::toStd(a.chapterTitle);
  r["nodeTitle"] = base::toStd(a.nodeTitle);
  r["vok"] = c.vok;
  r["tesk"] = c.tesk;
  r["kivrel"] = c.kivrel;
  r["ravel"] = c.ravel;
  r["flashcards"] = c.flashcards;
  r["quiz"] = c.quiz;
  r["hasRavel"] = c.hasRavel;
  r["favorites"] = c.favorites.is_object() ? c.favorites : Json::object();
  r["is_deleted"] = c.isDeleted;
  r["is_pinned"] = c.isPinned;
  // An order the caller did not give is taken from the stored record, so an ordinary save does not
  // lose the note's position.
  r["orderIndex"] = c.orderIndex ? *c.orderIndex : memberOrNull(stored.value_or(Json::object()), "orderIndex");
  r["sync_status"] = 1;
  r["updated_at"] = base::toStd(updatedAt);
  r["timestamp"] = base::toStd(updatedAt);
  for (auto it = extras.begin(); it != extras.end(); ++it) r[it.key()] = it.value();
  // The cloud keys tell what the local edits are based on. A known etag is carried over; without
  // one, a fingerprint of the last synced content takes its place.
  if (stored) {
    const Json etag = memberOrNull(*stored, "cloud_etag");
    if (!etag.is_null()) {
      r["cloud_etag"] = etag;
    } else {
      const Json status = memberOrNull(*stored, "sync_status");
      const bool synced = status.is_number_integer() && status.get<qint64>() == 0;
      // With sync_status 0 the stored record is the synced state, so its fingerprint is taken
      // before this save replaces it. The next save finds status 1 and copies that value on, so
      // several unsynced edits in a row keep the same base.
      r["cloud_base_fp"] = synced ? Json(base::toStd(userContentFingerprint(*stored))) : memberOrNull(*stored, "cloud_base_fp");
    }
  }
  return r;
}

}  // namespace

NoteKeyConflictError::NoteKeyConflictError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

StorageService::StorageService(base::Lane& lane, platform::PreferenceStore& prefs, accounts::AccountScopedDb& scope,
                               NoteAliasService& aliases, CloudStorageService& cloud, Neighbours neighbours,
                               QObject* parent)
    : QObject(parent), prefs_(prefs), scope_(scope), aliases_(aliases), cloud_(cloud),
      neighbours_(std::move(neighbours)), lane_(lane), db_(lane, scope) {}

StorageService::~StorageService() = default;

// Asked anew at each call and not cached, which is why coroutines keep their own copy to compare
// with after an await.
QString StorageService::currentScope() const { return scope_.currentScope(); }

QString StorageService::generateKey(const QString& book, const QString& chapter, const QString& node) const {
  return notes::generateKey(currentScope(), book, chapter, node);
}

QString StorageService::scopedKeyPrefix(const std::optional<QString>& book) const {
  return notes::scopedKeyPrefix(currentScope(), book);
}

std::optional<NoteAddress> StorageService::parseKey(const QString& key) const { return notes::parseKey(currentScope(), key); }

// Different titles can join to the same key, and writing would then replace another note. Passes
// when there is no row, when the row's titles match, or when the titles inside its record do;
// otherwise throws NoteKeyConflictError before anything is written.
void StorageService::checkAddress(const QString& key, const NoteAddress& address,
                                  const std::optional<StoredNote>& stored) const {
  if (!stored || stored->address == address) return;
  const auto record = stored->record();
  if (!record) return;  // unreadable: treated as absent
  const NoteAddress own{memberText(*record, "bookTitle").value_or(QString()),
                        memberText(*record, "chapterTitle").value_or(QString()),
                        memberText(*record, "nodeTitle").value_or(QString())};
  if (own == address) return;
  base::logLine(kTag, QStringLiteral("拒绝覆盖同键的另一篇笔记: ") + key);
  throw NoteKeyConflictError(
      QStringLiteral("《%1》无法保存：它与已有笔记「%2 / %3 / %4」的书名、章节和标题连起来相同，"
                     "请修改标题（例如去掉“_”）后再保存")
          .arg(address.nodeTitle, stored->address.bookTitle, stored->address.chapterTitle, stored->address.nodeTitle));
}

// Reads, checks, builds and writes in a single transaction, so `build` sees exactly the record
// that is about to be replaced. It gets nullopt for a missing row and for an unreadable record
// alike.
StorageService::WriteOutcome StorageService::writeRecord(
    const QString& key, const NoteAddress& address, const std::function<Json(const std::optional<Json>&)>& build,
    bool durable) {
  WriteOutcome out;
  try {
    db_.transaction([&] {
      const auto stored = db_.get(key);
      checkAddress(key, address, stored);
      out.previous = stored ? stored->record() : std::nullopt;
      out.written = build(out.previous);
      db_.put(key, address, out.written);
    }, durable);
  } catch (const NoteKeyConflictError&) {
    throw;
  } catch (const std::exception& e) {
    base::logLine(kTag, QStringLiteral("写入本地笔记失败: ") + QString::fromUtf8(e.what()));
    throw NoteWriteError();
  }
  return out;
}

// Replaces the record whatever was stored, but still under writeRecord's title check. The signal
// is sent only after the transaction has ended, so listeners read the new state.
void StorageService::put(const QString& key, const NoteAddress& address, const Json& record, bool durable) {
  writeRecord(key, address, [&record](const std::optional<Json>&) { return record; }, durable);
  Q_EMIT notesChanged();
}

// A whole-note save: the record is built from `content` alone, apart from the order and the cloud
// keys, so other members of the stored record are dropped. mergeSaveContent is the one that keeps
// them.
base::Task<> StorageService::saveContent(QString book, QString chapter, QString node, NoteContent content) {
  const QString scope = currentScope();
  const QString key = generateKey(book, chapter, node);
  const QString updatedAt = content.updatedAt.value_or(nowText());
  const NoteAddress address{book, chapter, node};
  bool trigger = content.triggerVectorization;
  const WriteOutcome out = writeRecord(key, address, [&](const std::optional<Json>& stored) {
    // Decided inside the transaction, against the record being replaced. One part passed as an
    // object or list is enough to count as changed, because samePart never calls those equal.
    if (trigger && stored) {
      bool same = true;
      for (const auto& [k, passed] : {std::pair<const char*, const Json*>{"ravel", &content.ravel},
                                      {"vok", &content.vok}, {"tesk", &content.tesk}, {"kivrel", &content.kivrel},
                                      {"flashcards", &content.flashcards}, {"quiz", &content.quiz}})
        same = same && samePart(*passed, memberOrNull(*stored, k));
      // An unchanged note is not indexed again.
      if (same) trigger = false;
    }
    return buildRecord(address, content, stored, updatedAt);
  });
  Q_EMIT notesChanged();
  // Only the step from a live record to a deleted one is announced; saving a tombstone over a
  // tombstone is not.
  if (content.isDeleted && out.previous && !isTombstone(*out.previous)) Q_EMIT noteDeleted(address);
  co_await afterSave(scope, book, chapter, node, content.isDeleted, out.previous, trigger);
}

namespace {

// A merge-save's record built from the stored text, with the row it is written as.
struct MergedRecord {
  std::optional<Json> previous;
  PreparedRow row;
};

// Works on its arguments alone and touches no member of the service, so it can run in a lane job.
// The previous record is handed back as well, for afterSave.
MergedRecord mergeRecord(const NotePatch& patch, const std::optional<QByteArray>& storedText,
                         const NoteAddress& address, const QString& updatedAt) {
  MergedRecord out;
  if (storedText) out.previous = StoredNote{QString(), address, *storedText}.record();
  const std::optional<Json>& stored = out.previous;
  // A tombstone's old parts do not come back with a new save.
  static const Json kEmpty = Json::object();
  const Json& base = stored && !isTombstone(*stored) ? *stored : kEmpty;
  // A part that is set in the patch wins even if it holds null, which is how a part is cleared.
  // Only an unset one falls back to the stored record.
  auto part = [&base](const std::optional<Json>& given, const char* key) {
    return given ? *given : memberOrNull(base, key);
  };
  NoteContent c;
  c.vok = part(patch.vok, "vok");
  c.tesk = part(patch.tesk, "tesk");
  c.kivrel = part(patch.kivrel, "kivrel");
  c.ravel = part(patch.ravel, "ravel");
  c.flashcards = part(patch.flashcards, "flashcards");
  c.quiz = part(patch.quiz, "quiz");
  c.hasRavel = patch.hasRavel.value_or(base::jsonBool(base, "hasRavel"));
  c.favorites = part(patch.favorites, "favorites");
  c.isPinned = patch.isPinned.value_or(base::jsonBool(base, "is_pinned"));
  // Left unset if the patch has none. buildRecord then reads the order from `stored` and not from
  // `base`, so a revived note gets back its old position though not its old parts.
  c.orderIndex = patch.orderIndex;
  Json extras = Json::object();
  for (auto it = base.begin(); it != base.end(); ++it)
    if (!isRecordKey(it.key())) extras[it.key()] = it.value();
  // `stored` is passed even when it is a tombstone, because its etag or base fingerprint must
  // carry over to the record that replaces it.
  out.row = PreparedRow::from(buildRecord(address, c, stored, updatedAt, extras));
  return out;
}

}  // namespace

// Changes only the parts set in the patch. The write succeeds only if the row still holds the text
// that was merged; otherwise the loop reads and merges again. The time is taken once before
// waiting, so a repeated round keeps it.
base::Task<> StorageService::mergeSaveContent(QString book, QString chapter, QString node, NotePatch patch) {
  const QString scope = currentScope();
  const QString key = generateKey(book, chapter, node);
  const NoteAddress address{book, chapter, node};
  const QString updatedAt = nowText();
  const bool trigger = patch.triggerVectorization;
  // Shared and const because each round starts a new job that needs the whole patch; a patch moved
  // into the first job would be gone for the second.
  auto shared = std::make_shared<const NotePatch>(std::move(patch));
  // Saves of one note are written in the order they were made.
  KeyedTurns::Turn turn = co_await saveTurns_.wait(key);
  QString path;
  try {
    path = db_.openFile();
  } catch (const std::exception& e) {
    base::logLine(kTag, QStringLiteral("读取本地笔记失败: ") + QString::fromUtf8(e.what()));
    throw NoteWriteError();
  }
  std::optional<Json> previous;
  for (;;) {
    // Reading, parsing, merging, dumping and hashing a large record, and its commit, run
    // in one-result jobs, each through a connection of its own: the store's connection
    // stays on this thread, and the UI thread only waits.
    struct Read {
      std::optional<StoredNote> stored;
      std::optional<MergedRecord> merged;
      QString error;
    };
    QFuture<Read> reading = lane_.run([path, key, shared, address, updatedAt] {
      Read r;
      // Failures come back as text in the result, so that logging and the NoteWriteError happen in
      // the coroutine and not in the job.
      try {
        r.stored = NoteDatabase::readOnce(path, key);
        std::optional<QByteArray> text;
        if (r.stored) text = r.stored->recordText;
        r.merged = mergeRecord(*shared, text, address, updatedAt);
      } catch (const std::exception& e) {
        r.error = QString::fromUtf8(e.what());
      }
      return r;
    });
    Read read = co_await base::waitFor(std::move(reading));
    if (!read.merged) {
      base::logLine(kTag, QStringLiteral("读取本地笔记失败: ") + read.error);
      throw NoteWriteError();
    }
    // Checked in each round, because the row may have been replaced by another note's since the
    // last one.
    checkAddress(key, address, read.stored);
    // The account changed meanwhile: nothing is written into the next account's notes.
    if (scope != currentScope()) {
      base::logLine(kTag, QStringLiteral("账号已切换，未写入: ") + key);
      throw NoteWriteError();
    }
    // Unset means there was no row at the time of reading, so the write then expects that there
    // still is none.
    std::optional<QByteArray> expected;
    if (read.stored) expected = read.stored->recordText;
    // Another write of this note (an upload's write-back, another window) that landed
    // meanwhile is merged with again, never overwritten.
    struct Write {
      bool written = false;
      QString error;
    };
    QFuture<Write> writing = lane_.run([path, key, address, row = read.merged->row, expected] {
      Write w;
      try {
        w.written = NoteDatabase::putIfUnchanged(path, key, address, row, expected);
      } catch (const std::exception& e) {
        w.error = QString::fromUtf8(e.what());
      }
      return w;
    });
    const Write outcome = co_await base::waitFor(std::move(writing));
    if (!outcome.error.isEmpty()) {
      base::logLine(kTag, QStringLiteral("写入本地笔记失败: ") + outcome.error);
      throw NoteWriteError();
    }
    // Only the round that wrote supplies `previous`, so afterSave judges by the record that was
    // really replaced. A round that wrote nothing and had no error goes back to reading.
    if (outcome.written) {
      previous = std::move(read.merged->previous);
      break;
    }
  }
  // Given back before the signal and the follow-up work, so that the next save of this note need
  // not wait for them.
  turn.release();
  Q_EMIT notesChanged();
  // Passes false for deletion, so the card cleanup in afterSave never runs after a merge-save.
  co_await afterSave(scope, book, chapter, node, false, previous, trigger);
}

base::Task<> StorageService::afterSave(QString scope, QString book, QString chapter, QString node, bool isDeleted,
                                       std::optional<Json> previous, bool triggerVectorization) {
  // The account changed meanwhile: the record stays with the old account, nothing follows.
  if (scope != currentScope()) co_return;
  // Cards are deleted only when a live note becomes deleted, so saving a tombstone again does not
  // repeat it. A missing card store or an exception is logged, and the sync below still follows.
  if (isDeleted && previous && !isTombstone(*previous)) {
    seams::FlashcardStoreSeam* cards = neighbours_.flashcards ? neighbours_.flashcards() : nullptr;
    if (!cards) {
      base::logLine(QStringLiteral("[删除] 闪卡存储不可用，跳过导图闪卡清理"));
    } else {
      try {
        co_await cards->deleteMapCards(book, node);
      } catch (const std::exception& e) {
        base::logLine(QStringLiteral("[删除] 清理导图闪卡异常: ") + QString::fromUtf8(e.what()));
      }
    }
  }
  // The note is new or revived, so these titles now have a note of their own, and what was filed
  // for them as aliases must not lead elsewhere.
  if ((!previous || isTombstone(*previous)) && !isDeleted) co_await aliases_.clearAliasesFor(book, node);
  triggerImmediateSync(book, chapter, node, triggerVectorization);
}

// Stores the record as given and already synced: no new time, no merge and no afterSave, so this
// write does not start an upload. Anything but an object becomes an empty record. The title check
// in put still applies and can throw.
base::Task<> StorageService::saveRawContent(QString book, QString chapter, QString node, Json record, bool fromCloud) {
  if (!record.is_object()) record = Json::object();
  record["sync_status"] = 0;
  put(generateKey(book, chapter, node), NoteAddress{book, chapter, node}, record, !fromCloud);
  co_return;
}

std::optional<Json> StorageService::readLocal(const QString& key) {
  const auto stored = db_.get(key);
  return stored ? stored->record() : std::nullopt;
}

// Gives the record alone. locateContent is for callers that also need to know under which titles
// it was found.
base::Task<std::optional<Json>> StorageService::loadContent(QString book, QString chapter, QString node,
                                                            bool includeDeleted) {
  std::optional<LocatedNote> found = co_await locateContent(std::move(book), std::move(chapter), std::move(node),
                                                            includeDeleted);
  if (!found) co_return std::nullopt;
  co_return std::move(found->record);
}

// Looks under the exact key, then the unscoped preference key, then another spelling of the
// chapter, then in the book's other chapters. The first row found decides: if it is a tombstone
// and includeDeleted is false, the result is nullopt.
base::Task<std::optional<StorageService::LocatedNote>> StorageService::locateContent(QString book, QString chapter,
                                                                                     QString node,
                                                                                     bool includeDeleted) {
  const QString scope = currentScope();
  std::optional<StoredNote> found = db_.get(generateKey(book, chapter, node));
  if (!found && scope != QLatin1String("guest")) {
    // A record from before account scopes is adopted by the account that reads it.
    const QString legacy = legacyKey(book, chapter, node);
    if (auto text = prefs_.getString(legacy)) {
      if (auto record = base::parseDocumentJsonObject(*text)) {
        // Stored first and removed after, so a failing put leaves the old text in place. The row
        // is then read back so that `found` has the same form as in the other steps.
        put(generateKey(book, chapter, node), NoteAddress{book, chapter, node}, *record);
        prefs_.remove(legacy);
        found = db_.get(generateKey(book, chapter, node));
      }
    }
  }
  // An empty chapter is retried as kDefaultChapter, and a named one is retried as empty.
  if (!found) found = db_.get(generateKey(book, chapter.isEmpty() ? kDefaultChapter : QString(), node));
  if (!found) {
    // Any chapter of the book (by the stored titles, so book "A" never reaches book "A_B").
    for (StoredNote& note : db_.listBook(book)) {
      if (note.address.nodeTitle == node) {
        found = std::move(note);
        break;
      }
    }
  }
  if (!found) co_return std::nullopt;
  auto record = found->record();
  if (!record || (!includeDeleted && isTombstone(*record))) co_return std::nullopt;
  // The address is the row's own and may name another chapter than the caller did.
  co_return LocatedNote{found->address, std::move(*record)};
}

// Reads the exact key only, without fallbacks or adoption, and returns tombstones too.
base::Task<std::optional<Json>> StorageService::loadRawContent(QString book, QString chapter, QString node) {
  co_return readLocal(generateKey(book, chapter, node));
}

// Counts editors for each key, since a note can be open in several at once; the new count is
// returned. Two marks give 1 and 2, and the entry goes with the second unmark.
int StorageService::markOpenInEditor(const QString& key) { return ++openInEditor_[key]; }

void StorageService::unmarkOpenInEditor(const QString& key) {
  auto it = openInEditor_.find(key);
  // An unmark without a matching mark changes nothing, so the count never falls below zero.
  if (it == openInEditor_.end()) return;
  if (*it <= 1) openInEditor_.erase(it);
  else --*it;
}

void StorageService::closeForAccountSwitch() { db_.close(); }

}  // namespace hz::notes
