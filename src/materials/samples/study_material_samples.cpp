/*
 * Draws one-page teaching PDFs for the catalog entries and writes them beneath a root folder.
 * entries() pairs catalog rows with their teaching sheets, digestOf() reduces their text to a
 * stamp, and draw() turns them into PDF bytes by way of pdfOf() and drawSheet(). Publishing
 * compares the stamp before it draws, so an unchanged run skips the expensive part.
 */
#include "materials/samples/study_material_samples.h"

#include "base/atomic_file.h"
#include "base/hash.h"
#include "materials/core/notes_catalog_service.h"
#include "materials/core/valuable_pdf_item.h"
#include "materials/samples/study_material_texts.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <stdexcept>

// Stands outside the namespaces because Q_INIT_RESOURCE cannot be used inside one. The explicit
// call registers resources that a linker may otherwise drop from a static library.
static void initSampleCatalogs() { Q_INIT_RESOURCE(materials_assets); }

namespace hz::materials::samples {

namespace {

// Raised whenever the drawing changes, so that the stand-in's copies are written again.
constexpr const char* kLayoutVersion = "study-materials-1";
const QString kStampName = QStringLiteral(".study_materials");
const QString kNotice = QStringLiteral("教学示例 · 衡知册自制，仅供演示下载与批注，不可替代教材");

QFont sansFont(double points, bool bold = false) {
  QFont f(QStringLiteral("Noto Sans CJK SC"));
  f.setPointSizeF(points);
  f.setBold(bold);
  return f;
}

// Draws `text` wrapped in `box` and answers the height it took.
double wrapped(QPainter& p, const QRectF& box, const QString& text, const QFont& font, bool draw = true) {
  p.setFont(font);
  // Measures with the same font, width and flags as the drawing, so both wrap alike. With draw
  // false the call is a dry run, which drawRow uses to find a row's height.
  const QRectF needed = p.boundingRect(box, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
  if (draw) p.drawText(box, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
  return needed.height();
}

void drawSheet(QPainter& p, const QSizeF& page, const QString& title, const QString& subtitle, const SampleSheet& sheet) {
  constexpr double margin = 40;
  const double width = page.width() - 2 * margin;
  double y = margin;
  p.setPen(QColor(0x1F, 0x29, 0x37));
  // y runs down the page by measured heights, not by the height of the box: a title measured at 30
  // units moves it from 40 to 76.
  y += wrapped(p, QRectF(margin, y, width, 60), title, sansFont(20, true)) + 6;
  p.setPen(QColor(0x4B, 0x55, 0x63));
  y += wrapped(p, QRectF(margin, y, width, 40), subtitle, sansFont(10.5)) + 4;
  y += wrapped(p, QRectF(margin, y, width, 30), kNotice, sansFont(9)) + 14;

  const QFont body = sansFont(11);
  if (sheet.headers.isEmpty()) {
    // Points, one under the other.
    p.setPen(QColor(0x11, 0x18, 0x27));
    for (const QStringList& row : sheet.rows) {
      // value(0) gives an empty string for an empty row, where an index would be out of range.
      const QString line = QStringLiteral("• ") + row.value(0);
      y += wrapped(p, QRectF(margin, y, width, page.height()), line, body) + 10;
    }
  } else {
    // A table: the first column narrower, the others sharing the rest.
    const int columns = static_cast<int>(sheet.headers.size());
    std::vector<double> widths(static_cast<size_t>(columns), 0);
    // On a portrait page width is 595 - 80 = 515. Four columns give min(103, 128.75) = 103 for the
    // first and about 137.3 for the others; six columns come out equal at about 85.8. With one
    // column the loop below does not run, so columns - 1 is not used as a divisor.
    const double first = std::min(width * 0.2, width / columns);
    widths[0] = first;
    for (int c = 1; c < columns; ++c) widths[static_cast<size_t>(c)] = (width - first) / (columns - 1);
    constexpr double pad = 6;
    // Works in two passes, since the fill and borders need the height of the tallest cell before
    // anything is drawn. It captures y by reference and moves it past the row, so calls must come
    // in page order.
    auto drawRow = [&](const QStringList& cells, const QFont& font, const QColor& fill) {
      double height = 0;
      double x = margin;
      for (int c = 0; c < columns; ++c) {
        const double w = widths[static_cast<size_t>(c)];
        // value(c) yields an empty string past the end, so a row with fewer cells than headers
        // leaves blank cells.
        height = std::max(height, wrapped(p, QRectF(x + pad, y + pad, w - 2 * pad, page.height()), cells.value(c), font, false));
        x += w;
      }
      height += 2 * pad;
      // Painted before the texts, which it would otherwise cover.
      p.fillRect(QRectF(margin, y, width, height), fill);
      p.setPen(QColor(0x11, 0x18, 0x27));
      x = margin;
      for (int c = 0; c < columns; ++c) {
        const double w = widths[static_cast<size_t>(c)];
        wrapped(p, QRectF(x + pad, y + pad, w - 2 * pad, height), cells.value(c), font);
        // The pen turns grey for the border and back to dark afterwards, because the next cell's
        // text uses the current pen.
        p.setPen(QPen(QColor(0x9C, 0xA3, 0xAF), 0.8));
        p.drawRect(QRectF(x, y, w, height));
        p.setPen(QColor(0x11, 0x18, 0x27));
        x += w;
      }
      y += height;
    };
    drawRow(sheet.headers, sansFont(11, true), QColor(0xE0, 0xF2, 0xFE));
    bool even = false;
    for (const QStringList& row : sheet.rows) {
      drawRow(row, body, even ? QColor(0xF9, 0xFA, 0xFB) : QColor(Qt::white));
      even = !even;
    }
  }
  p.setPen(QColor(0x6B, 0x72, 0x80));
  p.setFont(sansFont(8.5));
  // Placed from the page's bottom edge, not from y: on an 842-unit page it occupies 812 to 832,
  // inside the bottom margin.
  p.drawText(QRectF(margin, page.height() - margin + 10, width, 20), Qt::AlignRight | Qt::AlignVCenter, kNotice);
}

QByteArray pdfOf(const QString& title, const QString& subtitle, const SampleSheet& sheet) {
  const QSizeF page = sheet.landscape ? QSizeF(842, 595) : QSizeF(595, 842);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    // The inner block destroys the painter and then the writer before bytes is returned; the PDF
    // is complete only once painting has ended.
    QPdfWriter writer(&buffer);
    // At 72 dots per inch one device unit equals one point, so drawSheet can lay out in the page's
    // point size. The zero margins below put the origin at the paper's corner.
    writer.setResolution(72);
    writer.setPageSize(QPageSize(page, QPageSize::Point, title, QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setTitle(QStringLiteral("教学示例 · ") + title);
    writer.setCreator(QStringLiteral("衡知册"));
    QPainter p(&writer);
    if (!p.isActive()) throw std::runtime_error("cannot draw " + title.toStdString());
    p.setRenderHint(QPainter::Antialiasing);
    drawSheet(p, page, title, subtitle, sheet);
  }
  return bytes;
}

std::vector<NoteCategoryGroup> shippedCatalog(const QString& resource, bool categories) {
  // Must run before the ":/" path is opened, or the resource may not be registered yet.
  initSampleCatalogs();
  QFile f(resource);
  if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + resource.toStdString());
  return parseNotesCatalog(f.readAll(), categories);
}

// A missing text stops the whole run with the entry's name rather than leaving a gap in the
// published set.
SampleSheet sheetOrThrow(const std::optional<SampleSheet>& sheet, const QString& collection, const QString& name) {
  if (!sheet) throw std::runtime_error("no teaching text for " + collection.toStdString() + "/" + name.toStdString());
  return *sheet;
}

// One entry of a catalog with the page it gets.
struct Entry {
  QString collection;
  QString relPath;
  QString title;
  QString subtitle;
  SampleSheet sheet;
};

// The relative path must match what is requested later: preparePdfFile asks for "zy_fangji.pdf" in
// "valuable". The order is part of the digest, so reordering a catalog causes a redraw.
std::vector<Entry> entries() {
  std::vector<Entry> out;
  for (const ValuablePdfItem& item : valuablePdfCatalog())
    out.push_back({QStringLiteral("valuable"), item.id + QStringLiteral(".pdf"), item.title,
                   item.subject + QStringLiteral(" · ") + item.description,
                   sheetOrThrow(summaryTableSheet(item.id), QStringLiteral("valuable"), item.id)});
  const struct {
    const char* collection;
    const char* resource;
    bool categories;
  } catalogs[] = {{"featured", ":/materials/featured_notes_catalog.json", false},
                  {"handwritten", ":/materials/handwritten_notes_catalog.json", true}};
  for (const auto& c : catalogs) {
    const QString collection = QString::fromLatin1(c.collection);
    const std::vector<NoteCategoryGroup> catalog = shippedCatalog(QString::fromLatin1(c.resource), c.categories);
    for (const NoteSubjectGroup* subject : allSubjects(catalog))
      for (const NoteFileItem& note : subject->files)
        out.push_back({collection, note.relPath, note.title, subject->name,
                       sheetOrThrow(noteSheet(collection, note.relPath), collection, note.relPath)});
  }
  return out;
}

// What the pages are made of: a change of any text or of the drawing writes them again.
QByteArray digestOf(const std::vector<Entry>& all) {
  QByteArray text = kLayoutVersion;
  for (const Entry& e : all) {
    // The separators keep neighbouring fields apart, so text moved from a title to its subtitle
    // changes the digest.
    text += '\n' + (e.collection + QLatin1Char('/') + e.relPath + QLatin1Char('\t') + e.title + QLatin1Char('\t') + e.subtitle +
                    QLatin1Char('\t') + e.sheet.headers.join(QLatin1Char('|')))
                       .toUtf8();
    for (const QStringList& row : e.sheet.rows) text += '\t' + row.join(QLatin1Char('|')).toUtf8();
  }
  return base::sha256Hex(text).toLatin1();
}

std::vector<MaterialFile> draw(const std::vector<Entry>& all) {
  std::vector<MaterialFile> out;
  for (const Entry& e : all) out.push_back({e.collection, e.relPath, e.title, pdfOf(e.title, e.subtitle, e.sheet)});
  return out;
}

}  // namespace

std::vector<MaterialFile> studyMaterialFiles() { return draw(entries()); }

int publishStudyMaterials(const QString& officialRoot) {
  const QDir root(officialRoot);
  // Runs before the stamp check, so a missing teaching text throws even when the files are up to
  // date.
  const std::vector<Entry> all = entries();
  const QByteArray stamp = digestOf(all);
  const QString stampPath = root.filePath(kStampName);
  // The same samples are there already: nothing is drawn again.
  const bool allThere = std::all_of(all.begin(), all.end(), [&root](const Entry& e) {
    // An absent file has size 0 and fails as well. The limit matches preparePdfFile, which rejects
    // downloads of 1024 bytes or less.
    return QFileInfo(root.filePath(e.collection + QLatin1Char('/') + e.relPath)).size() > 1024;
  });
  QFile kept(stampPath);
  if (allThere && kept.open(QIODevice::ReadOnly) && kept.readAll() == stamp) return 0;
  const std::vector<MaterialFile> files = draw(all);
  for (const MaterialFile& f : files)
    base::writeGeneratedFile(root.filePath(f.collection + QLatin1Char('/') + f.relPath), f.bytes);
  // Written last: if a file fails to write and throws, the new stamp is not stored and the next
  // run draws again.
  base::writeGeneratedFile(stampPath, stamp);
  return static_cast<int>(files.size());
}

}  // namespace hz::materials::samples
