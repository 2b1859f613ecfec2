/*
 * Turns a drawing into PNG or PDF bytes held in memory. Both paths take the extent from the
 * drawing, derive a scale that respects the size caps, and let the drawing paint itself in logical
 * pixels through a scaled painter. The PNG path goes through a raster image. The PDF path writes a
 * vector page and then edits the finished bytes: first text mappings in place, then an appended
 * author entry. No state is kept between calls, and an empty byte array reports failure.
 */
#include "mindmap/export/map_picture.h"

#include <QBuffer>
#include <QDateTime>
#include <QImageWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace hz::mindmap {

MapPictureSize mapPictureSize(QSizeF logical) {
  MapPictureSize out;
  // At least one pixel a side, so an empty drawing cannot cause a division by zero.
  const double width = std::max(1.0, logical.width());
  const double height = std::max(1.0, logical.height());
  out.size = QSizeF(width, height);
  double scale = 2;
  scale = std::min(scale, kMaxPictureSide / width);
  scale = std::min(scale, kMaxPictureSide / height);
  const double pixels = width * height;
  if (pixels * scale * scale > static_cast<double>(kMaxPicturePixels)) {
    // Only reached when the area is over the cap, so this scale is smaller than the one before and
    // the side limits still hold. For 10000 × 1000 the side cap gives 1.6384, about 26.8 million
    // pixels; the area cap lowers it to 1.265, and the result is 12649 × 1264.
    scale = std::sqrt(static_cast<double>(kMaxPicturePixels) / pixels);
  }
  out.scale = scale;
  // Truncation keeps the result within the caps. The minimum of 1 matters for very slender maps:
  // 1000000 × 10 gets scale 0.016384, which would leave a height of 0.
  out.pixelSize = QSize(std::max(1, static_cast<int>(width * scale)), std::max(1, static_cast<int>(height * scale)));
  return out;
}

QImage renderMapPicture(const MapDrawing& drawing, bool dark) {
  const MapPictureSize size = mapPictureSize(drawing.size());
  QImage image(size.pixelSize, QImage::Format_RGB32);
  // QImage is null when its memory could not be had; generatePngBytes turns that into an empty
  // result.
  if (image.isNull()) return image;
  image.fill(dark ? Qt::black : Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // The drawing keeps painting in logical pixels; the scale is passed along too, for the parts it
  // renders as images.
  painter.scale(size.scale, size.scale);
  drawing.paint(painter, dark, size.scale);
  return image;
}

QByteArray generatePngBytes(bool dark, const MapDrawing& drawing) {
  const QImage image = renderMapPicture(drawing, dark);
  if (image.isNull()) return {};
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  // Less compression effort: a large picture encodes about twice as fast, for a file a
  // fifth larger.
  writer.setQuality(80);
  if (!writer.write(image)) return {};
  return bytes;
}

QByteArray generatePdfBytes(const MapDrawing& drawing, const QString& rootText) {
  const QSizeF logical = drawing.size();
  if (logical.isEmpty()) return {};
  // One factor for both sides keeps the proportions, and 1.0 prevents enlarging. 28800 × 7200
  // gives 0.5 and a page of 14400 × 3600 points.
  const double fit = std::min({1.0, kMaxPdfPagePoints / logical.width(), kMaxPdfPagePoints / logical.height()});
  const QSizeF page = logical * fit;
  const QString title = rootText.isEmpty() ? QStringLiteral("衡知册思维导图") : rootText;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    // The inner scope destroys the writer before the bytes are edited below.
    QPdfWriter pdf(&buffer);
    pdf.setTitle(title);
    pdf.setCreator(kPdfAuthor);
    // The same entries for readers of the document's XMP metadata.
    pdf.setDocumentXmpMetadata(
        QStringLiteral("<?xpacket begin=\"\uFEFF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
                       "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                       "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
                       "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title><rdf:Alt><rdf:li "
                       "xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:title><dc:creator><rdf:Seq><rdf:li>"
                       "%2</rdf:li></rdf:Seq></dc:creator></rdf:Description></rdf:RDF></x:xmpmeta>"
                       "<?xpacket end=\"w\"?>")
            .arg(title.toHtmlEscaped(), kPdfAuthor)
            .toUtf8());
    // At 72 dots per inch one painter unit is one point, which lets `fit` alone map logical pixels
    // to the page.
    pdf.setResolution(72);
    // ExactMatch keeps Qt from replacing the size with a similar standard one, and the empty
    // margins let the drawing fill the page.
    pdf.setPageLayout(QPageLayout(QPageSize(page, QPageSize::Point, QString(), QPageSize::ExactMatch),
                                  QPageLayout::Portrait, QMarginsF(), QPageLayout::Point));
    QPainter painter;
    if (!painter.begin(&pdf)) return {};
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(fit, fit);
    // Pictures and formulas inside the page keep about four pixels per point.
    drawing.paint(painter, false, std::max(1.0, 4 * fit));
    painter.end();
  }
  // Works on the finished file, whose cross-reference offsets are already written, so it may only
  // swap text of equal length.
  mapRadicalsToIdeographs(bytes);
  return withPdfAuthor(bytes, kPdfAuthor);
}

