// The find panel's state and operations over a small map, with a plain literal engine in
// place of the real matcher so that every result below is worked out by hand.
#include "base/lanes.h"
#include "mindmap/literal_find_engine.h"
#include "mindmap/panels/find_panel_engine.h"
#include "mindmap/panels/find_panel_model.h"
#include "platform/preference_store.h"
#include "support/await_task.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace hz::mindmap;
using hz::base::Task;
using hz::test::awaitTask;
using hz::test::LiteralEngine;

namespace {

RavelNode node(const char* id, const char* text, std::vector<RavelNode> children = {}, QStringList tags = {}) {
  RavelNode n(QString::fromUtf8(id), QString::fromUtf8(text));
  n.children = std::move(children);
  n.tags = std::move(tags);
  return n;
}

// Holds the map and records what the panel asks of its host. The order of the members matters: the
// store's path comes from dir, so dir is built first, and the model is declared last, so it is
// destroyed before the map, the store and the literal engine that it was given.
class FindPanelTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  hz::platform::PreferenceStore store{dir.filePath(QStringLiteral("p.sqlite"))};
  // The expected results rest on these texts. "heart" hits r, a and f in the text and a once more
  // in a tag: four results in three topics. "ab" occurs twice in b, and the three stars occur in
  // a1, b1 and c.
  RavelNode root = node("r", "心脏 Heart",
                        {node("a", "心衰 heart failure", {node("a1", "左心衰 ⭐⭐⭐")}, {"heart", "重点"}),
                         node("b", "xabab", {node("b1", "⭐⭐⭐ 瓣膜")}), node("c", "⭐⭐⭐ 传导")});
  std::vector<RavelNode> floating{node("f", "浮动 heart")};
  QString selected;
  QStringList navigated;
  std::vector<std::pair<QString, QString>> replaced;
  int commits = 0;
  QStringList highlightedIds;
  QStringList highlightedWords;
  QStringList toasts;
  // Stays empty until the panel asks for confirmation, so a test can tell a refusal from a
  // question that was never put.
  std::optional<ReplaceAllSummary> asked;
  bool confirmAnswer = true;
  LiteralEngine engine;
  // Read when open() builds a model. A test that wants another engine must set this first and then
  // call open() again.
  FindSearchEngine* active = &engine;
  std::unique_ptr<FindPanelModel> model;

  void SetUp() override { open(FindReplaceTab::find); }

  // Replaces the model but leaves the map, the recorded calls and the stored histories as they
  // are. A test that opens several panels has to reset whatever it compares.
  void open(FindReplaceTab tab) {
    FindPanelHost h;
    // Hands out pointers to the fixture's own trees, so a test can edit or delete topics behind
    // the panel's back, as the editor would.
    h.trees = [this] { return MapTrees{&root, &floating}; };
    h.selectedNodeId = [this] { return selected; };
    h.navigateToNode = [this](const QString& id) { navigated << id; };
    // Records the call and also writes the text into the tree, so that a search after a
    // replacement sees the new text. The main tree is tried first, then the first free topic.
    h.replaceNodeText = [this](const QString& id, const QString& t) {
      replaced.emplace_back(id, t);
      RavelNode* n = root.findNode(id);
      if (!n) n = floating.front().findNode(id);
      n->text = t;
    };
    h.commit = [this] { ++commits; };
    h.highlightNodes = [this](const QStringList& ids) { highlightedIds = ids; };
    h.highlightWords = [this](const QStringList& w) { highlightedWords = w; };
    h.toast = [this](const QString& m, bool) { toasts << m; };
    // A coroutine, so the panel has to wait for the answer. The summary is taken by value and
    // therefore lives in the coroutine's own frame.
    h.confirmReplaceAll = [this](ReplaceAllSummary s) -> Task<bool> {
      asked = s;
      co_return confirmAnswer;
    };
    model = std::make_unique<FindPanelModel>(h, active, FindHistory(&store), tab);
  }

