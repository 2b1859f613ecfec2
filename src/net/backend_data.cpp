/*
 * Builds the paths of table and storage requests and turns error answers into ApiError. Chained
 * calls on a TableQuery only collect parts in the same builder; path() encodes them when a final
 * call needs the address. Query and bucket hold a plain pointer to the client, which must outlive
 * them.
 */
#include "net/backend_data.h"

#include "base/json.h"
#include "net/auth_types.h"

#include <QUrl>

namespace hz::net {

using base::Json;

// Any status below 400 passes, redirects included. A body that is not JSON is treated as an empty
// object, so the message falls back to the status text. With {"error":"denied"} alone, both
// message and code become "denied".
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

QString percentEncoded(const QString& s) { return QString::fromUtf8(QUrl::toPercentEncoding(s)); }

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
  // One ordering is held, so a second call replaces the first, whereas eq() calls add up.
  order_ = column + (ascending ? QStringLiteral(".asc") : QStringLiteral(".desc"));
  return *this;
}

// Parts are stored raw and encoded only here, so a value with "&" cannot start a new parameter.
// Table "notes" with eq("id", 7) and limit(5) gives "/rest/v1/notes?select=%2A&id=eq.7&limit=5". A
// limit of 0 is sent; only a negative one is left out.
QString TableQuery::path() const {
  QString p = QStringLiteral("/rest/v1/") + percentEncoded(table_) + QStringLiteral("?select=") + percentEncoded(select_);
  for (const auto& [column, filter] : filters_) p += QLatin1Char('&') + percentEncoded(column) + QLatin1Char('=') + percentEncoded(filter);
  if (!order_.isEmpty()) p += QStringLiteral("&order=") + percentEncoded(order_);
  if (limit_ >= 0) p += QStringLiteral("&limit=") + QString::number(limit_);
  return p;
}

StorageBucket::StorageBucket(BackendClient& client, QString bucket) : client_(&client), bucket_(std::move(bucket)) {}

// Encoding the whole path would turn "/" into "%2F", so each segment is encoded alone: "a b/c#1"
// becomes "a%20b/c%231".
QString StorageBucket::encodePath(const QString& path) {
  QStringList parts;
  for (const QString& segment : path.split(QLatin1Char('/'))) parts << percentEncoded(segment);
  return parts.join(QLatin1Char('/'));
}

}  // namespace hz::net
