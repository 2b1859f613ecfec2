/*
 * Checks two ways from Markdown to a node tree, and the cleaning of titles and contents.
 * RavelNode::fromMarkdown makes a node of each line that has text, while parseMarkdownToRavelNode
 * makes nodes of headings only and keeps the other lines as content. shape flattens a tree to one
 * string, so a case can state its expected tree in a line.
 */
#include "mindmap/model/mind_map_text_utils.h"
#include "mindmap/model/ravel_node.h"

#include <QRegularExpression>
#include <QUuid>

#include <gtest/gtest.h>

using namespace hz::mindmap;

namespace {

// The tree as "text(child,child(grandchild))".
QString shape(const RavelNode& n) {
  QString s = n.text;
  if (n.children.empty()) return s;
  s += QLatin1Char('(');
  // Texts are not escaped, so cases should avoid commas and brackets in titles.
  for (size_t i = 0; i < n.children.size(); ++i) s += (i ? QStringLiteral(",") : QString()) + shape(n.children[i]);
  return s + QLatin1Char(')');
}

TEST(MarkdownOutline, BuildsTreesFromHeadingsAndBullets) {
  struct Case {
    const char* markdown;
    const char* tree;
  };
  // A leading level-one heading replaces the root "T"; a deeper one goes below it. A second
  // level-one heading hangs under the one before it, so three in a row give A(B(C)). Markers count
  // only at the start of a line: an indented "- b" keeps its dash.
  const Case cases[] = {
      {"", "T"},
      {"  \n\t\n", "T"},
      {"# A\n## B\n- c\n## D", "A(B(c),D)"},
      {"# A\n# B\n# C", "A(B(C))"},
      {"- a\n  - b", "T(a,- b)"},
      {"  # not a heading", "T(# not a heading)"},
      {"#NoSpace\n1. first", "NoSpace(1. first)"},
      {"### deep\n#### deeper\n## up", "T(deep(deeper),up)"},
      {"# A\n#   \n* x\n+ y\n-z", "A(x,y,z)"},
      {"# A\r\n## B\r\n", "A(B)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.markdown);
    EXPECT_EQ(shape(RavelNode::fromMarkdown(QString::fromUtf8(c.markdown), QStringLiteral("T"))), c.tree);
  }
}

TEST(MarkdownOutline, GivesEveryNodeAShortIdAndDefaults) {
  static const QRegularExpression shortId(QStringLiteral("^\\[#[0-9a-f]{5}\\]$"));
  const RavelNode root = RavelNode::fromMarkdown(QStringLiteral("- a\n- b"), QStringLiteral("T"));
  EXPECT_TRUE(shortId.match(root.id).hasMatch()) << root.id.toStdString();
  for (const auto& c : root.children) {
    EXPECT_TRUE(shortId.match(c.id).hasMatch());
    EXPECT_EQ(c.connectorStyle, "bezier");
  }
}

TEST(MarkdownImport, HeadingsBecomeNodesAndOtherLinesTheirContent) {
  const RavelNode t = MindMapTextUtils::parseMarkdownToRavelNode(QStringLiteral("# T\nP\n\n  Q"), QStringLiteral("Root"));
  EXPECT_EQ(t.text, QStringLiteral("T"));  // one child and no content: the child is the root
  EXPECT_EQ(t.content, QStringLiteral("P\n\n  Q"));
  // This importer gives random UUIDs, not the short ids that fromMarkdown makes.
  EXPECT_EQ(QUuid::fromString(t.id).version(), QUuid::Random);

  const RavelNode r =
      MindMapTextUtils::parseMarkdownToRavelNode(QStringLiteral("I\n# A\n# B\n### C\n####### x\n#y"), QStringLiteral("Root"));
  EXPECT_EQ(shape(r), QStringLiteral("Root(A,B(C))"));
  EXPECT_EQ(r.content, QStringLiteral("I"));
  // Seven signs, or a sign with no space after it, make no heading here, though fromMarkdown
  // accepts "#NoSpace".
  EXPECT_EQ(r.children[1].children[0].content, QStringLiteral("####### x\n#y"));

  // A heading still ending in a carriage return is content (its first line trimmed).
  const RavelNode crlf = MindMapTextUtils::parseMarkdownToRavelNode(QStringLiteral("# A\r\nx"), QStringLiteral("Root"));
  EXPECT_EQ(crlf.text, QStringLiteral("Root"));
  EXPECT_EQ(crlf.content, QStringLiteral("# A\nx"));
}

TEST(TextUtils, CleansTitlesAndContent) {
  EXPECT_EQ(MindMapTextUtils::plainDisplayText(QStringLiteral("<font color=\"#f00\">心</font>  **肌** ~~x~~ `y`\n__z__ *k*")),
            QStringLiteral("心 肌 x y z *k*"));
  // The escaped U+FE0F is an invisible selector after the emoji; it has to go along with it.
  EXPECT_EQ(MindMapTextUtils::sanitizeTitle(QStringLiteral(" 心脏🫀\uFE0F  瓣膜 ☀ ")), QStringLiteral("心脏 瓣膜"));
  // Unlike a title, content keeps its inner spaces and line breaks.
  EXPECT_EQ(MindMapTextUtils::sanitizeContent(QStringLiteral(" a  b\n🇨🇳c ")), QStringLiteral("a  b\nc"));
  struct Case {
    const char* in;
    const char* out;
  };
  // Folder, extension, leading number and closing document word are removed. Only one leading
  // number goes, so "1-2-3" leaves "2-3".
  const Case cases[] = {
      {"/课程/03. 心律失常-讲义.pdf", "心律失常"},
      {"C:\\docs\\12、 休克 — 课件", "休克"},
      {"a.b.docx", "a.b"},
      {"名称  无  变化", "名称 无 变化"},
      {"1-2-3 最终版", "2-3 最终版"},
      {"ppt.backup2024", "ppt.backup2024"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MindMapTextUtils::cleanDocumentTitle(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
  }
}

}  // namespace
