/*
 * Talks to the note, folder and index endpoints under `/api`, with nearly all calls following one
 * path: read the session's token, build a percent-encoded path or JSON body, await `send`, then
 * turn the response into an optional, a bool or a `CloudSyncResult`. Without a token most calls
 * return their empty answer before any request is made. Uploading a note also reports its progress
 * to the sync status service, and a successful upload can start text indexing in the background,
 * which first has to pass the consent check. Loads signal failure with an empty optional, but the
 * index load throws for failures other than a missing index.
 */
#include "notes/core/cloud_storage_service.h"

#include "base/json_depth.h"
#include "base/log.h"
#include "net/backend_client.h"
#include "net/http_transport.h"
#include "net/network_connectivity_service.h"
#include "notes/core/note_record.h"
#include "notes/core/sync_status_service.h"
#include "seams/core/ai_consent_seam.h"

#include <QUrl>

namespace hz::notes {

using base::Json;

namespace {

const QString kTag = QStringLiteral("[CloudStorageService] ");

// Leaves only unreserved ASCII characters as they are, so "a&b+c" becomes "a%26b%2Bc". The output
// is therefore plain ASCII and survives the Latin-1 conversions at the call sites.
QByteArray enc(const QString& value) { return QUrl::toPercentEncoding(value); }

// "path?k=v&…" with every value percent-encoded ("+" and "&" included).
QString withQuery(const QString& path, std::initializer_list<std::pair<const char*, QString>> params) {
  // Only values are encoded; the names go in as given, so they must be literals that need no
  // escaping. For example, folderName "A&B" on "/folders" yields "/folders?folderName=A%26B".
  QByteArray query;
  for (const auto& [k, v] : params) {
    if (!query.isEmpty()) query += '&';
    query += QByteArray(k) + '=' + enc(v);
  }
  return path + QLatin1Char('?') + QString::fromLatin1(query);
}

QString contentPath(const QString& book, const QString& chapter, const QString& node) {
  return withQuery(QStringLiteral("/content"), {{"bookTitle", book}, {"chapterTitle", chapter}, {"nodeTitle", node}});
}

std::optional<Json> bodyJson(const net::HttpResponse& res) { return base::parseDocumentJson(res.body); }

// Text for log lines, limited to the first 300 bytes of the body. The body is filled in last, so a
// "%1" inside it is not taken for a placeholder.
QString statusText(const net::HttpResponse& res) {
  return QStringLiteral("HTTP %1 %2").arg(res.status).arg(QString::fromUtf8(res.body.left(300)));
}

// A list whose every element is an object; nothing otherwise.
std::optional<Json> objectList(const net::HttpResponse& res) {
  // The check is all or nothing: one element that is not an object rejects the whole answer. An
  // empty array passes, so callers can tell "nothing stored" from a failed load.
  if (res.networkError || res.status != 200) return std::nullopt;
  auto json = bodyJson(res);
  if (!json || !json->is_array()) return std::nullopt;
  for (const Json& item : *json)
    if (!item.is_object()) return std::nullopt;
  return json;
}

}  // namespace

CloudSyncResult CloudSyncResult::success(std::optional<QString> etag) {
  CloudSyncResult r;
  r.ok = true;
  r.etag = std::move(etag);
  return r;
}

// Leaves `conflict`, `cloud` and `cloudEtag` at their defaults; the 409 branch of the upload fills
// them in afterwards.
CloudSyncResult CloudSyncResult::failure(QString message, bool offline) {
  CloudSyncResult r;
  r.offline = offline;
  r.message = std::move(message);
  return r;
}

CloudSyncResult CloudSyncResult::noSession() {
  return failure(QStringLiteral("未检测到登录会话或登录已失效，无法同步至云端"));
}

CloudSyncResult CloudSyncResult::offlineResult() {
  return failure(QStringLiteral("当前处于离线模式，已安全保存在本地"), true);
}

// Missing titles become empty strings, while a missing etag or update time stays unset, so "not
// given" remains visible for those two.
CloudContentIndexEntry CloudContentIndexEntry::fromJson(const Json& obj) {
  CloudContentIndexEntry e;
  e.bookTitle = memberText(obj, "bookTitle").value_or(QString());
  e.chapterTitle = memberText(obj, "chapterTitle").value_or(QString());
  e.nodeTitle = memberText(obj, "nodeTitle").value_or(QString());
  e.etag = memberText(obj, "etag");
  e.isDeleted = isTombstone(obj);
  e.updatedAt = memberText(obj, "updated_at");
  return e;
}

CloudStorageService::CloudStorageService(net::BackendClient& client, net::HttpTransport& transport,
                                         SyncStatusService& status, net::NetworkConnectivityService& connectivity,
                                         std::function<seams::AiConsentSeam*()> consent)
    : client_(client), transport_(transport), status_(status), connectivity_(connectivity), consent_(std::move(consent)) {}

CloudStorageService::~CloudStorageService() = default;

// A session with an empty token counts as no session. The token is returned as a copy, so a
// coroutine can keep using it across a suspension even if the session changes meanwhile.
std::optional<QString> CloudStorageService::accessToken() const {
  const auto& session = client_.currentSession();
  if (!session || session->accessToken.isEmpty()) return std::nullopt;
  return session->accessToken;
}

// Sends one request and hands back the raw response; judging status and body is left to the
// caller. The parameters are taken by value because the coroutine frame must own them while the
// request is pending.
base::Task<net::HttpResponse> CloudStorageService::send(QByteArray method, QString pathAndQuery,
                                                        std::optional<Json> body, QString token, int timeoutMs) {
  net::HttpRequest r;
  r.method = method;
  // The path already carries percent escapes, so it has to be parsed as encoded text; encoding it
  // again would turn "%26" into "%2526" and change the value.
  r.url = QUrl::fromEncoded((client_.config().baseUrl + QStringLiteral("/api") + pathAndQuery).toUtf8());
  // An empty token sends no Authorization header at all. This assignment replaces the whole header
  // list, so it must stay ahead of the Content-Type append below.
  if (!token.isEmpty()) r.headers = {{"Authorization", "Bearer " + token.toUtf8()}};
  if (body) {
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    r.body = base::dumpJson(*body);
  }
  r.timeoutMs = timeoutMs;
  co_return co_await transport_.send(std::move(r));
}

// Every return is preceded by a success or failure notification, which closes the syncing state
// opened on the first line. A new exit path must do the same, or the note would stay shown as
// syncing. The token is checked before connectivity, so a signed-out and offline client gets the
// session message.
base::Task<CloudSyncResult> CloudStorageService::saveContentWithResult(QString book, QString chapter, QString node,
                                                                       Json record, bool triggerVectorization,
                                                                       std::optional<QString> baseEtag) {
  status_.notifySyncing(book, node);
  const auto token = accessToken();
  if (!token) {
    const CloudSyncResult r = CloudSyncResult::noSession();
    status_.notifySyncFailed(book, node, *r.message);
    co_return r;
  }
  if (!connectivity_.isOnline()) {
    const CloudSyncResult r = CloudSyncResult::offlineResult();
    status_.notifySyncFailed(book, node, *r.message, true);
    co_return r;
  }
  // Works on a copy: the two bookkeeping members are dropped from the upload only, while `record`
  // stays whole for the indexing step further down. The object check is needed because erasing by
  // key is valid only on an object.
  Json content = record;
  if (content.is_object()) {
    content.erase("cloud_etag");
    content.erase("cloud_base_fp");
  }
  Json body = Json::object();
  body["bookTitle"] = base::toStd(book);
  body["chapterTitle"] = base::toStd(chapter);
  body["nodeTitle"] = base::toStd(node);
  body["content"] = std::move(content);
  // The member is left out entirely when the caller has no base version, rather than being sent as
  // null or empty.
  if (baseEtag) body["baseEtag"] = base::toStd(*baseEtag);
  try {
    const net::HttpResponse res =
        co_await send("POST", QStringLiteral("/content"), std::move(body), *token, kSaveTimeoutMs);
    if (res.networkError) {
      QString message;
      if (res.timedOut) {
        message = QStringLiteral("连接云端服务器超时，请检查网络质量");
      } else {
        // Let the online state follow the real network.
        work_.spawn([](net::NetworkConnectivityService* c) -> base::Task<> { co_await c->checkConnectivity(true); }(
            &connectivity_));
        message = QStringLiteral("网络连接异常 (") + res.errorText + QStringLiteral(")，无法到达云端服务器");
      }
      // The connectivity check above is spawned, not awaited, so this reads the state as known at
      // this moment. After a timeout no check is started, and the last known state decides.
      const bool offline = !connectivity_.isOnline();
      status_.notifySyncFailed(book, node, message, offline);
      co_return CloudSyncResult::failure(message, offline);
    }
    if (res.status == 200 || res.status == 201) {
      // The session is read again because it may have ended while the upload was pending. In that
      // case indexing is skipped, but the save still counts as successful.
      const auto& session = client_.currentSession();
      if (triggerVectorization && session) {
        // The values are passed as parameters, not captures: parameters are copied into the
        // coroutine frame, whereas captures would die with the temporary lambda while the task
        // still runs. The save does not wait for the indexing, and its outcome does not change the
        // result. `work_` ends before the other members, which keeps `self` usable.
        work_.spawn([](CloudStorageService* self, QString t, QString b, QString c, QString n, Json rec,
                       QString uid) -> base::Task<> {
          co_await self->vectorizeNoteContent(t, b, c, n, std::move(rec), uid);
        }(this, session->accessToken, book, chapter, node, record, session->user.id));
      }
      status_.notifySyncSuccess(book, node);
      std::optional<QString> etag;
      // An unreadable answer only loses the etag; the upload was accepted by its status and
      // remains a success.
      if (auto json = bodyJson(res); json && json->is_object()) etag = memberText(*json, "etag");
      co_return CloudSyncResult::success(etag);
    }
    // A conflict hands the cloud's copy and etag back to the caller, and nothing is sent again
    // from here. Each of the two is filled only if present in the answer, so callers must be ready
    // for `conflict` being true with `cloud` unset.
    if (res.status == 409) {
      CloudSyncResult r = CloudSyncResult::failure(QStringLiteral("云端已被另一台设备更新"));
      r.conflict = true;
      if (auto json = bodyJson(res); json && json->is_object()) {
        if (auto c = json->find("cloud"); c != json->end() && c->is_object()) r.cloud = *c;
        r.cloudEtag = memberText(*json, "etag");
      }
      status_.notifySyncFailed(book, node, QStringLiteral("云端版本冲突，正在处理并重试"));
      co_return r;
    }
    const QString message = QStringLiteral("云端返回异常 (HTTP %1)").arg(res.status);
    status_.notifySyncFailed(book, node, message);
    co_return CloudSyncResult::failure(message);
  } catch (const std::exception& e) {
    // Turns an exception into an ordinary failure, so awaiting callers get a result and the status
    // leaves the syncing state.
    const QString message = QStringLiteral("同步至云端失败: ") + QString::fromUtf8(e.what());
    status_.notifySyncFailed(book, node, message);
    co_return CloudSyncResult::failure(message);
  }
}

// A snapshot only: the session or network can change before the upload starts, which is why
// `saveContentWithResult` repeats both checks.
bool CloudStorageService::canSend() const { return accessToken().has_value() && connectivity_.isOnline(); }

// Uploads without indexing and without a base etag. The reason for a failure is reduced to false,
// so callers that must handle conflicts need `saveContentWithResult`.
base::Task<bool> CloudStorageService::saveContent(QString book, QString chapter, QString node, Json content) {
  const CloudSyncResult r = co_await saveContentWithResult(book, chapter, node, std::move(content), false);
  co_return r.ok;
}

// Accepts any JSON value as content, unlike `loadContentWithEtag`, which insists on an object.
base::Task<std::optional<Json>> CloudStorageService::loadContent(QString book, QString chapter, QString node) {
  const auto token = accessToken();
  if (!token) co_return std::nullopt;
  const QString path = contentPath(book, chapter, node);
  const net::HttpResponse res = co_await send("GET", path, std::nullopt, *token, kReadTimeoutMs);
  if (res.networkError || res.status != 200) {
    // A 404 is not logged, since a note that is absent from the cloud is an ordinary answer. The
    // caller gets the same empty optional as for a failure.
    if (res.status != 404) base::logLine(QStringLiteral("Error loading content: ") + (res.networkError ? res.errorText : statusText(res)));
    co_return std::nullopt;
  }
  co_return bodyJson(res);
}

base::Task<std::optional<ContentWithEtag>> CloudStorageService::loadContentWithEtag(QString book, QString chapter,
                                                                                    QString node, int timeoutMs) {
  const auto token = accessToken();
  if (!token) co_return std::nullopt;
  const QString path = contentPath(book, chapter, node);
  const net::HttpResponse res = co_await send("GET", path, std::nullopt, *token, timeoutMs);
  if (res.networkError) {
    base::logLine(kTag + QStringLiteral("读取单份内容失败: ") + res.errorText);
    co_return std::nullopt;
  }
  // Every other status ends silently; only network errors are logged here.
  if (res.status != 200) co_return std::nullopt;
  auto json = bodyJson(res);
  if (!json || !json->is_object()) co_return std::nullopt;
  // The etag of a read comes from a response header, not from the body as after an upload. A
  // missing or empty header becomes an unset etag, so no caller compares against an empty string.
  const QByteArray etag = res.header("x-content-etag");
  co_return ContentWithEtag{std::move(*json), etag.isEmpty() ? std::nullopt : std::optional<QString>(QString::fromUtf8(etag))};
}

base::Task<std::optional<Json>> CloudStorageService::loadAllUserContent() {
  const auto token = accessToken();
  if (!token) co_return std::nullopt;
  const net::HttpResponse res = co_await send("GET", QStringLiteral("/content/all"), std::nullopt, *token, kListTimeoutMs);
  auto list = objectList(res);
  // Also reached when the status is 200 but the body is not a list of objects; the log line then
  // reads "HTTP 200" followed by the start of that body.
  if (!list) base::logLine(QStringLiteral("Exception loading all user content: ") + (res.networkError ? res.errorText : statusText(res)));
  co_return list;
}

base::Task<std::optional<std::vector<CloudContentIndexEntry>>> CloudStorageService::loadIndex(int timeoutMs) {
  const auto token = accessToken();
  if (!token) co_return std::nullopt;
  const net::HttpResponse res = co_await send("GET", QStringLiteral("/content/index"), std::nullopt, *token, timeoutMs);
  // Collects the text of a network error, an unexpected status or an unparsable body, so that all
  // three are logged and thrown at one place below. A 404 leaves at once, without a log line.
  QString error;
  if (res.networkError) error = res.errorText;
  else if (res.status == 404) co_return std::nullopt;
  else if (res.status != 200) error = QStringLiteral("云端索引返回 HTTP %1").arg(res.status);
  std::optional<Json> json;
  if (error.isEmpty()) {
    json = bodyJson(res);
    if (!json) error = QStringLiteral("云端索引无法解析");
  }
  if (!error.isEmpty()) {
    base::logLine(kTag + QStringLiteral("读取云端索引失败: ") + error);
    throw CloudIndexError(error.toStdString());
  }
  // `json` is set here, because an empty `error` means the body was parsed. Valid JSON of another
  // shape gives an empty optional, whereas invalid JSON has already thrown.
  if (!json->is_array()) co_return std::nullopt;
  std::vector<CloudContentIndexEntry> entries;
  entries.reserve(json->size());
  // Rows that are not objects are skipped one by one, so [row, 5, row] yields two entries;
  // `objectList` would reject such an answer as a whole.
  for (const Json& item : *json)
    if (item.is_object()) entries.push_back(CloudContentIndexEntry::fromJson(item));
  co_return entries;
}

// Failures are not logged here. An empty list is a valid answer and differs from the empty
// optional.
base::Task<std::optional<Json>> CloudStorageService::loadBookContent(QString book) {
  const auto token = accessToken();
  if (!token) co_return std::nullopt;
  const QString path = withQuery(QStringLiteral("/content/book"), {{"bookTitle", book}});
  const net::HttpResponse res = co_await send("GET", path, std::nullopt, *token, kListTimeoutMs);
  co_return objectList(res);
}

// Only 200 counts as success; a 201, which the note upload accepts, is logged and returned as
// false. The module value matches the filter that `loadFolders` sends.
base::Task<bool> CloudStorageService::createFolder(QString folderName) {
  const auto token = accessToken();
  if (!token) co_return false;
  Json body = Json::object();
  body["folderName"] = base::toStd(folderName);
  body["module"] = "learning";
  const net::HttpResponse res = co_await send("POST", QStringLiteral("/folders"), std::move(body), *token, kSmallCallTimeoutMs);
  if (res.networkError || res.status != 200)
    base::logLine(QStringLiteral("Exception creating folder: ") + (res.networkError ? res.errorText : statusText(res)));
  co_return !res.networkError && res.status == 200;
}

// Surrounding blanks are ignored, and an empty name counts as a system folder. A slash or
// backslash anywhere also qualifies, so "a/b" is hidden.
bool CloudStorageService::isSystemFolder(const QString& raw) {
  const QString name = raw.trimmed();
  if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('_')) ||
      name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
    return true;
  static const QStringList kSystem = {QStringLiteral("pdf/images"), QStringLiteral("images"), QStringLiteral("image"),
                                      QStringLiteral("pdf"), QStringLiteral("temp"), QStringLiteral("folders")};
  // The ASCII names match regardless of case, so "PDF" and " Images " are both system folders.
  if (kSystem.contains(name.toLower())) return true;
  return name == QStringLiteral("智能问答") || name == QStringLiteral("闪卡笔记");
}

