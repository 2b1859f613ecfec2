#pragma once

#include "base/async_scope.h"
#include "base/task.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace hz::net {
class BackendClient;
class HttpTransport;
}  // namespace hz::net

namespace hz::mindmap {

class NodePictureSource;
struct RavelNode;

// Node pictures: local copies in the picture folder, uploads, deletions, and the upload of
// a map's local pictures before it is saved. One per window engine.
//
// Picture references come from documents (opened files, other devices, AI results), so a
// file is uploaded or deleted only when its real path lies inside the picture folder, cache
// files are named by a hash of the reference, and the server deletes only the caller's own
// pictures. Pictures go to a private bucket and are reached through signed addresses.
class MindMapImageService {
 public:
  static constexpr const char* kPdfKey = "mindmap_images";
  static constexpr const char* kBucket = "mindmap_images";
  static constexpr int kUploadTimeoutMs = 25000;
  static constexpr int kBucketTimeoutMs = 20000;
  // Signed addresses are stored in documents and must outlive them on other devices.
  static constexpr qint64 kSignedUrlSeconds = 10ll * 365 * 24 * 3600;

  struct Deps {
    NodePictureSource* pictures = nullptr;  // the folder and the remembered files
    net::HttpTransport* http = nullptr;
    net::BackendClient* client = nullptr;   // the session, and the storage fallback
    QString apiBase;                        // the REST API's base address
    std::function<bool()> allowLargeMedia;  // unset: always allowed
  };
  explicit MindMapImageService(Deps deps);
  ~MindMapImageService();

  static bool isNetworkUrl(const QString& text);
  // A leading "http://" becomes "https://", except for loopback hosts.
  static QString ensureHttps(const QString& text);
  // The cache file name of a reference: a hash of it, never a part of its text.
  QString getCacheFilenameFromUrl(const QString& reference) const;

  // The picture folder (made owner-only on first use); empty when it cannot be made.
  QString getPersistentImagesDirPath();
  // Whether `path` is a regular file whose real path (links followed) lies inside the
  // picture folder.
  bool isInsideImagesFolder(const QString& path);

  // Copies a picked picture into the folder under a new name; none when the source is not
  // a picture file; the source itself when the copy fails.
  std::optional<QString> persistLocalImage(const QString& source);
  // Uploads a picture of the folder; its signed address, or none.
  base::Task<std::optional<QString>> uploadImageFile(QString path);
  // Removes a picture's local files (inside the folder only) and starts the remote deletion
  // of an uploaded one, without waiting for it.
  void deleteImage(const QString& reference);
  // The local file of a reference without waiting, and the one-time download of a web
  // picture into its hashed cache file: the picture source's, shared with the canvas.
  std::optional<QString> findLocalFileFast(const QString& reference);
  base::Task<std::optional<QString>> downloadAndCacheRemotely(QString reference);
  // Uploads every local picture of the map that lies in the folder and puts its address in
  // the node; the number uploaded.
  base::Task<int> ensureNodeImagesUploaded(RavelNode& root, std::vector<RavelNode>& floating);

  // Remote deletions not finished yet (tests wait for them).
  int pendingDeletes() const { return pendingDeletes_; }

 private:
  struct Session {
    QString accessToken;
    QString userId;
  };
  std::optional<Session> session() const;
  base::Task<std::optional<QString>> uploadToApi(const Session& s, const QByteArray& bytes);
  base::Task<std::optional<QString>> uploadToBucket(QByteArray bytes, QString extension);
  base::Task<> deleteRemote(QString reference, Session s);
  bool removeInsideFolder(const QString& path);

  Deps d_;
  int pendingDeletes_ = 0;
  base::AsyncScope scope_;  // last: closes first
};

// The lower-case extension of a picture name when it is one of the picture formats kept
// ("png", "jpg", "jpeg", "gif", "webp", "bmp"); otherwise "jpg".
QString pictureExtension(const QString& fileName);

}  // namespace hz::mindmap
