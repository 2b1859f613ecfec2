#pragma once

// One folder's notes as its page lists them, read from the note store's metadata columns:
// their order (four fixed ones or the user's own), pins and the writes of a reorder.
#include "base/task.h"
#include "notes/core/storage_service.h"

#include <QString>

#include <optional>
#include <vector>

namespace hz::library {

using base::Json;

inline const QString kFolderSortTimeDesc = QStringLiteral("timeDesc");
inline const QString kFolderSortTimeAsc = QStringLiteral("timeAsc");
inline const QString kFolderSortNameAsc = QStringLiteral("nameAsc");
inline const QString kFolderSortNameDesc = QStringLiteral("nameDesc");
inline const QString kFolderSortManual = QStringLiteral("manual");

struct FolderFile {
  QString key;
  notes::NoteAddress address;
  bool isPinned = false;
  bool isLocal = false;
  QString updatedAt;
  std::optional<qint64> orderIndex;
};

// The live notes of the book `folder`, without the question banks and assistant quizzes
// kept under the same book, in `mode`'s order.
base::Task<std::vector<FolderFile>> loadFolderFiles(notes::StorageService& store, QString folder, QString mode);

// Pinned first; then by `mode`.
void sortFolderFiles(std::vector<FolderFile>& files, const QString& mode);

// Moves the entry at `from` to `to` (a drop position in the list before the move).
void moveFolderFile(std::vector<FolderFile>& files, int from, int to);

// Stores every entry's position as its order index, in list order.
base::Task<> storeManualOrder(notes::StorageService& store, std::vector<FolderFile> files);

// The id the application's note bookmarks use.
QString noteBookmarkId(const notes::NoteAddress& address);

// Flips the note's pin, its bookmark and its map favourite; false when it has no record.
base::Task<bool> toggleNotePin(notes::StorageService& store, QString book, QString chapter, QString node);

}  // namespace hz::library
