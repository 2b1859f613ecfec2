#pragma once

// The text layer of a PDF, page by page, through poppler (the engine of pdftotext). Header-only:
// the stand-in backend extracts the same way, so what a test uploads reads back as the client
// would read it locally.

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <memory>
#include <stdexcept>

namespace hz::ai {

// Each page as "--- Page <n> ---", its text without surrounding blanks, and an empty line.
// Throws std::runtime_error when the file is not a PDF that can be read. Runs on any thread:
// each call has its own document.
inline QString pdfPagesText(const QString& path) {
  const auto fail = [](const char* why) {
    throw std::runtime_error(QStringLiteral("无法读取 PDF: %1").arg(QLatin1String(why)).toStdString());
  };
  const QFileInfo info(path);
  if (!info.isFile() || !info.isReadable()) fail("FileNotFound");
  const std::unique_ptr<poppler::document> document(poppler::document::load_from_file(QFile::encodeName(path).toStdString()));
  if (!document) fail("InvalidFileFormat");
  if (document->is_locked()) fail("IncorrectPassword");
  QString out;
  const int pages = document->pages();
  for (int i = 0; i < pages; ++i) {
    out += QStringLiteral("--- Page %1 ---\n").arg(i + 1);
    const std::unique_ptr<poppler::page> page(document->create_page(i));
    if (page) {
      // Reading order as pdftotext gives it by default: neither raw stream order nor padded columns.
      const poppler::ustring text = page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout);
      // UTF-16 already; the page ends with a form feed, which trimming drops.
      out += QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size())).trimmed();
    }
    out += QStringLiteral("\n\n");
  }
  return out;
}

}  // namespace hz::ai
