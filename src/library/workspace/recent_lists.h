#pragma once

// The workspace's two recent lists: their items, the shared sort order, the rules that
// gather them from recent files and note metadata, and their snapshot in the preference
// store. Nothing here reads a whole note record.
#include "library/core/sort_type.h"
#include "base/json.h"
#include "library/workspace/recent_files.h"
#include "notes/core/note_database.h"
#include "notes/core/note_record.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace hz::platform { class PreferenceStore; }

namespace hz::library {


// Milliseconds since the epoch of a number, an integer text or a date text; 0 otherwise.
qint64 parseTimestamp(const base::Json& value);
// "2024-05-01 09:30" in local time; "未知时间" for 0.
QString recentTimeText(qint64 ms);

using notes::kWordNotesBook;
inline const QString kLocalDiskBook = QStringLiteral("本地磁盘");

struct RecentMapItem {
  bool isLocal = false;
  std::optional<QString> localFilePath;
  QString nodeTitle;
  QString bookTitle;
  QString chapterTitle;
  bool isBookmarked = false;
  // updated_at, size_bytes, is_local (and, for notes, is_deleted, is_pinned, hasRavel).
  base::Json content = base::Json::object();

  qint64 timeMs() const { return parseTimestamp(content.value("updated_at", base::Json())); }
  QString name() const { return nodeTitle.isEmpty() ? bookTitle : nodeTitle; }
  QString bookmarkKey() const;
  base::Json toSnapshot() const;
  static std::optional<RecentMapItem> fromSnapshot(const base::Json& json);
};

enum class RecentDocKind { localFile, wordNote, flashcardDoc };

struct RecentDocItem {
  RecentDocKind kind = RecentDocKind::localFile;
  bool isLocal = false;
  std::optional<QString> localFilePath;
  QString title;
  QString docType;
  QString docTypeLabel;
  int cardCount = 0;
  qint64 updatedAt = 0;
  qint64 sizeBytes = 0;
  // Where a Word note is stored (a listing keeps the address, not the record); a card
  // document's id. Neither survives the snapshot.
  std::optional<notes::NoteAddress> note;
  std::optional<QString> flashcardDocId;

  // The id its cards are stored under: the path, the card document's id, or
  // "docx_cloud_" + the title.
  QString cardDocumentId() const;
  base::Json toSnapshot() const;
  static std::optional<RecentDocItem> fromSnapshot(const base::Json& json);
};

// (docType, label) of a local file by its path; nothing for a map file.
std::optional<std::pair<QString, QString>> documentTypeFor(const QString& path);

void sortMaps(std::vector<RecentMapItem>& items, SortType sort);
void sortDocuments(std::vector<RecentDocItem>& items, SortType sort);

// "<book>|<chapter>|<node>".
QString recentKey(const QString& book, const QString& chapter, const QString& node);

// Maps hidden from the recent list: key to the time of hiding.
class HiddenRecentMaps {
 public:
  static QString preferenceKey() { return QStringLiteral("recent_mind_map_hidden_v1"); }
  static QHash<QString, qint64> read(const platform::PreferenceStore& prefs);
  static void hide(platform::PreferenceStore& prefs, const QString& key, qint64 nowMs);
};

// What the mind-map list is made of.
struct RecentMapSources {
  std::vector<LocalFileRecord> files;
  std::vector<notes::NoteMeta> notes;
  QSet<QString> bookmarks;
  QHash<QString, qint64> hidden;
};
inline constexpr int kMaxRecentMaps = 30;
inline constexpr int kMaxRecentDocuments = 40;
inline constexpr int kSnapshotLimit = 30;
std::vector<RecentMapItem> buildRecentMaps(const RecentMapSources& sources, SortType sort);
// A note of the document list: a Word note that is not deleted.
bool isRecentWordNote(const notes::NoteMeta& meta);

// The snapshot the tab paints first.
struct RecentSnapshot {
  static QString mapsKey() { return QStringLiteral("qelt_cached_recent_mind_maps_v2"); }
  static QString documentsKey() { return QStringLiteral("qelt_cached_recent_docs_v2"); }
  std::optional<std::vector<RecentMapItem>> maps;
  std::optional<std::vector<RecentDocItem>> documents;

  // Reads each present key; an unreadable one stays absent.
  static RecentSnapshot read(const platform::PreferenceStore& prefs);
  // The first 30 of each list.
  static void write(platform::PreferenceStore& prefs, const std::vector<RecentMapItem>& maps,
                    const std::vector<RecentDocItem>& documents);
};

}  // namespace hz::library
