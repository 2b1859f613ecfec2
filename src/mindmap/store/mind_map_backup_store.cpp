/*
 * Stores versions of a note as hashed files and thins them out by revision. A save checks the
 * record, brings the note's earlier files to the current layout, compares map texts and only then
 * writes; older versions are deleted last. Encoding and decoding mirror each other: what one
 * writes, the other must accept, and a new file is decoded before it gets its final name. A note
 * is identified by a digest of its three titles, while its folders use cleaned forms of the same
 * titles. Revisions are clock microseconds, pushed forward when needed so that they keep rising
 * per note.
 */
#include "mindmap/store/mind_map_backup_store.h"

#include "base/atomic_file.h"
#include "base/hash.h"
#include "base/json_depth.h"
#include "base/log.h"
#include "mindmap/store/backup_files.h"
#include "mindmap/export/mind_map_file.h"
#include "platform/preference_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <ctime>
#include <stdexcept>

namespace hz::mindmap {

using base::Json;
using namespace backup_files;

namespace {

QString titleOf(const Json& content, const char* key) {
  if (!content.is_object()) return {};
  const auto it = content.find(key);
  if (it == content.end() || it->is_null()) return {};
  return base::jsonValueText(*it);
}

std::string utf8(const QString& s) { return s.toStdString(); }

// A value's text form is empty: absent, null, or an empty text.
bool hasText(const Json& content, const char* key) {
  const auto it = content.find(key);
  return it != content.end() && !it->is_null() && !base::jsonValueText(*it).isEmpty();
}

// An absent key gives a JSON null, so the exported block has the same keys whatever the note
// holds; the matching "has" flag tells an empty value from a filled one.
Json member(const Json& content, const char* key) {
  const auto it = content.find(key);
  return it == content.end() ? Json() : *it;
}

// The payload is stored as a string inside the file, not as nested JSON, so the digest covers
// exact bytes and reading never depends on how a parser would print them again. The readable
// fields around it repeat parts of the payload for the export format.
QByteArray encodeVersion(const QString& scope, const QString& documentId, qint64 revision, const Json& content) {
  Json payload = Json::object();
  payload["scope"] = utf8(scope);
  payload["documentId"] = utf8(documentId);
  payload["revision"] = static_cast<std::int64_t>(revision);
  payload["content"] = content;
  // With the replace handler, a text that is not valid UTF-8 gets replacement characters; the
  // default handler would throw and no version would be written.
  const std::string payloadText = payload.dump(-1, ' ', false, Json::error_handler_t::replace);
  const QString node = titleOf(content, "nodeTitle");
  Json file = Json::object();
  file["format"] = utf8(kQmindFormat);
  file["version"] = utf8(kQmindVersion);
  file["appName"] = utf8(kQmindAppName);
  file["generator"] = utf8(kQmindGenerator);
  file["exportedAt"] = utf8(base::Timestamp::fromMicros(revision).toLocalIso8601());
  file["meta"] = Json{{"title", utf8(node)},
                      {"bookTitle", utf8(titleOf(content, "bookTitle"))},
                      {"chapterTitle", utf8(titleOf(content, "chapterTitle"))},
                      {"nodeTitle", utf8(node)}};
  file["qelt"] = Json{{"hasVok", hasText(content, "vok")},     {"vok", member(content, "vok")},
                      {"hasTesk", hasText(content, "tesk")},   {"tesk", member(content, "tesk")},
                      {"hasKivrel", hasText(content, "kivrel")}, {"kivrel", member(content, "kivrel")}};
  // The result is dereferenced unchecked, so content must have passed isValidContent. save()
  // checks it directly, and migrate() passes only content that decodeVersion accepted.
  file["mindMap"] = *base::parseDocumentJson(titleOf(content, "ravel"));
  file["backup"] = Json{{"payload", payloadText},
                        {"sha256", utf8(base::sha256Hex(QByteArray::fromStdString(payloadText)))}};
  return QByteArray::fromStdString(file.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::string compact(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

// --- the record's getters ---

QString MindMapBackup::bookTitle() const { return titleOf(content, "bookTitle"); }
QString MindMapBackup::chapterTitle() const { return titleOf(content, "chapterTitle"); }
QString MindMapBackup::nodeTitle() const { return titleOf(content, "nodeTitle"); }
QString MindMapBackup::ravel() const { return titleOf(content, "ravel"); }

MindMapBackupCopy restoredCopy(const MindMapBackup& version, qint64 nowMicros) {
  MindMapBackupCopy copy;
  copy.book = version.bookTitle().isEmpty() ? QStringLiteral("本地恢复") : version.bookTitle();
  copy.chapter = version.chapterTitle();
  // The clock value keeps copies apart: node "A" restored at 1700000000000000 becomes "A（本地恢复
  // 1700000000000000）", and a restore at another microsecond gets another title.
  copy.title = version.nodeTitle() + QStringLiteral("（本地恢复 ") + QString::number(nowMicros) + QStringLiteral("）");
  auto doc = base::parseDocumentJson(version.ravel());
  // Indexing a missing "rootNode" adds a null to this local document, which then fails the object
  // test, so a map without a root throws like an unreadable one.
  if (!doc || !doc->is_object() || !(*doc)["rootNode"].is_object()) throw std::runtime_error("备份中的导图无法读取");
  (*doc)["appBarTitle"] = utf8(copy.title);
  (*doc)["rootNode"]["appBarTitle"] = utf8(copy.title);
  copy.ravel = QString::fromStdString(compact(*doc));
  copy.parts = Json::object();
  // A part of another type is left out rather than converted, so a consumer finds either a text or
  // no key at all.
  for (const char* key : {"vok", "tesk", "kivrel", "flashcards", "quiz"}) {
    const auto it = version.content.find(key);
    if (it != version.content.end() && it->is_string()) copy.parts[key] = *it;
  }
  const auto favorites = version.content.find("favorites");
  if (favorites != version.content.end() && favorites->is_object()) copy.parts["favorites"] = *favorites;
  return copy;
}

// --- preferences ---

namespace {

QString intervalKey(const QString& scope) { return QStringLiteral("mind_map_backup_interval_") + scope; }
QString countKey(const QString& scope) { return QStringLiteral("mind_map_backup_count_") + scope; }

// Three outcomes: a missing entry gives the fallback, an entry of another type throws, and an
// integer outside the list gives the fallback. A stored count of 7, for example, loads as 2.
template <size_t N>
int allowedOr(const platform::PreferenceStore& prefs, const QString& key, const std::array<int, N>& allowed,
              int fallback) {
  const auto type = prefs.typeOf(key);
  if (!type) return fallback;
  if (*type != platform::PreferenceStore::Type::Int) throw std::runtime_error("no integer under " + key.toStdString());
  const qint64 v = prefs.getInt(key).value_or(fallback);
  // The comparison runs on the 64-bit value and the cast follows only after a match, so a huge
  // number cannot be cut down to an allowed one.
  return std::find(allowed.begin(), allowed.end(), v) != allowed.end() ? static_cast<int>(v) : fallback;
}

}  // namespace

MindMapBackupPreferences MindMapBackupPreferences::load(const platform::PreferenceStore& prefs, const QString& scope) {
  MindMapBackupPreferences p;
  p.interval = allowedOr(prefs, intervalKey(scope), kIntervals, 0);
  p.count = allowedOr(prefs, countKey(scope), kCounts, 2);
  return p;
}

void MindMapBackupPreferences::persist(platform::PreferenceStore& prefs, const QString& scope) const {
  // Both values are checked before either is stored, so an invalid pair leaves the preferences as
  // they were.
  if (std::find(kIntervals.begin(), kIntervals.end(), interval) == kIntervals.end() ||
      std::find(kCounts.begin(), kCounts.end(), count) == kCounts.end()) {
    throw std::invalid_argument("无效的备份频率或数量");
  }
  if (!prefs.setInt(intervalKey(scope), interval) || !prefs.setInt(countKey(scope), count)) {
    throw std::runtime_error("备份设置保存失败");
  }
}

// --- names ---

QString MindMapBackupStore::documentId(const QString& book, const QString& chapter, const QString& node) {
  // The array keeps the borders between titles: "ab", "c" and "a", "bc" hash differently, which
  // plain joining would not ensure. The raw titles are hashed, not their safeName forms, so two
  // notes that share a folder still have different ids. Changing this text form would orphan every
  // stored version, since decodeVersion recomputes the id.
  const Json titles = Json::array({utf8(book), utf8(chapter), utf8(node)});
  return base::sha256Hex(QByteArray::fromStdString(compact(titles)));
}

// Replaces, trims, shortens and finally checks for reserved names. "a/b:c. " becomes "a_b_c. ",
// then "a_b_c." and then "a_b_c". Different titles can end up with the same name, so a name never
// identifies a note.
QString MindMapBackupStore::safeName(const QString& title) {
  QString out;
  out.reserve(title.size());
  for (QChar c : title) {
    const char16_t u = c.unicode();
    const bool bad = u < 0x20 || u == u'<' || u == u'>' || u == u':' || u == u'"' || u == u'/' || u == u'\\' ||
                     u == u'|' || u == u'?' || u == u'*';
    out += bad ? QChar(u'_') : c;
  }
  out = out.trimmed();
  // Dots and spaces are stripped together because they can alternate: "x. ." becomes "x". A title
  // of dots alone ends up empty, so "." and ".." never become path parts.
  qsizetype end = out.size();
  while (end > 0 && (out.at(end - 1) == QLatin1Char('.') || out.at(end - 1) == QLatin1Char(' '))) --end;
  out.truncate(end);
  // The first 64 code points.
  qsizetype units = 0;
  // A surrogate pair advances two units but counts as one point, so the cut never splits a
  // character: 64 emoji outside the basic plane keep all 128 units.
  for (int points = 0; units < out.size() && points < 64; ++points) {
    units += (out.at(units).isHighSurrogate() && units + 1 < out.size()) ? 2 : 1;
  }
  out.truncate(units);
  static const QStringList reserved = [] {
    QStringList r{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"), QStringLiteral("NUL")};
    for (int i = 1; i <= 9; ++i) r << QStringLiteral("COM%1").arg(i) << QStringLiteral("LPT%1").arg(i);
    return r;
  }();
  // The upper-case comparison catches "con" and "Con" too. Such names and empty ones share one
  // placeholder.
  if (out.isEmpty() || reserved.contains(out.toUpper())) return QStringLiteral("未命名");
  return out;
}

bool MindMapBackupStore::isValidContent(const Json& content) {
  if (!content.is_object()) return false;
  const auto deleted = content.find("is_deleted");
  // Only a boolean true counts as deleted; a missing key, a number or a text does not reject the
  // record.
  if (deleted != content.end() && deleted->is_boolean() && deleted->get<bool>()) return false;
  const auto ravel = content.find("ravel");
  if (ravel == content.end() || !ravel->is_string()) return false;
  const auto doc = base::parseDocumentJson(QByteArray::fromStdString(ravel->get<std::string>()));
  if (!doc || !doc->is_object()) return false;
  const auto root = doc->find("rootNode");
  return root != doc->end() && root->is_object();
}

QString MindMapBackupStore::scopeFolder(const QString& scope) const {
  // Hashing gives a folder name of fixed length and plain hex digits, whatever characters the
  // scope contains.
  return root_ + QLatin1Char('/') + base::sha256Hex(scope.toUtf8());
}

QString MindMapBackupStore::documentFolder(const QString& scope, const QString& book, const QString& chapter,
                                           const QString& node) const {
  QString path = scopeFolder(scope) + QLatin1Char('/') + safeName(book);
  // A blank chapter adds no level, since safeName would turn it into the placeholder. Book "B"
  // with node "N" gives B/N, and with chapter "C" it gives B/C/N.
  if (!chapter.trimmed().isEmpty()) path += QLatin1Char('/') + safeName(chapter);
  return path + QLatin1Char('/') + safeName(node);
}

QString MindMapBackupStore::directoryPath(const QString& scope) {
  const QString folder = scopeFolder(scope);
  makeOwnerOnlyFolders(root_, folder);
  return folder;
}

// --- reading one file ---

namespace backup_files {

// Accepts two layouts: a "qmind" file keeps payload and digest under "backup", and any other file
// has them at the top level. Whatever fails a check gives nullopt, so callers treat damaged,
// foreign and unrelated files alike.
std::optional<MindMapBackup> decodeVersion(const QByteArray& text, const QString& scope, const QString& path) {
  const auto file = base::parseDocumentJson(text);
  if (!file || !file->is_object()) return std::nullopt;
  const bool qmind = file->value("format", Json()).is_string() && file->value("format", std::string()) == "qmind";
  const Json* envelope = &*file;
  if (qmind) {
    const auto it = file->find("backup");
    if (it == file->end() || !it->is_object()) return std::nullopt;
    envelope = &*it;
  }
  const auto payloadIt = envelope->find("payload");
  const auto shaIt = envelope->find("sha256");
  if (payloadIt == envelope->end() || !payloadIt->is_string() || shaIt == envelope->end() || !shaIt->is_string()) {
    return std::nullopt;
  }
  const QByteArray payloadText = QByteArray::fromStdString(payloadIt->get<std::string>());
  // The digest is taken over the stored string before it is parsed, matching encodeVersion byte
  // for byte.
  if (base::sha256Hex(payloadText) != QString::fromStdString(shaIt->get<std::string>())) return std::nullopt;
  const auto payload = base::parseDocumentJson(payloadText);
  if (!payload || !payload->is_object()) return std::nullopt;
  const Json& p = *payload;
  // The scope inside the payload must match too, so a file copied from another account's folder is
  // not taken for this one's.
  if (!p.contains("scope") || !p["scope"].is_string() || QString::fromStdString(p["scope"].get<std::string>()) != scope) {
    return std::nullopt;
  }
  if (!p.contains("content") || !p["content"].is_object() || !p.contains("revision") ||
      !p["revision"].is_number_integer() || !p.contains("documentId") || !p["documentId"].is_string()) {
    return std::nullopt;
  }
  const Json& content = p["content"];
  if (!MindMapBackupStore::isValidContent(content)) return std::nullopt;
  // The readable map lies outside the hashed payload, so it is compared with the map text inside.
  // Both go through the same parse and dump, which makes spacing irrelevant; an edit to the
  // visible map alone rejects the file.
  if (qmind) {
    const auto mindMap = file->find("mindMap");
    if (mindMap == file->end()) return std::nullopt;
    if (compact(*mindMap) != compact(*base::parseDocumentJson(QByteArray::fromStdString(content["ravel"].get<std::string>())))) {
      return std::nullopt;
    }
  }
  // The id is recomputed from the titles, so a payload whose titles and recorded id disagree is
  // refused.
  const QString id = MindMapBackupStore::documentId(titleOf(content, "bookTitle"), titleOf(content, "chapterTitle"),
                                                    titleOf(content, "nodeTitle"));
  if (id != QString::fromStdString(p["documentId"].get<std::string>())) return std::nullopt;
  return MindMapBackup{scope, id, p["revision"].get<qint64>(), content, path};
}

}  // namespace backup_files

std::optional<MindMapBackup> MindMapBackupStore::read(const MindMapBackupEntry& entry) const {
  const auto bytes = readWholeFile(entry.filePath);
  if (!bytes) return std::nullopt;
  auto version = decodeVersion(*bytes, entry.scope, entry.filePath);
  // The entry may come from an earlier listing, and its path may since hold another version; id
  // and revision must therefore still match.
  if (!version || version->documentId != entry.documentId || version->revision != entry.revision) return std::nullopt;
  return version;
}

// --- writing ---

QString MindMapBackupStore::writeVersion(const QString& scope, const QString& documentId, qint64 revision,
                                         const Json& content) {
  // Writes to a temporary file, decodes it, and then gives it a name. Each way out by exception
  // after the temporary file exists removes it first, and the returned path is the one finally
  // used.
  const QByteArray text = encodeVersion(scope, documentId, revision, content);
  const QString folder = documentFolder(scope, titleOf(content, "bookTitle"), titleOf(content, "chapterTitle"),
                                        titleOf(content, "nodeTitle"));
  QString error;
  if (!makeOwnerOnlyFolders(root_, folder, &error)) throw std::runtime_error(error.toStdString());
  const QString tmp = writeTemporary(folder, text, &error);
  if (tmp.isEmpty()) throw std::runtime_error(error.toStdString());
  // The version must read back before it takes a name.
  const auto written = readWholeFile(tmp);
  const auto check = written ? decodeVersion(*written, scope, tmp) : std::nullopt;
  if (!check || check->documentId != documentId || check->revision != revision) {
    QFile::remove(tmp);
    throw std::runtime_error("本地备份校验失败");
  }
  const QString node = safeName(titleOf(content, "nodeTitle"));
  for (int attempt = 0; attempt < 100000; ++attempt) {
    const QString target = folder + QLatin1Char('/') + versionFileName(node, revision, attempt);
    // exists() follows links and reports a dangling one as missing, so the link test is needed to
    // treat that name as taken.
    if (!QFileInfo::exists(target) && !QFileInfo(target).isSymLink()) {
      const PlaceResult placed = placeWithoutReplacing(tmp, target, &error);
      if (placed == PlaceResult::placed) return target;
      if (placed == PlaceResult::failed) break;
      continue;  // another writer took the name a moment ago
    }
    // A file of the same note and revision is this version: it is written again.
    const auto existing = readWholeFile(target);
    const auto other = existing ? decodeVersion(*existing, scope, target) : std::nullopt;
    // Repeating a migration that stopped before removing its source lands here: the same id and
    // revision are replaced in place instead of gaining a second file. A file of another note or
    // revision leads to the next name.
    if (other && other->documentId == documentId && other->revision == revision) {
      if (replaceFile(tmp, target, &error)) return target;
      break;
    }
  }
  // Reached after a failed placement, a failed replacement, or when all names were taken.
  QFile::remove(tmp);
  throw std::runtime_error(error.isEmpty() ? std::string("no free name for the backup") : error.toStdString());
}

void MindMapBackupStore::deleteVersion(const MindMapBackupEntry& entry) {
  QFile::remove(entry.filePath);
  // An older layout kept the version directly in the scope folder as id_revision.json. That copy
  // goes as well, or the deleted version would remain on disk in its old form.
  QFile::remove(scopeFolder(entry.scope) + QLatin1Char('/') + entry.documentId + QLatin1Char('_') +
                QString::number(entry.revision) + QStringLiteral(".json"));
}

// --- saving, migration, retention ---

MindMapBackupStore::SaveResult MindMapBackupStore::save(const Json& content, const QString& scope,
                                                        const MindMapBackupPreferences& prefs) {
  const Json copy = content;  // later changes by the caller do not reach the version
  if (!isValidContent(copy)) return SaveResult::invalid;
  const QString id = documentId(titleOf(copy, "bookTitle"), titleOf(copy, "chapterTitle"), titleOf(copy, "nodeTitle"));
  // Migration comes first and returns a fresh listing, so the comparison and retention below work
  // with current paths.
  const std::vector<MindMapBackupEntry> existing = migrate(scope, id, copy, nullptr);
  if (!existing.empty()) {
    const auto newest = read(existing.front());
    // Only the map text is compared, so a change to another part of the record alone does not
    // create a version. If the newest file no longer reads, the save goes ahead.
    if (newest && newest->ravel() == titleOf(copy, "ravel")) return SaveResult::unchanged;
  }
  qint64 revision = now_();
  // Keeps revisions rising when the clock stands still or goes back: with the newest at 1000 and
  // the clock at 900, the new one gets 1001.
  if (!existing.empty() && existing.front().revision >= revision) revision = existing.front().revision + 1;
  writeVersion(scope, id, revision, copy);
  // The list lacks the version just written, hence count - 1. With a count of 2 and three older
  // versions, index 0 stays and 1 and 2 go. Deleting after the write means a write that throws
  // costs no older version.
  for (size_t i = static_cast<size_t>(std::max(prefs.count - 1, 0)); i < existing.size(); ++i) deleteVersion(existing[i]);
  return SaveResult::written;
}

std::vector<MindMapBackupEntry> MindMapBackupStore::migrate(const QString& scope, const QString& id, const Json& hint,
                                                            const std::vector<MindMapBackupEntry>* initial) {
  // maintain() passes the group it already has, which spares a second listing before the work
  // starts.
  const std::vector<MindMapBackupEntry> versions = initial ? *initial : listDocument(scope, id, hint);
  const QString scopeDir = scopeFolder(scope);
  for (const MindMapBackupEntry& v : versions) {
    const QString folder = QFileInfo(v.filePath).absolutePath();
    const QString expected = documentFolder(scope, v.bookTitle, v.chapterTitle, v.nodeTitle);
    // A version moves when it has the old extension or lies outside the folder its titles lead to
    // now. One that cannot be read stays where it is.
    if (v.filePath.endsWith(QStringLiteral(".json")) || folder != expected) {
      const auto full = read(v);
      if (!full) continue;
      const QString written = writeVersion(scope, id, v.revision, full->content);
      // The new file exists before the old one is removed, so an interruption leaves two copies
      // rather than none. When both paths are equal, removal would destroy the version just
      // written.
      if (written != v.filePath && QFile::exists(v.filePath)) {
        if (!QFile::remove(v.filePath)) throw std::runtime_error("cannot remove " + v.filePath.toStdString());
        removeEmptyParents(folder, scopeDir);
      }
      continue;
    }
    // An old .json copy may lie beside a version already in place. It is removed only when both
    // files verify and agree on id, revision and map text; otherwise both stay.
    const QString twin = folder + QLatin1Char('/') + id + QLatin1Char('_') + QString::number(v.revision) +
                         QStringLiteral(".json");
    if (QFile::exists(twin)) {
      const auto bytes = readWholeFile(twin);
      const auto old = bytes ? decodeVersion(*bytes, scope, twin) : std::nullopt;
      const auto full = old ? read(v) : std::nullopt;
      if (old && full && old->documentId == id && old->revision == v.revision && old->ravel() == full->ravel()) {
        QFile::remove(twin);
      }
    }
  }
  // Listed again because the paths above may have changed.
  return listDocument(scope, id, hint);
}

void MindMapBackupStore::maintain(const QString& scope, const MindMapBackupPreferences& prefs) {
  std::vector<std::pair<QString, std::vector<MindMapBackupEntry>>> groups;
  for (const MindMapBackupEntry& e : list(scope)) {
    // Entries arrive newest first and are appended in that order, so each group keeps the order
    // and its front is the newest version.
    auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == e.documentId; });
    if (it == groups.end()) groups.push_back({e.documentId, {e}});
    else it->second.push_back(e);
  }
  for (const auto& [id, group] : groups) {
    const MindMapBackupEntry& newest = group.front();
    const Json hint = {{"bookTitle", utf8(newest.bookTitle)},
                       {"chapterTitle", utf8(newest.chapterTitle)},
                       {"nodeTitle", utf8(newest.nodeTitle)}};
    const std::vector<MindMapBackupEntry> versions = migrate(scope, id, hint, &group);
    // Unlike in save(), the list is complete here, so the first count entries stay: with 2 allowed
    // and three present, only index 2 is deleted.
    for (size_t i = static_cast<size_t>(std::max(prefs.count, 0)); i < versions.size(); ++i) deleteVersion(versions[i]);
  }
}

}  // namespace hz::mindmap
