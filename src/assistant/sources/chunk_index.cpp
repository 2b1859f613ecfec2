/*
 * Splits source text into chunks, keeps each notebook's chunks in a cached Book and ranks them
 * against a query by keyword. Reads, changes and matches go through book(), which rereads the JSON
 * file when its existence, size or time differs from the recorded stamp. A change goes to disk
 * first and to the Book afterwards, so a failed write leaves the cached chunks as they were. Title
 * lists and pair postings refer to chunks by position: appending keeps these valid, while removing
 * chunks calls for a reset. match() builds the postings on first use.
 */
#include "assistant/sources/chunk_index.h"

#include "base/atomic_file.h"
#include "base/json.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

namespace hz::assistant {

namespace {

const QRegularExpression& pageMark() {
  // Group 1 is the number. Under the Unicode option \d also takes non-ASCII digits, which toInt()
  // may refuse; chunkExtractedText then uses page 0 and keeps the text.
  static const QRegularExpression re(QStringLiteral("---\\s*(?:Slide|Page)\\s*(\\d+)\\s*---"),
                                     QRegularExpression::CaseInsensitiveOption |
                                         QRegularExpression::UseUnicodePropertiesOption);
  return re;
}

const QRegularExpression& paragraphBreaks() {
  static const QRegularExpression re(QStringLiteral("(?:\\r?\\n){2,}"));
  return re;
}

SourceChunk makeChunk(const QString& key, const QString& title, int number, QString text, const QString& extra) {
  SourceChunk c;
  c.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  c.sourceId = key;
  c.pageOrSlide = number;
  c.text = std::move(text);
  c.sourceType = QStringLiteral("user_material");
  c.sourceTitle = title;
  c.sourceExtra = extra;
  return c;
}

QString pageExtra(int n) { return QStringLiteral("第 %1 页").arg(n); }
QString sectionExtra(int n) { return QStringLiteral("第 %1 节").arg(n); }

// Non-overlapping occurrences, as a left-to-right search that resumes after each match.
int countIn(QStringView text, QStringView term) {
  // The term must not be empty, or the search would find the same place forever. "aa" in "aaaa"
  // gives 2: hits at 0 and 2.
  int n = 0;
  for (qsizetype at = text.indexOf(term); at >= 0; at = text.indexOf(term, at + term.size())) ++n;
  return n;
}

int weightOf(const QString& term) {
  if (term.size() >= 4) return 15;
  if (term.size() == 3) return 8;
  return 4;
}

// A pair of UTF-16 units: the index holds every pair of a chunk's lowercased text.
quint32 chunkPairKey(const QChar* c) { return static_cast<quint32>(c[0].unicode()) | static_cast<quint32>(c[1].unicode()) << 16; }

// A gram whose later part equals its start: its positional count is not its non-overlapping one.
bool overlapsItself(QStringView gram) { return gram.front() == gram.back(); }

// One chunk's entry in a pair's list. The count takes in overlapping places: "aaa" holds "aa"
// twice here, but once for countIn. Lists run in rising chunk order because indexGrams is called
// with rising numbers, and the binary search in intersect() depends on that.
struct Posting {
  quint32 chunk;
  quint32 count;
};

// Sorted chunk numbers present in every list.
std::vector<quint32> intersect(const std::vector<const std::vector<Posting>*>& lists) {
  std::vector<quint32> out;
  if (lists.empty()) return out;
  // A chunk present in all lists is also in the shortest one, so walking that list and looking the
  // others up by binary search is enough. The result comes out sorted too.
  const auto smallest = std::min_element(lists.begin(), lists.end(), [](auto* a, auto* b) { return a->size() < b->size(); });
  for (const Posting& p : **smallest) {
    bool everywhere = true;
    for (const auto* list : lists) {
      if (list == *smallest) continue;
      const auto it = std::lower_bound(list->begin(), list->end(), p.chunk,
                                       [](const Posting& q, quint32 v) { return q.chunk < v; });
      if (it == list->end() || it->chunk != p.chunk) {
        everywhere = false;
        break;
      }
    }
    if (everywhere) out.push_back(p.chunk);
  }
  return out;
}

}  // namespace

QString sourceKey(const QString& notebookId, const QString& title) {
  return QStringLiteral("notebook::") + notebookId + QStringLiteral("::") + title;
}

SourceChunks chunkExtractedText(const QString& notebookId, const QString& title, const QString& text) {
  SourceChunks out;
  if (text.trimmed().isEmpty()) return out;
  const QString key = sourceKey(notebookId, title);
  QRegularExpressionMatchIterator marks = pageMark().globalMatch(text);
  if (marks.hasNext()) {
    std::vector<QRegularExpressionMatch> found;
    while (marks.hasNext()) found.push_back(marks.next());
    for (size_t k = 0; k < found.size(); ++k) {
      bool ok = false;
      const int page = found[k].captured(1).toInt(&ok);
      const int number = ok ? page : 0;
      // A segment runs from the end of its mark to the start of the next, the last one to the end
      // of the text. Text ahead of the first mark goes into no chunk.
      const qsizetype from = found[k].capturedEnd();
      const qsizetype to = k + 1 < found.size() ? found[k + 1].capturedStart() : text.size();
      const QString segment = text.mid(from, to - from).trimmed();
      if (segment.isEmpty()) continue;
      // Up to 800 units a page stays one chunk, however short it is. A longer one is cut at blank
      // lines, and pieces under 15 units, such as a lone heading, are dropped.
      if (segment.size() <= 800) {
        out.push_back(makeChunk(key, title, number, segment, pageExtra(number)));
        continue;
      }
      for (const QString& raw : segment.split(paragraphBreaks())) {
        const QString piece = raw.trimmed();
        if (piece.size() < 15) continue;
        out.push_back(makeChunk(key, title, number, piece, pageExtra(number)));
      }
    }
    return out;
  }
  QString buffer;
  qsizetype sum = 0;
  int section = 1;
  for (const QString& raw : text.split(paragraphBreaks())) {
    const QString paragraph = raw.trimmed();
    if (paragraph.isEmpty()) continue;
    // Closes the section before it would pass 500: paragraphs of 200, 250 and 100 give one section
    // of 450 and start the next with 100. A single paragraph of 900 is not cut, since an empty
    // buffer takes any length. The sum leaves out the added line ends.
    if (paragraph.size() + sum > 500 && !buffer.isEmpty()) {
      out.push_back(makeChunk(key, title, section, buffer.trimmed(), sectionExtra(section)));
      buffer.clear();
      ++section;
      sum = 0;
    }
    buffer += paragraph + u'\n';
    sum += paragraph.size();
  }
  if (!buffer.trimmed().isEmpty()) out.push_back(makeChunk(key, title, section, buffer.trimmed(), sectionExtra(section)));
  return out;
}

// Works on the lowercased query, to suit the lowercased titles and texts that match() searches.
// "ABCD" gives abcd, ab, bc, cd, abc, bcd.
QStringList localMatchTerms(const QString& query) {
  static const QRegularExpression separators(QStringLiteral("[\\s,，.。？?！!/、；;：:\\(\\)（）\\-_]+"),
                                             QRegularExpression::UseUnicodePropertiesOption);
  QStringList terms;
  QSet<QString> seen;
  const auto add = [&](const QString& t) {
    if (!seen.contains(t)) {
      seen.insert(t);
      terms << t;
    }
  };
  for (const QString& token : query.toLower().split(separators)) {
    if (token.size() < 2) continue;
    add(token);
    if (token.size() <= 2) continue;
    for (qsizetype i = 0; i + 2 <= token.size(); ++i) add(token.mid(i, 2));
    for (qsizetype i = 0; i + 3 <= token.size(); ++i) add(token.mid(i, 3));
  }
  return terms;
}

// One notebook's chunks as read or last written, with what the match needs precomputed.
struct ChunkIndex::Book {
  // Set by the first book() call. The three fields after it are the file's stamp as last read or
  // written; a missing file has size -1 and time 0.
  bool loaded = false;
  bool existed = false;
  qint64 size = -1;
  qint64 modified = 0;
  SourceChunks chunks;
  // Each chunk's stored JSON, made when first written: a rewrite joins them.
  std::vector<QByteArray> dumps;
  // Parallel to chunks: titleOf[i] is the title number of chunk i. titles, lowerTitles and
  // chunksOfTitle are in turn indexed by title number and grow together in titleId().
  std::vector<int> titleOf;  // into titles
  std::vector<std::optional<QString>> titles;
  std::vector<QString> lowerTitles;
  std::vector<std::vector<quint32>> chunksOfTitle;
  QHash<QString, int> titleIds;
  // Title number of the chunks without a title, -1 while there are none. Kept apart from titleIds,
  // so that no title and an empty title stay different.
  int untitled = -1;
  // The match's gram postings: built by the first query, kept current while chunks are
  // only appended, dropped when some are removed.
  bool gramsReady = false;
  std::vector<QString> lowerText;
  std::unordered_map<quint32, std::vector<Posting>> grams;