  // Turns each result into "id:matchType" in result order. A topic with two hits in its text
  // appears twice, as "b:text", "b:text" does for "ab".
  QStringList resultIds() const {
    QStringList ids;
    for (const FindMatch& r : model->matches()) ids << r.nodeId + QLatin1Char(':') + r.matchType;
    return ids;
  }
};

TEST_F(FindPanelTest, ScopesTagsAndOrder) {
  struct Case {
    // 0 searches the whole map, 1 the branch of the selected topic and 2 the free topics. With
    // scope 1 and no selection, or an id that no longer exists, the main tree is searched, which
    // is why f:text is missing there.
    int scope;
    QString selectedId;
    bool tags;
    QStringList ids;
  } cases[] = {
      {0, {}, true, {"r:text", "a:text", "a:tag", "f:text"}},
      {0, {}, false, {"r:text", "a:text", "f:text"}},
      {1, QStringLiteral("a"), true, {"a:text", "a:tag"}},
      {1, QString(), true, {"r:text", "a:text", "a:tag"}},
      {1, QStringLiteral("gone"), true, {"r:text", "a:text", "a:tag"}},
      {2, {}, true, {"f:text"}},
  };
  // The spaces around the term are deliberate: the results and the history entry checked at the
  // end must be those of the trimmed "heart".
  model->setFindText(QStringLiteral("  heart "));
  for (const Case& c : cases) {
    selected = c.selectedId;
    // No case calls performSearch, so changing the option or the scope has to refresh the results
    // by itself.
    awaitTask(model->setOption(&FindOptions::searchTags, c.tags));
    awaitTask(model->setScope(c.scope));
    EXPECT_EQ(resultIds(), c.ids) << c.scope << c.selectedId.toStdString();
    EXPECT_EQ(model->currentMatchIndex(), 0);
    // The part before the colon is the topic id; a refreshed search must have moved the map to its
    // first result.
    EXPECT_EQ(navigated.last(), c.ids.first().section(QLatin1Char(':'), 0, 0));
  }
  // The same term was searched again in every case, yet it may stand in the history only once.
  EXPECT_EQ(model->findHistory(), QStringList{QStringLiteral("heart")});
}

TEST_F(FindPanelTest, NavigationWrapsAndEmptyTermClears) {
  model->setFindText(QStringLiteral("ab"));
  awaitTask(model->performSearch());
  ASSERT_EQ(model->matches().size(), 2u);
  // In "xabab" the x is at 0, so the two hits start at 1 and 3.
  EXPECT_EQ(model->matches()[0].start, 1);
  EXPECT_EQ(model->matches()[1].start, 3);
  // The search leaves the index at 0. With two results, going on gives 1, wraps to 0 and gives 1
  // again; the two steps back below give 0 and then wrap to 1.
  const int expected[] = {1, 0, 1};
  for (int want : expected) {
    awaitTask(model->navigateToNext());
    EXPECT_EQ(model->currentMatchIndex(), want);
  }
  awaitTask(model->navigateToPrevious());
  awaitTask(model->navigateToPrevious());
  EXPECT_EQ(model->currentMatchIndex(), 1);
  // A leftover highlight is planted here, so the final check shows that searching for a blank term
  // removes it and does not merely leave an empty list empty.
  highlightedIds = {QStringLiteral("x")};
  model->setFindText(QStringLiteral("   "));
  awaitTask(model->performSearch());
  EXPECT_TRUE(model->matches().empty());
  EXPECT_EQ(model->currentMatchIndex(), -1);
  EXPECT_TRUE(highlightedIds.isEmpty());
}

