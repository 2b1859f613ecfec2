/*
 * Reads a note catalog from JSON, keeps the parsed list in memory and manages the PDF files its
 * entries point to. Parsing yields one nested shape for both collections, which the counting,
 * lookup and display helpers walk. File work starts from an entry's relative path, resolved inside
 * the cache or seed folder; preparing a note tries the cache, then the seed, then a download.
 * Applying an update writes the new catalog to disk first and then drops the memo, so the next
 * load reads the new file. The memo has no lock, so loading and updating belong on one thread.
 */
#include "materials/core/notes_catalog_service.h"

#include "base/atomic_file.h"
#include "base/describe_exception.h"
#include "base/log.h"
#include "materials/core/catalog_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <stdexcept>

namespace hz::materials {

namespace {

using base::Json;

[[noreturn]] void wrongType(const char* key) { throw std::runtime_error(std::string("wrong type at \"") + key + "\""); }

// A member that is absent or null counts as missing.
const Json* member(const Json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return nullptr;
  return &*it;
}

// Absent and null both read as an empty string; another type throws, which rejects the whole
// catalog.
QString text(const Json& obj, const char* key) {
  const Json* v = member(obj, key);
  if (!v) return {};
  if (!v->is_string()) wrongType(key);
  return base::toQt(v->get<std::string>());
}

// Returns a reference, either into obj or to the caller's empty array, so both must outlive the
// result. Elements are checked up front, and callers can then index them as objects.
const Json& objects(const Json& obj, const char* key, const Json& empty) {
  const Json* v = member(obj, key);
  if (!v) return empty;
  if (!v->is_array()) wrongType(key);
  for (const Json& e : *v)
    if (!e.is_object()) wrongType(key);
  return *v;
}

NoteFileItem fileFrom(const Json& f, const QString& category, const QString& subject) {
  NoteFileItem item;
  item.title = text(f, "title");
  item.fileName = text(f, "fileName");
  item.relPath = text(f, "relPath");
  // Without this member sizeBytes stays 0, which later means that the size is unknown and is not
  // compared. A fractional number such as 12.0 is rejected.
  if (const Json* v = member(f, "sizeBytes")) {
    if (!v->is_number_integer()) wrongType("sizeBytes");
    item.sizeBytes = v->get<qint64>();
  }
  if (const Json* v = member(f, "sizeMB")) {
    if (!v->is_number()) wrongType("sizeMB");
    item.sizeMB = v->get<double>();
  }
  item.categoryName = category;
  item.subjectName = subject;
  return item;
}

NoteSubjectGroup subjectFrom(const Json& s, const QString& category, const QString& tag) {
  NoteSubjectGroup group;
  group.name = text(s, "name");
  static const Json empty = Json::array();
  for (const Json& f : objects(s, "files", empty)) {
    NoteFileItem item = fileFrom(f, category, group.name);
    // A path that would leave the cache or seed folder is data we do not follow.
    if (!isSafeRelPath(item.relPath)) {
      base::logLine(tag + QStringLiteral(" 跳过不安全的清单路径: ") + item.relPath);
      continue;
    }
    group.files.push_back(std::move(item));
  }
  return group;
}

// Actually opens the file, which also catches cases that permission flags alone would not show.
bool readable(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly);
}

}  // namespace

double NoteSubjectGroup::totalSizeMB() const {
  double sum = 0.0;
  for (const NoteFileItem& f : files) sum += f.sizeMB;
  return sum;
}

const CollectionTraits& CollectionTraits::of(NotesCollection c) {
  static const CollectionTraits handwritten{QStringLiteral("[HandwrittenNotesService]"), QStringLiteral("handwritten_notes"),
                                            QStringLiteral("handwritten"), QStringLiteral("hw_"),
                                            QStringLiteral("读取手写笔记清单失败: "), true};
  static const CollectionTraits featured{QStringLiteral("[FeaturedNotesService]"), QStringLiteral("featured_notes"),
                                         QStringLiteral("featured"), QStringLiteral("fn_"),
                                         QStringLiteral("读取精选笔记清单失败: "), false};
  return c == NotesCollection::handwritten ? handwritten : featured;
}

