#pragma once

// Compact descriptions of styled text for table-driven tests.
#include "richtext/core/markdown_color_builder.h"

#include <QString>

namespace hz::richtext::test {

// One letter per flag (b i u s ^ _), then c=#argb, g=#argb (background), z=size, f=family.
inline QString describe(const CharStyle& s) {
  QString d;
  if (s.isBold) d += QLatin1Char('b');
  if (s.isItalic) d += QLatin1Char('i');
  if (s.isUnderline) d += QLatin1Char('u');
  if (s.isStrikethrough) d += QLatin1Char('s');
  if (s.isSuperscript) d += QLatin1Char('^');
  if (s.isSubscript) d += QLatin1Char('_');
  if (s.color) d += QStringLiteral(" c=%1").arg(*s.color, 8, 16, QLatin1Char('0'));
  if (s.bgColor) d += QStringLiteral(" g=%1").arg(*s.bgColor, 8, 16, QLatin1Char('0'));
  if (s.fontSize) d += QStringLiteral(" z=%1").arg(*s.fontSize);
  if (s.fontFamily) d += QStringLiteral(" f='%1'").arg(*s.fontFamily);
  return d;
}

// Runs as "text[style]|text[style]…", merging positions with equal styles.
inline QString describe(const StyledText& t) {
  QString out;
  for (qsizetype i = 0; i < t.text.size();) {
    const CharStyle s = i < t.styles.size() ? t.styles[i] : CharStyle{};
    qsizetype j = i + 1;
    while (j < t.text.size() && j < t.styles.size() && t.styles[j].isSame(s)) ++j;
    if (!out.isEmpty()) out += QLatin1Char('|');
    out += t.text.mid(i, j - i) + QLatin1Char('[') + describe(s) + QLatin1Char(']');
    i = j;
  }
  return out;
}

}  // namespace hz::richtext::test
