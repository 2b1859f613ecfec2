/*
 * Measures and deletes cached data by category. A category is either a set of whole folders, found
 * by categoryFolders, or a share of the temporary folder's direct entries, sorted by tempCategory.
 * Scanning and clearing use the same two functions, so what is counted is also what gets deleted.
 * The temporary folder is touched only after isOwnTempFolder accepts it, and links are never
 * followed below a category's folder. Both clearing functions end with a new scan, so their sizes
 * show what is really left.
 */
#include "personal/core/storage_space.h"

#include "base/log.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace hz::personal {

namespace {

// Relies on the enumerators counting up from 0. A new category also needs kCacheCategoryCount
// raised, or the index runs past the end of CacheSizes.
int index(CacheCategory c) { return static_cast<int>(c); }

QString canonical(const QString& path) {
  const QString c = QFileInfo(path).canonicalFilePath();
  // canonicalFilePath() is empty for a path that does not exist; the cleaned absolute path stands
  // in so that comparisons still work.
  return c.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : c;
}

// The folders a category holds whole, as full paths.
QStringList categoryFolders(const StorageRoots& roots, CacheCategory c) {
  QStringList out;
  // An empty root must add nothing: QDir("") means the current directory, and its subfolders would
  // be measured and deleted.
  for (const QString& name : supportFolders(c))
    if (!roots.support.isEmpty()) out << QDir(roots.support).filePath(name);
  if (c == CacheCategory::OfficialResources && !roots.documents.isEmpty())
    out << QDir(roots.documents).filePath(QStringLiteral("official_resources"));
  // This folder lies in the temporary folder, so it needs the same ownership check as the loose
  // temporary files.
  if (c == CacheCategory::NetworkImage && isOwnTempFolder(roots.temp)) out << QDir(roots.temp).filePath(kNetworkImageFolder);
  return out;
}

qint64 fileSize(const QFileInfo& fi) { return fi.exists() ? fi.size() : 0; }

// The direct entries of the temporary folder, links included (not followed).
QFileInfoList tempEntries(const QString& temp) {
  return QDir(temp).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Which temporary category a direct entry of temp counts for; none for the network-image
// folder (its own category) and for links.
std::optional<CacheCategory> tempCategory(const QFileInfo& fi) {
  // Has to come first, since isDir() and isFile() answer for a link's target.
  if (fi.isSymLink()) return std::nullopt;
  if (fi.isDir()) {
    if (fi.fileName() == kNetworkImageFolder) return std::nullopt;
    return CacheCategory::OtherTemp;
  }
  if (!fi.isFile()) return std::nullopt;
  const QString name = fi.fileName();
  // The order decides when several rules fit: "slim_share.png" counts as AiParsing although it
  // also matches the export rule.
  if (name.startsWith(QLatin1String("slim_"))) return CacheCategory::AiParsing;
  if (matchesExportRule(name)) return CacheCategory::ExportTemp;
  return CacheCategory::OtherTemp;
}

// Deletes `fi` with everything below it; a link is removed itself, never what it points at.
void removeTree(const StorageRoots& roots, const QFileInfo& fi, QStringList& failed) {
  // Children go first because rmdir removes empty folders only. One file that stays therefore puts
  // its own path and each folder above it, up to `fi`, into `failed`.
  if (fi.isDir() && !fi.isSymLink()) {
    const QFileInfoList children = QDir(fi.filePath()).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                                       QDir::NoDotAndDotDot);
    for (const QFileInfo& child : children) removeTree(roots, child, failed);
    if (!QDir().rmdir(fi.filePath())) failed << fi.filePath();
    return;
  }
  // The replaceable deleter is used for files and links; folders always go through rmdir.
  const bool removed = roots.removeFile ? roots.removeFile(fi.filePath()) : QFile::remove(fi.filePath());
  if (!removed) failed << fi.filePath();
}

void removeFolder(const StorageRoots& roots, const QString& folder, QStringList& failed) {
  const QFileInfo fi(folder);
  // exists() is false for a link whose target is gone, so the link is tested separately and still
  // removed. A missing folder is no failure.
  if (!fi.exists() && !fi.isSymLink()) return;
  removeTree(roots, fi, failed);
}

// Deletes the direct entries of temp that count for `c`.
void clearTemp(const StorageRoots& roots, CacheCategory c, QStringList& failed) {
  const QString& temp = roots.temp;
  if (!isOwnTempFolder(temp)) {
    base::logLine(QStringLiteral("[StorageSpace] 临时目录不属于本应用，跳过清理: ") + temp);
    return;
  }
  // The entries are listed before the first deletion, so removing them does not disturb the loop.
  // Entries without a category never equal `c` and stay.
  for (const QFileInfo& fi : tempEntries(temp))
    if (tempCategory(fi) == c) removeTree(roots, fi, failed);
}

}  // namespace

