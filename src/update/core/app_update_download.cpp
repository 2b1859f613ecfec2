/*
 * Fetches the release manifest, then the package and its signature, and hands back a package whose
 * SHA-256 matches the manifest. download runs the steps in order and uses openFollowingRedirects
 * for package and signature, while open creates each stream and records it as current_ so that
 * cancel can abort it. Data is written to a ".part" file and gets its final name only after the
 * digest matched and the signature was stored. Cancelling sets a flag that is checked between
 * steps and never cleared, so a service object serves one attempt.
 */
#include "update/core/app_update_download.h"

#include "base/atomic_file.h"
#include "base/await.h"
#include "base/hash.h"
#include "base/lanes.h"
#include "net/http_stream.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QPointer>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace hz::update {

namespace {

const QString kCancelled = QStringLiteral("已取消下载");
const QString kNoSignature = QStringLiteral("官网安装包缺少有效校验信息，暂不能安装");

// Other 3xx codes, such as 304, are not followed and count as a final answer.
bool isRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The digest is computed on a worker. (The future is made before the co_await: GCC 12 would
// destroy a temporary inside the awaited expression twice.)
base::Task<QString> hashFile(QString path, base::Lane* lane) {
  QFuture<QString> digest = base::runOn(lane, [path]() { return base::sha256FileHex(path); });
  co_return co_await base::waitFor(std::move(digest));
}

// A file of any other size, such as one cut short, counts as missing and makes download fetch the
// signature again.
bool hasSignature(const QString& package) {
  const QFileInfo sig(package + kSignatureSuffix);
  return sig.isFile() && sig.size() == kSignatureBytes;
}

// The ".part" file of a download: removed unless the download completed.
class PartFile {
 public:
  explicit PartFile(QString path) : file_(std::move(path)) {}
  // Closed before the removal. It runs on each way out of download, exceptions included, so a
  // failed attempt leaves no partial file.
  ~PartFile() {
    file_.close();
    if (!kept_) QFile::remove(file_.fileName());
  }
  QFile& file() { return file_; }
  void keep() { kept_ = true; }

 private:
  QFile file_;
  bool kept_ = false;
};

}  // namespace

AppUpdateDownloadService::AppUpdateDownloadService(Options options)
    : options_(std::move(options)), nam_(std::make_unique<QNetworkAccessManager>()) {}

AppUpdateDownloadService::~AppUpdateDownloadService() = default;

// The flag comes first: the abort makes a waiting step fail, and download reads the flag to report
// that failure as a cancellation.
void AppUpdateDownloadService::cancel() {
  cancelled_ = true;
  if (current_) current_->abort();
}

void AppUpdateDownloadService::throwIfCancelled() const {
  if (cancelled_) throw AppUpdateException(kCancelled);
}

// The manifest is opened with a total limit only, package and signature with head and idle limits
// only, as a large package may take long while data still flows.
std::unique_ptr<net::HttpStream> AppUpdateDownloadService::open(const QUrl& url, int headMs, int idleMs, int totalMs) {
  auto stream = std::make_unique<net::HttpStream>(*nam_, url, net::HeaderList{}, net::HttpStream::Limits{headMs, idleMs, totalMs});
  current_ = stream.get();
  // A cancel that came between two streams had nothing to abort, so the new stream is stopped at
  // once.
  if (cancelled_) stream->abort();
  return stream;
}

base::Task<std::unique_ptr<net::HttpStream>> AppUpdateDownloadService::openFollowingRedirects(QUrl url) {
  auto stream = open(url, options_.headTimeoutMs, options_.idleTimeoutMs, 0);
  co_await stream->waitForHead();
  // Five redirects are followed, each target checked like the package's own address; a
  // sixth redirect counts as the final answer.
  for (int followed = 0; isRedirect(stream->status()) && followed < 5; ++followed) {
    const QByteArray location = stream->header("location");
    if (location.isEmpty()) throw AppUpdateException(QStringLiteral("安装包跳转地址无效"));
    // Resolved against the address of the current hop, so a relative location works: "/b/app.pkg"
    // stays on the same host. The resolved address is what gets checked.
    const QUrl next = stream->url().resolved(QUrl(QString::fromUtf8(location)));
    if (!options_.config.isAllowedPackageUrl(next))
      throw AppUpdateException(QStringLiteral("安装包跳转到了非官方下载地址"));
    // Replacing the stream drops the previous hop; its status and header have been read by now.
    stream = open(next, options_.headTimeoutMs, options_.idleTimeoutMs, 0);
    co_await stream->waitForHead();
  }
  co_return stream;
}

// The signature is written atomically and only at its exact length, so a failed fetch leaves no
// half-written file under the name hasSignature looks at.
base::Task<> AppUpdateDownloadService::fetchSignature(QUrl url, QString target) {
  auto stream = co_await openFollowingRedirects(url);
  if (stream->status() != 200) throw AppUpdateException(kNoSignature);
  const QByteArray signature = co_await stream->readAll(4096);
  throwIfCancelled();
  if (signature.size() != kSignatureBytes) throw AppUpdateException(kNoSignature);
  QString error;
  if (!base::writeFileAtomic(target, signature, &error)) throw std::runtime_error(error.toStdString());
}

base::Task<DownloadedAppUpdate> AppUpdateDownloadService::download(QString targetVersion, Progress onProgress,
                                                                   std::function<void()> onVerifying) {
  const auto progress = [&onProgress](qint64 r, qint64 t) {
    if (onProgress) onProgress(r, t);
  };
  try {
    // 1-9. The manifest and the package it offers.
    const QUrl manifestUrl = options_.config.manifestUrl();
    auto manifest = open(manifestUrl, 0, 0, options_.manifestTimeoutMs);
    co_await manifest->waitForHead();
    throwIfCancelled();
    if (manifest->status() != 200) throw AppUpdateException(QStringLiteral("无法获取官网安装包清单，请稍后重试"));
    const QByteArray body = co_await manifest->readAll(4 * 1024 * 1024);
    manifest.reset();
    throwIfCancelled();
    // The target version is passed along with the body and the manifest's address; what comes back
    // fixes the address, digest and extension used from here on.
    const ReleasePackage pkg = readReleaseManifest(body, manifestUrl, targetVersion, options_.config);

    // 10. The download folder.
    QDir().mkpath(options_.directory);
    QFile::setPermissions(options_.directory, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The file is named after its digest, so packages with different contents never share a name
    // and a later attempt can find this one again.
    const QString target = QDir(options_.directory).filePath(pkg.sha256 + QLatin1Char('.') + pkg.extension);
    QUrl signatureUrl = pkg.url;
    // The suffix is added to the path and not to the whole address, so a query string stays behind
    // it: "/app.pkg?x=1" keeps "?x=1" at the end.
    signatureUrl.setPath(pkg.url.path() + kSignatureSuffix);

    // 11. A package already here with the right digest is used again.
    const bool present = QFileInfo(target).isFile();
    QString presentDigest;
    if (present) {
      presentDigest = co_await hashFile(target, options_.lane);
    }
    // The name alone is not relied on; the content is hashed again. A file with another digest
    // falls through to a fresh download and is replaced by the rename at the end.
    if (present && presentDigest == pkg.sha256) {
      throwIfCancelled();
      if (!hasSignature(target)) co_await fetchSignature(signatureUrl, target + kSignatureSuffix);
      const qint64 size = QFileInfo(target).size();
      // Reports a full bar, since nothing is transferred on this path and onVerifying is not
      // called.
      progress(size, size);
      co_return DownloadedAppUpdate{target, pkg.version, pkg.sha256};
    }

    // 12. Download through the ".part" file.
    PartFile part(target + QStringLiteral(".part"));
    auto stream = co_await openFollowingRedirects(pkg.url);
    if (stream->status() != 200) throw AppUpdateException(QStringLiteral("安装包下载失败，请重试"));
    const qint64 total = stream->contentLength();
    // The permissions given to open apply only to a file it creates, so a leftover has to go
    // first.
    QFile::remove(part.file().fileName());  // created anew, owner-only
    if (!part.file().open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
      throw std::runtime_error(part.file().errorString().toStdString());
    qint64 received = 0;
    QElapsedTimer sinceReport;
    for (;;) {
      const QByteArray chunk = co_await stream->nextChunk();
      if (chunk.isEmpty()) break;
      throwIfCancelled();
      if (part.file().write(chunk) != chunk.size()) throw std::runtime_error(part.file().errorString().toStdString());
      received += chunk.size();
      // The first chunk is reported at once because the timer is not yet valid. With an interval
      // of 100 ms, chunks at 0, 40 and 120 ms give reports for the first and third.
      if (!sinceReport.isValid() || sinceReport.elapsed() >= options_.progressIntervalMs) {
        sinceReport.restart();
        progress(received, total);
      }
    }
    stream.reset();
    // Flushed and closed before hashing, so that the digest, read through the path, covers all the
    // bytes and a late write error is noticed.
    if (!part.file().flush()) throw std::runtime_error(part.file().errorString().toStdString());
    part.file().close();
    throwIfCancelled();
    // A negative total means the length was not announced; then only an empty download is rejected
    // here.
    if (received == 0 || (total >= 0 && total != received))
      throw AppUpdateException(QStringLiteral("安装包下载不完整，请重试"));
    // Sent without regard to the interval so that the last bytes show, and before onVerifying,
    // because a listener takes progress as downloading.
    progress(received, total);
    if (onVerifying) onVerifying();
    const QString digest = co_await hashFile(part.file().fileName(), options_.lane);
    if (digest != pkg.sha256) throw AppUpdateException(QStringLiteral("安装包校验失败，请重新下载"));
    throwIfCancelled();
    // Fetched before the rename: if it fails, the package never gets its final name and the
    // ".part" file is removed.
    co_await fetchSignature(signatureUrl, target + kSignatureSuffix);
    if (::rename(QFile::encodeName(part.file().fileName()).constData(), QFile::encodeName(target).constData()) != 0)
      throw std::runtime_error(std::string("cannot move the package into place: ") + std::strerror(errno));
    part.keep();
    co_return DownloadedAppUpdate{target, pkg.version, pkg.sha256};
  } catch (const net::HttpStreamError&) {
    // An aborted stream surfaces as a stream error; the flag tells a cancellation from a real
    // network failure, which passes on unchanged.
    if (cancelled_) throw AppUpdateException(kCancelled);
    throw;
  }
}

}  // namespace hz::update
