/*
 * Compares text styles and turns colour text from the markup into ARGB values. parseColor reads
 * the hex forms itself and leaves other text to namedColor; whatever neither knows gives no colour
 * instead of a default.
 */
#include "richtext/core/char_style.h"

#include <QHash>

namespace hz::richtext {

// Looks at whether the optional values are present, not at what they hold: a font family set to
// the empty string makes the style non-empty.
bool CharStyle::isEmpty() const {
  return !isBold && !isItalic && !isUnderline && !isStrikethrough && !isSuperscript && !isSubscript &&
         !color && !bgColor && !fontSize && !fontFamily;
}

// Also behind operator==, so a new field has to be added here and in isEmpty. An unset value
// differs from a set one.
bool CharStyle::isSame(const CharStyle& o) const {
  return isBold == o.isBold && isItalic == o.isItalic && isUnderline == o.isUnderline &&
         isStrikethrough == o.isStrikethrough && isSuperscript == o.isSuperscript &&
         isSubscript == o.isSubscript && color == o.color && bgColor == o.bgColor && fontSize == o.fontSize &&
         fontFamily == o.fontFamily;
}

double CharStyle::scriptFontSize(std::optional<double> baseFontSize) const {
  // With no size at all this gives 14 * 0.72 = 10.08; an own size of 20 gives 14.4 whatever the
  // base.
  return fontSize.value_or(baseFontSize.value_or(14.0)) * 0.72;
}

std::optional<QRgb> namedColor(const QString& name) {
  static const QHash<QString, QRgb> names = {
      {QStringLiteral("red"), 0xFFF44336u},    {QStringLiteral("blue"), 0xFF2196F3u},
      {QStringLiteral("green"), 0xFF4CAF50u},  {QStringLiteral("orange"), 0xFFFF9800u},
      {QStringLiteral("purple"), 0xFF9C27B0u}, {QStringLiteral("yellow"), 0xFFFFEB3Bu},
      {QStringLiteral("grey"), 0xFF9E9E9Eu},   {QStringLiteral("gray"), 0xFF9E9E9Eu},
      {QStringLiteral("black"), 0xFF000000u},  {QStringLiteral("white"), 0xFFFFFFFFu},
  };
  // The lookup is case-sensitive, which is why parseColor lowers the text first.
  const auto it = names.constFind(name);
  if (it == names.constEnd()) return std::nullopt;
  return *it;
}

std::optional<QRgb> parseColor(const std::optional<QString>& value) {
  if (!value) return std::nullopt;
  const QString v = value->trimmed();
  if (v.isEmpty()) return std::nullopt;
  if (v.startsWith(QLatin1Char('#'))) {
    QString hex = v.mid(1);
    if (hex.size() == 3) {
      // Doubles each digit: "#f00" becomes "ff0000" and, with the opaque alpha put in front below,
      // "FFff0000".
      const QChar d[] = {hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
      hex = QString(d, 6);
    }
    if (hex.size() == 6) hex.prepend(QStringLiteral("FF"));
    if (hex.size() != 8) return std::nullopt;
    // toUInt alone would also accept a sign or surrounding white space. The range test comes first
    // because isxdigit is defined only for values that fit an unsigned char.
    for (const QChar c : hex)
      if (c.unicode() > 0x7f || !isxdigit(c.unicode())) return std::nullopt;
    bool ok = false;
    const uint argb = hex.toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    return QRgb(argb);
  }
  return namedColor(v.toLower());
}

bool isWritableFontFamily(const QString& family) {
  return !family.contains(QLatin1Char('"')) && !family.contains(QLatin1Char('>'));
}

}  // namespace hz::richtext
