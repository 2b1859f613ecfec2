// Changes to notes as a whole: deletion (an uploaded tombstone), favourites, renames with
// everything filed under the title, folders, and the migrations of older layouts.
#include "base/json_depth.h"
#include "base/log.h"
#include "notes/core/note_alias_service.h"
#include "notes/core/storage_service.h"
#include "platform/preference_store.h"
#include "seams/core/flashcard_store_seam.h"
#include "seams/core/mind_map_history_seam.h"
#include "seams/core/quiz_store_seam.h"

namespace hz::notes {

namespace {

const QString kTag = QStringLiteral("StorageService");

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

}  // namespace

// The vectors are deleted whatever deleteContent returns, since its false can also mean that the
// tombstone is stored but not yet uploaded. The strings may be moved only in this last call.
base::Task<> StorageService::deleteMindMap(QString book, QString chapter, QString node) {
  co_await deleteContent(book, chapter, node);
  co_await cloud_.deleteNoteVectors(std::move(book), std::move(chapter), std::move(node));
}

// Turns the record into a tombstone instead of removing the row, so that the deletion itself can
// be uploaded. True means the cloud accepted it; false covers a missing or unreadable note as well
// as an upload still pending.
base::Task<bool> StorageService::deleteContent(QString book, QString chapter, QString node) {
  QString key = generateKey(book, chapter, node);
  std::optional<StoredNote> stored = db_.get(key);
  // The default chapter has two spellings in keys, empty and kDefaultChapter. If the one asked for
  // has no row, the other is tried, and `key` then names the row that was really found.
  if (!stored && isDefaultChapter(chapter)) {
    const QString other = generateKey(book, chapter.isEmpty() ? kDefaultChapter : QString(), node);
    if ((stored = db_.get(other))) key = other;
  }
  if (!stored) co_return false;
  auto record = stored->record();
  if (!record) co_return false;
  const QString now = nowText();
  // Read before the members below are changed, because noteDeleted is meant only for the step from
  // live to deleted. Deleting a tombstone again renews its time and uploads it again without the
  // signal.
  const bool wasLive = !isTombstone(*record);
  (*record)["is_deleted"] = true;
  (*record)["sync_status"] = 1;
  (*record)["updated_at"] = base::toStd(now);
  (*record)["timestamp"] = base::toStd(now);
  // Stored as pending before the upload starts, so a failed upload leaves a tombstone that still
  // counts as unsynced.
  put(key, stored->address, *record);
  if (wasLive) Q_EMIT noteDeleted(stored->address);
  try {
    const CloudSyncResult r = co_await pushToCloud(book, chapter, node, key);
    if (r.ok) {
      base::logLine(kTag, QStringLiteral("🗑️ 云端已删除，本地删除标记已同步: ") + book + QLatin1Char('/') + node);
      co_return true;
    }
  } catch (const std::exception& e) {
    base::logLine(kTag, QStringLiteral("删除上传异常，删除标记保持待同步: ") + errorText(e));
  }
  co_return false;
}

// True means the change is stored locally and marked pending; nothing is uploaded from here.
base::Task<bool> StorageService::toggleFavorite(QString book, QString chapter, bool favorite, QString node) {
  const QString key = generateKey(book, chapter, node);
  const auto stored = db_.get(key);
  // No stub records: a note without a record cannot be a favourite.
  if (!stored) co_return false;
  Json record = stored->record().value_or(Json::object());
  Json favorites = record.contains("favorites") && record["favorites"].is_object() ? record["favorites"] : Json::object();
  // Not being a favourite is expressed by the missing member, never by a stored false.
  if (favorite) favorites["ravel"] = true;
  else favorites.erase("ravel");
  const QString now = nowText();
  record["favorites"] = std::move(favorites);
  record["sync_status"] = 1;
  record["updated_at"] = base::toStd(now);
  record["timestamp"] = base::toStd(now);
  put(key, stored->address, record);
  co_return true;
}

// A rename is a copy under the new key followed by deletion of the old note. The order matters:
// the new record is stored first, so that a failure or an account switch on the way leaves two
// notes at worst and not none.
base::Task<RenameContentResult> StorageService::renameContent(QString book, QString chapter, QString newNode,
                                                              QString oldNode) {
  // Both spellings of the default chapter become the empty one, and the renamed note is always
  // stored under that.
  if (chapter == kDefaultChapter) chapter.clear();
  const QString title = newNode.trimmed();
  if (title.isEmpty()) co_return RenameContentResult::failed;
  if (title == oldNode) co_return RenameContentResult::success;
  const QStringList chapters = chapter.isEmpty() ? QStringList{QString(), kDefaultChapter} : QStringList{chapter};

  std::optional<Json> source;
  for (const QString& c : chapters) {
    auto r = readLocal(generateKey(book, c, oldNode));
    if (r && !isTombstone(*r)) {
      source = std::move(r);
      break;
    }
  }
  if (!source) co_return RenameContentResult::notFound;
  // Both spellings of the target chapter are checked, since a live note under either would be the
  // same note to the user. An unreadable record counts as taken; only a tombstone with exactly
  // these titles may be written over.
  for (const QString& c : chapters) {
    const auto target = db_.get(generateKey(book, c, title));
    if (!target) continue;
    const auto record = target->record();
    if (!record || !isTombstone(*record)) co_return RenameContentResult::conflict;
    // A tombstone of another note that merely shares the key is no place to revive into.
    if (target->address != NoteAddress{book, c, title}) co_return RenameContentResult::conflict;
  }

  Json renamed = *source;
  const QString now = nowText();
  renamed["bookTitle"] = base::toStd(book);
  renamed["chapterTitle"] = base::toStd(chapter);
  renamed["nodeTitle"] = base::toStd(title);
  renamed["is_deleted"] = false;
  renamed["sync_status"] = 1;
  renamed["updated_at"] = base::toStd(now);
  renamed["timestamp"] = base::toStd(now);
  // This etag was received for the record under the old title and says nothing about a cloud copy
  // under the new one.
  renamed.erase("cloud_etag");
  if (renamed.contains("ravel")) renamed["ravel"] = renameRavelRoot(renamed["ravel"], oldNode, title);
  // put checks the titles once more inside its transaction. A conflict here ends the rename with
  // the old note untouched, as nothing has been deleted yet.
  try {
    put(generateKey(book, chapter, title), NoteAddress{book, chapter, title}, renamed);
  } catch (const NoteKeyConflictError&) {
    co_return RenameContentResult::conflict;
  }
  // Open editors of the note follow it before the old record goes.
  Q_EMIT noteRenamed(NoteAddress{book, chapter, oldNode}, NoteAddress{book, chapter, title});

  // Clearing comes before recording. If A was renamed to B and now becomes A again, what was filed
  // for A goes first, and then B is recorded as an old title of A; otherwise the two could point
  // at each other.
  co_await aliases_.clearAliasesFor(book, title);
  co_await aliases_.recordRenameNode(book, title, book, oldNode);
  const QString scope = currentScope();
  // A failed upload does not undo the rename: the new record was written with sync_status 1 and
  // stays pending.
  try {
    co_await pushToCloud(book, chapter, title);
  } catch (const std::exception& e) {
    base::logLine(kTag, QStringLiteral("改名后上传异常，保持待同步: ") + errorText(e));
  }
  // The new note is stored; what follows belongs to an account that has signed out.
  if (scope != currentScope()) co_return RenameContentResult::success;
  // The result decides whether the new title must be indexed from scratch further down.
  const bool moved = co_await cloud_.renameNoteVectors(book, chapter, title, oldNode);
  // deleteContent and not deleteMindMap, which would also delete vectors. With an empty chapter it
  // looks under kDefaultChapter too, so it finds the source under either spelling.
  co_await deleteContent(book, chapter, oldNode);
  if (!moved) co_await triggerVectorization(book, chapter, title);
  co_await migrateRenameCaches(book, chapter, title, oldNode);
  base::logLine(kTag, QStringLiteral("✏️ 笔记已改名: ") + book + QLatin1Char('/') + oldNode + QStringLiteral(" -> ") + title);
  co_return RenameContentResult::success;
}

// Each store is moved in a try block of its own, because the note already has its new title: a
// failure in one is logged and must not keep the others from following.
base::Task<> StorageService::migrateRenameCaches(QString book, QString chapter, QString newNode, QString oldNode) {
  try {
    // Histories belong to one note, not to every note of the title: the old one goes along.
    if (auto* history = neighbours_.history ? neighbours_.history() : nullptr) co_await history->rename(book, chapter, oldNode, newNode);
    else base::logLine(QStringLiteral("[改名] 撤销历史不可用，跳过迁移"));
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("[改名] 撤销历史迁移异常: ") + errorText(e));
  }
  try {
    // Quizzes and cards are filed by book and node without a chapter. Mind the argument order:
    // here the new title precedes the old one, while the history call above takes the old one
    // first.
    if (auto* quizzes = neighbours_.quizzes ? neighbours_.quizzes() : nullptr) co_await quizzes->renameNodeTitle(book, newNode, oldNode);
    else base::logLine(QStringLiteral("[改名] 题库不可用，跳过迁移"));
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("[改名] 题库迁移异常: ") + errorText(e));
  }
  try {
    if (auto* cards = neighbours_.flashcards ? neighbours_.flashcards() : nullptr) co_await cards->renameNodeTitle(book, newNode, oldNode);
    else base::logLine(QStringLiteral("[改名] 闪卡存储不可用，跳过迁移"));
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("[改名] 闪卡迁移异常: ") + errorText(e));
  }
  try {
    Json bookmarks = co_await getBookmarks();
    bool changed = false;
    for (Json& bookmark : bookmarks) {
      const QString id = memberText(bookmark, "id").value_or(QString());
      // The double separator is tried first. Splitting "A||B||C" at single bars would give five
      // parts, while "A||N", an id with single bars and an empty chapter, gives two parts at first
      // and then the three it needs.
      QString separator = QStringLiteral("||");
      QStringList parts = id.split(separator);
      if (parts.size() != 3) {
        separator = QStringLiteral("|");
        parts = id.split(separator);
      }
      if (parts.size() != 3) continue;
      // Ids may spell the default chapter out or as "null". Both are read as empty, to match
      // `chapter`, which renameContent has already normalized.
      const QString bookmarkChapter =
          (parts[1] == kDefaultChapter || parts[1] == QLatin1String("null")) ? QString() : parts[1];
      if (parts[0] != book || bookmarkChapter != chapter || parts[2] != oldNode) continue;
      // Rebuilt with the separator and chapter spelling it had, so only the node part of the id
      // changes.
      bookmark["id"] = base::toStd(parts[0] + separator + parts[1] + separator + newNode);
      // A bookmark whose title differs from the old node title keeps it.
      if (memberText(bookmark, "title") == oldNode) bookmark["title"] = base::toStd(newNode);
      changed = true;
    }
    // The list is written once, and only if an entry changed. The exception goes to the handler
    // just below, which logs it.
    if (changed && !prefs_.setString(bookmarksKey(), base::dumpJsonText(bookmarks))) throw NoteWriteError();
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("[改名] 书签迁移异常: ") + errorText(e));
  }
}

