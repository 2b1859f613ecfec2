#pragma once

// A fast reading of plain JSON text into the events of nlohmann's SAX interface. It follows
// only what stored documents hold (UTF-8 text, the usual escapes, numbers that fit); anything
// else, and every fault, answers `unsure` without a guess: the caller then reads the text
// again with nlohmann's parser and a fresh handler, so the events and the result are always
// the ones nlohmann gives.
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

namespace hz::base {

enum class QuickSax {
  done,     // the whole text read; every handler call returned true
  stopped,  // a handler call returned false (nlohmann's sax_parse then returns false too)
  unsure,   // not read: read it with nlohmann's parser instead
};

namespace detail {

class QuickSaxCursor {
 public:
  QuickSaxCursor(const char* p, const char* end) : p_(reinterpret_cast<const unsigned char*>(p)),
                                                   end_(reinterpret_cast<const unsigned char*>(end)) {}

  void skipSpace() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  bool atEnd() const { return p_ >= end_; }
  unsigned char peek() const { return *p_; }
  void advance() { ++p_; }
  bool literal(const char* word, size_t size) {
    if (size_t(end_ - p_) < size || std::memcmp(p_, word, size) != 0) return false;
    p_ += size;
    return true;
  }

  // The string after the opening quote, up to and past its closing quote.
  bool string(std::string& out) {
    out.clear();
    const unsigned char* run = p_;
    while (p_ < end_) {
      const unsigned char c = *p_;
      if (c == '"') {
        out.append(reinterpret_cast<const char*>(run), size_t(p_ - run));
        ++p_;
        return true;
      }
      if (c == '\\') {
        out.append(reinterpret_cast<const char*>(run), size_t(p_ - run));
        if (!escape(out)) return false;
        run = p_;
        continue;
      }
      if (c < 0x20) return false;
      if (c < 0x80) {
        ++p_;
        continue;
      }
      if (!utf8Sequence()) return false;
    }
    return false;
  }

  enum class Number { integer, unsignedInteger, real, bad };
  // A number as nlohmann reads it; `bad` for a fault or one it might read otherwise.
  Number number(std::int64_t& i, std::uint64_t& u, double& d, std::string& token) {
    const unsigned char* start = p_;
    const bool negative = p_ < end_ && *p_ == '-';
    if (negative) ++p_;
    if (p_ >= end_ || !isDigit(*p_)) return Number::bad;
    if (*p_ == '0') ++p_;
    else
      while (p_ < end_ && isDigit(*p_)) ++p_;
    const unsigned char* integerEnd = p_;
    bool real = false;
    if (p_ < end_ && *p_ == '.') {
      ++p_;
      if (p_ >= end_ || !isDigit(*p_)) return Number::bad;
      while (p_ < end_ && isDigit(*p_)) ++p_;
      real = true;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ >= end_ || !isDigit(*p_)) return Number::bad;
      while (p_ < end_ && isDigit(*p_)) ++p_;
      real = true;
    }
    token.assign(reinterpret_cast<const char*>(start), size_t(p_ - start));
    if (!real) {
      const unsigned char* digits = start + (negative ? 1 : 0);
      if (integerEnd - digits > 18) return Number::bad;  // might not fit: nlohmann decides
      std::uint64_t v = 0;
      for (const unsigned char* q = digits; q < integerEnd; ++q) v = v * 10 + std::uint64_t(*q - '0');
      if (negative) {
        i = -static_cast<std::int64_t>(v);
        return Number::integer;
      }
      u = v;
      return Number::unsignedInteger;
    }
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), d);
    if (error != std::errc() || end != token.data() + token.size()) return Number::bad;
    return Number::real;
  }

 private:
  static bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
  static int hex(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  bool escape(std::string& out) {
    ++p_;  // the backslash
    if (p_ >= end_) return false;
    const unsigned char c = *p_++;
    switch (c) {
      case '"': out += '"'; return true;
      case '\\': out += '\\'; return true;
      case '/': out += '/'; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'u': break;
      default: return false;
    }
    if (end_ - p_ < 4) return false;
    unsigned code = 0;
    for (int k = 0; k < 4; ++k) {
      const int h = hex(*p_++);
      if (h < 0) return false;
      code = code * 16 + unsigned(h);
    }
    // Surrogate pairs and the null character are left to nlohmann.
    if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) return false;
    if (code < 0x80) {
      out += char(code);
    } else if (code < 0x800) {
      out += char(0xC0 | (code >> 6));
      out += char(0x80 | (code & 0x3F));
    } else {
      out += char(0xE0 | (code >> 12));
      out += char(0x80 | ((code >> 6) & 0x3F));
      out += char(0x80 | (code & 0x3F));
    }
    return true;
  }

  // One well-formed UTF-8 sequence of two to four bytes (the ranges nlohmann accepts).
  bool utf8Sequence() {
    const unsigned char c = *p_;
    const auto byteIn = [this](int at, unsigned char lo, unsigned char hi) {
      return p_ + at < end_ && p_[at] >= lo && p_[at] <= hi;
    };
    int size = 0;
    if (c >= 0xC2 && c <= 0xDF) size = byteIn(1, 0x80, 0xBF) ? 2 : 0;
    else if (c == 0xE0) size = byteIn(1, 0xA0, 0xBF) && byteIn(2, 0x80, 0xBF) ? 3 : 0;
    else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) size = byteIn(1, 0x80, 0xBF) && byteIn(2, 0x80, 0xBF) ? 3 : 0;
    else if (c == 0xED) size = byteIn(1, 0x80, 0x9F) && byteIn(2, 0x80, 0xBF) ? 3 : 0;
    else if (c == 0xF0) size = byteIn(1, 0x90, 0xBF) && byteIn(2, 0x80, 0xBF) && byteIn(3, 0x80, 0xBF) ? 4 : 0;
    else if (c >= 0xF1 && c <= 0xF3) size = byteIn(1, 0x80, 0xBF) && byteIn(2, 0x80, 0xBF) && byteIn(3, 0x80, 0xBF) ? 4 : 0;
    else if (c == 0xF4) size = byteIn(1, 0x80, 0x8F) && byteIn(2, 0x80, 0xBF) && byteIn(3, 0x80, 0xBF) ? 4 : 0;
    p_ += size;
    return size > 0;
  }

  const unsigned char* p_;
  const unsigned char* end_;
};

}  // namespace detail

