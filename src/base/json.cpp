#include "base/json.h"

#include "base/json_depth.h"
#include "base/json_nesting.h"

namespace hz::base {

std::string toStd(const QString& s) { return s.toStdString(); }
QString toQt(const std::string& s) { return QString::fromStdString(s); }

bool nestsDeeperThan(const QByteArray& utf8, int deepest) {
  return jsonNestsDeeperThan(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())), deepest);
}

namespace {

std::optional<Json> parseWithin(const QByteArray& utf8, int deepest) {
  if (nestsDeeperThan(utf8, deepest)) return std::nullopt;
  Json value = Json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

std::optional<Json> objectOnly(std::optional<Json> value) {
  if (!value || !value->is_object()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<Json> parseJson(const QByteArray& utf8) { return parseWithin(utf8, kDeepestJson); }

std::optional<Json> parseJson(const QString& text) { return parseJson(text.toUtf8()); }

std::optional<Json> parseJsonObject(const QString& text) { return objectOnly(parseJson(text)); }

std::optional<Json> parseDocumentJson(const QByteArray& utf8) { return parseWithin(utf8, kDeepestDocumentJson); }

std::optional<Json> parseDocumentJson(const QString& text) { return parseDocumentJson(text.toUtf8()); }

std::optional<Json> parseDocumentJsonObject(const QString& text) { return objectOnly(parseDocumentJson(text)); }

QByteArray dumpJson(const Json& value, int indent) {
  const std::string s = value.dump(indent, ' ', false, Json::error_handler_t::replace);
  return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

QString dumpJsonText(const Json& value, int indent) {
  return QString::fromUtf8(dumpJson(value, indent));
}

QString jsonString(const Json& obj, const char* key, const QString& fallback) {
  if (!obj.is_object()) return fallback;
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_string()) return fallback;
  return toQt(it->get<std::string>());
}

bool jsonBool(const Json& obj, const char* key, bool fallback) {
  if (!obj.is_object()) return fallback;
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_boolean()) return fallback;
  return it->get<bool>();
}

qint64 jsonInt(const Json& obj, const char* key, qint64 fallback) {
  if (!obj.is_object()) return fallback;
  auto it = obj.find(key);
  if (it == obj.end()) return fallback;
  if (it->is_number_integer()) return it->get<qint64>();
  if (it->is_number_float()) return static_cast<qint64>(it->get<double>());
  return fallback;
}

double jsonDouble(const Json& obj, const char* key, double fallback) {
  if (!obj.is_object()) return fallback;
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_number()) return fallback;
  return it->get<double>();
}

QString jsonValueText(const Json& value) {
  if (value.is_null()) return {};
  if (value.is_string()) return toQt(value.get<std::string>());
  return toQt(value.dump());
}

}  // namespace hz::base
