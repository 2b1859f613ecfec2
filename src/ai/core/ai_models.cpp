/*
 * Holds the default model id, the allowed ids and the catalogue of choosable models, and refreshes
 * them in steps. load() drives the flow: restoreCache() puts stored values over the built-in
 * defaults, a reply from /api/models then goes through applyServerConfig(), and writeCache()
 * stores the outcome for the next start. Failures on the way are logged, not passed on.
 * displayName() reads the catalogue to name an id, while shortNames() works from its argument
 * alone.
 */
#include "ai/core/ai_models.h"

#include "base/json.h"
#include "base/log.h"
#include "platform/preference_store.h"

#include <QRegularExpression>

#include <stdexcept>

namespace hz::ai {

namespace {

// A JSON value as text, the way the backend's ids are read: text as is, other values printed.
QString asText(const base::Json& v) { return v.is_string() ? base::toQt(v.get<std::string>()) : base::jsonValueText(v); }

}  // namespace

// The id is read first because a missing or null name falls back to it. An absent id stays empty,
// and both callers drop such an entry. A supports_vision that is not a JSON boolean, such as 1 or
// "true", counts as false.
AiModelOption AiModelOption::fromJson(const base::Json& json) {
  AiModelOption o;
  if (json.contains("id") && !json["id"].is_null()) o.id = asText(json["id"]);
  if (json.contains("name") && !json["name"].is_null()) o.name = asText(json["name"]);
  else o.name = o.id;
  o.supportsVision = json.contains("supports_vision") && json["supports_vision"].is_boolean() &&
                     json["supports_vision"].get<bool>();
  return o;
}

// The keys must match those of fromJson(), which reads the cached catalogue back.
base::Json AiModelOption::toJson() const {
  return base::Json{{"id", base::toStd(id)}, {"name", base::toStd(name)}, {"supports_vision", supportsVision}};
}

AiModels::AiModels(Deps deps) : deps_(std::move(deps)) {}

// A stored value replaces its default only when it is non-empty. Values are applied one after
// another, so when the catalogue text cannot be parsed, the model and the id list read before it
// stay in force.
void AiModels::restoreCache() {
  if (!deps_.prefs) return;
  try {
    const QString model = deps_.prefs->getString(kKeyMindmapModel).value_or(QString());
    if (!model.isEmpty()) mindmapModel_ = model;
    const QStringList ids = deps_.prefs->getStringList(kKeyAvailable).value_or(QStringList());
    if (!ids.isEmpty()) available_ = ids;
    if (const auto text = deps_.prefs->getString(kKeyCatalog)) {
      const auto json = base::parseJson(*text);
      if (!json || !json->is_array()) throw std::runtime_error("缓存的模型目录不是 JSON 数组");
      std::vector<AiModelOption> entries;
      for (const base::Json& e : *json) {
        if (!e.is_object()) continue;
        AiModelOption o = AiModelOption::fromJson(e);
        if (!o.id.isEmpty()) entries.push_back(o);
      }
      if (!entries.empty()) catalog_ = entries;
    }
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("读取模型配置缓存失败，用默认值: ") + QString::fromUtf8(e.what()));
  }
}

void AiModels::writeCache() {
  if (!deps_.prefs) return;
  base::Json list = base::Json::array();
  for (const AiModelOption& o : catalog_) list.push_back(o.toJson());
  // The chain stops at the first failed write, so the keys after it are not written.
  const bool ok = deps_.prefs->setString(kKeyMindmapModel, mindmapModel_) &&
                  deps_.prefs->setStringList(kKeyAvailable, available_) &&
                  deps_.prefs->setString(kKeyCatalog, base::dumpJsonText(list));
  if (!ok) base::logLine(QStringLiteral("缓存模型配置失败（不影响本次使用）: 偏好存储写入失败"));
}