base::Task<std::optional<Json>> CloudStorageService::loadFolders() {
  const auto token = accessToken();
  if (!token) co_return std::nullopt;
  const QString path = withQuery(QStringLiteral("/folders"), {{"module", QStringLiteral("learning")}});
  const net::HttpResponse res = co_await send("GET", path, std::nullopt, *token, kSmallCallTimeoutMs);
  if (res.networkError || res.status != 200) {
    base::logLine(QStringLiteral("Exception loading folders: ") + (res.networkError ? res.errorText : statusText(res)));
    co_return std::nullopt;
  }
  auto json = bodyJson(res);
  if (!json || !json->is_array()) co_return std::nullopt;
  Json out = Json::array();
  for (const Json& item : *json) {
    // An object without a name is read as an empty name and therefore dropped, while an element
    // that is not an object passes through unchanged. Callers still have to check the type of each
    // element.
    if (item.is_object() && isSystemFolder(memberText(item, "name").value_or(QString()))) continue;
    out.push_back(item);
  }
  co_return out;
}

base::Task<bool> CloudStorageService::deleteFolder(QString folderName, std::optional<QString> folderId) {
  const auto token = accessToken();
  if (!token) co_return false;
  QString path = withQuery(QStringLiteral("/folders"), {{"folderName", folderName}});
  // The leading "&" is right because `withQuery` has already written "?" and the first parameter.
  // An empty id is treated like none.
  if (folderId && !folderId->isEmpty()) path += QStringLiteral("&folderId=") + QString::fromLatin1(enc(*folderId));
  const net::HttpResponse res = co_await send("DELETE", path, std::nullopt, *token, kSmallCallTimeoutMs);
  if (res.networkError || res.status != 200)
    base::logLine(QStringLiteral("Exception deleting folder: ") + (res.networkError ? res.errorText : statusText(res)));
  co_return !res.networkError && res.status == 200;
}

