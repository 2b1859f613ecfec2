/*
 * Checks how a document is written to JSON, how openDocument turns text of many shapes into a
 * document, and how restoreSnapshot lays a saved state over a current one. The main measure is
 * toJsonText compared byte for byte before and after reading. Most tests go through open, which
 * reports a failure itself, while tests that expect an error call openDocument or restoreSnapshot
 * directly. A ChainBuilder handed to options is held by pointer and must outlive the options made
 * from it.
 */
#include "mindmap/map_samples.h"
#include "mindmap/model/document_reader.h"

#include <gtest/gtest.h>

using namespace hz::mindmap;
using hz::base::Json;

namespace {

// Stands in for the annotation feature's builder: "A -> B -> C" becomes the chain A, B, C.
struct ChainBuilder {
  // One entry for each call, including calls that return nothing, so a test can tell whether the
  // builder ran and under which title.
  QStringList titles;
  std::optional<RavelNode> operator()(const QString& title, const QString& text) {
    titles << title;
    const QStringList steps = text.split(QStringLiteral("->"));
    // Without an arrow, split returns the whole text as one step, and one step is no chain.
    if (steps.size() < 2) return std::nullopt;
    RavelNode root(QStringLiteral("[#00000]"), steps.front().trimmed());
    RavelNode* at = &root;
    for (qsizetype i = 1; i < steps.size(); ++i) {
      // The number is padded to five digits, so step 1 gets "[#00001]" and the front step keeps
      // "[#00000]".
      at->children.emplace_back(QStringLiteral("[#%1]").arg(i, 5, 10, QLatin1Char('0')), steps[i].trimmed());
      // Each node gets one child only, so the vector that holds `at` does not grow again and the
      // pointer stays valid.
      at = &at->children.back();
    }
    return root;
  }
};

// Without a builder, buildSubMap stays unset, which is how a test opens text as if there were no
// annotation feature.
OpenOptions options(ChainBuilder* builder = nullptr) {
  OpenOptions o;
  // Differs from the titles the tests expect on opened documents, so a mix-up between the opener's
  // title and the document's own shows.
  o.title = QStringLiteral("编辑器标题");
  if (builder) o.buildSubMap = [builder](const QString& t, const QString& x) { return (*builder)(t, x); };
  return o;
}

// A failed read is recorded and an empty result returned, so the calling test goes on and its
// later checks may fail as well. ASSERT macros cannot be used here, because they need a function
// that returns void.
OpenedDocument open(const QByteArray& text, const OpenOptions& o = options()) {
  auto r = openDocument(text, o);
  if (!r.ok()) {
    ADD_FAILURE() << "open failed: " << r.error().what();
    return {};
  }
  return std::move(r).value();
}

TEST(DocumentWriter, WritesAllSixteenKeysInOrderAndTheTitleOnTheRoot) {
  MindMapDocument d;
  d.rootNode = RavelNode(QStringLiteral("[#00001]"), QStringLiteral("根"));
  d.title = QStringLiteral("标题");
  // The order check below relies on Json keeping members in the order they were read; a type that
  // sorts its keys would hide the writer's order.
  const Json j = Json::parse(d.toJsonText().toStdString());
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"rootNode", "floatingNodes", "summaries", "boundaries", "connections",
                                            "layout", "rootOffsetX", "rootOffsetY", "passwordHash",
                                            "customThemeColor", "canvasGridStyle", "canvasCustomBgColor",
                                            "isRainbowMode", "appBarTitle", "drawingStrokes", "subMaps"}));
  EXPECT_EQ(j["rootNode"]["appBarTitle"], "标题");
  EXPECT_EQ(j["appBarTitle"], "标题");
  EXPECT_EQ(j["layout"], "treeRight");
  // Compared as text, because 0 and 0.0 are equal as numbers and only the dump shows that a
  // floating value was written.
  EXPECT_EQ(j["rootOffsetX"].dump(), "0.0");
  // Unset optional values are written as null, not left out.
  EXPECT_TRUE(j["passwordHash"].is_null() && j["customThemeColor"].is_null());
  EXPECT_EQ(j["subMaps"], Json::object());
  EXPECT_FALSE(d.toJsonText().contains('\n'));
}

