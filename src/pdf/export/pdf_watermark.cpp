/*
 * Makes a personal copy of a PDF by drawing the marks as a small PDF of their own and having
 * qpdf_overlay lay them over the pages. applyWatermarks fills a Job with the input bytes, the
 * document information and two callbacks, then hands control to qpdf_overlay::apply. That calls
 * back first with the distinct page sizes, which drawMarkPages turns into one page of marks each,
 * and then with progress. Both callbacks test the cancel flag, so a run stops by an exception
 * thrown through apply. The tiles use a PNG picture made beforehand, or plain text where no
 * picture could be made.
 */
#include "pdf/export/pdf_watermark.h"

#include "pdf/export/pdf_export_agreement.h"
#include "pdf/export/qpdf_overlay.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace hz::pdf {

namespace {

// The uid here is the number already formatted by format8DigitUid, not the raw user id, so the
// marks and the document information show the same one.
struct MarkTexts {
  QString uid;
  QString token;
};

// Stops by throwing rather than by a return value: apply catches only QPDFExc, so
// WatermarkCancelled reaches the caller of applyWatermarks unchanged.
void checkCancelled(const WatermarkControl& control) {
  if (control.cancelled && control.cancelled->load()) throw WatermarkCancelled();
}

QFont helvetica(double points, bool bold) {
  QFont f(QStringLiteral("Helvetica"));
  f.setStyleHint(QFont::Helvetica);
  f.setPointSizeF(points);
  f.setBold(bold);
  return f;
}

// The marks of one page size, drawn in points from the top-left corner.
void drawMarks(QPainter& p, QSizeF page, const MarkTexts& t, const QImage& tile) {
  const double w = page.width(), h = page.height();
  // TextDontClip lets a long text run past its box, so a box fixes where the text starts and does
  // not limit its length.
  const auto boxText = [&p](const QRectF& box, const QString& text) {
    p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
  };
  // Trace lines, nearly invisible.
  p.save();
  // The opacity lies between save and restore, so it cannot carry over to the tiles and the footer
  // drawn next.
  p.setOpacity(0.01);
  p.setFont(helvetica(6, false));
  p.setPen(QColor(140, 140, 140));
  boxText(QRectF(8, 8, 450, 10), PdfWatermarkService::traceTopText(t.uid, t.token));
  boxText(QRectF(8, h - 14, 350, 10), PdfWatermarkService::traceBottomText(t.uid));
  p.restore();
  // Eight tiles: the picture where there is one (its pixels carry their own alpha).
  if (!tile.isNull()) {
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 2; ++c) {
        p.save();
        // The 280 × 110 picture goes into a 140 × 55 point box, so two pixels fall on each point
        // in both directions.
        p.drawImage(PdfWatermarkService::imageTileRect(page, r, c), tile);
        p.restore();
      }
  } else {
    p.save();
    p.setOpacity(0.09);
    p.setFont(helvetica(13, true));
    p.setPen(QColor(130, 150, 165));
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 2; ++c) {
        p.save();
        // The origin moves to the tile's start before the rotation, so each text turns about its
        // own left end. On a 600 × 800 page, row 1, column 1 starts at x = 20 + 300 = 320 and y =
        // 200 + 100 = 300.
        p.translate(20 + c * w / 2, r * h / 4 + h / 8);
        p.rotate(-24);  // rises to the right on the page
        boxText(QRectF(0, 0, w, 20), PdfWatermarkService::textTileText(t.uid));
        p.restore();
      }
    p.restore();
  }
  if (PdfWatermarkService::hasFooter(page)) {
    p.save();
    p.setPen(QPen(QColor(210, 215, 220), 0.6));
    // The rule has the same height as footerRuleY in the header, so the two must change together.
    // On a page 100 points high the rule is at 72, the footer text starts at 76 and the lower
    // trace line at 86.
    p.drawLine(QPointF(14, h - 28), QPointF(w - 14, h - 28));
    p.setFont(helvetica(8.5, false));
    p.setPen(QColor(100, 100, 100));
    boxText(QRectF(16, h - 24, w - 32, 18), PdfWatermarkService::footerText(t.uid, t.token));
    p.restore();
  }
}

