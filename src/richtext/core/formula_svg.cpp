/*
 * Turns typeset SVG text into a measured formula, and a measured formula into pixels. Sizes come
 * from the root viewBox; failures become a result that holds only an error, so rasterizeFormula
 * can reject it through ok() before it scales the em measures to the font size and draws.
 */
#include "richtext/core/formula_svg.h"

#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <cmath>

namespace hz::richtext {

FormulaSvg formulaFromSvg(const QString& svg) {
  // Anchored at the start and kept inside the first tag, so the viewBox of a nested element is not
  // taken.
  static const QRegularExpression viewBoxRule(QStringLiteral(R"re(^<svg\b[^>]*?\sviewBox="([^"]*)")re"));
  const auto m = viewBoxRule.match(svg);
  if (!m.hasMatch()) return formulaFromError(QStringLiteral("no viewBox in the typeset formula"));
  const QStringList parts = m.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (parts.size() != 4) return formulaFromError(QStringLiteral("bad viewBox in the typeset formula"));
  double v[4];
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    v[i] = parts[i].toDouble(&ok);
    if (!ok || !std::isfinite(v[i])) return formulaFromError(QStringLiteral("bad viewBox in the typeset formula"));
  }
  FormulaSvg f;
  f.svg = svg;
  f.viewBox = QRectF(v[0], v[1], v[2], v[3]);
  return f;
}

FormulaSvg formulaFromError(const QString& message) {
  FormulaSvg f;
  // ok() treats an empty error as success, so a failure needs some text.
  f.error = message.isEmpty() ? QStringLiteral("unknown error") : message;
  return f;
}

QString svgInColor(const QString& svg, const QColor& color) {
  QString out = svg;
  return out.replace(QLatin1StringView("currentColor"), color.name(QColor::HexRgb));
}

FormulaImage rasterizeFormula(const FormulaSvg& formula, const QColor& color, qreal fontPx, qreal dpr) {
  FormulaImage out;
  if (!formula.ok() || fontPx <= 0 || dpr <= 0) return out;
  const qreal em = fontPx;
  out.width = formula.widthEm() * em;
  out.ascent = formula.ascentEm() * em;
  out.descent = formula.descentEm() * em;
  // Rounded up so no edge is cut: 10.2 wide at dpr 2 gives 21 pixels.
  const QSize pixels(qMax(1, int(std::ceil(out.width * dpr))), qMax(1, int(std::ceil((out.ascent + out.descent) * dpr))));
  QSvgRenderer renderer(svgInColor(formula.svg, color).toUtf8());
  if (!renderer.isValid()) return {};
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // svgInColor writes the colour without alpha, so the alpha is applied here.
    p.setOpacity(color.alphaF());
    renderer.render(&p, QRectF(0, 0, out.width * dpr, (out.ascent + out.descent) * dpr));
  }
  // Set after painting: set earlier, it would scale the device-pixel rectangle above a second
  // time.
  image.setDevicePixelRatio(dpr);
  out.image = std::move(image);
  return out;
}

QString formulaErrorLine(const QString& message) { return QStringLiteral("公式语法错误: ") + message; }

}  // namespace hz::richtext
