/*
 * Turns catalog JSON into categories, topics, questions and options, writes questions and progress
 * back as JSON, and picks a category's icon and color. readCatalogJson streams the bytes through
 * CatalogReader and falls back to readCatalogTree, which builds a JSON tree and uses the fromJson
 * methods. Both routes have to give the same records, so a new field or default in a fromJson also
 * needs its place in the streaming reader's fieldOf, textTarget or open.
 */
#include "banks/core/bank_records.h"

#include "banks/core/bank_grading.h"
#include "base/json_depth.h"
#include "base/quick_sax.h"

#include <array>
#include <cmath>
#include <string>
#include <unordered_map>

namespace hz::banks {

using base::Json;

namespace {

// Builds messages such as "id" is not a text, with the key in quotes. Being noreturn, it lets
// integer() end without a return value after calling it.
[[noreturn]] void fail(const char* key, const char* expected) {
  throw BankReadError(std::string("\"") + key + "\" is not " + expected);
}

// A null value is treated like a missing key, so the readers below apply their defaults to both.
// The pointer leads into obj and is valid only as long as obj is.
const Json* member(const Json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return nullptr;
  return &*it;
}

// The fallback replaces a missing or null value only; an empty text in the file stays empty.
QString readText(const Json& obj, const char* key, const QString& fallback = {}) {
  const Json* v = member(obj, key);
  if (!v) return fallback;
  if (!v->is_string()) fail(key, "a text");
  return base::toQt(v->get<std::string>());
}

// Unlike readText, this keeps a missing text apart from an empty one.
std::optional<QString> optionalText(const Json& obj, const char* key) {
  const Json* v = member(obj, key);
  if (!v) return std::nullopt;
  if (!v->is_string()) fail(key, "a text");
  return base::toQt(v->get<std::string>());
}

// Accepts a float with no fraction: 12.0 gives 12, while 12.5 and the text "12" throw.
std::optional<qint64> integer(const Json& obj, const char* key) {
  const Json* v = member(obj, key);
  if (!v) return std::nullopt;
  if (v->is_number_integer()) return v->get<qint64>();
  if (v->is_number_float()) {
    const double d = v->get<double>();
    if (std::isfinite(d) && std::floor(d) == d) return static_cast<qint64>(d);
  }
  fail(key, "an integer");
}

// A missing list gives a null pointer rather than an error, and the callers then leave their
// records empty.
const Json* list(const Json& obj, const char* key) {
  const Json* v = member(obj, key);
  if (v && !v->is_array()) fail(key, "a list");
  return v;
}

void requireObject(const Json& json) {
  if (!json.is_object()) throw BankReadError("a record is not an object");
}

Json textOrNull(const std::optional<QString>& t) { return t ? Json(base::toStd(*t)) : Json(nullptr); }

// First row whose keywords occur in the name; the fallback otherwise.
template <typename Value>
struct KeywordRow {
  // Rows with fewer than four keywords rely on aggregate initialization to fill the rest with
  // null, which byKeywords skips.
  std::array<const char16_t*, 4> keywords;  // unused places are null
  Value value;
};

// The order of the rows decides when a name fits several. Among the ECG icons "心房早搏" holds a
// keyword of the second row and one of the fourth, and gets "favorite" from the second.
template <typename Value, size_t N>
Value byKeywords(const QString& name, const KeywordRow<Value> (&rows)[N], Value fallback) {
  for (const auto& row : rows) {
    for (const char16_t* k : row.keywords) {
      if (k && name.contains(QString::fromUtf16(k))) return row.value;
    }
  }
  return fallback;
}

// One row per two-character prefix of a system key. The prefixes differ and have equal length, so
// at most one row fits a key and their order does not matter.
struct PathologyRow {
  const char* prefix;
  const char* icon;
  const char* color;
};
constexpr PathologyRow kPathologyRows[] = {
    {"00", "biotech", "#5E8B95"},       {"01", "grain", "#C27B7F"},          {"02", "healing", "#6B8E7B"},
    {"03", "water_drop", "#B85959"},    {"04", "local_fire_department", "#C06C47"},
    {"06", "bubble_chart", "#8F628A"},  {"09", "favorite", "#B86B77"},       {"10", "air", "#6888A1"},
    {"11", "restaurant", "#B08968"},    {"12", "bloodtype", "#7A6B8E"},      {"13", "water_damage", "#5B7F95"},
    {"14", "female", "#A86B85"},        {"15", "science", "#7E8A73"},        {"16", "psychology", "#6E7898"},
    {"18", "coronavirus", "#9E7B66"}};

// Null means that no prefix fits, as for a key starting with "05"; the callers then use their own
// default icon or color.
const PathologyRow* pathologyRow(const QString& key) {
  for (const auto& row : kPathologyRows) {
    if (key.startsWith(QLatin1String(row.prefix))) return &row;
  }
  return nullptr;
}

}  // namespace

BankOption BankOption::fromJson(const Json& json) {
  requireObject(json);
  return {readText(json, "label"), readText(json, "text")};
}

Json BankOption::toJson() const { return Json{{"label", base::toStd(label)}, {"text", base::toStd(text)}}; }

// The kind comes from the caller, not from the JSON, and decides the default question text and
// whether the three extra fields are read. For a bank without them those keys are ignored, even
// when their values have the wrong type.
BankQuestion BankQuestion::fromJson(BankKind kind, const Json& json) {
  requireObject(json);
  const BankTraits& t = traitsOf(kind);
  BankQuestion q;
  q.kind = kind;
  q.id = readText(json, "id");
  // Kept as the JSON value itself, so toJson writes a number back as a number and a text as a
  // text.
  if (const Json* v = member(json, "originalId")) q.originalId = *v;
  q.question = readText(json, "question", t.defaultQuestion);
  q.imagePath = readText(json, "imagePath");
  q.imageFileName = readText(json, "imageFileName");
  q.featureName = readText(json, "featureName");
  q.correctAnswerText = readText(json, "correctAnswerText");
  if (t.questionHasFeatures) {
    q.features = readText(json, "features");
    q.caseRef = optionalText(json, "caseRef");
    q.reviewNote = optionalText(json, "reviewNote");
  }
  if (const Json* options = list(json, "options")) {
    for (const Json& o : *options) q.options.push_back(BankOption::fromJson(o));
  }
  return q;
}

// Absent optional values are written as null, which fromJson reads as absent again. The kind is
// not written, so whoever reads the record back has to know the bank.
Json BankQuestion::toJson() const {
  Json out = Json::object();
  out["id"] = base::toStd(id);
  out["originalId"] = originalId ? *originalId : Json(nullptr);
  out["question"] = base::toStd(question);
  out["imagePath"] = base::toStd(imagePath);
  out["imageFileName"] = base::toStd(imageFileName);
  out["featureName"] = base::toStd(featureName);
  out["correctAnswerText"] = base::toStd(correctAnswerText);
  if (traitsOf(kind).questionHasFeatures) {
    out["features"] = base::toStd(features);
    out["caseRef"] = textOrNull(caseRef);
    out["reviewNote"] = textOrNull(reviewNote);
  }
  Json opts = Json::array();
  for (const BankOption& o : options) opts.push_back(o.toJson());
  out["options"] = std::move(opts);
  return out;
}

// Gives a label in each case: "A" when there are no options, the first option isCorrectOption
// accepts, or the first option's label when it accepts none.
QString BankQuestion::correctOptionLabel() const {
  if (options.empty()) return QStringLiteral("A");
  for (const BankOption& o : options) {
    if (isCorrectOption(*this, o)) return o.label;
  }
  return options.front().label;
}

BankTopic BankTopic::fromJson(BankKind kind, const Json& json) {
  requireObject(json);
  BankTopic topic;
  topic.topicId = readText(json, "topicId");
  topic.rawName = readText(json, "rawName");
  topic.displayName = readText(json, "displayName");
  // Every bank reads the folder key; only the imaging atlas keeps it.
  const QString folder = readText(json, "folder");
  if (traitsOf(kind).topicHasFolder) topic.folder = folder;
  if (const Json* questions = list(json, "questions")) {
    topic.questions.reserve(questions->size());
    for (const Json& q : *questions) topic.questions.push_back(BankQuestion::fromJson(kind, q));
  }
  // The count stated in the file wins over the list: a count of 12 beside 10 listed questions
  // gives 12, and a missing count gives 10.
  topic.questionCount = integer(json, "questionCount").value_or(qint64(topic.questions.size()));
  return topic;
}

BankCategory BankCategory::fromJson(BankKind kind, const Json& json) {
  requireObject(json);
  BankCategory c;
  c.kind = kind;
  c.systemKey = readText(json, "systemKey");
  c.systemDisplayName = readText(json, "systemDisplayName");
  if (const Json* topics = list(json, "topics")) {
    for (const Json& t : *topics) c.topics.push_back(BankTopic::fromJson(kind, t));
  }
  return c;
}

// Adds up the stated counts, so the sum can differ from the number of questions actually held.
qint64 BankCategory::totalQuestions() const {
  qint64 sum = 0;
  for (const BankTopic& t : topics) sum += t.questionCount;
  return sum;
}

// Atlas and ECG categories are matched by keywords in the display name, pathology by the prefix of
// the system key, so renaming a category can change its icon in the first two banks.
QString BankCategory::icon() const {
  switch (kind) {
    case BankKind::Atlas: {
      static const KeywordRow<const char*> rows[] = {
          {{u"神经", u"中枢", u"脑"}, "psychology"}, {{u"肺", u"呼吸"}, "air"},
          {{u"循环", u"心"}, "favorite"},           {{u"消化", u"胃", u"肠"}, "restaurant"},
          {{u"骨", u"肌"}, "accessibility_new"},    {{u"泌尿", u"肾", u"生殖"}, "water_drop"},
          {{u"头颈"}, "face"}};
      return QLatin1String(byKeywords(systemDisplayName, rows, "medical_services"));
    }
    case BankKind::Ecg: {
      static const KeywordRow<const char*> rows[] = {
          {{u"正常", u"测量", u"电轴"}, "linear_scale"},
          {{u"心房", u"心室", u"肥厚"}, "favorite"},
          {{u"缺血", u"梗死", u"心肌梗死"}, "emergency"},
          {{u"心律失常", u"阻滞", u"早搏"}, "electric_bolt"},
          {{u"预激", u"综合征", u"其他"}, "auto_awesome"},
          {{u"电解质", u"心包", u"血钾"}, "science"}};
      return QLatin1String(byKeywords(systemDisplayName, rows, "monitor_heart"));
    }
    case BankKind::Pathology: {
      const PathologyRow* row = pathologyRow(systemKey);
      return QLatin1String(row ? row->icon : "menu_book");
    }
  }
  return {};
}

// The keyword rows are not the same as those of icon(). An atlas category named just "脑" gets the
// "psychology" icon but finds no row here and takes the default "#708090".
QColor BankCategory::themeColor() const {
  switch (kind) {
    case BankKind::Atlas: {
      static const KeywordRow<const char*> rows[] = {
          {{u"神经", u"中枢"}, "#6B728E"}, {{u"肺", u"呼吸"}, "#5E8B95"}, {{u"循环", u"心"}, "#B86B77"},
          {{u"消化"}, "#BA9368"},         {{u"骨", u"肌"}, "#6C8C74"},   {{u"泌尿", u"生殖"}, "#8F7E9B"},
          {{u"头颈"}, "#B5838D"}};
      return QColor(QLatin1String(byKeywords(systemDisplayName, rows, "#708090")));
    }
    case BankKind::Ecg: {
      static const KeywordRow<const char*> rows[] = {
          {{u"正常", u"测量", u"电轴"}, "#5E8B95"}, {{u"心房", u"心室", u"肥厚"}, "#B86B77"},
          {{u"缺血", u"梗死"}, "#C05C54"},          {{u"心律失常"}, "#8F7E9B"},
          {{u"预激", u"其他"}, "#BA9368"},          {{u"电解质", u"心包"}, "#6B728E"}};
      return QColor(QLatin1String(byKeywords(systemDisplayName, rows, "#708090")));
    }
    case BankKind::Pathology: {
      const PathologyRow* row = pathologyRow(systemKey);
      return QColor(QLatin1String(row ? row->color : "#708090"));
    }
  }
  return {};
}

// The defaults for title and mode are the ones BankProgress itself sets, passed back in as
// fallbacks.
BankProgress BankProgress::fromJson(const Json& json) {
  requireObject(json);
  BankProgress p;
  p.title = readText(json, "title", p.title);
  if (const Json* ids = list(json, "questionIds")) {
    // The ids go through jsonValueText without readText's demand for a text.
    for (const Json& id : *ids) p.questionIds << base::jsonValueText(id);
  }
  p.currentIndex = integer(json, "currentIndex").value_or(0);
  p.mode = readText(json, "mode", p.mode);
  p.timestamp = integer(json, "timestamp").value_or(0);
  return p;
}

Json BankProgress::toJson() const {
  Json ids = Json::array();
  for (const QString& id : questionIds) ids.push_back(base::toStd(id));
  return Json{{"title", base::toStd(title)},
              {"questionIds", std::move(ids)},
              {"currentIndex", currentIndex},
              {"mode", base::toStd(mode)},
              {"timestamp", timestamp}};
}

QString studyModeText(BankKind kind, StudyMode mode) {
  // Indexed by the kind's value, so this order has to follow BankKind. A mode other than Quiz is
  // written as "browse".
  static const char* prefixes[] = {"EcgStudyMode.", "AtlasStudyMode.", "PathologyStudyMode."};
  return QLatin1String(prefixes[int(kind)]) + (mode == StudyMode::Quiz ? QLatin1String("quiz") : QLatin1String("browse"));
}

namespace {

// The catalog file read straight into the records in one pass, without a JSON tree: the file
// is large and the tree cost most of the load. It keeps the tree reader's rules; the rare
// documents it cannot follow exactly (a value of the wrong type, a record key given twice, an
// originalId that is a list or an object) are handed to the tree reader.
class CatalogReader {
 public:
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  explicit CatalogReader(BankKind kind) : kind_(kind), traits_(traitsOf(kind)) {}

