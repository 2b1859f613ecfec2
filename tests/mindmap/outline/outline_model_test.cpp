// The outline's rows: which topics are listed, at which depth, with which label, star and
// card dots; the topic count; the highlight repainting only the rows concerned.
#include "mindmap/outline/outline_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace hz::mindmap;

namespace {

// Takes the children by value, so that a whole tree can be written as one nested expression;
// passing false for the last argument makes a collapsed topic.
RavelNode outlineTopic(const char* id, const char* text, std::vector<RavelNode> children = {}, bool expanded = true) {
  RavelNode n(QString::fromUtf8(id), QString::fromUtf8(text));
  n.children = std::move(children);
  n.isExpanded = expanded;
  return n;
}

// "id@depth" for every row, in order.
QStringList shape(const std::vector<OutlineRow>& rows) {
  QStringList out;
  for (const OutlineRow& r : rows) out << QStringLiteral("%1@%2").arg(r.id).arg(r.depth);
  return out;
}

}  // namespace

TEST(OutlineRows, ListsShownTopicsAndCountsAll) {
  struct Case {
    const char* name;
    MindMapDocument doc;
    QStringList rows;
    // Kept apart from the rows because the count also covers topics that no row shows.
    int count;
  };
  auto doc = [](RavelNode root, std::vector<RavelNode> floating = {}) {
    MindMapDocument d;
    d.rootNode = std::move(root);
    d.floatingNodes = std::move(floating);
    return d;
  };
  std::vector<Case> cases;
  cases.push_back({"nested tree in pre-order",
                   doc(outlineTopic("r", "根", {outlineTopic("a", "A", {outlineTopic("a1", "A1")}), outlineTopic("b", "B")})),
                   {"r@0", "a@1", "a1@2", "b@1"}, 4});
  // The collapsed topic "a" keeps its own row; only a1 and a2 go. Three rows are left, while the
  // count is r, a, a1, a2 and b, which makes 5.
  cases.push_back({"a collapsed branch hides its descendants but they are counted",
                   doc(outlineTopic("r", "根", {outlineTopic("a", "A", {outlineTopic("a1", "A1"), outlineTopic("a2", "A2")}, false),
                                                outlineTopic("b", "B")})),
                   {"r@0", "a@1", "b@1"}, 5});
  // Free topics do not hang under the root: collapsing it leaves them listed, and their depth
  // starts again at 0, so f1 is at 1. The count is r, a, f, f1 and g.
  cases.push_back({"a collapsed root shows only itself and the free topics",
                   doc(outlineTopic("r", "根", {outlineTopic("a", "A")}, false),
                       {outlineTopic("f", "F", {outlineTopic("f1", "F1")}), outlineTopic("g", "G")}),
                   {"r@0", "f@0", "f1@1", "g@0"}, 5});
  // The count of 2 shows that a summary's topic is left out of the total too, not just out of the
  // rows.
  cases.push_back({"summaries are not listed",
                   [&] {
                     MindMapDocument d = doc(outlineTopic("r", "根", {outlineTopic("a", "A")}));
                     RavelSummary s;
                     s.summaryNode = outlineTopic("s", "概要");
                     d.summaries.push_back(s);
                     return d;
                   }(),
                   {"r@0", "a@1"}, 2});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shape(outlineRows(c.doc)), c.rows);
    EXPECT_EQ(outlineTopicCount(c.doc), c.count);
  }
}

TEST(OutlineRows, LabelStarAndCardDots) {
  MindMapDocument d;
  d.rootNode = outlineTopic("r", "**心脏**", {outlineTopic("empty", ""), outlineTopic("core", "考点"), outlineTopic("cards", "卡")});
  // The three-star tag gives row 2 its star. Row 1 carries the two-star form of the same tag and
  // must stay without one.
  d.rootNode.children[1].tags = {QStringLiteral("重点"), QStringLiteral("⭐⭐⭐ 核心考点")};
  d.rootNode.children[0].tags = {QStringLiteral("⭐⭐ 核心考点")};
  // Four cards are added but a row has dots for three, so the last one, kivrel, must not appear.
  auto& cards = d.rootNode.children[2].qeltAnnotations;
  for (QeltType t : {QeltType::ravel, QeltType::vok, QeltType::tesk, QeltType::kivrel})
    cards.push_back(QeltAnnotation::create(t, QStringLiteral("x")));
  const std::vector<OutlineRow> rows = outlineRows(d);
  // The cases index rows 0 to 3 directly, so a wrong size has to end the test here.
  ASSERT_EQ(rows.size(), 4u);
  struct Case {
    const char* name;
    int row;
    QString label;
    bool star;
    std::vector<QeltType> cards;
    bool root;
  };
  const Case cases[] = {
      {"markup is listed as typed", 0, QStringLiteral("**心脏**"), false, {}, true},
      {"an empty text", 1, QStringLiteral("新节点"), false, {}, false},
      {"the core exam tag", 2, QStringLiteral("考点"), true, {}, false},
      {"the first three cards", 3, QStringLiteral("卡"), false, {QeltType::ravel, QeltType::vok, QeltType::tesk}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const OutlineRow& r = rows[static_cast<size_t>(c.row)];
    EXPECT_EQ(r.label, c.label);
    EXPECT_EQ(r.star, c.star);
    // Only the first cardCount entries are compared; what the remaining slots hold does not
    // matter.
    EXPECT_EQ(std::vector<QeltType>(r.cards.begin(), r.cards.begin() + r.cardCount), c.cards);
    EXPECT_EQ(r.root, c.root);
  }
}

TEST(OutlineModelTest, HighlightRepaintsOnlyTheRowsConcerned) {
  MindMapDocument d;
  // "c" is collapsed and gets its child c1 below, so the model has five topics and four rows, and
  // c1 has no row of its own.
  d.rootNode = outlineTopic("r", "根", {outlineTopic("a", "A"), outlineTopic("b", "B"), outlineTopic("c", "C", {}, false)});
  d.rootNode.children[2].children.push_back(outlineTopic("c1", "C1"));
  OutlineModel model;
  model.refresh(d);
  EXPECT_EQ(model.rowCount(), 4);
  EXPECT_EQ(model.rowOf(QStringLiteral("c1")), -1);
  EXPECT_EQ(model.topicCount(), 5);
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  struct Case {
    const char* select;
    QList<int> repainted;
  };
  // Each step starts from the selection before it. From a to b both rows 1 and 2 change; going to
  // the hidden c1 only clears row 2; from c1 to r only row 0 changes; choosing r again must emit
  // nothing.
  const Case cases[] = {{"a", {1}}, {"b", {1, 2}}, {"c1", {2}}, {"r", {0}}, {"r", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.select);
    changed.clear();
    model.setSelectedId(QString::fromUtf8(c.select));
    QList<int> rows;
    // Reads the top row of each signal, so the expected lists assume one signal for each repainted
    // row.
    for (const auto& args : changed) rows << args[0].value<QModelIndex>().row();
    EXPECT_EQ(rows, c.repainted);
    // The data must agree in every row as well. With c1 selected no row is marked, because no
    // listed row has that id.
    for (int r = 0; r < model.rowCount(); ++r)
      EXPECT_EQ(model.index(r).data(OutlineModel::SelectedRole).toBool(), model.row(r).id == QString::fromUtf8(c.select));
  }
}