  int titleId(const std::optional<QString>& title) {
    if (!title && untitled >= 0) return untitled;
    if (title) {
      const auto it = titleIds.constFind(*title);
      if (it != titleIds.constEnd()) return *it;
    }
    const int id = static_cast<int>(titles.size());
    titles.push_back(title);
    lowerTitles.push_back(title ? title->toLower() : QString());
    chunksOfTitle.emplace_back();
    if (title) titleIds.insert(*title, id);
    else untitled = id;
    return id;
  }

  void indexTitle(size_t i) {
    const int title = titleId(chunks[i].sourceTitle);
    titleOf.push_back(title);
    chunksOfTitle[static_cast<size_t>(title)].push_back(static_cast<quint32>(i));
  }

  // Sorting the pair keys puts equal ones side by side, so the length of a run is the pair's
  // count: "abab" has ab, ba, ab and yields ab 2, ba 1. Like indexTitle, it must run once per
  // chunk in rising order, as both fill their vectors by push_back.
  void indexGrams(size_t i) {
    QString lower = chunks[i].text.toLower();
    std::vector<quint32> keys;
    keys.reserve(static_cast<size_t>(lower.size()));
    const QChar* c = lower.constData();
    for (qsizetype at = 0; at + 2 <= lower.size(); ++at) keys.push_back(chunkPairKey(c + at));
    std::sort(keys.begin(), keys.end());
    for (size_t k = 0; k < keys.size();) {
      size_t run = k + 1;
      while (run < keys.size() && keys[run] == keys[k]) ++run;
      grams[keys[k]].push_back({static_cast<quint32>(i), static_cast<quint32>(run - k)});
      k = run;
    }
    // Pushed even when the text is too short for a pair, to keep lowerText[i] the text of chunk i.
    lowerText.push_back(std::move(lower));
  }

