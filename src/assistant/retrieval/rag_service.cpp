/*
 * Talks to the backend's retrieval store with two JSON POSTs, one that asks for passages and one
 * that hands over a table. Each call takes the token first and stops quietly without one, then
 * builds its body, awaits the transport and checks the reply. Exceptions raised from the send
 * onwards end in one log line and the empty result, while a status other than 200 gives that
 * result without a log line. The uploader runs the table call as a spawned task and drops its
 * answer.
 */
#include "assistant/retrieval/rag_service.h"

#include "base/json.h"
#include "base/log.h"

#include <QUrl>

#include <exception>
#include <stdexcept>

namespace hz::assistant {

namespace {

const QString kRagTag = QStringLiteral("RagService");

// An unset callback, no value and an empty string all come out as nullopt, so callers have one
// case to test and no request carries an empty bearer token.
std::optional<QString> ragToken(const RagService::Deps& deps) {
  if (!deps.accessToken) return std::nullopt;
  auto token = deps.accessToken();
  if (!token || token->isEmpty()) return std::nullopt;
  return token;
}

net::HttpRequest ragJsonPost(const QString& baseUrl, const QString& path, const QString& token, const base::Json& body) {
  net::HttpRequest request;
  request.method = "POST";
  // The two parts are joined as they stand: each path here begins with "/", so a baseUrl that ends
  // in "/" would give a double slash.
  request.url = QUrl(baseUrl + path);
  request.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + token.toUtf8()}};
  request.body = base::dumpJson(body);
  // These calls have no time limit of their own.
  request.timeoutMs = 0;
  return request;
}

}  // namespace

base::Json RagService::retrieveBody(const QString& query, const QStringList& sourceTypes, int topK,
                                    const RetrieveOptions& options) {
  base::Json body = base::Json::object();
  body["query"] = base::toStd(query);
  body["top_k"] = topK;
  if (options.notebookId && !options.notebookId->isEmpty()) body["notebook_id"] = base::toStd(*options.notebookId);
  // The all-subjects flag beats a subject: with both set, only "is_all_subjects" is sent.
  if (options.subject && !options.subject->isEmpty() && !options.isAllSubjects)
    body["subject"] = base::toStd(*options.subject);
  if (options.isAllSubjects) body["is_all_subjects"] = true;
  // With no types given the key is left out, not sent as an empty list.
  if (!sourceTypes.isEmpty()) {
    base::Json types = base::Json::array();
    for (const QString& t : sourceTypes) types.push_back(base::toStd(t));
    body["source_types"] = types;
  }
  return body;
}

base::Json RagService::tableBody(const QString& bookTitle, const QStringList& headers, const QString& nodeTitle,
                                 const base::Json& rows) {
  base::Json list = base::Json::array();
  for (const QString& h : headers) list.push_back(base::toStd(h));
  base::Json body = base::Json::object();
  body["headers"] = list;
  // Anything but an array is replaced by an empty one, so "rows" has the same type in each
  // request.
  body["rows"] = rows.is_array() ? rows : base::Json::array();
  body["book_title"] = base::toStd(bookTitle);
  body["node_title"] = base::toStd(nodeTitle);
  return body;
}

base::Task<SourceChunks> RagService::retrieveRelevantChunks(QString query, QStringList sourceTypes, int topK,
                                                            RetrieveOptions options) {
  const auto token = ragToken(deps_);
  if (!token || !deps_.transport || deps_.baseUrl.isEmpty()) co_return SourceChunks{};
  QString failure;
  try {
    const net::HttpResponse response = co_await deps_.transport->send(
        ragJsonPost(deps_.baseUrl, QStringLiteral("/api/rag/retrieve"), *token, retrieveBody(query, sourceTypes, topK, options)));
    // Thrown only to reach the handler below, so that a failed connection and an unreadable reply
    // are logged in the same way.
    if (response.networkError) throw std::runtime_error(response.errorText.toStdString());
    if (response.status != 200) co_return SourceChunks{};
    const auto json = base::parseJson(response.body);
    if (!json) throw std::runtime_error("the reply is not JSON");
    // Valid JSON of another shape counts as no passages and is not logged, unlike text that does
    // not parse.
    if (!json->is_object()) co_return SourceChunks{};
    auto results = json->find("results");
    if (results == json->end() || !results->is_array()) co_return SourceChunks{};
    SourceChunks chunks;
    chunks.reserve(results->size());
    for (const base::Json& item : *results) {
      // An element that is no passage makes the whole reply unreadable.
      if (!item.is_object()) throw std::runtime_error("a result is not an object");
      chunks.push_back(SourceChunk::fromJson(item));
    }
    co_return chunks;
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  // Reached only through the handler above; the other ways out have returned by now.
  base::logLine(kRagTag, QStringLiteral("检索失败: ") + failure);
  co_return SourceChunks{};
}

base::Task<bool> RagService::saveTableVectors(QString bookTitle, QStringList headers, QString nodeTitle, base::Json rows) {
  const auto token = ragToken(deps_);
  if (!token) co_return false;
  // Stays false when the callback is unset, says no or throws, so the table is sent only after a
  // clear yes.
  bool allowed = false;
  try {
    allowed = deps_.consentAllowed && deps_.consentAllowed();
  } catch (...) {
  }
  if (!allowed) co_return false;
  QString failure;
  try {
    // A missing transport is logged here, whereas retrieval returns its empty list silently.
    if (!deps_.transport || deps_.baseUrl.isEmpty()) throw std::runtime_error("no backend client");
    const net::HttpResponse response = co_await deps_.transport->send(ragJsonPost(
        deps_.baseUrl, QStringLiteral("/api/save_table_vectors"), *token, tableBody(bookTitle, headers, nodeTitle, rows)));
    if (response.networkError) throw std::runtime_error(response.errorText.toStdString());
    co_return response.status == 200;
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  base::logLine(kRagTag, QStringLiteral("saveTableVectors failed: ") + failure);
  co_return false;
}

void TableVectorUploader::saveTableVectors(QString bookTitle, QStringList headers, QString nodeTitle, base::Json rows) {
  // The lambda captures nothing: a coroutine keeps its parameters in its own frame, but captures
  // would die with the lambda object at the end of this statement. `rag` is still a reference, so
  // the service must outlive the upload.
  scope_.spawn([](RagService& rag, QString book, QStringList heads, QString node, base::Json cells) -> base::Task<> {
    co_await rag.saveTableVectors(std::move(book), std::move(heads), std::move(node), std::move(cells));
  }(rag_, std::move(bookTitle), std::move(headers), std::move(nodeTitle), std::move(rows)));
}

}  // namespace hz::assistant
