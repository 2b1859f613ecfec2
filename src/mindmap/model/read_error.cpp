/*
 * Composes the error text from kind and path again after each path change, so that what() and
 * path() agree.
 */
#include "mindmap/model/read_error.h"

namespace hz::mindmap {

namespace {

const char* kindText(ReadError::Kind kind) {
  switch (kind) {
    case ReadError::Kind::NotJson: return "not JSON";
    case ReadError::Kind::NotAnObject: return "not an object";
    case ReadError::Kind::MissingKey: return "missing";
    case ReadError::Kind::WrongType: return "wrong type";
    case ReadError::Kind::OutOfRange: return "out of range";
    case ReadError::Kind::TooDeep: return "nested too deeply";
  }
  return "unreadable";
}

}  // namespace

ReadError::ReadError(Kind kind, std::string path) : kind_(kind), path_(std::move(path)) { compose(); }

void ReadError::prefix(const std::string& segment) {
  // The path grows from the inside out. An index takes no dot: "[2]" prefixed with "children"
  // gives "children[2]", and then "rootNode" gives "rootNode.children[2]".
  if (path_.empty()) path_ = segment;
  else if (path_.front() == '[') path_ = segment + path_;
  else path_ = segment + "." + path_;
  compose();
}

void ReadError::compose() {
  message_ = path_.empty() ? std::string(kindText(kind_)) : path_ + ": " + kindText(kind_);
}

}  // namespace hz::mindmap