  void reset(SourceChunks next, std::vector<QByteArray> nextDumps) {
    chunks = std::move(next);
    dumps = std::move(nextDumps);
    dumps.resize(chunks.size());
    titleOf.clear();
    titles.clear();
    lowerTitles.clear();
    chunksOfTitle.clear();
    titleIds.clear();
    untitled = -1;
    for (size_t i = 0; i < chunks.size(); ++i) indexTitle(i);
    gramsReady = false;
    lowerText.clear();
    grams.clear();
  }

  // Expects one dump per added chunk. Existing positions do not move, so live postings are
  // extended instead of rebuilt; when there are none, ensureGrams() covers the new chunks later.
  void append(SourceChunks added, std::vector<QByteArray> addedDumps) {
    for (size_t k = 0; k < added.size(); ++k) {
      chunks.push_back(std::move(added[k]));
      dumps.push_back(std::move(addedDumps[k]));
      indexTitle(chunks.size() - 1);
      if (gramsReady) indexGrams(chunks.size() - 1);
    }
  }

  void ensureGrams() {
    if (gramsReady) return;
    lowerText.clear();
    grams.clear();
    lowerText.reserve(chunks.size());
    for (size_t i = 0; i < chunks.size(); ++i) indexGrams(i);
    gramsReady = true;
  }

  // Filling an entry does not resize dumps, so pointers to other entries stay good while
  // replaceSources collects them.
  const QByteArray& dump(size_t i) {
    if (dumps[i].isEmpty()) dumps[i] = base::dumpJson(chunks[i].toJson());
    return dumps[i];
  }

