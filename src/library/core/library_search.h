#pragma once

// The library's search over every note of the account stored here: which notes, topics,
// questions and cards hold the query, with the text around each match, and the history of
// recent queries.
#include "base/json.h"
#include "base/task.h"
#include "notes/core/note_record.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace hz::platform { class PreferenceStore; }
namespace hz::notes { class StorageService; struct StoredNote; }

namespace hz::library {

using base::Json;

inline const QString kCategoryMap = QStringLiteral("思维导图");
inline const QString kCategoryQuestion = QStringLiteral("题目");
inline const QString kCategoryQa = QStringLiteral("问答");
inline const QString kCategoryCard = QStringLiteral("闪卡");
inline const QString kQaNodeTitle = QStringLiteral("智能问答");

// One hit: a note and what of it matched.
struct SearchHit {
  QString bookTitle;
  QString chapterTitle;
  QString nodeTitle;
  QString category;
  QString snippet;
  QString matchedNodeText;
  std::optional<QString> matchedNodeId;      // map and question-and-answer hits
  std::optional<int> matchedQuestionIndex;  // question hits
  Json rawContent;
  friend bool operator==(const SearchHit&, const SearchHit&) = default;
};

// Sorting rank and colour of a category (unknown ones last, grey).
int categoryRank(const QString& category);
unsigned categoryColour(const QString& category);

// The text around the first match of `foldedQuery` in `text` (`foldedText` is its folded
// form): 20 characters before, 30 after, line breaks and double quotes as spaces, "..." where
// the text goes on.
QString extractSnippet(const QString& text, const QString& foldedText, const QString& foldedQuery);

// The hits of one note for a folded query, in the order map, questions, card.
std::vector<SearchHit> searchNote(const notes::NoteAddress& address, const Json& record, const QString& foldedQuery);

// The hits of the candidates (notes in store order) for a query as typed.
std::vector<SearchHit> searchNotes(const std::vector<notes::StoredNote>& notes, const QString& query,
                                   const std::atomic<bool>* cancelled = nullptr);

// A hit as listed from the index: its note and which part of it, with the titles, the
// category and the question's position; the snippet, the matched topic and the record come
// when it is completed (a list of thousands of hits reads only the records it shows).
struct SearchRow {
  QString key;
  SearchHit hit;
  bool complete = false;
};

// Runs searches off the UI thread over the store's index. A new search cancels the one
// still running; a cancelled search answers nothing.
class LibrarySearch {
 public:
  explicit LibrarySearch(notes::StorageService& store) : store_(store) {}
  ~LibrarySearch() { cancel(); }
  // Every hit of a query, complete.
  base::Task<std::optional<std::vector<SearchHit>>> search(QString query);
  // Every hit of a query in the order `search` gives them, from the index's text alone
  // (notes whose titles hold the query are read whole, and their rows are complete).
  base::Task<std::optional<std::vector<SearchRow>>> list(QString query);
  // The rows completed from their notes' records (complete ones as they are).
  base::Task<std::vector<SearchRow>> completed(QString query, std::vector<SearchRow> rows);
  void cancel();

 private:
  notes::StorageService& store_;
  std::shared_ptr<std::atomic<bool>> running_;
};

// The stored history of queries: newest first, no repeats, at most 20.
class SearchHistory {
 public:
  static constexpr int kLimit = 20;
  explicit SearchHistory(platform::PreferenceStore& prefs) : prefs_(prefs) {}
  QStringList records() const;
  void add(const QString& query);
  void remove(const QString& query);
  void clear();

 private:
  platform::PreferenceStore& prefs_;
};

}  // namespace hz::library
