#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace hz::mindmap {

// Why a stored map could not be read, and where: `path` names the offending value, for
// example "rootNode.children[3].colorIndex".
class ReadError : public std::exception {
 public:
  enum class Kind {
    NotJson,       // the text does not decode
    NotAnObject,   // a record is not a JSON object
    MissingKey,    // a required key is absent
    WrongType,     // a value has a JSON type the record does not allow
    OutOfRange,    // a number that no field of its kind can hold
    TooDeep,       // nesting beyond what any real map has
  };

  ReadError(Kind kind, std::string path);

  Kind kind() const { return kind_; }
  const std::string& path() const { return path_; }
  // Puts `segment` in front of the path ("children[2]" + "." + "text").
  void prefix(const std::string& segment);
  const char* what() const noexcept override { return message_.c_str(); }
  QString message() const { return QString::fromStdString(message_); }

 private:
  void compose();
  Kind kind_;
  std::string path_;
  std::string message_;
};

// A value or the read error that prevented it.
template <class T>
class ReadResult {
 public:
  ReadResult(T value) : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  ReadResult(ReadError error) : error_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  const T& value() const& { return *value_; }
  T& value() & { return *value_; }
  T&& value() && { return std::move(*value_); }
  const T* operator->() const { return &*value_; }
  T* operator->() { return &*value_; }
  const ReadError& error() const { return *error_; }

 private:
  std::optional<T> value_;
  std::optional<ReadError> error_;
};

}  // namespace hz::mindmap
