#include "mindmap/study/editor_assistant.h"

#include "mindmap/model/mind_map_document.h"

#include <gtest/gtest.h>

using namespace hz::mindmap;

namespace {

RavelNode assistantNode(const char* id, const char* text, std::vector<RavelNode> children = {}) {
  RavelNode n(QString::fromUtf8(id), QString::fromUtf8(text));
  n.children = std::move(children);
  return n;
}

// r 心脏 ─ a <b>左心</b> ─ a1 二尖瓣&nbsp;狭窄; b 右心
MindMapDocument assistantMap() {
  MindMapDocument d;
  d.rootNode = assistantNode("r", "心脏", {assistantNode("a", "<b>左心</b>", {assistantNode("a1", " 二尖瓣&nbsp;狭窄 ")}),
                                          assistantNode("b", "右心")});
  return d;
}

TEST(AskAiPrompt, QuestionsAboutTopics) {
  struct Case {
    const char* name;
    QStringList ids;
    bool withPath;
    const char* prompt;
  };
  const Case cases[] = {
      {"deep topic with its path", {"a1"}, true, "针对思维导图「心脏 > 左心」分支下的主题「二尖瓣 狭窄」请帮助我理解这个主题"},
      {"the path left out", {"a1"}, false, "针对思维导图主题「二尖瓣 狭窄」请帮助我理解这个主题"},
      {"the root has no path", {"r"}, true, "针对思维导图主题「心脏」请帮助我理解这个主题"},
      {"several topics, numbered",
       {"b", "a1", "r"},
       true,
       "针对思维导图中的以下主题：\n1. [心脏] 右心\n2. [心脏 > 左心] 二尖瓣 狭窄\n3. 心脏\n"
       "请帮助我理解这些主题的核心含义及它们之间的关联。"},
      {"several topics without paths", {"b", "a"}, false,
       "针对思维导图中的以下主题：\n1. 右心\n2. 左心\n请帮助我理解这些主题的核心含义及它们之间的关联。"},
  };
  const MindMapDocument d = assistantMap();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QList<AskAiTopic> topics;
    for (const QString& id : c.ids) topics << askAiTopic(d, id);
    EXPECT_EQ(buildAskAiPrompt(topics, c.withPath), QString::fromUtf8(c.prompt));
  }
}

// The window, the ball and the view shift on screens of several sizes.
TEST(FloatingAiGeometry, PlacesWindowBallAndTopics) {
  using namespace floating_ai;
  // First opening on a 1440-wide screen: 400 × 560 against the right edge.
  const QSizeF wide(1440, 900);
  EXPECT_EQ(firstPosition(kDefaultSize, wide), QPointF(1038, 62));
  EXPECT_EQ(drawnWindow(firstPosition(kDefaultSize, wide), kDefaultSize, wide), QRectF(1038, 62, 400, 560));
  // Too wide for a 1000-wide screen; a resize below the minimum stops there.
  EXPECT_EQ(drawnSize(QSizeF(1200, 560), QSizeF(1000, 800)), QSizeF(850, 560));
  EXPECT_EQ(resized(kDefaultSize, QSizeF(-100, -500), wide), QSizeF(380, 420));
  // A window pushed past the edge is drawn at the edge; its stored place is kept.
  EXPECT_EQ(drawnWindow(QPointF(5000, -30), kDefaultSize, wide).topLeft(), QPointF(1040, 40));
  // Minimised: the ball takes the window's top-right corner.
  const QRectF window(1038, 62, 400, 560);
  EXPECT_EQ(ballOnMinimise(window, wide), QPointF(1384, 62));
  EXPECT_EQ(drawnBall(QPointF(-20, 2000), wide), QRectF(4, 848, 52, 52));
  // The band left of the window: topics inside stay, topics under the window move into
  // its middle, and a 500-wide screen leaves too small a band.
  EXPECT_EQ(bandShift(QRectF(100, 100, 200, 40), kDefaultSize, wide), std::nullopt);
  const std::optional<double> shift = bandShift(QRectF(1100, 100, 100, 40), kDefaultSize, wide);
  ASSERT_TRUE(shift);
  EXPECT_DOUBLE_EQ(*shift, (16 + (1440 - 400 - 24 - 16) / 2.0) - 1150);
  EXPECT_EQ(bandShift(QRectF(400, 100, 100, 40), kDefaultSize, QSizeF(500, 800)), std::nullopt);
}

}  // namespace
