#pragma once

// What the application's downloaded and temporary data take on disk, by category, and their
// deletion. Everything here blocks on the file system: callers run it off the window's thread.
#include <QRgb>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace hz::personal {

enum class CacheCategory {
  AtlasImages,
  EcgImages,
  PathologyImages,
  AuscultationAudios,
  OfficialResources,
  ValuablePdfs,
  HandwrittenNotes,
  NetworkImage,
  AiParsing,
  ExportTemp,
  OtherTemp,
};
inline constexpr int kCacheCategoryCount = 11;

struct CacheCategoryInfo {
  CacheCategory category;
  QString title;
  QString description;
  QRgb accent;
};
// The eleven categories in the page's order. A description names no count: the areas whose
// content fills a folder say what it holds, counted (the page asks them by folder name).
const std::vector<CacheCategoryInfo>& cacheCategories();
// The folders of the data folder a category holds whole ("atlas_images"), none for the others.
QStringList supportFolders(CacheCategory c);

// The application's own folders the page measures: its data folder, the folder of its official
// resources' parent and its own temporary folder (never the system's).
struct StorageRoots {
  QString support;
  QString documents;
  QString temp;
  // Deletes one file or link; empty: the file system's. (A test refuses some.)
  std::function<bool(const QString& path)> removeFile;
};

// The network-image cache's folder inside the temporary folder.
inline const QString kNetworkImageFolder = QStringLiteral("network_images");

using CacheSizes = std::array<qint64, kCacheCategoryCount>;

// "512 B", "1.5 KB", "1024.0 KB", "1.0 MB", "1.0 GB".
QString formatCacheSize(qint64 bytes);
// A temporary file written by an export or the avatar cropper.
bool matchesExportRule(const QString& fileName);
// The bytes of every file below `folder`, links not followed; 0 when it does not exist.
qint64 folderSize(const QString& folder);

// Whether `temp` may be emptied: an existing folder that is not the system's temporary
// folder, the root or the home folder.
bool isOwnTempFolder(const QString& temp);

// Every category's bytes.
CacheSizes scanCache(const StorageRoots& roots);

struct ClearOutcome {
  // What is still there afterwards, by category (measured again, so a file that could not be
  // deleted still counts).
  CacheSizes remaining{};
  // Paths that could not be deleted.
  QStringList failed;
};

// Deletes one category's data and measures it again.
ClearOutcome clearCategory(const StorageRoots& roots, CacheCategory category);
// Deletes every category's data and measures everything again.
ClearOutcome clearAllCaches(const StorageRoots& roots);

}  // namespace hz::personal
