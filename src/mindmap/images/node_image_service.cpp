/*
 * Keeps the pictures of map nodes in a local folder and in cloud storage. A picked file is copied
 * into the folder, later sent to the REST API or, failing that, to a storage bucket, and the
 * address that comes back replaces the path in the node. Which file belongs to which reference is
 * known to the shared picture source in d_.pictures, so new files are announced with remember and
 * dropped with forget. Reads for upload and removals go through the folder check first. Failures
 * end in a log line or an empty result, and remote deletions run on their own in scope_, counted
 * by pendingDeletes_.
 */
#include "mindmap/images/node_image_service.h"

#include "base/atomic_file.h"
#include "base/describe_exception.h"
#include "base/json.h"
#include "base/log.h"
#include "mindmap/pictures/node_picture_source.h"
#include "mindmap/model/ravel_node.h"
#include "net/backend_client.h"
#include "net/backend_config.h"
#include "net/backend_data.h"
#include "net/http_transport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUuid>

#include <filesystem>
#include <system_error>

namespace hz::mindmap {

namespace {

const QString kLog = QStringLiteral("[MindMapImageService] ");

net::HeaderList jsonHeaders(const QString& accessToken) {
  net::HeaderList headers;
  headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
  headers.append({QByteArray("Authorization"), QByteArray("Bearer ") + accessToken.toUtf8()});
  return headers;
}

// The picture travels as text inside the JSON, so three bytes become four characters: a 3 MB file
// makes a body of about 4 MB, which has to get through within kUploadTimeoutMs.
QByteArray uploadBody(const QByteArray& bytes) {
  base::Json body;
  body["pdfKey"] = MindMapImageService::kPdfKey;
  body["imageBase64"] = bytes.toBase64().toStdString();
  return base::dumpJson(body);
}

QByteArray urlBody(const QString& url) {
  base::Json body;
  body["url"] = base::toStd(url);
  return base::dumpJson(body);
}

// What a log line shows of a picture's address: a signed address reads the picture without
// signing in for years, so only its object path goes to the log, never its query.
QString loggedReference(const QString& reference) {
  // A local path has no query to hide and is logged whole, which keeps messages about refused
  // files useful.
  if (!MindMapImageService::isNetworkUrl(reference)) return reference;
  return QUrl(reference).path();
}

// Eight lower-case hexadecimal digits of a new random UUID.
QString shortUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toLower(); }

// The real path of an existing regular file (links followed); empty otherwise.
QString realRegularFile(const QString& path) {
  if (path.isEmpty()) return {};
  std::error_code ec;
  // With an error code, a missing file or a broken link is reported in ec instead of thrown, so it
  // ends as an empty result. Resolving first means the test for a regular file and the caller's
  // folder test both look at the link's target.
  const auto real = std::filesystem::canonical(std::filesystem::path(path.toStdString()), ec);
  if (ec || !std::filesystem::is_regular_file(real, ec) || ec) return {};
  return QString::fromStdString(real.string());
}

}  // namespace

// Only the text after the last dot counts: "a.b.PNG" gives "png", while "photo.heic" and a name
// without a dot give "jpg". The bytes are not converted. The result goes into file names and into
// the bucket's content type, so it has to stay a plain word from this list.
QString pictureExtension(const QString& fileName) {
  static const QStringList kept = {QStringLiteral("png"), QStringLiteral("jpg"),  QStringLiteral("jpeg"),
                                   QStringLiteral("gif"), QStringLiteral("webp"), QStringLiteral("bmp")};
  const QString suffix = QFileInfo(fileName).suffix().toLower();
  return kept.contains(suffix) ? suffix : QStringLiteral("jpg");
}

MindMapImageService::MindMapImageService(Deps deps) : d_(std::move(deps)) {}

// Closed here while d_ and pendingDeletes_ still exist, because a running deleteRemote uses both.
MindMapImageService::~MindMapImageService() { scope_.close(); }

bool MindMapImageService::isNetworkUrl(const QString& text) { return NodePictureSource::isNetworkUrl(text); }