TEST_F(FindPanelTest, ASecondTermIsSearchedBeforeTheResultsAreUsed) {
  // Each command, run after the results of "ab" with another term typed, works on the new
  // term's results and never on the old ones (found in "xabab").
  struct Case {
    const char* name;
    const char* term;
    // The model is passed in and not captured, because each case opens a new one.
    std::function<Task<>(FindPanelModel&)> run;
    QStringList ids;
    // After a fresh search both next and previous stop at its first result, r, and do not step
    // past it. Replacing also lands on r, changes its text and then moves on to a, hence "r", "a".
    QStringList navigatedTo;
    QString rootText;
  } cases[] = {
      {"下一处", "heart", [](FindPanelModel& m) { return m.navigateToNext(); }, {"r:text", "a:text", "a:tag", "f:text"},
       {"r"}, QStringLiteral("心脏 Heart")},
      {"上一处", "heart", [](FindPanelModel& m) { return m.navigateToPrevious(); },
       {"r:text", "a:text", "a:tag", "f:text"}, {"r"}, QStringLiteral("心脏 Heart")},
      {"替换", "heart", [](FindPanelModel& m) { return m.replaceCurrent(); }, {"a:text", "a:tag", "f:text"}, {"r", "a"},
       QStringLiteral("心脏 Z")},
      {"突出高亮", "heart", [](FindPanelModel& m) { return m.highlightAll(); }, {"r:text", "a:text", "a:tag", "f:text"},
       {"r"}, QStringLiteral("心脏 Heart")},
      {"no hit", "zzz", [](FindPanelModel& m) { return m.navigateToNext(); }, {}, {}, QStringLiteral("心脏 Heart")},
  };
  // The replace case writes into the tree, so every case starts again from this copy.
  const RavelNode original = root;
  for (const Case& c : cases) {
    root = original;
    open(FindReplaceTab::replace);
    model->setFindText(QStringLiteral("ab"));
    model->setReplaceText(QStringLiteral("Z"));
    awaitTask(model->performSearch());
    ASSERT_EQ(resultIds(), (QStringList{"b:text", "b:text"})) << c.name;
    // Drops what the search for "ab" recorded, so that the lists hold only what the command under
    // test caused.
    navigated.clear();
    highlightedIds.clear();
    model->setFindText(QString::fromUtf8(c.term));
    awaitTask(c.run(*model));
    EXPECT_EQ(resultIds(), c.ids) << c.name;
    EXPECT_EQ(navigated, c.navigatedTo) << c.name;
    EXPECT_EQ(root.text, c.rootText) << c.name;
    // An old result applied with the new term would have changed this text, since both "ab" hits
    // lie in it.
    EXPECT_EQ(root.findNode(QStringLiteral("b"))->text, QStringLiteral("xabab")) << c.name;
  }
  // Highlighting marks the new term's topics.
  EXPECT_TRUE(highlightedIds.isEmpty());  // the last case searched "zzz"
  root = original;
  open(FindReplaceTab::find);
  model->setFindText(QStringLiteral("ab"));
  awaitTask(model->performSearch());
  model->setFindText(QStringLiteral("heart"));
  awaitTask(model->highlightAll());
  // Four results give three ids: "a" is found in its text and in its tag but is marked once.
  EXPECT_EQ(highlightedIds, (QStringList{"r", "a", "f"}));
}

TEST_F(FindPanelTest, ReplaceCurrentWalksToTheLast) {
  model->setFindText(QStringLiteral("ab"));
  model->setReplaceText(QStringLiteral("Z"));
  // No search was run before, so the command has to find the first hit itself.
  awaitTask(model->replaceCurrent());
  EXPECT_EQ(root.findNode(QStringLiteral("b"))->text, QStringLiteral("xZab"));
  EXPECT_EQ(commits, 1);
  EXPECT_EQ(toasts.last(), QStringLiteral("已替换，已移动至下一处 (剩余 1 处)"));
  // The first replacement shortened the text by one character, which moved the second hit from 3
  // to 2. Using the old position would not give "xZZ".
  awaitTask(model->replaceCurrent());
  EXPECT_EQ(root.findNode(QStringLiteral("b"))->text, QStringLiteral("xZZ"));
  EXPECT_EQ(toasts.last(), QStringLiteral("已完成最后一处替换，全图已无待替换项！"));
  EXPECT_EQ(model->currentMatchIndex(), -1);
  EXPECT_TRUE(highlightedIds.isEmpty());
  // With nothing left to replace, the call reports this and commits nothing, so the count below
  // stays at 2.
  awaitTask(model->replaceCurrent());
  EXPECT_EQ(toasts.last(), QStringLiteral("无匹配项可供替换"));
  EXPECT_EQ(commits, 2);
  // "Z" was used for two replacements but is kept once.
  EXPECT_EQ(model->replaceHistory(), QStringList{QStringLiteral("Z")});
}

