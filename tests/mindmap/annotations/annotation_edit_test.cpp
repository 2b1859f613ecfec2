/*
 * Exercises the calls that edit a topic's annotation cards: add, store text, drop when empty,
 * remove, clear and move, then the labels and the plain text converter. Most tests put cards on
 * topics of one small document, make a call, and check both its result and what the document holds
 * afterwards. The edit calls report whether anything changed, so several are repeated to show that
 * the second call returns false. Cards are addressed by id, and the topic holding one may be in
 * the root tree or among the floating topics.
 */
#include "mindmap/annotations/annotation_edit.h"
#include "mindmap/annotations/annotation_table_seam.h"

#include <gtest/gtest.h>

namespace hz::mindmap {
namespace {

// Holds three topics in fact: the root, its child "a" and the floating "f". Tests reach the last
// two by index, as rootNode.children[0] and floatingNodes[0], so their order matters. Each call
// returns a fresh document that a test may change freely.
MindMapDocument twoTopics() {
  MindMapDocument doc;
  doc.rootNode = RavelNode(QStringLiteral("root"), QStringLiteral("root"));
  doc.rootNode.children.push_back(RavelNode(QStringLiteral("a"), QStringLiteral("a")));
  RavelNode floating(QStringLiteral("f"), QStringLiteral("f"));
  doc.floatingNodes.push_back(floating);
  return doc;
}

TEST(AnnotationEdit, AddingReusesTheCardOfTheSameKind) {
  struct Case {
    QeltType type;
    bool table;
    bool tableData;
  };
  // The last case asks for a table on a vok card and expects no tableData: among these cases only
  // tesk turns the flag into a table.
  for (const Case& c : {Case{QeltType::vok, false, false}, Case{QeltType::tesk, false, false},
                        Case{QeltType::tesk, true, true}, Case{QeltType::kivrel, false, false},
                        Case{QeltType::ravel, false, false}, Case{QeltType::vok, true, false}}) {
    // A new topic for each case, since a card left by an earlier one could be reused and the first
    // add would then report no change.
    RavelNode n(QStringLiteral("n"), QStringLiteral("n"));
    const AnnotationAdd first = addAnnotation(n, c.type, c.table);
    ASSERT_TRUE(first.changed);
    ASSERT_EQ(n.qeltAnnotations.size(), 1u);
    EXPECT_EQ(n.qeltAnnotations[0].type, c.type);
    EXPECT_EQ(n.qeltAnnotations[0].id, first.annotationId);
    // 36 characters is the length of a UUID written with its hyphens and without braces: 32 digits
    // and 4 hyphens.
    EXPECT_EQ(n.qeltAnnotations[0].id.size(), 36);
    EXPECT_EQ(n.qeltAnnotations[0].tableData.has_value(), c.tableData);
    const AnnotationAdd again = addAnnotation(n, c.type, c.table);
    EXPECT_FALSE(again.changed);
    EXPECT_EQ(again.annotationId, first.annotationId);
    EXPECT_EQ(n.qeltAnnotations.size(), 1u);
  }
  // A summary text and a summary table count apart.
  RavelNode n(QStringLiteral("n"), QStringLiteral("n"));
  addAnnotation(n, QeltType::tesk, true);
  EXPECT_TRUE(addAnnotation(n, QeltType::tesk, false).changed);
  EXPECT_EQ(n.qeltAnnotations.size(), 2u);
  // Compared as exact text, so key order and the explicit nulls count. Each cell is keyed by its
  // column's field, such as field_0.
  EXPECT_EQ(newAnnotationTableJson().toStdString(),
            R"({"columns":[{"title":"对比维度","field":"field_0"},{"title":"对象 A","field":"field_1"},)"
            R"({"title":"对象 B","field":"field_2"}],"rows":[{"field_0":{"value":"特点 1","color":null},)"
            R"("field_1":{"value":"","color":null},"field_2":{"value":"","color":null}},)"
            R"({"field_0":{"value":"特点 2","color":null},"field_1":{"value":"","color":null},)"
            R"("field_2":{"value":"","color":null}}]})");
}

TEST(AnnotationEdit, EmptyCardsGoButTablesAndChipsStay) {
  struct Case {
    QeltType type;
    QString content;
    std::optional<QString> tableData;
    bool removed;
  };
  // Trimming alone would not empty "**  **", as the asterisks would remain. Having tableData set
  // is not enough to keep a tesk card either: the two cases that set it end differently.
  for (const Case& c : {Case{QeltType::vok, "", std::nullopt, true}, Case{QeltType::kivrel, "  \n ", std::nullopt, true},
                        Case{QeltType::tesk, "**  **", std::nullopt, true}, Case{QeltType::tesk, "", QString(), true},
                        Case{QeltType::tesk, "", newAnnotationTableJson(), false},
                        Case{QeltType::ravel, "", std::nullopt, false}, Case{QeltType::vok, "x", std::nullopt, false}}) {
    MindMapDocument doc = twoTopics();
    QeltAnnotation a(QStringLiteral("c"), c.type, c.content);
    a.tableData = c.tableData;
    doc.floatingNodes[0].qeltAnnotations.push_back(a);
    AnnotationPlainText plain;
    // The card is the only one on its topic, so one flag gives both the result and whether the
    // list ends up empty.
    EXPECT_EQ(removeEmptyAnnotation(doc, QStringLiteral("c"), plain), c.removed) << c.content.toStdString();
    EXPECT_EQ(doc.floatingNodes[0].qeltAnnotations.empty(), c.removed);
  }
}

TEST(AnnotationEdit, TextIsStoredInEveryTree) {
  MindMapDocument doc = twoTopics();
  doc.floatingNodes[0].qeltAnnotations.push_back(QeltAnnotation(QStringLiteral("c"), QeltType::vok, "old"));
  EXPECT_TRUE(storeAnnotationText(doc, QStringLiteral("c"), QStringLiteral("new")));
  EXPECT_EQ(doc.floatingNodes[0].qeltAnnotations[0].content, "new");
  EXPECT_FALSE(storeAnnotationText(doc, QStringLiteral("c"), QStringLiteral("new")));
  // Compares addresses: the holder is the topic inside the document, not a copy, so edits through
  // it reach the document. Adding floating topics may move them and invalidate the pointer.
  EXPECT_EQ(findAnnotationHolder(doc, QStringLiteral("c")), &doc.floatingNodes[0]);
}

TEST(AnnotationEdit, RemovingALogicCardTakesItsSubMap) {
  MindMapDocument doc = twoTopics();
  QeltAnnotation chip(QStringLiteral("r"), QeltType::ravel, "");
  chip.subMapId = QStringLiteral("sub-1");
  // The second card has no sub-map and outlives the first removal, which leaves clearAnnotations
  // something to clear below.
  doc.rootNode.children[0].qeltAnnotations = {chip, QeltAnnotation(QStringLiteral("v"), QeltType::vok, "x")};
  doc.subMaps = {{QStringLiteral("sub-1"), QStringLiteral("{}")}, {QStringLiteral("sub-2"), QStringLiteral("{}")}};
  QStringList gone;
  EXPECT_TRUE(removeAnnotation(doc, doc.rootNode.children[0], QStringLiteral("r"), &gone));
  EXPECT_EQ(gone, QStringList{QStringLiteral("sub-1")});
  ASSERT_EQ(doc.subMaps.size(), 1u);
  // sub-2 stays because the removed card did not name it.
  EXPECT_EQ(doc.subMaps[0].first, "sub-2");
  EXPECT_FALSE(removeAnnotation(doc, doc.rootNode.children[0], QStringLiteral("r"), &gone));
  EXPECT_TRUE(clearAnnotations(doc, doc.rootNode.children[0], &gone));
  EXPECT_TRUE(doc.rootNode.children[0].qeltAnnotations.empty());
  EXPECT_FALSE(clearAnnotations(doc, doc.rootNode.children[0], &gone));
}

TEST(AnnotationEdit, MovingACardAppendsItWholeAndMarksItEdited) {
  MindMapDocument doc = twoTopics();
  QeltAnnotation chip(QStringLiteral("r"), QeltType::ravel, "chain");
  chip.subMapId = QStringLiteral("sub-1");
  doc.rootNode.children[0].qeltAnnotations = {chip};
  doc.floatingNodes[0].qeltAnnotations = {QeltAnnotation(QStringLiteral("x"), QeltType::ravel, "")};
  // A move onto the same topic is refused and leaves the card in place, which the next move relies
  // on.
  EXPECT_FALSE(moveAnnotation(doc, QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("r")));
  EXPECT_TRUE(moveAnnotation(doc, QStringLiteral("a"), QStringLiteral("f"), QStringLiteral("r")));
  EXPECT_TRUE(doc.rootNode.children[0].qeltAnnotations.empty());
  // Unlike adding, moving does not merge kinds: the target already has a ravel card and ends with
  // two, the moved one last at index 1.
  ASSERT_EQ(doc.floatingNodes[0].qeltAnnotations.size(), 2u);
  const QeltAnnotation& moved = doc.floatingNodes[0].qeltAnnotations[1];
  EXPECT_EQ(moved.subMapId, QStringLiteral("sub-1"));
  EXPECT_EQ(moved.content, "chain");
  EXPECT_TRUE(moved.isUserEdited);
  // Gone from the source meanwhile: nothing moves.
  EXPECT_FALSE(moveAnnotation(doc, QStringLiteral("a"), QStringLiteral("f"), QStringLiteral("r")));
}

TEST(AnnotationEdit, LabelsAndPlainText) {
  QeltAnnotation v(QStringLiteral("v"), QeltType::vok, "");
  EXPECT_EQ(annotationDeleteLabel(v, true), "衍生关联 (衍)");
  QeltAnnotation t(QStringLiteral("t"), QeltType::tesk, "");
  // The label follows the flag passed in, not the card: this one has no tableData and still gets
  // the table wording.
  EXPECT_EQ(annotationDeleteLabel(t, true), "要点表格 (要)");
  EXPECT_EQ(annotationDeleteLabel(t, false), "要点汇整 (要)");
  EXPECT_EQ(annotationDragLabel(t, true), "要点表格");
  EXPECT_EQ(annotationDragLabel(t, false), "要点汇整");
  AnnotationPlainText plain;
  EXPECT_EQ(plain(QStringLiteral("plain words")), "plain words");
  // Text without markup comes back as it is and takes no entry, so only converted texts count
  // towards the size.
  EXPECT_EQ(plain.size(), 0);
  EXPECT_EQ(plain(QStringLiteral("**bold**")), "bold");
  EXPECT_EQ(plain.size(), 1);
  // Runs kLimit + 2 times with a different text each time. With the entry for "**bold**" that
  // would make kLimit + 3 if nothing were dropped, so the bound below holds only if entries are
  // discarded along the way.
  for (int i = 0; i <= AnnotationPlainText::kLimit + 1; ++i) plain(QStringLiteral("*%1*").arg(i));
  EXPECT_LE(plain.size(), AnnotationPlainText::kLimit + 1);
}

}  // namespace
}  // namespace hz::mindmap
