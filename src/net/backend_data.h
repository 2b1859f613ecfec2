#pragma once

#include "base/json_fwd.h"
#include "base/task.h"
#include "net/http_transport.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace hz::net {

class BackendClient;

// Throws ApiError for an answer with status 400 or more (message from the JSON body).
void throwIfApiError(const HttpResponse& response);
// One segment of a request path or query, percent-encoded.
QString percentEncoded(const QString& s);

// A query on one table, built step by step and run by one of the final calls. The final
// calls copy the query, so the builder may be a temporary.
class TableQuery {
 public:
  TableQuery(BackendClient& client, QString table);

  // Columns to answer ("*" by default).
  TableQuery& select(const QString& columns = QStringLiteral("*"));
  // Rows whose column equals the value.
  TableQuery& eq(const QString& column, const QString& value);
  TableQuery& eq(const QString& column, qint64 value);
  TableQuery& limit(int rows);
  TableQuery& order(const QString& column, bool ascending = true);

  // The matching rows (a JSON array).
  base::Task<base::Json> execute() const;
  // The one matching row, or none; more than one row is an error.
  base::Task<std::optional<base::Json>> maybeSingle() const;
  // Inserts one row (object) or several (array); answers the stored rows.
  base::Task<base::Json> insert(base::Json rows) const;
  // Inserts, or merges into the row with the same `onConflict` key; answers the stored rows.
  base::Task<base::Json> upsert(base::Json rows, QString onConflict = QStringLiteral("id")) const;
  // Sets the values on the matching rows; answers the changed rows.
  base::Task<base::Json> update(base::Json values) const;
  // Deletes the matching rows; answers them.
  base::Task<base::Json> remove() const;

  // The path and query this builder stands for (for tests and logs).
  QString path() const;

 private:
  BackendClient* client_;
  QString table_;
  QString select_ = QStringLiteral("*");
  QList<QPair<QString, QString>> filters_;
  int limit_ = -1;
  QString order_;
};

struct FileOptions {
  QString contentType = QStringLiteral("application/octet-stream");
  QString cacheControl = QStringLiteral("3600");  // seconds
  bool upsert = false;
  int timeoutMs = 60000;
};

struct ListOptions {
  int limit = 100;
  int offset = 0;
  QString sortColumn = QStringLiteral("name");
  bool ascending = true;
  QString search;
};

// One storage bucket. Object paths are relative ("<user id>/<name>").
class StorageBucket {
 public:
  StorageBucket(BackendClient& client, QString bucket);

  // Uploads bytes; answers the stored key ("<bucket>/<path>").
  base::Task<QString> upload(QString path, QByteArray data, FileOptions options = {}) const;
  base::Task<QByteArray> download(QString path, int timeoutMs = 20000) const;
  // The entries directly inside a folder: objects with "id" and "metadata", folders without.
  base::Task<base::Json> list(QString folder, ListOptions options = {}) const;
  // Removes objects; answers the ones actually removed.
  base::Task<base::Json> remove(QStringList paths) const;
  // The public address of an object of a public bucket.
  QString getPublicUrl(const QString& path) const;
  // A full address that reads one object without a session for `expiresInSeconds`.
  base::Task<QString> createSignedUrl(QString path, qint64 expiresInSeconds) const;

  // A path with every segment percent-encoded.
  static QString encodePath(const QString& path);

 private:
  BackendClient* client_;
  QString bucket_;
};

}  // namespace hz::net