QString MindMapImageService::ensureHttps(const QString& text) {
  if (!text.startsWith(QLatin1String("http://"))) return text;
  if (net::isLoopbackHost(QUrl(text).host())) return text;
  return QStringLiteral("https://") + text.mid(7);
}

QString MindMapImageService::getCacheFilenameFromUrl(const QString& reference) const {
  return QFileInfo(d_.pictures->cachePath(reference)).fileName();
}

// Empty stands both for a source without a folder and for one that could not be created, and
// callers stop on either. Because the folder is made on demand, even a mere check such as
// isInsideImagesFolder can create it.
QString MindMapImageService::getPersistentImagesDirPath() {
  const QString folder = d_.pictures->folder();
  if (folder.isEmpty()) return {};
  const QFileInfo info(folder);
  if (info.isDir()) return folder;
  if (!QDir().mkpath(folder)) {
    base::logLine(kLog + QStringLiteral("getPersistentImagesDirPath 异常: ") + QStringLiteral("cannot create ") + folder);
    return {};
  }
  // Set only when this call created the folder; one that was already there keeps its permissions.
  // Parent folders made by mkpath on the way are not changed.
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return folder;
}

// Both sides are resolved before they are compared, so a link inside the folder that points
// elsewhere does not pass, and a folder that is itself reached through a link still works. A
// missing file counts as outside.
bool MindMapImageService::isInsideImagesFolder(const QString& path) {
  const QString folder = getPersistentImagesDirPath();
  if (folder.isEmpty()) return false;
  const QString realFolder = QFileInfo(folder).canonicalFilePath();
  const QString real = realRegularFile(path);
  // The slash belongs to the test: with the folder "/p/img", a bare prefix would also accept
  // "/p/img2/a.png".
  return !realFolder.isEmpty() && !real.isEmpty() && real.startsWith(realFolder + QLatin1Char('/'));
}

// A missing file is no event worth logging, since deleteImage tries several places for one
// reference and often finds only some of them. False therefore means absent, refused or not
// removable.
bool MindMapImageService::removeInsideFolder(const QString& path) {
  if (!QFileInfo::exists(path)) return false;
  if (!isInsideImagesFolder(path)) {
    base::logLine(kLog + QStringLiteral("refused to delete a file outside the picture folder: ") + path);
    return false;
  }
  return QFile::remove(path);
}

// Callers must tell three results apart: none for a missing file or one that is no picture, the
// new path after a copy, and the source path itself when copying failed. In the last case the
// picture can still be shown from where it is, but a path outside the folder is later refused by
// uploadImageFile.
std::optional<QString> MindMapImageService::persistLocalImage(const QString& source) {
  if (!QFileInfo::exists(source)) return std::nullopt;
  // Devices, pipes, folders and files that are no pictures are never copied.
  if (!NodePictureSource::isPictureFile(source)) {
    base::logLine(kLog + QStringLiteral("persistLocalImage error: ") + QStringLiteral("not a picture file: ") + source);
    return std::nullopt;
  }
  try {
    const QString folder = getPersistentImagesDirPath();
    if (folder.isEmpty()) throw std::runtime_error("the picture folder cannot be made");
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) throw std::runtime_error(in.errorString().toStdString());
    const QByteArray bytes = in.readAll();
    // The time in milliseconds plus eight random digits keeps two copies made in the same
    // millisecond apart, for example local_5000_1a2b3c4d.png and local_5000_9e8f7a6b.png.
    const QString name = QStringLiteral("local_%1_%2.%3")
                             .arg(QDateTime::currentMSecsSinceEpoch())
                             .arg(shortUuid(), pictureExtension(source));
    const QString copy = QDir(folder).filePath(name);
    QString error;
    if (!base::writeFileAtomic(copy, bytes, &error)) throw std::runtime_error(error.toStdString());
    // The copy is its own reference at this point, as the node stores this path until an upload
    // replaces it with an address.
    d_.pictures->remember(copy, copy);
    return copy;
  } catch (...) {
    base::logLine(kLog + QStringLiteral("persistLocalImage error: ") + base::describeException(std::current_exception()));
    return source;
  }
}

