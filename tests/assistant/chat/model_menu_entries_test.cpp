// The model menu's entries, the selection check against the catalogue, and its placement.
#include "assistant/chat/model_menu_entries.h"

#include "assistant/chat/assistant_chat.h"

#include <gtest/gtest.h>

using namespace hz::assistant;

TEST(ModelMenuEntries, CatalogueOrFixedList) {
  // The second id begins with "deepseek", yet no separator is expected before it: the grouping
  // belongs to the fixed list only.
  const std::vector<ChatModelEntry> catalog = {{"m-1", "Model One", false}, {"deepseek-x", "Vision Two", true}};
  EXPECT_EQ(modelMenuEntries(true, catalog),
            (std::vector<ModelMenuEntry>{{"m-1", "Model One", std::nullopt},
                                         {"deepseek-x", "Vision Two", QStringLiteral("可识图")}}));
  // An empty catalogue gives an empty menu; it does not fall back to the fixed models.
  EXPECT_TRUE(modelMenuEntries(true, {}).empty());
  const std::vector<ChatModelEntry> fixed = {{"qwen-plus", "Qwen-Plus", false},
                                             {"qwen-max", "Qwen-Max", true},
                                             {"deepseek-chat", "DeepSeek-V4.1-Flash", false},
                                             {"deepseek-reasoner", "DeepSeek-V4-Pro", false}};
  const auto menu = modelMenuEntries(false, fixed);
  // Four models plus one separator between the qwen and deepseek groups. ASSERT protects the
  // indexing below.
  ASSERT_EQ(menu.size(), 5u);
  EXPECT_EQ(menu[0], (ModelMenuEntry{"qwen-plus", "Qwen-Plus", std::nullopt}));
  EXPECT_EQ(menu[1], (ModelMenuEntry{"qwen-max", "Qwen-Max", std::nullopt}));  // no subtitles outside the catalogue
  EXPECT_TRUE(menu[2].isSeparator());
  EXPECT_EQ(menu[3], (ModelMenuEntry{"deepseek-chat", "DeepSeek-V4.1-Flash", std::nullopt}));
  EXPECT_EQ(menu[4].id, "deepseek-reasoner");
}

TEST(ModelMenuEntries, PlacementKeepsTwelvePixelsFromTheEdges) {
  struct Case {
    const char* what;
    QRectF pill;
    double widest;
    QRectF expected;
  };
  const QSizeF window(800, 600);
  // The menu is the widest text plus 50, held between 160 and 776 (800 less 12 on each side), and
  // its top is 6 below the pill: 10 + 30 + 6 = 46. Text of 250 gives 300, centred on x = 350, so
  // left is 200. Near the right edge the centre is 785 and left would be 705, but 800 - 12 - 160
  // limits it to 628.
  const std::vector<Case> cases = {
      {"short names give the minimum width, centred", QRectF(300, 10, 100, 30), 40, QRectF(270, 46, 160, 100)},
      {"width follows the widest text", QRectF(300, 10, 100, 30), 250, QRectF(200, 46, 300, 100)},
      {"near the left edge", QRectF(0, 10, 40, 30), 100, QRectF(12, 46, 160, 100)},
      {"near the right edge", QRectF(770, 10, 30, 30), 100, QRectF(628, 46, 160, 100)},
      {"a very long name", QRectF(300, 10, 100, 30), 5000, QRectF(12, 46, 776, 100)},
  };
  for (const Case& c : cases) EXPECT_EQ(placeModelMenu(c.pill, window, c.widest, 100).rect, c.expected) << c.what;
  // alignX follows the pill's centre: 400 is mid-window and gives 0, 800 lies on the right edge
  // and gives 1, and 0 on the left edge gives -1.
  EXPECT_DOUBLE_EQ(placeModelMenu(QRectF(380, 0, 40, 20), window, 10, 50).alignX, 0.0);
  EXPECT_DOUBLE_EQ(placeModelMenu(QRectF(780, 0, 40, 20), window, 10, 50).alignX, 1.0);
  EXPECT_DOUBLE_EQ(placeModelMenu(QRectF(0, 0, 0, 20), window, 10, 50).alignX, -1.0);
}