TEST(DocumentWriter, EveryKeySurvivesBothReadersByteForByte) {
  const MindMapDocument d = test::fullDocument();
  const QByteArray text = d.toJsonText();
  const OpenedDocument opened = open(text);
  EXPECT_EQ(opened.shape, OpenedShape::document);
  EXPECT_EQ(opened.document.toJsonText(), text);
  // The size is asserted before the first entry is indexed.
  ASSERT_EQ(opened.document.subMaps.size(), 2u);
  EXPECT_EQ(opened.document.subMaps[0].first, "sub\"1");

  auto restored = restoreSnapshot(text, MindMapDocument{});
  ASSERT_TRUE(restored.ok()) << restored.error().what();
  EXPECT_TRUE(restored->subMaps.empty());  // a snapshot leaves the sub-maps as they are
  MindMapDocument withMaps = restored.value();
  // The snapshot was laid over an empty document and so has no sub-maps. They are put back by hand
  // before the texts can match.
  withMaps.subMaps = d.subMaps;
  EXPECT_EQ(withMaps.toJsonText(), text);

  // The fixed seed makes a failing document come up again on the next run.
  std::mt19937 rng(5);
  for (int i = 0; i < 30; ++i) {
    const QByteArray t = test::randomDocument(rng, 40).toJsonText();
    EXPECT_EQ(open(t).document.toJsonText(), t);
  }
}

TEST(DocumentWriter, NodesAreFoundInEveryTreeOfTheDocument) {
  MindMapDocument d = test::fullDocument();
  // The addresses are compared, not the ids, so the lookup must return the node inside the
  // document and not a copy. The ids ending in "c" are the children that fullNode adds.
  EXPECT_EQ(d.findNode(QStringLiteral("[#00001]c")), &d.rootNode.children[0]);
  EXPECT_EQ(d.findNode(QStringLiteral("[#00002]c")), &d.floatingNodes[0].children[0]);
  EXPECT_EQ(d.findNode(QStringLiteral("s1n")), &d.summaries[0].summaryNode);
  EXPECT_EQ(d.findParent(QStringLiteral("[#00002]c")), &d.floatingNodes[0]);
  // A floating node is the top of its own tree, so it has no parent although findNode would find
  // it.
  EXPECT_EQ(d.findParent(QStringLiteral("[#00002]")), nullptr);
  EXPECT_EQ(d.findNode(QStringLiteral("none")), nullptr);
}

TEST(DocumentReader, OpensAQmindWrapperAndNotesABackup) {
  const QByteArray inner = test::fullDocument().toJsonText();
  // The inner text is spliced in as it stands, so the comparison below covers the map's own bytes
  // and nothing the wrapper adds.
  const QByteArray wrapper = R"({"format":"qmind","version":1,"meta":{"title":"x"},"mindMap":)" + inner + "}";
  const OpenedDocument a = open(wrapper);
  EXPECT_TRUE(a.qmindWrapper);
  EXPECT_FALSE(a.backup);
  EXPECT_EQ(a.document.toJsonText(), inner);
  // No version or meta this time: the format name and mindMap are enough to open the wrapper, and
  // the backup member sets the flag.
  const OpenedDocument b = open(R"({"format":"qmind","mindMap":)" + inner + R"(,"backup":{"payload":""}})");
  EXPECT_TRUE(b.backup);
  // Another format name is not a wrapper: the object has no map keys and becomes an outline.
  EXPECT_EQ(open(R"({"format":"other","mindMap":)" + inner + "}").shape, OpenedShape::markdownOutline);
}

