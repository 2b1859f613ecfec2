#pragma once

#include <string_view>

namespace hz::base {

// Whether `text` nests JSON arrays and objects deeper than `deepest`, found without recursion,
// so that a hostile text is refused before any reader recurses over it. Qt-free: the backend
// stand-in reads its request bodies with it too.
inline bool jsonNestsDeeperThan(std::string_view text, int deepest) {
  int depth = 0;
  bool inString = false, escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if (c == '[' || c == '{') {
      if (++depth > deepest) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

}  // namespace hz::base
