#include "base/json.h"
#include "base/json_members.h"

#include "base/json_depth.h"
#include "base/json_nesting.h"
#include "base/quick_sax.h"

#include <unordered_map>
#include <vector>

namespace hz::base {

std::string toStd(const QString& s) { return s.toStdString(); }
QString toQt(const std::string& s) { return QString::fromStdString(s); }

bool nestsDeeperThan(const QByteArray& utf8, int deepest) {
  return jsonNestsDeeperThan(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())), deepest);
}

namespace {

// Builds the value as the library's own reader does (a repeated key keeps its first place and
// takes the last value), but faster for large objects: the ordered object searches its keys
// one by one, and copies every entry each time it grows (its keys are const), which makes
// reading an object of thousands of keys (a whole map's study fields) quadratic. An object's
// entries are gathered first, found through a hash index once there are many, and moved into
// the object when it closes.
class ValueBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  bool null() { return put(nullptr); }
  bool boolean(bool v) { return put(v); }
  bool number_integer(number_integer_t v) { return put(v); }
  bool number_unsigned(number_unsigned_t v) { return put(v); }
  bool number_float(number_float_t v, const string_t&) { return put(v); }
  bool string(string_t& v) { return put(std::move(v)); }
  bool binary(binary_t& v) { return put(Json::binary(std::move(v))); }
  explicit ValueBuilder(std::size_t deepest) : deepest_(deepest) {}

