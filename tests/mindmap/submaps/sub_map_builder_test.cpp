// Sub-map trees built from every form of text: JSON roots, AI answer nodes (also inside think
// blocks and code fences), arrow chains, indented outlines, and texts that give no tree.
#include "base/json.h"
#include "mindmap/submaps/sub_map_builder.h"

#include <gtest/gtest.h>

using namespace hz::mindmap;

namespace {

// The tree as "text(child,child)" with every node; ids left out.
QString shape(const RavelNode& n) {
  // Texts are written unescaped, so a comma or bracket inside a topic looks like structure: the
  // topic ["A","B"] is a single leaf. Keep that in mind when reading a failure.
  QString out = n.text;
  if (n.children.empty()) return out;
  QStringList parts;
  for (const RavelNode& c : n.children) parts << shape(c);
  return out + QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')');
}

struct BuildCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  QString title;
  QString content;
  QString expected;  // kNoTree: none
};

// A marker of its own, because an empty expected string already has a meaning: a kept root whose
// text is empty.
const QString kNoTree = QStringLiteral("<no tree>");

class SubMapBuilderTable : public ::testing::TestWithParam<BuildCase> {};

TEST_P(SubMapBuilderTable, BuildsTheTreeOfEachForm) {
  const BuildCase& c = GetParam();
  int made = 0;
  // Ids come from a counter (n1, n2 and so on), so a run is repeatable. shape() leaves them out;
  // the ids themselves are tested further down.
  const auto tree = buildSubMapWithIds(c.title, c.content, [&made] { return QStringLiteral("n%1").arg(++made); });
  if (c.expected == kNoTree) {
    // The streamed message is evaluated only when the expectation fails, that is when a tree
    // exists, so dereferencing it here is valid.
    EXPECT_FALSE(tree.has_value()) << shape(*tree).toStdString();
    return;
  }
  // Has to be an ASSERT: it leaves the test before the next line dereferences a missing tree.
  ASSERT_TRUE(tree.has_value());
  EXPECT_EQ(shape(*tree), c.expected);
}

// The think block holds an arrow on purpose. If it were not removed before the JSON is read, its
// text would turn into chain steps instead of leaving the fenced node alone.
const QString kThinkFence = QStringLiteral(
    "<think>先想 A -> B\n再想</think>\n```json\n{\"text\":\"缺氧\",\"children\":[{\"text\":\"代偿\"}]}\n```");