  const std::vector<Posting>* postings(QStringView pair) const {
    const auto it = grams.find(chunkPairKey(pair.data()));
    return it == grams.end() ? nullptr : &it->second;
  }
};

ChunkIndex::ChunkIndex(FolderFn folder) : folder_(std::move(folder)) {}
// Defined here because destroying the unique_ptr entries of books_ needs the full Book type.
ChunkIndex::~ChunkIndex() = default;

QString ChunkIndex::filePath(const QString& notebookId) const {
  return QDir(folder_(notebookId)).filePath(fileName());
}

ChunkIndex::Book& ChunkIndex::book(const QString& notebookId) {
  const QString path = filePath(notebookId);
  std::unique_ptr<Book>& slot = books_[notebookId];
  if (!slot) slot = std::make_unique<Book>();
  Book& b = *slot;
  const QFileInfo info(path);
  const bool exists = info.exists();
  const qint64 size = exists ? info.size() : -1;
  const qint64 modified = exists ? info.lastModified().toMSecsSinceEpoch() : 0;
  // Another window of the same account may have rewritten the file: read it again then.
  if (b.loaded && b.existed == exists && b.size == size && b.modified == modified) return b;
  // The stamp was taken before the read. Should the file change in between, the older stamp is the
  // one recorded, so the next call can notice the change and read again.
  b.loaded = true;
  b.existed = exists;
  b.size = size;
  b.modified = modified;
  SourceChunks read;
  QFile file(path);
  if (exists && file.open(QIODevice::ReadOnly)) {
    ++diskReads_;
    const std::optional<base::Json> json = base::parseJson(file.readAll());
    if (json && json->is_array()) {
      // One item that is not an object voids the whole array, so a partly usable file counts as no
      // chunks.
      bool whole = true;
      read.reserve(json->size());
      for (const base::Json& item : *json) {
        if (!item.is_object()) {
          whole = false;
          break;
        }
        read.push_back(SourceChunk::fromJson(item));
      }
      if (!whole) read.clear();
    }
  }
  b.reset(std::move(read), {});
  return b;
}

void ChunkIndex::write(const QString& notebookId, Book& b, const std::vector<const QByteArray*>& parts) {
  qsizetype total = 2;
  for (const QByteArray* p : parts) total += p->size() + 1;
  QByteArray bytes;
  bytes.reserve(total);
  bytes += '[';
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) bytes += ',';
    bytes += *parts[i];
  }
  bytes += ']';
  const QString path = filePath(notebookId);
  QString error;
  if (!base::writeFileAtomic(path, bytes, &error))
    throw std::runtime_error(QStringLiteral("写入资料索引失败: %1").arg(error).toStdString());
  ++diskWrites_;
  // Records the new file's stamp; otherwise the next book() would take this write for another
  // window's and reread the file.
  const QFileInfo info(path);
  b.existed = true;
  b.size = info.size();
  b.modified = info.lastModified().toMSecsSinceEpoch();
}

SourceChunks ChunkIndex::chunks(const QString& notebookId) { return book(notebookId).chunks; }

SourceChunks ChunkIndex::chunksOf(const QString& notebookId, const QString& title) {
  Book& b = book(notebookId);
  SourceChunks out;
  const auto it = b.titleIds.constFind(title);
  if (it == b.titleIds.constEnd()) return out;
  for (quint32 i : b.chunksOfTitle[static_cast<size_t>(*it)]) out.push_back(b.chunks[i]);
  return out;
}

void ChunkIndex::replaceSources(const QString& notebookId, const QStringList& titles, SourceChunks added) {
  Book& b = book(notebookId);
  std::vector<size_t> kept;
  kept.reserve(b.chunks.size());
  for (size_t i = 0; i < b.chunks.size(); ++i) {
    const std::optional<QString>& t = b.chunks[i].sourceTitle;
    if (!t || !titles.contains(*t)) kept.push_back(i);
  }
  std::vector<QByteArray> addedDumps;
  addedDumps.reserve(added.size());
  for (const SourceChunk& c : added) addedDumps.push_back(base::dumpJson(c.toJson()));
  std::vector<const QByteArray*> parts;
  parts.reserve(kept.size() + added.size());
  for (size_t i : kept) parts.push_back(&b.dump(i));
  for (const QByteArray& d : addedDumps) parts.push_back(&d);
  // Must come before the moves below: parts points into b.dumps and addedDumps, and a throw here
  // has to leave b.chunks whole.
  write(notebookId, b, parts);
  // Nothing was dropped, so positions stand and the postings survive. Otherwise the chunks behind
  // a gap move down and the Book is reset.
  if (kept.size() == b.chunks.size()) {
    b.append(std::move(added), std::move(addedDumps));
    return;
  }
  SourceChunks next;
  std::vector<QByteArray> nextDumps;
  next.reserve(kept.size() + added.size());
  nextDumps.reserve(kept.size() + added.size());
  for (size_t i : kept) {
    next.push_back(std::move(b.chunks[i]));
    nextDumps.push_back(std::move(b.dumps[i]));
  }
  for (size_t k = 0; k < added.size(); ++k) {
    next.push_back(std::move(added[k]));
    nextDumps.push_back(std::move(addedDumps[k]));
  }
  b.reset(std::move(next), std::move(nextDumps));
}

