/*
 * Finds a folded query in the titles, topics, questions and cards of notes, and keeps the history
 * of typed queries. The matching rules live in searchNote, which walks one record. LibrarySearch
 * works in two steps on the store's reader: list turns index hits into light rows, and completed
 * fills them by running searchNote on each record and pairing the results by category and question
 * index. The row order and question indexes built from the index must therefore agree with what
 * searchNote gives. A shared atomic flag carries cancellation from the calling side to the worker.
 */
#include "library/core/library_search.h"

#include "base/await.h"
#include "notes/core/note_database.h"
#include "notes/core/note_search_text.h"
#include "notes/core/storage_service.h"
#include "platform/preference_store.h"

#include <algorithm>

namespace hz::library {

namespace {

using notes::decodedPart;
using notes::searchFold;
using notes::valueText;

const QString kHistoryKey = QStringLiteral("local_search_history");

// The member `key` of an object, or nothing; read in place, as the walk below copies nothing.
const Json* member(const Json& obj, const char* key) {
  // A null value counts as absent. The pointer leads into `obj`, so the object must outlive it.
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(key);
  return it == obj.end() || it->is_null() ? nullptr : &*it;
}

QString textOf(const Json* v) { return v ? valueText(*v) : QString(); }

// The first member that is present and not null wins, even when its text is empty: {"question":
// null, "title": "A"} gives "A", while {"question": "", "title": "A"} gives an empty text.
QString firstOf(const Json& obj, std::initializer_list<const char*> keys) {
  for (const char* key : keys)
    if (const Json* v = member(obj, key)) return valueText(*v);
  return {};
}

// Whether a part is there with text: null, absent and an empty text are not (any other value
// prints as something).
bool hasText(const Json* v) { return v && !(v->is_string() && v->get_ref<const std::string&>().empty()); }

// A part decoded in place when it is no text, else into `decoded`; null when it does not decode.
const Json& decoded(const Json* v, Json& decoded) {
  // The result refers to this shared null, to the record itself or to the caller's buffer, so the
  // buffer must live as long as the reference is used.
  static const Json null;
  if (!v) return null;
  if (!v->is_string()) return *v;
  decoded = decodedPart(*v);
  return decoded;
}

struct NodeHit {
  QString id;
  QString text;
  QString snippet;
};

// The members of a topic the search reads (as `member` gives them), found in one pass over its
// keys: a topic has dozens, and looking each member up compares every key again.
struct NodeParts {
  const Json* id = nullptr;
  const Json* text = nullptr;
  const Json* content = nullptr;
  const Json* annotations = nullptr;
  const Json* children = nullptr;
};

// Needs an object, since keys exist only there; firstNodeHit checks that first. The pointers lead
// into `node`.
NodeParts partsOf(const Json& node) {
  NodeParts parts;
  for (auto it = node.begin(); it != node.end(); ++it) {
    if (it->is_null()) continue;
    const std::string& key = it.key();
    const Json* value = &*it;
    // The length rules out most keys before any text is compared. A new member must go under the
    // case of its exact length, as "qeltAnnotations" does under 15, or it is never found.
    switch (key.size()) {
      case 2: if (key == "id") parts.id = value; break;
      case 4: if (key == "text") parts.text = value; break;
      case 7: if (key == "content") parts.content = value; break;
      case 8: if (key == "children") parts.children = value; break;
      case 15: if (key == "qeltAnnotations") parts.annotations = value; break;
      default: break;
    }
  }
  return parts;
}

// The first match in a topic tree, topics before their children; a snippet needs no more.
bool firstNodeHit(const Json& node, const QString& q, std::optional<NodeHit>& out, int depth) {
  // The cap bounds the recursion: with the root at depth 0, topics deeper than 512 are left
  // unsearched.
  if (!node.is_object() || depth > 512) return false;
  const NodeParts parts = partsOf(node);
  const QString text = textOf(parts.text);
  // `q` must already be folded, as only the body is folded here. Whichever part matches, the hit
  // carries the topic's own id and text; only the snippet comes from the matching part.
  auto found = [&](const QString& body) {
    const QString folded = searchFold(body);
    if (!folded.contains(q)) return false;
    out = NodeHit{textOf(parts.id), text, extractSnippet(body, folded, q)};
    return true;
  };
  if (found(text) || found(textOf(parts.content))) return true;
  if (const Json* annotations = parts.annotations; annotations && annotations->is_array()) {
    for (const Json& a : *annotations) {
      const Json* body = member(a, "content");
      if (body && found(valueText(*body))) return true;
    }
  }
  if (const Json* children = parts.children; children && children->is_array())
    for (const Json& child : *children)
      if (firstNodeHit(child, q, out, depth + 1)) return true;
  return false;
}

}  // namespace

int categoryRank(const QString& c) {
  if (c == kCategoryMap) return 0;
  if (c == kCategoryQuestion) return 1;
  if (c == kCategoryQa) return 2;
  if (c == kCategoryCard) return 3;
  return 99;
}

unsigned categoryColour(const QString& c) {
  if (c == kCategoryMap) return 0xFF10B981;
  if (c == kCategoryQuestion) return 0xFFF97316;
  if (c == kCategoryQa) return 0xFF3B82F6;
  if (c == kCategoryCard) return 0xFF8B5CF6;
  return 0xFF6B7280;
}

// The position is found in the folded text and applied to the original. For 100 characters with a
// 4-character match at 50, the piece runs from 30 to 84 with dots on both sides; with the match at
// 5 it runs from 0 to 39 with dots only at the end.
QString extractSnippet(const QString& text, const QString& foldedText, const QString& q) {
  const qsizetype p = foldedText.indexOf(q);
  if (p < 0) return text;
  // Both ends are clamped to the original text, because a folded text of another length could give
  // a position past its end.
  const qsizetype start = std::min<qsizetype>(std::max<qsizetype>(0, p - 20), text.size());
  const qsizetype end = std::max(start, std::min<qsizetype>(text.size(), p + q.size() + 30));
  QString piece = text.mid(start, end - start);
  for (QChar& c : piece)
    if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('"')) c = QLatin1Char(' ');
  if (start > 0) piece.prepend(QStringLiteral("..."));
  if (end < text.size()) piece.append(QStringLiteral("..."));
  return piece;
}

