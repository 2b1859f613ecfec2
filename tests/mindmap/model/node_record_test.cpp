/*
 * Checks the JSON form of a single node in both directions. Reading goes through
 * RavelNode::fromJson, which throws a ReadError with a kind and a path. Writing has two routes,
 * toJsonText for text directly and toJson followed by compactJsonText, and the tests hold both to
 * the same bytes. The one-line helpers read and text keep the cases short, and the samples supply
 * a node with its fields set as well as random trees.
 */
#include "mindmap/map_samples.h"
#include "mindmap/model/ravel_node.h"

#include <gtest/gtest.h>

using namespace hz::mindmap;
using hz::base::Json;

namespace {

// Malformed text already throws inside Json::parse, so a ReadError caught by a test comes from
// reading the node.
RavelNode read(const char* json) { return RavelNode::fromJson(Json::parse(json)); }
QByteArray text(const RavelNode& n) { return n.toJsonText(); }

// Gives the keys in the order the Json value holds them, which is what the fixed-order checks
// compare.
std::vector<std::string> keysOf(const Json& j) {
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  return keys;
}

TEST(NodeRecord, MinimalNodeReadsDefaultsAndWritesExactlyTheAlwaysKeys) {
  const RavelNode n = read(R"({"id":"n1","text":""})");
  EXPECT_TRUE(n.content.isEmpty());
  EXPECT_TRUE(n.isExpanded);
  EXPECT_EQ(n.colorIndex, 0);
  EXPECT_EQ(n.connectorStyle, "bezier");
  EXPECT_FALSE(n.branchLayout);
  EXPECT_FALSE(n.isBold);
  EXPECT_TRUE(n.children.empty() && n.tags.isEmpty() && n.qeltAnnotations.empty());
  EXPECT_EQ(n.position, QPointF(0, 0));
  // customColorValue and appBarTitle are written as null when unset, while other unset fields,
  // such as content and branchLayout, are left out. The position is written as 0.0 even when none
  // was read.
  EXPECT_EQ(text(n), QByteArray(R"({"id":"n1","text":"","isExpanded":true,"colorIndex":0,"customColorValue":null,)"
                                R"("appBarTitle":null,"connectorStyle":"bezier","positionX":0.0,"positionY":0.0,"children":[]})"));
}

TEST(NodeRecord, EveryFieldIsWrittenInTheFixedOrderAndReadBackUnchanged) {
  // A new field has to be set in fullNode and added to this list at its place in the order, or the
  // test does not cover it.
  const RavelNode n = test::fullNode(QStringLiteral("[#0a3f1]"));
  const Json j = n.toJson();
  const std::vector<std::string> expected = {
      "id", "text", "content", "branchLayout", "isExpanded", "colorIndex", "customColorValue", "appBarTitle",
      "connectorStyle", "branchColor", "branchWidth", "fontFamily", "fontSize", "isBold", "isItalic",
      "isStrikethrough", "isUnderline", "textColor", "highlightColor", "textAlign", "lineHeight", "letterSpacing",
      "firstLineIndent", "paragraphSpacing", "isSuperscript", "isSubscript", "shape", "fillColor", "borderColor",
      "borderStyle", "borderWidth", "qeltPosition", "customWidth", "qeltCustomWidth", "qeltCustomHeight",
      "qeltFontSize", "qeltFontFamily", "qeltTextColor", "qeltHighlightColor", "qeltIsBold", "qeltIsItalic",
      "qeltIsUnderline", "qeltIsStrikethrough", "qeltLineHeight", "qeltTextAlign", "positionX", "positionY",
      "hyperlink", "isTodo", "isTodoCompleted", "tags", "imageUrl", "imageHeight", "voiceMemoPath", "equation",
      "children", "pluginData", "qeltAnnotations"};
  EXPECT_EQ(keysOf(j), expected);
  // The value and the text writer agree byte for byte, and so does a read-write round trip.
  EXPECT_EQ(hz::mindmap::compactJsonText(j), text(n));
  // The first round trip stays in memory; the one after it goes through the written text, so it
  // also covers escapes and the printing of numbers.
  EXPECT_EQ(text(RavelNode::fromJson(j)), text(n));
  EXPECT_EQ(text(RavelNode::fromJson(Json::parse(text(n).toStdString()))), text(n));
}

TEST(NodeRecord, ColoursKeepAllThirtyTwoBits) {
  // Opaque colours lie above 2^31.
  const RavelNode n = read(R"({"id":"a","text":"","customColorValue":4294967295,"fillColor":4283200911,)"
                           R"("textColor":-16777216})");
  // 4294967295 is 2^32 - 1, the largest value that fits, with all bits set.
  EXPECT_EQ(*n.customColorValue, 0xFFFFFFFFu);
  EXPECT_EQ(*n.fillColor, 0xFF4C758Fu);
  EXPECT_EQ(*n.textColor, 0xFF000000u);  // a signed value is the same bits
  const Json back = Json::parse(text(n).toStdString());
  EXPECT_EQ(back["customColorValue"].dump(), "4294967295");
  EXPECT_EQ(back["fillColor"].dump(), "4283200911");
  // The signed input is written back unsigned: 2^32 - 16777216 = 4278190080, so the text differs
  // from what was read although the bits are the same.
  EXPECT_EQ(back["textColor"].dump(), "4278190080");
}

struct StrictCase {
  const char* extra;  // members added to {"id":"n","text":"t"}
  ReadError::Kind kind;
  const char* path;
};

TEST(NodeRecord, ValuesOfAnotherTypeAreRefusedWithTheirPath) {
  // Whole-number fields refuse 2.0, although its value is whole. 4294967296 is 2^32, one past the
  // largest colour, and so is out of range rather than of the wrong type. A position is read
  // strictly once both keys are there, so a null positionX fails beside a positionY. Errors in
  // children carry the index at each level of the path.
  const StrictCase cases[] = {
      {R"("colorIndex":2.0)", ReadError::Kind::WrongType, "colorIndex"},
      {R"("firstLineIndent":1.5)", ReadError::Kind::WrongType, "firstLineIndent"},
      {R"("fontSize":"12")", ReadError::Kind::WrongType, "fontSize"},
      {R"("isBold":1)", ReadError::Kind::WrongType, "isBold"},
      {R"("content":7)", ReadError::Kind::WrongType, "content"},
      {R"("customColorValue":4294967296)", ReadError::Kind::OutOfRange, "customColorValue"},
      {R"("customColorValue":"0xFF000000")", ReadError::Kind::WrongType, "customColorValue"},
      {R"("children":{})", ReadError::Kind::WrongType, "children"},
      {R"("children":[1])", ReadError::Kind::NotAnObject, "children[0]"},
      {R"("children":[{"id":"c","text":"","children":[{"id":"d","text":"","colorIndex":2.0}]}])",
       ReadError::Kind::WrongType, "children[0].children[0].colorIndex"},
      {R"("children":[{"id":"c"}])", ReadError::Kind::MissingKey, "children[0].text"},
      {R"("tags":["a",1])", ReadError::Kind::WrongType, "tags[1]"},
      {R"("pluginData":[])", ReadError::Kind::WrongType, "pluginData"},
      {R"("qeltAnnotations":[{"id":"a"},2])", ReadError::Kind::NotAnObject, "qeltAnnotations[1]"},
      {R"("positionX":null,"positionY":1)", ReadError::Kind::WrongType, "positionX"},
      {R"("positionX":1,"positionY":"2")", ReadError::Kind::WrongType, "positionY"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extra);
    try {
      // Builds a full node around the extra member, such as
      // {"id":"n","text":"t","colorIndex":2.0}. Each case thus has its required keys and fails for
      // its own reason only.
      read((std::string(R"({"id":"n","text":"t",)") + c.extra + "}").c_str());
      ADD_FAILURE() << "read did not fail";
    } catch (const ReadError& e) {
      // EXPECT_THROW would show only the type of the exception, so it is caught here to compare
      // its kind and path.
      EXPECT_EQ(e.kind(), c.kind);
      EXPECT_EQ(e.path(), c.path);
    }
  }
  // The three required basics: an id must be there, it must be a string, and the node must be an
  // object.
  EXPECT_THROW(read(R"({"text":"t"})"), ReadError);
  EXPECT_THROW(read(R"({"id":1,"text":"t"})"), ReadError);
  EXPECT_THROW(read(R"(["id"])"), ReadError);
}

TEST(NodeRecord, NullsAbsentKeysAndLenientFieldsGiveTheirDefaults) {
  const RavelNode n = read(R"({"id":"n","text":"t","content":null,"isExpanded":null,"colorIndex":null,)"
                           R"("connectorStyle":null,"isBold":false,"tags":null,"children":null,"pluginData":{},)"
                           R"("qeltTextColor":255.9,"qeltHighlightColor":-1.5,"positionX":5,"unknownKey":[1]})");
  EXPECT_TRUE(n.isExpanded);
  EXPECT_EQ(n.connectorStyle, "bezier");
  // The two qelt colours are read leniently, unlike customColorValue: 255.9 is cut to 255, and
  // -1.5 is cut to -1, whose 32 bits are all set.
  EXPECT_EQ(*n.qeltTextColor, 255u);
  EXPECT_EQ(*n.qeltHighlightColor, 0xFFFFFFFFu);
  EXPECT_EQ(n.position, QPointF(0, 0));  // one coordinate alone is not a position
  ASSERT_TRUE(n.pluginData);
  const Json back = Json::parse(text(n).toStdString());
  // A flag that is false is left out on writing, so an explicit false in the input does not come
  // back.
  EXPECT_FALSE(back.contains("isBold"));
  EXPECT_FALSE(back.contains("pluginData"));  // read, but an empty object is not written
  EXPECT_FALSE(back.contains("unknownKey"));
  // The lone positionX of 5 was dropped on reading, so it is lost on writing as well.
  EXPECT_EQ(back["positionX"].dump(), "0.0");
}

TEST(NodeRecord, BranchLayoutNamesAnyOtherValueAsTreeRight) {
  EXPECT_EQ(read(R"({"id":"n","text":"","branchLayout":"logicDown"})").branchLayout, MindMapLayout::logicDown);
  // Names are matched by case, so "LogicDown" is unknown and falls to treeRight, as numbers and
  // objects do. Only null leaves the branch without a layout of its own.
  EXPECT_EQ(read(R"({"id":"n","text":"","branchLayout":"LogicDown"})").branchLayout, MindMapLayout::treeRight);
  EXPECT_EQ(read(R"({"id":"n","text":"","branchLayout":5})").branchLayout, MindMapLayout::treeRight);
  EXPECT_EQ(read(R"({"id":"n","text":"","branchLayout":{"a":1}})").branchLayout, MindMapLayout::treeRight);
  EXPECT_FALSE(read(R"({"id":"n","text":"","branchLayout":null})").branchLayout);
}

TEST(NodeRecord, FindNodeAndFindParentSearchTheSubtree) {
  RavelNode root(QStringLiteral("r"), QStringLiteral("R"));
  root.children.emplace_back(QStringLiteral("a"), QStringLiteral("A"));
  root.children.emplace_back(QStringLiteral("b"), QStringLiteral("B"));
  root.children[1].children.emplace_back(QStringLiteral("g"), QStringLiteral("G"));
  // The tree is complete before an address is taken; adding children later could move the nodes
  // and leave the pointers dangling.
  EXPECT_EQ(root.findNode(QStringLiteral("g")), &root.children[1].children[0]);
  EXPECT_EQ(root.findNode(QStringLiteral("r")), &root);
  EXPECT_EQ(root.findNode(QStringLiteral("x")), nullptr);
  EXPECT_EQ(root.findParent(QStringLiteral("g")), &root.children[1]);
  EXPECT_EQ(root.findParent(QStringLiteral("a")), &root);
  // The start of the search has no parent within its subtree, so the result is null, the same as
  // for an unknown id.
  EXPECT_EQ(root.findParent(QStringLiteral("r")), nullptr);
}

TEST(NodeRecord, NestingBeyondAnyRealMapIsRefusedNotOverflowed) {
  std::string deep;
  // Each round opens a node and its children array, and the second loop closes them in pairs. That
  // makes 5001 nodes, one inside the other, at about 10,000 levels of JSON.
  for (int i = 0; i < 5000; ++i) deep += R"({"id":"x","text":"","children":[)";
  deep += R"({"id":"x","text":""})";
  for (int i = 0; i < 5000; ++i) deep += "]}";
  try {
    // Json::parse has to get through this depth itself, so that it is the node reader that stops
    // with TooDeep before the recursion exhausts the stack.
    RavelNode::fromJson(Json::parse(deep));
    ADD_FAILURE() << "read did not fail";
  } catch (const ReadError& e) {
    EXPECT_EQ(e.kind(), ReadError::Kind::TooDeep);
  }
}

TEST(NodeRecord, TheTextWriterMatchesTheJsonLibrarysOwnDump) {
  std::mt19937 rng(11);
  for (int i = 0; i < 40; ++i) {
    const MindMapDocument d = test::randomDocument(rng, 30);
    const QByteArray fast = d.toJsonText();
    // This compares the two writers with each other. The next check parses the text and lets the
    // Json library print it, which would show a mistake common to both.
    EXPECT_EQ(compactJsonText(d.toJson()), fast);
    EXPECT_EQ(QByteArray::fromStdString(Json::parse(fast.toStdString()).dump()), fast);
  }
}

// Texts of each kind the writer tells apart: plain ASCII, two- and three-byte characters,
// characters to escape, a pair of surrogates and a lone one, in titles and contents.
TEST(NodeRecord, TheTextWriterWritesEveryKindOfCharacterAsTheJsonLibraryDoes) {
  // 0xD83D is the first half of a surrogate pair, here followed by an ordinary character. UTF-8
  // has no form for it, so both writers have to agree on what they put in its place.
  const QString lone = QString(QChar(0xD83D)) + QStringLiteral("尾");
  // The control characters 0x01 and 0x1F lie at the ends of the range that must be escaped. The
  // last entry has characters around U+0800, where UTF-8 goes from two bytes to three.
  const QStringList texts{QString(),
                          QStringLiteral("plain ascii 123"),
                          QStringLiteral("café ñ ß"),
                          QStringLiteral("心力衰竭的病理生理"),
                          QStringLiteral("混合 mixed é 文本"),
                          QStringLiteral("引号\"与\\反斜杠"),
                          QStringLiteral("行一\n行二\t制表\r"),
                          QString(QChar(0x01)) + QStringLiteral("控制符") + QChar(0x1F),
                          QStringLiteral("表情 😀 符号"),
                          lone,
                          QStringLiteral("ߺ߿ࠀ￿")};
  for (const QString& t : texts) {
    RavelNode n(QStringLiteral("n1"), t);
    // The middle dot takes two bytes in UTF-8, so each text is also met in the middle of a string
    // and beside a character of another length. For the empty text the content is the dot alone.
    n.content = t + QStringLiteral("·") + t;
    EXPECT_EQ(text(n), compactJsonText(n.toJson())) << t.toStdString();
  }
}

}  // namespace