std::vector<NoteCategoryGroup> parseNotesCatalog(const QByteArray& bytes, bool categories) {
  const std::optional<Json> root = base::parseJson(bytes);
  if (!root || !root->is_object()) throw std::runtime_error("the catalog is not a JSON object");
  static const Json empty = Json::array();
  const QString tag = categories ? QStringLiteral("[HandwrittenNotesService]") : QStringLiteral("[FeaturedNotesService]");
  std::vector<NoteCategoryGroup> out;
  // The subjects are wrapped in one unnamed group, so later code can walk both collections with
  // the same loops. The group exists even when there are no subjects.
  if (!categories) {
    NoteCategoryGroup group;
    for (const Json& s : objects(*root, "subjects", empty)) group.subjects.push_back(subjectFrom(s, {}, tag));
    out.push_back(std::move(group));
    return out;
  }
  for (const Json& c : objects(*root, "categories", empty)) {
    NoteCategoryGroup group;
    group.id = text(c, "id");
    const QString name = text(c, "name");
    for (const Json& s : objects(c, "subjects", empty)) {
      // The value is not kept, but a wrong type here still rejects the catalog.
      if (const Json* raw = member(s, "rawFolder"); raw && !raw->is_string()) wrongType("rawFolder");
      group.subjects.push_back(subjectFrom(s, name, tag));
    }
    out.push_back(std::move(group));
  }
  return out;
}

QString noteSizeText(double sizeMB) {
  QString t = QString::number(sizeMB, 'g', QLocale::FloatingPointShortest);
  // 12 prints as "12" and becomes "12.0 MB", while 0.35 stays "0.35 MB". Text with an exponent is
  // left alone, since a suffix would land in the exponent.
  if (!t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('e'))) t += QStringLiteral(".0");
  return t + QStringLiteral(" MB");
}

QString noteDocumentId(NotesCollection collection, const NoteFileItem& note) {
  return catalogDocumentId(CollectionTraits::of(collection).idPrefix, note.relPath);
}

ValuablePdfItem noteEditorItem(NotesCollection collection, const NoteFileItem& note) {
  ValuablePdfItem item;
  item.id = noteDocumentId(collection, note);
  item.title = note.title;
  item.subject = note.subjectName;
  item.fileName = note.fileName;
  item.sizeText = noteSizeText(note.sizeMB);
  item.description = collection == NotesCollection::handwritten ? QString(note.categoryName + QStringLiteral(" · ") + note.subjectName)
                                                                : QString(QStringLiteral("精选笔记 · ") + note.subjectName);
  item.isCloudAvailable = false;
  item.icon = QStringLiteral("表");
  return item;
}

bool isLargeTable(const NoteFileItem& note) {
  return note.fileName.contains(QStringLiteral("大表格")) || note.title.contains(QStringLiteral("大表格"));
}

// The pointers refer into the argument, so the vector must stay alive and unchanged while they are
// used; do not pass a temporary and keep the result.
std::vector<const NoteSubjectGroup*> allSubjects(const std::vector<NoteCategoryGroup>& categories) {
  std::vector<const NoteSubjectGroup*> out;
  for (const NoteCategoryGroup& c : categories)
    for (const NoteSubjectGroup& s : c.subjects) out.push_back(&s);
  return out;
}

QString notesToolboxLine(NotesCollection collection, const std::vector<NoteCategoryGroup>& categories) {
  // Subjects are merged by name but files are added up per entry: one subject listed under two
  // categories with 2 and 3 files gives 1 subject and 5 files.
  QSet<QString> subjects;
  qsizetype files = 0;
  for (const NoteSubjectGroup* s : allSubjects(categories)) {
    subjects.insert(s->name);
    files += qsizetype(s->files.size());
  }
  return collection == NotesCollection::featured ? QStringLiteral("%1 大核心学科 · %2 篇精选笔记").arg(subjects.size()).arg(files)
                                                 : QStringLiteral("%1 门学科 · %2 篇手稿").arg(subjects.size()).arg(files);
}

QSet<QString> cachedNoteRelPaths(const std::vector<NoteCategoryGroup>& categories, const QString& cacheDir,
                                 const QString& seedDir) {
  bool seedUsable = false;
  if (!seedDir.isEmpty() && QFileInfo(seedDir).isDir()) seedUsable = QDir(seedDir).isReadable();
  const bool cacheExists = QFileInfo(cacheDir).isDir();
  QSet<QString> out;
  for (const NoteCategoryGroup& c : categories)
    for (const NoteSubjectGroup& s : c.subjects)
      for (const NoteFileItem& f : s.files) {
        // A cache file over 1024 bytes settles the note, and continue skips the seed check. One of
        // exactly 1024 bytes does not count, yet the note can still be counted through a non-empty
        // seed file. Catalog sizes are not compared here.
        if (cacheExists) {
          if (const auto path = pathInside(cacheDir, f.relPath)) {
            const QFileInfo info(*path);
            if (info.isFile() && info.size() > 1024) {
              out.insert(f.relPath);
              continue;
            }
          }
        }
        if (seedUsable) {
          if (const auto path = pathInside(seedDir, f.relPath)) {
            const QFileInfo info(*path);
            if (info.isFile() && info.size() > 0) out.insert(f.relPath);
          }
        }
      }
  return out;
}