  // Complete only when parsing ran to its end with needTree false; after giveUp it holds the part
  // read so far.
  std::vector<BankCategory> out;
  bool needTree = false;

  // The parser calls these for each value; true means go on and false stops the parse. Each one
  // adds the kind of value and leaves the decision to scalar().
  bool null() { return scalar(Null); }
  bool boolean(bool v) { return scalar(Other, v); }
  // v is passed on with its own type, so an originalId keeps the kind of number it was read as.
  bool number_integer(Json::number_integer_t v) { return scalar(Integer, v, double(v), qint64(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return scalar(Integer, v, double(v), qint64(v)); }
  bool number_float(Json::number_float_t v, const string_t&) { return scalar(Float, v, v); }
  // text_ points at the parser's own string and is set before scalar() reads it; it must not be
  // used after this call returns.
  bool string(string_t& v) {
    text_ = &v;
    return scalar(Text, v);
  }
  bool binary(binary_t&) { return scalar(Other); }

  bool start_object(std::size_t) { return open(true); }
  bool start_array(std::size_t) { return open(false); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  // Remembers the field that the next value belongs to. Inside a skipped value the keys are passed
  // over, as the stack still shows the record outside it.
  bool key(string_t& k) {
    if (skip_ > 0) return true;
    Frame& f = stack_.back();
    field_ = fieldOf(f.ctx, k);
    if (field_ != F::Unknown) {
      // One bit per field, so F must not outgrow the bits of an unsigned. Id has the value 11 and
      // uses bit 2048; a second "id" in the same record finds it set. Repeats cannot be handled
      // here, since a second "topics" would append to the first.
      const unsigned bit = 1u << unsigned(field_);
      if (f.seen & bit) return giveUp();
      f.seen |= bit;
    }
    return true;
  }

  // Throws instead of returning false, so a syntax fault is not mistaken for a document given up
  // on.
  bool parse_error(std::size_t, const std::string&, const Json::exception& e) {
    throw BankReadError(std::string("not JSON: ") + e.what());
  }

 private:
  // Records and the lists holding them alternate on the stack, from Root, Systems and System down
  // to Options and Option, nine levels at the deepest.
  enum class Ctx { Root, Systems, System, Topics, Topic, Questions, Question, Options, Option };
  enum class F {
    Unknown, Systems, SystemKey, SystemDisplayName, Topics, TopicId, RawName, DisplayName, Folder, QuestionCount,
    Questions, Id, OriginalId, QuestionText, ImagePath, ImageFileName, FeatureName, CorrectAnswerText, Features,
    CaseRef, ReviewNote, Options, Label, OptionText
  };
  enum Kind { Null, Text, Integer, Float, Other };
  // seen belongs to one open record, so the same key is accepted again in the next one.
  struct Frame {
    Ctx ctx;
    unsigned seen = 0;
  };

  // The same key can mean different fields in different records, so the open record is part of the
  // lookup. An unlisted key becomes Unknown and its value is ignored.
  F fieldOf(Ctx ctx, const string_t& k) const {
    switch (ctx) {
      case Ctx::Root:
        return k == "systems" ? F::Systems : F::Unknown;
      case Ctx::System:
        if (k == "systemKey") return F::SystemKey;
        if (k == "systemDisplayName") return F::SystemDisplayName;
        if (k == "topics") return F::Topics;
        return F::Unknown;
      case Ctx::Topic:
        if (k == "topicId") return F::TopicId;
        if (k == "rawName") return F::RawName;
        if (k == "displayName") return F::DisplayName;
        if (k == "folder") return F::Folder;
        if (k == "questionCount") return F::QuestionCount;
        if (k == "questions") return F::Questions;
        return F::Unknown;
      case Ctx::Question:
        if (k == "id") return F::Id;
        if (k == "originalId") return F::OriginalId;
        if (k == "question") return F::QuestionText;
        if (k == "imagePath") return F::ImagePath;
        if (k == "imageFileName") return F::ImageFileName;
        if (k == "featureName") return F::FeatureName;
        if (k == "correctAnswerText") return F::CorrectAnswerText;
        if (k == "options") return F::Options;
        // For a bank without these fields the keys count as Unknown and their values are not
        // checked, just as in BankQuestion::fromJson.
        if (traits_.questionHasFeatures) {
          if (k == "features") return F::Features;
          if (k == "caseRef") return F::CaseRef;
          if (k == "reviewNote") return F::ReviewNote;
        }
        return F::Unknown;
      case Ctx::Option:
        if (k == "label") return F::Label;
        if (k == "text") return F::OptionText;
        return F::Unknown;
      default:
        return F::Unknown;
    }
  }

  static bool isList(F f) { return f == F::Systems || f == F::Topics || f == F::Questions || f == F::Options; }
  // A wrong value, or a document this reader cannot follow: the tree reader reads it, and gives
  // the error or the JSON fault found later in the file.
  bool giveUp() {
    needTree = true;
    return false;
  }
  // The open record is the last element at its level, so these three need that record to exist.
  // They look it up afresh on each call because adding an element may move the others.
  BankCategory& system() { return out.back(); }
  BankTopic& topic() { return system().topics.back(); }
  BankQuestion& question() { return topic().questions.back(); }

  // Null for fields that are not plain texts; scalar() deals with those before it uses the
  // pointer. Write through it at once, as the next added record may move the target.
  QString* textTarget(F f) {
    switch (f) {
      case F::SystemKey: return &system().systemKey;
      case F::SystemDisplayName: return &system().systemDisplayName;
      case F::TopicId: return &topic().topicId;
      case F::RawName: return &topic().rawName;
      case F::DisplayName: return &topic().displayName;
      case F::Folder: return &topic().folder;
      case F::Id: return &question().id;
      case F::QuestionText: return &question().question;
      case F::ImagePath: return &question().imagePath;
      case F::ImageFileName: return &question().imageFileName;
      case F::FeatureName: return &question().featureName;
      case F::CorrectAnswerText: return &question().correctAnswerText;
      case F::Features: return &question().features;
      case F::Label: return &question().options.back().label;
      case F::OptionText: return &question().options.back().text;
      default: return nullptr;
    }
  }

  // `value` is the JSON value as read; it becomes a copy only for the originalId.
  template <typename Value = std::nullptr_t>
  bool scalar(Kind kind, const Value& value = nullptr, double d = 0, qint64 i = 0) {
    if (skip_ > 0) return true;
    // A lone value at the top level is no catalog; the tree reader words the error.
    if (stack_.empty()) return giveUp();
    const Ctx ctx = stack_.back().ctx;
    // The record lists hold objects only. This test comes before the one for null, so a null
    // element is given up on too instead of being skipped.
    if (ctx == Ctx::Systems || ctx == Ctx::Topics || ctx == Ctx::Questions || ctx == Ctx::Options)
      return giveUp();
    const F f = field_;
    if (f == F::Unknown || kind == Null) return true;  // null counts as absent
    if (f == F::OriginalId) {
      question().originalId = Json(value);
      return true;
    }
    if (f == F::QuestionCount) {
      if (kind == Integer) {
        questionCount_ = i;
        return true;
      }
      // The same rule as integer(): 12.0 counts as 12, and 12.5 goes to the tree reader, which
      // throws.
      if (kind == Float && std::isfinite(d) && std::floor(d) == d) {
        questionCount_ = static_cast<qint64>(d);
        return true;
      }
      return giveUp();
    }
    if (kind != Text || isList(f)) return giveUp();
    // Must follow the type check above, so that a folder of the wrong type is refused in all
    // banks.
    if (f == F::Folder && !traits_.topicHasFolder) return true;  // checked, not kept
    if (f == F::CaseRef) question().caseRef = base::toQt(*text_);
    else if (f == F::ReviewNote) question().reviewNote = base::toQt(*text_);
    else if (repeats(f)) *textTarget(f) = shared(*text_);
    else *textTarget(f) = base::toQt(*text_);
    return true;
  }

  // Fields whose texts recur across questions (option labels, answers, diagnoses): each
  // distinct text is converted once and its QString shared, which saves a conversion, an
  // allocation and later a free for most of them.
  static bool repeats(F f) {
    return f == F::Label || f == F::OptionText || f == F::FeatureName || f == F::CorrectAnswerText ||
           f == F::Features || f == F::QuestionText || f == F::SystemDisplayName;
  }
  // The limit counts UTF-8 bytes, so 96 is about 32 Chinese characters of three bytes each. Once
  // 4096 texts are kept, new ones are still converted but no longer stored, which bounds the map.
  // Copies of a QString share their data until one is changed.
  QString shared(const string_t& text) {
    constexpr size_t kLongest = 96;  // longer texts rarely recur
    constexpr size_t kMostKept = 4096;
    if (text.size() > kLongest) return base::toQt(text);
    if (const auto it = sharedTexts_.find(text); it != sharedTexts_.end()) return it->second;
    QString made = base::toQt(text);
    if (sharedTexts_.size() < kMostKept) sharedTexts_.emplace(text, made);
    return made;
  }

  // Handles the start of an object or array in four cases: inside a skipped value, at the top
  // level, as an element of a record list, or as the value of a key. The frame pushed here is
  // taken off again by close().
  bool open(bool object) {
    if (skip_ > 0) {
      ++skip_;
      return true;
    }
    if (stack_.empty()) {
      if (!object) return giveUp();
      stack_.push_back({Ctx::Root});
      return true;
    }
    const Ctx ctx = stack_.back().ctx;
    // An element of one of the record lists.
    if (ctx == Ctx::Systems || ctx == Ctx::Topics || ctx == Ctx::Questions || ctx == Ctx::Options) {
      if (!object) return giveUp();
      switch (ctx) {
        case Ctx::Systems:
          // The record is added before its keys arrive, so that system(), topic() and question()
          // find it as the last element.
          out.emplace_back().kind = kind_;
          stack_.push_back({Ctx::System});
          break;
        case Ctx::Topics:
          system().topics.emplace_back();
          // Clears the count of the topic before; otherwise a topic without questionCount would
          // inherit it.
          questionCount_.reset();
          stack_.push_back({Ctx::Topic});
          break;
        case Ctx::Questions: {
          BankQuestion& q = topic().questions.emplace_back();
          q.kind = kind_;
          // Set before the keys are read, so that a missing or null "question" leaves the default
          // in place.
          q.question = traits_.defaultQuestion;
          stack_.push_back({Ctx::Question});
          break;
        }
        default:
          question().options.emplace_back();
          stack_.push_back({Ctx::Option});
          break;
      }
      return true;
    }
    // A member's value.
    const F f = field_;
    if (f == F::Unknown) {
      // Skipped values put nothing on the stack and only count depth. For {"y": [1]} under an
      // unknown key skip_ goes to 1 and 2, then back to 1 and 0, after which reading resumes.
      skip_ = 1;
      return true;
    }
    if (f == F::OriginalId) return giveUp();
    // Refuses an object where a list belongs, and an object or array where a text or number
    // belongs.
    if (!isList(f) || object) return giveUp();
    switch (f) {
      case F::Systems: stack_.push_back({Ctx::Systems}); break;
      case F::Topics: stack_.push_back({Ctx::Topics}); break;
      case F::Questions: stack_.push_back({Ctx::Questions}); break;
      default: stack_.push_back({Ctx::Options}); break;
    }
    return true;
  }

  bool close() {
    if (skip_ > 0) {
      --skip_;
      return true;
    }
    const Ctx ctx = stack_.back().ctx;
    stack_.pop_back();
    // Done at the close because questionCount may stand before or after the questions. The frame
    // is already popped, but topic() looks in out, where this topic is still the last; three
    // questions and no stated count give 3.
    if (ctx == Ctx::Topic) topic().questionCount = questionCount_.value_or(qint64(topic().questions.size()));
    return true;
  }

  BankKind kind_;
  const BankTraits& traits_;
  std::vector<Frame> stack_;
  // Holds the last key read. It is stale after a nested value closes, which does no harm because
  // the next value of a record comes after a new key.
  F field_ = F::Unknown;
  int skip_ = 0;  // depth inside a value nobody reads
  const string_t* text_ = nullptr;
  std::optional<qint64> questionCount_;  // of the open topic
  std::unordered_map<std::string, QString> sharedTexts_;
};

// The tree reader, for the documents the one-pass reader hands over.
std::vector<BankCategory> readCatalogTree(BankKind kind, const QByteArray& utf8) {
  // Unlike the streaming reader, this holds the whole document as a tree while the records are
  // built. A missing or null "systems" gives an empty catalog, not an error.
  base::JsonFault fault;
  std::optional<Json> read =
      base::parseJsonReporting(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())), &fault);
  if (!read) throw BankReadError("not JSON: " + fault.what);
  const Json& root = *read;
  if (!root.is_object()) throw BankReadError("the top level is not an object");
  std::vector<BankCategory> out;
  if (const Json* systems = list(root, "systems")) {
    out.reserve(systems->size());
    for (const Json& s : *systems) out.push_back(BankCategory::fromJson(kind, s));
  }
  return out;
}

}  // namespace

// Tries the quick parser first and nlohmann's parser when the quick one is unsure. Both drive the
// same reader class, and with either one needTree sends the bytes to the tree reader.
std::vector<BankCategory> readCatalogJson(BankKind kind, const QByteArray& utf8) {
  {
    // The braces end this reader's life when the quick parser is unsure: it may be partly filled,
    // so the second pass starts with a new one.
    CatalogReader reader(kind);
    const base::QuickSax quick = base::quickSaxParse(utf8.constBegin(), utf8.constEnd(), reader);
    if (quick != base::QuickSax::unsure) {
      // Has to be asked before out is used, because giving up leaves a partial catalog there.
      if (reader.needTree) return readCatalogTree(kind, utf8);
      // The explicit move is needed: a member of a local object is not moved from by itself on
      // return, and the whole catalog would be copied.
      return std::move(reader.out);
    }
  }
  // Read afresh by nlohmann's parser, which also words the fault of a text that is no JSON.
  CatalogReader reader(kind);
  // The returned bool can be ignored: a syntax fault throws from parse_error, and when the reader
  // stops the parse itself it has set needTree.
  Json::sax_parse(utf8.begin(), utf8.end(), &reader);
  if (reader.needTree) return readCatalogTree(kind, utf8);
  return std::move(reader.out);
}

}  // namespace hz::banks