QStringList supportFolders(CacheCategory c) {
  switch (c) {
    case CacheCategory::AtlasImages: return {QStringLiteral("atlas_images")};
    case CacheCategory::EcgImages: return {QStringLiteral("ecg_images")};
    case CacheCategory::PathologyImages: return {QStringLiteral("pathology_images")};
    case CacheCategory::AuscultationAudios: return {QStringLiteral("heart_sound_audios"), QStringLiteral("lung_sound_audios")};
    case CacheCategory::ValuablePdfs: return {QStringLiteral("valuable_pdfs")};
    case CacheCategory::HandwrittenNotes: return {QStringLiteral("handwritten_notes"), QStringLiteral("featured_notes")};
    default: return {};
  }
}

// scanCache and clearAllCaches walk this list to find folders, so a category with folders that is
// missing here would be neither measured nor cleared by them.
const std::vector<CacheCategoryInfo>& cacheCategories() {
  static const std::vector<CacheCategoryInfo> all = {
      {CacheCategory::AtlasImages, QStringLiteral("医学影像切片缓存"), QStringLiteral("影像图谱教学示意图的离线副本"), 0xFF5E8B95},
      {CacheCategory::EcgImages, QStringLiteral("心电图谱切片缓存"), QStringLiteral("心电图谱合成心电图的离线副本"), 0xFFE07A5F},
      {CacheCategory::PathologyImages, QStringLiteral("病理图谱切片缓存"), QStringLiteral("病理图谱教学示意图的离线副本"), 0xFF81B29A},
      {CacheCategory::AuscultationAudios, QStringLiteral("心肺听诊音频缓存"), QStringLiteral("心音与呼吸音合成音频的离线副本"), 0xFFE9C46A},
      {CacheCategory::OfficialResources, QStringLiteral("教材与骨架资源"), QStringLiteral("官方医学课本电子书及章节骨架包"), 0xFF6B728E},
      {CacheCategory::ValuablePdfs, QStringLiteral("增值医学大表缓存"), QStringLiteral("已下载的全科总结大表 PDF 离线文件"), 0xFFB86B77},
      {CacheCategory::HandwrittenNotes, QStringLiteral("手写与精选笔记缓存"),
       QStringLiteral("已下载的手写笔记与精选笔记 PDF，清理后再次打开会重新下载，批注不受影响"), 0xFF8C7A5B},
      {CacheCategory::NetworkImage, QStringLiteral("网络图片与封面"), QStringLiteral("加载过的头像、封面等网络图片"), 0xFF6C9BCF},
      {CacheCategory::AiParsing, QStringLiteral("AI 解析临时文件"), QStringLiteral("文档解析产生的中间缓存文件"), 0xFFA8D8B9},
      {CacheCategory::ExportTemp, QStringLiteral("导出与裁剪缓存"), QStringLiteral("导图导出、头像裁剪等临时文件"), 0xFFE8B4B8},
      {CacheCategory::OtherTemp, QStringLiteral("其他临时文件"), QStringLiteral("系统运行中产生的临时缓存"), 0xFFD4C5A9},
  };
  return all;
}

