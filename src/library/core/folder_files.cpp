/*
 * Lists one folder's notes and writes back what the user changes about them. Loading filters the
 * book's metadata rows and sorts them in memory, and a drag reorders that same list. The new
 * positions last only once storeManualOrder has written them as order indexes, which the manual
 * sort reads at the next load.
 */
#include "library/core/folder_files.h"

#include <QHash>
#include <QSet>

#include "base/describe_exception.h"

#include <QDateTime>

#include <algorithm>
#include <stdexcept>

namespace hz::library {

namespace {

constexpr qint64 kNoOrderIndex = 999999;

bool keptInFolder(const notes::MetaEntry& m, const QString& folder) {
  if (m.isDeleted || m.address.bookTitle != folder) return false;
  const QString& chapter = m.address.chapterTitle;
  return chapter != QStringLiteral("智能测验") && chapter != QStringLiteral("芮可问答") &&
         m.address.nodeTitle != QStringLiteral("问答小测");
}

}  // namespace

void sortFolderFiles(std::vector<FolderFile>& files, const QString& mode) {
  std::stable_sort(files.begin(), files.end(), [&mode](const FolderFile& a, const FolderFile& b) {
    // Pins win in every mode, the time and name ones included. Times are compared as text, so a
    // note without one (an empty string) comes last with newest first and first with oldest first.
    if (a.isPinned != b.isPinned) return a.isPinned;
    if (mode == kFolderSortTimeAsc) return a.updatedAt < b.updatedAt;
    if (mode == kFolderSortNameAsc) return a.address.nodeTitle < b.address.nodeTitle;
    if (mode == kFolderSortNameDesc) return a.address.nodeTitle > b.address.nodeTitle;
    if (mode == kFolderSortManual) {
      // A note never placed by hand counts as 999999 and lands behind the placed ones; notes with
      // equal indexes fall through to newest first.
      const qint64 ia = a.orderIndex.value_or(kNoOrderIndex);
      const qint64 ib = b.orderIndex.value_or(kNoOrderIndex);
      if (ia != ib) return ia < ib;
    }
    return a.updatedAt > b.updatedAt;
  });
}

base::Task<std::vector<FolderFile>> loadFolderFiles(notes::StorageService& store, QString folder, QString mode) {
  std::vector<FolderFile> out;
  // Only the book's rows, through the book column's index.
  for (const notes::MetaEntry& m : store.database().listBookMeta(folder)) {
    if (!keptInFolder(m, folder)) continue;
    out.push_back(FolderFile{m.key, m.address, m.isPinned, m.isLocal, m.updatedAt.value_or(QString()), m.orderIndex});
  }
  sortFolderFiles(out, mode);
  co_return out;
}

void moveFolderFile(std::vector<FolderFile>& files, int from, int to) {
  // This also turns away an empty list, for which the clamp below would get an upper bound of -1.
  if (from < 0 || from >= static_cast<int>(files.size())) return;
  // Taking the entry out shifts later ones up by one. In A B C D, moving 1 to drop position 3
  // makes `to` 2 and gives A C B D.
  if (from < to) --to;
  to = std::clamp(to, 0, static_cast<int>(files.size()) - 1);
  FolderFile moved = std::move(files[from]);
  files.erase(files.begin() + from);
  files.insert(files.begin() + to, std::move(moved));
}

base::Task<> storeManualOrder(notes::StorageService& store, std::vector<FolderFile> files) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    const notes::NoteAddress& a = files[i].address;
    // A skipped entry still uses up its position, so stored indexes may have gaps but keep the
    // list's order.
    if (a.nodeTitle.isEmpty() || !store.readLocal(files[i].key)) continue;
    notes::NotePatch patch;
    patch.orderIndex = notes::Json(static_cast<qint64>(i));
    co_await store.mergeSaveContent(a.bookTitle, a.chapterTitle, a.nodeTitle, std::move(patch));
  }
}

QString noteBookmarkId(const notes::NoteAddress& a) {
  return a.bookTitle + QLatin1Char('|') + a.chapterTitle + QLatin1Char('|') + a.nodeTitle;
}

base::Task<bool> toggleNotePin(notes::StorageService& store, QString book, QString chapter, QString node) {
  const notes::NoteAddress a{book, chapter, node};
  const auto record = co_await store.loadContent(a.bookTitle, a.chapterTitle, a.nodeTitle);
  if (!record) co_return false;
  const auto flag = record->find("is_pinned");
  // A missing or non-boolean flag counts as unpinned. This one reading sets the direction for the
  // record, the bookmark and the favourite, so all three are given the same new value.
  const bool pinned = flag != record->end() && flag->is_boolean() && flag->get<bool>();
  notes::NotePatch patch;
  patch.isPinned = !pinned;
  co_await store.mergeSaveContent(a.bookTitle, a.chapterTitle, a.nodeTitle, std::move(patch));
  // Built before the wait: a conditional's temporaries inside an awaited call are not safe
  // with every compiler.
  QString title = a.nodeTitle;
  if (title.isEmpty()) title = QStringLiteral("未命名");
  const QString id = noteBookmarkId(a);
  co_await store.toggleBookmark(id, !pinned, title, QStringLiteral("main"));
  co_await store.toggleFavorite(a.bookTitle, a.chapterTitle, !pinned, a.nodeTitle);
  co_return true;
}

}  // namespace hz::library