// Reads [begin, end) as one JSON value, handing its events to `h` as nlohmann's sax_parse
// would (start_object and start_array get -1, as nlohmann gives for an unknown size).
template <class Handler>
QuickSax quickSaxParse(const char* begin, const char* end, Handler& h) {
  constexpr size_t kMaxDepth = 512;  // deeper documents are left to nlohmann
  detail::QuickSaxCursor in(begin, end);
  std::vector<bool> objects;  // the open containers: true for an object
  std::string text, token;
  std::int64_t i = 0;
  std::uint64_t u = 0;
  double d = 0;
  const auto value = [&]() -> int {  // 1 read, 0 stopped, -1 unsure; containers only opened
    in.skipSpace();
    if (in.atEnd()) return -1;
    switch (in.peek()) {
      case '{':
        in.advance();
        if (objects.size() >= kMaxDepth) return -1;
        objects.push_back(true);
        return h.start_object(std::size_t(-1)) ? 1 : 0;
      case '[':
        in.advance();
        if (objects.size() >= kMaxDepth) return -1;
        objects.push_back(false);
        return h.start_array(std::size_t(-1)) ? 1 : 0;
      case '"':
        in.advance();
        if (!in.string(text)) return -1;
        return h.string(text) ? 1 : 0;
      case 't': return in.literal("true", 4) ? (h.boolean(true) ? 1 : 0) : -1;
      case 'f': return in.literal("false", 5) ? (h.boolean(false) ? 1 : 0) : -1;
      case 'n': return in.literal("null", 4) ? (h.null() ? 1 : 0) : -1;
      default:
        switch (in.number(i, u, d, token)) {
          case detail::QuickSaxCursor::Number::integer: return h.number_integer(i) ? 1 : 0;
          case detail::QuickSaxCursor::Number::unsignedInteger: return h.number_unsigned(u) ? 1 : 0;
          case detail::QuickSaxCursor::Number::real: return h.number_float(d, token) ? 1 : 0;
          case detail::QuickSaxCursor::Number::bad: return -1;
        }
        return -1;
    }
  };
  // After a value (or an opening bracket, `fresh`): the next key, value or closing bracket.
  const auto key = [&]() -> int {
    in.skipSpace();
    if (in.atEnd() || in.peek() != '"') return -1;
    in.advance();
    if (!in.string(text)) return -1;
    in.skipSpace();
    if (in.atEnd() || in.peek() != ':') return -1;
    in.advance();
    return h.key(text) ? 1 : 0;
  };
  if (end - begin >= 1 && static_cast<unsigned char>(*begin) == 0xEF) return QuickSax::unsure;  // a byte-order mark
  bool fresh = false;
  int r = value();
  if (r <= 0) return r == 0 ? QuickSax::stopped : QuickSax::unsure;
  fresh = !objects.empty();
  while (!objects.empty()) {
    in.skipSpace();
    if (in.atEnd()) return QuickSax::unsure;
    const bool object = objects.back();
    const unsigned char c = in.peek();
    if (c == (object ? '}' : ']')) {
      in.advance();
      objects.pop_back();
      if (!(object ? h.end_object() : h.end_array())) return QuickSax::stopped;
      fresh = false;
      continue;
    }
    if (!fresh) {
      if (c != ',') return QuickSax::unsure;
      in.advance();
    }
    if (object) {
      r = key();
      if (r <= 0) return r == 0 ? QuickSax::stopped : QuickSax::unsure;
    }
    const size_t depth = objects.size();
    r = value();
    if (r <= 0) return r == 0 ? QuickSax::stopped : QuickSax::unsure;
    fresh = objects.size() > depth;  // a container was opened: its first member comes next
  }
  in.skipSpace();
  return in.atEnd() ? QuickSax::done : QuickSax::unsure;
}

}  // namespace hz::base
