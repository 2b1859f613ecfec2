#pragma once

#include <QRgb>
#include <QString>

#include <optional>

namespace hz::richtext {

// The style of one text position (one UTF-16 code unit). A value type: every position owns
// its own copy, so changing one never changes another.
struct CharStyle {
  bool isBold = false;
  bool isItalic = false;
  bool isUnderline = false;
  bool isStrikethrough = false;
  bool isSuperscript = false;
  bool isSubscript = false;
  std::optional<QRgb> color;    // ARGB
  std::optional<QRgb> bgColor;  // ARGB
  std::optional<double> fontSize;
  std::optional<QString> fontFamily;  // the empty string is a present value

  CharStyle clone() const { return *this; }
  bool isEmpty() const;
  bool isSame(const CharStyle& other) const;
  friend bool operator==(const CharStyle& a, const CharStyle& b) { return a.isSame(b); }

  // Size a superscript or subscript is drawn at: own size, else the base size, else 14,
  // times 0.72.
  double scriptFontSize(std::optional<double> baseFontSize) const;
};

// The ten named colours the markup knows (Material primary shades).
std::optional<QRgb> namedColor(const QString& lowerCaseName);

// "#rgb", "#rrggbb" (opaque), "#aarrggbb", or one of the ten names; trimmed first. Other
// digit counts give no colour: they would spell a transparent colour, i.e. invisible text.
std::optional<QRgb> parseColor(const std::optional<QString>& value);

// A family name can be written into a font element only without '"' and '>'.
bool isWritableFontFamily(const QString& family);

}  // namespace hz::richtext