QString formatCacheSize(qint64 bytes) {
  constexpr double kKb = 1024.0;
  // The unit is chosen before rounding: 1536 bytes give "1.5 KB", and 1048575 bytes are still
  // below the MB limit and round up to "1024.0 KB".
  if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" B");
  if (bytes < 1024 * 1024) return QString::number(bytes / kKb, 'f', 1) + QStringLiteral(" KB");
  if (bytes < 1024LL * 1024 * 1024) return QString::number(bytes / (kKb * kKb), 'f', 1) + QStringLiteral(" MB");
  return QString::number(bytes / (kKb * kKb * kKb), 'f', 1) + QStringLiteral(" GB");
}

// Prefixes and parts are matched with their letter case. "share" alone is not enough: the name
// must also end in ".png".
bool matchesExportRule(const QString& name) {
  if (name.startsWith(QLatin1String("cropped_")) || name.startsWith(QLatin1String("avatar_")) ||
      name.startsWith(QLatin1String("mindmap_export_")))
    return true;
  if (name.contains(QLatin1String("_export_"))) return true;
  return name.endsWith(QLatin1String(".png")) && name.contains(QLatin1String("share"));
}

qint64 folderSize(const QString& folder) {
  const QFileInfo root(folder);
  if (!root.isDir() || root.isSymLink()) return 0;
  qint64 sum = 0;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    const QFileInfo fi = it.fileInfo();
    // The iterator does not enter linked folders, but it does list links to files; their targets'
    // sizes must not be added.
    if (fi.isSymLink()) continue;
    sum += fileSize(fi);
  }
  return sum;
}

bool isOwnTempFolder(const QString& temp) {
  if (temp.isEmpty() || !QFileInfo(temp).isDir()) return false;
  // Comparing canonical paths also catches a link that leads to the system's temporary folder. A
  // subfolder of that folder is accepted.
  const QString t = canonical(temp);
  return t != canonical(QDir::tempPath()) && t != QStringLiteral("/") && t != canonical(QDir::homePath());
}

CacheSizes scanCache(const StorageRoots& roots) {
  CacheSizes sizes{};
  // Sizes are added up because a category can have several folders, such as heart and lung sounds.
  for (const CacheCategoryInfo& info : cacheCategories())
    for (const QString& folder : categoryFolders(roots, info.category)) sizes[index(info.category)] += folderSize(folder);
  if (isOwnTempFolder(roots.temp)) {
    for (const QFileInfo& fi : tempEntries(roots.temp)) {
      const auto c = tempCategory(fi);
      if (!c) continue;
      // A direct subfolder counts with everything below it, matching removeTree, which deletes it
      // whole.
      sizes[index(*c)] += fi.isDir() ? folderSize(fi.filePath()) : fileSize(fi);
    }
  }
  return sizes;
}

ClearOutcome clearCategory(const StorageRoots& roots, CacheCategory category) {
  ClearOutcome out;
  // The folders themselves are removed, not just emptied. Temporary-file categories have no
  // folders here, so for them this loop does nothing and clearTemp does the work.
  for (const QString& folder : categoryFolders(roots, category)) removeFolder(roots, folder, out.failed);
  if (category == CacheCategory::AiParsing || category == CacheCategory::ExportTemp || category == CacheCategory::OtherTemp)
    clearTemp(roots, category, out.failed);
  out.remaining = scanCache(roots);
  return out;
}

ClearOutcome clearAllCaches(const StorageRoots& roots) {
  ClearOutcome out;
  for (const CacheCategoryInfo& info : cacheCategories())
    for (const QString& folder : categoryFolders(roots, info.category)) removeFolder(roots, folder, out.failed);
  for (CacheCategory c : {CacheCategory::AiParsing, CacheCategory::ExportTemp, CacheCategory::OtherTemp})
    clearTemp(roots, c, out.failed);
  // One scan after all deletions is enough; calling clearCategory for each category would scan
  // everything every time.
  out.remaining = scanCache(roots);
  return out;
}

}  // namespace hz::personal