// Moves each note in a transaction of its own, so one that cannot be moved is logged and stays in
// the old book while the rest go on. Only the book title changes in the record; its sync state and
// times are kept.
base::Task<> StorageService::renameFolderLocally(QString oldBook, QString newBook) {
  co_await aliases_.recordRenameFolder(newBook, oldBook);
  // The notes of exactly this book: "A" never takes the notes of "A_B" along.
  for (const StoredNote& note : db_.listBook(oldBook)) {
    try {
      auto record = note.record();
      if (!record) throw NoteDbError("unreadable record");
      (*record)["bookTitle"] = base::toStd(newBook);
      const NoteAddress target{newBook, note.address.chapterTitle, note.address.nodeTitle};
      const QString newKey = generateKey(target.bookTitle, target.chapterTitle, target.nodeTitle);
      // Writing the new row and removing the old one succeed or fail together, so the note is
      // never lost or doubled. A live note at the target makes the lambda throw, which leaves both
      // rows as they were; a tombstone or unreadable record there is replaced.
      db_.transaction([&] {
        if (const auto existing = db_.get(newKey)) {
          const auto existingRecord = existing->record();
          if (existingRecord && !isTombstone(*existingRecord))
            throw NoteDbError("the new book already has this note");
        }
        db_.put(newKey, target, *record);
        db_.remove(note.key);
      });
    } catch (const std::exception& e) {
      base::logLine(QStringLiteral("Error migrating key ") + note.key + QStringLiteral(": ") + errorText(e));
    }
  }
  // Sent once for the whole folder, since the rows were written through db_ directly and not
  // through put, which would signal for each note.
  Q_EMIT notesChanged();
}

