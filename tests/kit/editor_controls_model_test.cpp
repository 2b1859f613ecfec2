// The shared editor controls' arithmetic: colour forms with their rounding, the theme
// matrix, the recent colours and where menus, lists, the colour panel and the floating
// toolbar go near the window's edges.
#include "kit/core/color_dropdown_model.h"
#include "kit/core/menu_geometry.h"
#include "support/prefs_fixture.h"

#include <gtest/gtest.h>

using namespace hz::kit;

namespace {

// Alpha is included and padded to eight digits, so two colours that differ only in alpha don't
// compare equal.
QString hex(Argb c) { return QStringLiteral("%1").arg(c, 8, 16, QLatin1Char('0')).toUpper(); }

// The hue is in degrees from 0 to 360 with both ends allowed; saturation and value are fractions
// from 0 to 1.
struct HsvCase {
  double h, s, v;
  Argb want;
};

// Hue 360 has to give the same red as hue 0. With zero saturation the hue has no effect, so the
// greys depend on the value alone.
TEST(ColorForms, HsvToRgbRoundsHalvesAwayFromZero) {
  // Each expected channel worked out by hand: round(255 × c) with x.5 going up.
  const HsvCase cases[] = {
      {0, 1, 1, 0xFFFF0000},      {120, 1, 1, 0xFF00FF00},   {240, 1, 0.5, 0xFF000080},  // 127.5 → 128
      {0, 0, 0.5, 0xFF808080},    {60, 0.5, 1, 0xFFFFFF80},  {30, 1, 1, 0xFFFF8000},
      {210, 0.25, 0.8, 0xFF99B3CC},  // 0.6, 0.7, 0.8 → 153, 178.5 → 179, 204
      {360, 1, 1, 0xFFFF0000},    {300, 1, 1, 0xFFFF00FF},   {180, 0.5, 0.5, 0xFF408080},  // 63.75 → 64
      {0, 0, 0, 0xFF000000},      {0, 0, 1, 0xFFFFFFFF},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hex(hz::kit::hsvToArgb(c.h, c.s, c.v)), hex(c.want)) << c.h << " " << c.s << " " << c.v;
  }
}

TEST(ColorForms, RgbToHsvAndBackIsTheSameColour) {
  // The sample includes a grey, a near-black and a near-white. In the dark and pale ones the
  // channels differ by only a step or two, so a small error in hue or saturation is most likely to
  // show there.
  for (Argb c : {0xFF1F497Du, 0xFFC00000u, 0xFF92D050u, 0xFF7030A0u, 0xFF808080u, 0xFF010203u, 0xFFFEFDFCu}) {
    const hz::kit::HsvColor hsv = hz::kit::argbToHsv(c);
    EXPECT_EQ(hex(hz::kit::hsvToArgb(hsv.hue, hsv.saturation, hsv.value)), hex(c));
  }
  const hz::kit::HsvColor navy = hz::kit::argbToHsv(0xFF1F497D);  // 31, 73, 125
  // Blue is the largest channel, so the hue is counted from 240°, the 4 in the formula: the spread
  // is 125 - 31 = 94, and 60 × (-42 / 94 + 4) ≈ 213.2°. Saturation is spread over maximum, value
  // is maximum over 255.
  EXPECT_NEAR(navy.hue, 60 * ((31.0 - 73.0) / 94.0 + 4), 1e-9);
  EXPECT_NEAR(navy.saturation, 94.0 / 125.0, 1e-9);
  EXPECT_NEAR(navy.value, 125.0 / 255.0, 1e-9);
  // All channels are equal here, so the spread is 0 and the saturation must be exactly 0, not
  // merely close to it.
  EXPECT_EQ(hz::kit::argbToHsv(0xFF808080).saturation, 0);
}

TEST(ColorForms, ChannelRounding) {
  // The fraction is scaled by 255, rounded and kept within 0 to 255. 0.25 gives 63.75 and so 64,
  // 0.998 gives 254.49 and so 254, while 1.2 and -0.1 end at the limits.
  const struct {
    double fraction;
    int want;
  } cases[] = {{0.5, 128}, {0.25, 64}, {0.75, 191}, {1.0 / 255, 1}, {0.001, 0}, {1.2, 255}, {-0.1, 0}, {0.998, 254}};
  for (const auto& c : cases) EXPECT_EQ(hz::kit::colorChannel8(c.fraction), c.want) << c.fraction;
}

