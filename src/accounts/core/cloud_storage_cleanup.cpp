/*
 * Empties one user's folder in a fixed list of storage buckets and counts the work as done only
 * when the backend's answers bear it out. For each bucket in turn, purgeFolderRecursively has
 * collectFiles gather the object paths, removes them in batches while comparing counts, and then
 * lists the folder once more. A failure leaves purgeUserCloudStorage as a StorageCleanupException
 * and ends the loop, so objects removed up to then stay removed.
 */
#include "accounts/core/cloud_storage_cleanup.h"

#include "base/describe_exception.h"
#include "base/json.h"
#include "base/log.h"
#include "net/backend_client.h"
#include "net/backend_data.h"

#include <optional>

namespace hz::accounts {

namespace {

// A key that is absent and a key that holds null count the same, so {name, id: null} is walked as
// a folder.
bool isFolder(const base::Json& entry) {
  auto missing = [&entry](const char* key) {
    auto it = entry.find(key);
    return it == entry.end() || it->is_null();
  };
  return missing("id") || missing("metadata");
}

}  // namespace

// The base class is initialised before the members, so the message is formatted while the three
// strings are still intact and only then are they moved.
StorageCleanupException::StorageCleanupException(QString bucket, QString path, QString error)
    : std::runtime_error(QStringLiteral("StorageCleanupException(bucket: %1, path: %2, error: %3)")
                             .arg(bucket, path, error)
                             .toStdString()),
      bucket_(std::move(bucket)), path_(std::move(path)), error_(std::move(error)) {}

QString StorageCleanupException::text() const {
  return QStringLiteral("StorageCleanupException(bucket: %1, path: %2, error: %3)").arg(bucket_, path_, error_);
}

base::Task<base::Json> SupabaseStorageBucketOperations::list(QString folder, int limit, int offset) {
  net::ListOptions o;
  o.limit = limit;
  o.offset = offset;
  o.sortColumn = QStringLiteral("name");
  o.ascending = true;
  co_return co_await client_.storage(bucket_).list(folder, o);
}

base::Task<base::Json> SupabaseStorageBucketOperations::remove(QStringList paths) {
  co_return co_await client_.storage(bucket_).remove(paths);
}

// Only gathers paths and removes nothing: removing while paging would shift the later entries down
// and make the next offset skip some.
base::Task<> UserCloudStorageCleanupService::collectFiles(StorageBucketOperations& ops, QString folder, QStringList& out) {
  for (int offset = 0;; offset += kPage) {
    const base::Json page = co_await ops.list(folder, kPage, offset);
    if (!page.is_array() || page.empty()) co_return;
    for (const auto& entry : page) {
      const QString name = base::jsonString(entry, "name");
      if (name.isEmpty()) continue;
      const QString path = folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
      // Folders are walked as they are met, before the rest of the page.
      if (isFolder(entry)) co_await collectFiles(ops, path, out);
      else out << path;
    }
    // A short page is the last one: 250 entries come as 100, 100 and 50. With exactly 200, a
    // third, empty page ends the loop above.
    if (static_cast<int>(page.size()) < kPage) co_return;
  }
}

base::Task<QStringList> UserCloudStorageCleanupService::purgeFolderRecursively(StorageBucketOperations& ops,
                                                                              QString bucket, QString folder) {
  QStringList paths;
  co_await collectFiles(ops, folder, paths);
  for (qsizetype start = 0; start < paths.size(); start += kPage) {
    const QStringList batch = paths.mid(start, kPage);
    const base::Json removed = co_await ops.remove(batch);
    const qsizetype count = removed.is_array() ? static_cast<qsizetype>(removed.size()) : 0;
    // A removal that takes fewer objects than asked may raise no error itself, so the counts are
    // compared. Batches before this one are already gone when it throws.
    if (count < batch.size())
      throw StorageCleanupException(bucket, folder,
                                    QStringLiteral("存储桶 %1 实际删除对象数 (%2) 少于请求删除数 (%3)，可能受到 RLS 策略拦截")
                                        .arg(bucket)
                                        .arg(count)
                                        .arg(batch.size()));
  }
  // Ten entries are enough to show that something is left, so the number in the message below is
  // at most 10.
  const base::Json left = co_await ops.list(folder, 10, 0);
  if (left.is_array() && !left.empty())
    throw StorageCleanupException(
        bucket, folder,
        QStringLiteral("二次复核发现存储桶 %1 下仍有 %2 个残留对象未被清空，拒绝放行").arg(bucket).arg(left.size()));
  co_return paths;
}

base::Task<QStringList> UserCloudStorageCleanupService::purgeUserCloudStorage(QString userId) {
  const QString folder = userId.trimmed();
  // An empty folder name would make collectFiles start at the root of the bucket and gather other
  // users' objects too.
  if (folder.isEmpty()) co_return QStringList();
  QStringList all;
  for (const QString& bucket : buckets()) {
    QString failure;
    std::optional<StorageCleanupException> own;
    try {
      std::unique_ptr<StorageBucketOperations> ops = resolve_(bucket);
      all += co_await purgeFolderRecursively(*ops, bucket, folder);
    } catch (const StorageCleanupException& e) {
      own = e;  // already names the bucket and the folder: passed on as it is
      failure = e.text();
    } catch (...) {
      failure = describeCleanupFailure(std::current_exception());
    }
    // An empty text means the bucket went through; otherwise the failure is logged first and then
    // thrown, which leaves the remaining buckets untouched.
    if (!failure.isEmpty()) {
      base::logLine(QStringLiteral("[UserCloudStorageCleanup] ❌ 清理存储桶 %1 失败 (uid=%2): %3").arg(bucket, userId, failure));
      if (own) throw *own;
      throw StorageCleanupException(bucket, folder, failure);
    }
  }
  base::logLine(QStringLiteral("[UserCloudStorageCleanup] ✅ 用户 %1 云端 Storage 清理完成，共确认物理删除 %2 个对象")
                    .arg(userId)
                    .arg(all.size()));
  co_return all;
}

// Rethrowing is the way to get the type back out of an exception_ptr; the second handler is empty
// so that other types fall through to the general description.
QString describeCleanupFailure(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const StorageCleanupException& x) {
    return x.text();
  } catch (...) {
  }
  return base::describeException(error);
}

}  // namespace hz::accounts
