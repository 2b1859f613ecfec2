// The model menu opened from its pill offscreen: its entries for the fixed list and the
// catalogue, the check on the selected model, a tap that selects and closes, the catalogue
// check of a withdrawn model, and the menu kept inside the window.
#include "assistant/chat_ui/model_menu.h"

#include "base/await.h"
#include "kit/kit_test_host.h"
#include "kit/ui/kit_paint.h"
#include "support/await_task.h"
#include "support/widget_input.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace hz::assistant;
using hz::test::awaitTask;

namespace {

// A pill and its menu over plain fields instead of a chat. The menu's callbacks read these fields
// when they are called, so a test can change them after construction and see the effect at the
// next open().
struct Menu {
  hz::kit::test::Host host;
  // Owned by the host through Qt's parent link, so it is not deleted here.
  ModelPill* pill = new ModelPill(&host);
  bool catalogue = false;
  std::vector<ChatModelEntry> models = {{"qwen-plus", "Qwen-Plus", false},
                                        {"qwen-max", "Qwen-Max", false},
                                        {"deepseek-chat", "DeepSeek-V4.1-Flash", false},
                                        {"deepseek-reasoner", "DeepSeek-V4-Pro", false}};
  QString selected = QStringLiteral("qwen-max");
  QStringList stored;
  int refreshes = 0;
  bool refreshHangs = false;
  // Declared last because its initializer needs the pill, and because the callbacks from model()
  // refer to the fields above.
  ModelMenu menu{pill, model()};

  Menu() {
    pill->setText(QStringLiteral("Qwen-Max"));
    pill->setGeometry(300, 10, 120, 28);
    pill->show();
  }
  ModelMenuModel model() {
    ModelMenuModel m;
    m.refreshCatalogue = [this]() -> hz::base::Task<> {
      // Counts the refresh, then, while `refreshHangs` is set, looks at the flag again every 50
      // ms. Clearing the flag lets the coroutine end.
      ++refreshes;
      while (refreshHangs) co_await hz::base::sleepFor(std::chrono::milliseconds(50));
    };
    m.catalogueInForce = [this] { return catalogue; };
    m.models = [this] { return models; };
    m.selectedModelId = [this] { return selected; };
    m.selectModel = [this](const QString& id) {
      selected = id;
      stored << id;
    };
    // Moves the selection to the first model if the current one is not offered: "qwen-max" against
    // cat-a and cat-b becomes "cat-a". It bypasses `stored`, and an empty list leaves the
    // selection alone.
    m.ensureModelInCatalogue = [this] {
      bool known = false;
      for (const ChatModelEntry& e : models) known = known || e.id == selected;
      if (!known && !models.empty()) selected = models.front().id;
    };
    return m;
  }
  ModelMenuRoute* open() {
    awaitTask(menu.show());
    // Pending layout events are handled here, so that positions can be measured and items clicked
    // afterwards.
    QApplication::processEvents();
    return menu.route();
  }
  // An entry with a subtitle reads "label|subtitle", so one string shows whether the subtitle is
  // there.
  QStringList labels(ModelMenuRoute* r) const {
    QStringList out;
    for (ModelMenuItem* i : r->items()) out << (i->entry().subtitle ? i->entry().label + "|" + *i->entry().subtitle : i->entry().label);
    return out;
  }
};

}  // namespace

TEST(ModelMenu, FixedListWithItsSeparatorAndTheSelectedCheck) {
  Menu m;
  ModelMenuRoute* r = m.open();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(m.refreshes, 1);
  EXPECT_EQ(r->options().barrierLabel, "模型选择");
  EXPECT_EQ(m.labels(r), QStringList({"Qwen-Plus", "Qwen-Max", "DeepSeek-V4.1-Flash", "DeepSeek-V4-Pro"}));
  // The separator sits between the Qwen and the DeepSeek entries.
  const auto items = r->items();
  // Strictly greater means a gap between items 1 and 2, while items 2 and 3 touch exactly.
  EXPECT_GT(items[2]->y(), items[1]->y() + items[1]->height());
  EXPECT_EQ(items[3]->y(), items[2]->y() + items[2]->height());
  EXPECT_FALSE(items[0]->isSelected());
  EXPECT_TRUE(items[1]->isSelected());
  for (ModelMenuItem* i : items) EXPECT_EQ(i->height(), 30);
  // The widest label + 50, centred under the pill, 6 below it.
  std::vector<ModelMenuEntry> entries;
  for (ModelMenuItem* i : items) entries.push_back(i->entry());
  const double width = std::ceil(m.menu.widestText(entries, false) + 50);
  // At 160 or below the minimum width would apply, and the formula above would no longer be what
  // is measured.
  ASSERT_GT(width, 160);
  EXPECT_NEAR(r->panel()->width(), width, 1);
  // The pill starts at 300 and is 120 wide. A panel of 200 would start at 300 + (120 - 200) / 2 =
  // 260. The tolerance of 1 covers rounding to whole pixels.
  EXPECT_NEAR(r->panel()->x(), 300 + (120 - width) / 2, 1);
  // Pill top 10, height 28 and gap 6 put the panel at 44.
  EXPECT_EQ(r->panel()->y(), 10 + 28 + 6);
  hz::test::click(items[3]);
  EXPECT_EQ(m.stored, QStringList({"deepseek-reasoner"}));
  EXPECT_TRUE(r->isClosing());
}