NotesCatalogService::NotesCatalogService(Deps deps) : deps_(std::move(deps)) {}

void NotesCatalogService::log(const QString& text) const { base::logLine(traits().logTag + QLatin1Char(' ') + text); }

QString NotesCatalogService::cacheDir() const {
  const QString dir = QDir(deps_.supportDir).filePath(traits().folder);
  // Creates the folder on every call, so even plain queries that go through cacheFile leave it on
  // disk.
  QDir().mkpath(dir);
  return dir;
}

QString NotesCatalogService::hotUpdateFile() const { return QDir(cacheDir()).filePath(QStringLiteral("hot_update_catalog.json")); }

std::vector<NoteCategoryGroup> NotesCatalogService::loadCatalog() {
  // Callers receive a copy, so resetting the memo later does not disturb a list they hold. A
  // failed load leaves the memo empty and the next call tries again.
  if (memo_) return *memo_;
  try {
    QString path = deps_.assetPath;
    // For featured notes a stored update takes precedence over the shipped catalog as soon as its
    // file exists.
    if (deps_.collection == NotesCollection::featured && QFileInfo::exists(hotUpdateFile())) path = hotUpdateFile();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
    memo_ = parseNotesCatalog(f.readAll(), traits().categories);
    return *memo_;
  } catch (...) {
    log(traits().catalogFailed + base::describeException(std::current_exception()));
  }
  return {};
}

std::optional<QString> NotesCatalogService::cacheFile(const NoteFileItem& note) const { return pathInside(cacheDir(), note.relPath); }

std::optional<QString> NotesCatalogService::checkSeedFile(const NoteFileItem& note) const {
  if (deps_.seedDir.isEmpty()) return std::nullopt;
  const auto path = pathInside(deps_.seedDir, note.relPath);
  if (!path) return std::nullopt;
  const QFileInfo info(*path);
  // Any non-empty readable file will do; the 1024-byte minimum applies to cache files, not to
  // seeds.
  if (info.isFile() && info.size() > 0 && readable(*path)) return path;
  return std::nullopt;
}

base::Task<QString> NotesCatalogService::prepareNoteFile(NoteFileItem note, ByteProgress progress, bool forceRedownload) {
  const std::optional<QString> cache = cacheFile(note);
  if (!cache) throw std::runtime_error("下载临时文件校验失败或文件过小");
  const QString target = *cache;
  // 1. A cache file of the catalog's size that begins with "%PDF" is used.
  if (!forceRedownload && QFileInfo::exists(target)) {
    const qint64 size = QFileInfo(target).size();
    // The comparison needs a known size: with sizeBytes 5000 a 4000-byte file is deleted, while
    // with 0 it goes on to the "%PDF" check. A deleted file leads on to the seed and the download.
    if (note.sizeBytes > 0 && size != note.sizeBytes) {
      log(QStringLiteral("本地缓存大小(%1)与新清单(%2)不符，淘汰旧缓存重新下载").arg(size).arg(note.sizeBytes));
      QFile::remove(target);
    } else if (size > 1024) {
      if (beginsWithPdf(target)) {
        log(QStringLiteral("命中有效沙盒缓存: %1 (%2 字节)").arg(target).arg(size));
        co_return target;
      }
      QFile::remove(target);
    }
  }
  // 2. A seed file.
  if (!forceRedownload) {
    if (const auto seed = checkSeedFile(note)) {
      QDir().mkpath(QFileInfo(target).path());
      const QString tmp = target + QStringLiteral(".tmp");
      // QFile::copy and QFile::rename both refuse to overwrite, so the leftover temporary file
      // goes first and the old target goes just before the rename. Copying beside the target keeps
      // a half-written file from appearing under the final name.
      QFile::remove(tmp);
      bool copied = QFile::copy(*seed, tmp);
      if (copied) {
        QFile::remove(target);
        copied = QFile::rename(tmp, target);
      }
      if (copied) {
        log(QStringLiteral("成功导入种子文件至沙盒: ") + target);
        // Reports completion as 100 of 100, since a seed import has no byte counts to pass on.
        if (progress) progress(100, 100);
        co_return target;
      }
      QFile::remove(tmp);
      log(QStringLiteral("导入种子文件到沙盒异常，自动回退到云端下载: cannot copy ") + *seed);
    }
  }
  // 3-8. The download, through a temporary file beside the target.
  QDir().mkpath(QFileInfo(target).path());
  if (!deps_.noteUrl || !deps_.download) throw std::runtime_error("下载临时文件校验失败或文件过小");
  // Asked for outside the try block: a refusal here leaves with its own type, and no temporary
  // file exists yet to clean up.
  auto asking = deps_.noteUrl(traits().collection, note.relPath);
  const QString url = co_await asking;
  log(QStringLiteral("开始从云端下载: ") + note.relPath);
  // deleteDownloadedCopy builds the same suffix to find partial downloads, so change both
  // together.
  const QString tmp = target + QStringLiteral(".download_tmp");
  QFile::remove(tmp);
  ByteProgress forward = [progress](qint64 received, qint64 total) {
    // Reports without a known total are dropped, so receivers can divide by total.
    if (progress && total > 0) progress(received, total);
  };
  std::exception_ptr failure;
  try {
    auto downloading = deps_.download(url, tmp, forward);
    co_await downloading;
    const QFileInfo info(tmp);
    if (!info.isFile() || info.size() <= 1024) throw std::runtime_error("下载临时文件校验失败或文件过小");
    // The old copy is removed only after the new file has passed the size check, so a forced
    // download that fails earlier leaves the existing copy in place.
    if (QFileInfo::exists(target)) QFile::remove(target);
    if (!QFile::rename(tmp, target)) throw std::runtime_error("cannot move the download into place");
    log(QStringLiteral("云端下载并缓存成功: ") + target);
  } catch (...) {
    // The exception is stored so that logging and cleanup happen first. Rethrowing the stored
    // pointer keeps its type, which MaterialFiles relies on to catch NoteAccessException.
    failure = std::current_exception();
  }
  if (failure) {
    log(QStringLiteral("下载失败: ") + base::describeException(failure));
    QFile::remove(tmp);
    std::rethrow_exception(failure);
  }
  co_return target;
}

