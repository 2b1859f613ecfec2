// Listing backup versions. Each account folder keeps an index of the files it has verified
// (path, identity stamp, summary), so a listing reads and verifies only files that are new
// or changed since; the index is only a cache and is rebuilt from the files when it is lost.
#include "base/atomic_file.h"
#include "base/json_depth.h"
#include "mindmap/store/backup_files.h"
#include "mindmap/store/mind_map_backup_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <filesystem>
#include <stdexcept>
#include <set>

namespace hz::mindmap {

using base::Json;
using namespace backup_files;

namespace {

// Ends in neither ".qmind" nor ".json", so a listing that walks the account folder does not take
// the index for a version.
const QString kIndexName = QStringLiteral(".listing-index");

std::string utf8(const QString& s) { return s.toStdString(); }
QString text(const Json& j) { return j.is_string() ? QString::fromStdString(j.get<std::string>()) : QString(); }

QString titleIn(const Json& hint, const char* key) {
  if (!hint.is_object()) return {};
  const auto it = hint.find(key);
  return it == hint.end() || it->is_null() ? QString() : base::jsonValueText(*it);
}

bool isVersionFileName(const QString& name) {
  return name.endsWith(QStringLiteral(".qmind")) || name.endsWith(QStringLiteral(".json"));
}

}  // namespace

struct MindMapBackupStore::Index {
  struct Record {
    FileStamp stamp;
    // Refused files are remembered too, so a file that is no version is not read again until its
    // stamp changes.
    bool ok = false;  // the file verified as a version of this account
    MindMapBackupEntry entry;
  };
  bool loaded = false;
  bool changed = false;
  std::map<QString, Record> files;  // path relative to the account folder

  // `loaded` is set before reading, so a missing or damaged index is tried once and then simply
  // starts empty; scan() fills it from the files.
  void load(const QString& folder, const QString& scope) {
    loaded = true;
    const auto bytes = readWholeFile(folder + QLatin1Char('/') + kIndexName);
    if (!bytes) return;
    const auto json = base::parseDocumentJson(*bytes);
    if (!json || !json->is_object() || json->value("v", 0) != 1 || !json->contains("files")) return;
    for (const auto& [rel, r] : (*json)["files"].items()) {
      // Five stamp numbers, `ok` and five entry fields make 11. The positions must match the array
      // written by save(): r[7], for one, is the revision.
      if (!r.is_array() || r.size() != 11) continue;
      Record rec;
      try {
        rec.stamp = {r[0].get<quint64>(), r[1].get<quint64>(), r[2].get<qint64>(), r[3].get<qint64>(),
                     r[4].get<qint64>()};
        rec.ok = r[5].get<bool>();
        // The file path stays empty in the index; scan() sets it on the copy it returns.
        rec.entry = {scope, text(r[6]), r[7].get<qint64>(), QString(), text(r[8]), text(r[9]), text(r[10])};
      } catch (const std::exception&) {
        continue;  // a damaged record: the file is read again
      }
      files[QString::fromStdString(rel)] = rec;
    }
  }