// One page of marks per distinct page size, as a PDF of its own.
QByteArray drawMarkPages(const std::vector<QSizeF>& sizes, const MarkTexts& t, const QImage& tile) {
  // Page i of the result belongs to sizes[i], and apply relies on that order when it picks the
  // marks for a page. The list must not be empty, because the first size is read before the loop;
  // apply refuses a PDF without pages before it asks for marks.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    // At 72 dots per inch one painter unit is one point, so the coordinates in drawMarks need no
    // scaling.
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    // ExactMatch keeps a size that is merely close to a standard format from being replaced by
    // that format.
    const auto sizeOf = [](QSizeF s) { return QPageSize(s, QPageSize::Point, QString(), QPageSize::ExactMatch); };
    // The first size is set before the painter begins, since beginning opens the first page.
    writer.setPageSize(sizeOf(sizes.front()));
    QPainter p(&writer);
    p.setRenderHint(QPainter::Antialiasing);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      if (i > 0) {
        // A new size applies to pages started after it, so it has to come before newPage.
        writer.setPageSize(sizeOf(sizes[i]));
        writer.newPage();
      }
      drawMarks(p, sizes[i], t, tile);
    }
    p.end();
  }
  return bytes;
}

}  // namespace

QRectF PdfWatermarkService::imageTileRect(QSizeF page, int row, int column) {
  const double w = page.width(), h = page.height();
  // Even rows move 25 points left and odd rows 25 right, so the tiles do not form straight
  // columns. On a 600 × 800 page a cell is 300 × 200: row 0, column 0 lands at x = 80 - 25 = 55, y
  // = 72.5, and row 1 at x = 105, y = 272.5. On narrow pages x can be negative.
  const double stagger = row % 2 == 0 ? -25 : 25;
  return QRectF(column * w / 2 + (w / 2 - 140) / 2 + stagger, row * h / 4 + (h / 4 - 55) / 2, 140, 55);
}

QString PdfWatermarkService::traceTopText(const QString& uid, const QString& token) {
  // Both values go into one arg call, so a percent marker inside the uid is not taken for the
  // token's place.
  return QStringLiteral("HARLOMET-LEGAL-BLIND-WATERMARK:UID=%1:TOKEN=%2").arg(uid, token);
}

QString PdfWatermarkService::traceBottomText(const QString& uid) {
  return QStringLiteral("DRAVEMO-IPR-COPYRIGHT-TRACKING:UID=") + uid;
}

QString PdfWatermarkService::footerText(const QString& uid, const QString& token) {
  return QStringLiteral("SOLVANE LAW PROTECTED | UID: %1 | TOKEN: %2 | ALL RIGHTS RESERVED").arg(uid, token);
}

QString PdfWatermarkService::textTileText(const QString& uid) {
  return QStringLiteral("HARLOMET · UID: %1 · PERSONAL STUDY").arg(uid);
}

