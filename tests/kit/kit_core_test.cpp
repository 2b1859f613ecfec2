/*
 * Checks the kit's rules that need no visible window: theme preference, glass version rule, font
 * lists, shortcut labels, and the arithmetic of rows, titles and dropdowns. Most tests feed plain
 * values to a function and compare exact results, so a changed gap, margin or step in a layout
 * function shows up here as a changed number. The theme test needs the preference store from its
 * fixture and waits for a load that ends after construction. The font tests use an injected family
 * source where the order matters, and the machine's own fonts where drawing matters.
 */
#include "kit/core/kit_layout.h"
#include "kit/core/shortcut_text.h"
#include "kit/core/system_font_manager.h"
#include "kit/core/theme_provider.h"
#include "platform/preference_store.h"
#include "support/prefs_fixture.h"
#include "support/test_env.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QSignalSpy>
#include <QTextLayout>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hz::kit;
using hz::platform::PreferenceStore;

using hz::test::PrefsFixture;

// --- Theme provider --------------------------------------------------------------

TEST_F(PrefsFixture, ThemeModeLoadsAfterCreationAndStoresOnlyChanges) {
  // An empty stored value stands for a key that is absent, which must load as System just as the
  // unknown text "auto" does.
  struct Case { std::optional<QString> stored; ThemeMode want; };
  const Case cases[] = {{std::nullopt, ThemeMode::System}, {QStringLiteral("light"), ThemeMode::Light},
                        {QStringLiteral("dark"), ThemeMode::Dark}, {QStringLiteral("auto"), ThemeMode::System}};
  for (const Case& c : cases) {
    // The store is shared by all rounds of the loop, so the key is set or removed each time;
    // otherwise the first case would see what an earlier run left.
    if (c.stored) prefs->setString(ThemeProvider::kKey, *c.stored);
    else prefs->remove(ThemeProvider::kKey);
    ThemeProvider provider(*prefs);
    // Construction only starts the load. Reading the mode before isLoaded() turns true would test
    // the initial value, not the stored one.
    EXPECT_FALSE(provider.isLoaded());
    ASSERT_TRUE(hz::test::waitUntil([&] { return provider.isLoaded(); }));
    EXPECT_EQ(provider.themeMode(), c.want);
    // An unknown stored text stays as it is until the user picks a mode.
    EXPECT_EQ(prefs->getString(ThemeProvider::kKey), c.stored);
  }
  ThemeProvider provider(*prefs);
  // The last case left "auto" in the store. Loading directly here, before the spy is attached,
  // keeps any signal from the load out of the counts below.
  provider.loadThemeMode();  // "auto" → system
  QSignalSpy spy(&provider, &ThemeProvider::changed);
  // "auto" already loaded as System, so picking System is no change: there is no signal, and the
  // stored text is not rewritten to a known name.
  provider.setThemeMode(ThemeMode::System);
  EXPECT_EQ(spy.count(), 0);
  EXPECT_EQ(prefs->getString(ThemeProvider::kKey), QStringLiteral("auto"));
  provider.setThemeMode(ThemeMode::Dark);
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(prefs->getString(ThemeProvider::kKey), QStringLiteral("dark"));
}

// The version rule turns true somewhere above 15.1 and no later than 26.0, and text without a
// number counts as unsupported. The desktop width is a strict limit: 800 is still narrow, 801 is
// wide.
TEST(GlassAndDevice, VersionRuleAndDesktopWidth) {
  EXPECT_FALSE(checkGlassPlatformSupport(QStringLiteral("Version 15.1 (Build 24B83)")));
  EXPECT_TRUE(checkGlassPlatformSupport(QStringLiteral("Version 26.0 (Build 25A354)")));
  EXPECT_TRUE(checkGlassPlatformSupport(QStringLiteral("macOS 26.1")));
  EXPECT_FALSE(checkGlassPlatformSupport(QStringLiteral("no digits here")));
  EXPECT_FALSE(checkGlassPlatformSupport(QString()));
  // This build never runs on macOS: the rule sees no version and glass stays off.
  EXPECT_FALSE(checkGlassPlatformSupport(glassOsVersionText()));
  EXPECT_FALSE(DeviceHelper::shouldUseDesktopLayout(800));
  EXPECT_TRUE(DeviceHelper::shouldUseDesktopLayout(801));
}

