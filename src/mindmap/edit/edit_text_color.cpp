/*
 * Recolouring strips the old font tags first, so that a new colour replaces the previous one
 * instead of enclosing it.
 */
#include "mindmap/edit/edit_text_color.h"

#include <QRegularExpression>

namespace hz::mindmap {

QString recoloredTopicText(const QString& text, std::optional<Argb> color) {
  static const QRegularExpression kFontTag(QStringLiteral("<font[^>]*>|</font>"), QRegularExpression::CaseInsensitiveOption);
  QString plain = text;
  plain.remove(kFontTag);
  if (!color) return plain;
  // Padding keeps leading zeros: 0xFF00000A gives 00000a.
  const QString hex = QStringLiteral("%1").arg(*color & 0xFFFFFFu, 6, 16, QLatin1Char('0'));
  // A single arg() call fills both places, so a "%1" inside the topic's text stays as it is.
  return QStringLiteral("<font color=\"#%1\">%2</font>").arg(hex, plain);
}

}  // namespace hz::mindmap
