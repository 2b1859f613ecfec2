#include "net/backend_data.h"

#include "base/json.h"
#include "net/auth_types.h"
#include "net/backend_client.h"

#include <QUrl>

namespace hz::net {

using base::Json;

void throwIfApiError(const HttpResponse& response) {
  if (response.status < 400) return;
  const auto json = base::parseJson(response.body);
  const Json e = json ? *json : Json::object();
  QString message = base::jsonString(e, "message");
  if (message.isEmpty()) message = base::jsonString(e, "msg");
  if (message.isEmpty()) message = base::jsonString(e, "error");
  if (message.isEmpty()) message = QStringLiteral("Request failed with status %1").arg(response.status);
  QString code = base::jsonString(e, "code");
  if (code.isEmpty()) code = base::jsonString(e, "error");
  throw ApiError(response.status, code, message);
}

namespace {

QString enc(const QString& s) { return QString::fromUtf8(QUrl::toPercentEncoding(s)); }

Json parseBodyOr(const HttpResponse& res, Json fallback) {
  if (res.body.trimmed().isEmpty()) return fallback;
  auto json = base::parseJson(res.body);
  return json ? *json : fallback;
}

base::Task<Json> runRows(BackendClient* client, QByteArray method, QString path, QByteArray body, QByteArray prefer) {
  HeaderList headers{{"Content-Type", "application/json"}};
  if (!prefer.isEmpty()) headers.append({"Prefer", prefer});
  const HttpResponse res = co_await client->request(method, path, body, headers);
  throwIfApiError(res);
  co_return parseBodyOr(res, Json::array());
}

}  // namespace

TableQuery::TableQuery(BackendClient& client, QString table) : client_(&client), table_(std::move(table)) {}

TableQuery& TableQuery::select(const QString& columns) {
  select_ = columns;
  return *this;
}

TableQuery& TableQuery::eq(const QString& column, const QString& value) {
  filters_.append({column, QStringLiteral("eq.") + value});
  return *this;
}

TableQuery& TableQuery::eq(const QString& column, qint64 value) { return eq(column, QString::number(value)); }

TableQuery& TableQuery::limit(int rows) {
  limit_ = rows;
  return *this;
}

TableQuery& TableQuery::order(const QString& column, bool ascending) {
  order_ = column + (ascending ? QStringLiteral(".asc") : QStringLiteral(".desc"));
  return *this;
}

QString TableQuery::path() const {
  QString p = QStringLiteral("/rest/v1/") + enc(table_) + QStringLiteral("?select=") + enc(select_);
  for (const auto& [column, filter] : filters_) p += QLatin1Char('&') + enc(column) + QLatin1Char('=') + enc(filter);
  if (!order_.isEmpty()) p += QStringLiteral("&order=") + enc(order_);
  if (limit_ >= 0) p += QStringLiteral("&limit=") + QString::number(limit_);
  return p;
}

base::Task<Json> TableQuery::execute() const { return runRows(client_, "GET", path(), {}, {}); }

base::Task<std::optional<Json>> TableQuery::maybeSingle() const {
  const Json rows = co_await runRows(client_, "GET", path(), {}, {});
  if (!rows.is_array() || rows.empty()) co_return std::nullopt;
  if (rows.size() > 1)
    throw ApiError(406, QStringLiteral("PGRST116"), QStringLiteral("JSON object requested, multiple (or no) rows returned"));
  co_return rows[0];
}

base::Task<Json> TableQuery::insert(Json rows) const {
  return runRows(client_, "POST", QStringLiteral("/rest/v1/") + enc(table_), base::dumpJson(rows),
                 "return=representation");
}

base::Task<Json> TableQuery::upsert(Json rows, QString onConflict) const {
  return runRows(client_, "POST", QStringLiteral("/rest/v1/") + enc(table_) + QStringLiteral("?on_conflict=") + enc(onConflict),
                 base::dumpJson(rows), "resolution=merge-duplicates,return=representation");
}

base::Task<Json> TableQuery::update(Json values) const {
  QString p = path();
  p.replace(QStringLiteral("?select=") + enc(select_), QStringLiteral("?select=*"));
  return runRows(client_, "PATCH", p, base::dumpJson(values), "return=representation");
}

base::Task<Json> TableQuery::remove() const { return runRows(client_, "DELETE", path(), {}, "return=representation"); }

StorageBucket::StorageBucket(BackendClient& client, QString bucket) : client_(&client), bucket_(std::move(bucket)) {}

QString StorageBucket::encodePath(const QString& path) {
  QStringList parts;
  for (const QString& segment : path.split(QLatin1Char('/'))) parts << enc(segment);
  return parts.join(QLatin1Char('/'));
}

base::Task<QString> StorageBucket::upload(QString path, QByteArray data, FileOptions options) const {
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
  co_return res.body;
}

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
  co_return client_->config().baseUrl + QStringLiteral("/storage/v1") + signedPath;
}

QString StorageBucket::getPublicUrl(const QString& path) const {
  return client_->config().baseUrl + QStringLiteral("/storage/v1/object/public/") + enc(bucket_) + QLatin1Char('/') +
         encodePath(path);
}

}  // namespace hz::net