TEST_F(FindPanelTest, ReplacingATagResultNeverWritesAtItsPositions) {
  // "重点" is only a tag of "a": its result (0..2) does not locate anything in the text.
  model->setFindText(QStringLiteral("重点"));
  model->setReplaceText(QStringLiteral("XX"));
  awaitTask(model->performSearch());
  // Makes sure that the tag is the only result and thus the current one; otherwise the next step
  // would prove nothing.
  ASSERT_EQ(resultIds(), QStringList{QStringLiteral("a:tag")});
  awaitTask(model->replaceCurrent());
  // Writing at 0..2 would have turned the first two characters of this text into "XX".
  EXPECT_EQ(root.findNode(QStringLiteral("a"))->text, QStringLiteral("心衰 heart failure"));
}

TEST_F(FindPanelTest, ReplaceAllAsksOnceAndCommitsOnce) {
  model->setFindText(QStringLiteral("heart"));
  // An empty replacement is valid and deletes the hits; it must not be taken for missing input.
  model->setReplaceText(QString());
  confirmAnswer = false;
  awaitTask(model->replaceAll());
  ASSERT_TRUE(asked.has_value());
  // The question counts all four results, including the tag, over the topics r, a and f.
  EXPECT_EQ(asked->matchCount, 4);
  EXPECT_EQ(asked->topicCount, 3);
  // A refused question must leave neither a change nor an undo step behind.
  EXPECT_TRUE(replaced.empty());
  EXPECT_EQ(commits, 0);

  confirmAnswer = true;
  awaitTask(model->replaceAll());
  EXPECT_EQ(commits, 1);
  // One write for each topic, and a single commit for all three. The tag result causes no write,
  // which is also why the message below speaks of 3 and not 4.
  EXPECT_EQ(replaced.size(), 3u);
  // Only the hit is removed; the space in front of it stays, so the new text is not trimmed.
  EXPECT_EQ(root.text, QStringLiteral("心脏 "));
  EXPECT_EQ(floating.front().text, QStringLiteral("浮动 "));
  EXPECT_EQ(toasts.last(), QStringLiteral("全部替换完成：共替换 3 处节点内容"));
  // Only the tag is left to find.
  EXPECT_EQ(resultIds(), QStringList{QStringLiteral("a:tag")});

  // A blank term and a term without hits both change nothing, but each has its own message.
  model->setFindText(QStringLiteral(" "));
  awaitTask(model->replaceAll());
  EXPECT_EQ(toasts.last(), QStringLiteral("请输入查找内容"));
  model->setFindText(QStringLiteral("不存在"));
  awaitTask(model->replaceAll());
  EXPECT_EQ(toasts.last(), QStringLiteral("无匹配内容可供替换"));
}

TEST_F(FindPanelTest, ResultsOfDeletedTopicsAreDroppedBeforeUse) {
  model->setFindText(QStringLiteral("heart"));
  awaitTask(model->performSearch());
  ASSERT_EQ(model->matches().size(), 4u);
  // The results are r:text, a:text, a:tag and f:text, so this moves the index from 0 to 1.
  awaitTask(model->navigateToNext());  // current: a:text
  // The editor deletes topic "a" (an undo or a delete while the panel is open).
  root.children.erase(root.children.begin());
  navigated.clear();
  // The current result and its neighbour a:tag vanished with the topic. The step must go on to f,
  // the next result that still exists, and not start over at r.
  awaitTask(model->navigateToNext());
  EXPECT_EQ(resultIds(), (QStringList{"r:text", "f:text"}));
  EXPECT_EQ(navigated, QStringList{QStringLiteral("f")});
  // The text is looked up for a result that moved from index 3 to 1, so it also shows that the
  // list was rebuilt consistently.
  EXPECT_EQ(model->resultText(model->matches().back()), QStringLiteral("浮动 heart"));
  // Replacing with the current result gone touches only topics that exist.
  root.children.clear();
  // From here on the root is the only topic in the map.
  floating.clear();
  model->setReplaceText(QStringLiteral("x"));
  awaitTask(model->replaceCurrent());
  // Holds whether or not something was replaced; what it rules out is a write to a topic that is
  // gone.
  for (const auto& [id, text] : replaced) EXPECT_EQ(id, QStringLiteral("r"));
}

