/*
 * Derives the whole colour set of the kit from one theme colour and a light or dark flag. Small
 * helpers blend translucent colours, measure their contrast and shift lightness until text reads;
 * buildKitColors applies them role by role, and buildKitStyle adds the default metrics and fonts.
 * Nothing is cached apart from the font family list, so each call computes the colours afresh.
 */
#include "kit/core/kit_style.h"

#include "kit/core/app_colors.h"

#include <algorithm>
#include <cmath>

namespace hz::kit {

QColor withAlpha(QColor c, double alpha) {
  // Replaces the alpha rather than scaling it, so an already translucent colour does not get
  // fainter twice; fadedBy is the one that scales.
  c.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
  return c;
}

QColor fadedBy(const QColor& c, double t) { return withAlpha(c, c.alphaF() * t); }

QColor blendOver(const QColor& fg, const QColor& bg) {
  // The alpha of `bg` is ignored and the result is opaque, so a translucent backdrop has to be
  // blended over its own backdrop first.
  const double a = fg.alphaF();
  auto mix = [a](double f, double b) { return f * a + b * (1 - a); };
  return QColor::fromRgbF(static_cast<float>(mix(fg.redF(), bg.redF())), static_cast<float>(mix(fg.greenF(), bg.greenF())),
                          static_cast<float>(mix(fg.blueF(), bg.blueF())));
}

namespace {

// Alpha plays no part here, so a translucent colour must go through blendOver before it is
// measured.
double relativeLuminance(const QColor& c) {
  auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
  const double la = relativeLuminance(a), lb = relativeLuminance(b);
  // Taking the larger luminance on top makes the argument order irrelevant; white on black gives
  // 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor& fg, const QColor& bg, double min) {
  QColor shown = blendOver(fg, bg);
  // A colour that passes is returned as given, alpha included, whereas an adjusted one comes back
  // opaque because it starts from the blended colour.
  if (contrastRatio(shown, bg) >= min) return fg;
  // Near luminance 0.18 white and black contrast about equally: 1.05 / 0.23 = 4.57 against 0.23 /
  // 0.05 = 4.6. Going the chosen way can therefore reach the default minimum of 4.5, but a much
  // higher `min` may be out of reach on a mid-tone background.
  const bool lighten = relativeLuminance(bg) < 0.18;
  float h = 0, s = 0, l = 0, a = 0;
  shown.getHslF(&h, &s, &l, &a);
  h = std::max(h, 0.0f);  // a grey has no hue
  // Fifty steps of 0.02 span the whole lightness range, so the loop ends at about white or black
  // even when `min` cannot be met.
  for (int i = 0; i < 50 && contrastRatio(shown, bg) < min; ++i) {
    l = std::clamp(l + (lighten ? 0.02f : -0.02f), 0.0f, 1.0f);
    shown = QColor::fromHslF(h, s, l);
  }
  return shown;
}

QColor labelOn(const QColor& fill, const QColor& fg) {
  QColor opaque = fill;
  // readableOn expects an opaque background, so the label is judged against the fill's full
  // colour, not against what shows through it.
  opaque.setAlpha(255);
  return readableOn(fg, opaque);
}

const QStringList& kitFontFamilies() {
  static const QStringList families = {QStringLiteral("PingFang SC"), QStringLiteral("Heiti SC"),
                                       QStringLiteral("Microsoft YaHei"), QStringLiteral("Noto Sans CJK SC"),
                                       QStringLiteral("sans-serif")};
  return families;
}

QColor KitColors::accentOf(ToastKind kind) const {
  switch (kind) {
    case ToastKind::Normal: return info;
    case ToastKind::Success: return success;
    case ToastKind::Error: return danger;
    case ToastKind::Warning: return warning;
  }
  // Reached only by a value outside the enum, and yields an invalid QColor. With no default case,
  // compilers can warn when a new kind is left out.
  return {};
}

// The order of the assignments matters: card, text, danger and field.fill are read again further
// down, so each must be set before the roles derived from it.
KitColors buildKitColors(const QColor& primary, bool dark) {
  const QColor white(Qt::white);
  const QColor black(Qt::black);
  // The light and dark value of one role.
  auto pick = [dark](const QColor& darkValue, const QColor& lightValue) { return dark ? darkValue : lightValue; };
  // A wash of white in the dark theme and black in the light one.
  auto ink = [&](double darkAlpha, double lightAlpha) {
    return dark ? withAlpha(white, darkAlpha) : withAlpha(black, lightAlpha);
  };
  // Asks for the dark variant in both themes, so cardBorder and dialog.border hold a dark-theme
  // colour even in a light window.
  const QColor darkBorder = AppColors::borderColorByColor(primary, true);

  KitColors c;
  c.dark = dark;
  c.primary = primary;
  c.primarySecond = AppColors::heroSecondColor(primary);
  c.onPrimary = white;

  c.text = pick(white, withAlpha(black, 0.87));
  c.textSecondary = ink(0.70, 0.87);
  c.textCaption = ink(0.60, 0.58);
  c.textFaint = ink(0.38, 0.38);
  c.pageText = pick(QColor(235, 235, 245), QColor(28, 28, 34));
  c.pageTextSecondary = withAlpha(c.pageText, 0.62);
  c.pageTextFaint = withAlpha(c.pageText, 0.4);

  c.card = pick(AppColors::cardBackgroundByColor(primary, true), white);
  c.cardBorder = darkBorder;
  c.cardShadow = withAlpha(black, dark ? 0.35 : 0.12);
  c.subtle = AppColors::subtleBackgroundByColor(primary, dark);
  c.disabledFill = ink(0.12, 0.12);

  c.danger = QColor::fromRgba(0xFFEF4444);
  const QColor page = AppColors::pageBackgroundByColor(primary, dark);
  // The inner call fits the colour to the card, the outer one checks that result against the page
  // and moves it again if needed. The page colour serves only this step and is not stored.
  c.primaryText = readableOn(readableOn(primary, c.card), page);
  c.dangerText = readableOn(readableOn(c.danger, c.card), page);
  c.success = QColor::fromRgba(0xFF10B981);
  c.warning = QColor::fromRgba(0xFFF59E0B);
  c.info = QColor::fromRgba(dark ? 0xFF60A5FA : 0xFF2563EB);

  c.field.fill = pick(withAlpha(AppColors::subtleBackgroundByColor(primary, true), 0.92), withAlpha(white, 0.92));
  c.field.border = {pick(darkBorder, QColor::fromRgba(0xFFCBD5E1)), 1.4};
  c.field.label = QColor::fromRgba(dark ? 0xFF94A3B8 : 0xFF64748B);
  c.field.shadow = withAlpha(black, dark ? 0.25 : 0.05);
  c.field.selection = withAlpha(primary, 0.35);
  // Since withAlpha replaces the alpha, the light theme gets black at 38 %, not 38 % of its 87 %.
  c.field.disabledText = withAlpha(c.text, 0.38);
  // Over the card it lies on (the dark field is nearly opaque).
  c.hint = readableOn(c.textCaption, blendOver(c.field.fill, c.card));

  c.dialog.barrier = QColor(0, 0, 0, 115);
  c.dialog.fill = withAlpha(c.card, 0.98);
  c.dialog.border = {darkBorder, 0.8};
  c.dialog.destructiveFill = withAlpha(c.danger, dark ? 0.20 : 0.12);
  c.dialog.neutralFill = QColor::fromRgba(dark ? 0xFF334155 : 0xFFE2E8F0);
  c.dialog.neutralLabel = pick(withAlpha(white, 0.70), QColor::fromRgba(0xFF334155));

  // These values do not look at `dark`, which keeps the sheet the same in both themes.
  c.sheet.barrier = QColor(0, 0, 0, 138);
  c.sheet.groupFill = withAlpha(white, 0.85);
  c.sheet.cancelFill = withAlpha(white, 0.9);
  c.sheet.divider = withAlpha(black, 0.1);
  // Black 62 %: it reads on the sheet's glass over the darkest page (black 54 % did not).
  c.sheet.caption = withAlpha(black, 0.62);
  c.sheet.pressed = withAlpha(black, 0.06);
  c.sheet.destructive = QColor::fromRgba(0xFFFF5252);

  c.menu.barrier = QColor(0, 0, 0, dark ? 77 : 31);
  c.menu.multiBarrier = QColor(0, 0, 0, dark ? 77 : 26);
  c.menu.fill = withAlpha(c.card, 0.96);
  c.menu.multiFill = pick(withAlpha(c.card, 0.88), withAlpha(white, 0.9));
  c.menu.border = dark ? Stroke{darkBorder, 0.8} : Stroke{withAlpha(black, 0.1), 0.6};
  c.menu.multiBorder = dark ? Stroke{darkBorder, 0.8} : Stroke{withAlpha(black, 0.05), 0.5};
  c.menu.shadow = withAlpha(black, dark ? 0.45 : 0.15);
  c.menu.rowHover = ink(0.15, 0.08);
  c.menu.rowHoverBorder = ink(0.16, 0.08);
  c.menu.triggerHover = ink(0.12, 0.08);
  c.menu.triggerHoverBorder = ink(0.28, 0.16);
  c.menu.iconHover = ink(0.16, 0.09);
  c.menu.icon = ink(0.85, 0.75);
  c.menu.divider = ink(0.1, 0.08);
  c.menu.selectedRow = withAlpha(primary, dark ? 0.18 : 0.08);
  c.menu.selectedCell = withAlpha(primary, dark ? 0.28 : 0.14);

  c.toast.text = pick(white, QColor::fromRgba(0xFF1E293B));

  c.picker.band = pick(withAlpha(white, 0.10), withAlpha(QColor::fromRgba(0xFF767680), 0.12));
  c.picker.text = pick(white, black);

  c.scrollBar.thumb = ink(0.28, 0.28);
  c.scrollBar.thumbHover = ink(0.4, 0.4);
  c.scrollBar.thumbPressed = ink(0.5, 0.5);

  c.listItem.shadow = withAlpha(black, 0.05);
  c.listItem.arrow = QColor(Qt::gray);

  c.coach.barrier = QColor(0, 0, 0, 82);
  c.coach.fill = c.card;
  c.coach.border = {withAlpha(primary, 0.35), 1.2};
  c.coach.shadow = withAlpha(black, dark ? 0.45 : 0.16);
  c.coach.chipFill = withAlpha(primary, 0.14);
  c.coach.title = ink(0.60, 0.54);
  c.coach.description = pick(withAlpha(white, 0.70), QColor::fromRgba(0xFF4A4A4A));
  c.coach.skip = ink(0.38, 0.38);
  c.coach.close = ink(0.60, 0.45);
  c.coach.iconDisc = withAlpha(primary, 0.12);
  c.coach.ring = {withAlpha(primary, 0.9), 2.5};
  c.coach.glow = withAlpha(primary, 0.45);
  c.coach.arrowBorder = {withAlpha(primary, 0.4), 1};
  return c;
}

// The empty braces take the default member values, so metrics and fonts do not vary with colour or
// brightness.
KitStyle buildKitStyle(const QColor& primary, bool dark) { return KitStyle{buildKitColors(primary, dark), {}, {}}; }

}  // namespace hz::kit