base::Task<bool> CloudStorageService::renameFolder(QString oldName, QString newName) {
  const auto token = accessToken();
  if (!token) co_return false;
  Json body = Json::object();
  body["old_folder"] = base::toStd(oldName);
  body["new_folder"] = base::toStd(newName);
  const net::HttpResponse res = co_await send("POST", QStringLiteral("/rename_folder"), std::move(body), *token, kSmallCallTimeoutMs);
  if (res.networkError || res.status != 200)
    base::logLine(QStringLiteral("Exception renaming folder: ") + (res.networkError ? res.errorText : statusText(res)));
  co_return !res.networkError && res.status == 200;
}

// Note the argument order: the new node title comes before the old one. Both labels come from
// `noteSourceLabel`, the helper also used for indexing and deleting, so its format must stay the
// same across all three.
base::Task<bool> CloudStorageService::renameNoteVectors(QString book, QString chapter, QString newNode, QString oldNode) {
  const auto token = accessToken();
  if (!token) co_return false;
  Json body = Json::object();
  body["old_source"] = base::toStd(noteSourceLabel(book, chapter, oldNode));
  body["new_source"] = base::toStd(noteSourceLabel(book, chapter, newNode));
  const net::HttpResponse res = co_await send("POST", QStringLiteral("/rename_note"), std::move(body), *token, kSmallCallTimeoutMs);
  if (!res.networkError && res.status == 200) {
    // A 200 alone is not enough, as the body can still report an error. It must be an object whose
    // "status" is not "error"; an object without that member counts as success, and an unreadable
    // body as failure.
    if (auto json = bodyJson(res); json && json->is_object() && memberText(*json, "status") != QStringLiteral("error"))
      co_return true;
  }
  base::logLine(QStringLiteral("Failed to rename note vectors: ") + (res.networkError ? res.errorText : statusText(res)));
  co_return false;
}

