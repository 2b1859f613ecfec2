#pragma once

#include "base/task.h"
#include "net/http_stream.h"
#include "update/core/release_manifest.h"
#include "update/core/update_config.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QNetworkAccessManager;


namespace hz::base { class Lane; }

namespace hz::update {

// A downloaded package whose digest matched the manifest, with its detached signature
// beside it (<file>.sig).
struct DownloadedAppUpdate {
  QString file;
  QString version;
  QString sha256;
};

// The detached signature of a package lies beside it under this suffix, on the server and
// in the download folder.
inline const QString kSignatureSuffix = QStringLiteral(".sig");
inline constexpr int kSignatureBytes = 64;

// Fetches the release manifest, checks where the package comes from, downloads it into the
// download folder as <digest>.<extension> (through a ".part" file) and checks its digest.
// One attempt per object.
class AppUpdateDownloadService {
 public:
  struct Options {
    UpdateConfig config;
    QString directory;  // the download folder; created owner-only when missing
    int manifestTimeoutMs = 15000;
    int headTimeoutMs = 20000;
    int idleTimeoutMs = 30000;
    int progressIntervalMs = 80;
    base::Lane* lane = nullptr;  // where downloads are hashed; this thread without
  };
  using Progress = std::function<void(qint64 received, qint64 total)>;

  explicit AppUpdateDownloadService(Options options);
  ~AppUpdateDownloadService();

  // Throws AppUpdateException with the user's message, or another error (network, time-out,
  // a manifest that is not JSON) that callers show with their general message.
  base::Task<DownloadedAppUpdate> download(QString targetVersion, Progress onProgress, std::function<void()> onVerifying);

  // Stops the attempt: a request or body read in flight fails at once with "已取消下载".
  void cancel();
  bool cancelled() const { return cancelled_; }

 private:
  std::unique_ptr<net::HttpStream> open(const QUrl& url, int headMs, int idleMs, int totalMs);
  base::Task<std::unique_ptr<net::HttpStream>> openFollowingRedirects(QUrl url);
  base::Task<> fetchSignature(QUrl url, QString target);
  void throwIfCancelled() const;

  Options options_;
  std::unique_ptr<QNetworkAccessManager> nam_;
  QPointer<net::HttpStream> current_;
  bool cancelled_ = false;
};

}  // namespace hz::update