std::vector<SearchHit> searchNote(const notes::NoteAddress& address, const Json& record, const QString& q) {
  std::vector<SearchHit> hits;
  // Every text contains the empty string, so an empty query would otherwise match each part of the
  // note.
  if (q.isEmpty()) return hits;
  const QString& book = address.bookTitle;
  const QString& chapter = address.chapterTitle;
  const QString& node = address.nodeTitle;
  const bool titleMatch =
      searchFold(book).contains(q) || searchFold(chapter).contains(q) || searchFold(node).contains(q);
  const bool qa = node == kQaNodeTitle;
  // One arg call with three values replaces them in a single pass, so a "%2" inside a book title
  // stays as it is.
  const QString titleLine = QStringLiteral("在标题中匹配: %1 / %2 / %3").arg(book, chapter, node);
  auto hit = [&](const QString& category) {
    SearchHit h;
    h.bookTitle = book;
    h.chapterTitle = chapter;
    h.nodeTitle = node;
    h.category = category;
    h.rawContent = record;
    return h;
  };

  // The map.
  if (record.contains("ravel") || qa || record.empty()) {
    Json decodedDocument;
    const Json* document = &decoded(member(record, "ravel"), decodedDocument);
    // When the member is absent or does not decode to an object, the record itself is searched as
    // the document.
    if (!document->is_object()) document = &record;
    std::optional<NodeHit> nodeHit;
    const Json* root = member(*document, "rootNode");
    if (root && root->is_object()) {
      // Floating topics come before the root tree, so a match in one of them is the one shown. The
      // map gives at most one hit.
      if (const Json* floating = member(*document, "floatingNodes"); floating && floating->is_array())
        for (const Json& f : *floating)
          if (firstNodeHit(f, q, nodeHit, 0)) break;
      if (!nodeHit) firstNodeHit(*root, q, nodeHit, 0);
    } else {
      firstNodeHit(*document, q, nodeHit, 0);
    }
    if (nodeHit || titleMatch) {
      SearchHit h = hit(qa ? kCategoryQa : kCategoryMap);
      if (nodeHit) {
        h.snippet = nodeHit->snippet;
        h.matchedNodeText = nodeHit->text;
        h.matchedNodeId = nodeHit->id;
      } else {
        h.snippet = titleLine;
        h.matchedNodeText = node;
      }
      hits.push_back(std::move(h));
    }
  }

  // The question list.
  const Json* kivrel = member(record, "kivrel");
  if (hasText(kivrel)) {
    Json decodedList;
    const Json& list = decoded(kivrel, decodedList);
    if (list.is_array()) {
      bool added = false;
      // `i` counts entries that are not objects too, so the index stays the position in the stored
      // list: in [null, {...}] the question has index 1.
      for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& item = list[i];
        if (!item.is_object()) continue;
        const QString questionText = firstOf(item, {"questionText", "question", "title"});
        const QString searched = questionText + QLatin1Char(' ') + textOf(member(item, "options")) + QLatin1Char(' ') +
                                 firstOf(item, {"aiExplanation", "explanation"});
        const QString folded = searchFold(searched);
        const bool contains = folded.contains(q);
        if (!contains && !titleMatch) continue;
        SearchHit h = hit(kCategoryQuestion);
        h.snippet = contains ? extractSnippet(searched, folded, q) : titleLine;
        h.matchedNodeText = questionText.isEmpty() ? node : questionText;
        h.matchedQuestionIndex = static_cast<int>(i);
        hits.push_back(std::move(h));
        added = true;
        // Under a title match, the first question without the query is listed with the title line
        // and ends the walk. If questions 0 and 2 hold the query and 1 does not, the hits are 0
        // and 1.
        if (!contains) break;
      }
      // With a title match, this is reached only when the list holds no object at all; the note
      // still gets one question hit, at index 0.
      if (!added && titleMatch) {
        SearchHit h = hit(kCategoryQuestion);
        h.snippet = titleLine;
        h.matchedNodeText = node;
        h.matchedQuestionIndex = 0;
        hits.push_back(std::move(h));
      }
    }
  }

  // The cards.
  const Json* flashcards = member(record, "flashcards");
  if (hasText(flashcards)) {
    Json decodedList;
    const Json& list = decoded(flashcards, decodedList);
    // Points into `list`, hence into the record or `decodedList`, which must stay in scope until
    // the hit is built.
    const Json* card = nullptr;
    QString cardText;
    QString foldedCard;
    if (list.is_array()) {
      for (const Json& c : list) {
        if (!c.is_object()) continue;
        const QString t = textOf(member(c, "front")) + QLatin1Char(' ') + textOf(member(c, "back"));
        const QString f = searchFold(t);
        if (f.contains(q)) {
          card = &c;
          cardText = t;
          foldedCard = f;
          break;
        }
      }
    }
    // One hit stands for all cards: the first that matches, or the title line. Unlike the
    // questions, a title match counts here even when the stored value is no list.
    if (card || titleMatch) {
      SearchHit h = hit(kCategoryCard);
      h.snippet = card ? extractSnippet(cardText, foldedCard, q) : titleLine;
      const QString front = card ? textOf(member(*card, "front")) : QString();
      h.matchedNodeText = front.isEmpty() ? node : front;
      hits.push_back(std::move(h));
    }
  }
  return hits;
}

