// The colour drop-down driven as a user would: swatches, the custom view's sliders, the
// hexadecimal field, the recent colours and where the panel opens.
#include "kit/kit_test_host.h"
#include "kit/ui/color_dropdown.h"
#include "kit/ui/toolbar_dropdown.h"
#include "platform/preference_store.h"
#include "support/test_env.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::kit;

namespace {

// Opens the panel over a window of 1000 by 800 and records what its callbacks report: colours in
// chosen, an empty one standing for automatic, and clearings in clears. The store lies in the
// temporary directory, so the directory has to be declared first.
class ColorDropdownTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  platform::PreferenceStore prefs{dir.filePath(QStringLiteral("p.sqlite"))};
  QList<std::optional<Argb>> chosen;
  int clears = 0;
  kit::test::Host host{false, QSize(1000, 800)};

  // The recent colours are cached for the whole process while each test has its own store. Without
  // a reset on both sides, one test's colours would show up in the next.
  void SetUp() override { hz::kit::RecentCustomColors::resetForTests(); }
  void TearDown() override { hz::kit::RecentCustomColors::resetForTests(); }

  // The anchor is in the host's coordinates. The callbacks write to this fixture, and the panel is
  // expected to be open before it is handed back, so that clicks reach it.
  hz::kit::ColorDropdown* open(std::optional<Argb> current, QPoint anchor = QPoint(500, 100)) {
    hz::kit::ColorDropdownRequest r;
    r.current = current;
    r.onColor = [this](std::optional<Argb> c) { chosen << c; };
    r.onClearFormatting = [this] { ++clears; };
    r.prefs = &prefs;
    auto* panel = hz::kit::showColorDropdown(host.mapToGlobal(anchor), &host, r);
    EXPECT_TRUE(kit::test::routeOpen(panel));
    return panel;
  }
  static void tap(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
  static QWidget* named(QWidget* in, const QString& accessible) {
    for (QWidget* w : in->findChildren<QWidget*>()) {
      // Only widgets visible within the panel count, as the same name may belong to a part that is
      // hidden at the moment.
      if (w->accessibleName() == accessible && w->isVisibleTo(in)) return w;
    }
    return nullptr;
  }
};

TEST_F(ColorDropdownTest, PlacementNearTheEdges) {
  // The card is 252 by 376, centred on the anchor, 8 away from it and at least 16 from the sides.
  // At x 500 its left edge is 500 - 126 = 374; at x 20 it would be -106 and is held at 16. Below y
  // 700 it would end at 1084, past the window's 800, so it opens upwards at 316.
  const struct {
    QPoint anchor;
    QPoint topLeft;
    bool up;
  } cases[] = {
      {{990, 100}, {1000 - 252 - 16, 108}, false},
      {{500, 700}, {374, 700 - 376 - 8}, true},
      {{20, 100}, {16, 108}, false},
  };
  for (const auto& c : cases) {
    auto* panel = open(std::nullopt, c.anchor);
    EXPECT_EQ(panel->card()->geometry().topLeft(), c.topLeft);
    EXPECT_EQ(panel->placement().opensUp, c.up);
    EXPECT_EQ(panel->card()->size(), QSize(252, 376));
    panel->close();
    // The route leaves some time after close, and the next case needs a host with no route on it.
    ASSERT_TRUE(hz::test::waitUntil([&] { return kit::GlassRoute::topRoute(&host) == nullptr; }, 2000));
  }
}

TEST_F(ColorDropdownTest, MarksTheCurrentColourAndReportsATappedSwatch) {
  // Added before the panel opens, so that the colour shows both in the matrix and among the recent
  // ones.
  hz::kit::RecentCustomColors::add(&prefs, 0xFF4F81BD);
  auto* panel = open(0xFF4F81BD);
  int marked = 0;
  hz::kit::ColorSwatch* red = nullptr;
  for (hz::kit::ColorSwatch* s : panel->swatches()) {
    if (s->isMarked()) {
      ++marked;
      EXPECT_EQ(s->color(), 0xFF4F81BDu);
    }
    if (s->color() == 0xFFFF0000) red = s;
  }
  EXPECT_EQ(marked, 2);  // the matrix cell and the recent one
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->toolTip(), QStringLiteral("#FF0000"));
  // Starts watching the result before the tap that closes the panel.
  kit::test::Running<std::optional<QVariant>> closed(panel->result());
  tap(red);
  ASSERT_TRUE(closed.wait());
  EXPECT_EQ(chosen, (QList<std::optional<Argb>>{0xFFFF0000}));
  // The colour comes out twice: through the callback and as the route's result.
  EXPECT_EQ(closed.result()->value<quint32>(), 0xFFFF0000u);
  EXPECT_EQ(hz::kit::RecentCustomColors::load(&prefs), QList<Argb>{0xFF4F81BD});  // untouched by a swatch
}

