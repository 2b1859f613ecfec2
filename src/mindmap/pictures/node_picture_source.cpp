#include "mindmap/pictures/node_picture_source.h"

#include "base/atomic_file.h"
#include "base/await.h"
#include "base/hash.h"
#include "base/log.h"
#include "net/backend_config.h"
#include "net/http_transport.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QtConcurrent>

#include <filesystem>
#include <system_error>

namespace hz::mindmap {

namespace {
const QString kTag = QStringLiteral("NodePictureSource");
}

bool NodePictureSource::isNetworkUrl(const QString& text) {
  const QString lower = text.trimmed().toLower();
  return lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://"));
}

bool NodePictureSource::isPictureFile(const QString& path) {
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

QString NodePictureSource::cachePath(const QString& address) const {
  return QDir(folder_).filePath(QStringLiteral("web_") + base::sha256Hex(address.trimmed().toUtf8()));
}

std::optional<QString> NodePictureSource::findLocalFileFast(const QString& text) {
  if (text.trimmed().isEmpty()) return std::nullopt;
  if (const auto it = remembered_.constFind(text); it != remembered_.constEnd() && isPictureFile(*it)) return *it;
  const bool web = isNetworkUrl(text);
  QString found;
  if (!web && isPictureFile(text)) found = text;
  if (found.isEmpty() && !folder_.isEmpty()) {
    const QString cached = cachePath(text);
    if (isPictureFile(cached)) found = cached;
  }
  if (found.isEmpty() && !folder_.isEmpty() && text.contains(QLatin1String("mind_map_images"))) {
    const QString name = QFileInfo(text).fileName();
    if (!name.isEmpty() && name != QLatin1String("..") && name != QLatin1String(".")) {
      const QString candidate = QDir(folder_).filePath(name);
      if (isPictureFile(candidate)) found = candidate;
    }
  }
  if (found.isEmpty()) return std::nullopt;
  remembered_.insert(text, found);
  return found;
}

base::Task<std::optional<QString>> NodePictureSource::downloadAndCacheRemotely(QString address) {
  if (!isNetworkUrl(address) || !http_ || folder_.isEmpty()) co_return std::nullopt;
  // Plain http stays only for this computer's own loopback addresses.
  const QUrl httpsUrl = net::ensureHttps(QUrl(address.trimmed()));
  const QString https = httpsUrl.toString(QUrl::FullyEncoded);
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
    if (why.contains(QLatin1Char('?'))) why = why.section(QLatin1Char('?'), 0, 0);
    base::logLine(kTag, QStringLiteral("download failed (%1): %2 %3").arg(response.status).arg(httpsUrl.path(), why));
    co_return std::nullopt;
  }
  const QByteArray type = response.header("Content-Type").trimmed().toLower();
  QBuffer buffer;
  buffer.setData(response.body);
  buffer.open(QIODevice::ReadOnly);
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
  remembered_.insert(address, target);
  remembered_.insert(https, target);
  co_return target;
}

QImage decodePictureCapped(const QString& path, int maxSide) {
  if (!NodePictureSource::isPictureFile(path)) return {};
  QImageReader reader(path);
  reader.setAutoTransform(true);
  const QSize size = reader.size();
  if (size.isValid() && std::max(size.width(), size.height()) > maxSide)
    reader.setScaledSize(size.scaled(maxSide, maxSide, Qt::KeepAspectRatio));
  QImage image = reader.read();
  if (image.isNull()) return {};
  if (std::max(image.width(), image.height()) > maxSide)
    image = image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return image;
}

PictureCache::PictureCache(NodePictureSource& source, QObject* parent) : QObject(parent), source_(source) {}

PictureCache::~PictureCache() { scope_.close(); }

const PictureCache::Entry& PictureCache::lookup(const QString& address) {
  auto it = entries_.find(address);
  if (it != entries_.end()) return *it;
  Entry& e = entries_[address];
  e.revision = ++revision_;
  if (source_.findLocalFileFast(address) || NodePictureSource::isNetworkUrl(address)) {
    e.state = PictureState::loading;
    loading_.insert(address);
    scope_.spawn(load(address));
  } else {
    // A path of another device that is neither cached nor a web address.
    e.state = PictureState::elsewhere;
  }
  return entries_[address];
}

QImage PictureCache::pixels(const QString& address) {
  const auto it = pixels_.constFind(address);
  if (it != pixels_.constEnd()) {
    for (auto r = recent_.begin(); r != recent_.end(); ++r) {
      if (*r == address) {
        recent_.splice(recent_.begin(), recent_, r);
        break;
      }
    }
    return *it;
  }
  const Entry& e = lookup(address);
  if (e.state == PictureState::ready && !loading_.contains(address)) {
    loading_.insert(address);
    scope_.spawn(load(address));
  }
  return {};
}

base::Task<> PictureCache::load(QString address) {
  std::optional<QString> path = source_.findLocalFileFast(address);
  if (!path && NodePictureSource::isNetworkUrl(address)) path = co_await source_.downloadAndCacheRemotely(address);
  if (!path) {
    finish(address, PictureState::failed, {});
    co_return;
  }
  // The worker's function is made outside the awaited expression: GCC destroys a capturing
  // lambda temporary of a co_await expression twice.
  auto decode = [p = *path] { return decodePictureCapped(p); };
  QFuture<QImage> decoding = QtConcurrent::run(decode);
  QImage image = co_await base::waitFor(std::move(decoding));
  const PictureState state = image.isNull() ? PictureState::unreadable : PictureState::ready;
  finish(address, state, std::move(image));
}

void PictureCache::finish(const QString& address, PictureState state, QImage image) {
  loading_.remove(address);
  auto it = entries_.find(address);
  if (it == entries_.end()) return;
  if (it->state != state || it->natural != image.size()) {
    it->state = state;
    it->natural = image.size();
    it->revision = ++revision_;
  }
  if (!image.isNull()) {
    if (const auto old = pixels_.constFind(address); old != pixels_.constEnd()) bytes_ -= old->sizeInBytes();
    else recent_.push_front(address);
    bytes_ += image.sizeInBytes();
    pixels_.insert(address, std::move(image));
    trim();
  }
  Q_EMIT pictureChanged(address);
}

void PictureCache::trim() {
  // The most recent picture always stays, whatever its size.
  while (bytes_ > kBudgetBytes && recent_.size() > 1) {
    const QString oldest = recent_.back();
    recent_.pop_back();
    const auto it = pixels_.find(oldest);
    if (it == pixels_.end()) continue;
    bytes_ -= it->sizeInBytes();
    pixels_.erase(it);
  }
}

CardContent::Picture PictureCache::picture(const RavelNode& node) {
  if (!node.imageUrl || node.imageUrl->trimmed().isEmpty()) return {};
  const Entry& e = lookup(*node.imageUrl);
  return {e.state, QSizeF(e.natural)};
}

CardContent::Formula PictureCache::formula(const QString& tex, double fontPx) {
  if (formulas_) return formulas_(tex, fontPx);
  return {};
}

quint64 PictureCache::stamp(const RavelNode& node) {
  quint64 h = 0;
  if (node.imageUrl && !node.imageUrl->trimmed().isEmpty()) {
    const auto it = entries_.constFind(*node.imageUrl);
    h = it == entries_.constEnd() ? 1 : it->revision * 2 + 3;
  }
  if (node.equation && !node.equation->isEmpty() && formulaStamp_) h = h * 1000003 + formulaStamp_(*node.equation);
  return h;
}

}  // namespace hz::mindmap
