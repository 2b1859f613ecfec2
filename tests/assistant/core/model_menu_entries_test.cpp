// The model menu's entries, the selection check against the catalogue, and its placement.
#include "assistant/core/model_menu_entries.h"

#include "ai/core/ai_models.h"

#include <gtest/gtest.h>

using namespace hz::assistant;
using hz::ai::AiModelOption;

TEST(ModelMenuEntries, CatalogueOrFixedList) {
  const std::vector<AiModelOption> catalog = {{"m-1", "Model One", false}, {"m-2", "Vision Two", true}};
  auto name = [](const QString& id) { return id == "qwen-plus" ? QStringLiteral("Qwen-Plus") : id.toUpper(); };
  // Catalogue titles are used as they come. `name` would have turned m-1 into M-1, and the true
  // flag of the second model becomes the 可识图 label.
  EXPECT_EQ(modelMenuEntries(true, catalog, name),
            (std::vector<ModelMenuEntry>{{"m-1", "Model One", std::nullopt}, {"m-2", "Vision Two", QStringLiteral("可识图")}}));
  EXPECT_TRUE(modelMenuEntries(true, {}, name).empty());
  // With false the catalogue is ignored although it is passed, and the titles come from `name`.
  // The five entries include the separator at index 2.
  const auto fixed = modelMenuEntries(false, catalog, name);
  ASSERT_EQ(fixed.size(), 5u);
  EXPECT_EQ(fixed[0], (ModelMenuEntry{"qwen-plus", "Qwen-Plus", std::nullopt}));
  EXPECT_EQ(fixed[1].id, "qwen-max");
  EXPECT_TRUE(fixed[2].isSeparator());
  EXPECT_EQ(fixed[3], (ModelMenuEntry{"deepseek-chat", "DEEPSEEK-CHAT", std::nullopt}));
  EXPECT_EQ(fixed[4].id, "deepseek-reasoner");
}

TEST(ModelMenuEntries, AWithdrawnModelGivesWayToTheFirst) {
  const std::vector<ModelMenuEntry> entries = {{"a", "A", std::nullopt}, {"b", "B", std::nullopt}};
  // An empty result means the selection stays. That holds for a model still listed, for an empty
  // list with nothing to switch to, and when the first argument is false.
  EXPECT_EQ(modelSelectionFix(true, entries, "gone"), QStringLiteral("a"));
  EXPECT_EQ(modelSelectionFix(true, entries, "b"), std::nullopt);
  EXPECT_EQ(modelSelectionFix(true, {}, "gone"), std::nullopt);
  EXPECT_EQ(modelSelectionFix(false, entries, "gone"), std::nullopt);
}

TEST(ModelMenuEntries, PlacementKeepsTwelvePixelsFromTheEdges) {
  struct Case {
    const char* what;
    QRectF pill;
    double widest;
    QRectF expected;
  };
  const QSizeF window(800, 600);
  // The numbers follow from width = widest + 50, held between 160 and 800 - 24 = 776, centred
  // under the pill and 6 below it. For 250 the width is 300, and the centre 350 gives left 200. At
  // the right edge the centre 785 would give 705, which is pulled back to 800 - 12 - 160 = 628.
  const std::vector<Case> cases = {
      {"short names give the minimum width, centred", QRectF(300, 10, 100, 30), 40, QRectF(270, 46, 160, 100)},
      {"width follows the widest text", QRectF(300, 10, 100, 30), 250, QRectF(200, 46, 300, 100)},
      {"near the left edge", QRectF(0, 10, 40, 30), 100, QRectF(12, 46, 160, 100)},
      {"near the right edge", QRectF(770, 10, 30, 30), 100, QRectF(628, 46, 160, 100)},
      {"a very long name", QRectF(300, 10, 100, 30), 5000, QRectF(12, 46, 776, 100)},
  };
  for (const Case& c : cases) EXPECT_EQ(placeModelMenu(c.pill, window, c.widest, 100).rect, c.expected) << c.what;
  // alignX is the pill's centre on a scale from -1 to 1 across the window: centre 400 of 800 gives
  // 0, 800 gives 1 and 0 gives -1.
  EXPECT_DOUBLE_EQ(placeModelMenu(QRectF(380, 0, 40, 20), window, 10, 50).alignX, 0.0);
  EXPECT_DOUBLE_EQ(placeModelMenu(QRectF(780, 0, 40, 20), window, 10, 50).alignX, 1.0);
  EXPECT_DOUBLE_EQ(placeModelMenu(QRectF(0, 0, 0, 20), window, 10, 50).alignX, -1.0);
}
