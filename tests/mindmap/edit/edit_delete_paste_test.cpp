/*
 * Checks the edit functions of a mind map on documents in memory, without any widget: delete, cut,
 * copy, paste, the format painter, colours, connectors and style presets. A document is built from
 * an outline such as R(A(A1),B);F, where brackets hold children and a semicolon starts a floating
 * tree, and the names serve as both ids and texts. The functions change the document and the
 * selection in place and report through an EditOutcome, so a test compares the outline afterwards,
 * the selection and the toast. Copies travel from copy or cut to paste in a NodeClipboard that the
 * test owns.
 */
#include "mindmap/edit_samples.h"

#include "mindmap/edit/edit_delete_cut.h"
#include "mindmap/edit/edit_styling.h"

#include <gtest/gtest.h>

namespace hz::mindmap {
namespace {

using hz::test::outlineDoc;
using hz::test::outlineOf;

// The current topic (alone, unless `ids` are given) with the selected ids.
void select(editing::SelectionOwner& s, const QString& current, const QStringList& ids = {}) {
  // With no ids, a non-empty current becomes the only selected id; with both empty the selection
  // is empty. Given ids are taken as they are, so the caller makes sure that current is among
  // them.
  s.set(ids.isEmpty() && !current.isEmpty() ? QStringList{current} : ids, current);
  // Multi-select starts at two ids; a list of one counts as an ordinary selection.
  s.setMultiSelectMode(ids.size() > 1);
}
// A selection that is ready on construction and can be passed wherever a SelectionOwner is
// expected. Without arguments nothing is selected.
struct Selected : editing::SelectionOwner {
  explicit Selected(const QString& current = {}, const QStringList& ids = {}) { select(*this, current, ids); }
};

// The outlines before and after are written in topic ids.
struct DeleteCase {
  const char* name;
  const char* before;
  const char* target;
  const char* after;
  const char* selectedAfter;
};

TEST(EditDelete, DeleteNodeRemovesSubtreeAndSelectsNeighbour) {
  // The selection goes to the previous sibling, or to the new first one if the first was deleted,
  // then to the parent if no sibling is left, and to the root when a floating top goes. In
  // R(A,B,C), deleting C at index 2 selects B at index 1, and deleting A at index 0 selects B,
  // which has moved to index 0.
  const DeleteCase cases[] = {
      {"only child selects parent", "R(A(A1),B)", "A1", "R(A,B)", "A"},
      {"first of several selects the new first", "R(A,B,C)", "A", "R(B,C)", "B"},
      {"later child selects previous sibling", "R(A,B,C)", "C", "R(A,B)", "B"},
      {"middle child with subtree", "R(A,B(B1(B11)),C)", "B", "R(A,C)", "A"},
      {"floating top falls back to root", "R(A);F(F1)", "F", "R(A)", "R"},
      {"child of floating tree", "R(A);F(F1,F2)", "F2", "R(A);F(F1)", "F1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MindMapDocument doc = outlineDoc(QString::fromUtf8(c.before));
    Selected sel(QString::fromUtf8(c.target));
    const EditOutcome out = deleteNode(doc, sel, QString::fromUtf8(c.target));
    EXPECT_TRUE(out.changed);
    EXPECT_EQ(outlineOf(doc), QString::fromUtf8(c.after));
    EXPECT_EQ(sel.primaryId(), QString::fromUtf8(c.selectedAfter));
    // The list is checked besides the primary id, so a deleted topic cannot stay behind in it.
    EXPECT_EQ(sel.ids(), QStringList{QString::fromUtf8(c.selectedAfter)});
  }
}

TEST(EditDelete, RootAndUnknownTopicsAreLeftAlone) {
  MindMapDocument doc = outlineDoc(QStringLiteral("R(A)"));
  // The serialised text covers more than the outline, so a change to a stored field other than the
  // tree would show as well.
  const QByteArray before = doc.toJsonText();
  for (const QString& id : {QStringLiteral("R"), QStringLiteral("missing")}) {
    Selected sel(QStringLiteral("R"));
    EXPECT_FALSE(deleteNode(doc, sel, id).changed) << id.toStdString();
    // The temporary owner lives until the end of the full expression, so the clipboard exists for
    // the whole call.
    EXPECT_FALSE(cutNode(doc, sel, *std::make_unique<NodeClipboard>(), id).changed);
  }
  EXPECT_EQ(doc.toJsonText(), before);
}

// A map with a relationship line, a frame and a summary reaching into branch A.
MindMapDocument decorated() {
  // Frames and summaries list their id, the parent topic, and the first and last child they span.
  // F1 spans A1 to A2 under A, and S1 spans A21 alone under A2. S1T and S2T are topics owned by
  // their summaries and do not appear in the outline.
  MindMapDocument doc = outlineDoc(QStringLiteral("R(A(A1,A2(A21)),B,C)"));
  doc.connections.push_back(RavelConnection{QStringLiteral("L1"), QStringLiteral("A21"), QStringLiteral("B")});
  doc.connections.push_back(RavelConnection{QStringLiteral("L2"), QStringLiteral("B"), QStringLiteral("C")});
  doc.boundaries.push_back(RavelBoundary{QStringLiteral("F1"), QStringLiteral("A"), QStringLiteral("A1"), QStringLiteral("A2")});
  doc.boundaries.push_back(RavelBoundary{QStringLiteral("F2"), QStringLiteral("R"), QStringLiteral("B"), QStringLiteral("C")});
  doc.summaries.push_back(RavelSummary{QStringLiteral("S1"), QStringLiteral("A2"), QStringLiteral("A21"),
                                       QStringLiteral("A21"), RavelNode(QStringLiteral("S1T"), QStringLiteral("概要"))});
  doc.summaries.push_back(RavelSummary{QStringLiteral("S2"), QStringLiteral("R"), QStringLiteral("B"),
                                       QStringLiteral("C"), RavelNode(QStringLiteral("S2T"), QStringLiteral("概要"))});
  // A line from the surviving map into the summary topic inside A.
  doc.connections.push_back(RavelConnection{QStringLiteral("L3"), QStringLiteral("C"), QStringLiteral("S1T")});
  return doc;
}

// Gathers the ids of lines, frames and summaries in one list; the topics of the summaries are left
// out.
QStringList ids(const MindMapDocument& doc) {
  QStringList out;
  for (const auto& c : doc.connections) out << c.id;
  for (const auto& b : doc.boundaries) out << b.id;
  for (const auto& s : doc.summaries) out << s.id;
  return out;
}

TEST(EditDelete, EveryDeleteFormTakesTheRecordsInsideTheRemovedTopics) {
  struct Case {
    const char* name;
    // Runs one form of delete on a fresh document, so no row sees the effects of another.
    std::function<EditOutcome(MindMapDocument&, editing::SelectionOwner&)> run;
    QStringList left;
  };
  NodeClipboard clip;
  // Deleting A takes L1, which starts at A21, F1 and S1, which hang inside A, and L3, which ends
  // on the topic of S1. Cutting A2 alone takes the same four: F1 ends on A2, and S1 goes with the
  // subtree. What lies wholly among R, B and C stays.
  const Case cases[] = {
      {"single delete", [](MindMapDocument& d, editing::SelectionOwner& s) { return deleteNode(d, s, QStringLiteral("A")); },
       {"L2", "F2", "S2"}},
      {"batch delete",
       [](MindMapDocument& d, editing::SelectionOwner& s) {
         // Replaces the selection made by the loop. With C gone too, L2, F2 and S2 each lose an
         // end, so no record is left.
         select(s, QStringLiteral("C"), {QStringLiteral("A"), QStringLiteral("C")});
         return deleteSelectedNodes(d, s);
       },
       {}},
      {"cut", [&clip](MindMapDocument& d, editing::SelectionOwner& s) { return cutNode(d, s, clip, QStringLiteral("A2")); },
       {"L2", "F2", "S2"}},
      {"delete keeping children", [](MindMapDocument& d, editing::SelectionOwner& s) {
        // Only A2 itself goes and A21 moves up, so the line from A21 and the summary over it keep
        // their topics, and L3 keeps S1T.
        return deleteParentTheme(d, s, QStringLiteral("A2"));
      },
       // The frame ending on A2 goes; the summary over A2's child now hangs on A.
       {"L1", "L2", "F2", "S1", "S2", "L3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MindMapDocument doc = decorated();
    Selected sel(QStringLiteral("A"));
    EXPECT_TRUE(c.run(doc, sel).changed);
    QStringList left = ids(doc);
    QStringList want = c.left;
    // Both lists are sorted because the test is about which records survive, not about their
    // order.
    left.sort();
    want.sort();
    EXPECT_EQ(left, want);
  }
}

TEST(EditDelete, DeleteKeepingChildrenMovesThemIntoPlace) {
  MindMapDocument doc = decorated();
  Selected sel(QStringLiteral("A"));
  // The children take the place of A among its siblings, before B, and the first of them becomes
  // selected.
  deleteParentTheme(doc, sel, QStringLiteral("A"));
  EXPECT_EQ(outlineOf(doc), QStringLiteral("R(A1,A2(A21),B,C)"));
  EXPECT_EQ(sel.primaryId(), QStringLiteral("A1"));
  // The frame over A's children now belongs to R, which holds them.
  ASSERT_EQ(doc.boundaries.size(), 2u);
  EXPECT_EQ(doc.boundaries[0].parentId, QStringLiteral("R"));
  // A new document, but the same selection object, which still holds A1; the topic to delete comes
  // from the id argument.
  MindMapDocument inner = decorated();
  deleteParentTheme(inner, sel, QStringLiteral("A2"));
  EXPECT_EQ(outlineOf(inner), QStringLiteral("R(A(A1,A21),B,C)"));
  ASSERT_FALSE(inner.summaries.empty());
  EXPECT_EQ(inner.summaries[0].parentId, QStringLiteral("A"));  // the summary over A21 follows it
  // B has no children to move up, so the parent is selected. A plain deleteNode would have gone to
  // the previous sibling A, as the table above shows.
  MindMapDocument leaf = outlineDoc(QStringLiteral("R(A,B)"));
  deleteParentTheme(leaf, sel, QStringLiteral("B"));
  EXPECT_EQ(sel.primaryId(), QStringLiteral("R"));
}

TEST(EditDelete, BatchDeleteCountsTopLevelTopicsAndRefusesTheRoot) {
  MindMapDocument doc = outlineDoc(QStringLiteral("R(A(A1),B,C)"));
  // A1 lies inside A, so it goes with A and is not counted: three ids are selected but the toast
  // says two.
  Selected sel(QStringLiteral("A1"), {QStringLiteral("A"), QStringLiteral("A1"), QStringLiteral("C")});
  // The topic being edited is among the deleted, so the editing id has to be cleared as well, or
  // it would name a topic that is gone.
  sel.setEditingId(QStringLiteral("A1"));
  const EditOutcome out = deleteSelectedNodes(doc, sel);
  EXPECT_EQ(out.toast, QStringLiteral("已批量删除 2 个主题"));
  EXPECT_EQ(outlineOf(doc), QStringLiteral("R(B)"));
  EXPECT_EQ(sel.primaryId(), QStringLiteral("R"));
  EXPECT_TRUE(sel.editingId().isEmpty());
  EXPECT_FALSE(sel.multiSelectMode());

  // With the root alone selected nothing can be deleted, and the toast gives the reason.
  Selected rootOnly(QStringLiteral("R"));
  const EditOutcome refused = deleteSelectedNodes(doc, rootOnly);
  EXPECT_FALSE(refused.changed);
  EXPECT_EQ(refused.toast, QStringLiteral("中心主题不可删除"));
}

TEST(EditCut, CuttingSeveralTopicsIsOneChangeWithEveryCopy) {
  MindMapDocument doc = outlineDoc(QStringLiteral("R(A(A1),B,C,D)"));
  NodeClipboard clip;
  Selected sel(QStringLiteral("D"), {QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("D")});
  const EditOutcome out = cutSelectedNodes(doc, sel, clip);
  EXPECT_TRUE(out.changed);
  EXPECT_EQ(out.toast, QStringLiteral("已剪切 3 个节点"));
  // The text for the system clipboard has one line for each topic cut at the top level; A1 travels
  // only inside the copy of A.
  EXPECT_EQ(out.systemClipboardText, QStringLiteral("A\nC\nD"));
  EXPECT_EQ(outlineOf(doc), QStringLiteral("R(B)"));
  ASSERT_EQ(clip.size(), 3);
  // The second argument makes the outline show texts instead of ids. That is needed because the
  // copy has the same texts but, as the next check shows, an id of its own.
  EXPECT_EQ(hz::test::outlineOf(clip.copies()[0], true), QStringLiteral("A(A1)"));
  EXPECT_NE(clip.copies()[0].id, QStringLiteral("A"));
  // Unlike a batch delete, which falls back to the root, a cut leaves nothing selected.
  EXPECT_TRUE(sel.primaryId().isEmpty());
  EXPECT_TRUE(sel.ids().isEmpty());

  // A topic with its own descendant: one top-level topic, cut without a count toast.
  MindMapDocument doc2 = outlineDoc(QStringLiteral("R(A(A1),B)"));
  Selected sel2(QStringLiteral("A1"), {QStringLiteral("A"), QStringLiteral("A1")});
  const EditOutcome one = cutSelectedNodes(doc2, sel2, clip);
  EXPECT_TRUE(one.toast.isEmpty());
  EXPECT_EQ(outlineOf(doc2), QStringLiteral("R(B)"));
  // The clipboard held three copies before; a new cut replaces them instead of adding to them.
  EXPECT_EQ(clip.size(), 1);
}

TEST(EditPaste, PasteUnderTargetPrefersCopiedTopics) {
  struct Case {
    const char* name;
    const char* targetText;  // the target's text before the paste
    bool copyFirst;          // whether topic A was copied to the node clipboard
    // Null means that the system clipboard has no text to offer.
    std::optional<QString> systemText;
    const char* after;       // texts of the root tree afterwards
  };
  // Node copies win over the system text, which the first three rows also supply. Without copies,
  // an empty target takes the text as its own, while a target with text gets one child for each
  // line. From 甲, a blank line and 乙 come two children: line ends and outer blanks are trimmed and
  // empty lines dropped. The copied subtree always lands below the target, even if that is empty.
  const Case cases[] = {
      {"empty target takes the copied subtree", "", true, QStringLiteral("A"), "R(A(A1),(A(A1)))"},
      {"picture-only target takes the copied subtree", "  ", true, QStringLiteral("A"), "R(A(A1),  (A(A1)))"},
      {"target with text takes the subtree", "T", true, QStringLiteral("A"), "R(A(A1),T(A(A1)))"},
      {"no node copies: empty target takes the text", "", false, QStringLiteral(" 外来文字 "), "R(A(A1),外来文字)"},
      {"no node copies: lines become children of the current topic", "T", false,
       QStringLiteral("甲\r\n\n 乙  "), "R(A(A1),T(甲,乙))"},
      {"nothing to paste", "T", false, std::nullopt, "R(A(A1),T)"},
      {"blank lines only", "T", false, QStringLiteral(" \n \r\n"), "R(A(A1),T)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MindMapDocument doc = outlineDoc(QStringLiteral("R(A(A1),T)"));
    // Changes the text only; the id stays T, so the paste can still find the topic.
    doc.rootNode.children[1].text = QString::fromUtf8(c.targetText);
    // Each row gives the target a picture, so a topic whose text is blank still has something to
    // show.
    doc.rootNode.children[1].imageUrl = QStringLiteral("mind_map_images/x.png");
    NodeClipboard clip;
    if (c.copyFirst) copyNode(doc, clip, QStringLiteral("A"));
    Selected sel(QStringLiteral("T"));
    const EditOutcome out = pasteNode(doc, sel, clip, QStringLiteral("T"), c.systemText);
    EXPECT_EQ(outlineOf(doc, true), QString::fromUtf8(c.after));
    // Only the two rows with nothing usable end with the untouched outline, and those must report
    // no change.
    EXPECT_EQ(out.changed, QString::fromUtf8(c.after) != QStringLiteral("R(A(A1),T)"));
    if (c.copyFirst) {
      // A paste appends, so the last child is the pasted topic. The reference is taken after the
      // paste, as adding a child may move the others in memory.
      const RavelNode& pasted = doc.rootNode.children[1].children.back();
      EXPECT_EQ(sel.ids(), QStringList{pasted.id});
      EXPECT_NE(pasted.id, QStringLiteral("A"));
      // The descendants get new ids too, not just the top of the copy.
      EXPECT_NE(pasted.children[0].id, QStringLiteral("A1"));
    }
  }
}

TEST(EditPaste, PastingTwiceGivesTopicsWithDistinctIds) {
  MindMapDocument doc = outlineDoc(QStringLiteral("R(A,B,T)"));
  NodeClipboard clip;
  Selected sel(QStringLiteral("B"), {QStringLiteral("A"), QStringLiteral("B")});
  EXPECT_EQ(copySelectedNodes(doc, sel, clip).toast, QStringLiteral("已复制 2 个节点"));
  const EditOutcome first = pasteNode(doc, sel, clip, QStringLiteral("T"), std::nullopt);
  EXPECT_EQ(first.toast, QStringLiteral("已粘贴 2 个节点"));
  // Uses the same clipboard again, so the ids must be new at each paste; ids fixed at copy time
  // would appear twice in the map.
  pasteNode(doc, sel, clip, QStringLiteral("T"), std::nullopt);
  EXPECT_EQ(outlineOf(doc, true), QStringLiteral("R(A,B,T(A,B,A,B))"));
  QSet<QString> seen;
  std::vector<const RavelNode*> all;
  // Collects pointers into the tree, which hold as long as no topic is added or removed; the loop
  // only reads.
  edit::preOrder(doc.rootNode, all);
  for (const RavelNode* n : all) {
    EXPECT_FALSE(seen.contains(n->id)) << n->id.toStdString();
    seen.insert(n->id);
  }
  const auto& kids = doc.rootNode.children[2].children;
  // Children 0 and 1 came from the first paste, 2 and 3 from the second. The selection is the
  // latest pair, with its last topic as the primary one.
  EXPECT_EQ(sel.ids(), (QStringList{kids[2].id, kids[3].id}));
  EXPECT_EQ(sel.primaryId(), kids[3].id);
}

TEST(EditPaste, ModesShapeTheCopies) {
  MindMapDocument doc = outlineDoc(QStringLiteral("R(S(S1),T)"));
  // References into the vector of children; they stay valid because the pastes below work on a
  // copy of the document.
  RavelNode& s = doc.rootNode.children[0];
  // Mixes three things that the modes treat differently: bold marks, a colour tag and a plain
  // underscore inside a word.
  s.text = QStringLiteral("**粗体** <font color=\"#ff0000\">红</font> a_b");
  s.colorIndex = 3;
  s.customColorValue = 0xff00ff00;
  s.fontSize = 20;
  s.borderColor = 0xff0000ff;
  s.isBold = true;
  RavelNode& t = doc.rootNode.children[1];
  // The fill is the only look given to the target, so seeing it on a pasted topic shows that it
  // came from there.
  t.fillColor = 0xffeeeeee;
  NodeClipboard clip;
  copyNode(doc, clip, QStringLiteral("S"));

  struct Case {
    PasteFormatMode mode;
    QString text;
    int colorIndex;
    std::optional<Argb> custom;
    std::optional<double> fontSize;
    std::optional<Argb> fill;
    std::optional<Argb> border;
    bool bold;
  };
  // keepOriginal takes over the source's text and look. matchCurrent drops the look and takes the
  // fill of the target; from the text it removes the colour tag but leaves the bold marks.
  // plainTextOnly clears the marks from the text, which also turns a_b into ab, and drops colours,
  // border and bold but keeps the font size of 20.
  const Case cases[] = {
      {PasteFormatMode::keepOriginal, s.text, 3, 0xff00ff00, 20, std::nullopt, 0xff0000ff, true},
      {PasteFormatMode::matchCurrent, QStringLiteral("**粗体** 红 a_b"), 0, std::nullopt, std::nullopt, 0xffeeeeee,
       std::nullopt, false},
      {PasteFormatMode::plainTextOnly, QStringLiteral("粗体 红 ab"), 0, std::nullopt, 20, std::nullopt, std::nullopt,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    // Each mode starts from the same document, with nothing pasted under T yet.
    MindMapDocument d = doc;
    Selected sel(QStringLiteral("T"));
    EXPECT_TRUE(pasteWithMode(d, sel, clip, c.mode, std::nullopt).changed);
    const RavelNode& pasted = d.rootNode.children[1].children.back();
    EXPECT_EQ(pasted.text, c.text);
    EXPECT_EQ(pasted.colorIndex, c.colorIndex);
    EXPECT_EQ(pasted.customColorValue, c.custom);
    EXPECT_EQ(pasted.fontSize, c.fontSize);
    EXPECT_EQ(pasted.fillColor, c.fill);
    EXPECT_EQ(pasted.borderColor, c.border);
    EXPECT_EQ(pasted.isBold, c.bold);
    // The descendant follows the same mode.
    if (c.mode == PasteFormatMode::matchCurrent) {
      EXPECT_EQ(pasted.children[0].fillColor, c.fill);
    }
  }
}

TEST(EditPaste, FloatingPasteKeepsRelativeLayout) {
  MindMapDocument doc = outlineDoc(QStringLiteral("R(A,B);F;G"));
  // G lies 200 to the right of F and 100 below it, which is the offset expected in the first case.
  doc.floatingNodes[0].position = {20100, 20050};
  doc.floatingNodes[1].position = {20300, 20150};
  struct Case {
    QStringList copy;
    std::vector<QPointF> want;
  };
  const QPointF p(500, 700);
  // The first copy lands on the paste point and the others keep their distance from it: F at (500,
  // 700) puts G at (700, 800). A and B are not floating and have no such offset, so they are
  // stacked 60 apart.
  const Case cases[] = {
      {{"F", "G"}, {p, p + QPointF(200, 100)}},
      {{"R", "A", "B"}, {p}},  // the root covers its children: one copy
      {{"A", "B"}, {p, p + QPointF(0, 60)}},
  };
  for (const auto& c : cases) {
    MindMapDocument d = doc;
    NodeClipboard clip;
    Selected sel(c.copy.last(), c.copy);
    copySelectedNodes(d, sel, clip);
    pasteFloatingNode(d, sel, clip, p);
    ASSERT_EQ(d.floatingNodes.size(), 2 + c.want.size());
    // F and G hold indexes 0 and 1, so the pasted topics start at 2, in the order they were
    // copied.
    for (size_t i = 0; i < c.want.size(); ++i) EXPECT_EQ(d.floatingNodes[2 + i].position, c.want[i]);
    EXPECT_EQ(sel.ids().size(), static_cast<qsizetype>(c.want.size()));
  }
}

TEST(EditStyling, ArmedPainterSelectsNewTopicsInsteadOfPaintingThem) {
  FormatPainter painter;
  // A painter that is not armed does not paint, even on a tap.
  EXPECT_FALSE(painter.paintsOnSelect(SelectCause::tap));
  Selected sel(QStringLiteral("A"));
  EXPECT_EQ(toggleFormatPainter(painter, sel, false).toast,
            QStringLiteral("格式刷已激活：点击目标节点应用格式 (双击可连续应用)"));
  // Selecting is also what happens after a topic is added or pasted. Only a tap or the start of a
  // drag counts as choosing a target; otherwise a new topic would be painted and a single-use
  // painter spent on it.
  const struct {
    SelectCause cause;
    bool paints;
  } rules[] = {{SelectCause::tap, true},
               {SelectCause::dragStart, true},
               {SelectCause::addedTopic, false},
               {SelectCause::pastedTopic, false},
               {SelectCause::other, false}};
  for (const auto& r : rules) EXPECT_EQ(painter.paintsOnSelect(r.cause), r.paints) << static_cast<int>(r.cause);
}

TEST(EditStyling, PainterCopiesTheNodeLookAndEndsAfterOneUse) {
  MindMapDocument doc = outlineDoc(QStringLiteral("R(A,B,C)"));
  RavelNode& a = doc.rootNode.children[0];
  a.text = QStringLiteral("**源**文字");
  a.fillColor = 0xff112233;
  a.connectorStyle = QStringLiteral("straight");
  RavelNode& b = doc.rootNode.children[1];
  b.fontSize = 30;
  b.text = QStringLiteral("<u>目标</u>");
  b.connectorStyle = QStringLiteral("bracket");
  FormatPainter painter;
  Selected sel(QStringLiteral("A"));
  // The last argument asks for continuous use; false arms the painter for one target.
  toggleFormatPainter(painter, sel, false);
  EXPECT_TRUE(applyFormatPainter(doc, painter, QStringLiteral("B")).changed);
  const RavelNode& painted = doc.rootNode.children[1];
  EXPECT_EQ(painted.fillColor, std::optional<Argb>(0xff112233));
  EXPECT_FALSE(painted.fontSize.has_value());  // the source has none
  // The connector is not part of the look that is copied, so B keeps its bracket although A has a
  // straight one.
  EXPECT_EQ(painted.connectorStyle, QStringLiteral("bracket"));
  // The words of B stay and the formatting round them follows A: the underline goes and the bold
  // marks come.
  EXPECT_EQ(painted.text, QStringLiteral("**目标**"));
  EXPECT_FALSE(painter.active);
  // The first use ended the painter, so this call finds it off and changes nothing.
  EXPECT_FALSE(applyFormatPainter(doc, painter, QStringLiteral("C")).changed);

  // Continuous: stays armed.
  toggleFormatPainter(painter, sel, true);
  applyFormatPainter(doc, painter, QStringLiteral("C"));
  EXPECT_TRUE(painter.active);
  // Toggling an armed painter switches it off instead of arming it again from the selection.
  EXPECT_EQ(toggleFormatPainter(painter, sel, false).toast, QStringLiteral("格式刷已退出"));
  EXPECT_FALSE(painter.active);

  // Escape ends an armed painter and says so; with the painter off it is not consumed.
  EditOutcome escape;
  // The return value says whether there was a painter to cancel, so the caller can pass the key on
  // when it is false.
  EXPECT_FALSE(cancelFormatPainter(painter, &escape));
  toggleFormatPainter(painter, sel, true);
  EXPECT_TRUE(cancelFormatPainter(painter, &escape));
  EXPECT_EQ(escape.toast, QStringLiteral("格式刷已退出"));
  EXPECT_FALSE(painter.paintsOnSelect(SelectCause::tap));
  // Without a selected topic the painter cannot be armed.
  EXPECT_FALSE(toggleFormatPainter(painter, editing::SelectionOwner{}, false).changed);
  EXPECT_FALSE(painter.active);
}

TEST(EditStyling, ColourScopes) {
  struct Case {
    const char* name;
    const char* node;
    ColorScope scope;
    QStringList multi;
    QStringList coloured;
  };
  // Siblings are the children of the same parent. The root and a floating top have no parent, so
  // the scope widens to their whole tree. With several topics selected only those are coloured: A
  // and B, but not A1 or A2, although the scope is subtree.
  const Case cases[] = {
      {"node only", "A", ColorScope::node, {}, {"A"}},
      {"subtree", "A", ColorScope::subtree, {}, {"A", "A1", "A2"}},
      {"siblings", "A1", ColorScope::siblings, {}, {"A1", "A2"}},
      {"siblings of the root is its tree", "R", ColorScope::siblings, {}, {"R", "A", "A1", "A2", "B"}},
      {"siblings of a floating top is its tree", "F", ColorScope::siblings, {}, {"F", "F1"}},
      {"multi-selection ignores the scope", "A", ColorScope::subtree, {"A", "B"}, {"A", "B"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MindMapDocument doc = outlineDoc(QStringLiteral("R(A(A1,A2),B);F(F1)"));
    Selected sel(c.multi.isEmpty() ? QString::fromUtf8(c.node) : c.multi.last(), c.multi);
    applyColorWithScope(doc, sel, QString::fromUtf8(c.node), 4, c.scope);
    // Goes through all the topics, so colouring one too many fails just as colouring one too few
    // does; 0 is the index of an untouched topic.
    for (const char* raw : {"R", "A", "A1", "A2", "B", "F", "F1"}) {
      const QString id = QString::fromUtf8(raw);
      EXPECT_EQ(doc.findNode(id)->colorIndex, c.coloured.contains(id) ? 4 : 0) << raw;
    }
  }
  // A custom colour keeps the palette index; a later palette colour clears the custom one.
  MindMapDocument doc = outlineDoc(QStringLiteral("R(A)"));
  Selected sel(QStringLiteral("A"));
  applyColorWithScope(doc, sel, QStringLiteral("A"), 2, ColorScope::node);
  applyCustomColorWithScope(doc, sel, QStringLiteral("A"), 0xff445566, ColorScope::node);
  EXPECT_EQ(doc.findNode(QStringLiteral("A"))->colorIndex, 2);
  applyColorWithScope(doc, sel, QStringLiteral("A"), 5, ColorScope::node);
  EXPECT_FALSE(doc.findNode(QStringLiteral("A"))->customColorValue.has_value());
}

// A connector or a look the layout cannot show is said, not claimed as done; one the map
// already shows changes nothing.
TEST(EditStyling, ConnectorsALayoutCannotShowAreSaidNotClaimed) {
  // The beginnings of the two notices stop at an open quotation mark; each expected toast adds the
  // connector's name and the closing mark.
  const QString tree = QStringLiteral("树状布局的连线固定为直角折线，换成其他布局后才会显示「");
  const QString logic = QStringLiteral("逻辑图布局的连线固定为括号折线，换成其他布局后才会显示「");
  struct Case {
    const char* name;
    MindMapLayout layout;
    // Null means that A has no layout of its own and follows the map.
    std::optional<MindMapLayout> branchOfA;
    const char* select;  // empty: the whole map
    const char* style;
    QString toast;
    kit::ToastKind kind;
    bool changed;
  };
  // A tree layout shows its own elbows and a logic layout its own brackets, so another style is
  // stored but the toast adds the notice and turns from Success to Normal. For a branch, its own
  // layout decides: A laid out to the right inside a tree map shows the straight line and gets no
  // notice. A new map draws curves already, so asking for them is the one row without a change.
  const Case cases[] = {
      {"straight where it shows", MindMapLayout::right, {}, "", "straight", QStringLiteral("已将连线样式应用至全图"),
       kit::ToastKind::Success, true},
      {"straight in the tree layout", MindMapLayout::treeRight, {}, "", "straight",
       QStringLiteral("已将连线样式应用至全图；") + tree + QStringLiteral("锐角直线 / 几何折线」"), kit::ToastKind::Normal, true},
      {"brackets in a logic layout", MindMapLayout::logicRight, {}, "", "bracket", QStringLiteral("已将连线样式应用至全图"),
       kit::ToastKind::Success, true},
      {"straight in a logic layout", MindMapLayout::logicDown, {}, "", "straight",
       QStringLiteral("已将连线样式应用至全图；") + logic + QStringLiteral("锐角直线 / 几何折线」"), kit::ToastKind::Normal, true},
      {"curves the map already draws", MindMapLayout::right, {}, "", "bezier",
       QStringLiteral("连线已是「平滑贝塞尔曲线」，没有改动"), kit::ToastKind::Normal, false},
      {"a branch laid out as a logic chart", MindMapLayout::right, MindMapLayout::logicRight, "A", "straight",
       QStringLiteral("已应用连接线形态；") + logic + QStringLiteral("锐角直线 / 几何折线」"), kit::ToastKind::Normal, true},
      {"a branch of its own in a tree map", MindMapLayout::treeRight, MindMapLayout::right, "A", "straight",
       QStringLiteral("已应用连接线形态"), kit::ToastKind::Success, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MindMapDocument doc = outlineDoc(QStringLiteral("R(A(A1),B);F"));
    doc.layout = c.layout;
    doc.findNode(QStringLiteral("A"))->branchLayout = c.branchOfA;
    const QString select = QString::fromUtf8(c.select);
    const Selected sel(select);
    // The last argument stands for the whole map, which matches the rows that select nothing.
    const EditOutcome out = applyConnectorStyleToSelected(doc, sel, QString::fromUtf8(c.style), select.isEmpty());
    EXPECT_EQ(out.toast, c.toast);
    EXPECT_EQ(out.toastKind, c.kind);
    EXPECT_EQ(out.changed, c.changed);
  }
  // The gallery's curved rainbow look in the tree layout says its curves wait for another layout.
  const StylePreset flow{QStringLiteral("经典彩虹流线"), QStringLiteral("rounded"), QStringLiteral("bezier"),
                         QStringLiteral("rounded"), true, 0xff2563eb};
  // The same preset in two layouts: the curves show in the second, so the notice is missing there
  // and the toast is a Success.
  for (const MindMapLayout layout : {MindMapLayout::treeRight, MindMapLayout::right}) {
    MindMapDocument doc = outlineDoc(QStringLiteral("R(A(A1),B)"));
    doc.layout = layout;
    // The preset goes to the whole map, so an empty selection is enough.
    const EditOutcome out = applyStylePreset(doc, editing::SelectionOwner{}, flow, true);
    const bool shows = layout == MindMapLayout::right;
    EXPECT_EQ(out.toast, QStringLiteral("已将「经典彩虹流线」风格应用至整图") +
                             (shows ? QString() : QStringLiteral("；") + tree + QStringLiteral("平滑贝塞尔曲线」")));
    EXPECT_EQ(out.toastKind, shows ? kit::ToastKind::Success : kit::ToastKind::Normal);
  }
}

TEST(EditStyling, ShapeConnectorAndPresetToasts) {
  MindMapDocument doc = outlineDoc(QStringLiteral("R(A(A1),B);F"));
  editing::SelectionOwner none;
  // With nothing selected and the whole-map flag off, the tree of the root is changed: A1 turns
  // straight while the floating F keeps its curve.
  EditOutcome out = applyConnectorStyleToSelected(doc, none, QStringLiteral("straight"), false);
  // The map's tree layout draws its own elbows: the toast says so.
  EXPECT_EQ(out.toast, QStringLiteral("已应用连接线形态；树状布局的连线固定为直角折线，换成其他布局后才会显示「锐角直线 / 几何折线」"));
  EXPECT_EQ(doc.findNode(QStringLiteral("A1"))->connectorStyle, QStringLiteral("straight"));
  EXPECT_EQ(doc.findNode(QStringLiteral("F"))->connectorStyle, QStringLiteral("bezier"));
  doc.findNode(QStringLiteral("A"))->shape = QStringLiteral("rect");
  // A null shape clears the stored one instead of setting a default, so the topic has no shape of
  // its own afterwards.
  out = applyShapeToSelected(doc, none, std::nullopt, true);
  EXPECT_EQ(out.toast, QStringLiteral("已重置为默认形状"));
  EXPECT_FALSE(doc.findNode(QStringLiteral("A"))->shape.has_value());

  StylePreset preset{QStringLiteral("清新"), QStringLiteral("ellipse"), QStringLiteral("bracket"),
                     QStringLiteral("rect"), true, 0xff336699};
  Selected onA(QStringLiteral("A"));
  // Applied to the branch of A only, so A1 gets the shape and B does not. The rainbow mode and the
  // theme colour belong to the document as a whole and change all the same.
  out = applyStylePreset(doc, onA, preset, false);
  EXPECT_EQ(out.toast,
            QStringLiteral("已将「清新」风格应用至选中分支；树状布局的连线固定为直角折线，换成其他布局后才会显示「圆弧折线 / 大括号」"));
  EXPECT_TRUE(doc.isRainbowMode);
  EXPECT_EQ(doc.customThemeColor, std::optional<Argb>(0xff336699));
  EXPECT_EQ(doc.findNode(QStringLiteral("A1"))->shape, std::optional<QString>(QStringLiteral("ellipse")));
  EXPECT_FALSE(doc.findNode(QStringLiteral("B"))->shape.has_value());
  out = applyStylePreset(doc, onA, preset, true);
  // The preset has a separate shape for the root: in whole-map mode the root becomes a rect while
  // B, like the other topics, takes the ellipse.
  EXPECT_EQ(doc.rootNode.shape, std::optional<QString>(QStringLiteral("rect")));
  EXPECT_EQ(doc.findNode(QStringLiteral("B"))->shape, std::optional<QString>(QStringLiteral("ellipse")));
}

}  // namespace
}  // namespace hz::mindmap
