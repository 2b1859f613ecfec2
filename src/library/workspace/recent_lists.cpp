/*
 * Builds, orders and stores the lists of recent maps and documents. Local file records and note
 * metadata are filtered into map items, sorted and cut to a limit; a shortened form of both lists
 * goes to the preferences as a snapshot and can be read back into items. A hidden map is kept as a
 * key with a time, and stays away until its note has a later change. Missing or wrongly typed JSON
 * fields read as defaults.
 */
#include "library/workspace/recent_lists.h"

#include "base/time.h"
#include "platform/preference_store.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace hz::library {

namespace {

QString jsonText(const base::Json& obj, const char* key) {
  auto it = obj.find(key);
  return it != obj.end() && it->is_string() ? base::toQt(it->get<std::string>()) : QString();
}

// Only a JSON true counts; 1 or "true" reads as false.
bool jsonFlag(const base::Json& obj, const char* key) {
  auto it = obj.find(key);
  return it != obj.end() && it->is_boolean() && it->get<bool>();
}

// Goes through parseTimestamp, so counts and sizes also load when stored as text: "12" gives 12.
qint64 jsonInt(const base::Json& obj, const char* key) {
  auto it = obj.find(key);
  return it == obj.end() ? 0 : parseTimestamp(*it);
}

// Absent, null and non-text give nothing, while an empty string stays a value; jsonText cannot
// tell these apart.
std::optional<QString> jsonOptText(const base::Json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_string()) return std::nullopt;
  return base::toQt(it->get<std::string>());
}

base::Json optText(const std::optional<QString>& v) { return v ? base::Json(base::toStd(*v)) : base::Json(); }

// Orders items by keys computed once each (a time text is parsed once, not per comparison);
// only the first `keep` are put in order when `keep` is given.
template <class Item>
void sortItems(std::vector<Item>& items, SortType sort, qint64 (*time)(const Item&), QString (*name)(const Item&),
               std::optional<size_t> keep = std::nullopt) {
  // The index ties a key to its item, so the sort moves small keys and not whole items.
  struct Key {
    qint64 time;
    QString name;
    size_t index;
  };
  const bool byTime = sort == SortType::newToOld || sort == SortType::oldToNew;
  std::vector<Key> keys;
  keys.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) keys.push_back({byTime ? time(items[i]) : 0, byTime ? QString() : name(items[i]), i});
  // The comparisons are strict because the standard sorts require it. Names compare by character
  // code, so "B" comes before "a".
  auto less = [sort](const Key& a, const Key& b) {
    switch (sort) {
      case SortType::newToOld: return a.time > b.time;
      case SortType::oldToNew: return a.time < b.time;
      case SortType::nameAsc: return a.name < b.name;
      case SortType::nameDesc: return a.name > b.name;
    }
    return false;
  };
  // Times 5, 9, 7 with keep 2, newest first: the leading keys are 9 (index 1) and 7 (index 2), and
  // items becomes those two.
  const size_t n = std::min(keep.value_or(keys.size()), keys.size());
  std::partial_sort(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(n), keys.end(), less);
  std::vector<Item> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) out.push_back(std::move(items[keys[i].index]));
  items = std::move(out);
}

qint64 mapTime(const RecentMapItem& i) { return i.timeMs(); }
QString mapName(const RecentMapItem& i) { return i.name(); }
qint64 docTime(const RecentDocItem& i) { return i.updatedAt; }
QString docName(const RecentDocItem& i) { return i.title; }

}  // namespace