// Removes the rows outright and leaves no tombstones, so nothing about this deletion is pending
// for upload. The single transaction makes it all or nothing.
base::Task<> StorageService::deleteFolderLocally(QString book) {
  try {
    db_.transaction([&] {
      for (const StoredNote& note : db_.listBook(book)) db_.remove(note.key);
    });
  } catch (const std::exception& e) {
    base::logLine(kTag, QStringLiteral("删除文件夹失败: ") + errorText(e));
  }
  Q_EMIT notesChanged();
  co_return;
}

base::Task<> StorageService::cleanOrphanExampleMindMaps() {
  static const QStringList kOrphans = {QStringLiteral("我的示例思维导图"), QStringLiteral("示例思维导图")};
  for (const NoteMeta& m : db_.listMeta()) {
    // Both conditions are needed: a note with one of these titles that belongs to a book is the
    // user's own and stays.
    if (!m.address.bookTitle.trimmed().isEmpty() || !kOrphans.contains(m.address.nodeTitle.trimmed())) continue;
    try {
      // A row that cannot be removed is passed over, and the loop goes on to the next.
      db_.remove(m.key);
    } catch (const std::exception&) {
    }
  }
  co_return;
}

// Moves unscoped records from the preference store into the signed-in account's database. As in
// locateContent, the guest scope takes none of them over.
base::Task<> StorageService::migrateLegacyIfNeeded() {
  const QString scope = currentScope();
  if (scope == QLatin1String("guest")) co_return;
  try {
    QStringList legacy;
    for (const QString& key : prefs_.keys())
      if (key.startsWith(kLegacyPrefix) && !key.startsWith(kScopedRoot)) legacy << key;
    // An account that already has rows is left alone, so old records are not written over its
    // present notes.
    if (legacy.isEmpty() || !db_.keys().empty()) co_return;
    for (const QString& key : legacy) {
      const auto text = prefs_.getString(key);
      if (!text) continue;
      const auto record = base::parseDocumentJsonObject(*text);
      if (!record) continue;
      // The part after the prefix is carried over as it stands; the new key is not rebuilt from
      // the titles.
      const QString rest = key.mid(kLegacyPrefix.size());
      const QString newKey = scopedPrefix(scope) + rest;
      // The record's own titles, else the titles the key spells.
      NoteAddress address = parseKey(newKey).value_or(NoteAddress{});
      if (auto b = memberText(*record, "bookTitle")) address.bookTitle = *b;
      if (auto c = memberText(*record, "chapterTitle")) address.chapterTitle = *c;
      if (auto n = memberText(*record, "nodeTitle")) address.nodeTitle = *n;
      put(newKey, address, *record);
      // Removed only after put has returned. A failed write throws past this line and the old text
      // remains.
      prefs_.remove(key);
    }
    base::logLine(QStringLiteral("[StorageService] 已平滑迁移 %1 条旧本地导图至账号: ").arg(legacy.size()) + scope);
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("[StorageService] 迁移遗留导图异常: ") + errorText(e));
  }
}