// --- Fonts ------------------------------------------------------------------------

TEST(SystemFonts, PreferredFamiliesFirstThenInstalledInCaseInsensitiveOrder) {
  // Counts calls to the injected source, which is how the test tells a cached list from a new
  // scan.
  int scans = 0;
  SystemFontManager fonts([&] {
    ++scans;
    // The source names Noto Sans CJK SC twice and repeats two preferred families, Arial and
    // Helvetica; the result must hold each name once.
    return QStringList{QStringLiteral("zapf"), QStringLiteral("Arial"), QStringLiteral("Helvetica"),
                       QStringLiteral("courier new"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("abyssinica"),
                       QStringLiteral("Noto Sans CJK SC")};
  });
  // The first five are the preferred families in their own order, installed or not. The rest
  // ignore case: a case-sensitive sort would put "Noto Sans CJK SC" before "abyssinica", since
  // capitals come first.
  const QStringList want = {QStringLiteral("Microsoft YaHei"), QStringLiteral("PingFang SC"), QStringLiteral("Arial"),
                            QStringLiteral("Roboto"),          QStringLiteral("Helvetica"),   QStringLiteral("abyssinica"),
                            QStringLiteral("courier new"),     QStringLiteral("Noto Sans CJK SC"), QStringLiteral("zapf")};
  EXPECT_EQ(fonts.getAvailableFonts(), want);
  EXPECT_EQ(fonts.getAvailableFonts(), want);
  EXPECT_EQ(scans, 1) << "the cached list is reused";
  fonts.refreshFonts();
  EXPECT_EQ(scans, 2);

  SystemFontManager none([] { return QStringList{}; });
  EXPECT_EQ(none.getAvailableFonts(), SystemFontManager::preferredFamilies());
  // An exception from the source must not reach the caller; the list falls back to the preferred
  // families, as it does for an empty source.
  SystemFontManager failing([]() -> QStringList { throw std::runtime_error("font source down"); });
  EXPECT_EQ(failing.getAvailableFonts(), SystemFontManager::preferredFamilies());
  // The real font database lists at least the preferred four first.
  SystemFontManager system;
  EXPECT_EQ(system.getAvailableFonts().mid(0, 4), SystemFontManager::preferredFamilies().mid(0, 4));
}

// A family whose Chinese text is drawn in the Simplified Chinese family: the font of the
// glyphs Qt lays out for "思维导图".
QString hanFamily(const QString& family) {
  // Glyph runs exist only after a line has been laid out, so the begin, create and end calls must
  // all come before glyphRuns(). Only the first run is asked for its font, and no runs gives an
  // empty name.
  QTextLayout layout(QStringLiteral("思维导图"), QFont(family));
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  const QList<QGlyphRun> runs = layout.glyphRuns();
  return runs.isEmpty() ? QString() : runs.first().rawFont().familyName();
}

TEST(SystemFonts, AMissingChineseFamilyShowsTheFamilyThatIsDrawnAndKeepsItsName) {
  const QString cjk = QStringLiteral("Noto Sans CJK SC");
  if (!QFontDatabase::hasFamily(cjk) || QFontDatabase::hasFamily(QStringLiteral("Microsoft YaHei")))
    GTEST_SKIP() << "needs Noto Sans CJK SC and no Microsoft YaHei (scripts/setup installs fonts-noto-cjk)";
  // An installed family is shown as it is.
  EXPECT_EQ(SystemFontManager::familyLabel(cjk), cjk);
  // Checked before the substitutes go in, to show that an installed family needs none.
  EXPECT_EQ(SystemFontManager::drawnFamily(cjk), cjk);
  SystemFontManager::installChineseSubstitutes();
  SystemFontManager::installChineseSubstitutes();  // a second window changes nothing
  // Qt stores substitute names in lower case, hence toLower(). A single entry after two installs
  // proves that the second added no duplicate. The table belongs to the whole process, so it
  // outlives this test.
  EXPECT_EQ(QFont::substitutes(QStringLiteral("Microsoft YaHei")), QStringList{cjk.toLower()});
  for (const QString& mac : {QStringLiteral("Microsoft YaHei"), QStringLiteral("PingFang SC"), QStringLiteral("Heiti SC")}) {
    EXPECT_EQ(SystemFontManager::drawnFamily(mac), cjk) << mac.toStdString();
    EXPECT_EQ(SystemFontManager::familyLabel(mac), cjk + QStringLiteral(" (") + mac + QLatin1Char(')')) << mac.toStdString();
    // What the box names is what paints the Chinese characters (not a Japanese face).
    EXPECT_EQ(hanFamily(mac).toLower(), cjk.toLower()) << mac.toStdString();
  }
  // A Latin family that is missing names its stand-in too.
  const QString arial = SystemFontManager::familyLabel(QStringLiteral("Arial"));
  if (!QFontDatabase::hasFamily(QStringLiteral("Arial"))) {
    EXPECT_TRUE(arial.endsWith(QStringLiteral(" (Arial)"))) << arial.toStdString();
    // Dropping 8 characters removes " (Arial)", a space, two brackets and five letters, and leaves
    // the family that Qt really resolves to.
    EXPECT_EQ(arial.chopped(8), QFontInfo(QFont(QStringLiteral("Arial"))).family());
  }
}

// --- Shortcut labels ------------------------------------------------------------------

TEST(ShortcutText, LinuxKeyNamesWhateverWayTheKeysAreGiven) {
  struct Case {
    QKeySequence keys;
    const char* want;
  };
  const Case cases[] = {
      {QKeySequence(Qt::CTRL | Qt::Key_X), "Ctrl+X"},
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), "Ctrl+Shift+Z"},
      {QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_V), "Ctrl+Shift+V"},
      // X11 reports Shift+Tab as Backtab, with or without the Shift it carries.
      {QKeySequence(Qt::SHIFT | Qt::Key_Backtab), "Shift+Tab"},
      {QKeySequence(Qt::Key_Backtab), "Shift+Tab"},
      {QKeySequence(Qt::SHIFT | Qt::Key_Tab), "Shift+Tab"},
      {QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_N), "Alt+Shift+N"},
      {QKeySequence(Qt::SHIFT | Qt::Key_Backspace), "Shift+Backspace"},
      {QKeySequence(Qt::SHIFT | Qt::Key_BracketRight), "Shift+]"},
      {QKeySequence(Qt::CTRL | Qt::Key_0), "Ctrl+0"},
      {QKeySequence(Qt::META | Qt::Key_L), "Super+L"},
      {QKeySequence(QStringLiteral("Ctrl+K, Ctrl+S")), "Ctrl+K, Ctrl+S"},
      {fullScreenShortcut(), "F11"},
      // Written out as the keys name themselves, not as Qt shortens them ("Del", "Ins", "Return").
      {QKeySequence(Qt::Key_Delete), "Delete"},
      {QKeySequence(Qt::Key_Insert), "Insert"},
      {QKeySequence(Qt::Key_Return), "Enter"},
      {QKeySequence(Qt::Key_Enter), "Enter"},
      {QKeySequence(Qt::SHIFT | Qt::Key_Return), "Shift+Enter"},
      {QKeySequence(Qt::Key_Escape), "Esc"},
      {QKeySequence(Qt::Key_BraceRight), "}"},
      {QKeySequence(Qt::Key_F5), "F5"},
  };
  for (const Case& c : cases) {
    const QString got = shortcutText(c.keys);
    EXPECT_EQ(got, QString::fromUtf8(c.want));
    // None of the Mac symbols or Qt's own names may leak into a label: the Meta modifier must read
    // "Super" and Backtab must read "Shift+Tab".
    for (const char* mac : {"⌘", "⇧", "⌥", "⌫", "⇥", "Meta", "Backtab", "Cmd"})
      EXPECT_FALSE(got.contains(QString::fromUtf8(mac))) << got.toStdString();
  }
  EXPECT_EQ(withShortcut(QStringLiteral("保存导图"), QKeySequence(Qt::CTRL | Qt::Key_S)), QStringLiteral("保存导图 (Ctrl+S)"));
}