TEST_F(FindPanelTest, AStaleRunNeverOverwritesNewerResults) {
  // The delay keeps the semantic answer outstanding long enough for another search to overtake it.
  engine.semanticDelayMs = 250;
  engine.semanticAnswer = {{QStringLiteral("c"), QStringLiteral("AI语义(旧)"), 0, 6}};
  model->setFindText(QStringLiteral("传导"));
  // Started without waiting for it; awaiting here would let the slow run finish first, and nothing
  // would be overtaken.
  model->spawn(model->setAiMode(true));
  EXPECT_TRUE(model->isSearching());
  // Back to exact mode before the model has answered: the exact run is newer.
  awaitTask(model->setAiMode(false));
  EXPECT_EQ(resultIds(), QStringList{QStringLiteral("c:text")});
  EXPECT_FALSE(model->isSearching());
  // Longer than the 250 ms delay, so the late answer has arrived by the time the results are
  // compared again.
  QTest::qWait(400);
  EXPECT_EQ(resultIds(), QStringList{QStringLiteral("c:text")});
  // The overtaken run must stay silent too, not just leave the results alone.
  for (const QString& t : toasts) EXPECT_FALSE(t.startsWith(QStringLiteral("AI语义检索完成")));

  // A run that is not overtaken lands, opens the list and reports.
  engine.semanticDelayMs = 0;
  // Exact mode was on before this call. The later performSearch is expected to report as a
  // semantic search, so this call also has to switch the mode.
  awaitTask(model->runAiSearch());
  EXPECT_EQ(resultIds(), QStringList{QStringLiteral("c:AI语义(旧)")});
  EXPECT_TRUE(model->resultsExpanded());
  EXPECT_EQ(toasts.last(), QStringLiteral("AI语义检索完成：找到 1 处匹配 (含同义词/相关概念)"));
  // An empty answer counts as a completed search: there is no current result, and the message
  // names the term.
  engine.semanticAnswer.clear();
  awaitTask(model->performSearch());
  EXPECT_EQ(model->currentMatchIndex(), -1);
  EXPECT_EQ(toasts.last(), QStringLiteral("AI语义检索完成：未在当前范围内发现与 \"传导\" 相关的概念"));
}

TEST_F(FindPanelTest, HighlightAllAndWords) {
  model->setFindText(QStringLiteral("HEART"));
  awaitTask(model->highlightAll());
  EXPECT_TRUE(model->highlightAllEnabled());
  EXPECT_EQ(highlightedIds, (QStringList{"r", "a", "f"}));
  // The term as typed comes first, then the spellings found in the map: "Heart" from r and "heart"
  // from a and f, each listed once.
  EXPECT_EQ(highlightedWords, (QStringList{"HEART", "Heart", "heart"}));
  EXPECT_EQ(toasts.last(), QStringLiteral("已突出高亮匹配字段（共 3 处节点）"));
  // With the highlight on, the same command switches it off and clears both the topics and the
  // words.
  awaitTask(model->highlightAll());
  EXPECT_TRUE(highlightedIds.isEmpty());
  EXPECT_TRUE(highlightedWords.isEmpty());
  EXPECT_EQ(toasts.last(), QStringLiteral("已清除字段突出高亮"));
  model->setFindText(QStringLiteral("无此词"));
  awaitTask(model->performSearch());
  awaitTask(model->highlightAll());
  EXPECT_EQ(toasts.last(), QStringLiteral("无匹配内容可供高亮"));
}

