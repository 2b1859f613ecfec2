/*
 * Finds a local PDF for an item by trying sources in order: the cache file, a seed folder, then a
 * download through a signed address, with the previous cache file and the seed file itself as last
 * resorts. New files are first written under a temporary name beside their target and then
 * renamed, so a half-written file does not take the final name. Saving a subject note builds on
 * the same preparation. The callbacks in deps_ may be unset and are tested before use, apart from
 * nowMs, which the constructor fills in.
 */
#include "materials/core/valuable_pdf_service.h"

#include "base/describe_exception.h"
#include "base/log.h"
#include "materials/core/catalog_paths.h"
#include "notes/core/content_cloud_service.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace hz::materials {

namespace {

void logValuable(const QString& text) { base::logLine(QStringLiteral("[ValuablePdfService] ") + text); }

bool canRead(const QString& path) {
  QFile f(path);
  const bool ok = f.open(QIODevice::ReadOnly);
  f.close();
  return ok;
}

// A seed qualifies as a non-empty regular file that can be opened; its header is not looked at
// here, unlike that of a cached or downloaded file.
bool usableSeed(const QString& path) {
  const QFileInfo info(path);
  return info.isFile() && info.size() > 0 && canRead(path);
}

// Copies onto `target`, replacing it, through a temporary file beside it.
bool copyOver(const QString& from, const QString& target, QString* error) {
  const QString tmp = target + QStringLiteral(".tmp");
  // QFile::copy refuses to overwrite, so a leftover from an interrupted run has to go first.
  QFile::remove(tmp);
  if (!QFile::copy(from, tmp)) {
    *error = QStringLiteral("无法复制 ") + from;
    return false;
  }
  // QFile::rename does not overwrite either. The removal waits until the copy is complete, so a
  // failed copy leaves the old target in place.
  QFile::remove(target);
  if (!QFile::rename(tmp, target)) {
    QFile::remove(tmp);
    *error = QStringLiteral("无法写入 ") + target;
    return false;
  }
  return true;
}

}  // namespace

