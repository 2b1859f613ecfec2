#pragma once

#include "base/task.h"

#include <QHash>
#include <QString>

#include <optional>

namespace hz::net {
class HttpTransport;
}

namespace hz::media {

// Finds and fetches pictures. Addresses and paths come from documents and catalogues, so a
// local path is opened only when it is a regular file holding a picture (never a device, a
// pipe or a folder), and a web picture is fetched over https with a size and type limit into
// a cache file named by the hash of its address.
class PictureSource {
 public:
  static constexpr qint64 kMaxFileBytes = 64ll << 20;
  static constexpr qint64 kMaxDownloadBytes = 20ll << 20;
  static constexpr int kTimeoutMs = 25000;

  // `folder`: the persistent picture folder (empty: no cache, no downloads); `http` may be
  // null (no downloads). A path of another computer that names a folder called
  // `sharedFolderName` is looked for by its file name in `folder`.
  PictureSource(QString folder, net::HttpTransport* http, QString sharedFolderName = {})
      : folder_(std::move(folder)), http_(http), sharedFolderName_(std::move(sharedFolderName)) {}
  virtual ~PictureSource() = default;

  static bool isNetworkUrl(const QString& text);
  // A regular, non-empty picture file within the size limit.
  static bool isPictureFile(const QString& path);
  // The cache file of a web address.
  QString cachePath(const QString& address) const;

  // The first local picture file for an address or path: remembered before, the path
  // itself (not for web addresses), the cache file of the address, or the file of the same
  // name in the picture folder when the text names the shared folder. Never throws.
  std::optional<QString> findLocalFileFast(const QString& addressOrPath);
  // Downloads a web picture (rewritten to https) into its cache file unless it is there;
  // nothing on any failure (logged).
  base::Task<std::optional<QString>> downloadAndCacheRemotely(QString address);

  const QString& folder() const { return folder_; }
  // Records that `reference` is shown by the local file `path`.
  void remember(const QString& reference, const QString& path) { remembered_.insert(reference, path); }
  // Forgets a reference; the file it was shown by, if any.
  std::optional<QString> forget(const QString& reference);

 private:
  QString folder_;
  net::HttpTransport* http_;
  QString sharedFolderName_;
  QHash<QString, QString> remembered_;
};

}  // namespace hz::media
