/*
 * Resolves a question's picture to a local file and downloads it when the disk has none.
 * getOrFetchImage tries the user's copy, then the media folder, and otherwise joins or starts a
 * Turn, kept in running_ under the media file's path. download writes to a temporary file beside
 * the target and renames it only once the body has passed its length and size checks, so a partial
 * body does not get the final name. Failed downloads are logged or dropped and end as nullopt.
 */
#include "banks/core/bank_image_store.h"

#include "banks/core/bank_paths.h"
#include "base/await.h"
#include "base/log.h"
#include "net/http_stream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace hz::banks {

// One running download; later requests for the same picture wait for its end.
class BankImageStore::Turn : public QObject {
  Q_OBJECT
 public:
  // Set after result and before finished(), so whoever sees done may read result.
  bool done = false;
  std::optional<QString> result;
 Q_SIGNALS:
  void finished();
};

namespace {

bool largerThan(const QString& path, qint64 bytes) {
  const QFileInfo info(path);
  return info.isFile() && info.size() > bytes;
}

}  // namespace

BankImageStore::BankImageStore(BankKind kind, QString mediaFolder, QString userFolder, Deps deps)
    : kind_(kind), mediaFolder_(std::move(mediaFolder)), userFolder_(std::move(userFolder)), deps_(std::move(deps)) {}

BankImageStore::~BankImageStore() = default;

QString BankImageStore::tag() const { return traitsOf(kind_).serviceTag; }

std::optional<QString> BankImageStore::localFile(const BankQuestion& question) const {
  QDir().mkpath(mediaFolder_);
  return fileUnder(mediaFolder_, question.imagePath);
}

// The question is taken by value so that it lives in the coroutine frame; path refers into it and
// must stay valid across the awaits below.
base::Task<std::optional<QString>> BankImageStore::getOrFetchImage(BankQuestion question, Progress progress) {
  // 1. The user's own copy: an absolute path, taken only inside the bank's user folder.
  const QString& path = question.imagePath;
  if (QDir::isAbsolutePath(path) && isInsideFolder(userFolder_, path) && largerThan(path, kUserFileMinBytes))
    co_return path;
  // 2. The media folder.
  const std::optional<QString> cache = localFile(question);
  if (!cache) {
    if (!QDir::isAbsolutePath(path)) base::logLine(tag() + QStringLiteral(" 切片路径无效，已跳过"));
    co_return std::nullopt;
  }
  if (largerThan(*cache, kMediaFileMinBytes)) co_return *cache;
  // 3. One download per picture.
  if (auto running = running_.value(*cache)) {
    if (!running->done) {
      std::function<bool()> ready = [running] { return running->done; };
      co_await base::nextSignal(running.get(), &Turn::finished, ready);
    }
    co_return running->result;
  }
  auto turn = std::make_shared<Turn>();
  // No await lies between the lookup above and this insert, so two requests on one thread cannot
  // both start the same download.
  running_.insert(*cache, turn);
  auto fetched = download(path, *cache, std::move(progress));
  turn->result = co_await std::move(fetched);
  turn->done = true;
  // Removed before the signal and whatever the result, so a request made after a failure downloads
  // again.
  running_.remove(*cache);
  Q_EMIT turn->finished();
  co_return turn->result;
}

base::Task<std::optional<QString>> BankImageStore::download(QString key, QString cacheFile, Progress progress) {
  const QString temp = cacheFile + QStringLiteral(".download");
  try {
    QDir().mkpath(QFileInfo(cacheFile).path());
    QFile::remove(temp);
    ++downloads_;
    const BankTraits& t = traitsOf(kind_);
    std::optional<QString> url;
    if (deps_.signUrl) {
      auto signing = deps_.signUrl(t.mediaCollection, key);
      url = co_await std::move(signing);
    }
    if (!url || !deps_.network) {
      base::logLine(tag() + QStringLiteral(" 未取得切片下载地址: ") + key);
      co_return std::nullopt;
    }
    const QUrl address(*url);
    if (!isAcceptablePictureAddress(address)) {
      base::logLine(tag() + QStringLiteral(" 切片下载地址不安全，已拒绝: ") + key);
      co_return std::nullopt;
    }
    base::logLine(tag() + QStringLiteral(" 开始下载切片: ") + key);
    net::HttpStream stream(*deps_.network, address, {}, net::HttpStream::Limits{kConnectMs, kReceiveMs, 0});
    co_await stream.waitForHead();
    if (stream.status() < 200 || stream.status() > 299)
      throw std::runtime_error("HTTP " + std::to_string(stream.status()));
    const qint64 total = stream.contentLength();
    QFile out(temp);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error(out.errorString().toStdString());
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    qint64 received = 0;
    for (;;) {
      QByteArray chunk = co_await stream.nextChunk();
      if (chunk.isEmpty()) break;
      if (out.write(chunk) != chunk.size()) throw std::runtime_error(out.errorString().toStdString());
      received += chunk.size();
      if (progress) progress(received, total > 0 ? total : -1);
    }
    // Closing flushes the buffered bytes, so the size check and the rename see the whole file.
    out.close();
    // A body that ended early is no picture, whatever its size.
    if (total >= 0 && received != total)
      throw std::runtime_error("body ended after " + std::to_string(received) + " of " + std::to_string(total) + " bytes");
    // A complete 300-byte body with status 200 passes the length check but is dropped here;
    // exactly 512 bytes is still too small.
    if (!largerThan(temp, kMediaFileMinBytes)) {
      QFile::remove(temp);
      co_return std::nullopt;
    }
    // QFile::rename does not overwrite, so a too-small file left under the final name must go
    // first.
    QFile::remove(cacheFile);
    if (!QFile::rename(temp, cacheFile)) throw std::runtime_error("cannot move the download into place");
    base::logLine(tag() + QLatin1Char(' ') + t.savedText + QStringLiteral(": ") + cacheFile);
    co_return cacheFile;
  } catch (const net::HttpStreamError& e) {
    // The stream's own text may carry the signed address: say only what kind of failure it was.
    const char* kind = e.kind() == net::HttpStreamError::Kind::Timeout ? "timeout" : "network error";
    base::logLine(tag() + QStringLiteral(" 下载切片异常: ") + QLatin1String(kind));
  } catch (const std::exception& e) {
    base::logLine(tag() + QStringLiteral(" 下载切片异常: ") + QString::fromUtf8(e.what()));
  }
  // Both handlers end here; out was closed on leaving the try block, before the partial file is
  // deleted.
  QFile::remove(temp);
  co_return std::nullopt;
}

}  // namespace hz::banks

#include "bank_image_store.moc"