std::optional<QByteArray> PdfWatermarkService::chineseWatermarkPng(const QString& uid) {
  QImage image(280, 110, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return std::nullopt;
  image.fill(Qt::transparent);
  // Size and spacing are in pixels of the picture; the top byte of argb is the alpha.
  struct Line {
    QString text;
    double size;
    int weight;
    double spacing;
    QRgb argb;
  };
  const Line lines[3] = {
      {QStringLiteral("衡知册 · 个人研学"), 17, 700, 0, 0x3A4C758Fu},
      {QStringLiteral("UID: ") + uid, 14.5, 600, 1.2, 0x344C758Fu},
      {QStringLiteral("正版研学 · 严禁扩散转售"), 10.5, 400, 0, 0x284C758Fu},
  };
  QFont fonts[3];
  double widths[3] = {}, heights[3] = {};
  double paragraphWidth = 0, paragraphHeight = 0;
  for (int i = 0; i < 3; ++i) {
    // Turns pixels into points for this image's resolution: at 96 dots per inch, 17 becomes 12.75
    // points, which is drawn 17 pixels high again.
    fonts[i].setPointSizeF(lines[i].size * 72.0 / image.logicalDpiY());
    fonts[i].setWeight(static_cast<QFont::Weight>(lines[i].weight));
    if (lines[i].spacing > 0) fonts[i].setLetterSpacing(QFont::AbsoluteSpacing, lines[i].spacing);
    const QFontMetricsF m(fonts[i], &image);
    widths[i] = std::min(280.0, m.horizontalAdvance(lines[i].text));
    heights[i] = m.height();
    paragraphWidth = std::max(paragraphWidth, widths[i]);
    paragraphHeight += heights[i];
  }
  {
    // The painter lives in a block of its own so that it has finished before the image is encoded.
    QPainter p(&image);
    if (!p.isActive()) return std::nullopt;
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Moves the centre (140, 55) to the origin, turns, and moves back, so the text turns about the
    // middle of the picture. The angle is in radians: -0.384 is about -22 degrees, which rises to
    // the right.
    p.translate(140, 55);
    p.rotate(-0.384 * 180.0 / M_PI);
    p.translate(-140, -55);
    double y = (110 - paragraphHeight) / 2;
    const double left = (280 - paragraphWidth) / 2;
    for (int i = 0; i < 3; ++i) {
      p.setFont(fonts[i]);
      p.setPen(QColor::fromRgba(lines[i].argb));
      p.drawText(QRectF(left + (paragraphWidth - widths[i]) / 2, y, widths[i] + 1, heights[i]),
                 Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, lines[i].text);
      y += heights[i];
    }
  }
  QByteArray png;
  QBuffer buffer(&png);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG") || png.isEmpty()) return std::nullopt;
  return png;
}

QByteArray PdfWatermarkService::applyWatermarks(const WatermarkInput& input, const WatermarkControl& control) {
  if (input.pdf.isEmpty()) throw std::invalid_argument("输入 PDF 字节流为空");
  // The number every mark shows: the account's own, else one derived from the user id.
  const MarkTexts texts{PdfExportAgreementService::format8DigitUid(input.userId, input.accountNumber), input.token};
  QImage tile;
  if (!control.withoutTilePicture) {
    // A picture that cannot be made or decoded leaves the tile null, and drawMarks then falls back
    // to the text tiles.
    if (const auto png = chineseWatermarkPng(texts.uid)) tile = QImage::fromData(*png, "PNG");
  }
  qpdf_overlay::Job job;
  // The job only borrows the input's bytes; they stay valid because apply returns before this
  // function does.
  job.data = input.pdf.constData();
  job.size = static_cast<std::size_t>(input.pdf.size());
  const auto info = [&job](const char* key, const QString& value) { job.info.emplace_back(key, value.toStdString()); };
  info("Title", QStringLiteral("衡知册专属研习资料 - ") + input.documentTitle);
  info("Author", QStringLiteral("上海澜岳数联科技有限公司 (Dravemo)"));
  info("Subject", QStringLiteral("Authorized Learning Copy for UID: %1 | Legal Token: %2").arg(texts.uid, texts.token));
  info("Keywords", QStringLiteral("HARLOMET_RIGHTS;UID:%1;TOKEN:%2").arg(texts.uid, texts.token));
  info("Producer", QStringLiteral("Solvane Digital Rights Judicial Tracking Engine v2.0"));
  job.drawMarks = [&](const std::vector<std::pair<double, double>>& sizes) {
    checkCancelled(control);
    std::vector<QSizeF> qs;
    for (const auto& [w, h] : sizes) qs.emplace_back(w, h);
    const QByteArray bytes = drawMarkPages(qs, texts, tile);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  };
  job.progress = [&control](int done, int total) {
    checkCancelled(control);
    if (control.progress) control.progress(done, total);
  };
  const std::string out = qpdf_overlay::apply(job);
  return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

}  // namespace hz::pdf