  void save(const QString& folder) {
    // An account without a folder has nothing to index, and a listing should not create one for
    // it.
    if (!QFileInfo::exists(folder)) return;
    Json out = {{"v", 1}, {"files", Json::object()}};
    Json& list = out["files"];
    for (const auto& [rel, r] : files) {
      list[utf8(rel)] = Json::array({r.stamp.device, r.stamp.inode, r.stamp.size, r.stamp.modifiedNs,
                                     r.stamp.changedNs, r.ok, utf8(r.entry.documentId), r.entry.revision,
                                     utf8(r.entry.bookTitle), utf8(r.entry.chapterTitle), utf8(r.entry.nodeTitle)});
    }
    base::AtomicWriteOptions options;
    // A random suffix keeps two writers of the same index from sharing one temporary file.
    options.tmpSuffix = QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    base::writeFileAtomic(folder + QLatin1Char('/') + kIndexName, QByteArray::fromStdString(out.dump()), nullptr,
                          options);
    changed = false;
  }
};

// The root is made absolute once, so a later change of the working directory does not move the
// store.
MindMapBackupStore::MindMapBackupStore(QString root, std::function<qint64()> nowMicros)
    : root_(QDir::cleanPath(QFileInfo(root).absoluteFilePath())), now_(std::move(nowMicros)) {
  if (!now_) now_ = [] { return base::Timestamp::now().micros(); };
}

// Defined here because destroying `indexes_` deletes Index objects, which needs their full type.
MindMapBackupStore::~MindMapBackupStore() = default;

// Takes no lock itself: the caller holds `mutex_` for as long as it uses the reference, since
// deleteForScope() can erase the index behind it.
MindMapBackupStore::Index& MindMapBackupStore::indexFor(const QString& scope) {
  auto& slot = indexes_[scope];
  if (!slot) slot = std::make_unique<Index>();
  if (!slot->loaded) slot->load(scopeFolder(scope), scope);
  return *slot;
}

// The stored index lies inside the folder and goes with it, so only the copy in memory needs
// forgetting. A missing folder counts as removed; a failed removal throws, and some files may be
// gone by then.
void MindMapBackupStore::deleteForScope(const QString& scope) {
  {
    std::lock_guard lock(mutex_);
    indexes_.erase(scope);
  }
  const QString folder = scopeFolder(scope);
  if (QFileInfo::exists(folder) && !QDir(folder).removeRecursively()) {
    throw std::runtime_error("cannot remove " + folder.toStdString());
  }
}

std::vector<MindMapBackupEntry> MindMapBackupStore::list(const QString& scope) {
  directoryPath(scope);
  return scan(scope, nullptr, nullptr);
}

// `hint` only chooses the folders to look in; whether a version belongs to the document is decided
// by the id inside the file.
std::vector<MindMapBackupEntry> MindMapBackupStore::listDocument(const QString& scope, const QString& documentId,
                                                                 const Json& hint) {
  directoryPath(scope);
  return scan(scope, &documentId, &hint);
}

// A null `documentId` asks for the whole account and walks its folder recursively. Otherwise
// `hint` must not be null, and only the account folder's own files and the folders named by its
// titles are looked at.
std::vector<MindMapBackupEntry> MindMapBackupStore::scan(const QString& scope, const QString* documentId,
                                                         const Json* hint) {
  namespace fs = std::filesystem;
  std::lock_guard lock(mutex_);
  Index& index = indexFor(scope);
  const QString base = scopeFolder(scope);

  struct Folder {
    QString path;
    bool recursive;
  };
  std::vector<Folder> folders{{base, documentId == nullptr}};
  if (documentId) {
    const QString book = titleIn(*hint, "bookTitle");
    const QString chapter = titleIn(*hint, "chapterTitle");
    const QString node = titleIn(*hint, "nodeTitle");
    folders.push_back({documentFolder(scope, book, chapter, node), false});
    if (chapter.trimmed().isEmpty()) {
      folders.push_back({base + QLatin1Char('/') + safeName(book) + QStringLiteral("/未命名/") + safeName(node), false});
    }
  }

  std::vector<MindMapBackupEntry> out;
  std::map<std::pair<QString, qint64>, size_t> seenVersions;
  std::set<QString> seenFiles;
  auto consider = [&](const fs::directory_entry& item) {
    std::error_code ec;
    // Regular files only; links are never followed.
    if (!item.is_regular_file(ec) || item.is_symlink(ec)) return;
    const QString path = QFile::decodeName(QByteArray::fromStdString(item.path().native()));
    if (!isVersionFileName(path)) return;
    // With the account folder "/b/s", the file "/b/s/n/x.qmind" gets the key "n/x.qmind".
    const QString rel = path.mid(base.size() + 1);
    // Stamped before reading: if the file changes while it is read, the record keeps the older
    // stamp and the next listing reads the file again.
    const auto stamp = stampOf(path);
    if (!stamp) return;
    // Noted before the read, so a file that exists but cannot be read now keeps its former record
    // when a whole listing drops the missing ones.
    seenFiles.insert(rel);
    auto it = index.files.find(rel);
    if (it == index.files.end() || !(it->second.stamp == *stamp)) {
      const auto bytes = readWholeFile(path);
      if (!bytes) return;  // unreadable now: looked at again next time
      const auto version = decodeVersion(*bytes, scope, path);
      Index::Record rec;
      rec.stamp = *stamp;
      rec.ok = version.has_value();
      if (version) {
        rec.entry = {scope, version->documentId, version->revision, QString(), version->bookTitle(),
                     version->chapterTitle(), version->nodeTitle()};
      }
      it = index.files.insert_or_assign(rel, rec).first;
      index.changed = true;
    }
    if (!it->second.ok) return;
    MindMapBackupEntry entry = it->second.entry;
    // Tested only after the index was updated, so the work of verifying another document's file is
    // kept for later listings.
    if (documentId && entry.documentId != *documentId) return;
    entry.filePath = path;
    // The same version can lie in two files. If revision 5 is found as .json and as .qmind, the
    // list has one entry, at the place of the first found, with the path of the .qmind.
    const auto key = std::make_pair(entry.documentId, entry.revision);
    const auto dup = seenVersions.find(key);
    if (dup == seenVersions.end()) {
      seenVersions.emplace(key, out.size());
      out.push_back(std::move(entry));
    } else if (path.endsWith(QStringLiteral(".qmind"))) {
      out[dup->second] = std::move(entry);  // the .qmind form wins over an older envelope
    }
  };

  for (const Folder& folder : folders) {
    const fs::path dir(QFile::encodeName(folder.path).toStdString());
    std::error_code ec;
    // symlink_status() does not follow links, so a starting folder that is itself a link is passed
    // over, like a missing one.
    if (!fs::is_directory(fs::symlink_status(dir, ec))) continue;
    if (folder.recursive) {
      // Errors go to `ec` instead of being thrown, and the first one ends the walk of this folder.
      for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
           !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        consider(*it);
      }
    } else {
      for (auto it = fs::directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
           !ec && it != fs::directory_iterator(); it.increment(ec)) {
        consider(*it);
      }
    }
  }
  if (!documentId) {
    // A whole listing knows every file: records of files that are gone are dropped, and the
    // index is written back (per-note listings only update it in memory).
    for (auto it = index.files.begin(); it != index.files.end();) {
      // erase() returns the record after the erased one, so the loop moves on in both cases.
      if (seenFiles.count(it->first)) ++it;
      else it = index.files.erase(it), index.changed = true;
    }
    if (index.changed) index.save(base);
  }
  // Newest first; entries with equal revisions, possible between documents, stay in the order
  // found.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.revision > b.revision; });
  return out;
}

}  // namespace hz::mindmap