TEST(ColorForms, HexTextBothWays) {
  EXPECT_EQ(hz::kit::colorToHex(0xFF1F497D), QStringLiteral("#1F497D"));
  // Both forms drop the alpha, 0x80 here. The second argument only decides whether the "#" is
  // written.
  EXPECT_EQ(hz::kit::colorToHex(0x801F497D, false), QStringLiteral("1F497D"));
  EXPECT_EQ(hz::kit::colorToMarkupHex(0xFFABCDEF), QStringLiteral("#abcdef"));
  // Spaces at the ends and every "#", even one in the middle, are removed; then exactly six hex
  // digits must remain, and the colour becomes opaque. "+12345" and "0x1234" are six characters
  // long and would pass a general number parser, so each character has to be a hex digit.
  const struct {
    const char* text;
    std::optional<Argb> want;
  } cases[] = {
      {"  #a1b2c3 ", 0xFFA1B2C3}, {"A1B2C3", 0xFFA1B2C3}, {"#A1#B2C3", 0xFFA1B2C3}, {"a1b2c", std::nullopt},
      {"a1b2c3d", std::nullopt},  {"GG0000", std::nullopt}, {"12 345", std::nullopt}, {"", std::nullopt},
      {"+12345", std::nullopt},   {"0x1234", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hz::kit::parseHexField(QString::fromUtf8(c.text)), c.want) << c.text;
  }
}

TEST(ColorForms, StoredRecentColours) {
  // Unlike the hex field's text, the stored form keeps the alpha as its first two digits.
  EXPECT_EQ(hz::kit::storedRecentColor(0x801F497D), QStringLiteral("#801F497D"));
  // Six digits are read as opaque and eight keep their own alpha, including 00. A fully
  // transparent colour is thus a valid entry, and only an empty optional means that the text was
  // unusable.
  const struct {
    const char* text;
    std::optional<Argb> want;
  } cases[] = {
      {"#FF112233", 0xFF112233}, {"112233", 0xFF112233}, {"#80112233", 0x80112233}, {" # ", std::nullopt},
      {"", std::nullopt},        {"xyz", std::nullopt},  {"#123456789", std::nullopt}, {"#00ABCDEF", 0x00ABCDEF},
  };
  for (const auto& c : cases) EXPECT_EQ(hz::kit::parseStoredRecentColor(QString::fromUtf8(c.text)), c.want) << c.text;
}

TEST(ColorForms, RecentListAddAndRemove) {
  QList<Argb> recent;
  // Each colour goes to the front, so after ten rounds the last one added, 0A, is first and 01 is
  // at the back.
  for (Argb c = 1; c <= 10; ++c) recent = hz::kit::withRecentColorAdded(recent, 0xFF000000 | c);
  ASSERT_EQ(recent.size(), 10);
  EXPECT_EQ(recent.first(), 0xFF00000Au);
  // Already listed: moves to the front, no duplicate.
  recent = hz::kit::withRecentColorAdded(recent, 0xFF000003);
  EXPECT_EQ(recent.size(), 10);
  EXPECT_EQ(recent.first(), 0xFF000003u);
  EXPECT_EQ(recent.count(0xFF000003u), 1);
  // An eleventh distinct colour pushes the oldest out.
  recent = hz::kit::withRecentColorAdded(recent, 0xFF0000FF);
  EXPECT_EQ(recent.size(), 10);
  EXPECT_FALSE(recent.contains(0xFF000001u));
  // Removing an entry listed twice removes both.
  const QList<Argb> twice{0xFF111111, 0xFF222222, 0xFF111111};
  EXPECT_EQ(hz::kit::withRecentColorRemoved(twice, 0xFF111111), QList<Argb>{0xFF222222});
}

TEST(ColorForms, ThemeMatrixWorkedCells) {
  // Cells are addressed as [row][column], six rows of nine, with the base colours in row 0.
  const auto& m = hz::kit::themeColorMatrix();
  ASSERT_EQ(m.size(), 6u);
  for (const auto& row : m) EXPECT_EQ(row.size(), 9u);
  const Argb blackColumn[] = {0xFF000000, 0xFFCCCCCC, 0xFF999999, 0xFF666666, 0xFF404040, 0xFF1F1F1F};
  for (int r = 0; r < 6; ++r) EXPECT_EQ(hex(m[r][0]), hex(blackColumn[r])) << r;
  EXPECT_EQ(hex(m[1][3]), QStringLiteral("FFDCE6F2"));
  EXPECT_EQ(hex(m[5][3]), QStringLiteral("FF28415F"));
  // Shades darken every channel; tints lighten them.
  for (int c = 1; c < 9; ++c) {
    EXPECT_LE(hz::kit::argbRed(m[4][c]), hz::kit::argbRed(m[0][c]));
    EXPECT_GE(hz::kit::argbBlue(m[1][c]), hz::kit::argbBlue(m[0][c]));
  }
  EXPECT_EQ(hz::kit::standardColors().front(), 0xFFC00000u);
  EXPECT_EQ(hz::kit::standardColors().back(), 0xFF7030A0u);
}

