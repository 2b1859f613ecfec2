#pragma once

#include "base/task.h"
#include "mindmap/model/mind_map_document.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>
#include <vector>

namespace hz::base {
class Lane;
}

namespace hz::mindmap {

struct FindOptions {
  bool caseSensitive = false;
  bool wholeWord = false;
  bool useRegex = false;
  bool searchTags = true;
};

// Which topics a search covers: the whole map, the selected branch, the floating trees.
enum class FindScope { wholeMap = 0, currentBranch = 1, floating = 2 };

// What a search reads of one topic; a copy, so that a search may run on a worker thread.
struct FindCandidate {
  QString nodeId;
  QString text;
  QStringList tags;
};

// One result, by topic id: "text" locates the match in the topic's text (UTF-16 positions),
// "tag" a tag that contains the term, the AI kinds a related topic.
struct FindMatch {
  QString nodeId;
  QString matchType;
  int start = 0;
  int end = 0;
  friend bool operator==(const FindMatch&, const FindMatch&) = default;
};

struct FindRun {
  std::vector<FindMatch> matches;
  bool stopped = false;      // the time limit ended the run; the matches are incomplete
  bool badPattern = false;   // the regular expression did not compile: searched as plain text
};

// The topics of a scope, pre-order (the main tree, then the floating trees); summary topics
// are not searched.
std::vector<FindCandidate> collectFindCandidates(const MindMapDocument& doc, FindScope scope,
                                                 const QString& selectedId);

// Searches the term (already trimmed) in every candidate: non-overlapping occurrences, or
// every non-empty match of the pattern; then the tags that contain it. Checks `stop`
// between topics and matches.
FindRun findMatches(const std::vector<FindCandidate>& candidates, const QString& term, const FindOptions& options,
                    const std::atomic<bool>* stop = nullptr);
// The same on a job of `lane`. After `timeLimitMs` the run is abandoned and answers
// `stopped` (a pattern that backtracks without end cannot hold up the caller). Without a lane
// it runs at once on the caller's thread, to its end.
base::Task<FindRun> findMatchesAsync(base::Lane* lane, std::vector<FindCandidate> candidates, QString term,
                                     FindOptions options, int timeLimitMs);

// Every match of the term in a text replaced by `replacement` taken literally. A pattern
// that matches the empty string replaces only its non-empty matches.
QString replaceAllInText(const QString& text, const QString& term, const QString& replacement,
                         const FindOptions& options, const std::atomic<bool>* stop = nullptr);
// The new text of a topic for replacing one result: a "text" result by its positions (the
// first regular-expression match with useRegex), any other result by the first exact
// occurrence of the find text. Unchanged when nothing fits.
QString replaceOneInText(const QString& text, const FindMatch& match, const QString& findText,
                         const QString& replacement, const FindOptions& options);

// The new texts of replace-all: (topic id, new text) for every result topic that changes,
// in result order. Empty and `stopped` when the time limit ran out (then nothing is to be
// applied). On a job of `lane`, as findMatchesAsync().
struct ReplacePlan {
  std::vector<std::pair<QString, QString>> changes;
  bool stopped = false;
};
base::Task<ReplacePlan> planReplaceAllAsync(base::Lane* lane, std::vector<FindCandidate> candidates,
                                            std::vector<FindMatch> matches, QString term, QString replacement,
                                            FindOptions options, int timeLimitMs);

// The panel's results: kept as ids and looked up in the document again before use, so that
// undo, redo or a deletion never leaves a result that reaches a topic no longer there.
class FindResults {
 public:
  const std::vector<FindMatch>& matches() const { return matches_; }
  int currentIndex() const { return current_; }
  bool isEmpty() const { return matches_.empty(); }
  // New results; the current one stays when asked and still inside, else the first.
  void setMatches(std::vector<FindMatch> matches, bool keepCurrent);
  void clear() { setMatches({}, false); }
  // Drops results whose topic is gone or whose text range no longer fits; the current result
  // stays on the same result when it survives.
  void revalidate(const MindMapDocument& doc);
  // Moves to the next or previous result (wrapping); the topic id to show, none when empty.
  std::optional<QString> next(const MindMapDocument& doc);
  std::optional<QString> previous(const MindMapDocument& doc);
  void setCurrent(int index);
  const FindMatch* current() const;
  // Ids of the topics of all results, each once.
  QSet<QString> nodeIds() const;
  int distinctNodeCount() const { return static_cast<int>(nodeIds().size()); }

 private:
  std::vector<FindMatch> matches_;
  int current_ = -1;
};

// The words the canvas marks: the term (not for regular expressions), then each result's
// text range, or the keyword of an "AI关联词: " result; trimmed, each once.
QStringList collectHighlightWords(const MindMapDocument& doc, const QString& term, bool useRegex,
                                  const std::vector<FindMatch>& matches);

// Recent terms, newest first, at most 8, each once.
void pushHistory(QStringList& history, const QString& term);

}  // namespace hz::mindmap