// Returns copies, not references into the client, so a coroutine keeps the same token and user id
// across its waits even if the user signs out meanwhile. Both must be present: the token
// authorises API requests and the id begins the object's name in the bucket.
std::optional<MindMapImageService::Session> MindMapImageService::session() const {
  if (!d_.client) return std::nullopt;
  const auto& s = d_.client->currentSession();
  if (!s || s->accessToken.isEmpty()) return std::nullopt;
  const QString userId = d_.client->currentUserId();
  if (userId.isEmpty()) return std::nullopt;
  return Session{s->accessToken, userId};
}

// Both parameters are references used by a coroutine, so the caller has to keep them alive until
// it ends; uploadImageFile does so by awaiting it directly with its own locals. None means only
// that this way did not work, and the caller goes on to the bucket.
base::Task<std::optional<QString>> MindMapImageService::uploadToApi(const Session& s, const QByteArray& bytes) {
  if (!d_.http || d_.apiBase.isEmpty()) co_return std::nullopt;
  net::HttpRequest request;
  request.method = "POST";
  request.url = QUrl(d_.apiBase + QStringLiteral("/api/pdf_annotation/upload_image"));
  request.headers = jsonHeaders(s.accessToken);
  request.body = uploadBody(bytes);
  request.timeoutMs = kUploadTimeoutMs;
  const net::HttpResponse response = co_await d_.http->send(request);
  if (response.networkError) {
    base::logLine(kLog + QStringLiteral("⚠️ 阿里云 OSS 上传异常: ") + response.errorText);
    co_return std::nullopt;
  }
  if (response.status != 200) co_return std::nullopt;
  const auto reply = base::parseJson(response.body);
  if (!reply || !reply->is_object()) co_return std::nullopt;
  const QString url = base::jsonString(*reply, "url");
  // The result is written into the node in place of a path, so a reply without a full web address
  // counts as a failure; otherwise the node would later be read as naming a local file.
  if (url.isEmpty() || !isNetworkUrl(url)) co_return std::nullopt;
  const QString result = ensureHttps(url);
  base::logLine(kLog + QStringLiteral("✅ 成功通过阿里云 OSS 上传图片: ") + loggedReference(result));
  co_return result;
}

// Reads the session afresh instead of taking the caller's, because it may have ended or changed
// while the API request was waiting. Exceptions from the storage calls are caught here and become
// none.
base::Task<std::optional<QString>> MindMapImageService::uploadToBucket(QByteArray bytes, QString extension) {
  const auto s = session();
  if (!s || !d_.client) co_return std::nullopt;
  try {
    // The user's id is the folder, followed by a name made of time and random digits. With upsert
    // on, an equal name would replace the stored picture, so the name has to be new for each
    // upload.
    const QString object = s->userId + QStringLiteral("/mindmap_%1_%2.%3")
                                           .arg(QDateTime::currentMSecsSinceEpoch())
                                           .arg(shortUuid(), extension);
    net::FileOptions options;
    options.contentType = QStringLiteral("image/") + extension;
    options.cacheControl = QStringLiteral("3600");
    options.upsert = true;
    options.timeoutMs = kBucketTimeoutMs;
    auto bucket = d_.client->storage(QString::fromLatin1(kBucket));
    co_await bucket.upload(object, bytes, options);
    const QString url = co_await bucket.createSignedUrl(object, kSignedUrlSeconds);
    if (url.isEmpty()) co_return std::nullopt;
    const QString result = ensureHttps(url);
    base::logLine(kLog + QStringLiteral("✅ 成功通过 Supabase Storage 上传图片: ") + object);
    co_return result;
  } catch (...) {
    base::logLine(kLog + QStringLiteral("❌ Supabase Storage 降级上传异常: ") + base::describeException(std::current_exception()));
  }
  co_return std::nullopt;
}

