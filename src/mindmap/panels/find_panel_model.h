#pragma once

// The find, replace and locate panel's state and operations, apart from its widgets. The
// panel reads the open map through its host, hands every change to the host and never
// changes a topic itself. Matching is the search engine's: it runs off the UI thread.
//
// Results name their topics by id and are looked up again before every use, so undo, redo
// or a deletion never leaves the panel holding a topic that is gone. Every search carries a
// generation number; a run that ends after a newer one started changes nothing.
#include "base/async_scope.h"
#include "base/task.h"
#include "mindmap/panels/find_history.h"
#include "mindmap/edit/find_replace_engine.h"
#include "mindmap/panels/tags_dialog_state.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace hz::mindmap {

enum class FindReplaceTab { find, replace, locate };

// Results are FindMatch records and topics are read as FindCandidate copies
// (find_replace_engine.h), so that a search may run on a worker thread.
struct FindSearchOutcome {
  std::vector<FindMatch> results;
  bool stopped = false;  // the time limit ended the search; the results are those found so far
};

struct TopicReplacement {
  QString nodeId;
  QString text;
};

struct ReplaceAllOutcome {
  std::vector<TopicReplacement> changes;
  bool stopped = false;  // the time limit ended it: nothing is to be applied
};

// What the panel needs of the search engine.
class FindSearchEngine {
 public:
  virtual ~FindSearchEngine() = default;
  // Every match of the term in the topics' texts (and tags), in topic order.
  virtual base::Task<FindSearchOutcome> search(std::vector<FindCandidate> topics, QString term, FindOptions options) = 0;
  // The text with one result replaced; `match.start` < 0 asks for the first exact occurrence
  // of `findText`.
  virtual base::Task<QString> replaceOne(QString text, FindMatch match, QString findText, QString replacement,
                                         FindOptions options) = 0;
  // The new texts of the result topics with every match replaced (unchanged ones left out).
  virtual base::Task<ReplaceAllOutcome> replaceAll(std::vector<FindCandidate> topics, std::vector<FindMatch> matches,
                                                   QString term, QString replacement, FindOptions options) = 0;
  // The semantic search: model matches first, then the local keyword pass.
  virtual base::Task<std::vector<FindMatch>> semanticSearch(std::vector<FindCandidate> topics, QString term,
                                                            bool searchTags) = 0;
};

// What the replace-all confirmation shows.
struct ReplaceAllSummary {
  QString term;
  QString replacement;
  int matchCount = 0;
  int topicCount = 0;
};

// The editor side of the panel.
struct FindPanelHost {
  std::function<MapTrees()> trees;
  std::function<QString()> selectedNodeId;  // empty: nothing selected
  std::function<void(const QString& nodeId)> navigateToNode;
  std::function<void(const QString& nodeId, const QString& text)> replaceNodeText;
  std::function<void()> commit;
  std::function<void(const QStringList& nodeIds)> highlightNodes;
  std::function<void(const QStringList& words)> highlightWords;
  std::function<void(const QString& message, bool success)> toast;
  std::function<base::Task<bool>(ReplaceAllSummary)> confirmReplaceAll;
};

class FindPanelModel : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMaxInitialTermLength = 40;

  FindPanelModel(FindPanelHost host, FindSearchEngine* engine, FindHistory history, FindReplaceTab initialTab,
                 QObject* parent = nullptr);
  ~FindPanelModel() override;

  // --- state
  FindReplaceTab currentTab() const { return tab_; }
  const QString& findText() const { return findText_; }
  const QString& replaceText() const { return replaceText_; }
  const FindOptions& options() const { return options_; }
  int searchScope() const { return scope_; }
  bool showAdvancedOptions() const { return showAdvanced_; }
  bool resultsExpanded() const { return resultsExpanded_; }
  bool isSearching() const { return searching_; }
  bool aiSemanticMode() const { return aiMode_; }
  bool highlightAllEnabled() const { return highlightAll_; }
  const std::vector<FindMatch>& matches() const { return matches_; }
  int currentMatchIndex() const { return current_; }
  const QStringList& findHistory() const { return findHistory_; }
  const QStringList& replaceHistory() const { return replaceHistory_; }
  // The stored text of a result's topic now (empty when the topic is gone).
  QString resultText(const FindMatch& r) const;
  int floatingCount() const;

  // --- operations (each may wait; start them with spawn())
  base::Task<> performSearch(bool autoFocusFirst = true);
  base::Task<> navigateToNext();
  base::Task<> navigateToPrevious();
  base::Task<> replaceCurrent();
  base::Task<> replaceAll();
  base::Task<> highlightAll();
  base::Task<> locateExamPoints();
  base::Task<> runAiSearch();
  void locateRoot();
  void locateFloating();
  void locateNow();
  // Runs an operation in the panel's scope (ended with the panel).
  void spawn(base::Task<> task);

  // --- control operations; those that search return the search
  // Typing: no search; the next command that walks or changes the results searches the new
  // term first.
  void setFindText(const QString& text);
  void setReplaceText(const QString& text);  // typing: no search
  base::Task<> setOption(bool FindOptions::*option, std::optional<bool> value);
  base::Task<> setScope(int scope);
  base::Task<> cycleScope();
  base::Task<> insertSpecial(const QString& text, bool replaceFieldFocused);
  base::Task<> takeHistory(const QString& entry, bool replacement);
  base::Task<> clearField(bool replacement);
  base::Task<> setAiMode(bool on);
  void selectResult(int index);
  void setTab(FindReplaceTab tab);
  // The editor asks for a tab while the panel is open.
  void setInitialTab(FindReplaceTab tab);
  void toggleAdvancedOptions();
  void toggleResults();
  // At opening: the selected topic's text (at most 40 characters) becomes the find text.
  void takeSelectedTopicText();

  // --- texts
  QString optionsSummaryText() const;
  QStringList collectHighlightWords() const;
  static QString badgeText(const QString& matchType);
  static const QString& specialLineBreak();
  static const QString& specialTab();
  static const QString& examPoints();

 Q_SIGNALS:
  void changed();

 private:
  base::Task<> finishSemantic(std::vector<FindCandidate> topics, QString term, quint64 generation);
  std::vector<FindCandidate> collectTopics() const;
  const RavelNode* findTopic(const QString& id) const;
  // Drops results whose topics are gone; keeps the current one current when it survives.
  void pruneMissing();
  // True when results are held for the term the find field holds now.
  bool resultsAreForCurrentTerm() const;
  QStringList resultTopicIds() const;
  void navigateTo(int index);
  void saveHistory(const QString& term, bool replacement);
  void toast(const QString& message, bool success = false) const;

  FindPanelHost host_;
  FindSearchEngine* engine_;
  FindHistory history_;
  FindReplaceTab tab_;
  QString findText_;
  QString replaceText_;
  FindOptions options_;
  int scope_ = 0;
  bool showAdvanced_ = false;
  bool resultsExpanded_ = false;
  bool searching_ = false;
  bool aiMode_ = false;
  bool highlightAll_ = false;
  std::vector<FindMatch> matches_;
  QString matchesTerm_;  // the trimmed term the results were found for
  int current_ = -1;
  QStringList findHistory_;
  QStringList replaceHistory_;
  quint64 generation_ = 0;
  FindReplaceTab initialTab_;
  base::AsyncScope tasks_;  // last: ends the running operations first
};

}  // namespace hz::mindmap
