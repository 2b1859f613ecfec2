/*
 * Keeps a document's notes in the local preference store, uploads them and passes their text on
 * for indexing. saveAnnotations() tries the local copy first, then posts the notes if there is a
 * session, and a 200 answer starts vectorizeTextAnnotations() as a separate task. Both vectorize
 * methods gather the texts worth sending and end in index(), which asks for the user's privacy
 * consent before it builds a request. Failures come back as false, mostly with a log line.
 */
#include "pdf/core/annotation_service.h"

#include "accounts/core/account_scope.h"
#include "accounts/core/privacy_service.h"
#include "base/describe_exception.h"
#include "base/json.h"
#include "base/log.h"
#include "net/backend_client.h"
#include "net/http_transport.h"
#include "platform/preference_store.h"

#include <QUrl>

namespace hz::pdf {

using base::Json;

namespace {

const QString kServiceTag = QStringLiteral("[AnnotationService] ");
// The calls have no time limit of their own in the product; a bound keeps a dead link from
// holding a request for ever.
constexpr int kRequestTimeoutMs = 120000;

// An empty token leaves the Authorization header out altogether.
net::HttpRequest jsonPost(const QString& url, const QString& token, const Json& body) {
  net::HttpRequest r;
  r.method = "POST";
  r.url = QUrl(url);
  r.headers = {{"Content-Type", "application/json"}};
  if (!token.isEmpty()) r.headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + token.toUtf8()));
  r.body = base::dumpJson(body);
  r.timeoutMs = kRequestTimeoutMs;
  return r;
}

}  // namespace

AnnotationService::AnnotationService(Deps deps) : d_(std::move(deps)) {}

QString AnnotationService::userIdNow() const { return d_.client ? d_.client->currentUserId() : QString(); }

// Uses the scope of whoever is signed in at the time of the call, so users with different scopes
// get separate entries for the same document. Entries already stored are found by this exact form,
// so changing it would leave them behind.
QString AnnotationService::cacheKey(const QString& documentKey) const {
  return QStringLiteral("qelt_pdf_ann_") + accounts::AccountScopedDb::scopeFromUserId(userIdNow()) +
         QStringLiteral("_") + documentKey;
}

// The arguments are taken by value because the coroutine may outlive the caller's variables while
// it waits for the answer.
base::Task<bool> AnnotationService::saveAnnotations(std::vector<PdfAnnotation> annotations, QString documentKey) {
  Json list = Json::array();
  for (const PdfAnnotation& a : annotations) list.push_back(a.toJson());
  try {
    // Throwing here sends a missing store and a refused write down the same path: the catch logs
    // it and the upload still goes ahead.
    if (!d_.prefs || !d_.prefs->setString(cacheKey(documentKey), base::dumpJsonText(list)))
      throw std::runtime_error("the preference store did not keep the entry");
  } catch (...) {
    base::logLine(kServiceTag + QStringLiteral("本地缓存批注异常: ") + base::describeException(std::current_exception()));
  }
  std::optional<net::Session> session;
  if (d_.client) session = d_.client->currentSession();
  // False means not uploaded; the local entry written above is unaffected.
  if (!session || session->accessToken.isEmpty() || !d_.http) co_return false;
  // Copied before the wait, so the indexing below runs for the user who started the save even if
  // the session changes meanwhile.
  const QString userId = session->user.id;
  Json body = Json::object();
  body["pdfKey"] = base::toStd(documentKey);
  body["annotations"] = list;
  net::HttpRequest request = jsonPost(d_.apiBase + QStringLiteral("/api/pdf_annotation/save"), session->accessToken, body);
  base::Task<net::HttpResponse> sending = d_.http->send(std::move(request));
  const net::HttpResponse response = co_await std::move(sending);
  // Checked before the status, which has no meaning when no answer came.
  if (response.networkError) {
    base::logLine(QStringLiteral("saveAnnotations exception: ") + response.errorText);
    co_return false;
  }
  if (response.status != 200) {
    base::logLine(QStringLiteral("saveAnnotations error: %1 ").arg(response.status) + QString::fromUtf8(response.body));
    co_return false;
  }
  // Not awaited, so the save answers true whatever becomes of the indexing. The lambda captures
  // nothing and takes its data as parameters, which the coroutine's frame keeps; captures would be
  // gone with the temporary lambda at its first suspension.
  scope_.spawn([](AnnotationService* self, std::vector<PdfAnnotation> notes, QString key, QString user) -> base::Task<> {
    base::Task<bool> indexing = self->vectorizeTextAnnotations(std::move(notes), std::move(key), std::move(user));
    co_await std::move(indexing);
  }(this, std::move(annotations), documentKey, userId));
  base::logLine(kServiceTag + QStringLiteral("☁️ PDF批注已成功同步至阿里云 OSS: ") + documentKey);
  co_return true;
}