// The one call that goes ahead without a session. Like the others it reports failure as false, and
// only a 200 gives true.
base::Task<bool> CloudStorageService::deleteNoteVectors(QString book, QString chapter, QString node) {
  Json body = Json::object();
  body["source"] = base::toStd(noteSourceLabel(book, chapter, node));
  // Without a session the request goes with its content type alone.
  const net::HttpResponse res = co_await send("POST", QStringLiteral("/delete_note"), std::move(body),
                                              accessToken().value_or(QString()), kDeleteNoteTimeoutMs);
  if (res.networkError) {
    base::logLine(QStringLiteral("[MindMapDeletion] 后端删除异常: ") + res.errorText);
    co_return false;
  }
  if (res.status != 200) {
    base::logLine(QStringLiteral("[MindMapDeletion] 后端删除失败: ") + QString::fromUtf8(res.body));
    co_return false;
  }
  co_return true;
}

// The token and user id are arguments, not read from the session here, so a background run stays
// with the account it was started for even if the session changes.
base::Task<bool> CloudStorageService::vectorizeNoteContent(QString accessToken, QString book, QString chapter,
                                                           QString node, Json record, QString userId) {
  // The consent object is fetched on every call, so the present setting decides. No provider, a
  // null object or a refusal all stop the method before any text is extracted or sent.
  seams::AiConsentSeam* consent = consent_ ? consent_() : nullptr;
  if (!consent || !consent->isAiDataUploadAllowed(userId)) {
    base::logLine(QStringLiteral("[PrivacyGate] AI 隐私授权未开启，已物理阻断笔记内容云端向量化入库"));
    co_return false;
  }
  const QString text = extractTextsFromRawContent(record);
  // A note without readable text is not sent, and the false returned for it comes without a log
  // line.
  if (text.trimmed().isEmpty()) co_return false;
  Json body = Json::object();
  body["user_id"] = base::toStd(userId);
  body["content"] = base::toStd(text);
  body["source"] = base::toStd(noteSourceLabel(book, chapter, node));
  const net::HttpResponse res = co_await send("POST", QStringLiteral("/save_note"), std::move(body), accessToken, kListTimeoutMs);
  if (!res.networkError && res.status == 200) {
    base::logLine(kTag + QStringLiteral("笔记已入库: ") + QString::fromUtf8(res.body.left(200)));
    co_return true;
  }
  base::logLine(kTag + QStringLiteral("笔记入库失败: ") + (res.networkError ? res.errorText : statusText(res)));
  co_return false;
}

// Takes token and user id from the same session, so the two belong together, then goes through the
// same consent check as the background path.
base::Task<bool> CloudStorageService::vectorizeCurrentNote(QString book, QString chapter, QString node, Json record) {
  const auto& session = client_.currentSession();
  if (!session || session->accessToken.isEmpty()) co_return false;
  co_return co_await vectorizeNoteContent(session->accessToken, book, chapter, node, std::move(record), session->user.id);
}

}  // namespace hz::notes