TEST_F(FindPanelTest, LocateActions) {
  awaitTask(model->locateExamPoints());
  EXPECT_EQ(model->findText(), QStringLiteral("⭐⭐⭐"));
  // The results are a1, b1 and c in map order. The command stops at index 1 and not at the first,
  // so b1 is where the map goes.
  EXPECT_EQ(model->matches().size(), 3u);
  EXPECT_EQ(model->currentMatchIndex(), 1);
  EXPECT_EQ(navigated.last(), QStringLiteral("b1"));
  model->locateRoot();
  EXPECT_EQ(navigated.last(), QStringLiteral("r"));
  EXPECT_EQ(toasts.last(), QStringLiteral("已聚焦至导图根节点"));
  model->locateFloating();
  EXPECT_EQ(navigated.last(), QStringLiteral("f"));
  floating.clear();
  model->locateFloating();
  EXPECT_EQ(toasts.last(), QStringLiteral("当前导图无浮动主题"));
  // Going to the root and to a free topic did not move the current result, so this returns to b1.
  model->locateNow();
  EXPECT_EQ(navigated.last(), QStringLiteral("b1"));
}

// The limit is 40 characters: forty are taken over, forty-one leave the field empty. The outer
// spaces are cut off before the text is used.
TEST_F(FindPanelTest, OpeningTakesAShortSelectedText) {
  const QString forty(40, QChar(u'字'));
  struct Case {
    QString text;
    QString findText;
  } cases[] = {{forty, forty}, {forty + QChar(u'字'), QString()}, {QStringLiteral("  心衰  "), QStringLiteral("心衰")}};
  for (const Case& c : cases) {
    root.findNode(QStringLiteral("c"))->text = c.text;
    selected = QStringLiteral("c");
    open(FindReplaceTab::replace);
    // Opening alone does not fill the field; the text is taken by this call, and the tab that was
    // opened must stay.
    model->takeSelectedTopicText();
    EXPECT_EQ(model->findText(), c.findText);
    EXPECT_EQ(model->currentTab(), FindReplaceTab::replace);
  }
}

TEST_F(FindPanelTest, ControlsAndTexts) {
  struct Case {
    bool cs, whole, regex;
    int scope;
    const char* summary;
  } cases[] = {
      {false, false, false, 0, "常规,区分半角"},
      {true, false, false, 2, "大小写,浮动"},
      {true, true, true, 1, "大小写,全字,正则,分支"},
  };
  // The cases run on one model, so each sets every option and not only those that differ from the
  // case before.
  for (const Case& c : cases) {
    awaitTask(model->setOption(&FindOptions::caseSensitive, c.cs));
    awaitTask(model->setOption(&FindOptions::wholeWord, c.whole));
    awaitTask(model->setOption(&FindOptions::useRegex, c.regex));
    awaitTask(model->setScope(c.scope));
    EXPECT_EQ(model->optionsSummaryText(), QString::fromUtf8(c.summary));
  }
  // Passing no value is not a toggle: searchTags, on from the start, stays on, while
  // caseSensitive, left true by the last case, goes off.
  awaitTask(model->setOption(&FindOptions::searchTags, std::nullopt));
  EXPECT_TRUE(model->options().searchTags);
  awaitTask(model->setOption(&FindOptions::caseSensitive, std::nullopt));
  EXPECT_FALSE(model->options().caseSensitive);
  // The last case left the scope at 1, so the two steps give 2 and then wrap to 0.
  awaitTask(model->cycleScope());
  EXPECT_EQ(model->searchScope(), 2);
  awaitTask(model->cycleScope());
  EXPECT_EQ(model->searchScope(), 0);

  // The badge is the part after the colon or inside the brackets, without outer spaces. A type
  // with neither is shown whole.
  const std::pair<const char*, const char*> badges[] = {
      {"AI关联词: 铁", "铁"}, {"AI语义(包含Fe)", "包含Fe"}, {"AI关联标签: 重点 ", "重点"}, {"AI语义", "AI语义"}};
  for (const auto& [type, badge] : badges) {
    EXPECT_EQ(FindPanelModel::badgeText(QString::fromUtf8(type)), QString::fromUtf8(badge));
  }

  // Special texts go to the replace field only on the replace tab with its focus.
  model->setFindText(QStringLiteral("a"));
  // The second argument says that the replace field has the focus. On the find tab this must not
  // count, so the tab character goes into the search term.
  awaitTask(model->insertSpecial(FindPanelModel::specialTab(), true));
  EXPECT_EQ(model->findText(), QStringLiteral("a\t"));
  model->setTab(FindReplaceTab::replace);
  awaitTask(model->insertSpecial(FindPanelModel::specialLineBreak(), true));
  EXPECT_EQ(model->replaceText(), QStringLiteral("\n"));
  // On the replace tab but without its focus, the text is appended to the search term again.
  awaitTask(model->insertSpecial(FindPanelModel::examPoints(), false));
  EXPECT_EQ(model->findText(), QStringLiteral("a\t⭐⭐⭐"));
  // Shows the advanced options, so that the check below can see the change of tab close them.
  model->toggleAdvancedOptions();
  model->setTab(FindReplaceTab::locate);
  EXPECT_FALSE(model->showAdvancedOptions());
}

