/*
 * Checks searching and replacing in topic texts and tags, from single strings up to jobs queued on
 * a lane. A map is flattened into candidates, a search turns these into a run of matches, and the
 * matches then feed either a replacement plan or a FindResults cursor that steps through the map.
 * Ranges are half-open, so 1-3 covers the characters 1 and 2. A cursor outlives edits of the map,
 * which is why it takes the document again at each step.
 */
#include "mindmap/edit_samples.h"

#include "base/lanes.h"
#include "mindmap/edit/edit_delete_cut.h"
#include "mindmap/edit/find_replace_engine.h"
#include "support/await_task.h"
#include "support/held_lane.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace hz::mindmap {
namespace {

using hz::test::outlineDoc;

// All rows share the id n, so the tables vary only in text and tags.
std::vector<FindCandidate> oneText(const QString& text, QStringList tags = {}) {
  return {FindCandidate{QStringLiteral("n"), text, tags}};
}

// Keeps the order of the run and drops the topic ids, so expected lists pin the order of results
// as well as their ranges. A text match from 1 to 3 prints as text:1-3.
QStringList spans(const FindRun& run) {
  QStringList out;
  for (const FindMatch& m : run.matches) out << QStringLiteral("%1:%2-%3").arg(m.matchType).arg(m.start).arg(m.end);
  return out;
}

TEST(FindEngine, TermsOptionsAndPositions) {
  struct Case {
    const char* name;
    const char* text;
    const char* term;
    FindOptions options;
    QStringList tags;
    QStringList want;
    // Reports that the term did not compile as a regular expression. The search still answers: a(
    // is then looked up as plain text and found in xa(y at 1-3.
    bool badPattern;
  };
  const FindOptions plain;
  // The options are filled by position: case, whole word, regular expression, tags. Tags are
  // searched unless switched off, as the row with plain options and three tags shows.
  const FindOptions cased{true};
  const FindOptions word{false, true};
  const FindOptions regex{false, false, true};
  const FindOptions noTags{false, false, false, false};
  // Matches are taken from left to right and never share a character: aaaa holds aa at 0-2 and
  // 2-4, not at 1-3. Chinese characters count as word characters, so 梗 inside 心肌梗死 is no whole
  // word. In axxbx the pattern x* also matches emptily before a and b; only 1-3 and 4-5 are kept.
  const Case cases[] = {
      {"non-overlapping occurrences", "xabab", "ab", plain, {}, {"text:1-3", "text:3-5"}, false},
      {"no overlap in a run", "aaaa", "aa", plain, {}, {"text:0-2", "text:2-4"}, false},
      {"case ignored", "Heart", "heart", plain, {}, {"text:0-5"}, false},
      {"case kept", "Heart", "heart", cased, {}, {}, false},
      {"whole word", "a cat.", "cat", word, {}, {"text:2-5"}, false},
      {"whole word inside a word", "concat", "cat", word, {}, {}, false},
      {"whole word between Chinese characters", "心肌梗死", "梗", word, {}, {}, false},
      {"a term that is no pattern", "xa(y", "a(", regex, {}, {"text:1-3"}, true},
      {"a regular expression", "a1 b22 c333", "[0-9]+", regex, {}, {"text:1-2", "text:4-6", "text:8-11"}, false},
      {"dot stops at a line break", "ab\ncd", "b.c", regex, {}, {}, false},
      {"empty matches give no results", "abc", "x*", regex, {}, {}, false},
      {"empty matches between real ones", "axxbx", "x*", regex, {}, {"text:1-3", "text:4-5"}, false},
      {"tags after the text", "考点A", "考点", plain, {"高频考点", "其他", "考点"}, {"text:0-2", "tag:0-2", "tag:0-2"}, false},
      {"tags off", "考点A", "考点", noTags, {"考点"}, {"text:0-2"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FindRun run = findMatches(oneText(QString::fromUtf8(c.text), c.tags), QString::fromUtf8(c.term), c.options);
    EXPECT_EQ(spans(run), c.want);
    EXPECT_EQ(run.badPattern, c.badPattern);
    // This synchronous form is given no time limit, so no row may report a stopped run.
    EXPECT_FALSE(run.stopped);
  }
}

TEST(FindEngine, ScopesCollectTheirTopics) {
  MindMapDocument doc = outlineDoc(QStringLiteral("R(A(A1),B);F(F1)"));
  // The summary topic ST is absent from the whole-map list below: that scope covers the main tree
  // and the floating trees, but no summary topics.
  doc.summaries.push_back(RavelSummary{QStringLiteral("S"), QStringLiteral("R"), QStringLiteral("A"),
                                       QStringLiteral("B"), RavelNode(QStringLiteral("ST"), QStringLiteral("概要"))});
  auto ids = [](const std::vector<FindCandidate>& cs) {
    QStringList out;
    for (const auto& c : cs) out << c.nodeId;
    return out;
  };
  EXPECT_EQ(ids(collectFindCandidates(doc, FindScope::wholeMap, {})), (QStringList{"R", "A", "A1", "B", "F", "F1"}));
  EXPECT_EQ(ids(collectFindCandidates(doc, FindScope::currentBranch, QStringLiteral("A"))), (QStringList{"A", "A1"}));
  // Four is the size of the main tree, R, A, A1 and B, so a branch search without a start topic
  // takes the main tree and leaves F out.
  EXPECT_EQ(ids(collectFindCandidates(doc, FindScope::currentBranch, {})).size(), 4);
  EXPECT_EQ(ids(collectFindCandidates(doc, FindScope::floating, {})), (QStringList{"F", "F1"}));
}

TEST(FindEngine, ReplaceAllInsertsOnlyWhereTextMatched) {
  struct Case {
    const char* name;
    const char* text;
    const char* term;
    const char* replacement;
    FindOptions options;
    const char* want;
  };
  // The replacement is inserted as it stands: $1# is no group reference, so a1 b22 becomes a$1#
  // b$1#. Empty matches insert nothing, which leaves abc alone under x* and turns axxbx into a-b-.
  // A pattern that does not compile replaces nothing here, whereas the search falls back to plain
  // text.
  const Case cases[] = {
      {"every occurrence, any case", "Cat cat CAT", "cat", "狗", {}, "狗 狗 狗"},
      {"exact case", "Cat cat CAT", "cat", "狗", {true}, "Cat 狗 CAT"},
      {"whole word", "a cat and a concat", "cat", "dog", {false, true}, "a dog and a concat"},
      {"regex, taken literally", "a1 b22", "[0-9]+", "$1#", {false, false, true}, "a$1# b$1#"},
      {"an empty-matching pattern", "abc", "x*", "-", {false, false, true}, "abc"},
      {"an empty-matching pattern with real matches", "axxbx", "x*", "-", {false, false, true}, "a-b-"},
      {"a pattern that does not compile", "a(b", "a(", "z", {false, false, true}, "a(b"},
      {"deletion", "删除我吧", "我", "", {}, "删除吧"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(replaceAllInText(QString::fromUtf8(c.text), QString::fromUtf8(c.term), QString::fromUtf8(c.replacement),
                               c.options),
              QString::fromUtf8(c.want));
  }
}

TEST(FindEngine, ReplacingOneResult) {
  const FindOptions plain;
  const FindOptions regex{false, false, true};
  struct Case {
    const char* name;
    FindMatch match;
    const char* findText;
    FindOptions options;
    const char* want;
  };
  // The subject is xabab in each row. Only a plain text match uses its stored range: 3-5 gives
  // xab-Z. Ranges of tag and AI results refer to something else, so the first ab, at 1-3, is
  // replaced and gives x-Zab. With b* the stored range 0-0 is passed over for the first b, at 2.
  // Without any occurrence the text comes back unchanged.
  const Case cases[] = {
      {"by position", {"n", "text", 3, 5}, "ab", plain, "xab-Z"},
      {"a tag result replaces the first occurrence, not its positions", {"n", "tag", 0, 2}, "ab", plain, "x-Zab"},
      {"an AI result likewise", {"n", "AI语义(相关)", 0, 5}, "ab", plain, "x-Zab"},
      {"regex: the first non-empty match", {"n", "text", 0, 0}, "b*", regex, "xa-Zab"},
      {"nothing fits", {"n", "tag", 0, 2}, "zz", plain, "xabab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(replaceOneInText(QStringLiteral("xabab"), c.match, QString::fromUtf8(c.findText), QStringLiteral("-Z"),
                               c.options),
              QString::fromUtf8(c.want));
  }
}

// Nested repetition against a subject that almost matches: the backtracking grows
// exponentially with its length.
std::vector<FindCandidate> catastrophic(int topics) {
  // The text ends in b, but an exclamation mark stands between it and the 28 letters a. The
  // pattern therefore tries the ways of splitting the run into a and aa before it gives up.
  std::vector<FindCandidate> out;
  for (int i = 0; i < topics; ++i)
    out.push_back(FindCandidate{QStringLiteral("n%1").arg(i), QString(28, QLatin1Char('a')) + QStringLiteral("!b"), {}});
  return out;
}

TEST(FindEngine, ACatastrophicPatternIsStoppedByTheTimeLimit) {
  hz::base::Lane lane(QStringLiteral("io"), 2);
  const FindOptions regex{false, false, true};
  const FindRun run =
      hz::test::awaitTask(findMatchesAsync(&lane, catastrophic(400), QStringLiteral("(a|aa)+b"), regex, 150), 60000);
  EXPECT_TRUE(run.stopped);
  // A run that was cut off hands out no partial list, so an empty result has to be read together
  // with the stopped flag.
  EXPECT_TRUE(run.matches.empty());
  std::vector<FindMatch> every;
  // The stopped search left nothing to plan from, so one match per topic is made by hand. Planning
  // has to run the pattern on the texts again and meets the same limit.
  for (const FindCandidate& c : catastrophic(400)) every.push_back(FindMatch{c.nodeId, QStringLiteral("text"), 0, 1});
  const ReplacePlan plan = hz::test::awaitTask(
      planReplaceAllAsync(&lane, catastrophic(400), every, QStringLiteral("(a|aa)+b"), QStringLiteral("x"), regex, 150), 60000);
  EXPECT_TRUE(plan.stopped);
  EXPECT_TRUE(plan.changes.empty());
}

TEST(FindEngine, AnOrdinarySearchOffTheUiThreadFinds) {
  hz::base::Lane lane(QStringLiteral("io"), 1);
  MindMapDocument doc = outlineDoc(QStringLiteral("R(甲乙,乙丙,丙丁)"));
  const FindRun run = hz::test::awaitTask(
      findMatchesAsync(&lane, collectFindCandidates(doc, FindScope::wholeMap, {}), QStringLiteral("乙"), {}, 10000));
  EXPECT_FALSE(run.stopped);
  // The hits lie in 甲乙 at 1-2 and in 乙丙 at 0-1; results follow the order of the topics.
  EXPECT_EQ(spans(run), (QStringList{"text:1-2", "text:0-1"}));
  const ReplacePlan plan = hz::test::awaitTask(planReplaceAllAsync(&lane, collectFindCandidates(doc, FindScope::wholeMap, {}),
                                                               run.matches, QStringLiteral("乙"), QStringLiteral("Z"),
                                                               {}, 10000));
  // The root and 丙丁 have no match and so no entry in the plan.
  ASSERT_EQ(plan.changes.size(), 2u);
  // In an outline map a label is both id and text, so the first half of the pair reads the same
  // either way.
  EXPECT_EQ(plan.changes[0], std::make_pair(QStringLiteral("甲乙"), QStringLiteral("甲Z")));
  EXPECT_EQ(plan.changes[1], std::make_pair(QStringLiteral("乙丙"), QStringLiteral("Z丙")));
}

// A search and a replace-all are jobs of the lane they are given: queued behind a held job,
// they wait for it, then answer in full; one whose time ran out in the queue answers stopped
// (and never runs), and a stopped lane answers stopped at once.
TEST(FindEngine, ASearchRunsOnItsLaneAndWaitsWhileTheLaneIsHeld) {
  MindMapDocument doc = outlineDoc(QStringLiteral("R(甲乙,乙丙,丙丁)"));
  const std::vector<FindCandidate> topics = collectFindCandidates(doc, FindScope::wholeMap, {});
  hz::base::Lane lane(QStringLiteral("io"), 1);
  {
    hz::test::HeldLane held(lane);
    // Both results are shared with the coroutine, so neither side depends on the other's lifetime.
    // An empty optional means that the step has not finished yet.
    auto found = std::make_shared<std::optional<FindRun>>();
    auto planned = std::make_shared<std::optional<ReplacePlan>>();
    hz::base::AsyncScope scope;
    // The lambda captures nothing and receives all it needs as parameters. Parameters are copied
    // into the coroutine frame, while captures would stay in the lambda object, a temporary that
    // is gone after this statement although the coroutine is still suspended.
    scope.spawn([](hz::base::Lane* lane, std::vector<FindCandidate> t, std::shared_ptr<std::optional<FindRun>> out,
                   std::shared_ptr<std::optional<ReplacePlan>> plan) -> hz::base::Task<> {
      hz::base::Task<FindRun> searching = findMatchesAsync(lane, t, QStringLiteral("乙"), {}, 600000);
      FindRun run = co_await std::move(searching);
      *out = run;
      // Planning needs the matches of the finished search, so the second job enters the lane only
      // after the first has answered.
      hz::base::Task<ReplacePlan> planning =
          planReplaceAllAsync(lane, t, run.matches, QStringLiteral("乙"), QStringLiteral("Z"), {}, 600000);
      ReplacePlan p = co_await std::move(planning);
      *plan = std::move(p);
    }(&lane, topics, found, planned));
    // Turning the event loop twice gives an answer that came too early the chance to arrive before
    // the check.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(found->has_value()) << "the search waits behind the held job";
    // The release has to come before the wait below, which could not end while the lane is held.
    held.release();
    // The plan is stored last, so once it is there the search result is there too and may be
    // dereferenced.
    ASSERT_TRUE(hz::test::waitUntil([&] { return planned->has_value(); }));
    EXPECT_FALSE((*found)->stopped);
    EXPECT_EQ(spans(**found), (QStringList{"text:1-2", "text:0-1"}));
    EXPECT_FALSE((*planned)->stopped);
    EXPECT_EQ((*planned)->changes.size(), 2u);
  }
  {
    hz::test::HeldLane held(lane);
    // The lane is not released before this wait, so the answer has to come while the job is still
    // queued. A limit of 0 has run out by then.
    const FindRun run = hz::test::awaitTask(findMatchesAsync(&lane, topics, QStringLiteral("乙"), {}, 0));
    EXPECT_TRUE(run.stopped) << "its time ran out while it waited";
    EXPECT_TRUE(run.matches.empty());
  }
  hz::base::Lane stopped(QStringLiteral("io"), 1);
  stopped.stop();
  EXPECT_TRUE(hz::test::awaitTask(findMatchesAsync(&stopped, topics, QStringLiteral("乙"), {}, 600000)).stopped);
  EXPECT_TRUE(hz::test::awaitTask(planReplaceAllAsync(&stopped, topics, {}, QStringLiteral("乙"), QStringLiteral("Z"), {}, 600000)).stopped);
}

TEST(FindEngine, ResultsAreLookedUpAgainAfterTheMapChanged) {
  MindMapDocument doc = outlineDoc(QStringLiteral("R(ab,xab,yab)"));
  FindResults results;
  // Three matches: ab at 0-2, xab at 1-3 and yab at 1-3. The first one becomes current, so the
  // first step forward lands on xab.
  results.setMatches(findMatches(collectFindCandidates(doc, FindScope::wholeMap, {}), QStringLiteral("ab"), {}).matches,
                     false);
  ASSERT_EQ(results.matches().size(), 3u);
  EXPECT_EQ(results.next(doc), QStringLiteral("xab"));
  // The current result's topic is deleted: the result goes and the index stays inside.
  editing::SelectionOwner sel;
  deleteNode(doc, sel, QStringLiteral("xab"));
  // Dropping xab moves yab into its place at index 1, and that is the answer. Stepping on from
  // there as well would skip yab and wrap to ab.
  EXPECT_EQ(results.next(doc), QStringLiteral("yab"));
  EXPECT_EQ(results.matches().size(), 2u);
  // Undo brings back an older map in which a topic's text is shorter than a result's range.
  doc.findNode(QStringLiteral("yab"))->text = QStringLiteral("y");
  // The stored range of yab is 1-3, but its text now has a single character, so that result is
  // dropped although the topic still exists.
  results.revalidate(doc);
  ASSERT_EQ(results.matches().size(), 1u);
  EXPECT_EQ(results.current()->nodeId, QStringLiteral("ab"));
  // With one result left, stepping back wraps onto the same result.
  EXPECT_EQ(results.previous(doc), QStringLiteral("ab"));
  doc = outlineDoc(QStringLiteral("R"));
  // The whole map was exchanged and no result survives, so there is no topic to go to and the
  // index becomes -1.
  EXPECT_EQ(results.next(doc), std::nullopt);
  EXPECT_EQ(results.currentIndex(), -1);
}

TEST(FindEngine, NavigationWrapsAndHighlightWords) {
  MindMapDocument doc = outlineDoc(QStringLiteral("R(Apple,apple pie)"));
  // The tag adds a third match: Apple gives one for its text and one for the tag, apple pie one
  // for its text.
  doc.findNode(QStringLiteral("Apple"))->tags = {QStringLiteral("apple tag")};
  const auto run = findMatches(collectFindCandidates(doc, FindScope::wholeMap, {}), QStringLiteral("apple"), {});
  FindResults results;
  results.setMatches(run.matches, false);
  ASSERT_EQ(results.matches().size(), 3u);
  EXPECT_EQ(results.previous(doc), QStringLiteral("apple pie"));  // from the first to the last
  EXPECT_EQ(results.next(doc), QStringLiteral("Apple"));
  std::vector<FindMatch> withAi = run.matches;
  withAi.push_back(FindMatch{QStringLiteral("apple pie"), QStringLiteral("AI关联词: pie"), 6, 9});
  // Spellings that differ in case are separate words: the term apple, then Apple as it stands in
  // the map. The word pie comes from the added AI match, characters 6 to 9 of its topic.
  EXPECT_EQ(collectHighlightWords(doc, QStringLiteral("apple"), false, withAi), (QStringList{"apple", "Apple", "pie"}));
  // Without matches a pattern yields no words, and a.p itself is not offered for highlighting.
  EXPECT_EQ(collectHighlightWords(doc, QStringLiteral("a.p"), true, {}), QStringList{});
}

TEST(FindEngine, HistoryKeepsEightNewestFirst) {
  QStringList h;
  for (int i = 1; i <= 8; ++i) pushHistory(h, QString::number(i));
  // The entry is trimmed before it is stored, and as the ninth it pushes out the oldest, 1.
  pushHistory(h, QStringLiteral(" 9 "));
  EXPECT_EQ(h, (QStringList{"9", "8", "7", "6", "5", "4", "3", "2"}));
  // An entry that is already known moves to the front instead of appearing twice, so the size
  // stays at eight.
  pushHistory(h, QStringLiteral("5"));
  EXPECT_EQ(h.first(), QStringLiteral("5"));
  EXPECT_EQ(h.size(), 8);
  EXPECT_EQ(h.count(QStringLiteral("5")), 1);
  // Nothing is left after trimming, so the list does not change.
  pushHistory(h, QStringLiteral("  "));
  EXPECT_EQ(h.first(), QStringLiteral("5"));
}

}  // namespace
}  // namespace hz::mindmap
