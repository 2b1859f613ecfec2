// Colour module against values made once with the Material colour utilities (npm package,
// tonal-spot scheme, 2021 rules) and against the worked values of the theme colour rules.
#include "kit/core/app_colors.h"
#include "kit/core/hct.h"
#include "kit/core/material_scheme.h"
#include "kit/core/theme_color_source.h"

#include <nlohmann/json.hpp>

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

using namespace hz::kit;

namespace {

// An unreadable file gives a null JSON value, on which contains() is false, so the scheme test
// stops at its first assertion. Malformed text is different: parse() throws, and the test fails
// with that exception.
nlohmann::json fixture() {
  QFile f(QStringLiteral(HZ_KIT_TEST_DATA "/material_scheme_fixture.json"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return nlohmann::json::parse(f.readAll().toStdString());
}

// Base 16 lets stoul accept both "FF4C758F" and "0xFF4C758F". Text that doesn't start with a
// number throws, and digits after the first non-hex character are dropped silently.
Argb hex(const std::string& s) { return static_cast<Argb>(std::stoul(s, nullptr, 16)); }

// Colours are compared as text so that a failure prints readable channels instead of a decimal
// number. The width of 8 keeps leading zeros, as in an alpha of 00, and toUpper() touches the
// digits only, so the prefix stays a lower-case "0x" as in the expected strings.
QString hexText(QRgb v) { return QStringLiteral("0x") + QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper(); }

}  // namespace

TEST(MaterialScheme, EveryRoleOfEverySchemeMatchesTheReferenceTable) {
  const auto data = fixture();
  ASSERT_TRUE(data.contains("schemes")) << "fixture missing";
  // The loop below casts 0 to Count - 1 to roles, so the enumerators must stay contiguous with
  // Count last. A role added to the enum but not to the table fails here, before any colour is
  // compared.
  ASSERT_EQ(data["roles"].size(), static_cast<size_t>(SchemeRole::Count));
  int checked = 0;
  for (const auto& s : data["schemes"]) {
    const MaterialScheme scheme(QColor::fromRgba(hex(s["seed"])), s["dark"].get<bool>());
    for (int r = 0; r < static_cast<int>(SchemeRole::Count); ++r) {
      const auto role = static_cast<SchemeRole>(r);
      const std::string name = schemeRoleName(role);
      ASSERT_TRUE(s["colors"].contains(name)) << name;
      EXPECT_EQ(hexText(scheme.argb(role)), QString::fromStdString(s["colors"][name].get<std::string>()))
          << "seed " << s["seed"].get<std::string>() << (s["dark"].get<bool>() ? " dark " : " light ") << name;
      ++checked;
    }
  }
  // An empty or shortened scheme list would let the loops finish with hardly a comparison made;
  // this lower bound turns that into a failure.
  EXPECT_GT(checked, 2000);
}

// The two directions need different checks. Colour to hue, chroma and tone gives doubles, hence
// the 1e-6 tolerance; the solver ends in 8-bit channels, so its result has to match to the last
// digit.
TEST(MaterialScheme, HctOfSeedsAndSolvedColoursMatchTheReference) {
  const auto data = fixture();
  for (const auto& h : data["hct"]) {
    const Hct hct = Hct::fromArgb(hex(h["argb"]));
    EXPECT_NEAR(hct.hue(), h["hue"].get<double>(), 1e-6) << h["argb"];
    EXPECT_NEAR(hct.chroma(), h["chroma"].get<double>(), 1e-6) << h["argb"];
    EXPECT_NEAR(hct.tone(), h["tone"].get<double>(), 1e-6) << h["argb"];
  }
  for (const auto& s : data["solved"]) {
    EXPECT_EQ(hexText(Hct::from(s["hue"], s["chroma"], s["tone"]).toArgb()), QString::fromStdString(s["argb"]))
        << s["hue"] << "/" << s["chroma"] << "/" << s["tone"];
  }
}

TEST(AppColors, WorkedValuesAtTheDefaultThemeColour) {
  const AppColors colors;  // nothing loaded yet: the default theme colour
  EXPECT_EQ(hexText(colors.primary().rgba()), QStringLiteral("0xFF4C758F"));
  struct Case { const char* what; QColor got; QRgb want; };
  // The light border is 0xFFE2E8F0 moved 16 % towards the theme colour: red 226 + (76 - 226) ×
  // 0.16 = 202 (CA), green 213.6, rounded to 214 (D6), blue 224.48, rounded to 224 (E0). The
  // shadows keep the theme colour's channels and change only the alpha, 0x40 in light mode and
  // 0x59 in dark.
  const Case cases[] = {
      {"border light", colors.borderColor(false), 0xFFCAD6E0},
      {"border dark", colors.borderColor(true), 0xFF2F3B49},
      {"card light", colors.cardBackground(false), 0xFFFFFFFF},
      {"card dark", colors.cardBackground(true), 0xFF1C2430},
      {"subtle light", colors.subtleBackground(false), 0xFFE2E8EE},
      {"subtle dark", colors.subtleBackground(true), 0xFF232C37},
      {"hero second", colors.heroGradient().second, 0xFF536895},
      {"shadow light", colors.heroShadow(false).color, 0x404C758F},
      {"shadow dark", colors.heroShadow(true).color, 0x594C758F},
  };
  for (const Case& c : cases) EXPECT_EQ(hexText(c.got.rgba()), hexText(c.want)) << c.what;
  const BoxShadow shadow = colors.heroShadow(false);
  EXPECT_EQ(shadow.offset, QPointF(0, 6));
  EXPECT_EQ(shadow.blurRadius, 14);
}

TEST(AppColors, FollowsTheSourceOnEveryCallAndKeepsLightCardsWhite) {
  ThemeColorSource source;
  const AppColors colors(&source);
  // The spy has to be connected before the colour is set, or the one emission counted below would
  // be missed.
  QSignalSpy changed(&source, &ThemeColorSource::themeChanged);
  // The colours object was built before this change, so the new values below can only appear if it
  // reads the source at call time and holds no copy from construction.
  source.setThemeColor(QColor::fromRgba(0xFFE91E63));
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(colors.primary().rgba(), 0xFFE91E63u);
  EXPECT_EQ(colors.borderColor(false), AppColors::lerp(QColor::fromRgba(0xFFE2E8F0), QColor::fromRgba(0xFFE91E63), 0.16));
  EXPECT_EQ(colors.cardBackground(false).rgba(), 0xFFFFFFFFu);
  // The follow switch changes the application's scheme, never the theme colour itself.
  source.setFollowThemeColor(false);
  EXPECT_EQ(colors.primary().rgba(), 0xFFE91E63u);
  // The argument is a fraction, and both ends must map exactly: 0 to alpha 0 and 1 to alpha 255.
  EXPECT_EQ(colors.primaryAlpha(0).alpha(), 0);
  EXPECT_EQ(colors.primaryAlpha(1).alpha(), 255);
}

TEST(AppColors, PageBackgroundsAndGradients) {
  const AppColors colors;
  const QColor lightSurface = MaterialScheme(colors.primary(), false).color(SchemeRole::Surface);
  const QColor darkSurface = MaterialScheme(colors.primary(), true).color(SchemeRole::Surface);
  EXPECT_EQ(AppColors::pageBackgroundByColor(colors.primary(), false), lightSurface);
  const auto light = colors.backgroundGradient(false);
  EXPECT_EQ(light.first, lightSurface);
  // Both gradients start at the surface of a scheme seeded with the theme colour. The light one
  // then moves 4 % towards that colour, the dark one 8 % towards black.
  EXPECT_EQ(light.second, AppColors::lerp(lightSurface, colors.primary(), 0.04));
  const auto dark = colors.backgroundGradient(true);
  EXPECT_EQ(dark.first, darkSurface);
  EXPECT_EQ(dark.second, AppColors::lerp(darkSurface, Qt::black, 0.08));
  // The comparison is strict, so it also fails if the 8 % step is lost in rounding. A channel of
  // 16, for example, has to drop to about 15.
  EXPECT_LT(dark.second.lightness(), dark.first.lightness());
}

TEST(AppColors, HeroGradientEdgeCases) {
  const AppColors colors;
  // Hue 350° turns to 8°.
  const QColor red350 = QColor::fromHslF(350.0f / 360.0f, 0.6f, 0.5f);
  // The second colour is 18° further round, so 350 + 18 = 368 has to wrap to 8. The tolerance
  // leaves room for 8-bit channels: here they span 0.6 × 255 = 153 steps, and one step moves the
  // hue by about 60 / 153 = 0.4°.
  EXPECT_NEAR(AppColors::heroSecondColor(red350).hslHueF() * 360.0, 8.0, 0.6);
  // White keeps lightness 1 and saturation 0.
  const QColor white2 = AppColors::heroSecondColor(Qt::white);
  EXPECT_EQ(white2.rgba(), 0xFFFFFFFFu);
  // Alpha survives.
  EXPECT_EQ(AppColors::heroSecondColor(QColor::fromRgba(0x804C758F)).alpha(), 0x80);
  // Angles: 0° runs left to right, 90° top to bottom, the default 45° corner to corner.
  auto [b0, e0] = AppColors::angleToAlignments(0);
  EXPECT_NEAR(b0.x(), -1, 1e-9); EXPECT_NEAR(b0.y(), 0, 1e-9); EXPECT_NEAR(e0.x(), 1, 1e-9);
  auto [b90, e90] = AppColors::angleToAlignments(90);
  EXPECT_NEAR(b90.x(), 0, 1e-9); EXPECT_NEAR(b90.y(), -1, 1e-9); EXPECT_NEAR(e90.y(), 1, 1e-9);
  const HeroGradient g = colors.heroGradient();
  // Begin and end are (-cos, -sin) and (cos, sin) of the angle, with y growing downwards. At 45°
  // both parts are √0.5 ≈ 0.707, so the ends lie on the unit circle and not at ±1.
  EXPECT_NEAR(g.begin.x(), -std::sqrt(0.5), 1e-9);
  EXPECT_NEAR(g.end.y(), std::sqrt(0.5), 1e-9);
  const HeroGradient custom = colors.heroGradient(QColor::fromRgba(0xFF112233), 90);
  EXPECT_EQ(custom.first.rgba(), 0xFF112233u);
  EXPECT_NEAR(custom.end.y(), 1, 1e-9);
}