bool NotesCatalogService::isNoteCachedLocally(const NoteFileItem& note) const {
  const auto cache = cacheFile(note);
  // When a cache file exists, its size alone decides and the seed is not consulted. A file of 4000
  // bytes against a catalog size of 5000 answers false. The content is not opened, so "%PDF" is
  // not checked here.
  if (cache && QFileInfo::exists(*cache)) {
    const qint64 size = QFileInfo(*cache).size();
    return (note.sizeBytes <= 0 || size == note.sizeBytes) && size > 1024;
  }
  return checkSeedFile(note).has_value();
}

bool NotesCatalogService::hasDownloadedCopy(const NoteFileItem& note) const {
  const auto cache = cacheFile(note);
  if (!cache) return false;
  const QFileInfo info(*cache);
  // Looser than isNoteCachedLocally: an outdated or very small file also counts, because it still
  // takes up space that can be freed.
  return info.isFile() && info.size() > 0;
}

void NotesCatalogService::deleteDownloadedCopy(const NoteFileItem& note) const {
  const auto cache = cacheFile(note);
  if (!cache) return;
  // Covers the finished copy and a partial download, and leaves seed files alone. Missing files
  // are no error; the first failed removal throws and ends the loop.
  for (const QString& path : QStringList{*cache, *cache + QStringLiteral(".download_tmp")})
    if (QFileInfo::exists(path) && !QFile::remove(path)) throw std::runtime_error("cannot delete " + path.toStdString());
}

int NotesCatalogService::applyRemoteHotUpdateCatalog(const base::Json& catalog) {
  try {
    // Works on a copy because the argument is const. Anything but an object is stored as an empty
    // object, which loads as a catalog with no notes.
    Json copy = catalog.is_object() ? catalog : Json::object();
    copy.erase("urls");
    QString error;
    // Through a temporary file: a write cut short must not leave a catalog that reads empty.
    if (!base::writeFileAtomic(hotUpdateFile(), base::dumpJson(copy), &error)) throw std::runtime_error(error.toStdString());
    const QString urls = QDir(cacheDir()).filePath(QStringLiteral("hot_update_urls.json"));
    if (QFileInfo::exists(urls)) QFile::remove(urls);
  } catch (...) {
    log(QStringLiteral("精选笔记热更新落盘异常: ") + base::describeException(std::current_exception()));
    return 0;
  }
  // Must come after the write and before loadCatalog, or the count would come from the old list.
  // The failure path above returns earlier, so the memo then stays as it was.
  memo_.reset();
  int count = 0;
  // Counting the reloaded list leaves out entries that parsing skipped for their paths, so the
  // answer can be lower than the number of files sent.
  for (const NoteCategoryGroup& c : loadCatalog())
    for (const NoteSubjectGroup& s : c.subjects) count += int(s.files.size());
  log(QStringLiteral("精选笔记热更新成功，当前总笔记数: %1").arg(count));
  return count;
}

}  // namespace hz::materials