TEST(CustomColorEdit, SlidersHexAndRgb) {
  // Colour, hue, saturation, brightness and hex text are kept side by side in this object. The
  // steps below share it, so each starts from the state the previous one left.
  hz::kit::CustomColorEdit edit;  // no current colour
  EXPECT_EQ(edit.color(), hz::kit::kDefaultCustomColor);
  EXPECT_EQ(edit.hexText(), QStringLiteral("1F497D"));

  // An empty optional leaves that part as it is, so a single slider can be moved without passing
  // the other two.
  edit.updateFromHsb(200.0, std::nullopt, std::nullopt);
  edit.updateFromHsb(std::nullopt, 0.0, std::nullopt);
  // A grey has no hue to recover from its channels, so the hue must be stored separately.
  // Otherwise dragging saturation to 0 and back would lose the chosen colour.
  EXPECT_EQ(edit.hue(), 200.0);  // the hue survives a grey
  EXPECT_EQ(hz::kit::argbToHsv(edit.color()).saturation, 0);
  edit.updateFromHsb(std::nullopt, 1.0, 1.0);
  // The stored hue of 200 is used again once saturation returns: red 0, green 170, blue 255. The
  // hex text has to follow each such change.
  EXPECT_EQ(hex(edit.color()), hex(hz::kit::hsvToArgb(200, 1, 1)));
  EXPECT_EQ(edit.hexText(), hz::kit::colorToHex(edit.color(), false));
  edit.updateFromHsb(999.0, -1.0, 2.0);  // clamped
  EXPECT_EQ(edit.hue(), 360.0);
  EXPECT_EQ(edit.saturation(), 0.0);
  EXPECT_EQ(edit.brightness(), 1.0);

  // Channels outside 0 to 255 are limited rather than wrapped: 300 becomes 255, where keeping the
  // low eight bits would give 44.
  edit.updateFromRgb(300, std::nullopt, -5);
  EXPECT_EQ(hz::kit::argbRed(edit.color()), 255);
  EXPECT_EQ(hz::kit::argbBlue(edit.color()), 0);

  // Setting the text alone changes no colour; submitHex() parses it and, if it is valid, rewrites
  // the field in plain upper-case form.
  edit.setHexText(QStringLiteral(" #a1b2c3 "));
  EXPECT_TRUE(edit.submitHex());
  EXPECT_EQ(edit.color(), 0xFFA1B2C3u);
  EXPECT_EQ(edit.hexText(), QStringLiteral("A1B2C3"));
  // Five digits, seven digits and non-hex letters all fail. The colour keeps the last accepted
  // value, so a half-typed entry has no effect on it.
  for (const char* bad : {"a1b2c", "a1b2c3d", "zzzzzz"}) {
    edit.setHexText(QString::fromUtf8(bad));
    EXPECT_FALSE(edit.submitHex());
    EXPECT_EQ(edit.color(), 0xFFA1B2C3u);
    EXPECT_EQ(edit.hexText(), QString::fromUtf8(bad));  // left as typed
  }
}

// The recent colours are cached behind static functions, shared by the whole process. Without a
// reset on both sides, a list loaded in one test would be served to the next.
class RecentColoursStore : public hz::test::PrefsFixture {
 protected:
  void SetUp() override {
    PrefsFixture::SetUp();
    hz::kit::RecentCustomColors::resetForTests();
  }
  void TearDown() override { hz::kit::RecentCustomColors::resetForTests(); }
};

