#pragma once

#include <QByteArray>
#include <QCborValue>
#include <QString>

#include <optional>

namespace hz::channel {

struct MethodCall {
  QString method;
  QCborValue arguments;  // null when the call has none
};

// The answer to a method call: a value, an error, or "not implemented".
struct MethodResult {
  enum class Kind { Success, Error, NotImplemented };
  Kind kind = Kind::NotImplemented;
  QCborValue value;
  QString errorCode;
  QString errorMessage;
  QCborValue errorDetails;

  static MethodResult success(QCborValue v = QCborValue(QCborValue::Null)) {
    MethodResult r;
    r.kind = Kind::Success;
    r.value = std::move(v);
    return r;
  }
  static MethodResult error(QString code, QString message = {}, QCborValue details = QCborValue(QCborValue::Null)) {
    MethodResult r;
    r.kind = Kind::Error;
    r.errorCode = std::move(code);
    r.errorMessage = std::move(message);
    r.errorDetails = std::move(details);
    return r;
  }
  static MethodResult notImplemented() { return {}; }

  bool isSuccess() const { return kind == Kind::Success; }
  bool isError() const { return kind == Kind::Error; }
  bool isNotImplemented() const { return kind == Kind::NotImplemented; }
};

// Standard method encoding in CBOR. A call is the map {method, arguments}; an answer is
// [0, value] or [1, code, message, details]; "not implemented" is the empty message.
QByteArray encodeMethodCall(const MethodCall& call);
std::optional<MethodCall> decodeMethodCall(const QByteArray& bytes);
QByteArray encodeMethodResult(const MethodResult& result);
MethodResult decodeMethodResult(const QByteArray& bytes);

}  // namespace hz::channel
