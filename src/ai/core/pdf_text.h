#pragma once

// The text layer of a PDF, page by page. Header-only: the stand-in backend extracts the same
// way, so what a test uploads reads back as the client would read it locally.

#include <QMetaEnum>
#include <QString>
#include <QtPdf/QPdfDocument>
#include <QtPdf/QPdfSelection>

#include <stdexcept>

namespace hz::ai {

// Each page as "--- Page <n> ---", its text without surrounding blanks, and an empty line.
// Throws std::runtime_error when the file is not a PDF that can be read. Runs on any thread.
inline QString pdfPagesText(const QString& path) {
  QPdfDocument document;
  const QPdfDocument::Error error = document.load(path);
  if (error != QPdfDocument::Error::None) {
    const char* name = QMetaEnum::fromType<QPdfDocument::Error>().valueToKey(static_cast<int>(error));
    throw std::runtime_error(QStringLiteral("无法读取 PDF: %1").arg(QString::fromLatin1(name ? name : "Unknown")).toStdString());
  }
  QString out;
  const int pages = document.pageCount();
  for (int i = 0; i < pages; ++i) {
    QString text = document.getAllText(i).text();
    // PDFium ends its lines with CR LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    out += QStringLiteral("--- Page %1 ---\n").arg(i + 1);
    out += text.trimmed();
    out += QStringLiteral("\n\n");
  }
  document.close();
  return out;
}

}  // namespace hz::ai
