#pragma once

// Two sinks for the map writers (internal): one builds the JSON value, the other writes the
// compact text straight away, exactly as the JSON value's own compact dump would. One
// writer template feeds both, so their key order cannot drift apart.
#include "base/json.h"

#include <QByteArray>
#include <QString>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace hz::mindmap::detail {

// Reals that are not finite have no JSON form; the writers store 0 for them.
inline double finiteOr0(double v) { return std::isfinite(v) ? v : 0.0; }

class DomEmitter {
 public:
  using Json = base::Json;
  void beginObject() { open(Json(Json::value_t::object)); }
  void beginArray() { open(Json(Json::value_t::array)); }
  void end() { stack_.pop_back(); }
  void key(const char* k) { key_ = k; }
  void keyText(const QString& k) { key_ = k.toStdString(); }
  void text(const QString& s) { add(Json(s.toStdString())); }
  void name(const char* s) { add(Json(s)); }
  void boolValue(bool b) { add(Json(b)); }
  void integer(long long i) { add(Json(static_cast<std::int64_t>(i))); }
  void color(quint32 c) { add(Json(static_cast<std::uint64_t>(c))); }
  void real(double d) { add(Json(finiteOr0(d))); }
  void nullValue() { add(Json(nullptr)); }
  void json(const Json& v) { add(v); }
  Json take() { return std::move(root_); }

 private:
  void open(Json v);
  void add(Json v);
  Json root_;
  std::vector<Json*> stack_;
  std::string key_;
};

class TextEmitter {
 public:
  using Json = base::Json;
  // `expectedSize`: room reserved at once, so a large map's text is not copied while it
  // grows (each copy of megabytes also touches fresh pages).
  explicit TextEmitter(qsizetype expectedSize = 4096) { out_.reserve(static_cast<size_t>(expectedSize)); }
  // Goes on writing at the end of `out`, whose room the caller made.
  explicit TextEmitter(std::string&& out) : out_(std::move(out)) {}
  void beginObject() { open('{'); }
  void beginArray() { open('['); }
  void end() {
    out_ += stack_.back() ? '}' : ']';
    stack_.pop_back();
    first_.pop_back();
  }
  void key(const char* k);
  void keyText(const QString& k) {
    text(k);
    out_ += ':';
    afterKey_ = true;
  }
  void text(const QString& s);
  void name(const char* s);
  void boolValue(bool b) { sep(), out_ += b ? "true" : "false"; }
  void integer(long long i);
  void color(quint32 c) { integer(static_cast<long long>(c)); }
  void real(double d);
  void nullValue() { sep(), out_ += "null"; }
  void json(const Json& v);
  QByteArray take() { return QByteArray(out_.data(), static_cast<qsizetype>(out_.size())); }
  std::string takeText() { return std::move(out_); }

 private:
  void open(char c) {
    sep();
    out_ += c;
    stack_.push_back(c == '{');
    first_.push_back(true);
  }
  // A separator before every element but the first; a value right after its key has none.
  void sep() {
    if (afterKey_) {
      afterKey_ = false;
      return;
    }
    if (first_.empty()) return;
    if (first_.back()) first_.back() = false;
    else out_ += ',';
  }
  void escaped(std::string_view utf8);
  // A std::string, not a QByteArray: a map's text is millions of appends of a few bytes,
  // which the QByteArray makes several times dearer; it is copied once when taken.
  std::string out_;
  std::vector<bool> stack_;
  std::vector<bool> first_;
  bool afterKey_ = false;
};

}  // namespace hz::mindmap::detail