// --- Layout rules -----------------------------------------------------------------

TEST(FitOrHideRowLayout, HidesFromTheFirstChildThatDoesNotFit) {
  // Turns bare widths into items 20 high and lays them out with a spacing of 3, returning only
  // which ones stay visible.
  auto visible = [](std::vector<double> widths, double max) {
    std::vector<QSizeF> sizes;
    for (double w : widths) sizes.emplace_back(w, 20);
    return layoutFitOrHideRow(sizes, max, 3).visible;
  };
  // 40 + 3 + 30 = 73 fits into 80; adding 3 + 50 makes 126, so the third goes.
  EXPECT_EQ(visible({40, 30, 50}, 80), (std::vector<bool>{true, true, false}));
  // 40 + 3 + 60 = 103 is too wide. The last item would fit beside the first at 53, but everything
  // after the first misfit is hidden as well, so the row never shows a gap in its order.
  EXPECT_EQ(visible({40, 60, 10}, 80), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(visible({100, 10}, 80), (std::vector<bool>{false, false}));
  const auto zeroFirst = layoutFitOrHideRow({QSizeF(0, 10), QSizeF(20, 10)}, 80, 3);
  EXPECT_EQ(zeroFirst.offsets[1].x(), 0) << "no spacing after an empty start";
  const auto centred = layoutFitOrHideRow({QSizeF(40, 10), QSizeF(30, 30)}, 80, 3);
  // The row is as high as its tallest item, 30, so the item of height 10 starts at (30 - 10) / 2 =
  // 10. The second starts at 40 + 3 = 43.
  EXPECT_EQ(centred.offsets[0], QPointF(0, 10));
  EXPECT_EQ(centred.offsets[1], QPointF(43, 0));
  EXPECT_EQ(centred.size, QSizeF(73, 30));
  EXPECT_EQ(layoutFitOrHideRow({QSizeF(100, 10)}, 80, 3).size, QSizeF(0, 0));
}

TEST(AdaptiveTitleSize, ShrinksInHalfPointsDownToTheFloor) {
  auto needs = [](double size) { return [size](double s) { return s <= size; }; };
  EXPECT_DOUBLE_EQ(adaptiveTitleFontSize(16, 0.8, needs(15)), 15);
  // The floor is 16 * 0.8 = 12.8. It is returned even though this title would fit only at 12, so a
  // caller can still get a size that overflows.
  EXPECT_DOUBLE_EQ(adaptiveTitleFontSize(16, 0.8, needs(12)), 12.8);
  EXPECT_DOUBLE_EQ(adaptiveTitleFontSize(14, 0.8, needs(100)), 14);
  EXPECT_DOUBLE_EQ(adaptiveTitleFontSize(14, 0.8, needs(1)), 11.2);
  int tests = 0;
  adaptiveTitleFontSize(14, 0.8, [&](double) { ++tests; return false; });
  EXPECT_EQ(tests, 6) << "14, 13.5, 13, 12.5, 12, 11.5; the floor is taken untested";
}

TEST(DropdownPlacement, WidthSideAndAlignmentAtTheEdges) {
  // One request is changed step by step, so fields not set again carry over from the block before,
  // until it is reset to defaults further down.
  DropdownRequest r;
  r.overlay = QSizeF(1000, 700);
  r.itemCount = 5;
  r.trigger = QRectF(100, 100, 80, 30);
  r.requiredWidth = 200;
  DropdownPlacement p = placeDropdown(r);
  EXPECT_EQ(p.width, 200) << "raised to the widest label";
  EXPECT_FALSE(p.upward);
  // The trigger ends at 130 and the menu starts 6 below it.
  EXPECT_EQ(p.anchorY, 136);
  EXPECT_EQ(p.left, 100) << "left half: left-aligned with the trigger";

  r.overlay = QSizeF(180, 700);
  r.trigger = QRectF(10, 100, 40, 30);
  EXPECT_EQ(placeDropdown(r).width, 156) << "never wider than the window less 24";
  EXPECT_EQ(placeDropdown(r).left, 12) << "never closer than 12 to the edge";

  r.overlay = QSizeF(1000, 700);
  r.requiredWidth = 0;
  r.trigger = QRectF(900, 100, 80, 30);
  p = placeDropdown(r);
  EXPECT_EQ(p.left + p.width, 980) << "right half: right-aligned with the trigger";
  r.trigger = QRectF(950, 100, 48, 30);
  p = placeDropdown(r);
  // The trigger ends at 998, so right alignment alone would leave 2; the menu is moved in until 12
  // remain.
  EXPECT_EQ(1000 - (p.left + p.width), 12);

  // Near the bottom: upward only with more room above.
  r.trigger = QRectF(100, 600, 80, 30);
  r.itemCount = 10;  // 332 px estimate
  p = placeDropdown(r);
  EXPECT_TRUE(p.upward);
  // Only 70 px lie below the trigger, too few for 332, while 600 lie above. Opening upward, the
  // anchor is the menu's bottom edge, 6 above the trigger.
  EXPECT_EQ(p.anchorY, 594);
  EXPECT_EQ(p.rectFor(332).bottom(), 594);
  r.overlay = QSizeF(1000, 400);
  r.trigger = QRectF(100, 150, 80, 30);
  r.itemCount = 20;
  p = placeDropdown(r);
  // There are 150 px above and 220 below, so a menu that fits on neither side stays down and is
  // limited to 204.
  EXPECT_FALSE(p.upward) << "less room above than below";
  EXPECT_EQ(p.maxHeight, 400 - 180 - 16);
  // Tiny window: at least 60 high.
  r.overlay = QSizeF(300, 60);
  r.trigger = QRectF(10, 10, 40, 30);
  // The room below would give 60 - 40 - 16 = 4, so the minimum takes over.
  EXPECT_EQ(placeDropdown(r).maxHeight, 60);
  // matchButtonWidth starts at the trigger's width and keeps its left edge.
  r = DropdownRequest{};
  r.overlay = QSizeF(1000, 700);
  r.trigger = QRectF(700, 100, 250, 30);
  r.matchButtonWidth = true;
  r.itemCount = 60;
  r.maxMenuHeight = 320;
  p = placeDropdown(r);
  EXPECT_EQ(p.width, 250);
  EXPECT_EQ(p.left, 700);
  // The room below is 700 - 130 - 16 = 554, so here the requested maximum is the tighter limit.
  EXPECT_EQ(p.maxHeight, 320);
  // Grids keep their computed width.
  r = DropdownRequest{};
  r.overlay = QSizeF(1000, 700);
  r.trigger = QRectF(100, 100, 30, 30);
  r.gridColumns = 4;
  r.itemCount = 9;
  r.requiredWidth = 500;
  p = placeDropdown(r);
  // A grid's width comes from its columns, 156 here, and the required width of 500 does not widen
  // it. Nine items in four columns round up to three rows.
  EXPECT_EQ(p.width, 4 * 36 + 12);
  EXPECT_EQ(p.estimatedHeight, 3 * 36 + 12);
}

TEST(DropdownPlacement, MultiChoiceMenuRules) {
  const QSizeF overlay(800, 600);
  auto p = placeMultiDropdown(QRectF(100, 100, 80, 30), overlay, 4);
  EXPECT_FALSE(p.upward);
  // This menu keeps its own distances: 8 from the trigger, where the single-choice one has 6, and
  // 16 from the side edges instead of 12.
  EXPECT_EQ(p.anchorY, 138);
  EXPECT_EQ(p.left, 100);
  p = placeMultiDropdown(QRectF(700, 450, 90, 30), overlay, 4);  // 480 + 244 > 580
  EXPECT_TRUE(p.upward);
  EXPECT_EQ(p.anchorY, 442);
  EXPECT_EQ(p.left, 784 - 220) << "right-aligned, 16 from the edge";
  p = placeMultiDropdown(QRectF(5, 100, 80, 30), overlay, 1);
  EXPECT_EQ(p.left, 16);
}