TEST(DocumentReader, ANewEmptyMapOpensWithEveryOtherKeyAtItsDefault) {
  const OpenedDocument o =
      open(R"({"rootNode":{"id":"[#0a3f1]","text":"A"},"floatingNodes":[],"summaries":[],"layout":"treeRight"})");
  // No appBarTitle is given, so the title comes from the root's text.
  EXPECT_EQ(o.document.title, QStringLiteral("A"));
  EXPECT_EQ(o.document.layout, MindMapLayout::treeRight);
  // These are optionals, so the check is that none of them holds a value.
  EXPECT_FALSE(o.document.passwordHash || o.document.customThemeColor || o.document.canvasCustomBgColor);
  EXPECT_EQ(o.document.canvasGridStyle, 0);
  EXPECT_TRUE(o.document.connections.empty() && o.document.drawingStrokes.empty());
}

TEST(DocumentReader, OpensABareTopicWithTheOpenersLayout) {
  const QByteArray bare = R"({"id":"n","text":"Heart","children":[{"id":"c","text":"Valve"}]})";
  OpenedDocument o = open(bare);
  EXPECT_EQ(o.shape, OpenedShape::bareNode);
  EXPECT_EQ(o.document.layout, MindMapLayout::treeRight);
  EXPECT_EQ(o.document.title, QStringLiteral("Heart"));
  ASSERT_EQ(o.document.rootNode.children.size(), 1u);

  OpenOptions down = options();
  // A requested layout replaces the treeRight that a bare node otherwise gets.
  down.requestedLayout = MindMapLayout::down;
  EXPECT_EQ(open(bare, down).document.layout, MindMapLayout::down);
  OpenOptions mechanism = options();
  // The title is the only change from options(), yet the layout becomes logicDown: the opener's
  // title takes part in choosing the default layout.
  mechanism.title = QStringLiteral("心衰机制推导");
  EXPECT_EQ(open(bare, mechanism).document.layout, MindMapLayout::logicDown);
}

TEST(DocumentReader, ALoneArrowChainBecomesALogicSubMap) {
  ChainBuilder builder;
  const OpenedDocument o = open(R"({"id":"n","text":"缺血 -> 坏死 -> 瘢痕"})", options(&builder));
  EXPECT_EQ(o.shape, OpenedShape::arrowChain);
  EXPECT_EQ(o.document.layout, MindMapLayout::logicDown);
  // The builder ran exactly once, and with this fixed title rather than the one set in options().
  EXPECT_EQ(builder.titles, QStringList{QStringLiteral("机制推导")});
  ASSERT_EQ(o.document.rootNode.children.size(), 1u);
  // Three steps make a chain three deep: the first is the root, the second its only child, and
  // this last one the grandchild.
  EXPECT_EQ(o.document.rootNode.children[0].children[0].text, QStringLiteral("瘢痕"));

  // Raw text with an arrow goes to the builder under the fallback title.
  ChainBuilder raw;
  OpenOptions withFallback = options(&raw);
  withFallback.fallbackTitle = QStringLiteral("备用");
  const OpenedDocument r = open("A -> B", withFallback);
  EXPECT_EQ(r.shape, OpenedShape::arrowChain);
  EXPECT_EQ(raw.titles, QStringList{QStringLiteral("备用")});
  // The document takes its title from the chain's first step; the fallback title went only to the
  // builder.
  EXPECT_EQ(r.document.title, QStringLiteral("A"));

  // Without the annotation feature an arrow chain stays what it is.
  EXPECT_EQ(open(R"({"id":"n","text":"A -> B"})").shape, OpenedShape::bareNode);
}

TEST(DocumentReader, TextThatIsNoMapBecomesAMarkdownOutline) {
  OpenOptions o = options();
  o.fallbackTitle = QStringLiteral("备用");
  const OpenedDocument word = open("hello", o);
  EXPECT_EQ(word.shape, OpenedShape::markdownOutline);
  // The outline's root carries the fallback title, and the word itself becomes its child.
  EXPECT_EQ(word.document.rootNode.text, QStringLiteral("备用"));
  ASSERT_EQ(word.document.rootNode.children.size(), 1u);
  EXPECT_EQ(word.document.rootNode.children[0].text, QStringLiteral("hello"));
  EXPECT_EQ(word.document.layout, MindMapLayout::treeRight);
  // A wrapper without mindMap has no map keys at all.
  EXPECT_EQ(open(R"({"format":"qmind","version":"1.0"})", o).shape, OpenedShape::markdownOutline);
  // Valid JSON that is not an object is treated as plain text too.
  EXPECT_EQ(open("[1,2]", o).shape, OpenedShape::markdownOutline);
}

TEST(DocumentReader, AMapThatDoesNotReadIsATypedFailureNeverAnOutline) {
  struct Case {
    QByteArray text;
    ReadError::Kind kind;
    const char* path;
  };
  // A path counts from the outermost object, so a field inside a wrapper starts with "mindMap."
  // and a field of a bare node has no prefix. An empty mindMap has no rootNode and is read as a
  // node itself, which is why the missing key is "mindMap.id". The last row is broken JSON with an
  // arrow in it: it must fail as NotJson instead of becoming a chain or an outline.
  const Case cases[] = {
      {R"({"rootNode":{"id":"r","text":"","children":[{"id":"c","text":"","colorIndex":2.0}]}})",
       ReadError::Kind::WrongType, "rootNode.children[0].colorIndex"},
      {R"({"format":"qmind","mindMap":{"rootNode":{"id":"r","text":"","fontSize":"big"}}})",
       ReadError::Kind::WrongType, "mindMap.rootNode.fontSize"},
      {R"({"format":"qmind","mindMap":"{}"})", ReadError::Kind::NotAnObject, "mindMap"},
      {R"({"format":"qmind","mindMap":{}})", ReadError::Kind::MissingKey, "mindMap.id"},
      {R"({"rootNode":"r"})", ReadError::Kind::NotAnObject, "rootNode"},
      {R"({"rootNode":{"id":"r","text":""},"connections":{}})", ReadError::Kind::WrongType, "connections"},
      {R"({"rootNode":{"id":"r","text":""},"floatingNodes":[{"id":"f"}]})", ReadError::Kind::MissingKey,
       "floatingNodes[0].text"},
      {R"({"rootNode":{"id":"r","text":""},"customThemeColor":1.5})", ReadError::Kind::WrongType,
       "customThemeColor"},
      {R"({"rootNode":{"id":"r","text":""},"summaries":[{"id":"s","parentId":"r","startNodeId":"a","endNodeId":"b"}]})",
       ReadError::Kind::MissingKey, "summaries[0].summaryNode"},
      {R"({"rootNode":{"id":"r","text":""},"drawingStrokes":[1]})", ReadError::Kind::NotAnObject,
       "drawingStrokes[0]"},
      {R"({"id":"n","text":"t","tags":"a"})", ReadError::Kind::WrongType, "tags"},
      {R"({"rootNode":{"id":"r","text":"A -> B"},)", ReadError::Kind::NotJson, ""},
  };
  ChainBuilder builder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    // Called directly, since open would report the expected failure as a test failure.
    const auto r = openDocument(c.text, options(&builder));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), c.kind);
    EXPECT_EQ(r.error().path(), c.path);
  }
  // One builder served all the cases, so an empty list shows that none of them reached it, not
  // even the row with the arrow.
  EXPECT_TRUE(builder.titles.isEmpty());
}

