#include "mindmap/model/json_emit.h"

#include <charconv>

namespace hz::mindmap::detail {

void DomEmitter::open(Json v) {
  if (stack_.empty()) {
    root_ = std::move(v);
    stack_.push_back(&root_);
    return;
  }
  Json* top = stack_.back();
  if (top->is_object()) {
    auto& o = top->get_ref<Json::object_t&>();
    o.emplace_back(key_, std::move(v));
    stack_.push_back(&o.back().second);
  } else {
    auto& a = top->get_ref<Json::array_t&>();
    a.push_back(std::move(v));
    stack_.push_back(&a.back());
  }
}

void DomEmitter::add(Json v) {
  if (stack_.empty()) {
    root_ = std::move(v);
    return;
  }
  Json* top = stack_.back();
  // Writers emit each key once, so no lookup for an existing one.
  if (top->is_object()) top->get_ref<Json::object_t&>().emplace_back(key_, std::move(v));
  else top->get_ref<Json::array_t&>().push_back(std::move(v));
}

void TextEmitter::key(const char* k) {
  sep();
  out_ += '"';
  out_ += k;  // keys are plain ASCII names
  out_ += "\":";
  afterKey_ = true;
}

void TextEmitter::name(const char* s) {
  sep();
  out_ += '"';
  out_ += s;
  out_ += '"';
}

namespace {

// The escape JSON writes for an ASCII character: none (0), a letter after the backslash, or
// 'u' for the six-character form.
char escapeOf(char16_t c) {
  switch (c) {
    case u'"': return '"';
    case u'\\': return '\\';
    case u'\b': return 'b';
    case u'\t': return 't';
    case u'\n': return 'n';
    case u'\f': return 'f';
    case u'\r': return 'r';
    default: return c < 0x20 ? 'u' : 0;
  }
}

}  // namespace

// Encodes straight into the text, as toUtf8() would: a map has hundreds of thousands of
// texts, and a QByteArray made for each costs more than the encoding. The length is counted
// first and the text written into room made once, instead of a byte at a time. A text with a
// surrogate goes through toUtf8(), which alone decides how a lone one is written.
void TextEmitter::text(const QString& s) {
  sep();
  out_ += '"';
  const char16_t* p = reinterpret_cast<const char16_t*>(s.utf16());
  const qsizetype n = s.size();
  size_t length = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = p[i];
    if (c < 0x80) {
      const char e = c >= 0x20 && c != u'"' && c != u'\\' ? 0 : escapeOf(c);
      length += e == 0 ? 1 : e == 'u' ? 6 : 2;
    } else if (c < 0x800) {
      length += 2;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      const QByteArray u = s.toUtf8();
      escaped(std::string_view(u.constData(), static_cast<size_t>(u.size())));
      out_ += '"';
      return;
    } else {
      length += 3;
    }
  }
  static const char* hex = "0123456789abcdef";
  const size_t start = out_.size();
  out_.resize(start + length);
  char* o = out_.data() + start;
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = p[i];
    if (c < 0x80) {
      const char e = c >= 0x20 && c != u'"' && c != u'\\' ? 0 : escapeOf(c);
      if (e == 0) {
        *o++ = static_cast<char>(c);
      } else {
        *o++ = '\\';
        *o++ = e;
        if (e == 'u') {
          *o++ = '0';
          *o++ = '0';
          *o++ = hex[c >> 4];
          *o++ = hex[c & 15];
        }
      }
    } else if (c < 0x800) {
      *o++ = static_cast<char>(0xC0 | (c >> 6));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *o++ = static_cast<char>(0xE0 | (c >> 12));
      *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  out_ += '"';
}

void TextEmitter::integer(long long i) {
  sep();
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, i);
  out_.append(buf, static_cast<size_t>(r.ptr - buf));
}

void TextEmitter::real(double d) {
  sep();
  char buf[64];
  char* end = ::nlohmann::detail::to_chars(buf, buf + sizeof buf, finiteOr0(d));
  out_.append(buf, static_cast<size_t>(end - buf));
}

void TextEmitter::json(const Json& v) {
  sep();
  const std::string dumped = v.dump(-1, ' ', false, Json::error_handler_t::replace);
  out_.append(dumped);
}

// The escapes of the JSON library's compact dump for valid UTF-8 (which QString gives).
void TextEmitter::escaped(std::string_view utf8) {
  static const char* hex = "0123456789abcdef";
  size_t run = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out_.append(utf8.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out_ += "\\\""; break;
      case '\\': out_ += "\\\\"; break;
      case '\b': out_ += "\\b"; break;
      case '\t': out_ += "\\t"; break;
      case '\n': out_ += "\\n"; break;
      case '\f': out_ += "\\f"; break;
      case '\r': out_ += "\\r"; break;
      default:
        out_ += "\\u00";
        out_ += hex[c >> 4];
        out_ += hex[c & 15];
    }
  }
  out_.append(utf8.data() + run, utf8.size() - run);
}

}  // namespace hz::mindmap::detail
