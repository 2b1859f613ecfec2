/*
 * Decides whether a path from data stays inside its folder and whether a picture address may be
 * fetched. fileUnder first checks the text of the relative path, then has isInsideFolder compare
 * the joined path both as written and with links resolved.
 */
#include "banks/core/bank_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>

namespace hz::banks {

namespace {

constexpr qsizetype kLongestPath = 1024;
constexpr qsizetype kLongestSegment = 255;

// The deepest existing ancestor of `path` resolved through links, with the rest appended.
QString resolvedPath(const QString& path) {
  // With "/a/link" leading to "/data" and nothing below it yet, "/a/link/x/y.png" is cut back to
  // "/a/link", tail becomes "/x/y.png" and the result is "/data/x/y.png".
  QString head = QDir::cleanPath(path);
  QString tail;
  while (!head.isEmpty()) {
    const QFileInfo info(head);
    if (info.exists()) {
      const QString canonical = info.canonicalFilePath();
      return tail.isEmpty() ? canonical : canonical + tail;
    }
    const qsizetype slash = head.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0) break;
    tail = head.mid(slash) + tail;
    head.truncate(slash);
  }
  return QDir::cleanPath(path);
}

bool below(const QString& folder, const QString& path) {
  // The closing slash keeps "/a/bank2/x" from counting as below "/a/bank".
  const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
  return path.size() > prefix.size() && path.startsWith(prefix);
}

}  // namespace

bool isPlainRelativePath(const QString& path) {
  if (path.isEmpty() || path.size() > kLongestPath || path.startsWith(QLatin1Char('/')) ||
      path.endsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\')) || path.contains(QChar(0)))
    return false;
  for (const QStringView segment : QStringView(path).split(QLatin1Char('/'))) {
    if (segment.isEmpty() || segment.size() > kLongestSegment || segment == u"." || segment == u"..") return false;
  }
  return true;
}

std::optional<QString> fileUnder(const QString& folder, const QString& relPath) {
  if (folder.isEmpty() || !isPlainRelativePath(relPath)) return std::nullopt;
  const QString path = QDir::cleanPath(folder) + QLatin1Char('/') + relPath;
  // isInsideFolder wants an absolute path, so a relative folder gives none here.
  if (!isInsideFolder(folder, path)) return std::nullopt;
  return path;
}

bool isInsideFolder(const QString& folder, const QString& path) {
  if (folder.isEmpty() || path.isEmpty() || !QDir::isAbsolutePath(path) || path.contains(QChar(0))) return false;
  const QString cleanFolder = QDir::cleanPath(QDir(folder).absolutePath());
  if (!below(cleanFolder, QDir::cleanPath(path))) return false;
  // A link inside the folder may lead out of it.
  return below(resolvedPath(cleanFolder), resolvedPath(path));
}

bool isAcceptablePictureAddress(const QUrl& url) {
  if (!url.isValid()) return false;
  if (url.scheme() == QLatin1String("https")) return true;
  if (url.scheme() != QLatin1String("http")) return false;
  if (url.host() == QLatin1String("localhost")) return true;
  const QHostAddress address(url.host());
  return !address.isNull() && address.isLoopback();
}

}  // namespace hz::banks
