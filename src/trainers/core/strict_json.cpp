/*
 * Reads typed members out of parsed JSON, and turns optional values back into JSON. The readers go
 * through presentMember, which settles whether there is a value at all; they then check its kind
 * and either convert it or throw through wrongKind. Returned pointers refer into the document
 * passed in, so that document must outlive them and stay unchanged.
 */
#include "trainers/core/strict_json.h"

#include "base/json_depth.h"

namespace hz::trainers {

namespace {

[[noreturn]] void wrongKind(const char* key, const char* expected) {
  throw FormatError(std::string("\"") + key + "\" must be " + expected);
}

}  // namespace

base::Json readPackJson(const QByteArray& bytes) {
  base::JsonFault fault;
  std::optional<base::Json> doc =
      base::parseJsonReporting(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), &fault);
  if (!doc) throw FormatError("the data file does not read: " + fault.what);
  return std::move(*doc);
}

const base::Json* presentMember(const base::Json& obj, const char* key) {
  // Checked before the lookup because find on a list or a number reports "not found", which would
  // pass for a missing key.
  if (!obj.is_object()) throw FormatError(std::string("an object was expected around \"") + key + "\"");
  const auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return nullptr;
  return &*it;
}

QString textOr(const base::Json& obj, const char* key, const QString& fallback) {
  // The fallback replaces a missing or null member only: an empty text stays empty, and a number
  // under the key still throws.
  return optionalText(obj, key).value_or(fallback);
}

std::optional<QString> optionalText(const base::Json& obj, const char* key) {
  const base::Json* v = presentMember(obj, key);
  if (!v) return std::nullopt;
  if (!v->is_string()) wrongKind(key, "a text");
  return base::toQt(v->get<std::string>());
}

std::optional<qint64> optionalInteger(const base::Json& obj, const char* key) {
  const base::Json* v = presentMember(obj, key);
  if (!v) return std::nullopt;
  // A number written with a fraction is refused even when it is whole: 3 passes, 3.0 does not.
  if (!v->is_number_integer()) wrongKind(key, "an integer");
  return v->get<qint64>();
}

std::optional<double> optionalNumber(const base::Json& obj, const char* key) {
  const base::Json* v = presentMember(obj, key);
  if (!v) return std::nullopt;
  if (!v->is_number()) wrongKind(key, "a number");
  return v->get<double>();
}

std::optional<bool> optionalBool(const base::Json& obj, const char* key) {
  const base::Json* v = presentMember(obj, key);
  if (!v) return std::nullopt;
  if (!v->is_boolean()) wrongKind(key, "a boolean");
  return v->get<bool>();
}

std::vector<const base::Json*> objectList(const base::Json& obj, const char* key) {
  std::vector<const base::Json*> out;
  const base::Json* v = presentMember(obj, key);
  if (!v) return out;
  if (!v->is_array()) wrongKind(key, "a list");
  for (const base::Json& e : *v) {
    // One bad element throws and discards what was collected so far, so a caller gets the complete
    // list or none of it.
    if (!e.is_object()) wrongKind(key, "a list of objects");
    out.push_back(&e);
  }
  return out;
}

QStringList textList(const base::Json& obj, const char* key) {
  QStringList out;
  const base::Json* v = presentMember(obj, key);
  if (!v) return out;
  if (!v->is_array()) wrongKind(key, "a list");
  for (const base::Json& e : *v) {
    if (!e.is_string()) wrongKind(key, "a list of texts");
    out << base::toQt(e.get<std::string>());
  }
  return out;
}

const base::Json* optionalObject(const base::Json& obj, const char* key) {
  const base::Json* v = presentMember(obj, key);
  // A null pointer passes through unchecked, since absence is allowed; the kind matters only for a
  // member that is there.
  if (v && !v->is_object()) wrongKind(key, "an object");
  return v;
}

base::Json textOrNull(const std::optional<QString>& value) {
  // An absent value is written as null, which optionalText reads back as absent. Both branches
  // build a Json because the conditional operator needs a common type.
  return value ? base::Json(base::toStd(*value)) : base::Json(nullptr);
}

base::Json numberOrNull(const std::optional<double>& value) { return value ? base::Json(*value) : base::Json(nullptr); }

}  // namespace hz::trainers
