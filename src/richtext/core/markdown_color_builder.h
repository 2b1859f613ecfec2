#pragma once

#include "richtext/core/char_style.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>

#include <optional>

namespace hz::richtext {

// Styled content: plain text with one style per position. A style list shorter than the
// text is accepted everywhere; missing entries count as empty styles.
struct StyledText {
  QString text;
  QList<CharStyle> styles;
};

// Reads inline markup. Never fails: whatever is not an element is text.
StyledText parseMarkup(const QString& markup);
// Appends the plain characters of `markup` to `text` and one style per appended position,
// each derived from `inherited`.
void parseMarkdownRecursively(QStringView markup, const CharStyle& inherited, QString& text,
                              QList<CharStyle>& styles);

// Writes inline markup. Colours with alpha are written with eight digits, italic runs that
// cross a line break get one pair of stars per line, family names that the markup cannot
// hold are left out.
QString writeMarkup(const QString& text, const QList<CharStyle>& styles);

// The attribute pairs of a font start tag, names lower-cased, in their order.
QList<QPair<QString, QString>> parseFontAttributes(QStringView attributeText);
// Applies font attributes (color, bgcolor, size, face/family) over `style`.
void applyFontAttributes(const QList<QPair<QString, QString>>& attributes, CharStyle& style);

QString extractPureText(const QString& markup);
// The target's plain text in the first non-empty style of the source (else the fallback).
QString transferFormatting(const std::optional<CharStyle>& fallback, const QString& sourceMarkup,
                           const QString& targetMarkup);

}  // namespace hz::richtext
