/*
 * Asks the content service for signed addresses of content packs, notes and media, and keeps small
 * local stores of resources. Each request uses the auth headers when there are any and a common
 * time limit. Failures differ by call: a pack ticket comes back empty, a note address throws with
 * a message for the user, and media signing returns whatever addresses it has. Signed media
 * addresses are cached until shortly before they expire, so repeated requests for them need no
 * network.
 */
#include "notes/core/content_cloud_service.h"

#include "base/json.h"
#include "base/log.h"
#include "net/client_info.h"
#include "net/http_transport.h"

#include <QDir>
#include <QUrl>

#include <cmath>
#include <set>

namespace hz::notes {

using base::Json;

namespace {

const QString kTag = QStringLiteral("[ContentCloud] ");

}  // namespace

// The base class is initialised before the members, so `message` is still intact when it is
// converted and is moved only afterwards.
NoteAccessException::NoteAccessException(QString message, bool isDenied, bool isMissing)
    : std::runtime_error(message.toStdString()), message_(std::move(message)), isDenied_(isDenied), isMissing_(isMissing) {}

// An empty `now` falls back to the system clock; a supplied one controls when cached media
// addresses expire.
ContentCloudService::ContentCloudService(net::HttpTransport& transport, net::ApiAuth& auth, QString baseUrl,
                                         std::function<base::Timestamp()> now)
    : transport_(transport), auth_(auth), baseUrl_(std::move(baseUrl)),
      now_(now ? std::move(now) : std::function<base::Timestamp()>([] { return base::Timestamp::now(); })) {}

// Without auth headers the request still goes out with its content type, which leaves it to the
// service to refuse, as with the 401 handled in `noteUrl`.
QList<QPair<QByteArray, QByteArray>> ContentCloudService::headers() const {
  if (auto h = auth_.jsonHeaders()) return *h;
  return {{"Content-Type", "application/json"}};
}

base::Task<std::optional<ContentPackTicket>> ContentCloudService::fetchPackTicket(QString packId) {
  net::HttpRequest r;
  // The id is encoded as a single path segment: "a/b" becomes "a%2Fb" and cannot add a level to
  // the path.
  r.url = QUrl::fromEncoded((baseUrl_ + QStringLiteral("/api/content/pack/")).toUtf8() + QUrl::toPercentEncoding(packId));
  r.headers = headers();
  r.timeoutMs = kTimeoutMs;
  const net::HttpResponse res = co_await transport_.send(std::move(r));
  if (res.networkError) {
    base::logLine(kTag + QStringLiteral("获取内容包 ") + packId + QStringLiteral(" 异常: ") + res.errorText);
    co_return std::nullopt;
  }
  if (res.status != 200) {
    base::logLine(kTag + QStringLiteral("获取内容包 %1 失败: HTTP %2").arg(packId).arg(res.status));
    co_return std::nullopt;
  }
  std::optional<ContentPackTicket> ticket = readPackTicket(res.body);
  if (!ticket) base::logLine(kTag + QStringLiteral("获取内容包 ") + packId + QStringLiteral(" 异常: 应答缺少 url"));
  co_return ticket;
}

// Only a string "url" is required. The checksum, tier and signature are taken only if they are
// strings and otherwise keep their defaults, so users of the ticket must allow for their absence.
std::optional<ContentPackTicket> readPackTicket(const QByteArray& body) {
  const auto json = base::parseJson(body);
  if (!json || !json->is_object() || !json->contains("url") || !(*json)["url"].is_string()) return std::nullopt;
  ContentPackTicket ticket;
  ticket.version = base::jsonString(*json, "version");
  ticket.url = base::jsonString(*json, "url");
  if (auto it = json->find("sha256"); it != json->end() && it->is_string()) ticket.sha256 = base::toQt(it->get<std::string>());
  if (auto it = json->find("tier"); it != json->end() && it->is_string()) ticket.tier = base::toQt(it->get<std::string>());
  if (auto it = json->find("signature"); it != json->end() && it->is_string()) ticket.signature = base::toQt(it->get<std::string>());
  return ticket;
}

// Returns an address or throws; there is no empty result. The exception's flags separate a needed
// login and a missing note from trouble that may pass.
base::Task<QString> ContentCloudService::noteUrl(QString collection, QString relPath) {
  net::HttpRequest r;
  r.method = "POST";
  r.url = QUrl(baseUrl_ + QStringLiteral("/api/content/note"));
  r.headers = headers();
  Json body = Json::object();
  body["collection"] = base::toStd(collection);
  body["relPath"] = base::toStd(relPath);
  r.body = base::dumpJson(body);
  r.timeoutMs = kTimeoutMs;
  const net::HttpResponse res = co_await transport_.send(std::move(r));
  if (res.networkError) {
    base::logLine(kTag + QStringLiteral("笔记签名异常 ") + collection + QLatin1Char('/') + relPath + QStringLiteral(": ") +
                  res.errorText);
    throw NoteAccessException(QStringLiteral("网络连接失败，请检查网络后重试"), false);
  }
  // An unparsable body becomes an empty object, so the status checks below still decide. A 200
  // without a string "url" therefore ends in the last throw.
  const Json answer = base::parseJson(res.body).value_or(Json::object());
  if (res.status == 200 && answer.is_object() && answer.contains("url") && answer["url"].is_string())
    co_return base::toQt(answer["url"].get<std::string>());
  base::logLine(kTag + QStringLiteral("笔记签名失败 %1/%2: HTTP %3").arg(collection, relPath).arg(res.status));
  if (res.status == 401) throw NoteAccessException(QStringLiteral("请先登录后再下载该笔记"), true);
  // The file is not there: saying so, not blaming the network or a busy service.
  if (res.status == 404) throw NoteAccessException(kNoteMissingMessage, false, true);
  throw NoteAccessException(QStringLiteral("笔记服务暂时不可用，请稍后重试"), false);
}

// Answers from the cache first and asks the service only for the rest. Keys that could not be
// signed are simply absent from the map, so callers must look up each one.
base::Task<QMap<QString, QString>> ContentCloudService::signMedia(QString collection, QStringList keys) {
  // Taken before the request, so the time spent waiting counts against the lifetime and a cached
  // address is never kept too long.
  const base::Timestamp start = now_();
  QMap<QString, QString> result;
  QStringList ask;
  std::set<QString> seen;
  for (const QString& key : keys) {
    // Duplicates are asked for once: [a, b, a] sends a and b.
    if (!seen.insert(key).second) continue;
    auto it = media_.constFind(collection + QLatin1Char('/') + key);
    if (it != media_.constEnd() && start < it->expiresAt) result.insert(key, it->url);
    else ask << key;
  }
  if (ask.isEmpty()) co_return result;
  net::HttpRequest r;
  r.method = "POST";
  r.url = QUrl(baseUrl_ + QStringLiteral("/api/content/media"));
  r.headers = headers();
  Json list = Json::array();
  for (const QString& k : ask) list.push_back(base::toStd(k));
  Json body = Json::object();
  body["collection"] = base::toStd(collection);
  body["keys"] = std::move(list);
  r.body = base::dumpJson(body);
  r.timeoutMs = kTimeoutMs;
  const net::HttpResponse res = co_await transport_.send(std::move(r));
  // This and the next two failures still return the addresses found in the cache.
  if (res.networkError) {
    base::logLine(kTag + QStringLiteral("媒体签名异常 ") + collection + QStringLiteral(": ") + res.errorText);
    co_return result;
  }
  if (res.status != 200) {
    base::logLine(kTag + QStringLiteral("媒体签名失败 %1: HTTP %2").arg(collection).arg(res.status));
    co_return result;
  }
  const auto answer = base::parseJson(res.body);
  if (!answer || !answer->is_object()) {
    base::logLine(kTag + QStringLiteral("媒体签名异常 ") + collection + QStringLiteral(": 应答不是对象"));
    co_return result;
  }
  double lifetime = 0;
  // Fractions are cut: 99.9 becomes 99, and 80 % of it, 79.2, is kept as 79 seconds. Without a
  // number the lifetime is 0, so the entry expires at `start` and is not reused, though this call
  // still returns the addresses.
  if (auto e = answer->find("expires_in"); e != answer->end() && e->is_number()) lifetime = std::trunc(e->get<double>());
  // 80 % of the granted lifetime, counted from before the request.
  const auto keep = std::chrono::seconds(static_cast<qint64>(std::floor(lifetime * 0.8)));
  const base::Timestamp expiresAt = start + std::chrono::duration_cast<std::chrono::microseconds>(keep);
  if (auto urls = answer->find("urls"); urls != answer->end() && urls->is_object()) {
    for (auto it = urls->begin(); it != urls->end(); ++it) {
      const QString key = base::toQt(it.key());
      const QString url = base::jsonValueText(it.value());
      result.insert(key, url);
      // The collection is part of the cache key, so equal keys in two collections stay apart. A
      // newer address replaces the expired one.
      media_.insert(collection + QLatin1Char('/') + key, SignedUrl{url, expiresAt});
    }
  }
  co_return result;
}

base::Task<std::optional<QString>> ContentCloudService::mediaUrl(QString collection, QString key) {
  const QStringList keys{key};
  const auto urls = co_await signMedia(collection, keys);
  auto it = urls.constFind(key);
  if (it == urls.constEnd()) co_return std::nullopt;
  co_return *it;
}

ResourceService::ResourceService(QString documentsFolder) : documents_(std::move(documentsFolder)) {}

// Creates the folder on each call, so it also comes back after `clearAllCache` has removed it.
QString ResourceService::localPath() const {
  const QString path = documents_ + QStringLiteral("/official_resources");
  QDir().mkpath(path);
  return path;
}

// Memory is emptied first, so it stays cleared even if deleting the folder fails and throws.
base::Task<> ResourceService::clearAllCache() {
  bytes_.clear();
  QDir dir(localPath());
  if (dir.exists() && !dir.removeRecursively()) throw std::runtime_error("cannot delete " + dir.path().toStdString());
  co_return;
}

// Maps spellings of one path to one key: " a\b " becomes "a/b". Case and ".." segments are left
// alone.
QString WebFileCache::norm(const QString& path) {
  QString p = path.trimmed();
  p.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return p;
}

// Bytes win over text stored under the same key, and text is converted to UTF-8 on each call. An
// empty optional means no entry, while a stored empty file comes back as an empty array.
std::optional<QByteArray> WebFileCache::getBytes(const QString& path) const {
  const QString key = norm(path);
  if (auto it = bytes_.constFind(key); it != bytes_.constEnd()) return *it;
  if (auto it = texts_.constFind(key); it != texts_.constEnd()) return it->toUtf8();
  return std::nullopt;
}

}  // namespace hz::notes
