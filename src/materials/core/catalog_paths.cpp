/*
 * Decides which catalog paths and names may be used on disk and which files count as PDFs. Refused
 * input gives false, nothing or a replaced name. pathInside builds on isSafeRelPath, and
 * isValidPdfFile on beginsWithPdf.
 */
#include "materials/core/catalog_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace hz::materials {

bool isSafeRelPath(const QString& relPath) {
  if (relPath.isEmpty() || relPath.startsWith(QLatin1Char('/')) || relPath.endsWith(QLatin1Char('/')) ||
      relPath.contains(QLatin1Char('\\')) || relPath.contains(QChar(0)))
    return false;
  if (QDir::isAbsolutePath(relPath)) return false;
  const QStringList segments = relPath.split(QLatin1Char('/'));
  for (const QString& s : segments)
    if (s.isEmpty() || s == QLatin1String(".") || s == QLatin1String("..")) return false;
  return true;
}

std::optional<QString> pathInside(const QString& folder, const QString& relPath) {
  if (!isSafeRelPath(relPath)) return std::nullopt;
  const QString root = QDir::cleanPath(QDir(folder).absolutePath());
  const QString joined = QDir::cleanPath(root + QLatin1Char('/') + relPath);
  // The slash after the root matters: without it, root "/data/book" would also accept
  // "/data/books/a.pdf".
  if (!joined.startsWith(root + QLatin1Char('/'))) return std::nullopt;
  return joined;
}

QString safeComponent(const QString& name) {
  QString out = name;
  out.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
  out.remove(QChar(0));
  // Tested after the NULs are removed, so a name of dots and NULs still counts as only dots; an
  // empty name keeps the flag true as well.
  bool onlyDots = true;
  for (QChar c : out)
    if (c != QLatin1Char('.')) onlyDots = false;
  if (onlyDots) out = QStringLiteral("_");
  return out;
}

QString catalogDocumentId(const QString& prefix, const QString& relPath) {
  QString cleaned = relPath;
  for (QChar c : QStringLiteral("/\\:*?\"<>|")) cleaned.replace(c, QLatin1Char('_'));
  return prefix + cleaned;
}

bool beginsWithPdf(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  return f.read(5).startsWith("%PDF");
}

bool isValidPdfFile(const QString& path) {
  const QFileInfo info(path);
  // Exactly 1024 bytes is too short. The file is opened only once its size has passed.
  return info.isFile() && info.size() > 1024 && beginsWithPdf(path);
}

}  // namespace hz::materials
