#pragma once

#include "document/core/docx_document.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>

namespace hz::notes {
class WebFileCache;
}

namespace hz::document {

// A local file that is not there.
class DocxFileMissing : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a .docx package into a document: headings, paragraphs, list items (numbered ones too,
// as bullets), alignment, run styles, tabs and breaks, pictures and tables. Everything else in
// the file is left out. The archive is inflated entry by entry against a byte budget, so a
// small file that inflates to gigabytes stops at the budget instead of filling memory.
class DocxParserService {
 public:
  // What the inflated parts of one file may add up to.
  static constexpr qint64 kInflatedLimit = 256LL * 1024 * 1024;

  // Never fails: a file it cannot read gives a document that says so.
  static DocxDocument parseDocxBytes(const QByteArray& bytes, QString title, std::optional<QString> filePath = std::nullopt,
                                     qint64 inflatedLimit = kInflatedLimit);
  // The cached bytes of the path, else the file itself; throws DocxFileMissing when neither is there.
  static DocxDocument parseDocxFile(const QString& path, const notes::WebFileCache* cache = nullptr,
                                    qint64 inflatedLimit = kInflatedLimit);
};

}  // namespace hz::document
