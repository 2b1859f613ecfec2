/*
 * Writes and reads whole files for the tests and draws small PDFs in memory, so that tests can
 * serve, cache or cut them as plain bytes.
 */
#include "materials/sample_pdfs.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace hz::test {

void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

// A file that cannot be opened reads as empty, just like an empty one.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray samplePdf(const QString& title, QSizeF pagePoints, int pages) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  // At 72 dots per inch one drawing unit is one point, so the coordinates below match pagePoints.
  writer.setResolution(72);
  writer.setPageSize(QPageSize(pagePoints, QPageSize::Point, title, QPageSize::ExactMatch));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  writer.setTitle(QStringLiteral("教学示例 · ") + title);
  QPainter p(&writer);
  for (int i = 0; i < pages; ++i) {
    // The writer starts with a page of its own.
    if (i > 0) writer.newPage();
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(18);
    p.setFont(font);
    p.drawText(QPointF(40, 60), QStringLiteral("教学示例（非教材内容）：") + title);
    p.drawText(QPointF(40, 90), QStringLiteral("第 %1 页 · 本项目自制的示例表格").arg(i + 1));
    // A height of 842 gives lines at 120 and 520.
    for (double y = 120; y < pagePoints.height() - 20; y += 400)
      p.drawText(QPointF(40, y), QStringLiteral("示例行：四气五味 · 归经 · 功效（演示用）"));
  }
  // Finishes the document; before this, bytes is not a complete PDF.
  p.end();
  return bytes;
}

}  // namespace hz::test
