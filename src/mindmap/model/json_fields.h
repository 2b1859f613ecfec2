#pragma once

// Strict typed reads and ordered writes shared by the map's JSON records (internal).
#include "base/json.h"
#include "kit/core/argb.h"
#include "mindmap/model/read_error.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <string>

namespace hz::mindmap::detail {

using Json = base::Json;
using Object = Json::object_t;
using kit::Argb;

inline QString qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline std::string ss(const QString& s) {
  const QByteArray u = s.toUtf8();
  return std::string(u.constData(), static_cast<size_t>(u.size()));
}

[[noreturn]] void fail(ReadError::Kind kind, const char* key);

inline const Object& requireObject(const Json& v, const char* what) {
  if (!v.is_object()) fail(ReadError::Kind::NotAnObject, what);
  return v.get_ref<const Object&>();
}

inline QString readString(const Json& v, const char* key) {
  if (!v.is_string()) fail(ReadError::Kind::WrongType, key);
  return qs(v.get_ref<const std::string&>());
}
// null gives none.
inline std::optional<QString> readOptString(const Json& v, const char* key) {
  if (v.is_null()) return std::nullopt;
  return readString(v, key);
}
inline bool readBool(const Json& v, const char* key) {
  if (v.is_null()) return false;
  if (!v.is_boolean()) fail(ReadError::Kind::WrongType, key);
  return v.get<bool>();
}
// Only a JSON number that is finite; integers are taken as reals.
double readNumber(const Json& v, const char* key);
inline std::optional<double> readOptNumber(const Json& v, const char* key) {
  if (v.is_null()) return std::nullopt;
  return readNumber(v, key);
}
// Only a JSON integer, within the range of int.
int readInt(const Json& v, const char* key);
// Only a JSON integer: 0 … 4294967295, or a negative 32-bit value taken as its bit pattern.
Argb readColor(const Json& v, const char* key);
inline std::optional<Argb> readOptColor(const Json& v, const char* key) {
  if (v.is_null()) return std::nullopt;
  return readColor(v, key);
}
// Any number, truncated towards zero, then read as a colour.
std::optional<Argb> readOptTruncatedColor(const Json& v, const char* key);

// Appends without looking for an existing key: writers emit each key once, in order.
inline void put(Object& o, const char* key, Json value) { o.emplace_back(key, std::move(value)); }
inline Json text(const QString& s) { return Json(ss(s)); }
inline Json optText(const std::optional<QString>& s) { return s ? text(*s) : Json(nullptr); }
inline Json optColor(const std::optional<Argb>& c) { return c ? Json(*c) : Json(nullptr); }

// Nesting deeper than this is refused: no real map comes close, and it keeps the recursive
// readers, writers and painters far from the stack's end.
inline constexpr int kMaxDepth = 1000;

}  // namespace hz::mindmap::detail