std::vector<SearchHit> searchNotes(const std::vector<notes::StoredNote>& candidates, const QString& query,
                                   const std::atomic<bool>* cancelled) {
  std::vector<SearchHit> out;
  if (query.trimmed().isEmpty()) return out;
  const QString q = searchFold(query);
  for (const notes::StoredNote& note : candidates) {
    // A cancelled run returns the hits gathered so far, so the caller has to look at the flag to
    // know the result is partial.
    if (cancelled && cancelled->load()) return out;
    const auto record = note.record();
    if (!record || notes::isTombstone(*record)) continue;
    for (SearchHit& h : searchNote(note.address, *record, q)) out.push_back(std::move(h));
  }
  return out;
}

namespace {

// The rows of the notes the index found: a note whose titles hold the query is read whole.
std::vector<SearchRow> rowsOf(notes::NoteReader& reader, const std::vector<notes::IndexHit>& found, const QString& q,
                              const std::atomic<bool>* cancelled) {
  std::vector<SearchRow> rows;
  for (const notes::IndexHit& h : found) {
    if (cancelled && cancelled->load()) break;
    auto row = [&](const QString& category, std::optional<int> question = std::nullopt) {
      SearchRow r;
      r.key = h.key;
      r.hit.bookTitle = h.address.bookTitle;
      r.hit.chapterTitle = h.address.chapterTitle;
      r.hit.nodeTitle = h.address.nodeTitle;
      r.hit.category = category;
      r.hit.matchedQuestionIndex = question;
      rows.push_back(std::move(r));
    };
    // Hits under a title match depend on the record's content, such as which question lacks the
    // query, so searchNote decides them and the rows are complete at once.
    if (h.title) {
      const auto note = reader.get(h.key);
      const auto record = note ? note->record() : std::nullopt;
      if (!record || notes::isTombstone(*record)) continue;
      for (SearchHit& hit : searchNote(note->address, *record, q)) rows.push_back(SearchRow{h.key, std::move(hit), true});
      continue;
    }
    const bool qa = h.address.nodeTitle == kQaNodeTitle;
    // The order map, questions, card repeats that of searchNote. A loose map match counts only for
    // question-and-answer notes, whose map part searchNote searches even without a "ravel" member.
    if (h.map || (h.looseMap && qa)) row(qa ? kCategoryQa : kCategoryMap);
    for (const int question : h.questions) row(kCategoryQuestion, question);
    if (h.card) row(kCategoryCard);
  }
  return rows;
}

// Completes the rows from their records; a row its record no longer gives keeps what it has.
void completeRows(notes::NoteReader& reader, std::vector<SearchRow>& rows, const QString& q) {
  QString key;
  std::vector<SearchHit> hits;
  for (SearchRow& row : rows) {
    if (row.complete) continue;
    // The hits of the last note are kept, so three adjacent rows of one note cost one read. Rows
    // in mixed order still come out right, with more reads.
    if (row.key != key) {
      key = row.key;
      hits.clear();
      const auto note = reader.get(key);
      const auto record = note ? note->record() : std::nullopt;
      if (record && !notes::isTombstone(*record)) hits = searchNote(note->address, *record, q);
    }
    for (SearchHit& hit : hits) {
      // This pair identifies a hit within its note: map and card occur at most once and carry no
      // index, and questions differ by index.
      if (hit.category == row.hit.category && hit.matchedQuestionIndex == row.hit.matchedQuestionIndex) {
        row.hit = hit;
        break;
      }
    }
    // Set even when nothing matched, for instance after the note was deleted, so the row is not
    // read again.
    row.complete = true;
  }
}

}  // namespace

