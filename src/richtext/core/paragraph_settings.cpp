/*
 * Turns a topic's optional paragraph settings into definite values for editing and back into a
 * result, and makes the texts shown for them. Absent settings get defaults on the way in; on the
 * way out only the custom width can be absent again. Number texts and stepper values share one
 * rounding function, so a fractional stepper shows the value it stores.
 */
#include "richtext/core/paragraph_settings.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace hz::richtext {

ParagraphSettingsValues ParagraphSettingsValues::fromNode(const ParagraphDialogNode& node) {
  ParagraphSettingsValues v;
  v.textAlign = node.textAlign.value_or(QStringLiteral("left"));
  v.lineHeight = node.lineHeight.value_or(1.25);
  v.letterSpacing = node.letterSpacing.value_or(0);
  v.firstLineIndent = node.firstLineIndent.value_or(0);
  // Presence is kept apart from the number: 260 gives the editor a width to start from, but
  // result() leaves the width out while the flag is false.
  v.hasCustomWidth = node.customWidth.has_value();
  v.customWidth = node.customWidth.value_or(260);
  return v;
}

ParagraphSettingsResult ParagraphSettingsValues::result() const {
  ParagraphSettingsResult r;
  r.textAlign = textAlign;
  r.lineHeight = lineHeight;
  r.letterSpacing = letterSpacing;
  r.firstLineIndent = firstLineIndent;
  if (hasCustomWidth) r.customWidth = customWidth;
  return r;
}

QString paragraphDialogTitle(int topicCount) {
  if (topicCount < 2) return QStringLiteral("段落排版");
  return QStringLiteral("段落排版 (批量设置 %1 个主题)").arg(topicCount);
}

QString alignLabel(const QString& id) {
  if (id == QLatin1String("center")) return QStringLiteral("居中对齐");
  if (id == QLatin1String("right")) return QStringLiteral("右对齐");
  if (id == QLatin1String("justify")) return QStringLiteral("两端对齐");
  // Unknown ids fall back to the left-aligned label.
  return QStringLiteral("左对齐");
}

QString firstLineIndentFace(int indent) {
  return indent < 1 ? QStringLiteral("无缩进") : QStringLiteral("首行缩进 (2 字符)");
}

QString lineHeightFace(double lineHeight) {
  QString text = QString::number(lineHeight, 'g', QLocale::FloatingPointShortest);
  // The shortest form of 2 is a bare 2 and gets its decimal here; 1.25 already has one, and
  // exponent forms are left alone.
  if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
  return text + QStringLiteral(" 倍");
}

QString letterSpacingFace(double letterSpacing) {
  if (letterSpacing <= 0) return QStringLiteral("标准 (0.0)");
  if (letterSpacing <= 1.5) return QStringLiteral("松散 (1.5)");
  return QStringLiteral("特松 (3.0)");
}

QString oneDecimal(double value) {
  // Infinity and NaN have no decimal point for the code below to find.
  if (!std::isfinite(value)) return QString::number(value);
  // The exact decimal digits of the double (values here have far fewer than 60 binary
  // fraction digits), then round half away from zero by hand: printf would round ties to even.
  const QString exact = QString::asprintf("%.60f", std::fabs(value));
  const qsizetype dot = exact.indexOf(QLatin1Char('.'));
  // For 1.25 this gives 12, and the next digit, 5, rounds it up to 13, so 1.3.
  QString digits = exact.left(dot) + exact.mid(dot + 1, 1);  // tenths as an integer text
  const bool up = exact.at(dot + 2) >= QLatin1Char('5');
  if (up) {
    // Carries through trailing nines: 9.96 gives 99, which turns to 00 and gets a 1 in front, so
    // 10.0.
    qsizetype i = digits.size() - 1;
    while (i >= 0 && digits[i] == QLatin1Char('9')) digits[i--] = QLatin1Char('0');
    if (i < 0) digits.prepend(QLatin1Char('1'));
    else digits[i] = QChar(digits[i].unicode() + 1);
  }
  QString text = digits.left(digits.size() - 1) + QLatin1Char('.') + digits.right(1);
  // Avoids a negative zero: -0.04 reads 0.0.
  const bool zero = std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c == QLatin1Char('0'); });
  if (value < 0 && !zero) text.prepend(QLatin1Char('-'));
  return text;
}

QString stepperText(double value, double step, const QString& unit) {
  // Whole-number steps cut the fraction off instead of rounding: 12.9 reads 12.
  const QString number = step >= 1 ? QString::number(static_cast<long long>(std::trunc(value))) : oneDecimal(value);
  return number + QLatin1Char(' ') + unit;
}

double stepperNext(double value, double step, double lower, double upper, bool up) {
  // std::clamp requires lower <= upper.
  const double next = std::clamp(up ? value + step : value - step, lower, upper);
  // Going through the text drops binary residue, so repeated presses do not drift: 0.1 + 0.2 is
  // stored as 0.3.
  return oneDecimal(next).toDouble();
}

QString paragraphPreviewText(const QString& nodeText, int firstLineIndent) {
  // trimmed() also removes leading U+3000, so the first line always takes the new indent; the test
  // for an existing indent matters for later lines.
  QString text = nodeText.trimmed();
  if (text.isEmpty()) {
    text = QStringLiteral("记忆力和注意力减退。表情淡漠，反应迟钝，缺乏主动性和内省力。\n"
                          "思维和综合能力下降，可有欣快感或易怒。");
  }
  if (firstLineIndent <= 0) return text;
  const QString indent(firstLineIndent, QChar(0x3000));
  QStringList lines = text.split(QLatin1Char('\n'));
  for (QString& line : lines) {
    if (line.isEmpty() || line.startsWith(QChar(0x3000)) || line.startsWith(QLatin1String("  "))) continue;
    line.prepend(indent);
  }
  return lines.join(QLatin1Char('\n'));
}

}  // namespace hz::richtext
