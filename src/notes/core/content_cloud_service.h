#pragma once

#include "base/task.h"
#include "base/time.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>

namespace hz::net {
class ApiAuth;
class HttpTransport;
}  // namespace hz::net

namespace hz::notes {

// The backend's answer for one content pack.
struct ContentPackTicket {
  QString version;
  QString url;
  std::optional<QString> sha256;
  QString tier = QStringLiteral("free");
  QString signature;  // base64, over the ticket's id, tier, version and digest
};

// The ticket in the backend's answer; nothing when the answer is no object with a "url" text.
std::optional<ContentPackTicket> readPackTicket(const QByteArray& body);

// Why a note URL could not be had; `isDenied` when asking again will not help (not signed in).
// What the student is told when the content service has no file at the address asked for.
inline const QString kNoteMissingMessage = QStringLiteral("云端没有找到这份资料，它可能尚未上架或已下架");

class NoteAccessException : public std::runtime_error {
 public:
  NoteAccessException(QString message, bool isDenied, bool isMissing = false);
  const QString& message() const { return message_; }
  bool isDenied() const { return isDenied_; }
  // The service has no such file (it answered 404): no retry will find it.
  bool isMissing() const { return isMissing_; }

 private:
  QString message_;
  bool isDenied_;
  bool isMissing_;
};

// Short-lived signed URLs of official content: pack tickets, note files, and media files
// (the latter kept in memory until 80 % of their lifetime has passed).
class ContentCloudService {
 public:
  static constexpr int kTimeoutMs = 10000;

  // `baseUrl` is the API base address; `now` is the clock (tests pass their own).
  ContentCloudService(net::HttpTransport& transport, net::ApiAuth& auth, QString baseUrl,
                      std::function<base::Timestamp()> now = {});

  base::Task<std::optional<ContentPackTicket>> fetchPackTicket(QString packId);
  base::Task<QString> noteUrl(QString collection, QString relPath);
  base::Task<QMap<QString, QString>> signMedia(QString collection, QStringList keys);
  base::Task<std::optional<QString>> mediaUrl(QString collection, QString key);

 private:
  struct SignedUrl {
    QString url;
    base::Timestamp expiresAt;
  };
  QList<QPair<QByteArray, QByteArray>> headers() const;

  net::HttpTransport& transport_;
  net::ApiAuth& auth_;
  QString baseUrl_;
  std::function<base::Timestamp()> now_;
  QHash<QString, SignedUrl> media_;
};

// The folder of official resources and the bytes held for them in memory.
class ResourceService {
 public:
  explicit ResourceService(QString documentsFolder);
  // "<documents>/official_resources", created when missing.
  QString localPath() const;
  void putBytes(const QString& path, QByteArray bytes) { bytes_.insert(path, std::move(bytes)); }
  // Empties the memory and deletes the folder with everything in it. Throws on failure.
  base::Task<> clearAllCache();

 private:
  QString documents_;
  QHash<QString, QByteArray> bytes_;
};

// File contents by path that document readers consult before the disk.
class WebFileCache {
 public:
  static QString norm(const QString& path);
  void putBytes(const QString& path, QByteArray bytes) { bytes_.insert(norm(path), std::move(bytes)); }
  void putText(const QString& path, QString text) { texts_.insert(norm(path), std::move(text)); }
  std::optional<QByteArray> getBytes(const QString& path) const;

 private:
  QHash<QString, QByteArray> bytes_;
  QHash<QString, QString> texts_;
};

}  // namespace hz::notes
