/*
 * Turns an address or path into a local picture file, and downloads web pictures that have none.
 * findLocalFileFast() tries the local places in order; downloadAndCacheRemotely() writes to the
 * file that cachePath() names, which is where a later lookup searches. Both record what they find
 * in remembered_, and lookups test a file with isPictureFile() before they return it.
 */
#include "media/pictures/picture_source.h"

#include "base/atomic_file.h"
#include "base/hash.h"
#include "base/log.h"
#include "net/backend_config.h"
#include "net/http_transport.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include <filesystem>
#include <system_error>

namespace hz::media {

namespace {
const QString kTag = QStringLiteral("PictureSource");
}

bool PictureSource::isNetworkUrl(const QString& text) {
  const QString lower = text.trimmed().toLower();
  return lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://"));
}

// The file type is tested before the reader opens anything, because opening a pipe could block.
// canRead() recognises the format without decoding it all, so a damaged picture can pass here and
// still fail to decode.
bool PictureSource::isPictureFile(const QString& path) {
  if (path.isEmpty()) return false;
  std::error_code ec;
  const std::filesystem::path p(path.toStdString());
  // Follows links; devices, pipes and sockets are not regular files.
  if (!std::filesystem::is_regular_file(p, ec) || ec) return false;
  const auto size = std::filesystem::file_size(p, ec);
  if (ec || size == 0 || static_cast<qint64>(size) > kMaxFileBytes) return false;
  QImageReader reader(path);
  return reader.canRead();
}

// The address is trimmed, so stray blanks lead to the same file, and hashed, so its slashes and
// length do not shape the file name.
QString PictureSource::cachePath(const QString& address) const {
  return QDir(folder_).filePath(QStringLiteral("web_") + base::sha256Hex(address.trimmed().toUtf8()));
}

std::optional<QString> PictureSource::forget(const QString& reference) {
  const auto it = remembered_.constFind(reference);
  if (it == remembered_.constEnd()) return std::nullopt;
  // Copied before erase() invalidates the iterator. The file stays on disk.
  QString path = *it;
  remembered_.erase(it);
  return path;
}

std::optional<QString> PictureSource::findLocalFileFast(const QString& text) {
  if (text.trimmed().isEmpty()) return std::nullopt;
  // A remembered file is tested again, since it may have been deleted; the search then goes on
  // below.
  if (const auto it = remembered_.constFind(text); it != remembered_.constEnd() && isPictureFile(*it)) return *it;
  const bool web = isNetworkUrl(text);
  QString found;
  if (!web && isPictureFile(text)) found = text;
  if (found.isEmpty() && !folder_.isEmpty()) {
    const QString cached = cachePath(text);
    if (isPictureFile(cached)) found = cached;
  }
  if (found.isEmpty() && !folder_.isEmpty() && !sharedFolderName_.isEmpty() && text.contains(sharedFolderName_)) {
    // Just the last part of the path is used: "/other/Shared/x/a.png" with the shared name
    // "Shared" is looked for as a.png directly in the folder.
    const QString name = QFileInfo(text).fileName();
    if (!name.isEmpty() && name != QLatin1String("..") && name != QLatin1String(".")) {
      const QString candidate = QDir(folder_).filePath(name);
      if (isPictureFile(candidate)) found = candidate;
    }
  }
  if (found.isEmpty()) return std::nullopt;
  // Misses are not recorded, so a file that turns up later can still be found.
  remembered_.insert(text, found);
  return found;
}

base::Task<std::optional<QString>> PictureSource::downloadAndCacheRemotely(QString address) {
  if (!isNetworkUrl(address) || !http_ || folder_.isEmpty()) co_return std::nullopt;
  // Plain http stays only for this computer's own loopback addresses.
  const QUrl httpsUrl = net::ensureHttps(QUrl(address.trimmed()));
  const QString https = httpsUrl.toString(QUrl::FullyEncoded);
  // Named by the address as given, not by its https form, because findLocalFileFast() will hash
  // the same text.
  const QString target = cachePath(address);
  if (isPictureFile(target)) co_return target;
  net::HttpRequest request;
  request.url = httpsUrl;
  request.timeoutMs = kTimeoutMs;
  request.maxBodyBytes = kMaxDownloadBytes;
  const net::HttpResponse response = co_await http_->send(request);
  if (response.networkError || response.status != 200 || response.body.isEmpty()) {
    // A network error's text names the address; a signed one must not reach the log.
    QString why = response.errorText;
    why.replace(https, httpsUrl.path()).replace(address, httpsUrl.path());
    // Cuts off a query that the replacements left behind: "failed a?b" becomes "failed a".
    if (why.contains(QLatin1Char('?'))) why = why.section(QLatin1Char('?'), 0, 0);
    base::logLine(kTag, QStringLiteral("download failed (%1): %2 %3").arg(response.status).arg(httpsUrl.path(), why));
    co_return std::nullopt;
  }
  const QByteArray type = response.header("Content-Type").trimmed().toLower();
  QBuffer buffer;
  buffer.setData(response.body);
  buffer.open(QIODevice::ReadOnly);
  // The declared type and the bytes must both fit; an error page sent with status 200 stops here
  // and does not reach the cache.
  if (!type.startsWith("image/") || !QImageReader(&buffer).canRead()) {
    base::logLine(kTag, QStringLiteral("download is not a picture: ") + QString::fromLatin1(type));
    co_return std::nullopt;
  }
  QDir().mkpath(folder_);
  QString error;
  if (!base::writeFileAtomic(target, response.body, &error)) {
    base::logLine(kTag, QStringLiteral("cache write failed: ") + error);
    co_return std::nullopt;
  }
  // Both forms are recorded because an http address and its https form hash to different cache
  // files.
  remembered_.insert(address, target);
  remembered_.insert(https, target);
  co_return target;
}

}  // namespace hz::media
