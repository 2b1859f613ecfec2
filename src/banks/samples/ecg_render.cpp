/*
 * Turns an ECG model into a picture of a paper tracing. Geometry is worked out in millimetres and
 * multiplied by pxPerMm only at drawing time, so one layout serves different resolutions.
 * ecgLayout says where a lead goes and which seconds it shows; renderEcg sizes the image with
 * ecgWidthMm and ecgHeightMm, then paints grid, traces and footer in that order, later ink
 * covering earlier. The height function and the layout rest on the same row constants, so they
 * must change together.
 */
#include "banks/samples/ecg_render.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QSet>

#include <cmath>

namespace hz::banks::ecg {

namespace {

constexpr double kHeaderMm = 8.0;
constexpr double kFooterMm = 7.0;
constexpr double kTwelveRowMm = 30.0;
constexpr double kRhythmRowMm = 36.0;

}  // namespace

double ecgWidthMm(double seconds) { return kTraceStartMm + seconds * kMmPerSecond + 4.0; }
// A twelve-lead sheet is 8 + 4 * 30 + 7 = 135 mm high, the two-lead record 8 + 2 * 36 + 7 = 87 mm.
double ecgHeightMm(bool twelveLead) { return kHeaderMm + (twelveLead ? 4 * kTwelveRowMm : 2 * kRhythmRowMm) + kFooterMm; }

std::vector<LeadPlacement> ecgLayout(bool twelveLead, double seconds) {
  std::vector<LeadPlacement> out;
  if (!twelveLead) {
    out.push_back({Lead::II, kHeaderMm + 0.6 * kRhythmRowMm, kTraceStartMm, 0, seconds});
    out.push_back({Lead::V1, kHeaderMm + 1.6 * kRhythmRowMm, kTraceStartMm, 0, seconds});
    return out;
  }
  // The usual sheet: four columns of 2.5 s, the leads of a column side by side in time.
  const Lead grid[3][4] = {{Lead::I, Lead::aVR, Lead::V1, Lead::V4}, {Lead::II, Lead::aVL, Lead::V2, Lead::V5},
                           {Lead::III, Lead::aVF, Lead::V3, Lead::V6}};
  // For a 10 s strip a column is 2.5 s or 62.5 mm, so the second one starts at x = 72.5 mm and
  // shows 2.5 to 5 s.
  const double column = seconds / 4;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c)
      out.push_back({grid[r][c], kHeaderMm + (r + 0.55) * kTwelveRowMm, kTraceStartMm + c * column * kMmPerSecond, c * column, (c + 1) * column});
  out.push_back({Lead::II, kHeaderMm + 3.55 * kTwelveRowMm, kTraceStartMm, 0, seconds});
  return out;
}

QImage renderEcg(const EcgModel& model, bool twelveLead, double pxPerMm) {
  const double widthMm = ecgWidthMm(model.seconds()), heightMm = ecgHeightMm(twelveLead);
  QImage image(int(std::ceil(widthMm * pxPerMm)), int(std::ceil(heightMm * pxPerMm)), QImage::Format_RGB32);
  image.fill(QColor(0xFF, 0xF8, 0xF6));
  QPainter p(&image);

  // The grid: 1 mm squares, every fifth line heavier.
  const QColor minor(0xF5, 0xCF, 0xCB), major(0xE3, 0x94, 0x90);
  // Heavy lines come in the second pass, so that they lie over the thin ones where they cross.
  for (int pass = 0; pass < 2; ++pass) {
    p.setPen(QPen(pass ? major : minor, pass ? 1.4 : 0.7));
    for (int mm = 0; mm <= int(widthMm); ++mm)
      if ((mm % 5 == 0) == bool(pass)) p.drawLine(QPointF(mm * pxPerMm, 0), QPointF(mm * pxPerMm, image.height()));
    for (int mm = 0; mm <= int(heightMm); ++mm)
      if ((mm % 5 == 0) == bool(pass)) p.drawLine(QPointF(0, mm * pxPerMm), QPointF(image.width(), mm * pxPerMm));
  }

  p.setRenderHint(QPainter::Antialiasing, true);
  QFont font;
  font.setPixelSize(std::max(10, int(pxPerMm * 2.4)));
  p.setFont(font);
  const QPen trace(QColor(0x15, 0x15, 0x15), std::max(1.3, pxPerMm * 0.28), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  // Leads of one row get their baseline from the same expression, so comparing doubles exactly
  // works here and a row of four leads gets one pulse.
  QSet<double> calibrated;
  for (const LeadPlacement& place : ecgLayout(twelveLead, model.seconds())) {
    const double baseY = place.baselineMm * pxPerMm;
    // Image y grows downwards, hence the minus: at 5 px/mm, 1 mV rises 50 px above the baseline.
    auto yOf = [&](double mv) { return baseY - mv * kMmPerMillivolt * pxPerMm; };
    p.setPen(trace);
    if (!calibrated.contains(place.baselineMm)) {
      // The 1 mV calibration pulse: 10 mm high, 5 mm (0.2 s) wide.
      calibrated.insert(place.baselineMm);
      QPainterPath pulse;
      pulse.moveTo(1 * pxPerMm, baseY);
      pulse.lineTo(3 * pxPerMm, baseY);
      pulse.lineTo(3 * pxPerMm, yOf(1.0));
      pulse.lineTo(8 * pxPerMm, yOf(1.0));
      pulse.lineTo(8 * pxPerMm, baseY);
      pulse.lineTo(kTraceStartMm * pxPerMm, baseY);
      p.drawPath(pulse);
    }
    // Every millisecond is drawn, so that a 2 ms pacing spike is not lost between pixels.
    QPainterPath path;
    const double x0 = place.xMm * pxPerMm;
    // The tolerance keeps the end sample when the summed steps land a hair past toSeconds.
    for (double t = place.fromSeconds; t <= place.toSeconds + 1e-9; t += 0.001) {
      // xMm already holds the column's offset, so time is counted from fromSeconds, not from zero.
      const QPointF point(x0 + (t - place.fromSeconds) * kMmPerSecond * pxPerMm, yOf(model.lead(place.lead, t)));
      if (path.elementCount() == 0) path.moveTo(point);
      else path.lineTo(point);
    }
    p.drawPath(path);
    p.setPen(QColor(0x22, 0x22, 0x22));
    p.drawText(QPointF(x0 + 1.2 * pxPerMm, baseY - 9.5 * pxPerMm), QString::fromLatin1(leadName(place.lead)));
  }
  p.setPen(QColor(0x33, 0x33, 0x33));
  // Along the foot of the strip: the player lays its own hints over the top corners.
  p.drawText(QPointF(kTraceStartMm * pxPerMm, heightMm * pxPerMm - 2.2 * pxPerMm),
             (twelveLead ? QStringLiteral("12 导联心电图") : QStringLiteral("节律记录 II、V1 导联")) +
                 QStringLiteral(" · 25 mm/s · 10 mm/mV"));
  const QString label = QStringLiteral("教学示意图 · 由程序按心电向量模型合成，非真实病例");
  // The label is measured first so that it can end 3 mm short of the right edge.
  const int labelWidth = p.fontMetrics().horizontalAdvance(label);
  p.drawText(QPointF(image.width() - labelWidth - 3 * pxPerMm, heightMm * pxPerMm - 2.2 * pxPerMm), label);
  p.end();
  return image;
}

}  // namespace hz::banks::ecg