// Drops the answer; a caller that has to know whether the upload worked should await
// saveAnnotations() instead.
void AnnotationService::saveAnnotationsInBackground(std::vector<PdfAnnotation> annotations, QString documentKey) {
  scope_.spawn([](AnnotationService* self, std::vector<PdfAnnotation> list, QString key) -> base::Task<> {
    base::Task<bool> uploading = self->saveAnnotations(std::move(list), std::move(key));
    co_await std::move(uploading);
  }(this, std::move(annotations), std::move(documentKey)));
}

// Sends one trimmed note per line: " dose ", "" and "QT" become "dose" and "QT". Notes without
// text end it with false and no request.
base::Task<bool> AnnotationService::vectorizeTextAnnotations(std::vector<PdfAnnotation> annotations,
                                                             QString documentKey, QString userId) {
  QStringList lines;
  for (const PdfAnnotation& a : annotations)
    if (const QString t = a.content.trimmed(); !t.isEmpty()) lines << t;
  if (lines.isEmpty()) co_return false;
  base::Task<bool> indexing = index(userId, lines.join(u'\n'), QStringLiteral("我的批注 - ") + documentKey,
                                    QStringLiteral("批注向量化: "), QStringLiteral("批注向量化失败: "),
                                    QStringLiteral("[PrivacyGate] AI 隐私授权未开启，已物理阻断批注内容云端向量化入库"));
  const bool done = co_await std::move(indexing);
  co_return done;
}

base::Task<bool> AnnotationService::vectorizeValuableTableAnnotations(QString itemId, QString itemTitle,
                                                                      QStringList noteTexts, QString itemSubject,
                                                                      QString userId) {
  QStringList kept;
  // Blank notes are dropped, but the kept ones go in untrimmed, unlike in
  // vectorizeTextAnnotations().
  for (const QString& t : noteTexts)
    if (!t.trimmed().isEmpty()) kept << t;
  if (kept.isEmpty()) co_return false;
  // Subject "Cardio", title "Valves" and id "7" end the source in "Cardio/Valves#7".
  const QString source = QStringLiteral("我的大表批注 - ") + itemSubject + u'/' + itemTitle + u'#' + itemId;
  base::Task<bool> indexing = index(userId, kept.join(u'\n'), source, QStringLiteral("大表批注向量化: "),
                                    QStringLiteral("大表批注向量化失败: "),
                                    QStringLiteral("[PrivacyGate] AI 隐私授权未开启，已物理阻断大表批注云端向量化"));
  const bool done = co_await std::move(indexing);
  co_return done;
}

base::Task<bool> AnnotationService::index(QString userId, QString content, QString source, QString logPrefix,
                                          QString failPrefix, QString deniedLine) {
  // Asked anew on each call and for the user passed in. Without a preference store the answer is
  // no, and just the caller's denial line is logged.
  const bool allowed = d_.prefs && accounts::PrivacyService(*d_.prefs, d_.client).isAiDataUploadAllowed(userId);
  if (!allowed) {
    base::logLine(deniedLine);
    co_return false;
  }
  if (!d_.http) co_return false;
  std::optional<net::Session> session;
  if (d_.client) session = d_.client->currentSession();
  // Having no session does not stop the request; the token stays empty and jsonPost() sends no
  // Authorization header.
  const QString token = session ? session->accessToken : QString();
  Json body = Json::object();
  body["user_id"] = base::toStd(userId);
  body["content"] = base::toStd(content);
  body["source"] = base::toStd(source);
  net::HttpRequest request = jsonPost(d_.apiBase + QStringLiteral("/api/save_note"), token, body);
  base::Task<net::HttpResponse> sending = d_.http->send(std::move(request));
  const net::HttpResponse response = co_await std::move(sending);
  if (response.networkError) {
    base::logLine(failPrefix + response.errorText);
    co_return false;
  }
  // Logged for each HTTP answer, good or bad. Only 200 counts as done, so a 201 would give false.
  base::logLine(logPrefix + QString::number(response.status));
  co_return response.status == 200;
}

}  // namespace hz::pdf