// Whole numbers pass unchanged, fractions are cut, and what cannot be read gives 0, which
// recentTimeText shows as unknown. Text is tried as a number before it is tried as a date:
// "1700000000000" gives that number, and only text such as "2024-05-01T08:00:00Z" reaches the
// Timestamp parser.
qint64 parseTimestamp(const base::Json& value) {
  if (value.is_number_integer()) return value.get<qint64>();
  if (value.is_number_float()) {
    const double d = value.get<double>();
    // Casting NaN or infinity to an integer is undefined in C++, hence the test.
    return std::isfinite(d) ? static_cast<qint64>(d) : 0;
  }
  if (!value.is_string()) return 0;
  const QString text = base::toQt(value.get<std::string>()).trimmed();
  if (text.isEmpty()) return 0;
  bool ok = false;
  const qint64 n = text.toLongLong(&ok);
  if (ok) return n;
  if (const auto t = base::Timestamp::parse(text)) return t->millis();
  return 0;
}

QString recentTimeText(qint64 ms) {
  if (ms <= 0) return QStringLiteral("未知时间");
  return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString RecentMapItem::bookmarkKey() const { return recentKey(bookTitle, chapterTitle, nodeTitle); }

base::Json RecentMapItem::toSnapshot() const {
  base::Json j = base::Json::object();
  j["isLocal"] = isLocal;
  j["localFilePath"] = optText(localFilePath);
  j["nodeTitle"] = base::toStd(nodeTitle);
  j["bookTitle"] = base::toStd(bookTitle);
  j["chapterTitle"] = base::toStd(chapterTitle);
  j["isBookmarked"] = isBookmarked;
  base::Json c = base::Json::object();
  // Only these three content fields are kept, with null for one that is absent; others, such as
  // is_pinned, do not survive a snapshot.
  for (const char* key : {"updated_at", "size_bytes", "is_local"}) c[key] = content.value(key, base::Json());
  j["content"] = std::move(c);
  return j;
}

std::optional<RecentMapItem> RecentMapItem::fromSnapshot(const base::Json& json) {
  if (!json.is_object()) return std::nullopt;
  RecentMapItem i;
  i.isLocal = jsonFlag(json, "isLocal");
  i.localFilePath = jsonOptText(json, "localFilePath");
  i.nodeTitle = jsonText(json, "nodeTitle");
  i.bookTitle = jsonText(json, "bookTitle");
  i.chapterTitle = jsonText(json, "chapterTitle");
  i.isBookmarked = jsonFlag(json, "isBookmarked");
  if (auto it = json.find("content"); it != json.end() && it->is_object()) i.content = *it;
  return i;
}

// The first that applies wins: a local file's path, then the card document's id, then an id made
// from the title, as in "docx_cloud_心内科".
QString RecentDocItem::cardDocumentId() const {
  if (isLocal && localFilePath) return *localFilePath;
  if (flashcardDocId) return *flashcardDocId;
  return QStringLiteral("docx_cloud_") + title;
}

base::Json RecentDocItem::toSnapshot() const {
  base::Json j = base::Json::object();
  j["isLocal"] = isLocal;
  j["localFilePath"] = optText(localFilePath);
  j["title"] = base::toStd(title);
  j["docType"] = base::toStd(docType);
  j["docTypeLabel"] = base::toStd(docTypeLabel);
  j["cardCount"] = cardCount;
  j["updated_at"] = updatedAt;
  j["size_bytes"] = sizeBytes;
  return j;
}

std::optional<RecentDocItem> RecentDocItem::fromSnapshot(const base::Json& json) {
  if (!json.is_object()) return std::nullopt;
  RecentDocItem i;
  i.isLocal = jsonFlag(json, "isLocal");
  i.localFilePath = jsonOptText(json, "localFilePath");
  i.title = jsonText(json, "title");
  i.docType = jsonText(json, "docType");
  i.docTypeLabel = jsonText(json, "docTypeLabel");
  i.cardCount = static_cast<int>(jsonInt(json, "cardCount"));
  i.updatedAt = jsonInt(json, "updated_at");
  i.sizeBytes = jsonInt(json, "size_bytes");
  // The kind is not stored but worked out again: local wins over the docType, and a docType other
  // than "flashcard_doc" means a Word note.
  if (i.isLocal) i.kind = RecentDocKind::localFile;
  else if (i.docType == QLatin1String("flashcard_doc")) i.kind = RecentDocKind::flashcardDoc;
  else i.kind = RecentDocKind::wordNote;
  return i;
}

// Matched on the lower-case path, so "A.DOCX" is Word. Maps give nothing, and an unknown or absent
// suffix falls to the general "文档".
std::optional<std::pair<QString, QString>> documentTypeFor(const QString& path) {
  const QString p = path.toLower();
  if (p.endsWith(QLatin1String(".qmind"))) return std::nullopt;
  if (p.endsWith(QLatin1String(".docx")) || p.endsWith(QLatin1String(".doc")))
    return std::pair{QStringLiteral("docx"), QStringLiteral("Word")};
  if (p.endsWith(QLatin1String(".md")) || p.endsWith(QLatin1String(".markdown")))
    return std::pair{QStringLiteral("markdown"), QStringLiteral("Markdown")};
  if (p.endsWith(QLatin1String(".txt"))) return std::pair{QStringLiteral("txt"), QStringLiteral("纯文本")};
  return std::pair{QStringLiteral("doc"), QStringLiteral("文档")};
}

void sortMaps(std::vector<RecentMapItem>& items, SortType sort) { sortItems(items, sort, &mapTime, &mapName); }
void sortDocuments(std::vector<RecentDocItem>& items, SortType sort) { sortItems(items, sort, &docTime, &docName); }

// Hidden maps and bookmarks are looked up by this exact text, so its order and separator must
// match what is stored: "内科", "心脏" and "心衰" give "内科|心脏|心衰".
QString recentKey(const QString& book, const QString& chapter, const QString& node) {
  return book + QLatin1Char('|') + chapter + QLatin1Char('|') + node;
}

// A missing or unreadable preference means nothing is hidden; entries whose value is not a number
// are skipped.
QHash<QString, qint64> HiddenRecentMaps::read(const platform::PreferenceStore& prefs) {
  QHash<QString, qint64> out;
  const std::optional<base::Json> map = base::parseJsonObject(prefs.getString(preferenceKey()).value_or(QString()));
  if (!map) return out;
  for (auto it = map->begin(); it != map->end(); ++it) {
    if (it.value().is_number()) out.insert(base::toQt(it.key()), parseTimestamp(it.value()));
  }
  return out;
}

void HiddenRecentMaps::hide(platform::PreferenceStore& prefs, const QString& key, qint64 nowMs) {
  // The whole map is read and written back so the other keys stay; hiding the same key again
  // replaces its time.
  base::Json map = base::parseJsonObject(prefs.getString(preferenceKey()).value_or(QString())).value_or(base::Json::object());
  map[base::toStd(key)] = nowMs;
  prefs.setString(preferenceKey(), base::dumpJsonText(map));
}

std::vector<RecentMapItem> buildRecentMaps(const RecentMapSources& sources, SortType sort) {
  // Word notes are left out here because isRecentWordNote claims them; both test kWordNotesBook.
  static const QSet<QString> kSkippedBooks{kWordNotesBook, QStringLiteral("闪卡笔记"), QStringLiteral("folders")};
  static const QSet<QString> kSkippedChapters{QStringLiteral("芮可问答"), QStringLiteral("智能测验")};
  static const QSet<QString> kSkippedNodes{QStringLiteral("问答小测"), QStringLiteral("meta")};
  std::vector<RecentMapItem> out;
  for (const LocalFileRecord& f : sources.files) {
    if (!f.path.toLower().endsWith(QLatin1String(".qmind"))) continue;
    RecentMapItem i;
    i.isLocal = true;
    i.localFilePath = f.path;
    i.nodeTitle = f.title;
    i.bookTitle = kLocalDiskBook;
    // The path as chapter keeps the keys of two files with the same title apart.
    i.chapterTitle = f.path;
    i.content = base::Json{{"updated_at", f.lastOpened}, {"size_bytes", f.sizeBytes}, {"is_local", true}};
    out.push_back(std::move(i));
  }
  for (const notes::NoteMeta& m : sources.notes) {
    // A note without a map (a question or card set kept for a subject) is no recent map.
    if (m.isDeleted || !m.validMap) continue;
    const notes::NoteAddress& a = m.address;
    if (kSkippedBooks.contains(a.bookTitle) || kSkippedChapters.contains(a.chapterTitle) || kSkippedNodes.contains(a.nodeTitle))
      continue;
    const QString key = recentKey(a.bookTitle, a.chapterTitle, a.nodeTitle);
    const base::Json updated = m.updatedAt ? base::Json(base::toStd(*m.updatedAt)) : base::Json();
    // Hidden at 1000, a note updated at 1000 or before stays out and one updated at 1001 returns.
    // A note without a time counts as 0.
    if (auto h = sources.hidden.constFind(key); h != sources.hidden.constEnd() && *h >= parseTimestamp(updated)) continue;
    RecentMapItem i;
    i.isLocal = m.isLocal;
    i.nodeTitle = a.nodeTitle;
    i.bookTitle = a.bookTitle;
    i.chapterTitle = a.chapterTitle;
    i.isBookmarked = m.isPinned || sources.bookmarks.contains(key);
    i.content = base::Json{{"updated_at", updated},     {"is_deleted", false}, {"is_pinned", m.isPinned},
                           {"is_local", m.isLocal},     {"hasRavel", m.hasRavel}, {"size_bytes", m.size}};
    out.push_back(std::move(i));
  }
  // Cut after sorting, so the chosen order decides which maps remain: by name, the limit keeps the
  // first names and not the newest maps.
  sortItems(out, sort, &mapTime, &mapName, static_cast<size_t>(kMaxRecentMaps));
  return out;
}

bool isRecentWordNote(const notes::NoteMeta& meta) { return !meta.isDeleted && meta.address.bookTitle == kWordNotesBook; }

RecentSnapshot RecentSnapshot::read(const platform::PreferenceStore& prefs) {
  RecentSnapshot s;
  // Nothing means no usable list was stored, which differs from a stored empty array. Each list is
  // read on its own, so one broken text does not cost the other.
  auto list = [&prefs](const QString& key) -> std::optional<base::Json> {
    const std::optional<QString> text = prefs.getString(key);
    if (!text) return std::nullopt;
    std::optional<base::Json> json = base::parseJson(*text);
    if (!json || !json->is_array()) return std::nullopt;
    return json;
  };
  if (auto maps = list(mapsKey())) {
    std::vector<RecentMapItem> items;
    for (const base::Json& j : *maps)
      if (auto i = RecentMapItem::fromSnapshot(j)) items.push_back(std::move(*i));
    s.maps = std::move(items);
  }
  if (auto docs = list(documentsKey())) {
    std::vector<RecentDocItem> items;
    for (const base::Json& j : *docs)
      if (auto i = RecentDocItem::fromSnapshot(j)) items.push_back(std::move(*i));
    s.documents = std::move(items);
  }
  return s;
}

// Only the first kSnapshotLimit items of each list are kept, so the caller's order decides which.
// An empty list is written as an empty array and read back as an empty list.
void RecentSnapshot::write(platform::PreferenceStore& prefs, const std::vector<RecentMapItem>& maps,
                           const std::vector<RecentDocItem>& documents) {
  base::Json m = base::Json::array();
  for (size_t i = 0; i < maps.size() && i < static_cast<size_t>(kSnapshotLimit); ++i) m.push_back(maps[i].toSnapshot());
  base::Json d = base::Json::array();
  for (size_t i = 0; i < documents.size() && i < static_cast<size_t>(kSnapshotLimit); ++i)
    d.push_back(documents[i].toSnapshot());
  prefs.setString(mapsKey(), base::dumpJsonText(m));
  prefs.setString(documentsKey(), base::dumpJsonText(d));
}

}  // namespace hz::library