TEST(ModelMenu, CatalogueEntriesVisionSubtitleAndAWithdrawnModel) {
  Menu m;
  m.catalogue = true;
  // The third field marks a model that can read images; it adds the subtitle and makes the row 48
  // high instead of 30.
  m.models = {{"cat-a", "Catalogue A", false}, {"cat-b", "Catalogue Vision B", true}};
  m.selected = QStringLiteral("qwen-max");  // no longer offered
  ModelMenuRoute* r = m.open();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(m.labels(r), QStringList({"Catalogue A", "Catalogue Vision B|可识图"}));
  // ensureModelInCatalogue has replaced the withdrawn "qwen-max" with the first entry.
  EXPECT_EQ(m.selected, "cat-a");
  EXPECT_TRUE(r->items()[0]->isSelected());
  EXPECT_EQ(r->items()[1]->height(), 48);
  EXPECT_TRUE(m.stored.isEmpty());  // the correction is not a choice
}

TEST(ModelMenu, AnEmptyCatalogueShowsOnlyItsText) {
  Menu m;
  m.catalogue = true;
  m.models.clear();
  ModelMenuRoute* r = m.open();
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->items().isEmpty());
  EXPECT_EQ(r->emptyText(), "暂无可用模型，请稍后重试");
}

TEST(ModelMenu, StaysTwelvePixelsInsideTheWindowAndGrowsWithLongNames) {
  Menu m;
  // This close to the right edge, a panel centred under the pill would reach past the window, so
  // each width below also tests the clamping.
  m.pill->setGeometry(760, 10, 40, 28);
  m.models = {{"long", QString(80, QChar('W')), false}};
  ModelMenuRoute* r = m.open();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->panel()->x(), 12);
  // Eighty wide letters need more than the window offers, so the width is cut to the window less
  // 12 on each side.
  EXPECT_EQ(r->panel()->width(), m.host.width() - 24);
  r->close();
  // The menu asks for its models at each show(), so the new list takes effect when it is opened
  // again.
  m.models = {{"mid", QStringLiteral("A model of middling name"), false}};
  r = m.open();
  ASSERT_NE(r, nullptr);
  // The pill's centre is at 780, so this panel is pushed left until its right edge lies 12 inside
  // the window.
  EXPECT_EQ(r->panel()->x() + r->panel()->width(), m.host.width() - 12);
  EXPECT_GT(r->panel()->width(), 160);
  r->close();
  // Short names: the minimum width.
  m.models = {{"a", QStringLiteral("A"), false}};
  r = m.open();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->panel()->width(), 160);
}

TEST(ModelMenu, ASlowRefreshDoesNotHoldTheMenuBackAndAHiddenPillOpensNothing) {
  Menu m;
  m.refreshHangs = true;
  // awaitTask returns although the refresh is still looping, which shows that show() does not wait
  // for it to finish.
  ModelMenuRoute* r = m.open();
  EXPECT_NE(r, nullptr);
  // Ends the looping refresh before the second half of the test.
  m.refreshHangs = false;
  r->close();
  m.pill->hide();
  awaitTask(m.menu.show());
  // The route closed above may still exist while it closes, so either state shows that nothing new
  // was opened.
  EXPECT_TRUE(m.menu.route() == nullptr || m.menu.route()->isClosing());
}

// The top bar asks by the property's name; the pill then draws its arrow or leaves it out
// and needs that much less room.
TEST(ModelPill, DrawsItsArrowOnlyWhenAsked) {
  hz::kit::test::Host host;
  auto* pill = new ModelPill(&host);
  pill->setText(QStringLiteral("Qwen-Max"));
  pill->show();
  EXPECT_TRUE(pill->showArrow());
  const int withArrow = pill->sizeHint().width();
  const QColor primary = hz::kit::colorsFor(pill).primary();
  // The arrow starts on, so false then true covers a change in each direction.
  for (bool arrow : {false, true}) {
    SCOPED_TRACE(arrow ? "arrow" : "no arrow");
    ASSERT_TRUE(pill->setProperty("showArrow", arrow));
    EXPECT_EQ(pill->showArrow(), arrow);
    // Without the arrow the hint loses both the arrow's width and the gap before it.
    EXPECT_EQ(pill->sizeHint().width(), withArrow - (arrow ? 0 : ModelPill::kArrowGap + ModelPill::kArrowSize));
    // Wider than needed, so the label ends well before the arrow's place at the right end.
    pill->resize(withArrow + 40, 28);
    const QImage img = pill->grab().toImage();
    int strokes = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = pill->width() - 12 - ModelPill::kArrowSize; x < pill->width() - 12; ++x) {
        const QColor p = img.pixelColor(x, y);
        // A pixel counts when its red, green and blue differences from the primary colour add up
        // to less than 60: 10 + 20 + 20 counts, 30 + 20 + 10 does not. The sum is formed before
        // the comparison, so each pixel adds 0 or 1.
        strokes += std::abs(p.red() - primary.red()) + std::abs(p.green() - primary.green()) +
                           std::abs(p.blue() - primary.blue()) < 60;
      }
    // More than five matching pixels count as a drawn arrow, so a few stray ones do not.
    EXPECT_EQ(strokes > 5, arrow) << strokes;
  }
}