// The panel over the map's own engine: patterns, whole words, a pattern that matches the
// empty string, and a search that the time limit stops.
TEST_F(FindPanelTest, WithTheMapsEngine) {
  // Declared before the engine that uses it, so that it also outlives that engine.
  hz::base::Lane lane(QStringLiteral("io"), 2);
  DocumentFindEngine real(&lane, nullptr, 150);
  active = &real;
  // The model from SetUp was built on the literal engine; only a new one picks up the engine set
  // above.
  open(FindReplaceTab::replace);
  struct Case {
    const char* term;
    bool regex, whole;
    // In the first case the tag "heart" is missing because a tag is compared with the term as
    // typed, and "h(ea)rt" does not occur in it.
    QStringList ids;
  } cases[] = {
      {"h(ea)rt", true, false, {"r:text", "a:text", "f:text"}},
      {"a(", true, false, {}},               // does not compile: searched as the plain text
      {"x*", true, false, {"b:text"}},       // only the non-empty match
      {"art", false, true, {"a:tag"}},       // inside a word: only the tag, which is never a pattern
      {"heart", false, true, {"r:text", "a:text", "a:tag", "f:text"}},
  };
  for (const Case& c : cases) {
    awaitTask(model->setOption(&FindOptions::useRegex, c.regex));
    awaitTask(model->setOption(&FindOptions::wholeWord, c.whole));
    model->setFindText(QString::fromUtf8(c.term));
    awaitTask(model->performSearch());
    EXPECT_EQ(resultIds(), c.ids) << c.term;
  }
  // Replace-all with a pattern that can match nothing puts nothing between characters.
  awaitTask(model->setOption(&FindOptions::wholeWord, false));
  awaitTask(model->setOption(&FindOptions::useRegex, true));
  model->setFindText(QStringLiteral("x*"));
  model->setReplaceText(QStringLiteral("-"));
  awaitTask(model->replaceAll());
  // "x*" also matches the empty string before each other letter. Only the real x may be replaced,
  // or dashes would appear between a, b, a and b.
  EXPECT_EQ(root.findNode(QStringLiteral("b"))->text, QStringLiteral("-abab"));
  EXPECT_EQ(commits, 1);

  // Many topics under a backtracking pattern: the search ends with what it found in time.
  for (int i = 0; i < 400; ++i) {
    // The run of a's can be split into "a" and "aa" in a vast number of ways, and the "!" makes
    // each of them fail, so a backtracking matcher keeps trying.
    floating.push_back(node("z", "aaaaaaaaaaaaaaaaaaaaaaaaaaaa!b"));
  }
  model->setFindText(QStringLiteral("(a|aa)+b"));
  awaitTask(model->performSearch(), 60000);
  EXPECT_EQ(toasts.last(), QStringLiteral("查找超时已停止，结果可能不完整"));
  // Stopping at the limit must also end the searching state, not only show the message.
  EXPECT_FALSE(model->isSearching());
}

}  // namespace
