/*
 * Helpers for adding sources to a notebook and for the panes that list them, free functions that
 * work on their arguments and keep no state of their own. Picked files become pending items and
 * pasted text gets a title. Note records are merged under a three-title key, then narrowed by
 * subject and search text for the picker. The second namespace turns a stored split ratio into a
 * section height and a drag back into a ratio, and derives the labels, tiles and link checks of a
 * source row.
 */
#include "assistant/panes/source_adding.h"

#include <QFileInfo>
#include <QSet>
#include <QTime>
#include <QUrl>

#include <algorithm>
#include <map>

namespace hz::assistant::source_adding {

namespace {

// A non-object record, an absent key and a null value all give an empty string, so callers test
// only for emptiness.
QString field(const base::Json& record, const char* key) {
  if (!record.is_object() || !record.contains(key) || record[key].is_null()) return {};
  return base::jsonValueText(record[key]);
}

}  // namespace

const QStringList& acceptedExtensions() {
  static const QStringList list{QStringLiteral("pdf"), QStringLiteral("pptx"), QStringLiteral("ppt"),
                                QStringLiteral("doc"), QStringLiteral("docx"), QStringLiteral("xlsx"),
                                QStringLiteral("xls"), QStringLiteral("txt"),  QStringLiteral("md")};
  return list;
}

QString fileTypeForName(const QString& name) {
  const int dot = name.lastIndexOf(u'.');
  // A name with no dot or a trailing dot counts as pdf; otherwise the last dot decides, so
  // "a.b.PPTX" gives "pptx".
  if (dot < 0 || dot == name.size() - 1) return QStringLiteral("pdf");
  return name.mid(dot + 1).toLower();
}

NotebookSourceItem pendingSource(const PickedFile& file, const QString& spaceTitle, const QDateTime& now,
                                 const QString& id) {
  NotebookSourceItem s;
  s.id = id;
  s.title = file.name;
  s.localPath = file.path;
  s.fileType = fileTypeForName(file.name);
  s.fileSize = file.size;
  s.chunkCount = 0;
  s.status = QStringLiteral("processing");
  s.isSelected = true;
  s.bookTitle = spaceTitle;
  s.createdAt = now;
  return s;
}

// A typed title is returned trimmed even when it is already taken; only the generated one is made
// unique.
QString pastedTitle(const QString& typed, const QTime& time, const QStringList& takenTitles) {
  const QString trimmed = typed.trimmed();
  if (!trimmed.isEmpty()) return trimmed;
  // The hour is not padded, the minute and second are: 9:05:07 gives the digits 90507.
  const QString base = QStringLiteral("手记资料_%1%2%3")
                           .arg(time.hour())
                           .arg(time.minute(), 2, 10, QChar(u'0'))
                           .arg(time.second(), 2, 10, QChar(u'0'));
  QString title = base;
  // The first repeat gets _2, then _3, until the title is free.
  for (int n = 2; takenTitles.contains(title); ++n) title = QStringLiteral("%1_%2").arg(base).arg(n);
  return title;
}

// The titles go in untrimmed, so two records that differ only in outer spaces have different keys,
// although the subject filter treats them alike.
QString keyOfNote(const base::Json& record) {
  return field(record, "bookTitle") + QStringLiteral("::") + field(record, "chapterTitle") + QStringLiteral("::") +
         field(record, "nodeTitle");
}

bool isPseudoSubject(const QString& bookTitle) {
  const QString t = bookTitle.trimmed();
  return t.isEmpty() || t == u"_settings_" || t == u"_settings" || t == u"闪卡笔记";
}

// The all-subjects entry comes first, then each real subject once, in the order of its first
// record.
QStringList extractSubjects(const std::vector<base::Json>& records) {
  QStringList out{kAllSubjects};
  for (const base::Json& r : records) {
    const QString book = field(r, "bookTitle").trimmed();
    if (isPseudoSubject(book) || out.contains(book)) continue;
    out << book;
  }
  return out;
}

std::vector<base::Json> visibleRecords(const std::vector<base::Json>& candidates, const QString& filter,
                                       const QString& search) {
  const QString needle = search.trimmed().toLower();
  std::vector<base::Json> out;
  for (const base::Json& r : candidates) {
    const QString book = field(r, "bookTitle").trimmed();
    if (isPseudoSubject(book)) continue;
    // The filter must equal the trimmed book title exactly, case included, while the search below
    // ignores case.
    if (filter != kAllSubjects && book != filter) continue;
    if (!needle.isEmpty()) {
      const bool hit = book.toLower().contains(needle) ||
                       field(r, "chapterTitle").trimmed().toLower().contains(needle) ||
                       field(r, "nodeTitle").trimmed().toLower().contains(needle);
      if (!hit) continue;
    }
    out.push_back(r);
  }
  return out;
}

// The space's title is chosen only if some candidate carries it.
QString initialFilter(const std::vector<base::Json>& candidates, const QString& spaceTitle) {
  const QString title = spaceTitle.trimmed();
  if (title.isEmpty()) return kAllSubjects;
  for (const base::Json& r : candidates)
    if (field(r, "bookTitle").trimmed() == title) return title;
  return kAllSubjects;
}

std::vector<base::Json> mergeCloudRecords(const std::vector<base::Json>& candidates, const base::Json& cloud,
                                          const std::function<bool(const base::Json&)>& isValidMindMap) {
  std::vector<base::Json> out;
  // Holds positions rather than pointers, because out may reallocate as it grows.
  std::map<QString, std::size_t> at;
  auto put = [&](const base::Json& r) {
    const QString key = keyOfNote(r);
    if (auto it = at.find(key); it != at.end()) {
      // A later record replaces the earlier one in its place, so cloud data wins without
      // reordering the list.
      out[it->second] = r;
    } else {
      at.emplace(key, out.size());
      out.push_back(r);
    }
  };
  for (const base::Json& r : candidates) put(r);
  if (cloud.is_array())
    for (const base::Json& r : cloud)
      if (r.is_object() && isValidMindMap(r)) put(r);
  return out;
}

QString pickerSubtitle(const base::Json& record) {
  const QString book = field(record, "bookTitle");
  const QString chapter = field(record, "chapterTitle");
  if (!chapter.isEmpty() && chapter != u"默认章节") return QStringLiteral("科目：%1 · %2").arg(book, chapter);
  return QStringLiteral("科目：") + book;
}

}  // namespace hz::assistant::source_adding