// Local checks come first, then the media setting and the session, and only then the network. Each
// failure gives none, which leaves the caller's path untouched, so the picture can be tried again
// at a later save.
base::Task<std::optional<QString>> MindMapImageService::uploadImageFile(QString path) {
  try {
    if (!QFileInfo::exists(path)) co_return std::nullopt;
    // Only pictures the application keeps itself: a document could name any file here.
    if (!isInsideImagesFolder(path) || !NodePictureSource::isPictureFile(path)) {
      base::logLine(kLog + QStringLiteral("refused to upload a file outside the picture folder: ") + path);
      co_return std::nullopt;
    }
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) co_return std::nullopt;
    const QByteArray bytes = in.readAll();
    // Closed before the first wait, so the file is not held open for the length of an upload.
    in.close();
    if (d_.allowLargeMedia && !d_.allowLargeMedia()) {
      base::logLine(kLog + QStringLiteral("⏸️ 移动蜂窝网络下已根据设置暂停图片上传"));
      co_return std::nullopt;
    }
    const auto s = session();
    if (!s) co_return std::nullopt;
    std::optional<QString> result = co_await uploadToApi(*s, bytes);
    if (!result) result = co_await uploadToBucket(bytes, pictureExtension(path));
    if (!result) co_return std::nullopt;

    // From here the new address leads to the file already on disk, with no need to download it
    // again.
    d_.pictures->remember(*result, path);
    // The picture is online by now, so a failed cache copy is only logged. Without this inner
    // block the outer one would return none, the node would keep its local path, and the next save
    // would upload the same picture again.
    try {
      const QString cached = d_.pictures->cachePath(*result);
      // An existing cache file is kept. The source is checked again because it may have been
      // deleted during the upload.
      if (!QFileInfo::exists(cached) && QFileInfo::exists(path)) {
        QString error;
        if (!base::writeFileAtomic(cached, bytes, &error)) throw std::runtime_error(error.toStdString());
      }
    } catch (...) {
      base::logLine(kLog + QStringLiteral("关联云端文件名缓存失败: ") + base::describeException(std::current_exception()));
    }
    co_return result;
  } catch (...) {
    base::logLine(kLog + QStringLiteral("uploadImageFile 全局异常: ") + base::describeException(std::current_exception()));
  }
  co_return std::nullopt;
}

// One reference can own up to two files, the remembered local copy and the hashed cache file, and
// a local reference is also a path itself, so each place is tried. Local files go first and need
// no session; the remote part is skipped for local references and for users who are not signed in.
void MindMapImageService::deleteImage(const QString& reference) {
  const QString ref = reference.trimmed();
  if (ref.isEmpty()) return;
  const bool web = isNetworkUrl(ref);
  try {
    if (const auto mapped = d_.pictures->forget(ref)) removeInsideFolder(*mapped);
    if (!getPersistentImagesDirPath().isEmpty()) removeInsideFolder(d_.pictures->cachePath(ref));
    if (!web) removeInsideFolder(ref);
    base::logLine(kLog + QStringLiteral("🗑️ 本地图片深缓存已物理清理: ") + loggedReference(ref));
  } catch (...) {
    base::logLine(kLog + QStringLiteral("本地图片深缓存清理异常: ") + base::describeException(std::current_exception()));
  }
  if (!web) return;
  const auto s = session();
  if (!s) return;
  // Counted before the start, since the coroutine may run at once and lower the count again when
  // it ends.
  ++pendingDeletes_;
  scope_.spawn(deleteRemote(ref, *s));
}