base::Task<std::optional<std::vector<SearchRow>>> LibrarySearch::list(QString query) {
  cancel();
  // No note text holds a NUL; the index cannot take one.
  query.remove(QChar(u'\0'));
  if (query.trimmed().isEmpty()) co_return std::vector<SearchRow>{};
  auto flag = std::make_shared<std::atomic<bool>>(false);
  running_ = flag;
  // The store's reading worker keeps its connection warm from one search to the next.
  auto rows = std::make_shared<std::vector<SearchRow>>();
  // The worker shares ownership of the rows and the flag and has its own copy of the query, so it
  // depends on nothing in the coroutine's frame.
  QFuture<void> done = store_.database().read([rows, query, flag](notes::NoteReader& reader) {
    const QString q = searchFold(query);
    *rows = rowsOf(reader, reader.findHits(q, flag.get()), q, flag.get());
  });
  co_await base::waitFor(std::move(done));
  // The flag is tested before any member is touched: the destructor sets it through cancel, and
  // after that `running_` no longer exists.
  if (flag->load()) co_return std::nullopt;
  if (running_ == flag) running_.reset();
  co_return std::move(*rows);
}

base::Task<std::vector<SearchRow>> LibrarySearch::completed(QString query, std::vector<SearchRow> rows) {
  if (std::all_of(rows.begin(), rows.end(), [](const SearchRow& r) { return r.complete; })) co_return rows;
  // The same removal as in list, so that both steps fold the same query.
  query.remove(QChar(u'\0'));
  auto held = std::make_shared<std::vector<SearchRow>>(std::move(rows));
  QFuture<void> done = store_.database().read([held, query](notes::NoteReader& reader) {
    completeRows(reader, *held, searchFold(query));
  });
  co_await base::waitFor(std::move(done));
  co_return std::move(*held);
}

base::Task<std::optional<std::vector<SearchHit>>> LibrarySearch::search(QString query) {
  auto rows = co_await list(query);
  if (!rows) co_return std::nullopt;
  std::vector<SearchRow> done = co_await completed(query, std::move(*rows));
  std::vector<SearchHit> hits;
  hits.reserve(done.size());
  for (SearchRow& r : done) hits.push_back(std::move(r.hit));
  co_return hits;
}

// Does not wait for the worker, which holds its own share of the flag and stops at its next check.
// Harmless when no search runs.
void LibrarySearch::cancel() {
  if (running_) running_->store(true);
  running_.reset();
}

QStringList SearchHistory::records() const { return prefs_.getStringList(kHistoryKey).value_or(QStringList()); }

void SearchHistory::add(const QString& query) {
  if (query.trimmed().isEmpty()) return;
  QStringList list = records();
  // Removing before prepending moves a repeated query to the front: adding b to [a, b, c] gives
  // [b, a, c]. The comparison is exact, so "Abc" and "abc" are separate entries.
  list.removeOne(query);
  list.prepend(query);
  while (list.size() > kLimit) list.removeLast();
  prefs_.setStringList(kHistoryKey, list);
}

void SearchHistory::remove(const QString& query) {
  QStringList list = records();
  list.removeOne(query);
  prefs_.setStringList(kHistoryKey, list);
}

void SearchHistory::clear() { prefs_.setStringList(kHistoryKey, {}); }

}  // namespace hz::library