base::Task<> AiModels::load() {
  restoreCache();
  const std::optional<net::HeaderList> headers = deps_.jsonHeaders ? deps_.jsonHeaders() : std::nullopt;
  // Without session headers or a transport, the cached or default values stand and no request is
  // made.
  if (!headers || !deps_.transport) co_return;
  QString failure;
  try {
    net::HttpRequest request;
    request.url = QUrl(deps_.baseUrl + QStringLiteral("/api/models"));
    request.headers = *headers;
    request.timeoutMs = deps_.timeoutMs;
    const net::HttpResponse response = co_await deps_.transport->send(request);
    if (response.networkError) throw std::runtime_error(response.errorText.toStdString());
    if (response.status != 200) {
      base::logLine(QStringLiteral("拉取模型配置失败 %1，沿用本地值 %2").arg(response.status).arg(mindmapModel_));
      co_return;
    }
    const auto json = base::parseJson(response.body);
    if (!json || !json->is_object()) throw std::runtime_error("模型配置不是 JSON 对象");
    applyServerConfig(*json);
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  // Tests for null, not empty: an exception with an empty message still gives a non-null string
  // and counts as a failure.
  if (!failure.isNull()) {
    base::logLine(QStringLiteral("拉取模型配置异常，沿用本地值 %1: %2").arg(mindmapModel_, failure));
    co_return;
  }
  // Reached only after a reply was applied in full, so a failed fetch leaves the stored values
  // alone.
  writeCache();
}

void AiModels::applyServerConfig(const base::Json& reply) {
  if (reply.contains("models")) {
    const base::Json& models = reply["models"];
    if (!models.is_array()) throw std::runtime_error("models 不是列表");
    QStringList ids;
    for (const base::Json& m : models) {
      if (!m.is_object()) continue;
      const QString id = m.contains("id") && !m["id"].is_null() ? asText(m["id"]) : QString();
      if (!id.isEmpty()) ids << id;
    }
    // A list without a usable id keeps the former ids.
    if (!ids.isEmpty()) available_ = ids;
  }
  std::vector<AiModelOption> entries;
  if (reply.contains("tovik_models")) {
    const base::Json& list = reply["tovik_models"];
    if (!list.is_array()) throw std::runtime_error("tovik_models 不是列表");
    for (const base::Json& m : list) {
      if (!m.is_object()) continue;
      AiModelOption o = AiModelOption::fromJson(m);
      if (!o.id.isEmpty() && !o.name.isEmpty()) entries.push_back(o);
    }
  }
  // Replaced even when empty, unlike available_: a reply without tovik_models clears the
  // catalogue, and displayName() then relies on its built-in table.
  catalog_ = entries;
  const QString model =
      reply.contains("mindmap_model") && !reply["mindmap_model"].is_null() ? asText(reply["mindmap_model"]) : QString();
  // Checked after available_ was updated, so a model may arrive in the same reply as its id. With
  // allowed ids a and b, a mindmap_model of c is ignored and the former choice stays.
  if (!model.isEmpty() && available_.contains(model)) mindmapModel_ = model;
}

QString AiModels::displayName(const QString& modelId) const {
  for (const AiModelOption& o : catalog_)
    if (o.id == modelId) return o.name;
  static const QHash<QString, QString> builtIn = {
      {QStringLiteral("deepseek-chat"), QStringLiteral("DeepSeek-V4.1-Flash")},
      {QStringLiteral("deepseek-reasoner"), QStringLiteral("DeepSeek-V4-Pro")},
      {QStringLiteral("deepseek-v4.1-flash"), QStringLiteral("DeepSeek-V4.1-Flash")},
      {QStringLiteral("deepseek-v4-pro-0813"), QStringLiteral("DeepSeek-V4-Pro-0813")},
      {QStringLiteral("qwen3.8-flash"), QStringLiteral("Qwen3.8-Flash")},
      {QStringLiteral("qwen3.8-max"), QStringLiteral("Qwen3.8-Max")},
      {QStringLiteral("qwen-plus"), QStringLiteral("Qwen-Plus")},
      {QStringLiteral("qwen-max"), QStringLiteral("Qwen-Max")},
      {QStringLiteral("qwen-turbo"), QStringLiteral("Qwen-Turbo")},
  };
  // An id found in neither place is shown as it is.
  return builtIn.value(modelId, modelId);
}

// Builds shorter spellings, longest first. "DeepSeek-V4-Pro-0813" loses its date-like ending and
// gives "DeepSeek-V4-Pro", "DS-V4-Pro", "V4-Pro" and "Pro".
QStringList AiModels::shortNames(const QString& displayName) {
  static const QRegularExpression edges(QStringLiteral("^[-\\s]+|[-\\s]+$"));
  static const QRegularExpression brackets(QStringLiteral("\\s*[（(][^）)]*[）)]"));
  static const QRegularExpression suffix(QStringLiteral("[-_ ](\\d{4,8}|preview|latest|instruct|chat)$"),
                                         QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression split(QStringLiteral("^([A-Za-z\\x{4e00}-\\x{9fa5}]+)([-_ ]?)(.*)$"));
  static const QRegularExpression parts(QStringLiteral("[-_\\s]"));
  QStringList out;
  auto add = [&](QString candidate) {
    candidate = candidate.trimmed();
    candidate.remove(edges);
    // Skips the full name itself and repeats, so a name with nothing to strip does not list
    // itself.
    if (candidate.isEmpty() || candidate == displayName || out.contains(candidate)) return;
    out << candidate;
  };
  QString base = displayName;
  base.remove(brackets);
  const auto m = suffix.match(base);
  if (m.hasMatch()) base.truncate(m.capturedStart());
  base = base.trimmed();
  add(base);
  const auto s = split.match(base);
  if (!s.hasMatch() || s.captured(3).isEmpty()) return out;
  const QString head = s.captured(1), sep = s.captured(2), rest = s.captured(3);
  QString abbr;
  for (const QChar c : head)
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) abbr += c;
  // Fewer than two capitals make no usable abbreviation. A head longer than four letters is cut to
  // four; a short one directly followed by a digit keeps its first letter, so "Qwen3.8-Max" gives
  // "Q3.8-Max"; otherwise, as with "Qwen-Plus", there is none.
  if (abbr.size() < 2) {
    if (head.size() > 4) abbr = head.left(4);
    else if (sep.isEmpty() && rest.at(0).isDigit()) abbr = head.left(1);
    else abbr.clear();
  }
  if (!abbr.isEmpty()) add(abbr + sep + rest);
  add(rest);
  const QStringList pieces = rest.split(parts, Qt::SkipEmptyParts);
  if (pieces.size() > 1) add(pieces.last());
  return out;
}

}  // namespace hz::ai