namespace hz::assistant::workspace_panes {

double storedSplit(std::optional<double> stored) { return std::clamp(stored.value_or(kDefaultSplit), 0.1, 0.9); }

namespace {
double usable(double paneHeight) { return std::max(0.0, paneHeight - kSplitterHeight); }
}  // namespace

double historyHeight(double paneHeight, double split) {
  const double u = usable(paneHeight);
  // The clamp needs its lower bound not above its upper, which holds only when both sections fit
  // at minimum height; a shorter pane is split in plain proportion.
  if (u >= 2 * kMinSection) return std::clamp(split * u, kMinSection, u - kMinSection);
  return split * u;
}

// Adds the movement to the height actually shown, not to the raw ratio, so a drag from a clamped
// position responds at once. With 400 usable, a split of 0.5 and dy 40, the result is 240 / 400 =
// 0.6, if the section minimum permits.
double dragSplit(double paneHeight, double split, double dy) {
  const double u = usable(paneHeight);
  if (u <= 0) return split;
  const double lo = u >= 2 * kMinSection ? kMinSection / u : 0.1;
  const double hi = u >= 2 * kMinSection ? 1 - kMinSection / u : 0.9;
  return std::clamp((historyHeight(paneHeight, split) + dy) / u, lo, hi);
}

SourceTile tileFor(const QString& fileType) {
  const QString t = fileType.toLower();
  if (t == u"web") return SourceTile::Web;
  if (t == u"video") return SourceTile::Video;
  if (t == u"mindmap") return SourceTile::MindMap;
  // Substring tests let "pptx" and "docx" share a tile with "ppt" and "doc"; xlsx, txt and md fall
  // through to Notes.
  if (t.contains(u"pdf")) return SourceTile::Pdf;
  if (t.contains(u"ppt")) return SourceTile::Slides;
  if (t.contains(u"doc")) return SourceTile::Document;
  return SourceTile::Notes;
}

QString sourcesHeader(const std::optional<Notebook>& notebook) {
  const QString title = notebook ? notebook->title : QStringLiteral("当前科目");
  const int n = notebook ? static_cast<int>(notebook->sources.size()) : 0;
  return QStringLiteral("%1资料 (%2)").arg(title).arg(n);
}

bool allSelected(const std::optional<Notebook>& notebook) {
  // Tested first because all_of is true for an empty range.
  if (!notebook || notebook->sources.empty()) return false;
  return std::all_of(notebook->sources.begin(), notebook->sources.end(),
                     [](const NotebookSourceItem& s) { return s.isSelected; });
}

bool isBrowsableLink(const QString& url) {
  const QUrl u(url.trimmed(), QUrl::StrictMode);
  // Text without a scheme, such as "example.com", parses as a path with no host and is refused
  // here.
  if (!u.isValid() || u.host().isEmpty()) return false;
  const QString scheme = u.scheme().toLower();
  return scheme == u"http" || scheme == u"https";
}

bool offersMapLink(const NotebookSourceItem& source) {
  return source.fileType == u"mindmap" && source.bookTitle && !source.bookTitle->isEmpty() && source.nodeTitle &&
         !source.nodeTitle->isEmpty();
}

}  // namespace hz::assistant::workspace_panes
