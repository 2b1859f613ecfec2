#include "library/core/library_search.h"

#include "base/await.h"
#include "notes/core/note_database.h"
#include "notes/core/note_search_text.h"
#include "notes/core/storage_service.h"
#include "platform/preference_store.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace hz::library {

namespace {

using notes::decodedPart;
using notes::memberOrNull;
using notes::searchFold;
using notes::valueText;

const QString kHistoryKey = QStringLiteral("local_search_history");

QString firstOf(const Json& obj, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    const Json v = memberOrNull(obj, key);
    if (!v.is_null()) return valueText(v);
  }
  return {};
}

struct NodeHit {
  QString id;
  QString text;
  QString snippet;
};

void searchNodeTree(const Json& node, const QString& q, std::vector<NodeHit>& out, int depth) {
  if (!node.is_object() || depth > 512) return;
  const QString id = valueText(memberOrNull(node, "id"));
  const QString text = valueText(memberOrNull(node, "text"));
  const QString foldedText = searchFold(text);
  if (foldedText.contains(q)) out.push_back({id, text, extractSnippet(text, foldedText, q)});
  const QString content = valueText(memberOrNull(node, "content"));
  const QString foldedContent = searchFold(content);
  if (foldedContent.contains(q)) out.push_back({id, text, extractSnippet(content, foldedContent, q)});
  const Json annotations = memberOrNull(node, "qeltAnnotations");
  if (annotations.is_array()) {
    for (const Json& a : annotations) {
      if (!a.is_object() || memberOrNull(a, "content").is_null()) continue;
      const QString body = valueText(a["content"]);
      const QString folded = searchFold(body);
      if (folded.contains(q)) out.push_back({id, text, extractSnippet(body, folded, q)});
    }
  }
  const Json children = memberOrNull(node, "children");
  if (children.is_array())
    for (const Json& child : children) searchNodeTree(child, q, out, depth + 1);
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

QString extractSnippet(const QString& text, const QString& foldedText, const QString& q) {
  const qsizetype p = foldedText.indexOf(q);
  if (p < 0) return text;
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
  if (q.isEmpty()) return hits;
  const QString& book = address.bookTitle;
  const QString& chapter = address.chapterTitle;
  const QString& node = address.nodeTitle;
  const bool titleMatch =
      searchFold(book).contains(q) || searchFold(chapter).contains(q) || searchFold(node).contains(q);
  const bool qa = node == kQaNodeTitle;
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
    Json document = decodedPart(memberOrNull(record, "ravel"));
    if (!document.is_object()) document = record;
    std::vector<NodeHit> nodeHits;
    const Json root = memberOrNull(document, "rootNode");
    if (root.is_object()) {
      const Json floating = memberOrNull(document, "floatingNodes");
      if (floating.is_array())
        for (const Json& f : floating) searchNodeTree(f, q, nodeHits, 0);
      searchNodeTree(root, q, nodeHits, 0);
    } else {
      searchNodeTree(document, q, nodeHits, 0);
    }
    if (!nodeHits.empty() || titleMatch) {
      SearchHit h = hit(qa ? kCategoryQa : kCategoryMap);
      if (!nodeHits.empty()) {
        h.snippet = nodeHits.front().snippet;
        h.matchedNodeText = nodeHits.front().text;
        h.matchedNodeId = nodeHits.front().id;
      } else {
        h.snippet = titleLine;
        h.matchedNodeText = node;
      }
      hits.push_back(std::move(h));
    }
  }

  // The question list.
  const Json kivrel = memberOrNull(record, "kivrel");
  if (!kivrel.is_null() && !valueText(kivrel).isEmpty()) {
    const Json list = decodedPart(kivrel);
    if (list.is_array()) {
      bool added = false;
      for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& item = list[i];
        if (!item.is_object()) continue;
        const QString questionText = firstOf(item, {"questionText", "question", "title"});
        const QString searched = questionText + QLatin1Char(' ') + valueText(memberOrNull(item, "options")) +
                                 QLatin1Char(' ') + firstOf(item, {"aiExplanation", "explanation"});
        const QString folded = searchFold(searched);
        const bool contains = folded.contains(q);
        if (!contains && !titleMatch) continue;
        SearchHit h = hit(kCategoryQuestion);
        h.snippet = contains ? extractSnippet(searched, folded, q) : titleLine;
        h.matchedNodeText = questionText.isEmpty() ? node : questionText;
        h.matchedQuestionIndex = static_cast<int>(i);
        hits.push_back(std::move(h));
        added = true;
        if (!contains) break;
      }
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
  const Json flashcards = memberOrNull(record, "flashcards");
  if (!flashcards.is_null() && !valueText(flashcards).isEmpty()) {
    const Json list = decodedPart(flashcards);
    const Json* card = nullptr;
    QString cardText;
    QString foldedCard;
    if (list.is_array()) {
      for (const Json& c : list) {
        if (!c.is_object()) continue;
        const QString t = valueText(memberOrNull(c, "front")) + QLatin1Char(' ') + valueText(memberOrNull(c, "back"));
        const QString f = searchFold(t);
        if (f.contains(q)) {
          card = &c;
          cardText = t;
          foldedCard = f;
          break;
        }
      }
    }
    if (card || titleMatch) {
      SearchHit h = hit(kCategoryCard);
      h.snippet = card ? extractSnippet(cardText, foldedCard, q) : titleLine;
      const QString front = card ? valueText(memberOrNull(*card, "front")) : QString();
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
    if (cancelled && cancelled->load()) return out;
    const auto record = note.record();
    if (!record || notes::isTombstone(*record)) continue;
    for (SearchHit& h : searchNote(note.address, *record, q)) out.push_back(std::move(h));
  }
  return out;
}

base::Task<std::optional<std::vector<SearchHit>>> LibrarySearch::search(QString query) {
  cancel();
  // No note text holds a NUL; the index cannot take one.
  query.remove(QChar(u'\0'));
  if (query.trimmed().isEmpty()) co_return std::vector<SearchHit>{};
  auto flag = std::make_shared<std::atomic<bool>>(false);
  running_ = flag;
  const QString path = store_.database().openFile();
  auto future = QtConcurrent::run([path, query, flag]() {
    const auto candidates = notes::NoteDatabase::searchCandidates(path, searchFold(query), flag.get());
    return searchNotes(candidates, query, flag.get());
  });
  std::vector<SearchHit> hits = co_await base::waitFor(std::move(future));
  if (flag->load()) co_return std::nullopt;
  if (running_ == flag) running_.reset();
  co_return hits;
}

void LibrarySearch::cancel() {
  if (running_) running_->store(true);
  running_.reset();
}

QStringList SearchHistory::records() const { return prefs_.getStringList(kHistoryKey).value_or(QStringList()); }

void SearchHistory::add(const QString& query) {
  if (query.trimmed().isEmpty()) return;
  QStringList list = records();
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