TEST_F(ColorDropdownTest, AutomaticClearAndOutside) {
  // Automatic reports one empty colour, which differs from reporting none: the list then has one
  // element. Clearing uses its own callback, and a click outside uses neither. The card spans x
  // 374 to 626 and y 108 to 484 here, so (900, 750) lies outside it. All three close the panel.
  const struct {
    const char* name;
    std::function<void(hz::kit::ColorDropdown*)> act;
    QList<std::optional<Argb>> chosen;
    int clears;
  } cases[] = {
      {"automatic", [](hz::kit::ColorDropdown* p) { tap(named(p, QStringLiteral("自动 (默认颜色)"))); },
       {std::optional<Argb>()}, 0},
      {"clear", [](hz::kit::ColorDropdown* p) { tap(named(p, QStringLiteral("清除格式"))); }, {}, 1},
      {"outside", [](hz::kit::ColorDropdown* p) { QTest::mouseClick(p, Qt::LeftButton, {}, QPoint(900, 750)); }, {}, 0},
  };
  for (const auto& c : cases) {
    // The fixture's records outlast a case and would add up.
    chosen.clear();
    clears = 0;
    auto* panel = open(std::nullopt);
    kit::test::Running<std::optional<QVariant>> closed(panel->result());
    c.act(panel);
    ASSERT_TRUE(closed.wait()) << c.name;
    EXPECT_EQ(chosen, c.chosen) << c.name;
    EXPECT_EQ(clears, c.clears) << c.name;
  }
}

TEST_F(ColorDropdownTest, CustomViewSlidersAndHexField) {
  auto* panel = open(std::nullopt);
  for (hz::kit::ColorSwatch* s : panel->swatches()) EXPECT_FALSE(s->isMarked());
  tap(named(panel, QStringLiteral("更多颜色...")));
  ASSERT_EQ(panel->view(), hz::kit::ColorDropdown::View::Custom);
  // Without a current colour the custom view starts from the default one.
  EXPECT_EQ(panel->customEdit().color(), hz::kit::kDefaultCustomColor);
  EXPECT_EQ(panel->hexCaption(), QStringLiteral("Hex: #1F497D"));
  EXPECT_EQ(panel->colorMode(), QStringLiteral("HSB"));

  // S and B at 0 keep the hue; H then changes nothing until S and B rise again.
  const double hue = panel->customEdit().hue();
  panel->setHsbSlider(1, 0);
  panel->setHsbSlider(2, 0);
  EXPECT_EQ(panel->customEdit().color(), 0xFF000000u);
  EXPECT_DOUBLE_EQ(panel->customEdit().hue(), hue);
  panel->setHsbSlider(0, 120);
  EXPECT_EQ(panel->customEdit().color(), 0xFF000000u);
  // The hue of 120 set while the colour was black takes effect now, as green.
  panel->setHsbSlider(1, 100);
  panel->setHsbSlider(2, 50);
  EXPECT_EQ(panel->customEdit().color(), 0xFF008000u);  // 127.5 → 128
  EXPECT_EQ(panel->sliderRows()[0]->valueText(), QStringLiteral("120°"));
  EXPECT_EQ(panel->sliderRows()[2]->valueText(), QStringLiteral("50%"));

  // Dragging the H track sets the hue from the pointer.
  hz::kit::ColorSliderRow* h = panel->sliderRows()[0];
  const QRectF track = h->trackRect();
  QTest::mouseClick(h, Qt::LeftButton, {}, QPoint(qRound(track.right()), h->height() / 2));
  // The right end is 360 and does not wrap round to 0.
  EXPECT_NEAR(panel->customEdit().hue(), 360, 1e-9);

  // The hexadecimal field acts only on Enter.
  tap(panel->modeBox());
  // The list of modes is a route of its own above the panel, so it is found as the top one.
  auto* list = qobject_cast<hz::kit::ToolbarDropdownList*>(kit::GlassRoute::topRoute(&host));
  ASSERT_TRUE(kit::test::routeOpen(list));
  tap(list->rows()[1]);
  ASSERT_EQ(panel->colorMode(), QStringLiteral("HEX"));
  // The order matters: the first entry sets the colour and the others must leave it as it is.
  // Accepted text is trimmed, loses its # and turns to capitals; five digits, seven digits or
  // letters that are no digits are refused, and the text stays as typed.
  const struct {
    const char* typed;
    Argb want;
    const char* shown;
  } cases[] = {
      {" #a1b2c3 ", 0xFFA1B2C3, "A1B2C3"},
      {"a1b2c", 0xFFA1B2C3, "a1b2c"},
      {"a1b2c3d", 0xFFA1B2C3, "a1b2c3d"},
      {"zz00zz", 0xFFA1B2C3, "zz00zz"},
  };
  for (const auto& c : cases) {
    panel->hexField()->setFocus();
    panel->hexField()->setText(QString::fromUtf8(c.typed));
    QTest::keyClick(panel->hexField(), Qt::Key_Return);
    EXPECT_EQ(panel->customEdit().color(), c.want) << c.typed;
    EXPECT_EQ(panel->hexField()->text(), QString::fromUtf8(c.shown)) << c.typed;
  }
  panel->setColorMode(QStringLiteral("RGB"));
  // 16.4 rounds to 16, which is 0x10. Green and blue keep the B2 and C3 from the field.
  panel->setRgbSlider(0, 16.4);
  EXPECT_EQ(panel->customEdit().color(), 0xFF10B2C3u);
  EXPECT_EQ(panel->sliderRows()[0]->valueText(), QStringLiteral("16"));
  // Editing alone reports nothing to the callback.
  EXPECT_TRUE(chosen.isEmpty());
}

