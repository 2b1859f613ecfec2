// The ribbon button of the editors, driven as a user would.
#include "kit/kit_test_host.h"
#include "kit/ui/ribbon_toolbar_button.h"
#include "kit/ui/toolbar_parts.h"
#include "kit/ui/widget_style.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace hz;

namespace {

// A split layout comes from isSplit, or from hasDropdown together with a dropdown action. Each
// case clicks near both ends of the button and counts which action ran; in a plain button both
// clicks reach onTap, hence 2 taps.
TEST(RibbonButton, LayoutsAndZones) {
  kit::test::Host host(false, QSize(400, 200));
  int taps = 0, drops = 0;
  const struct {
    const char* name;
    bool tapGiven, dropGiven, hasDropdown, isSplit;
    bool split;
    int wantTaps, wantDrops;  // after a click on the main zone and one on the arrow zone
  } cases[] = {
      {"disabled split", false, true, true, true, true, 0, 0},
      {"dropdown without its action: plain", true, false, true, false, false, 2, 0},
      {"dropdown with its action: split", true, true, true, false, true, 1, 1},
      {"forced split", true, false, false, true, true, 1, 0},
      {"plain", true, false, false, false, false, 2, 0},
  };
  for (const auto& c : cases) {
    taps = drops = 0;
    hz::kit::RibbonButtonSpec s;
    s.icon = hz::kit::glyphs::bold;
    s.label = QStringLiteral("格式");
    // A missing onTap disables the whole button: the first case has a dropdown action, yet its
    // arrow click runs nothing. A forced split without onDropdownTap keeps its arrow zone, where a
    // click does nothing, so taps stay at 1.
    if (c.tapGiven) s.onTap = [&] { ++taps; };
    if (c.dropGiven) s.onDropdownTap = [&] { ++drops; };
    s.hasDropdown = c.hasDropdown;
    s.isSplit = c.isSplit;
    hz::kit::RibbonToolbarButton button(s, &host);
    button.resize(button.sizeHint());
    button.show();
    EXPECT_EQ(button.isSplitLayout(), c.split) << c.name;
    EXPECT_GE(button.width(), 50) << c.name;
    // Points 4 in from either side fall in different zones of a split button, whatever width the
    // size hint gave.
    const QPoint mainPoint(4, button.height() / 2);
    const QPoint arrowPoint(button.width() - 4, button.height() / 2);
    QTest::mouseClick(&button, Qt::LeftButton, {}, mainPoint);
    QTest::mouseClick(&button, Qt::LeftButton, {}, arrowPoint);
    EXPECT_EQ(taps, c.wantTaps) << c.name;
    EXPECT_EQ(drops, c.wantDrops) << c.name;
    if (!c.tapGiven) {
      EXPECT_EQ(button.foreground(), QColor(0x9E, 0x9E, 0x9E)) << c.name;
    }
  }
}

TEST(RibbonButton, TooltipSelectionAndLongCaption) {
  kit::test::Host host(false, QSize(400, 200));
  hz::kit::RibbonButtonSpec s;
  s.icon = hz::kit::glyphs::bold;
  s.label = QStringLiteral("格式");
  s.onTap = [] {};
  hz::kit::RibbonToolbarButton plain(s, &host);
  EXPECT_TRUE(plain.toolTip().isEmpty());
  s.tooltip = QStringLiteral("格式刷");
  s.isSelected = true;
  plain.setSpec(s);
  EXPECT_EQ(plain.toolTip(), QStringLiteral("格式刷"));
  // The selected button's text: the theme colour, deepened as far as it takes to read on its
  // own tint.
  const QColor primary = kit::styleFor(&plain).colors.primary;
  // The text is measured against the primary colour at 12 % over the window colour, not against
  // the bare window, as the tint lowers the contrast.
  const QColor tint = kit::blendOver(kit::withAlpha(primary, 0.12), plain.palette().color(QPalette::Window));
  EXPECT_GE(kit::contrastRatio(plain.foreground(), tint), 4.5);
  // Deepening may change the lightness but must keep the hue, so the text still reads as the theme
  // colour.
  EXPECT_NEAR(plain.foreground().hslHueF(), primary.hslHueF(), 0.03);
  s.label = QStringLiteral("一个非常非常长的按钮说明文字");
  hz::kit::RibbonToolbarButton longOne(s, &host);
  longOne.resize(60, 44);
  // At 60 wide the long caption does not fit and the content shrinks. At the size hint the scale
  // is exactly 1, so the hint has to allow for the whole caption.
  EXPECT_LT(longOne.contentScale(), 1.0);
  longOne.resize(longOne.sizeHint());
  EXPECT_EQ(longOne.contentScale(), 1.0);
}

}  // namespace