TEST(DocumentReader, ReadsLegacyLayoutsAndLenientDocumentKeys) {
  // The value is pasted in as raw JSON, so a string brings its own quotes and "null" means a JSON
  // null. A null pointer leaves the key out altogether.
  auto layoutOf = [](const char* value, std::optional<MindMapLayout> requested = std::nullopt) {
    OpenOptions o = options();
    o.requestedLayout = requested;
    QByteArray t = R"({"rootNode":{"id":"r","text":"R"})";
    if (value) t += QByteArray(R"(,"layout":)") + value;
    return open(t + "}", o).document.layout;
  };
  // The old names do not map word for word: 树状向右 gives logicRight, while 树状向下 gives treeRight.
  EXPECT_EQ(layoutOf(R"("树状向右")"), MindMapLayout::logicRight);
  EXPECT_EQ(layoutOf(R"("树状向下")"), MindMapLayout::treeRight);
  EXPECT_EQ(layoutOf(R"("逻辑向下")"), MindMapLayout::logicDown);
  EXPECT_EQ(layoutOf(nullptr), MindMapLayout::treeRight);
  // An unknown name falls back to the requested layout, but a JSON null gives logicDown whatever
  // was requested.
  EXPECT_EQ(layoutOf(R"("sideways")", MindMapLayout::up), MindMapLayout::up);
  EXPECT_EQ(layoutOf("null", MindMapLayout::logicRight), MindMapLayout::logicDown);

  // These keys are read leniently: 2.7 is cut to 2, and an object or array of the wrong kind reads
  // as empty. The same mistake in "connections" is an error, as the failure cases show.
  const OpenedDocument o = open(
      R"({"rootNode":{"id":"r","text":""},"canvasGridStyle":2.7,"drawingStrokes":{"a":1},"subMaps":[1],)"
      R"("isRainbowMode":null,"rootOffsetX":4,"connections":[{"id":"c","startNodeId":"a","endNodeId":"b"}]})");
  EXPECT_EQ(o.document.canvasGridStyle, 2);
  EXPECT_TRUE(o.document.drawingStrokes.empty());
  EXPECT_TRUE(o.document.subMaps.empty());
  EXPECT_EQ(o.document.rootOffsetX, 0);  // one offset alone is ignored
  ASSERT_EQ(o.document.connections.size(), 1u);
  const RavelConnection& c = o.document.connections[0];
  // Missing control points get these defaults, 50 above and 50 below, instead of both lying at
  // zero.
  EXPECT_EQ(c.cp1, QPointF(0, -50));
  EXPECT_EQ(c.cp2, QPointF(0, 50));
  EXPECT_EQ(c.strokeWidth, 2.0);
  EXPECT_EQ(c.lineStyle, "dashed");
  EXPECT_FALSE(c.colorValue || c.label);
}