TEST_F(ColorDropdownTest, ApplyRecordsRecentColoursAndBadgesRemoveThem) {
  // Stored before the panel opens. An entry without alpha reads as opaque, so the first and the
  // third are the same colour, and loading keeps both.
  prefs.setStringList(QString::fromLatin1(hz::kit::kRecentColorsKey),
                      {QStringLiteral("#FF112233"), QStringLiteral("#FF445566"), QStringLiteral("#112233")});
  auto* panel = open(std::nullopt);
  EXPECT_EQ(panel->recentColors(), (QList<Argb>{0xFF112233, 0xFF445566, 0xFF112233}));
  tap(named(panel, QStringLiteral("更多颜色...")));
  panel->setColorMode(QStringLiteral("HEX"));
  panel->hexField()->setText(QStringLiteral("445566"));
  QTest::keyClick(panel->hexField(), Qt::Key_Return);
  kit::test::Running<std::optional<QVariant>> closed(panel->result());
  tap(named(panel, QStringLiteral("应用")));
  ASSERT_TRUE(closed.wait());
  EXPECT_EQ(chosen, (QList<std::optional<Argb>>{0xFF445566}));
  // The applied colour moves to the front and its older entry goes. The double 112233 stays, now
  // written with its alpha both times.
  EXPECT_EQ(prefs.getStringList(QString::fromLatin1(hz::kit::kRecentColorsKey)),
            (QStringList{QStringLiteral("#FF445566"), QStringLiteral("#FF112233"), QStringLiteral("#FF112233")}));

  // The next panel takes the cached list; a badge removes every entry of its colour.
  auto* again = open(std::nullopt);
  EXPECT_EQ(again->recentColors().size(), 3);
  QList<QWidget*> badges;
  for (QWidget* w : again->findChildren<QWidget*>()) {
    if (w->toolTip() == QStringLiteral("删除")) badges << w;
  }
  // Ends the test here if a badge is missing, as the next line takes one by its index.
  ASSERT_EQ(badges.size(), 3);
  tap(badges[1]);
  EXPECT_EQ(again->recentColors(), QList<Argb>{0xFF445566});
  // The removal reaches the store at once, with the panel still open.
  EXPECT_EQ(prefs.getStringList(QString::fromLatin1(hz::kit::kRecentColorsKey)), QStringList{QStringLiteral("#FF445566")});
}

}  // namespace
