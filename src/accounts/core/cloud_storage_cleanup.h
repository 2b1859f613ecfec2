#pragma once

#include "base/json_fwd.h"
#include "base/task.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>

namespace hz::net { class BackendClient; }

namespace hz::accounts {

// A purge of one bucket that did not prove the user's folder empty.
class StorageCleanupException : public std::runtime_error {
 public:
  StorageCleanupException(QString bucket, QString path, QString error);
  const QString& bucket() const { return bucket_; }
  const QString& path() const { return path_; }
  const QString& error() const { return error_; }
  // "StorageCleanupException(bucket: <b>, path: <p>, error: <e>)"
  QString text() const;

 private:
  QString bucket_;
  QString path_;
  QString error_;
};

// A failed clean-up as text for a log line or a message: a StorageCleanupException as its
// text(), anything else as base::describeException gives it.
QString describeCleanupFailure(std::exception_ptr error);

// How the purge reaches one storage bucket.
class StorageBucketOperations {
 public:
  virtual ~StorageBucketOperations() = default;
  // The entries directly in a folder, sorted by name ascending: {name, id, metadata}; an
  // entry without id or metadata is a folder.
  virtual base::Task<base::Json> list(QString folder, int limit, int offset) = 0;
  // Removes objects; answers the objects actually removed.
  virtual base::Task<base::Json> remove(QStringList paths) = 0;
};

// The bucket of the hosted backend's storage.
class SupabaseStorageBucketOperations : public StorageBucketOperations {
 public:
  SupabaseStorageBucketOperations(net::BackendClient& client, QString bucket) : client_(client), bucket_(std::move(bucket)) {}
  base::Task<base::Json> list(QString folder, int limit, int offset) override;
  base::Task<base::Json> remove(QStringList paths) override;

 private:
  net::BackendClient& client_;
  QString bucket_;
};

// Empties the user's folders in the storage buckets before the account itself goes, and
// fails unless it has proved them empty: the caller then keeps the account.
class UserCloudStorageCleanupService {
 public:
  using Resolver = std::function<std::unique_ptr<StorageBucketOperations>(const QString& bucket)>;
  static constexpr int kPage = 100;

  explicit UserCloudStorageCleanupService(Resolver resolve) : resolve_(std::move(resolve)) {}

  // The map pictures go too: a backend need not remove a deleted user's objects itself.
  static QStringList buckets() {
    return {QStringLiteral("user_data"), QStringLiteral("avatars"), QStringLiteral("mindmap_images")};
  }
  // The paths of every object removed; an empty id does nothing. Throws
  // StorageCleanupException; a bucket after a failing one is not touched.
  base::Task<QStringList> purgeUserCloudStorage(QString userId);

 private:
  base::Task<QStringList> purgeFolderRecursively(StorageBucketOperations& ops, QString bucket, QString folder);
  base::Task<> collectFiles(StorageBucketOperations& ops, QString folder, QStringList& out);

  Resolver resolve_;
};

}  // namespace hz::accounts
