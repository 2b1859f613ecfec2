// The calls that run a table query or a storage request through the backend client.
#include "base/json.h"
#include "net/auth_types.h"
#include "net/backend_client.h"
#include "net/backend_data.h"

namespace hz::net {

using base::Json;

namespace {

QString enc(const QString& s) { return percentEncoded(s); }

// Answers the fallback both for a blank body and for one that does not parse, so a successful
// status with unreadable content is not an error here.
Json parseBodyOr(const HttpResponse& res, Json fallback) {
  if (res.body.trimmed().isEmpty()) return fallback;
  auto json = base::parseJson(res.body);
  return json ? *json : fallback;
}

// Shared path of the calls that answer JSON rows or entries. The arguments are taken by value
// because the coroutine must still own them after it suspends; the client is only pointed to and
// must stay alive until the task ends.
base::Task<Json> runRows(BackendClient* client, QByteArray method, QString path, QByteArray body, QByteArray prefer) {
  HeaderList headers{{"Content-Type", "application/json"}};
  if (!prefer.isEmpty()) headers.append({"Prefer", prefer});
  const HttpResponse res = co_await client->request(method, path, body, headers);
  throwIfApiError(res);
  co_return parseBodyOr(res, Json::array());
}

}  // namespace

// Not a coroutine itself: the path is built and the client pointer copied before the task is
// returned, so the task does not refer back to the query.
base::Task<Json> TableQuery::execute() const { return runRows(client_, "GET", path(), {}, {}); }

// No limit is added to the request, so all matching rows are fetched before the count is checked.
// An answer that is not an array counts as no row. The 406 error is raised here, although the
// service itself answered with success.
base::Task<std::optional<Json>> TableQuery::maybeSingle() const {
  const Json rows = co_await runRows(client_, "GET", path(), {}, {});
  if (!rows.is_array() || rows.empty()) co_return std::nullopt;
  if (rows.size() > 1)
    throw ApiError(406, QStringLiteral("PGRST116"), QStringLiteral("JSON object requested, multiple (or no) rows returned"));
  co_return rows[0];
}

// The path is made from the table name alone, so select, filters, order and limit set on the
// builder have no effect; the same holds for upsert().
base::Task<Json> TableQuery::insert(Json rows) const {
  return runRows(client_, "POST", QStringLiteral("/rest/v1/") + enc(table_), base::dumpJson(rows),
                 "return=representation");
}

base::Task<Json> TableQuery::upsert(Json rows, QString onConflict) const {
  // merge-duplicates makes the service update a row whose onConflict column already holds the
  // value, instead of refusing the insert.
  return runRows(client_, "POST", QStringLiteral("/rest/v1/") + enc(table_) + QStringLiteral("?on_conflict=") + enc(onConflict),
                 base::dumpJson(rows), "resolution=merge-duplicates,return=representation");
}

base::Task<Json> TableQuery::update(Json values) const {
  QString p = path();
  // The changed rows come back with all columns, whatever select() chose. The encoded select text
  // must be matched, since "*" stands in the path as "%2A". A "?" inside a table name or filter is
  // encoded as "%3F", so only the real query start can match.
  p.replace(QStringLiteral("?select=") + enc(select_), QStringLiteral("?select=*"));
  return runRows(client_, "PATCH", p, base::dumpJson(values), "return=representation");
}

// Works on the full path(), so the filters pick the rows and select() still decides which columns
// of the deleted rows are answered.
base::Task<Json> TableQuery::remove() const { return runRows(client_, "DELETE", path(), {}, "return=representation"); }

base::Task<QString> StorageBucket::upload(QString path, QByteArray data, FileOptions options) const {
  // The cacheControl option must be the bare number of seconds, because "max-age=" is put in
  // front: "3600" becomes "max-age=3600".
  HeaderList headers{{"Content-Type", options.contentType.toUtf8()},
                     {"cache-control", "max-age=" + options.cacheControl.toUtf8()},
                     {"x-upsert", options.upsert ? "true" : "false"}};
  const HttpResponse res = co_await client_->request(
      "POST", QStringLiteral("/storage/v1/object/") + enc(bucket_) + QLatin1Char('/') + encodePath(path), data, headers,
      options.timeoutMs);
  throwIfApiError(res);
  co_return base::jsonString(parseBodyOr(res, Json::object()), "Key");
}

base::Task<QByteArray> StorageBucket::download(QString path, int timeoutMs) const {
  const HttpResponse res = co_await client_->request(
      "GET", QStringLiteral("/storage/v1/object/") + enc(bucket_) + QLatin1Char('/') + encodePath(path), {}, {},
      timeoutMs);
  throwIfApiError(res);
  // The bytes are passed on unparsed; an empty result means an empty object, as an error status
  // has already thrown.
  co_return res.body;
}

// The folder travels inside the JSON body and is therefore not percent-encoded, unlike paths in an
// address. With the default limit of 100, entry 101 needs a second call with offset 100.
base::Task<Json> StorageBucket::list(QString folder, ListOptions options) const {
  Json body;
  body["prefix"] = base::toStd(folder);
  body["limit"] = options.limit;
  body["offset"] = options.offset;
  body["sortBy"] = Json{{"column", base::toStd(options.sortColumn)}, {"order", options.ascending ? "asc" : "desc"}};
  if (!options.search.isEmpty()) body["search"] = base::toStd(options.search);
  return runRows(client_, "POST", QStringLiteral("/storage/v1/object/list/") + enc(bucket_), base::dumpJson(body), {});
}

base::Task<Json> StorageBucket::remove(QStringList paths) const {
  Json body;
  // Set to an array first, so that an empty list is sent as [] and not as null.
  body["prefixes"] = Json::array();
  for (const QString& p : paths) body["prefixes"].push_back(base::toStd(p));
  return runRows(client_, "DELETE", QStringLiteral("/storage/v1/object/") + enc(bucket_), base::dumpJson(body), {});
}

base::Task<QString> StorageBucket::createSignedUrl(QString path, qint64 expiresInSeconds) const {
  Json body;
  body["expiresIn"] = expiresInSeconds;
  HeaderList headers;
  headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
  const HttpResponse res = co_await client_->request(
      "POST", QStringLiteral("/storage/v1/object/sign/") + enc(bucket_) + QLatin1Char('/') + encodePath(path),
      base::dumpJson(body), headers);
  throwIfApiError(res);
  const QString signedPath = base::jsonString(parseBodyOr(res, Json::object()), "signedURL");
  if (signedPath.isEmpty()) throw std::runtime_error("the signed address is missing");
  // The service answers a path relative to "/storage/v1", with its own leading "/", so the parts
  // are joined without a separator.
  co_return client_->config().baseUrl + QStringLiteral("/storage/v1") + signedPath;
}

// Put together locally without a request, so it does not tell whether the object exists or the
// bucket is public.
QString StorageBucket::getPublicUrl(const QString& path) const {
  return client_->config().baseUrl + QStringLiteral("/storage/v1/object/public/") + enc(bucket_) + QLatin1Char('/') +
         encodePath(path);
}

}  // namespace hz::net
