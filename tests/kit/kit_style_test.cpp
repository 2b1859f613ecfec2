// The style's colours for a theme colour, light and dark: values made once from the colour
// module's worked values and the kit's fixed colours.
#include "kit/core/kit_style.h"

#include <gtest/gtest.h>

#include <functional>

using namespace hz::kit;

namespace {

QString styleHex(QRgb v) { return QStringLiteral("0x") + QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper(); }

constexpr QRgb kDefault = 0xFF4C758F;
constexpr QRgb kPink = 0xFFE91E63;

}  // namespace

TEST(KitStyle, ColoursOfTheThemeColourInLightAndDark) {
  struct Case {
    const char* role;
    std::function<QColor(const KitColors&)> get;
    QRgb seed, dark, light;
  };
  const Case cases[] = {
      // Cards, fields and menus mix in the theme colour in the dark theme; light cards stay white.
      {"card", [](const KitColors& c) { return c.card; }, kDefault, 0xFF1C2430, 0xFFFFFFFF},
      {"card", [](const KitColors& c) { return c.card; }, kPink, 0xFF321829, 0xFFFFFFFF},
      {"card border", [](const KitColors& c) { return c.cardBorder; }, kPink, 0xFF4F2941, 0xFF4F2941},
      {"field border", [](const KitColors& c) { return c.field.border.color; }, kDefault, 0xFF2F3B49, 0xFFCBD5E1},
      {"field fill", [](const KitColors& c) { return c.field.fill; }, kDefault, 0xEB232C37, 0xEBFFFFFF},
      {"field fill", [](const KitColors& c) { return c.field.fill; }, kPink, 0xEB3B1F31, 0xEBFFFFFF},
      {"dialog fill", [](const KitColors& c) { return c.dialog.fill; }, kDefault, 0xFA1C2430, 0xFAFFFFFF},
      {"multi-choice menu fill", [](const KitColors& c) { return c.menu.multiFill; }, kDefault, 0xE01C2430, 0xE6FFFFFF},
      {"menu border", [](const KitColors& c) { return c.menu.border.color; }, kDefault, 0xFF2F3B49, 0x1A000000},
      {"chosen menu row", [](const KitColors& c) { return c.menu.selectedRow; }, kPink, 0x2EE91E63, 0x14E91E63},
      {"gradient partner", [](const KitColors& c) { return c.primarySecond; }, kDefault, 0xFF536895, 0xFF536895},
      {"gradient partner", [](const KitColors& c) { return c.primarySecond; }, kPink, 0xFFE3343B, 0xFFE3343B},
      // Text and status colours do not follow the theme colour.
      {"text", [](const KitColors& c) { return c.text; }, kPink, 0xFFFFFFFF, 0xDE000000},
      {"secondary text", [](const KitColors& c) { return c.textSecondary; }, kDefault, 0xB3FFFFFF, 0xDE000000},
      {"faint text", [](const KitColors& c) { return c.textFaint; }, kDefault, 0x61FFFFFF, 0x61000000},
      {"page text", [](const KitColors& c) { return c.pageText; }, kPink, 0xFFEBEBF5, 0xFF1C1C22},
      {"secondary page text", [](const KitColors& c) { return c.pageTextSecondary; }, kDefault, 0x9EEBEBF5, 0x9E1C1C22},
      {"field label", [](const KitColors& c) { return c.field.label; }, kDefault, 0xFF94A3B8, 0xFF64748B},
      {"info", [](const KitColors& c) { return c.info; }, kPink, 0xFF60A5FA, 0xFF2563EB},
      // The onboarding coach: its card like the others, its own caption and text greys.
      {"coach card", [](const KitColors& c) { return c.coach.fill; }, kDefault, 0xFF1C2430, 0xFFFFFFFF},
      {"coach title", [](const KitColors& c) { return c.coach.title; }, kDefault, 0x99FFFFFF, 0x8A000000},
      {"coach description", [](const KitColors& c) { return c.coach.description; }, kPink, 0xB3FFFFFF, 0xFF4A4A4A},
      {"coach ring", [](const KitColors& c) { return c.coach.ring.color; }, kPink, 0xE6E91E63, 0xE6E91E63},
  };
  for (const Case& c : cases) {
    const QColor seed = QColor::fromRgba(c.seed);
    EXPECT_EQ(styleHex(c.get(buildKitColors(seed, true)).rgba()), styleHex(c.dark)) << c.role << " dark " << styleHex(c.seed).toStdString();
    EXPECT_EQ(styleHex(c.get(buildKitColors(seed, false)).rgba()), styleHex(c.light)) << c.role << " light " << styleHex(c.seed).toStdString();
  }
}

TEST(KitStyle, ToastAccentsAndThinMenuBordersFollowTheBrightness) {
  for (bool dark : {false, true}) {
    const KitColors c = buildKitColors(QColor::fromRgba(kDefault), dark);
    EXPECT_EQ(c.dark, dark);
    EXPECT_EQ(c.accentOf(ToastKind::Normal), c.info);
    EXPECT_EQ(c.accentOf(ToastKind::Success).rgba(), 0xFF10B981u);
    EXPECT_EQ(c.accentOf(ToastKind::Error).rgba(), 0xFFEF4444u);
    EXPECT_EQ(c.accentOf(ToastKind::Warning).rgba(), 0xFFF59E0Bu);
    // The light menus draw a hairline, the dark ones the theme's border.
    EXPECT_EQ(c.menu.border.width, dark ? 0.8 : 0.6);
    EXPECT_EQ(c.menu.multiBorder.width, dark ? 0.8 : 0.5);
  }
}