// Moves notes whose key spells out the default chapter to the key with an empty chapter, so that
// one chapter is no longer kept under two spellings.
base::Task<> StorageService::cleanupLegacyChapters() {
  for (const NoteMeta& m : db_.listMeta()) {
    if (!m.key.contains(QStringLiteral("_默认章节_"))) continue;
    try {
      auto record = readLocal(m.key);
      if (!record) throw NoteDbError("unreadable record");
      const Json book = memberOrNull(*record, "bookTitle");
      const Json node = memberOrNull(*record, "nodeTitle");
      // The new key is built from the record's own titles, so without both of them there is
      // nowhere to move the note.
      if (!book.is_string() || !node.is_string()) throw NoteDbError("record without titles");
      (*record)["chapterTitle"] = "";
      const NoteAddress target{base::toQt(book.get<std::string>()), QString(), base::toQt(node.get<std::string>())};
      const QString newKey = generateKey(target.bookTitle, QString(), target.nodeTitle);
      // A title can itself contain the searched text, and then the key may come out unchanged.
      // Going on would report a live note as a conflict with itself, and would write a tombstone
      // and at once remove it under the same key.
      if (newKey == m.key) continue;
      // As in renameFolderLocally, a live note at the target stops the move and keeps both rows.
      db_.transaction([&] {
        if (const auto existing = db_.get(newKey)) {
          const auto existingRecord = existing->record();
          if (existingRecord && !isTombstone(*existingRecord))
            throw NoteDbError("the default chapter already has this note");
        }
        db_.put(newKey, target, *record);
        db_.remove(m.key);
      });
      base::logLine(QStringLiteral("Cleaned up legacy chapter: ") + m.key + QStringLiteral(" -> ") + newKey);
    } catch (const std::exception& e) {
      base::logLine(QStringLiteral("Error cleaning up legacy chapter ") + m.key + QStringLiteral(": ") + errorText(e));
    }
  }
  co_return;
}

}  // namespace hz::notes