// Takes its parameters by value because deleteImage returns without waiting for it. An error reply
// from the API does not stop the second step for the avatars bucket, but an exception does.
base::Task<> MindMapImageService::deleteRemote(QString reference, Session s) {
  // Lowers the count however the coroutine ends: normally, by an exception, or when its frame is
  // destroyed.
  struct Done {
    int& n;
    ~Done() { --n; }
  } done{pendingDeletes_};
  try {
    // The server deletes only the caller's own pictures; the request goes to the API
    // base, never to the host the document names.
    if (d_.http && !d_.apiBase.isEmpty()) {
      net::HttpRequest request;
      request.method = "POST";
      request.url = QUrl(d_.apiBase + QStringLiteral("/api/pdf_annotation/delete_image"));
      request.headers = jsonHeaders(s.accessToken);
      request.body = urlBody(reference);
      request.timeoutMs = kUploadTimeoutMs;
      const net::HttpResponse response = co_await d_.http->send(request);
      if (response.networkError) {
        base::logLine(kLog + QStringLiteral("阿里云 OSS 删除异常: ") + response.errorText);
      } else if (response.status == 200) {
        base::logLine(kLog + QStringLiteral("🗑️ 阿里云 OSS 云端图片已物理删除: ") + loggedReference(reference));
      } else {
        base::logLine(kLog + QStringLiteral("阿里云 OSS 删除响应: %1 ").arg(response.status) + QString::fromUtf8(response.body));
      }
    }
    // Older maps hold pictures of the public avatars bucket: only the user's own node
    // pictures there go, never an avatar.
    const QString marker = QStringLiteral("/storage/v1/object/public/avatars/");
    const qsizetype at = reference.indexOf(marker);
    if (at >= 0 && d_.client) {
      // For an address ending in "/avatars/u1/mindmap_5_ab.png?t=1" this gives
      // "u1/mindmap_5_ab.png". The query is cut before decoding, so an encoded question mark
      // inside the name survives.
      QString object = QUrl::fromPercentEncoding(reference.mid(at + marker.size()).section(QLatin1Char('?'), 0, 0).toUtf8());
      // Tested after decoding, so "%2e%2e" is seen as "..". For user u1, "u2/mindmap_5.png" and
      // "u1/face.png" both fail the prefix and stay.
      if (object.startsWith(s.userId + QStringLiteral("/mindmap_")) && !object.contains(QLatin1String(".."))) {
        const QStringList objects{object};
        co_await d_.client->storage(QStringLiteral("avatars")).remove(objects);
        base::logLine(kLog + QStringLiteral("🗑️ Supabase Storage 图片已物理删除: ") + object);
      }
    }
  } catch (...) {
    base::logLine(kLog + QStringLiteral("云端图片删除调度异常: ") + base::describeException(std::current_exception()));
  }
}

std::optional<QString> MindMapImageService::findLocalFileFast(const QString& reference) {
  return d_.pictures->findLocalFileFast(reference);
}

base::Task<std::optional<QString>> MindMapImageService::downloadAndCacheRemotely(QString reference) {
  // The folder is made owner-only before the first download writes into it.
  if (getPersistentImagesDirPath().isEmpty()) co_return std::nullopt;
  co_return co_await d_.pictures->downloadAndCacheRemotely(std::move(reference));
}

// Works through pointers into the caller's trees across each wait, so both trees must outlive the
// task and their nodes must stay in place until it ends. Pictures go up one after another.
base::Task<int> MindMapImageService::ensureNodeImagesUploaded(RavelNode& root, std::vector<RavelNode>& floating) {
  std::vector<RavelNode*> nodes;
  std::function<void(RavelNode&)> collect = [&](RavelNode& n) {
    nodes.push_back(&n);
    for (RavelNode& c : n.children) collect(c);
  };
  collect(root);
  for (RavelNode& f : floating) collect(f);
  int count = 0;
  for (RavelNode* node : nodes) {
    // Inside the loop, so trouble with one picture does not keep the remaining nodes from being
    // uploaded.
    try {
      if (!node->imageUrl || node->imageUrl->trimmed().isEmpty()) continue;
      const QString path = *node->imageUrl;
      if (isNetworkUrl(path) || !QFileInfo::exists(path)) continue;
      const auto url = co_await uploadImageFile(path);
      if (!url || url->isEmpty()) continue;
      node->imageUrl = *url;
      // Counts changed nodes only: with one web picture, one uploaded file and one refused file,
      // the result is 1.
      ++count;
      base::logLine(kLog + QStringLiteral("🔄 节点 ") + node->id + QStringLiteral(" 本地图片成功补齐上传为云端 URL: ") + loggedReference(*url));
    } catch (...) {
      base::logLine(kLog + QStringLiteral("补齐上传节点图片失败: ") + base::describeException(std::current_exception()));
    }
  }
  co_return count;
}

}  // namespace hz::mindmap