TEST_F(RecentColoursStore, ReadsOnceSkipsBadEntriesAndWritesArgb) {
  const QString key = QString::fromLatin1(hz::kit::kRecentColorsKey);
  prefs->setStringList(key, {QStringLiteral("#112233"), QStringLiteral("#xyz"), QStringLiteral("#80445566"),
                             QStringLiteral(" ")});
  // "#xyz" and the blank entry are skipped without spoiling the rest of the list, and the
  // six-digit entry gains an opaque alpha.
  EXPECT_EQ(hz::kit::RecentCustomColors::load(prefs.get()), (QList<Argb>{0xFF112233, 0x80445566}));
  // Later panels take the cached copy, not the store.
  prefs->setStringList(key, {QStringLiteral("#FFFFFF")});
  EXPECT_EQ(hz::kit::RecentCustomColors::load(prefs.get()).size(), 2);
  // Adding works on the cached list and writes the whole of it back, so the "#FFFFFF" put into the
  // store meanwhile is overwritten. The older entry also changes from six to eight digits.
  hz::kit::RecentCustomColors::add(prefs.get(), 0xFF445566);
  EXPECT_EQ(prefs->getStringList(key),
            (QStringList{QStringLiteral("#FF445566"), QStringLiteral("#FF112233"), QStringLiteral("#80445566")}));
  hz::kit::RecentCustomColors::remove(prefs.get(), 0xFF112233);
  EXPECT_EQ(prefs->getStringList(key), (QStringList{QStringLiteral("#FF445566"), QStringLiteral("#80445566")}));
}

TEST_F(RecentColoursStore, UnreadableValueIsReadAgainLater) {
  const QString key = QString::fromLatin1(hz::kit::kRecentColorsKey);
  // An integer under the list's key stands for a stored value of the wrong type.
  prefs->setInt(key, 7);
  EXPECT_TRUE(hz::kit::RecentCustomColors::load(prefs.get()).isEmpty());
  // The failed read must not count as loaded. If the empty result were cached, the list stored
  // next would stay hidden for the rest of the run.
  EXPECT_FALSE(hz::kit::RecentCustomColors::isLoaded());
  prefs->setStringList(key, {QStringLiteral("#010203")});
  EXPECT_EQ(hz::kit::RecentCustomColors::load(prefs.get()), QList<Argb>{0xFF010203});
}

// --- Placement -------------------------------------------------------------------------

std::vector<bool> rows(int n) { return std::vector<bool>(static_cast<std::size_t>(n), false); }

TEST(ContextMenuGeometry, HeightsAndOffsetsCountDividersAsNine) {
  // The 12 px are the panel's padding, 6 above and 6 below the entries. An entry adds 32 and a
  // divider 9, so the next line comes to 85.
  EXPECT_EQ(hz::kit::menuEstimatedHeight({}), 12);
  EXPECT_EQ(hz::kit::menuEstimatedHeight({false, true, false}), 12 + 32 + 9 + 32);
  EXPECT_EQ(hz::kit::menuItemTop({false, true, false, false}, 0), 6);
  // The offset is the top padding plus everything before the entry: one entry and one divider give
  // 47. The submenu's vertical position is built on this number.
  EXPECT_EQ(hz::kit::menuItemTop({false, true, false, false}, 2), 6 + 32 + 9);
  EXPECT_EQ(hz::kit::menuItemTop({false, false, false}, 2), 6 + 64);
}

TEST(ContextMenuGeometry, TopPanelNearEdges) {
  // Five entries are 172 px high. Rightwards from 1100 the panel would pass the 12 px margin, so
  // it starts at 1100 - 2 - 212 = 886; near the bottom it moves up to 800 - 12 - 172 = 616. In the
  // narrow window, opening leftwards would give -164, so x is held at 12 while opensLeft stays
  // true.
  const struct {
    const char* name;
    QPointF pointer;
    QSizeF window;
    int entries;
    QRectF want;
    bool left, fromBottom;
  } cases[] = {
      {"plain", {100, 100}, {1200, 800}, 5, {102, 102, 212, 172}, false, false},
      {"near right edge", {1100, 100}, {1200, 800}, 5, {886, 102, 212, 172}, true, false},
      {"near bottom", {100, 780}, {1200, 800}, 5, {102, 616, 212, 172}, false, true},
      {"tall menu", {100, 300}, {1200, 600}, 40, {102, 12, 212, 576}, false, false},
      {"narrow window", {50, 50}, {200, 600}, 3, {12, 52, 212, 108}, true, false},
  };
  for (const auto& c : cases) {
    const double est = hz::kit::menuEstimatedHeight(rows(c.entries));
    const hz::kit::MenuPanelPlacement at = hz::kit::placeContextMenu(c.pointer, c.window, est);
    EXPECT_EQ(at.rect, c.want) << c.name;
    EXPECT_EQ(at.opensLeft, c.left) << c.name;
    EXPECT_EQ(at.scalesFromBottom, c.fromBottom) << c.name;
    // Scrolling depends only on the estimate exceeding the window height less both margins: 1292
    // against 576 in the tall case.
    EXPECT_EQ(at.scrolls(), est > c.window.height() - 24) << c.name;
  }
  // Opening leftwards puts the panel's right edge 2 px left of the pointer.
  const auto left = hz::kit::placeContextMenu({1100, 100}, {1200, 800}, 172);
  EXPECT_EQ(left.rect.right(), 1098);
}

