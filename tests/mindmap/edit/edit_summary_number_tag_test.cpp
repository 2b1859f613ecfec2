/*
 * Checks three groups of commands that work on the selected topics: adding a summary over a run of
 * siblings, numbering topic texts, and editing tags. The tests build a document from an outline,
 * select topics through a small helper, run the command, then compare its toast, its changed flag
 * and the document. The toast wording is part of what is checked, so a changed message fails here
 * too. The tag tests also cover an overview built from the whole document, and removal both from
 * one topic and from all of them.
 */
#include "mindmap/edit_samples.h"

#include "mindmap/edit/edit_numbering.h"
#include "mindmap/edit/edit_summaries.h"
#include "mindmap/edit/edit_tags.h"

#include <gtest/gtest.h>

namespace hz::mindmap {
namespace {

using hz::test::outlineDoc;
using hz::test::outlineOf;

// The ids selected in order, the last one current.
struct Picked : editing::SelectionOwner {
  // An empty list gives an empty current id instead of reading last() from an empty list.
  // Multi-select mode is on only for two or more ids.
  explicit Picked(const QStringList& ids) {
    set(ids, ids.isEmpty() ? QString() : ids.last());
    setMultiSelectMode(ids.size() > 1);
  }
};

// R has A…E; A has A1, A2; C has C1; floating F has F1, F2. Summary topic ST (over A…B) has
// children S1, S2.
MindMapDocument summaryMap() {
  MindMapDocument doc = outlineDoc(QStringLiteral("R(A(A1,A2),B,C(C1),D,E);F(F1,F2)"));
  // This summary makes the count start at 1, so a refused command must leave 1 and a successful
  // one 2.
  doc.summaries.push_back(RavelSummary{QStringLiteral("SX"), QStringLiteral("R"), QStringLiteral("A"),
                                       QStringLiteral("B"), hz::test::outlineNode(QStringLiteral("ST(S1,S2)"))});
  return doc;
}

// The run is found by climbing from the selected topics to their nearest common parent and taking
// the children that hold them. A1 and C1 meet at R, so the run is A to C, with B inside it.
TEST(EditSummaries, SelectionsGiveTheirRunOrSayWhyNot) {
  struct Case {
    const char* name;
    QStringList selection;
    const char* parent;  // nullptr: refused
    const char* first;
    const char* last;
    const char* toast;
  };
  // A topic selected with its own descendant serves as the parent: A with A2 gives a run under A
  // that holds just A2. Start and end follow sibling order, so D, B still gives B to D. Only an
  // identical run counts as already there; A to C is accepted although A to B exists.
  const Case cases[] = {
      {"nothing", {}, nullptr, nullptr, nullptr, "请先选中一个或多个需要添加概要的主题"},
      {"root alone", {"R"}, nullptr, nullptr, nullptr, "中心主题无法单独添加概要，请选择子主题"},
      {"floating root alone", {"F"}, nullptr, nullptr, nullptr, "未找到该主题的父级结构"},
      {"summary topic alone", {"ST"}, nullptr, nullptr, nullptr, "未找到该主题的父级结构"},
      {"one topic", {"C"}, "R", "C", "C", ""},
      {"siblings in any order", {"D", "B"}, "R", "B", "D", ""},
      {"grandchildren of two branches", {"A1", "C1"}, "R", "A", "C", ""},
      {"a topic with its own descendant", {"A", "A2"}, "A", "A2", "A2", ""},
      {"two trees", {"B", "F1"}, nullptr, nullptr, nullptr, "不能跨越不同的浮动主题树创建概要"},
      {"children of a summary topic", {"S2", "S1"}, "ST", "S1", "S2", ""},
      {"already there", {"A", "B"}, nullptr, nullptr, nullptr, "当前选区已存在概要"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MindMapDocument doc = summaryMap();
    Picked sel(c.selection);
    QString topic;
    const EditOutcome out = addSummaryForSelection(doc, sel, false, &topic);
    EXPECT_EQ(out.toast, QString::fromUtf8(c.toast));
    EXPECT_EQ(out.changed, c.parent != nullptr);
    // Refused cases stop here, since first and last are null for them and no new summary can be
    // inspected.
    if (!c.parent) {
      EXPECT_EQ(doc.summaries.size(), 1u);
      continue;
    }
    ASSERT_EQ(doc.summaries.size(), 2u);
    // The reference points into the vector, so nothing may be added to doc.summaries while it is
    // in use.
    const RavelSummary& s = doc.summaries.back();
    EXPECT_EQ(s.parentId, QString::fromUtf8(c.parent));
    EXPECT_EQ(s.startNodeId, QString::fromUtf8(c.first));
    EXPECT_EQ(s.endNodeId, QString::fromUtf8(c.last));
    EXPECT_EQ(s.summaryNode.text, QStringLiteral("概要"));
    // The summary and its topic need different ids, because the selection and the output argument
    // below refer to the topic and not to the summary.
    EXPECT_NE(s.summaryNode.id, s.id);
    EXPECT_EQ(sel.ids(), QStringList{s.summaryNode.id});
    EXPECT_EQ(topic, s.summaryNode.id);
  }
}

TEST(EditSummaries, ReadOnlyDoesNothingAndOverlappingRunsAreAllowed) {
  MindMapDocument doc = summaryMap();
  Picked sel({"C", "D"});
  // Read-only mode is silent: it gives no toast, unlike the refusals above, which explain
  // themselves.
  EXPECT_EQ(addSummaryForSelection(doc, sel, true).toast, QString());
  EXPECT_EQ(doc.summaries.size(), 1u);
  EXPECT_TRUE(addSummaryForSelection(doc, sel, false).changed);
  // B to D shares B with the first summary and C, D with the second, yet it is accepted.
  Picked again({"B", "D"});
  EXPECT_TRUE(addSummaryForSelection(doc, again, false).changed);
  EXPECT_EQ(doc.summaries.size(), 3u);
}

TEST(EditNumbering, NumberFormsAndTheirFallbacks) {
  // Each form has its own limit before it falls back: Chinese numerals stop at 99, letters at 26
  // and circled digits at 20. Beyond that come plain digits, or digits in brackets for the circled
  // form. Ten is written 十 and eleven 十一, without a leading 一.
  const struct {
    int n;
    const char* chinese;
    const char* alpha;
    const char* circle;
  } rows[] = {
      {1, "一", "A", "①"},      {10, "十", "J", "⑩"},        {11, "十一", "K", "⑪"},
      {20, "二十", "T", "⑳"},   {21, "二十一", "U", "(21)"}, {26, "二十六", "Z", "(26)"},
      {27, "二十七", "27", "(27)"}, {99, "九十九", "99", "(99)"}, {100, "100", "100", "(100)"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(toChineseNumber(r.n), QString::fromUtf8(r.chinese)) << r.n;
    EXPECT_EQ(toAlpha(r.n), QString::fromUtf8(r.alpha)) << r.n;
    EXPECT_EQ(toCircleNumber(r.n), QString::fromUtf8(r.circle)) << r.n;
  }
}

TEST(EditNumbering, PrefixesAreReplacedNotStacked) {
  // One call takes off one prefix, so "1. 2. 标题" keeps its "2.", while "1.2.3" counts as a single
  // prefix. A number with no separator, as in "2024年", is text. A leading font tag is stepped over
  // and the number goes inside it, but bold marks are not, so "**1. 粗体**" gets a second number in
  // front.
  const struct {
    const char* before;
    const char* key;
    int n;
    const char* after;
  } rows[] = {
      {"3. 苹果", "arabic_paren", 1, "（1）苹果"},
      {"（1）苹果", "circle", 1, "① 苹果"},
      {"1.2.3 标题", "arabic_dot", 1, "1. 标题"},
      {"标题", "chinese_dun", 11, "十一、标题"},
      {"标题", "chinese_dun", 20, "二十、标题"},
      {"标题", "chinese_dun", 100, "100、标题"},
      {"标题", "circle", 21, "(21) 标题"},
      {"标题", "alpha_dot", 27, "27. 标题"},
      {"2、标题", "arabic_dun", 5, "5、标题"},
      {"（二）标题", "clear", 0, "标题"},
      {"【3】标题", "clear", 0, "标题"},
      {"[四]标题", "clear", 0, "标题"},
      {"[12] 标题", "clear", 0, "标题"},
      {"【十】标题", "clear", 0, "标题"},
      {"十二、标题", "clear", 0, "标题"},
      {"(b) 标题", "clear", 0, "标题"},
      {"b、标题", "clear", 0, "标题"},
      {"⑤ 标题", "clear", 0, "标题"},
      {"- 标题", "clear", 0, "标题"},
      {"+\u3000标题", "clear", 0, "标题"},
      {"1. 2. 标题", "clear", 0, "2. 标题"},
      {"  标题 ", "clear", 0, "标题 "},
      {"2024年", "clear", 0, "2024年"},
      {"**1. 粗体**", "arabic_dot", 2, "2. **1. 粗体**"},
      {"<font color=\"#ff0000\">3. 红</font>", "circle", 2, "<font color=\"#ff0000\">② 红</font>"},
  };
  for (const auto& r : rows) {
    const auto style = numberingStyleForKey(QString::fromUtf8(r.key));
    // The check must come before the dereference below; it ends the whole test at the first
    // unknown key.
    ASSERT_TRUE(style.has_value()) << r.key;
    EXPECT_EQ(applyPrefixToNodeText(QString::fromUtf8(r.before), *style, r.n), QString::fromUtf8(r.after))
        << r.before << " / " << r.key;
  }
}

TEST(EditNumbering, EveryWrittenPrefixIsRecognised) {
  for (const auto& info : numberingStyles()) {
    // Clear writes no prefix, so the check that the text has changed would fail for it.
    if (info.style == NumberingStyle::clear) continue;
    // The values sit on both sides of the points where a form changes: 9 and 10, 20 and 21, 26 and
    // 27, 99 and 100. Fallback forms must be recognised too, or numbering again would stack
    // prefixes.
    for (int n : {1, 9, 10, 11, 20, 21, 26, 27, 99, 100, 120}) {
      const QString numbered = applyPrefixToNodeText(QStringLiteral("主题"), info.style, n);
      EXPECT_NE(numbered, QStringLiteral("主题"));
      EXPECT_EQ(stripNumberingPrefix(numbered), QStringLiteral("主题")) << info.key << " " << n;
    }
  }
}

TEST(EditNumbering, BatchOrderFollowsTheMainTreeThenTheSelection) {
  MindMapDocument doc = outlineDoc(QStringLiteral("R(A(A1),B);F"));
  // F is picked first and R last, the reverse of the expected numbers, so a result that merely
  // follows the selection would fail.
  Picked sel({"F", "B", "A1", "R"});
  const EditOutcome out = applyBatchNumbering(doc, sel, NumberingStyle::arabicDun);
  EXPECT_TRUE(out.changed);
  EXPECT_EQ(out.toast, QStringLiteral("已为 4 个主题应用「1、2、3、」编号"));
  // A is not selected, so it gets no number and uses none up: R is 1, A1 is 2, B is 3 and F,
  // outside the main tree, is 4.
  EXPECT_EQ(outlineOf(doc, true), QStringLiteral("1、R(A(2、A1),3、B);4、F"));
  const EditOutcome cleared = applyBatchNumbering(doc, sel, NumberingStyle::clear);
  EXPECT_EQ(cleared.toast, QStringLiteral("已清除 4 个主题的编号"));
  EXPECT_EQ(outlineOf(doc, true), QStringLiteral("R(A(A1),B);F"));
  editing::SelectionOwner none;
  // An empty selection gives no message at all, rather than one that reports zero topics.
  EXPECT_EQ(applyBatchNumbering(doc, none, NumberingStyle::circle).toast, QString());
}

TEST(EditTags, EditorListAndHistory) {
  TagEditList list{{QStringLiteral("a")}};
  const struct {
    const char* input;
    // The return value tells the caller whether to empty the input box. A duplicate adds nothing
    // but still clears it, while blank input does not. Tags are trimmed and compared with regard
    // to case, so "A" is kept beside "a".
    bool clears;
    QStringList after;
  } steps[] = {
      {"  b  ", true, {"a", "b"}},
      {"   ", false, {"a", "b"}},
      {"a", true, {"a", "b"}},
      {"A", true, {"a", "b", "A"}},
  };
  for (const auto& s : steps) {
    EXPECT_EQ(list.addTag(QString::fromUtf8(s.input)), s.clears) << s.input;
    EXPECT_EQ(list.tags, s.after) << s.input;
  }
  // Toggling takes out a tag that is present and appends one that is not, so a, b, A becomes b, A
  // and then b, A, c.
  list.toggleTag(QStringLiteral("a"));
  list.toggleTag(QStringLiteral("c"));
  EXPECT_EQ(list.tags, (QStringList{"b", "A", "c"}));

  MindMapDocument doc = outlineDoc(QStringLiteral("R(A,B);F(F1)"));
  // The tags are set in the reverse of the expected order, which shows that the result follows the
  // tree: A, then B, then the floating branch. The padded tag comes out trimmed, and the second 甲
  // is dropped.
  doc.findNode(QStringLiteral("F1"))->tags = {QStringLiteral("浮")};
  doc.findNode(QStringLiteral("B"))->tags = {QStringLiteral(" 考点 "), QStringLiteral("甲")};
  doc.findNode(QStringLiteral("A"))->tags = {QStringLiteral("甲")};
  EXPECT_EQ(collectAllHistoryTags(doc), (QStringList{"甲", "考点", "浮"}));
}

TEST(EditTags, SavingTheEditorRemembersOnlyNewTags) {
  MindMapDocument doc = outlineDoc(QStringLiteral("R(A)"));
  doc.findNode(QStringLiteral("A"))->tags = {QStringLiteral("A"), QStringLiteral("B")};
  QStringList last{QStringLiteral("old")};
  // Only C is new compared with the topic's old tags A, B, so it replaces "old" in the remembered
  // list, and B is left out.
  EXPECT_TRUE(applyTagEditResult(doc, QStringLiteral("A"), {"B", "C"}, last).changed);
  EXPECT_EQ(last, QStringList{"C"});
  // This save only removes a tag. It counts as a change, but with nothing new the remembered list
  // stays as it was.
  EXPECT_TRUE(applyTagEditResult(doc, QStringLiteral("A"), {"B"}, last).changed);
  EXPECT_EQ(last, QStringList{"C"});
  EXPECT_FALSE(applyTagEditResult(doc, QStringLiteral("A"), {"B"}, last).changed);
  applyTagEditResult(doc, QStringLiteral("A"), {}, last);
  // A topic without tags leaves the key out of its JSON instead of writing an empty array.
  EXPECT_FALSE(doc.findNode(QStringLiteral("A"))->toJson().contains("tags"));
}

TEST(EditTags, ApplyingTheLastAddedTags) {
  struct Case {
    const char* name;
    QStringList last;
    QString editing;
    const char* toast;
    bool changed;
    QStringList aTags, bTags;
  };
  // The toast names the whole remembered list even if some topics had part of it: A lacks only y,
  // yet the message says x、y. While a topic is being edited it alone gets the tags, and the
  // selected A and B are left as they are.
  const Case cases[] = {
      {"nothing recorded", {}, {}, "还没有加过标签，先用标签对话框加一次", false, {"x"}, {}},
      {"missing ones added", {"x", "y"}, {}, "已添加标签：x、y", true, {"x", "y"}, {"x", "y"}},
      {"all present", {"x"}, {}, "选中主题已有这些标签", false, {"x"}, {}},
      {"only the edited topic", {"z"}, QStringLiteral("C"), "已添加标签：z", true, {"x"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MindMapDocument doc = outlineDoc(QStringLiteral("R(A,B,C)"));
    doc.findNode(QStringLiteral("A"))->tags = {QStringLiteral("x")};
    // The name is compared as std::string because two char pointers would compare addresses. This
    // case selects A alone, since B has no tags and would make the command add one.
    Picked sel(c.name == std::string("all present") ? QStringList{"A"} : QStringList{"A", "B"});
    sel.setEditingId(c.editing);
    const EditOutcome out = applyLastAddedTags(doc, sel, c.last);
    EXPECT_EQ(out.toast, QString::fromUtf8(c.toast));
    EXPECT_EQ(out.changed, c.changed);
    EXPECT_EQ(doc.findNode(QStringLiteral("A"))->tags, c.aTags);
    EXPECT_EQ(doc.findNode(QStringLiteral("B"))->tags, c.bTags);
    if (!c.editing.isEmpty()) {
      EXPECT_EQ(doc.findNode(c.editing)->tags, c.last);
    }
  }
}

// R carries 考点; A (bold text) carries 考点 twice; A1 carries " 考点 " and 其他; floating F
// (empty text) and its child F1 carry 浮.
MindMapDocument taggedMap() {
  MindMapDocument doc = outlineDoc(QStringLiteral("R(A(A1),B);F(F1)"));
  doc.findNode(QStringLiteral("R"))->tags = {QStringLiteral("考点")};
  // The pointer stays valid because only fields are changed while it is in use, not the tree.
  RavelNode* a = doc.findNode(QStringLiteral("A"));
  a->text = QStringLiteral("**加粗**<u>下划</u>");
  a->tags = {QStringLiteral("考点"), QStringLiteral("考点")};
  doc.findNode(QStringLiteral("A1"))->tags = {QStringLiteral(" 考点 "), QStringLiteral("其他")};
  // The markup holds no visible text, so this topic counts as blank and shows up as the
  // placeholder in its child's path.
  doc.findNode(QStringLiteral("F"))->text = QStringLiteral("<font color=\"red\"></font>");
  doc.findNode(QStringLiteral("F"))->tags = {QStringLiteral("浮")};
  doc.findNode(QStringLiteral("F1"))->tags = {QStringLiteral("浮")};
  return doc;
}

TEST(EditTags, OverviewListsTrimmedTagsWithPaths) {
  // The document is a temporary that is gone after this statement, so the overview must hold its
  // own copies of tags and paths.
  const TagOverview ov = buildTagOverview(taggedMap());
  EXPECT_EQ(ov.tagCount(), 3);
  // Entries are counted, not topics: 考点 has 4 (one on R, two on A, one on A1), 其他 has 1 and 浮 has
  // 2, which makes 7.
  EXPECT_EQ(ov.occurrenceCount(), 7);
  const auto* exam = ov.find(QStringLiteral("考点"));
  ASSERT_NE(exam, nullptr);
  ASSERT_EQ(exam->size(), 4u);
  // A path lists the ancestors without the topic itself, so the root's is empty. Markup is removed
  // from the names, as the entry for A1 shows.
  EXPECT_EQ((*exam)[0].path, QString());
  EXPECT_EQ((*exam)[1].path, QStringLiteral("R"));
  EXPECT_EQ((*exam)[3].path, QStringLiteral("R \u203a 加粗下划"));
  const auto* floating = ov.find(QStringLiteral("浮"));
  ASSERT_NE(floating, nullptr);
  EXPECT_EQ((*floating)[0].path, QStringLiteral("[自由主题]"));
  EXPECT_EQ((*floating)[1].path, QStringLiteral("[自由主题] \u203a (空白主题)"));
  EXPECT_EQ(ov.filtered(QStringLiteral("考")), QStringList{"考点"});
  EXPECT_TRUE(ov.filtered(QStringLiteral("none")).isEmpty());
  EXPECT_EQ(deleteTagConfirmText(ov, QStringLiteral("考点")),
            QStringLiteral("确定要从全图中彻底删除「考点」标签吗？\n将从当前 4 个主题节点中移除此标签。"));
  // A selected tag that no longer exists is replaced by one that does; a tag still listed is kept.
  EXPECT_EQ(ov.repairSelection(QStringLiteral("gone")), QStringLiteral("考点"));
  EXPECT_EQ(ov.repairSelection(QStringLiteral("浮")), QStringLiteral("浮"));
}

TEST(EditTags, RemovingFromOneTopicTakesExactlyOneEntry) {
  MindMapDocument doc = taggedMap();
  const EditOutcome out = removeTagFromNode(doc, QStringLiteral("A"), QStringLiteral("考点"));
  EXPECT_TRUE(out.changed);
  EXPECT_EQ(out.toast, QStringLiteral("已从此主题移除「考点」标签"));
  // A carried the tag twice, so one copy must be left after a single removal.
  EXPECT_EQ(doc.findNode(QStringLiteral("A"))->tags, QStringList{"考点"});
  // The padded entry is listed under the trimmed tag, so it can be removed from there.
  removeTagFromNode(doc, QStringLiteral("A1"), QStringLiteral("考点"));
  EXPECT_EQ(doc.findNode(QStringLiteral("A1"))->tags, QStringList{"其他"});
  // B never had the tag, so the command reports no change.
  EXPECT_FALSE(removeTagFromNode(doc, QStringLiteral("B"), QStringLiteral("考点")).changed);
}

TEST(EditTags, GlobalDeletionLeavesNoEntryBehind) {
  MindMapDocument doc = taggedMap();
  const EditOutcome out = deleteTagGlobally(doc, QStringLiteral("考点"));
  EXPECT_TRUE(out.changed);
  EXPECT_EQ(out.toast, QStringLiteral("已从全图中彻底删除「考点」标签"));
  const TagOverview after = buildTagOverview(doc);
  EXPECT_EQ(after.find(QStringLiteral("考点")), nullptr);
  // Of the 7 entries the 4 for 考点 are gone, including both on A and the padded one on A1, which
  // leaves 其他 once and 浮 twice.
  EXPECT_EQ(after.occurrenceCount(), 3);
  EXPECT_EQ(doc.findNode(QStringLiteral("A1"))->tags, QStringList{"其他"});
}

}  // namespace
}  // namespace hz::mindmap
