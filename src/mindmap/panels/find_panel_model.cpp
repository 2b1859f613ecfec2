/*
 * Keeps the find panel's fields, options and result list, and turns its commands into searches,
 * navigation and replacements through the host. Commands that change an option, the scope or a
 * field's content by button end in performSearch, which copies the topics in scope, waits for the
 * engine and then replaces matches_ and current_. The walking and replacing commands first call
 * pruneMissing and search again if the results belong to another term. Since the map and the
 * fields can change during any co_await, code after one looks topics up again by id. The changed()
 * signal tells the widgets to read the state anew.
 */
#include "mindmap/panels/find_panel_model.h"

#include <QSet>

namespace hz::mindmap {

namespace {

// Adds copies in pre-order, a topic before its children and siblings in their stored order; the
// search receives the topics in that order.
void collectTree(const RavelNode& node, std::vector<FindCandidate>& out) {
  out.push_back(FindCandidate{node.id, node.text, node.tags});
  for (const RavelNode& c : node.children) collectTree(c, out);
}

// Looks in the main tree first, then in each floating tree. An empty id, which stands for no
// selection, finds nothing. findTopic passes a temporary MapTrees, so the pointer relies on nodes
// that live outside that value; use it before the next co_await and don't keep it.
const RavelNode* findIn(const MapTrees& t, const QString& id) {
  if (id.isEmpty()) return nullptr;
  if (t.root) {
    if (const RavelNode* n = t.root->findNode(id)) return n;
  }
  if (t.floating) {
    for (const RavelNode& f : *t.floating) {
      if (const RavelNode* n = f.findNode(id)) return n;
    }
  }
  return nullptr;
}

}  // namespace

FindPanelModel::FindPanelModel(FindPanelHost host, FindSearchEngine* engine, FindHistory history,
                               FindReplaceTab initialTab, QObject* parent)
    : QObject(parent),
      host_(std::move(host)),
      engine_(engine),
      history_(history),
      tab_(initialTab),
      initialTab_(initialTab) {
  findHistory_ = history_.load(false);
  replaceHistory_ = history_.load(true);
}

FindPanelModel::~FindPanelModel() = default;

void FindPanelModel::spawn(base::Task<> task) { tasks_.spawn(std::move(task)); }

const RavelNode* FindPanelModel::findTopic(const QString& id) const {
  return host_.trees ? findIn(host_.trees(), id) : nullptr;
}

QString FindPanelModel::resultText(const FindMatch& r) const {
  const RavelNode* n = findTopic(r.nodeId);
  return n ? n->text : QString();
}

// Counts the floating trees, not the topics inside them.
int FindPanelModel::floatingCount() const {
  if (!host_.trees) return 0;
  const MapTrees t = host_.trees();
  return t.floating ? static_cast<int>(t.floating->size()) : 0;
}

std::vector<FindCandidate> FindPanelModel::collectTopics() const {
  std::vector<FindCandidate> out;
  if (!host_.trees) return out;
  const MapTrees t = host_.trees();
  const auto floating = [&] {
    if (!t.floating) return;
    for (const RavelNode& f : *t.floating) collectTree(f, out);
  };
  switch (scope_) {
    case 1: {
      // The selected topic may sit in the main tree or in a floating one. With no selection, or
      // one that no longer exists, the branch scope covers the whole main tree.
      const RavelNode* selected = findIn(t, host_.selectedNodeId ? host_.selectedNodeId() : QString());
      if (selected) collectTree(*selected, out);
      else if (t.root) collectTree(*t.root, out);
      break;
    }
    case 2: floating(); break;
    default:
      if (t.root) collectTree(*t.root, out);
      floating();
      break;
  }
  return out;
}

// Rebuilds the list without lost topics and shifts current_ to fit. Call it before relying on an
// index into matches_, because the map may have changed since the last search. With results A B C
// D and C current, losing C makes current_ 2 - 1 = 1, which is B, so the next step lands on D.
// Losing a current first result gives -1, from which the next step goes to 0.
void FindPanelModel::pruneMissing() {
  if (matches_.empty()) return;
  const std::optional<FindMatch> cur =
      current_ >= 0 && current_ < static_cast<int>(matches_.size()) ? std::optional(matches_[current_]) : std::nullopt;
  std::vector<FindMatch> kept;
  int newCurrent = -1;
  for (int i = 0; i < static_cast<int>(matches_.size()); ++i) {
    const bool alive = findTopic(matches_[i].nodeId) != nullptr;
    // A current result that is gone leaves the one before it current, so that "next"
    // moves on to the result that followed it.
    if (cur && i == current_) newCurrent = static_cast<int>(kept.size()) - (alive ? 0 : 1);
    if (alive) kept.push_back(matches_[i]);
  }
  // Equal sizes mean nothing was dropped, so the index still fits and no signal is sent.
  if (kept.size() == matches_.size()) return;
  matches_ = std::move(kept);
  current_ = matches_.empty() ? -1 : newCurrent;
  Q_EMIT changed();
}

// Each topic appears once, in order of its first result: two matches in A and one in B give A, B.
QStringList FindPanelModel::resultTopicIds() const {
  QStringList ids;
  for (const FindMatch& r : matches_) {
    if (!ids.contains(r.nodeId)) ids.append(r.nodeId);
  }
  return ids;
}

void FindPanelModel::navigateTo(int index) {
  if (index < 0 || index >= static_cast<int>(matches_.size())) return;
  if (host_.navigateToNode) host_.navigateToNode(matches_[index].nodeId);
}

void FindPanelModel::saveHistory(const QString& term, bool replacement) {
  // A blank replacement is still a valid one, as it deletes the match, but it is not kept as a
  // recent term.
  if (term.trimmed().isEmpty()) return;
  (replacement ? replaceHistory_ : findHistory_) = history_.save(term, replacement);
}

void FindPanelModel::toast(const QString& message, bool success) const {
  if (host_.toast) host_.toast(message, success);
}

base::Task<> FindPanelModel::performSearch(bool autoFocusFirst) {
  const QString term = findText_.trimmed();
  // Raised before the empty-term exit as well, so clearing the field also makes a search that is
  // still running drop its results.
  const quint64 gen = ++generation_;
  matchesTerm_ = term;
  if (term.isEmpty()) {
    matches_.clear();
    current_ = -1;
    searching_ = false;
    if (host_.highlightNodes) host_.highlightNodes({});
    Q_EMIT changed();
    co_return;
  }
  saveHistory(term, false);
  std::vector<FindCandidate> topics = collectTopics();
  searching_ = true;
  Q_EMIT changed();
  if (aiMode_) {
    co_await finishSemantic(std::move(topics), term, gen);
    co_return;
  }
  // Read before the wait. Without autoFocusFirst the index is kept if it still fits: 3 stays 3
  // among five results but becomes 0 among three.
  const int previous = current_;
  FindSearchOutcome out = co_await engine_->search(std::move(topics), term, options_);
  if (gen != generation_) co_return;  // a newer search owns the results
  matches_ = std::move(out.results);
  searching_ = false;
  // The engine worked on copies, so a topic it matched may have been deleted in the meantime.
  pruneMissing();
  const int n = static_cast<int>(matches_.size());
  if (n == 0) current_ = -1;
  else if (!autoFocusFirst && previous >= 0 && previous < n) current_ = previous;
  else current_ = 0;
  if (out.stopped) toast(QStringLiteral("查找超时已停止，结果可能不完整"));
  if (highlightAll_) {
    if (host_.highlightNodes) host_.highlightNodes(resultTopicIds());
    if (host_.highlightWords) host_.highlightWords(collectHighlightWords());
  }
  if (n > 0 && autoFocusFirst) navigateTo(current_);
  Q_EMIT changed();
}

// The AI branch of performSearch. It differs from the text branch in that it opens the result
// list, marks the result topics even when highlightAll_ is off, and moves to the first result
// whatever autoFocusFirst was.
base::Task<> FindPanelModel::finishSemantic(std::vector<FindCandidate> topics, QString term, quint64 gen) {
  std::vector<FindMatch> results = co_await engine_->semanticSearch(std::move(topics), term, options_.searchTags);
  if (gen != generation_) co_return;  // a newer search started meanwhile: its results win
  matches_ = std::move(results);
  searching_ = false;
  resultsExpanded_ = true;
  pruneMissing();
  current_ = matches_.empty() ? -1 : 0;
  if (host_.highlightNodes) host_.highlightNodes(resultTopicIds());
  if (highlightAll_ && host_.highlightWords) host_.highlightWords(collectHighlightWords());
  if (!matches_.empty()) {
    navigateTo(0);
    toast(QStringLiteral("AI语义检索完成：找到 %1 处匹配 (含同义词/相关概念)").arg(matches_.size()), true);
  } else {
    toast(QStringLiteral("AI语义检索完成：未在当前范围内发现与 \"") + term + QStringLiteral("\" 相关的概念"));
  }
  Q_EMIT changed();
}

bool FindPanelModel::resultsAreForCurrentTerm() const {
  // Both sides are trimmed, so typing a space around the term keeps the results valid. An empty
  // list answers false, so a term without matches is searched again on the next command.
  return !matches_.empty() && matchesTerm_ == findText_.trimmed();
}

base::Task<> FindPanelModel::navigateToNext() {
  pruneMissing();
  if (!resultsAreForCurrentTerm()) {
    // The search moves to the first result itself, so stepping on from here would skip it.
    co_await performSearch();
    co_return;
  }
  const int n = static_cast<int>(matches_.size());
  // Wraps at the end: with three results, 2 goes to (2 + 1) % 3 = 0.
  current_ = current_ < 0 ? 0 : (current_ + 1) % n;
  navigateTo(current_);
  Q_EMIT changed();
}

base::Task<> FindPanelModel::navigateToPrevious() {
  pruneMissing();
  if (!resultsAreForCurrentTerm()) {
    co_await performSearch();
    co_return;
  }
  const int n = static_cast<int>(matches_.size());
  // Adding n - 1 steps back without a negative operand: with three results, 0 goes to 2 % 3 = 2.
  current_ = current_ < 0 ? n - 1 : (current_ + n - 1) % n;
  navigateTo(current_);
  Q_EMIT changed();
}

base::Task<> FindPanelModel::replaceCurrent() {
  pruneMissing();
  if (!resultsAreForCurrentTerm() || current_ == -1) {
    co_await performSearch(true);
    if (matches_.empty()) {
      toast(QStringLiteral("无匹配项可供替换"));
      co_return;
    }
  }
  if (current_ < 0 || current_ >= static_cast<int>(matches_.size())) current_ = 0;
  // The match and the text are copied because matches_ and the node may change while the engine
  // works.
  const FindMatch match = matches_[current_];
  const QString replacement = replaceText_;
  saveHistory(replacement, true);
  const RavelNode* node = findTopic(match.nodeId);
  if (!node) co_return;
  const QString text = node->text;
  FindMatch use = match;
  if (!options_.useRegex) {
    // Only a text result whose range still holds the term is replaced in place; a tag or AI
    // result, or a range the user has edited since, falls back to the first occurrence.
    const QString term = findText_.trimmed();
    const Qt::CaseSensitivity cs = options_.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Checked before mid() is compared. For the term "cat", range 4 to 7 of "big cat" holds it and
    // is kept; once the text reads "big dog", the range gives "dog" and the start becomes -1. A
    // regular expression skips this test and passes its range on unchanged.
    const bool inRange = match.start >= 0 && match.end <= text.size() && match.start <= match.end;
    if (match.matchType != QLatin1String("text") || !inRange ||
        text.mid(match.start, match.end - match.start).compare(term, cs) != 0) {
      use.start = -1;
      use.end = -1;
    }
  }
  const QString newText = co_await engine_->replaceOne(text, use, findText_, replacement, options_);
  // The topic may have been deleted during the wait; then nothing is written or committed.
  if (!findTopic(match.nodeId)) co_return;
  if (host_.replaceNodeText) host_.replaceNodeText(match.nodeId, newText);
  if (host_.commit) host_.commit();
  // The index is kept across the new search because the replaced result normally drops out and its
  // successor takes its place: replacing index 1 of three leaves two, and index 1 is then the
  // former third. If the last one was replaced, the index no longer fits and goes to 0.
  const int previous = current_;
  co_await performSearch(false);
  if (!matches_.empty()) {
    current_ = previous >= 0 && previous < static_cast<int>(matches_.size()) ? previous : 0;
    navigateTo(current_);
    if (host_.highlightNodes) host_.highlightNodes(resultTopicIds());
    toast(QStringLiteral("已替换，已移动至下一处 (剩余 %1 处)").arg(matches_.size()), true);
  } else {
    current_ = -1;
    if (host_.highlightNodes) host_.highlightNodes({});
    toast(QStringLiteral("已完成最后一处替换，全图已无待替换项！"), true);
  }
  Q_EMIT changed();
}

base::Task<> FindPanelModel::replaceAll() {
  const QString term = findText_.trimmed();
  if (term.isEmpty()) {
    toast(QStringLiteral("请输入查找内容"));
    co_return;
  }
  // Searches afresh so that the confirmation shows counts for the present text and options, and
  // passes false so that a text search doesn't move the view.
  co_await performSearch(false);
  if (matches_.empty()) {
    toast(QStringLiteral("无匹配内容可供替换"));
    co_return;
  }
  // The summary keeps the replacement as it is now; typing in the field while the confirmation is
  // open doesn't change what gets written.
  ReplaceAllSummary summary{term, replaceText_, static_cast<int>(matches_.size()),
                            static_cast<int>(resultTopicIds().size())};
  // Without a confirmation callback the answer is no, so nothing is replaced.
  const bool confirmed = host_.confirmReplaceAll ? co_await host_.confirmReplaceAll(summary) : false;
  if (!confirmed) co_return;
  saveHistory(summary.replacement, true);
  // The topics of the results current now, looked up again: the map may have changed while
  // the confirmation was open.
  pruneMissing();
  std::vector<FindCandidate> topics;
  for (const QString& id : resultTopicIds()) {
    if (const RavelNode* n = findTopic(id)) topics.push_back(FindCandidate{n->id, n->text, n->tags});
  }
  std::vector<FindMatch> matches = matches_;
  const ReplaceAllOutcome outcome =
      co_await engine_->replaceAll(std::move(topics), std::move(matches), term, summary.replacement, options_);
  if (outcome.stopped) {
    toast(QStringLiteral("替换超时已停止，未做任何更改"));
    co_return;
  }
  int count = 0;
  for (const TopicReplacement& c : outcome.changes) {
    const RavelNode* n = findTopic(c.nodeId);
    // Skips topics deleted during the wait and those that already hold the new text, so the
    // reported count is of topics changed, not of matches.
    if (!n || n->text == c.text) continue;
    if (host_.replaceNodeText) host_.replaceNodeText(c.nodeId, c.text);
    ++count;
  }
  // One commit follows all the writes, so they reach the host as one group.
  if (host_.commit) host_.commit();
  toast(QStringLiteral("全部替换完成：共替换 %1 处节点内容").arg(count), true);
  co_await performSearch();
}

// Works as a switch. Results for the current term are fetched first, and a search that finds
// nothing leaves the switch as it was.
base::Task<> FindPanelModel::highlightAll() {
  pruneMissing();
  if (!resultsAreForCurrentTerm()) {
    co_await performSearch();
    if (matches_.empty()) {
      toast(QStringLiteral("无匹配内容可供高亮"));
      co_return;
    }
  }
  highlightAll_ = !highlightAll_;
  if (highlightAll_) {
    const QStringList ids = resultTopicIds();
    if (host_.highlightNodes) host_.highlightNodes(ids);
    if (host_.highlightWords) host_.highlightWords(collectHighlightWords());
    toast(QStringLiteral("已突出高亮匹配字段（共 %1 处节点）").arg(ids.size()), true);
  } else {
    if (host_.highlightWords) host_.highlightWords({});
    if (host_.highlightNodes) host_.highlightNodes({});
    toast(QStringLiteral("已清除字段突出高亮"));
  }
  Q_EMIT changed();
}

void FindPanelModel::locateRoot() {
  const MapTrees t = host_.trees ? host_.trees() : MapTrees{};
  if (!t.root) return;
  if (host_.navigateToNode) host_.navigateToNode(t.root->id);
  toast(QStringLiteral("已聚焦至导图根节点"), true);
}

base::Task<> FindPanelModel::locateExamPoints() {
  findText_ = examPoints();
  Q_EMIT changed();
  co_await performSearch();
  co_await navigateToNext();
}

void FindPanelModel::locateFloating() {
  const MapTrees t = host_.trees ? host_.trees() : MapTrees{};
  if (t.floating && !t.floating->empty()) {
    if (host_.navigateToNode) host_.navigateToNode(t.floating->front().id);
    toast(QStringLiteral("已聚焦至浮动主题"), true);
  } else {
    toast(QStringLiteral("当前导图无浮动主题"));
  }
}

// Goes to the current result, or to the root topic if none is current.
void FindPanelModel::locateNow() {
  pruneMissing();
  if (current_ >= 0 && current_ < static_cast<int>(matches_.size())) {
    navigateTo(current_);
    return;
  }
  const MapTrees t = host_.trees ? host_.trees() : MapTrees{};
  if (t.root && host_.navigateToNode) host_.navigateToNode(t.root->id);
}

base::Task<> FindPanelModel::runAiSearch() {
  // The mode stays on afterwards, so later searches are semantic too until setAiMode(false).
  aiMode_ = true;
  toast(QStringLiteral("已启动全图 AI 语义检索"), true);
  co_await performSearch();
}

void FindPanelModel::setFindText(const QString& text) {
  if (findText_ == text) return;
  findText_ = text;
  Q_EMIT changed();
}

void FindPanelModel::setReplaceText(const QString& text) {
  if (replaceText_ == text) return;
  replaceText_ = text;
  Q_EMIT changed();
}

base::Task<> FindPanelModel::setOption(bool FindOptions::*option, std::optional<bool> value) {
  // Without a value, searchTags becomes true and any other option false.
  options_.*option = value.value_or(option == &FindOptions::searchTags);
  co_await performSearch();
}

base::Task<> FindPanelModel::setScope(int scope) {
  // Out-of-range values go to the nearest scope: 7 becomes 2 and -1 becomes 0.
  scope_ = std::clamp(scope, 0, 2);
  co_await performSearch();
}

base::Task<> FindPanelModel::cycleScope() {
  scope_ = (scope_ + 1) % 3;
  co_await performSearch();
}

base::Task<> FindPanelModel::insertSpecial(const QString& text, bool replaceFieldFocused) {
  // The replace field gets the text only when its tab is open and it has the focus; otherwise the
  // find field does.
  if (tab_ == FindReplaceTab::replace && replaceFieldFocused) replaceText_ += text;
  else findText_ += text;
  co_await performSearch();
}

base::Task<> FindPanelModel::takeHistory(const QString& entry, bool replacement) {
  (replacement ? replaceText_ : findText_) = entry;
  co_await performSearch();
}

base::Task<> FindPanelModel::clearField(bool replacement) {
  (replacement ? replaceText_ : findText_).clear();
  co_await performSearch();
}

base::Task<> FindPanelModel::setAiMode(bool on) {
  aiMode_ = on;
  co_await performSearch();
}

void FindPanelModel::selectResult(int index) {
  pruneMissing();
  if (index < 0 || index >= static_cast<int>(matches_.size())) return;
  current_ = index;
  navigateTo(index);
  Q_EMIT changed();
}

void FindPanelModel::setTab(FindReplaceTab tab) {
  tab_ = tab;
  if (tab == FindReplaceTab::locate) showAdvanced_ = false;
  Q_EMIT changed();
}

void FindPanelModel::setInitialTab(FindReplaceTab tab) {
  // Compares with the tab last asked for, not the one shown, so a repeated request doesn't undo
  // the user's own change of tab.
  if (tab == initialTab_) return;
  initialTab_ = tab;
  setTab(tab);
  if (!findText_.trimmed().isEmpty()) spawn(performSearch());
}

void FindPanelModel::toggleAdvancedOptions() {
  showAdvanced_ = !showAdvanced_;
  Q_EMIT changed();
}

void FindPanelModel::toggleResults() {
  resultsExpanded_ = !resultsExpanded_;
  Q_EMIT changed();
}

void FindPanelModel::takeSelectedTopicText() {
  const RavelNode* n = findTopic(host_.selectedNodeId ? host_.selectedNodeId() : QString());
  if (!n) return;
  const QString t = n->text.trimmed();
  // toUcs4 counts code points, so an emoji stored as two UTF-16 units counts as one. A longer text
  // leaves the find field unchanged instead of being cut.
  if (t.isEmpty() || t.toUcs4().size() > kMaxInitialTermLength) return;
  findText_ = t;
  Q_EMIT changed();
}

// Lists the active options, then the scope: case sensitivity with the branch scope gives "大小写,分支".
// Tag search is not shown.
QString FindPanelModel::optionsSummaryText() const {
  QStringList words;
  if (options_.caseSensitive) words << QStringLiteral("大小写");
  if (options_.wholeWord) words << QStringLiteral("全字");
  if (options_.useRegex) words << QStringLiteral("正则");
  if (scope_ == 1) words << QStringLiteral("分支");
  if (scope_ == 2) words << QStringLiteral("浮动");
  return words.isEmpty() ? QStringLiteral("常规,区分半角") : words.join(QLatin1Char(','));
}

// Gathers the words to mark inside topics, without duplicates; the comparison is case-sensitive,
// so "Cat" and "cat" are both kept. A regular expression is not a word itself, so only the pieces
// it matched are added.
QStringList FindPanelModel::collectHighlightWords() const {
  QStringList words;
  const auto add = [&](const QString& w) {
    const QString t = w.trimmed();
    if (!t.isEmpty() && !words.contains(t)) words.append(t);
  };
  const QString term = findText_.trimmed();
  if (!term.isEmpty() && !options_.useRegex) add(term);
  for (const FindMatch& r : matches_) {
    if (r.matchType.startsWith(QStringLiteral("AI关联词:"))) {
      // The prefix is six characters long, so what follows the colon is the related word.
      add(r.matchType.mid(6));
      continue;
    }
    // A tag result's range locates nothing in the topic's text.
    if (r.matchType == QLatin1String("tag")) continue;
    const RavelNode* n = findTopic(r.nodeId);
    if (!n) continue;
    // The range is tested against the present text, which may be shorter than when it was
    // searched; start < end leaves out empty matches.
    if (r.start >= 0 && r.start < r.end && r.end <= n->text.size()) add(n->text.mid(r.start, r.end - r.start));
  }
  return words;
}

// Shortens a match type to a label: the part after the last colon, else the part after the last
// opening parenthesis without closing ones, else a general label. "AI关联词:猫" gives "猫".
QString FindPanelModel::badgeText(const QString& matchType) {
  const qsizetype colon = matchType.lastIndexOf(QLatin1Char(':'));
  if (colon >= 0) return matchType.mid(colon + 1).trimmed();
  const qsizetype paren = matchType.lastIndexOf(QLatin1Char('('));
  if (paren >= 0) return matchType.mid(paren + 1).remove(QLatin1Char(')')).trimmed();
  return QStringLiteral("AI语义");
}

const QString& FindPanelModel::specialLineBreak() {
  // A function-local static, so the returned reference stays valid after the call.
  static const QString s = QStringLiteral("\n");
  return s;
}

const QString& FindPanelModel::specialTab() {
  static const QString s = QStringLiteral("\t");
  return s;
}

const QString& FindPanelModel::examPoints() {
  static const QString s = QStringLiteral("⭐⭐⭐");
  return s;
}

}  // namespace hz::mindmap