TEST(DocumentReader, TheTitleComesFromTheRootThenTheFallback) {
  OpenOptions o = options();
  o.fallbackTitle = QStringLiteral("备用");
  EXPECT_EQ(open(R"({"rootNode":{"id":"r","text":"R","appBarTitle":"T"}})", o).document.title, QStringLiteral("T"));
  // An empty appBarTitle counts as missing, so the root's text is next in line.
  EXPECT_EQ(open(R"({"rootNode":{"id":"r","text":"R","appBarTitle":""}})", o).document.title, QStringLiteral("R"));
  EXPECT_EQ(open(R"({"rootNode":{"id":"r","text":""}})", o).document.title, QStringLiteral("备用"));
}

TEST(SnapshotReader, AbsentKeysLeaveTheCurrentState) {
  MindMapDocument current;
  // The current state differs from the defaults in each field checked below, so a kept value can
  // be told from a reset one.
  current.canvasGridStyle = 3;
  current.isRainbowMode = true;
  current.passwordHash = QStringLiteral("h");
  current.rootOffsetX = 9;
  current.title = QStringLiteral("当前");
  current.subMaps = {{QStringLiteral("s"), QStringLiteral("{}")}};
  auto r = restoreSnapshot(R"({"rootNode":{"id":"r","text":"R"},"appBarTitle":"快照","subMaps":{"x":"y"}})", current);
  ASSERT_TRUE(r.ok()) << r.error().what();
  EXPECT_EQ(r->canvasGridStyle, 3);
  EXPECT_TRUE(r->isRainbowMode);
  EXPECT_EQ(r->passwordHash, QStringLiteral("h"));
  EXPECT_EQ(r->rootOffsetX, 0);  // a missing pair of offsets is (0, 0) here
  EXPECT_EQ(r->title, QStringLiteral("快照"));
  // The snapshot's own sub-map "x" is ignored and the current "s" stays.
  ASSERT_EQ(r->subMaps.size(), 1u);
  EXPECT_EQ(r->subMaps[0].first, "s");

  // A bare node works as a snapshot as well; the layout passed in is used, and the title comes
  // from the node's appBarTitle.
  auto bare = restoreSnapshot(R"({"id":"r","text":"R","appBarTitle":"根标题"})", current, MindMapLayout::up);
  ASSERT_TRUE(bare.ok());
  EXPECT_EQ(bare->layout, MindMapLayout::up);
  EXPECT_EQ(bare->title, QStringLiteral("根标题"));

  // Unlike openDocument, a snapshot has no outline to fall back on: text that is not JSON is an
  // error.
  EXPECT_EQ(restoreSnapshot("not json", current).error().kind(), ReadError::Kind::NotJson);
  EXPECT_EQ(restoreSnapshot(R"({"rootNode":{"id":"r","text":"","isBold":"y"}})", current).error().path(),
            "rootNode.isBold");
}

}  // namespace