void ChunkIndex::saveAll(const QString& notebookId, SourceChunks all) {
  Book& b = book(notebookId);
  std::vector<QByteArray> dumps;
  dumps.reserve(all.size());
  for (const SourceChunk& c : all) dumps.push_back(base::dumpJson(c.toJson()));
  std::vector<const QByteArray*> parts;
  for (const QByteArray& d : dumps) parts.push_back(&d);
  write(notebookId, b, parts);
  b.reset(std::move(all), std::move(dumps));
}

void ChunkIndex::forget(const QString& notebookId) { books_.erase(notebookId); }

SourceChunks ChunkIndex::match(const QString& notebookId, const QString& query, bool fallback,
                               const std::function<bool(const std::optional<QString>&)>& allowed) {
  Book& b = book(notebookId);
  b.ensureGrams();
  std::vector<char> titleAllowed(b.titles.size());
  bool any = false;
  for (size_t t = 0; t < b.titles.size(); ++t) {
    titleAllowed[t] = !b.chunksOfTitle[t].empty() && allowed(b.titles[t]);
    any = any || titleAllowed[t];
  }
  if (!any) return {};
  const auto firstAllowed = [&] {
    SourceChunks out;
    for (size_t i = 0; i < b.chunks.size() && out.size() < 6; ++i)
      if (titleAllowed[static_cast<size_t>(b.titleOf[i])]) out.push_back(b.chunks[i]);
    return out;
  };
  const QStringList terms = localMatchTerms(query);
  if (terms.isEmpty()) return fallback ? firstAllowed() : SourceChunks{};

  // Per term of weight w, a title hit adds 3w to each chunk of that title, and a text hit adds w
  // plus 2 per occurrence. For the query "abc", found once in a text and in its title, the term
  // abc (w 8) adds 24 + 10, while ab and bc (w 4) add 12 + 6 each: 70 in all.
  std::vector<int> score(b.chunks.size(), 0);
  for (const QString& term : terms) {
    const int w = weightOf(term);
    for (size_t t = 0; t < b.titles.size(); ++t) {
      if (!titleAllowed[t] || !b.lowerTitles[t].contains(term)) continue;
      for (quint32 i : b.chunksOfTitle[t]) score[i] += 3 * w;
    }
    // Chunks that hold the term: straight from the postings for a pair, else those holding
    // every pair of it, confirmed by a search of the text.
    if (term.size() == 2) {
      const std::vector<Posting>* list = b.postings(term);
      if (!list) continue;
      // For "aa" in "aaaa" the posting says 3 while countIn says 2, so such pairs are counted in
      // the text.
      const bool exact = !overlapsItself(term);
      for (const Posting& p : *list) {
        const int count = exact ? static_cast<int>(p.count) : countIn(b.lowerText[p.chunk], term);
        // Chunks of titles that are not allowed can score here too; the ranking filter leaves them
        // out.
        score[p.chunk] += w + 2 * count;
      }
      continue;
    }
    std::vector<const std::vector<Posting>*> lists;
    bool missing = false;
    for (qsizetype i = 0; i + 2 <= term.size(); ++i) {
      const std::vector<Posting>* list = b.postings(QStringView(term).mid(i, 2));
      if (!list) {
        missing = true;
        break;
      }
      // Repeated pairs share one list: "aaaa" has aa three times and needs it once.
      if (std::find(lists.begin(), lists.end(), list) == lists.end()) lists.push_back(list);
    }
    if (missing) continue;
    for (quint32 i : intersect(lists)) {
      // Holding all the pairs is no proof: "ab bc" has ab and bc but not abc. The search settles
      // it and gives the count.
      const int count = countIn(b.lowerText[i], term);
      if (count > 0) score[i] += w + 2 * count;
    }
  }

  std::vector<quint32> ranked;
  for (size_t i = 0; i < score.size(); ++i)
    if (score[i] > 0 && titleAllowed[static_cast<size_t>(b.titleOf[i])]) ranked.push_back(static_cast<quint32>(i));
  // Equal scores keep the index's order.
  const size_t keep = std::min<size_t>(6, ranked.size());
  // Orders just the leading entries that are returned. partial_sort is not stable, so the position
  // has to decide between equal scores.
  std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(keep), ranked.end(),
                    [&](quint32 a, quint32 c) { return score[a] != score[c] ? score[a] > score[c] : a < c; });
  SourceChunks out;
  for (size_t i = 0; i < keep; ++i) out.push_back(b.chunks[ranked[i]]);
  if (out.empty() && fallback) return firstAllowed();
  return out;
}

}  // namespace hz::assistant
