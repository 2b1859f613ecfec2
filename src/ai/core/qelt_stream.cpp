// The late study-field pass: one POST whose reply is read line by line while it arrives.
#include "ai/core/qelt_stream.h"

#include "base/json.h"
#include "base/await.h"
#include "base/json_depth.h"
#include "base/json_members.h"
#include "base/lanes.h"
#include "base/log.h"
#include "net/http_stream.h"
#include "platform/preference_store.h"

#include <cmath>
#include <memory>

namespace hz::ai {

namespace {

// Documents cut from the source text before it is sent.
constexpr qsizetype kLongestSourceText = 300000;
// Replies that are not streamed are read whole; nothing this size is a real answer.
constexpr qint64 kLargestPlainReply = 64ll * 1024 * 1024;
constexpr qint64 kLargestErrorReply = 1024 * 1024;

QString level(platform::PreferenceStore* prefs, const QString& key) {
  if (!prefs) return QStringLiteral("medium");
  return prefs->getString(key).value_or(QStringLiteral("medium"));
}

// A count of a stream line: missing or null is 0, a number is cut to an integer, anything
// else ends the call.
int count(const base::Json& line, const char* key) {
  const auto it = line.find(key);
  if (it == line.end() || it->is_null()) return 0;
  if (!it->is_number()) throw std::runtime_error(std::string("stream line: ") + key + " is not a number");
  const double v = it->get<double>();
  if (!std::isfinite(v)) return 0;
  return static_cast<int>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}


}  // namespace

// The lines stay in UTF-8 from the network to the parser: decoding them to text only to
// encode them again for the parser cost more than the parse.
void QeltLineReader::feed(QByteArrayView bytes) {
  for (const QByteArray& text : splitter_.feed(decoder_.feedBytes(bytes))) {
    base::Json line = NdjsonReader::parseLine(QByteArrayView(text));
    if (!line.is_discarded()) handle(std::move(line));
  }
}

void QeltLineReader::finish() {
  decoder_.finish();
  for (const QByteArray& text : splitter_.finish()) {
    base::Json line = NdjsonReader::parseLine(QByteArrayView(text));
    if (!line.is_discarded()) handle(std::move(line));
  }
}

namespace {

// The value is handed back through `into`, not the future: a future's result is copied out.
QFuture<void> parseOnLane(base::Lane& lane, QByteArray text, std::shared_ptr<base::Json> into) {
  return lane.run([text = std::move(text), into] { *into = NdjsonReader::parseLine(QByteArrayView(text)); });
}

}  // namespace

base::Task<> QeltLineReader::handleLines(std::vector<QByteArray> lines) {
  for (QByteArray& text : lines) {
    base::Json line;
    if (lane_ && text.size() >= kWorkerLine) {
      auto parsed = std::make_shared<base::Json>();
      QFuture<void> parsing = parseOnLane(*lane_, std::move(text), parsed);
      co_await base::waitFor(std::move(parsing));
      line = std::move(*parsed);
    } else {
      line = NdjsonReader::parseLine(QByteArrayView(text));
    }
    if (!line.is_discarded()) handle(std::move(line));
  }
}

base::Task<> QeltLineReader::feedAsync(QByteArray bytes) {
  std::vector<QByteArray> lines = splitter_.feed(decoder_.feedBytes(bytes));
  co_await handleLines(std::move(lines));
}

base::Task<> QeltLineReader::finishAsync() {
  decoder_.finish();
  std::vector<QByteArray> lines = splitter_.finish();
  co_await handleLines(std::move(lines));
}

void QeltLineReader::handle(base::Json line) {
  const base::Json* type = base::jsonMember(line, "type");
  if (!type || !type->is_string()) return;
  const std::string& kind = type->get_ref<const std::string&>();
  if (kind == "start") {
    const int total = count(line, "total");
    if (onStart_) onStart_(total);
  } else if (kind == "stage") {
    const base::Json* label = base::jsonMember(line, "label");
    const int done = count(line, "done");
    const int total = count(line, "total");
    if (onStage_) onStage_(done, total, label ? base::jsonValueText(*label) : QString());
  } else if (kind == "partial") {
    const base::Json* result = base::jsonMember(line, "result");
    if (!result || !result->is_object()) return;
    const int done = count(line, "done");
    const int total = count(line, "total");
    if (onPartial_) onPartial_(*result, done, total);
  } else if (kind == "final") {
    const base::Json* error = base::jsonMember(line, "error");
    if (error && !error->is_null())
      throw std::runtime_error(QString(QStringLiteral("智能学习生成失败：") + base::jsonValueText(*error)).toStdString());
    const auto result = line.find("result");
    // A later final line replaces an earlier one. A whole map's result is taken, not copied.
    if (result == line.end()) final_ = base::Json::object();
    else if (result->is_object()) final_ = std::move(*result);
    else final_ = MedicalAiParserService::decodeQeltResult(*result);
  }
}

base::Json MedicalAiParserService::decodeQeltResult(const base::Json& value) {
  if (value.is_object()) return value;
  if (!value.is_string()) return base::Json::object();
  const QString text = base::toQt(value.get<std::string>());
  if (text.trimmed().isEmpty()) return base::Json::object();
  std::optional<base::Json> parsed = base::parseDocumentJson(text);
  if (!parsed) throw std::runtime_error("智能学习定稿不是合法的 JSON");
  return parsed->is_object() ? std::move(*parsed) : base::Json::object();
}

base::Task<base::Json> MedicalAiParserService::generateQeltForTreeLive(base::Json tree, QString bookTitle,
                                                                      QeltPartialFn onPartial, QeltStageFn onStage,
                                                                      QeltStartFn onStart, QString sourceText,
                                                                      QString specialty) {
  // The tree and perhaps the whole source text leave the machine: only with consent, asked
  // now rather than when the build began minutes ago.
  const bool allowed = deps_.consentAllowed ? deps_.consentAllowed() : false;
  if (!allowed) throw AiPrivacyNotAllowedException();
  QNetworkAccessManager* nam = deps_.transport ? deps_.transport->streamManager() : nullptr;
  if (!nam) throw std::runtime_error("没有可用的网络连接");

  base::Json body = base::Json::object();
  body["treeJson"] = base::toStd(base::dumpJsonText(tree));
  body["specialty"] = base::toStd(specialty);
  body["bookTitle"] = base::toStd(bookTitle);
  body["vokLevel"] = base::toStd(level(deps_.prefs, QStringLiteral("ai_vok_level")));
  body["teskLevel"] = base::toStd(level(deps_.prefs, QStringLiteral("ai_tesk_level")));
  body["ravelLevel"] = base::toStd(level(deps_.prefs, QStringLiteral("ai_ravel_level")));
  body["stream"] = true;
  // Only a source with tables helps the pass; it is capped.
  if (sourceText.contains(QStringLiteral("【原文表格数据")))
    body["sourceText"] = base::toStd(sourceText.left(kLongestSourceText));

  net::HeaderList headers{{"Content-Type", "application/json"}};
  const std::optional<QString> token = deps_.accessToken ? deps_.accessToken() : std::nullopt;
  if (token && !token->isEmpty()) headers.append({"Authorization", "Bearer " + token->toUtf8()});

  // Owned by this call: leaving it on any path ends the request.
  auto stream = std::make_unique<net::HttpStream>(
      *nam, QUrl(url(QStringLiteral("/api/generate_qelt_rag"))), headers,
      net::HttpStream::Limits{deps_.limits.qeltHeadMs, deps_.limits.qeltIdleMs, 0}, QByteArrayLiteral("POST"),
      base::dumpJson(body));
  co_await stream->waitForHead();

  const int status = stream->status();
  if (status != 200) {
    const QString text = QString::fromUtf8(co_await stream->readAll(kLargestErrorReply));
    throw std::runtime_error(QStringLiteral("澜岳数联请求失败 %1: %2").arg(status).arg(text.left(200)).toStdString());
  }

  if (!QString::fromLatin1(stream->header("Content-Type")).contains(QStringLiteral("ndjson"))) {
    // A plain answer: the whole result at once, without progress.
    const QByteArray plain = co_await stream->readAll(kLargestPlainReply);
    stream.reset();
    std::optional<base::Json> parsed = base::parseDocumentJson(plain);
    if (!parsed) throw std::runtime_error("智能学习回复不是合法的 JSON");
    const base::Json* result = parsed->is_object() ? base::jsonMember(*parsed, "result") : nullptr;
    co_return result ? decodeQeltResult(*result) : base::Json::object();
  }

  QeltLineReader reader(std::move(onPartial), std::move(onStage), std::move(onStart), deps_.lane);
  for (;;) {
    const QByteArray piece = co_await stream->nextChunk();
    if (piece.isEmpty()) break;
    co_await reader.feedAsync(piece);
  }
  stream.reset();
  co_await reader.finishAsync();
  std::optional<base::Json>& result = reader.finalResult();
  if (!result) throw std::runtime_error(qeltNoFinalText().toStdString());
  base::logLine(QStringLiteral("[澜岳数联] 定稿 %1 个节点").arg(result->size()));
  co_return std::move(*result);
}

}  // namespace hz::ai