ValuablePdfService::ValuablePdfService(Deps deps) : deps_(std::move(deps)) {
  if (!deps_.nowMs) deps_.nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

// Creates the folder as a side effect, so even a plain lookup such as hasDownloadedCopy may make
// it.
QString ValuablePdfService::cacheDir() const {
  const QString dir = QDir(deps_.supportDir).filePath(QStringLiteral("valuable_pdfs"));
  QDir().mkpath(dir);
  return dir;
}

QString ValuablePdfService::copiesDir() const { return QDir(deps_.supportDir).filePath(QStringLiteral("subject_copies")); }

// The subject is not part of the path, so two items with the same file name would share one cache
// file.
QString ValuablePdfService::localFile(const ValuablePdfItem& item) const {
  return QDir(cacheDir()).filePath(safeComponent(item.fileName));
}

bool ValuablePdfService::hasDownloadedCopy(const ValuablePdfItem& item) const {
  const QFileInfo info(localFile(item));
  return info.isFile() && info.size() > 0;
}

// Also clears the ".download" file that preparePdfFile uses while downloading. A path that does
// not exist is skipped, so deleting twice succeeds.
void ValuablePdfService::deleteDownloadedCopy(const ValuablePdfItem& item) const {
  const QString target = localFile(item);
  for (const QString& path : QStringList{target, target + QStringLiteral(".download")}) {
    if (QFileInfo::exists(path) && !QFile::remove(path))
      throw std::runtime_error("cannot delete " + path.toStdString());
  }
}

// For 方剂.pdf of 中医学 it tries 中医学/方剂.pdf, then 方剂.pdf directly in the seed folder, then a file of
// that name at any depth. An exception on the way is logged and counts as not found.
std::optional<QString> ValuablePdfService::findSeedFile(const ValuablePdfItem& item) const {
  if (deps_.seedDir.isEmpty() || !QFileInfo(deps_.seedDir).isDir()) return std::nullopt;
  try {
    const QString name = safeComponent(item.fileName);
    const QDir seed(deps_.seedDir);
    for (const QString& candidate : QStringList{seed.filePath(safeComponent(item.subject) + QLatin1Char('/') + name), seed.filePath(name)})
      if (usableSeed(candidate)) return candidate;
    // The walk follows the iterator's own order, so among several deeper files of the same name
    // the first usable one met is taken.
    QDirIterator it(deps_.seedDir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      if (it.fileName() == name && usableSeed(path)) return path;
    }
  } catch (...) {
    logValuable(QStringLiteral("探测种子目录异常: ") + base::describeException(std::current_exception()));
  }
  return std::nullopt;
}

void ValuablePdfService::preloadAvailableSeedFiles() const {
  try {
    for (const ValuablePdfItem& item : valuablePdfCatalog()) {
      const QString target = localFile(item);
      const QFileInfo info(target);
      // A non-empty cache file is left alone here; whether it really is a PDF is decided later by
      // preparePdfFile.
      if (info.isFile() && info.size() > 0) continue;
      const auto seed = findSeedFile(item);
      if (!seed) continue;
      QString error;
      // The catch sits outside the loop, so a failed copy ends the import for the remaining tables
      // as well, and the caller sees no exception.
      if (!copyOver(*seed, target, &error)) throw std::runtime_error(error.toStdString());
      logValuable(QStringLiteral("预热导入: ") + item.fileName);
    }
  } catch (...) {
    logValuable(QStringLiteral("预热导入种子大表异常: ") + base::describeException(std::current_exception()));
  }
}

base::Task<std::optional<QString>> ValuablePdfService::preparePdfFile(ValuablePdfItem item, bool forceRedownload,
                                                                      ByteProgress onProgress) {
  const QString target = localFile(item);
  // 2. A valid cache file is used; a damaged one is removed.
  if (!forceRedownload && QFileInfo::exists(target)) {
    const qint64 size = QFileInfo(target).size();
    // Size and header must both pass: a file of 1024 bytes is removed, one of 1025 with a PDF
    // header is used.
    if (size > 1024 && beginsWithPdf(target)) {
      logValuable(QStringLiteral("命中有效沙盒缓存: %1 (%2 字节)").arg(target).arg(size));
      co_return target;
    }
    logValuable(QStringLiteral("发现损坏或不完整缓存，自动清理: %1 (%2 字节)").arg(target).arg(size));
    QFile::remove(target);
  }
  // 3. A seed file, also for a forced download.
  const std::optional<QString> seed = findSeedFile(item);
  if (seed && QFileInfo::exists(*seed)) {
    QString error;
    if (copyOver(*seed, target, &error)) {
      // A local copy has no byte counts to report, so progress jumps straight to 100 of 100. A
      // failed copy falls through to the download instead.
      if (onProgress) onProgress(100, 100);
      co_return target;
    }
    logValuable(QStringLiteral("复制种子文件异常，安全降级至云端下载: ") + error);
  }
  // 4. A download of the signed address.
  // The content service has no such table: said at the end, when nothing else was found.
  std::optional<QString> missing;
  if (item.isCloudAvailable && deps_.noteUrl && deps_.download) {
    std::optional<QString> url;
    try {
      const QString relPath = safeComponent(item.id) + QStringLiteral(".pdf");
      auto asking = deps_.noteUrl(QStringLiteral("valuable"), relPath);
      url = co_await asking;
    } catch (const notes::NoteAccessException& e) {
      // A denial ends the preparation at once, so the fallbacks of steps 5 and 6 are not tried. A
      // missing table is remembered, since those steps may still find a copy; other access
      // failures are logged and passed over. Exceptions of other types leave the coroutine.
      if (e.isDenied()) throw PreparationRefused(e.message());
      if (e.isMissing()) missing = e.message();
      logValuable(QStringLiteral("换取下载链接失败: ") + e.message());
    }
    if (url) {
      // The download goes beside the target, so the cache file stays untouched until the new one
      // has been checked.
      const QString tmp = target + QStringLiteral(".download");
      bool done = false;
      try {
        QFile::remove(tmp);
        auto downloading = deps_.download(*url, tmp, onProgress);
        co_await downloading;
        const qint64 size = QFileInfo(tmp).size();
        // QFileInfo reports size 0 for an absent file, so existence is tested first to tell
        // nothing arrived from too little arrived.
        if (!QFileInfo::exists(tmp)) {
          // nothing arrived
        } else if (size <= 1024) {
          logValuable(QStringLiteral("下载文件过小或无效 (%1 字节)").arg(size));
          QFile::remove(tmp);
        } else if (!beginsWithPdf(tmp)) {
          QFile head(tmp);
          QString headText;
          if (head.open(QIODevice::ReadOnly)) headText = QString::fromLatin1(head.read(5));
          head.close();
          logValuable(QStringLiteral("校验失败: 文件头非PDF (") + headText + QLatin1Char(')'));
          QFile::remove(tmp);
        } else {
          // Reached after the size and header checks, so a rejected download leaves the previous
          // file for step 5.
          QFile::remove(target);
          if (!QFile::rename(tmp, target)) throw std::runtime_error("cannot move the download into place");
          logValuable(QStringLiteral("远程大表下载并校验成功: %1 (%2 字节)").arg(target).arg(size));
          done = true;
        }
      } catch (...) {
        // A download failure is not rethrown: done stays false, the partial file goes and the
        // fallbacks below get their turn.
        logValuable(QStringLiteral("下载远程 PDF 失败: ") + base::describeException(std::current_exception()));
        QFile::remove(tmp);
      }
      if (done) co_return target;
    }
  }
  // 5. A forced download that failed keeps the previous copy.
  if (forceRedownload && QFileInfo(target).size() > 1024) co_return target;
  // 6. The seed file itself.
  if (seed && QFileInfo::exists(*seed) && canRead(*seed)) co_return *seed;
  // No copy was found by now. A table the service reported missing becomes a message for the user,
  // while other failures give an empty result.
  if (missing) throw PreparationRefused(*missing);
  co_return std::nullopt;
}

// Builds a root with three child nodes, plus a fourth when copyPath is not empty. With nowMs 1700
// the root id is "root_1700"; the child ids are fixed.
QString subjectCopyRavel(const ValuablePdfItem& item, const QString& copyPath, qint64 nowMs) {
  auto child = [](const char* id, const QString& text) {
    base::Json c = base::Json::object();
    c["id"] = id;
    c["text"] = base::toStd(text);
    c["children"] = base::Json::array();
    return c;
  };
  base::Json children = base::Json::array();
  children.push_back(child("sub_1", QStringLiteral("所属学科: ") + item.subject));
  children.push_back(child("sub_2", QStringLiteral("核心考点: ") + item.description));
  children.push_back(child("sub_3", QStringLiteral("文件规格: ") + item.fileName + QStringLiteral(" (") + item.sizeText + QLatin1Char(')')));
  if (!copyPath.isEmpty()) children.push_back(child("sub_4", QStringLiteral("大表副本已归档至本地")));
  base::Json root = base::Json::object();
  root["id"] = "root_" + std::to_string(nowMs);
  root["text"] = base::toStd(item.title);
  root["children"] = children;
  return base::dumpJsonText(root);
}

QString subjectCopyMarkdown(const ValuablePdfItem& item, const QString& copyPath) {
  // Code point 0x60 is the backtick, which sets the file name and path as Markdown code.
  const QChar tick(0x60);
  // The empty entries become blank lines, without which Markdown would run neighbouring paragraphs
  // together.
  QStringList lines = {QStringLiteral("# ") + item.title,
                       QString(),
                       QStringLiteral("> 本笔记由增值服务大表另存副本生成。"),
                       QString(),
                       QStringLiteral("**所属学科**：") + item.subject,
                       QString(),
                       QStringLiteral("**考点精要**：") + item.description,
                       QString(),
                       QStringLiteral("**原文件名**：") + tick + item.fileName + tick + QStringLiteral(" (") + item.sizeText + QLatin1Char(')'),
                       QString(),
                       QStringLiteral("**本地副本路径**：") + tick + copyPath + tick};
  return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Failures, a PreparationRefused included, are logged and answered with false. Steps already done
// are not undone, so a created folder or copied file remains.
base::Task<bool> ValuablePdfService::saveCopyAsSubjectFolderNote(ValuablePdfItem item) {
  try {
    if (deps_.createFolder) {
      auto creating = deps_.createFolder(item.subject);
      co_await creating;
    }
    auto preparing = preparePdfFile(item);
    const std::optional<QString> pdf = co_await preparing;
    const QString folder = QDir(copiesDir()).filePath(safeComponent(item.subject));
    QDir().mkpath(folder);
    // Stays empty when no PDF could be prepared; the note is still saved, without the
    // archived-copy node in its mind map.
    QString copyPath;
    if (pdf && QFileInfo::exists(*pdf)) {
      const QString target = QDir(folder).filePath(safeComponent(item.fileName));
      QString error;
      if (!copyOver(*pdf, target, &error)) throw std::runtime_error(error.toStdString());
      copyPath = target;
    }
    const QString ravel = subjectCopyRavel(item, copyPath, deps_.nowMs());
    const QString markdown = subjectCopyMarkdown(item, copyPath);
    if (!deps_.saveNote) throw std::runtime_error("no note store");
    auto saving = deps_.saveNote(item.subject, QStringLiteral("大表矩阵"), QStringLiteral("【增值大表】") + item.title, ravel, markdown);
    co_await saving;
    co_return true;
  } catch (...) {
    logValuable(QStringLiteral("另存副本到科目文件夹失败: ") + base::describeException(std::current_exception()));
  }
  co_return false;
}

}  // namespace hz::materials