namespace {

// The ideograph a CJK radical stands for (⼼ → 心), or 0.
char16_t ideographFor(uint codePoint) {
  // The range of the two Unicode radical blocks. Many characters in it have no decomposition;
  // those yield 0 and stay as they are.
  if (codePoint < 0x2E80 || codePoint > 0x2FDF) return 0;
  const QString d = QChar(static_cast<char16_t>(codePoint)).decomposition();
  if (d.size() != 1 || d[0].unicode() < 0x3400) return 0;
  return d[0].unicode();
}

QByteArray pdfHexText(const QString& text) {
  // FEFF marks the string as UTF-16, high byte first. Each code unit then takes four digits: Q
  // becomes 0051.
  QByteArray out = "<FEFF";
  for (const QChar c : text) out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
  out += '>';
  return out;
}

}  // namespace

// Goes through each character map between begincmap and endcmap line by line, tracking which kind
// of block the line is in. It relies on one mapping per line.
void mapRadicalsToIdeographs(QByteArray& pdf) {
  qsizetype at = 0;
  while ((at = pdf.indexOf("begincmap", at)) >= 0) {
    const qsizetype end = pdf.indexOf("endcmap", at);
    if (end < 0) return;
    enum class Block { none, range, single } block = Block::none;
    for (qsizetype line = at; line < end;) {
      qsizetype eol = pdf.indexOf('\n', line);
      if (eol < 0 || eol > end) eol = end;
      const QByteArray text = pdf.mid(line, eol - line).trimmed();
      if (text.endsWith("beginbfrange")) {
        block = Block::range;
      } else if (text.endsWith("beginbfchar")) {
        block = Block::single;
      } else if (text.startsWith("end")) {
        block = Block::none;
      } else if (block != Block::none) {
        // The hexadecimal codes of the line: sources first, then what they stand for.
        std::vector<std::pair<qsizetype, qsizetype>> codes;
        // Records positions in the whole file, not in `text`, so that the digits can be replaced
        // where they stand.
        for (qsizetype p = line;;) {
          const qsizetype open = pdf.indexOf('<', p);
          if (open < 0 || open >= eol) break;
          const qsizetype close = pdf.indexOf('>', open);
          if (close < 0 || close > eol) break;
          codes.emplace_back(open + 1, close - open - 1);
          p = close + 1;
        }
        // A bfchar line has one source before its target, a bfrange line two. In <0005> <0007>
        // [<2F3C> <4E00> <4E8C>] the targets start at index 2.
        size_t first = block == Block::single ? 1 : 2;
        // A range without an array counts up from its one target: left alone unless it
        // names one glyph.
        if (block == Block::range && !text.contains('[') &&
            (codes.size() < 2 || pdf.mid(codes[0].first, codes[0].second) != pdf.mid(codes[1].first, codes[1].second))) {
          // Skips the line. <0005> <0007> <2F3C> also defines the targets 2F3D and 2F3E by
          // counting, so changing its start would shift them; <0005> <0005> <2F3C> can be changed.
          first = codes.size();
        }
        for (size_t i = first; i < codes.size(); ++i) {
          // Four digits are one UTF-16 unit; longer targets stand for several and are left alone.
          if (codes[i].second != 4) continue;
          bool ok = false;
          const uint codePoint = pdf.mid(codes[i].first, 4).toUInt(&ok, 16);
          const char16_t ideograph = ok ? ideographFor(codePoint) : 0;
          if (!ideograph) continue;
          const QByteArray hex = QByteArray::number(ideograph, 16).toUpper().rightJustified(4, '0');
          // Four digits for four, such as 2F3C to 5FC3, so `codes`, `eol` and `end` stay valid
          // too.
          pdf.replace(codes[i].first, 4, hex);
        }
      }
      line = eol + 1;
    }
    at = end;
  }
}