TEST(ContextMenuGeometry, SubmenuPlacement) {
  // A submenu overlaps its parent by 4 px: x is 100 + 212 - 4 = 308, y is 100 + 70 - 4 = 166.
  // Where the right margin would be crossed it goes to the other side, 900 - 210 + 4 = 694. Near
  // the bottom it moves up until it ends 12 px above the edge, and one that is too tall fills the
  // window between the margins.
  const struct {
    const char* name;
    QRectF parent;
    double itemTop;
    QSizeF window;
    int entries;
    QRectF want;
  } cases[] = {
      {"right of parent", {100, 100, 212, 300}, 6 + 64, {1200, 800}, 3, {308, 166, 210, 108}},
      {"crosses right margin", {900, 100, 212, 300}, 6, {1200, 800}, 3, {694, 102, 210, 108}},
      {"pushed up by bottom", {100, 600, 212, 180}, 6 + 128, {1200, 800}, 5, {308, 616, 210, 172}},
      {"taller than window", {100, 100, 212, 180}, 6, {1200, 400}, 20, {308, 12, 210, 376}},
  };
  for (const auto& c : cases) {
    const auto at = hz::kit::placeSubmenu(c.parent, c.itemTop, c.window, hz::kit::menuEstimatedHeight(rows(c.entries)));
    EXPECT_EQ(at.rect, c.want) << c.name;
  }
}

TEST(ToolbarDropdownGeometry, ListAboveOrBelowAndInsideTheWindow) {
  // The estimate is 30 px per entry plus 12, at most 240: one entry gives 42, three give 102 and
  // ten reach the limit. Sideways the list stays 8 px inside the window, so a box at 770 gets its
  // list at 800 - 8 - 120 = 672.
  const struct {
    const char* name;
    QRectF box;
    std::optional<double> width;
    int entries;
    QSizeF window;
    bool below;
    QRectF want;  // at the estimated height, clamped to the limit
  } cases[] = {
      // 40 px above the bottom, far more room above: opens above, 6 px over the box.
      {"above", {100, 532, 120, 28}, std::nullopt, 20, {800, 600}, false, {100, 286, 120, 240}},
      // Equal room above and below (174 each), neither enough: below.
      {"equal room", {100, 182, 120, 28}, std::nullopt, 20, {800, 400}, true, {100, 216, 120, 174}},
      {"shifted left", {770, 100, 120, 28}, std::nullopt, 3, {800, 600}, true, {672, 134, 120, 102}},
      {"fixed width", {20, 100, 40, 28}, 160.0, 10, {800, 600}, true, {20, 134, 160, 240}},
      {"one entry", {100, 100, 120, 28}, std::nullopt, 1, {800, 600}, true, {100, 134, 120, 42}},
      {"no room at all", {100, 8, 120, 28}, std::nullopt, 10, {800, 60}, true, {100, 42, 120, 60}},
      {"left margin", {2, 100, 120, 28}, std::nullopt, 1, {800, 600}, true, {8, 134, 120, 42}},
  };
  for (const auto& c : cases) {
    const auto at = hz::kit::placeToolbarDropdownList(c.box, c.width, c.entries, c.window);
    EXPECT_EQ(at.below, c.below) << c.name;
    // rectFor() takes a height so that the same placement can also be used with one other than the
    // estimate; here the estimate itself is passed.
    EXPECT_EQ(at.rectFor(at.estimatedHeight, c.window), c.want) << c.name;
  }
  EXPECT_EQ(hz::kit::placeToolbarDropdownList({0, 100, 52, 28}, std::nullopt, 10, {800, 600}).estimatedHeight, 240);
  EXPECT_TRUE(hz::kit::placeToolbarDropdownList({0, 100, 52, 28}, std::nullopt, 10, {800, 600}).compact);
  EXPECT_FALSE(hz::kit::placeToolbarDropdownList({0, 100, 68, 24}, std::nullopt, 3, {800, 600}).compact);
}

