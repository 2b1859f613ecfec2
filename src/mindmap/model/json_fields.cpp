#include "mindmap/model/json_fields.h"

#include <cmath>
#include <limits>

namespace hz::mindmap::detail {

void fail(ReadError::Kind kind, const char* key) { throw ReadError(kind, key ? std::string(key) : std::string()); }

double readNumber(const Json& v, const char* key) {
  if (!v.is_number()) fail(ReadError::Kind::WrongType, key);
  const double d = v.get<double>();
  // A huge exponent decodes as infinity, which no writer could emit again.
  if (!std::isfinite(d)) fail(ReadError::Kind::OutOfRange, key);
  return d;
}

int readInt(const Json& v, const char* key) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) fail(ReadError::Kind::OutOfRange, key);
    return static_cast<int>(u);
  }
  if (!v.is_number_integer()) fail(ReadError::Kind::WrongType, key);
  const auto i = v.get<std::int64_t>();
  if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) {
    fail(ReadError::Kind::OutOfRange, key);
  }
  return static_cast<int>(i);
}

namespace {

Argb colorFromWhole(std::int64_t i, const char* key) {
  if (i > 0xFFFFFFFFLL || i < std::numeric_limits<std::int32_t>::min()) fail(ReadError::Kind::OutOfRange, key);
  return static_cast<Argb>(static_cast<std::uint64_t>(i) & 0xFFFFFFFFu);
}

}  // namespace

Argb readColor(const Json& v, const char* key) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > 0xFFFFFFFFu) fail(ReadError::Kind::OutOfRange, key);
    return static_cast<Argb>(u);
  }
  if (!v.is_number_integer()) fail(ReadError::Kind::WrongType, key);
  return colorFromWhole(v.get<std::int64_t>(), key);
}

std::optional<Argb> readOptTruncatedColor(const Json& v, const char* key) {
  if (v.is_null()) return std::nullopt;
  if (v.is_number_integer()) return readColor(v, key);
  const double d = readNumber(v, key);
  const double t = std::trunc(d);
  if (t > 4294967295.0 || t < -2147483648.0) fail(ReadError::Kind::OutOfRange, key);
  return colorFromWhole(static_cast<std::int64_t>(t), key);
}

}  // namespace hz::mindmap::detail