// Appends a new copy of the information object, a one-entry cross-reference section and a trailer.
// The existing bytes are kept, and any missing piece returns the input as it came.
QByteArray withPdfAuthor(const QByteArray& pdf, const QString& author) {
  if (!pdf.startsWith("%PDF")) return pdf;
  const qsizetype trailerAt = pdf.lastIndexOf("trailer");
  const qsizetype startxrefAt = pdf.lastIndexOf("startxref");
  if (trailerAt < 0 || startxrefAt < trailerAt) return pdf;
  const QString trailer = QString::fromLatin1(pdf.mid(trailerAt, startxrefAt - trailerAt));
  static const QRegularExpression infoRef(QStringLiteral("/Info\\s+(\\d+)\\s+0\\s+R"));
  static const QRegularExpression rootRef(QStringLiteral("/Root\\s+(\\d+)\\s+0\\s+R"));
  static const QRegularExpression sizeRef(QStringLiteral("/Size\\s+(\\d+)"));
  static const QRegularExpression number(QStringLiteral("startxref\\s+(\\d+)"));
  const auto info = infoRef.match(trailer);
  const auto root = rootRef.match(trailer);
  const auto size = sizeRef.match(trailer);
  const auto previous = number.match(QString::fromLatin1(pdf.mid(startxrefAt, 40)));
  if (!info.hasMatch() || !root.hasMatch() || !size.hasMatch() || !previous.hasMatch()) return pdf;
  // The information dictionary as written, its entries kept.
  const QByteArray infoStart = "\n" + info.captured(1).toLatin1() + " 0 obj\n";
  qsizetype objAt = pdf.indexOf(infoStart);
  if (objAt < 0 && pdf.indexOf(infoStart.mid(1)) >= 0) objAt = pdf.indexOf(infoStart.mid(1)) - 1;
  if (objAt < 0) return pdf;
  const qsizetype dictAt = pdf.indexOf("<<", objAt);
  const qsizetype endAt = pdf.indexOf("endobj", objAt);
  if (dictAt < 0 || endAt < dictAt) return pdf;
  QByteArray dict = pdf.mid(dictAt, endAt - dictAt).trimmed();
  if (!dict.endsWith(">>")) return pdf;
  // Opens the dictionary by dropping its closing >>, so the author joins the existing entries.
  dict.chop(2);
  dict += "/Author " + pdfHexText(author) + "\n>>";

  QByteArray out = pdf;
  if (!out.endsWith('\n')) out += '\n';
  // Taken just before the object is appended, since the entry below must give its exact byte
  // position.
  const qsizetype objectOffset = out.size();
  out += info.captured(1).toLatin1() + " 0 obj\n" + dict + "\nendobj\n";
  const qsizetype xrefOffset = out.size();
  out += "xref\n" + info.captured(1).toLatin1() + " 1\n";
  // A cross-reference entry has a fixed length of 20 bytes; the space before the newline is part
  // of it.
  out += QByteArray::number(objectOffset).rightJustified(10, '0') + " 00000 n \n";
  // Size is kept because the object reuses its number, and Prev leads readers to the earlier table
  // for all other objects.
  out += "trailer\n<<\n/Size " + size.captured(1).toLatin1() + "\n/Info " + info.captured(1).toLatin1() +
         " 0 R\n/Root " + root.captured(1).toLatin1() + " 0 R\n/Prev " + previous.captured(1).toLatin1() +
         "\n>>\nstartxref\n" + QByteArray::number(xrefOffset) + "\n%%EOF\n";
  return out;
}

}  // namespace hz::mindmap