TEST(ColorPanelGeometry, StaysOnScreen) {
  // The numbers fit a panel of 252 × 376, centred on the anchor with an 8 px gap: 500 - 126 = 374.
  // Sideways it keeps 16 px from the edges, 1000 - 16 - 252 = 732. Upwards from 700 it starts at
  // 700 - 8 - 376 = 316. In the 300 px high screen it can't fit either way and stops at 16.
  const struct {
    const char* name;
    QPointF anchor;
    QSizeF screen;
    QPointF want;
    bool up;
  } cases[] = {
      {"plain", {500, 100}, {1000, 800}, {374, 108}, false},
      {"right edge", {990, 100}, {1000, 800}, {732, 108}, false},
      {"left edge", {40, 100}, {1000, 800}, {16, 108}, false},
      {"opens up", {500, 700}, {1000, 800}, {374, 316}, true},
      {"never above 16", {500, 200}, {1000, 300}, {374, 16}, true},
  };
  for (const auto& c : cases) {
    const auto at = hz::kit::placeColorDropdown(c.anchor, c.screen);
    EXPECT_EQ(at.topLeft, c.want) << c.name;
    EXPECT_EQ(at.opensUp, c.up) << c.name;
  }
}

TEST(FloatingToolbarGeometry, NearTheCanvasEdges) {
  const QSizeF canvas(1000, 700);
  // The anchor is the top of the text line and the middle of the toolbar. Expanded, that is 420 ×
  // 76 with a 10 px gap: x = 500 - 210 = 290, y = 300 - 76 - 10 = 214. At 50 there is no room
  // above, so it goes below the line, 50 + 20 + 10 = 80. Sideways it keeps 8 px from the canvas
  // edges, at the bottom 16.
  const struct {
    const char* name;
    QPointF anchor;
    double line;
    QSizeF toolbar;
    QPointF want;
  } cases[] = {
      {"above the line", {500, 300}, 20, hz::kit::kFloatingToolbarExpanded, {290, 214}},
      {"near the top goes below", {500, 50}, 20, hz::kit::kFloatingToolbarExpanded, {290, 80}},
      {"left side", {20, 300}, 20, hz::kit::kFloatingToolbarExpanded, {8, 214}},
      {"right side", {990, 300}, 20, hz::kit::kFloatingToolbarExpanded, {572, 214}},
      {"bottom", {500, 900}, 20, hz::kit::kFloatingToolbarExpanded, {290, 608}},
      {"collapsed badge", {500, 300}, 20, hz::kit::kFloatingToolbarCollapsed, {482, 254}},
      {"no family box", {500, 300}, 20, hz::kit::kFloatingToolbarNoFamily, {357.5, 214}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hz::kit::placeFloatingTextToolbar(c.anchor, c.line, c.toolbar, canvas), c.want) << c.name;
  }
  // A canvas too short for the toolbar keeps it 10 px from the top.
  EXPECT_EQ(hz::kit::placeFloatingTextToolbar({500, 5}, 20, hz::kit::kFloatingToolbarExpanded, {1000, 100}).y(), 10);
  // Without a measurable selection: over the card, or under it near the top.
  EXPECT_EQ(hz::kit::placeFloatingTextToolbarOverCard({400, 200, 200, 40}, hz::kit::kFloatingToolbarExpanded, canvas), QPointF(290, 112));
  // The gap to a card is 12 px: 200 - 76 - 12 = 112 above it in the first case. Here that would be
  // negative, so the toolbar goes under the card, at 50 + 40 + 12 = 102.
  EXPECT_EQ(hz::kit::placeFloatingTextToolbarOverCard({400, 50, 200, 40}, hz::kit::kFloatingToolbarExpanded, canvas), QPointF(290, 102));
  // Shifts of 0.4 px on both axes don't count as a move, while 0.6 px on one axis does, so
  // sub-pixel jitter in the measured position is ignored.
  EXPECT_FALSE(hz::kit::floatingToolbarMoved({10, 10}, {10.4, 9.6}));
  EXPECT_TRUE(hz::kit::floatingToolbarMoved({10, 10}, {10.6, 10}));
}

}  // namespace
