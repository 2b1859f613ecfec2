#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

namespace hz::richtext {

// A typeset formula: SVG whose viewBox is in 1/1000 em with the baseline at y = 0, drawn in
// "currentColor"; or TeX's error message.
struct FormulaSvg {
  QString svg;
  QString error;
  QRectF viewBox;

  bool ok() const { return error.isEmpty() && !svg.isEmpty() && viewBox.isValid(); }
  qreal widthEm() const { return viewBox.width() / 1000.0; }
  qreal ascentEm() const { return -viewBox.top() / 1000.0; }
  qreal descentEm() const { return viewBox.bottom() / 1000.0; }
};

// A formula drawn in one colour at one size. Sizes are logical pixels; the image carries
// the device pixel ratio it was drawn for.
struct FormulaImage {
  QImage image;
  qreal width = 0;
  qreal ascent = 0;
  qreal descent = 0;
  bool isNull() const { return image.isNull(); }
};

// Reads the root viewBox of an SVG; an error when there is none.
FormulaSvg formulaFromSvg(const QString& svg);
FormulaSvg formulaFromError(const QString& message);

// The SVG with every "currentColor" replaced by the colour (alpha as fill-opacity is kept by
// drawing the image with that alpha).
QString svgInColor(const QString& svg, const QColor& color);

// Draws the formula with one em = fontPx logical pixels.
FormulaImage rasterizeFormula(const FormulaSvg& formula, const QColor& color, qreal fontPx, qreal dpr = 1.0);

// The line shown for a formula that does not parse.
QString formulaErrorLine(const QString& message);

}  // namespace hz::richtext