// The cases show an order of attempts: usable JSON first, then arrows, then the outline. A built
// tree gets a root of 机制推导: plus the title, with the content below it. So the title 机制推导：A → B → C
// names the root A, and the chain adds A again beneath. A document's root replaces the built one,
// unless it is a lone topic with an arrow in its text, which is split into steps. Broken JSON is
// cut at its arrow too, giving {"text":"A and B" as two steps. Content with nothing left after
// bullets and blanks gives no tree.
INSTANTIATE_TEST_SUITE_P(
    Forms, SubMapBuilderTable,
    ::testing::Values(
        // Arrow chains: the title's first step names the root; every line joins one chain.
        BuildCase{"chain_title_from_first_step", QStringLiteral("机制推导：A → B → C"), QStringLiteral("A → B → C"),
                  QStringLiteral("机制推导: A(A(B(C)))")},
        BuildCase{"all_four_arrows", QStringLiteral("T"), QStringLiteral("a->b=>c⇒d→e"),
                  QStringLiteral("机制推导: T(a(b(c(d(e)))))")},
        BuildCase{"lines_join_one_chain_bullets_removed", QStringLiteral("休克"),
                  QStringLiteral("1. 缺氧 → 代偿\n- 酸中毒"), QStringLiteral("机制推导: 休克(缺氧(代偿(酸中毒)))")},
        BuildCase{"mechanism_prefix_of_a_step_removed", QStringLiteral("X"), QStringLiteral("机制推导：缺血 -> 坏死"),
                  QStringLiteral("机制推导: X(缺血(坏死))")},
        BuildCase{"empty_steps_skipped", QStringLiteral("X"), QStringLiteral("-> A ->  -> B ->"),
                  QStringLiteral("机制推导: X(A(B))")},
        // The title: 15 characters stay, 16 become 核心机制, as do 机制推导 and nothing.
        BuildCase{"first_step_of_15_characters", QStringLiteral("一二三四五六七八九十一二三四五 → 乙"),
                  QStringLiteral("甲"), QStringLiteral("机制推导: 一二三四五六七八九十一二三四五(甲)")},
        BuildCase{"first_step_of_16_characters", QStringLiteral("一二三四五六七八九十一二三四五六 → 乙"),
                  QStringLiteral("甲"), QStringLiteral("机制推导: 核心机制(甲)")},
        BuildCase{"loader_title", QStringLiteral("机制推导"), QStringLiteral("A -> B"),
                  QStringLiteral("机制推导: 核心机制(A(B))")},
        BuildCase{"empty_title", QString(), QStringLiteral("A -> B"), QStringLiteral("机制推导: 核心机制(A(B))")},
        // Outlines: two spaces or one tab a level; bullets and numbering removed.
        BuildCase{"indented_outline", QStringLiteral("T"), QStringLiteral("甲\n  乙\n    丙\n丁"),
                  QStringLiteral("机制推导: T(甲(乙(丙)),丁)")},
        BuildCase{"tabs_count_two_spaces", QStringLiteral("T"), QStringLiteral("- 甲\n\t* 乙\n\t\t3) 丙\n\t• 戊"),
                  QStringLiteral("机制推导: T(甲(乙(丙),戊))")},
        BuildCase{"outline_over_crlf_and_blank_lines", QStringLiteral("T"), QStringLiteral("甲\r\n\r\n  乙\r\n   \n丙"),
                  QStringLiteral("机制推导: T(甲(乙),丙)")},
        BuildCase{"outline_keeps_a_mechanism_prefix", QStringLiteral("T"), QStringLiteral("机制推导：甲"),
                  QStringLiteral("机制推导: T(机制推导：甲)")},
        // JSON: a document's root as it is; an AI node below the built root.
        BuildCase{"document_root_kept", QStringLiteral("T"),
                  QStringLiteral(R"({"rootNode":{"id":"r","text":"根","children":[{"id":"c","text":"子"}]},"layout":"logicDown"})"),
                  QStringLiteral("根(子)")},
        BuildCase{"document_root_without_children_kept", QStringLiteral("T"),
                  QStringLiteral(R"({"rootNode":{"id":"r","text":"独立"}})"), QStringLiteral("独立")},
        BuildCase{"document_root_holding_a_chain", QStringLiteral("T"),
                  QStringLiteral(R"({"rootNode":{"id":"r","text":"A → B"}})"), QStringLiteral("机制推导: T(A(B))")},
        BuildCase{"document_root_with_empty_text_kept", QStringLiteral("T"),
                  QStringLiteral(R"({"rootNode":{"id":"r","text":""}})"), QStringLiteral("")},
        BuildCase{"ai_node_with_children", QStringLiteral("T"),
                  QStringLiteral(R"({"text":"起因","children":[{"text":"路径A","children":[{"text":"结果A"}]},{"title":"路径B"},{"text":" "},7]})"),
                  QStringLiteral("机制推导: T(起因(路径A(结果A),路径B))")},
        BuildCase{"ai_title_when_text_is_null", QStringLiteral("T"), QStringLiteral(R"({"text":null,"title":"机制推导 X"})"),
                  QStringLiteral("机制推导: T(机制推导 X)")},
        BuildCase{"lone_ai_node_only_after_cleaning", QStringLiteral("T"), QStringLiteral("```\n{\"text\":\"单步\"}\n```"),
                  QStringLiteral("机制推导: T(单步)")},
        BuildCase{"think_block_and_json_fence", QStringLiteral("T"), kThinkFence,
                  QStringLiteral("机制推导: T(缺氧(代偿))")},
        // A think block beside a plain chain is read as chain text, its lines included.
        BuildCase{"think_block_and_chain", QStringLiteral("T"), QStringLiteral("<think>想</think>\nA → B"),
                  QStringLiteral("机制推导: T(<think>想</think>(A(B)))")},
        BuildCase{"json_array_is_text", QStringLiteral("T"), QStringLiteral(R"(["A","B"])"),
                  QStringLiteral(R"(机制推导: T(["A","B"]))")},
        BuildCase{"broken_json_is_text", QStringLiteral("T"), QStringLiteral(R"({"text":"A -> B")"),
                  QStringLiteral(R"x(机制推导: T({"text":"A(B")))x")},
        // No tree.
        BuildCase{"chain_without_steps_is_an_outline", QStringLiteral("T"), QStringLiteral("→ -"),
                  QStringLiteral("机制推导: T(→ -)")},
        BuildCase{"empty", QStringLiteral("T"), QString(), kNoTree},
        BuildCase{"blank", QStringLiteral("T"), QStringLiteral(" \n\t\r\n "), kNoTree},
        BuildCase{"only_bullets", QStringLiteral("T"), QStringLiteral("-\n  *\n1."), kNoTree}),
    [](const ::testing::TestParamInfo<BuildCase>& info) { return std::string(info.param.name); });

TEST(SubMapBuilder, NewTopicsGetFreshIdsWhileJsonTopicsKeepTheirs) {
  // Goes through the entry point that takes no id maker, so the ids are the ones the builder makes
  // itself.
  const auto chain = buildSubMapFromContent(QStringLiteral("T"), QStringLiteral("A -> B"));
  ASSERT_TRUE(chain);
  // The chain has one child per level, so these three are the whole tree: the root, A and B.
  QStringList ids{chain->id, chain->children[0].id, chain->children[0].children[0].id};
  for (const QString& id : ids) EXPECT_EQ(id.size(), 36) << id.toStdString();
  // Removing duplicates and still counting three shows that no two topics share an id.
  ids.removeDuplicates();
  EXPECT_EQ(ids.size(), 3);

  // A document's root is taken over with its ids and its bold setting, so a map that is already
  // built loses neither its identity nor its formatting.
  const auto kept = buildSubMapFromContent(
      QStringLiteral("T"), QStringLiteral(R"({"rootNode":{"id":"r","text":"根","isBold":true,"children":[{"id":"c","text":"子"}]}})"));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->id, QStringLiteral("r"));
  EXPECT_EQ(kept->isBold, true);
  EXPECT_EQ(kept->children[0].id, QStringLiteral("c"));
}

TEST(SubMapBuilder, SummaryTextIndentsTwoSpacesPerLevel) {
  // 丁 is back at two spaces, which makes it a sibling of 乙 under 甲 and not a child of 丙.
  const auto tree = buildSubMapFromContent(QStringLiteral("T"), QStringLiteral("甲\n  乙\n    丙\n  丁"));
  ASSERT_TRUE(tree);
  // The first child is used because the root is the added title topic. From there the summary
  // gives back exactly the text the tree was built from, so the two functions agree on two spaces
  // per level.
  EXPECT_EQ(ravelChainToSummaryText(tree->children[0]), QStringLiteral("甲\n  乙\n    丙\n  丁"));
  // The second argument is the starting level and moves every line by the same amount: with 1, the
  // indents 0, 2, 4, 2 become 2, 4, 6, 4.
  EXPECT_EQ(ravelChainToSummaryText(tree->children[0], 1), QStringLiteral("  甲\n    乙\n      丙\n    丁"));
}

}  // namespace
