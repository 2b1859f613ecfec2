/*
 * Converts calls and results to CBOR bytes and back. Decoding checks the shape first: a bad call
 * gives no value, while a bad answer becomes a "decode_error" result, so a caller still gets an
 * outcome.
 */
#include "channel/method_codec.h"

#include <QCborArray>
#include <QCborMap>

namespace hz::channel {

QByteArray encodeMethodCall(const MethodCall& call) {
  QCborMap map;
  map.insert(QStringLiteral("method"), call.method);
  map.insert(QStringLiteral("arguments"), call.arguments);
  return QCborValue(map).toCbor();
}

std::optional<MethodCall> decodeMethodCall(const QByteArray& bytes) {
  QCborParserError err;
  const QCborValue v = QCborValue::fromCbor(bytes, &err);
  if (err.error != QCborError::NoError || !v.isMap()) return std::nullopt;
  const QCborMap map = v.toMap();
  // A missing key yields an undefined value, which is not a string, so the call is rejected.
  const QCborValue method = map.value(QStringLiteral("method"));
  if (!method.isString()) return std::nullopt;
  return MethodCall{method.toString(), map.value(QStringLiteral("arguments"))};
}

QByteArray encodeMethodResult(const MethodResult& result) {
  switch (result.kind) {
    case MethodResult::Kind::Success:
      return QCborValue(QCborArray{0, result.value}).toCbor();
    case MethodResult::Kind::Error:
      return QCborValue(QCborArray{1, result.errorCode, result.errorMessage, result.errorDetails}).toCbor();
    case MethodResult::Kind::NotImplemented:
      break;
  }
  // Cannot be mistaken for a real answer, because an encoded array has at least one byte.
  return {};
}

MethodResult decodeMethodResult(const QByteArray& bytes) {
  if (bytes.isEmpty()) return MethodResult::notImplemented();
  QCborParserError err;
  const QCborValue v = QCborValue::fromCbor(bytes, &err);
  if (err.error != QCborError::NoError || !v.isArray()) {
    return MethodResult::error(QStringLiteral("decode_error"), QStringLiteral("malformed answer"));
  }
  const QCborArray a = v.toArray();
  // A tag that is not an integer reads as -1 and matches neither form. For example [0, 5] is
  // success with 5, while [1, "x"] has the error tag but only two items and ends as malformed.
  if (a.size() == 2 && a.at(0).toInteger(-1) == 0) return MethodResult::success(a.at(1));
  if (a.size() == 4 && a.at(0).toInteger(-1) == 1) {
    return MethodResult::error(a.at(1).toString(), a.at(2).toString(), a.at(3));
  }
  return MethodResult::error(QStringLiteral("decode_error"), QStringLiteral("malformed answer"));
}

}  // namespace hz::channel