  bool start_object(std::size_t) {
    if (open_.size() >= deepest_) return false;
    open(Json::value_t::object);
    if (depth_ == objects_.size()) objects_.emplace_back();
    ++depth_;
    return true;
  }
  bool key(string_t& k) {
    Gathered& o = objects_[depth_ - 1];
    if (o.index.empty() && o.entries.size() >= kIndexFrom)
      for (std::size_t i = 0; i < o.entries.size(); ++i) o.index.emplace(o.entries[i].first, i);
    if (!o.index.empty()) {
      const auto [at, added] = o.index.try_emplace(k, o.entries.size());
      if (!added) {
        slot_ = &o.entries[at->second].second;
        return true;
      }
    } else {
      for (auto& [name, value] : o.entries) {
        if (name == k) {
          slot_ = &value;
          return true;
        }
      }
    }
    o.entries.emplace_back(std::move(k), nullptr);
    slot_ = &o.entries.back().second;
    return true;
  }
  bool end_object() {
    Gathered& o = objects_[--depth_];
    Json::object_t& target = open_.back()->get_ref<Json::object_t&>();
    target.reserve(o.entries.size());
    for (auto& [name, value] : o.entries) target.emplace_back(std::move(name), std::move(value));
    // Kept with its room for the next object at this depth.
    o.entries.clear();
    o.index.clear();
    open_.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    if (open_.size() >= deepest_) return false;
    open(Json::value_t::array);
    return true;
  }
  bool end_array() {
    open_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  Json take() { return std::move(root_); }

 private:
  struct Gathered {
    std::vector<std::pair<std::string, Json>> entries;
    std::unordered_map<std::string, std::size_t> index;
  };
  // Objects up to this size (a map node has some sixty keys) are searched one by one:
  // building an index for each would cost more than it saves.
  static constexpr std::size_t kIndexFrom = 128;

  Json* place(Json&& v) {
    if (open_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    if (open_.back()->is_array()) {
      Json::array_t& items = open_.back()->get_ref<Json::array_t&>();
      items.push_back(std::move(v));
      return &items.back();
    }
    *slot_ = std::move(v);
    return slot_;
  }
  bool put(Json&& v) {
    place(std::move(v));
    return true;
  }
  void open(Json::value_t type) { open_.push_back(place(Json(type))); }

  // Deeper nesting ends the reading: the parser does not recurse, so the depth is counted
  // here instead of in a pass of its own over the text.
  std::size_t deepest_;
  Json root_;
  // The containers being read, innermost last; an object's entries are in objects_ meanwhile.
  std::vector<Json*> open_;
  std::vector<Gathered> objects_;
  std::size_t depth_ = 0;
  Json* slot_ = nullptr;
};

std::optional<Json> parseBetween(const char* begin, const char* end, std::size_t deepest) {
  {
    // The quick reading gives the parser's own events; a text it cannot follow is read again
    // by the parser with a fresh builder.
    ValueBuilder builder(deepest);
    const QuickSax quick = quickSaxParse(begin, end, builder);
    if (quick == QuickSax::done) return builder.take();
    if (quick == QuickSax::stopped) return std::nullopt;  // nested too deep: the parser stops there too
  }
  ValueBuilder builder(deepest);
  if (!Json::sax_parse(begin, end, &builder)) return std::nullopt;
  return builder.take();
}

std::optional<Json> parseWithin(const QByteArray& utf8, int deepest) {
  return parseBetween(utf8.constBegin(), utf8.constEnd(), static_cast<std::size_t>(deepest));
}

std::optional<Json> objectOnly(std::optional<Json> value) {
  if (!value || !value->is_object()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<Json> parseJson(const QByteArray& utf8) { return parseWithin(utf8, kDeepestJson); }

std::optional<Json> parseJson(const QString& text) { return parseJson(text.toUtf8()); }

std::optional<Json> parseJsonObject(const QString& text) { return objectOnly(parseJson(text)); }

std::optional<Json> parseDocumentJson(const QByteArray& utf8) { return parseWithin(utf8, kDeepestDocumentJson); }

std::optional<Json> parseDocumentJson(std::string_view utf8) {
  return parseBetween(utf8.data(), utf8.data() + utf8.size(), static_cast<std::size_t>(kDeepestDocumentJson));
}

std::optional<Json> parseJsonReporting(std::string_view utf8, JsonFault* fault, int deepest) {
  std::optional<Json> value = parseBetween(utf8.data(), utf8.data() + utf8.size(), static_cast<std::size_t>(deepest));
  if (value || !fault) return value;
  // Where the text nests too deep: the bracket that goes past the limit.
  int depth = 0;
  bool inString = false, escaped = false;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if ((c == '[' || c == '{') && ++depth > deepest) {
      *fault = {i, "nested deeper than " + std::to_string(deepest) + " levels"};
      return std::nullopt;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  // Not JSON: the parser words the fault. It reads no deeper than the limit allows, so it
  // builds nothing deep.
  try {
    (void)Json::parse(utf8.begin(), utf8.end());
    *fault = {utf8.size(), "not JSON"};
  } catch (const Json::parse_error& e) {
    *fault = {e.byte, e.what()};
  }
  return std::nullopt;
}

std::optional<Json> parseDocumentJson(const QString& text) { return parseDocumentJson(text.toUtf8()); }

std::optional<Json> parseDocumentJsonObject(const QString& text) { return objectOnly(parseDocumentJson(text)); }

QByteArray dumpJson(const Json& value, int indent) {
  const std::string s = value.dump(indent, ' ', false, Json::error_handler_t::replace);
  return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

QString dumpJsonText(const Json& value, int indent) {
  return QString::fromUtf8(dumpJson(value, indent));
}

QString jsonString(const Json& obj, const char* key, const QString& fallback) {
  if (!obj.is_object()) return fallback;
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_string()) return fallback;
  return toQt(it->get<std::string>());
}

bool jsonBool(const Json& obj, const char* key, bool fallback) {
  if (!obj.is_object()) return fallback;
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_boolean()) return fallback;
  return it->get<bool>();
}

qint64 jsonInt(const Json& obj, const char* key, qint64 fallback) {
  if (!obj.is_object()) return fallback;
  auto it = obj.find(key);
  if (it == obj.end()) return fallback;
  if (it->is_number_integer()) return it->get<qint64>();
  if (it->is_number_float()) return static_cast<qint64>(it->get<double>());
  return fallback;
}

double jsonDouble(const Json& obj, const char* key, double fallback) {
  if (!obj.is_object()) return fallback;
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_number()) return fallback;
  return it->get<double>();
}

QString jsonValueText(const Json& value) {
  if (value.is_null()) return {};
  if (value.is_string()) return toQt(value.get_ref<const std::string&>());
  return toQt(value.dump());
}

const Json* jsonMember(const Json& obj, const char* key) {
  if (!obj.is_object()) return nullptr;
  const auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

QString jsonFieldText(const Json& obj, const char* key) {
  const Json* v = jsonMember(obj, key);
  return v ? jsonValueText(*v) : QString();
}

std::optional<QString> jsonOptionalText(const Json& obj, const char* key) {
  const Json* v = jsonMember(obj, key);
  if (!v || v->is_null()) return std::nullopt;
  return jsonValueText(*v);
}

}  // namespace hz::base
