/*
 * Finds a memory aid for a piece of text, looking first in a built-in library and then in the
 * current account's own list. The library is parsed from a file on first use and cached until
 * acceptDownloadedLibrary() replaces the synced copy and drops the cache. The account's list is
 * not cached: each operation decodes it from the preference store, and each change writes the
 * whole list back. Structural errors travel as exceptions from the parsing helpers; for library
 * files they turn into a fallback or a false result, for the account's list they reach the caller.
 */
#include "mindmap/settings/qelt_mnemonic.h"

#include "base/atomic_file.h"
#include "base/json.h"
#include "platform/preference_store.h"

#include <QFile>

#include <stdexcept>

namespace hz::mindmap {

using base::Json;

namespace {

// Missing, null and non-string values all throw; an empty string passes. Callers with an optional
// field test for the key first.
QString text(const Json& obj, const char* key) {
  const auto it = obj.find(key);
  if (it == obj.end() || !it->is_string()) throw std::runtime_error(std::string("mnemonic without text ") + key);
  return QString::fromStdString(it->get<std::string>());
}

// A missing or null list is empty, but a single item that is not a string rejects the whole list.
QStringList stringList(const Json& obj, const char* key) {
  QStringList out;
  const auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return out;
  if (!it->is_array()) throw std::runtime_error(std::string("not a list: ") + key);
  for (const auto& item : *it) {
    if (!item.is_string()) throw std::runtime_error(std::string("not a text in ") + key);
    out << QString::fromStdString(item.get<std::string>());
  }
  return out;
}

// Substring test, case-sensitive; both callers lower-case their text beforehand.
bool containsAny(const QString& s, std::initializer_list<const char16_t*> words) {
  for (const char16_t* w : words) {
    if (s.contains(QString::fromUtf16(w))) return true;
  }
  return false;
}

// The kind of a built-in entry that names none, from its words.
QString guessType(const QString& keyword, const QString& mnemonic, const QString& category) {
  // The first matching group wins, so the order of the tests decides mixed texts: "日常联想" holds a
  // story word and an association word and becomes "association". With no match the answer is
  // "jingle".
  const QString all = (keyword + QLatin1Char(' ') + mnemonic + QLatin1Char(' ') + category).toLower();
  if (containsAny(all, {u"谐音", u"读音", u"音似"})) return QStringLiteral("homophone");
  if (containsAny(all, {u"联想", u"想象", u"画面", u"想到"})) return QStringLiteral("association");
  if (containsAny(all, {u"关键字", u"首字", u"字头", u"口诀字"})) return QStringLiteral("keyword");
  if (containsAny(all, {u"故事", u"情境", u"情景", u"病房", u"日常"})) return QStringLiteral("story");
  return QStringLiteral("jingle");
}

// nullopt means unreadable, not JSON or badly structured, and makes builtInMnemonics() try its
// next source. A well-formed library without entries is a success with an empty list.
std::optional<std::vector<QeltMnemonic>> parseFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  const auto json = base::parseJson(f.readAll());
  if (!json) return std::nullopt;
  try {
    return parseMnemonicLibraries(*json);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

// The English words must match whole after trimming and lower-casing, the Chinese ones may be part
// of a longer text: " Story " and "情境故事" give story, "storyline" gives jingle.
MnemonicCategoryType mnemonicCategoryFromString(const QString& word) {
  const QString w = word.trimmed().toLower();
  if (w.isEmpty()) return MnemonicCategoryType::jingle;
  if (w == QLatin1String("homophone") || containsAny(w, {u"谐音"})) return MnemonicCategoryType::homophone;
  if (w == QLatin1String("association") || containsAny(w, {u"联想"})) return MnemonicCategoryType::association;
  if (w == QLatin1String("keyword") || containsAny(w, {u"关键字", u"首字"})) return MnemonicCategoryType::keyword;
  if (w == QLatin1String("story") || containsAny(w, {u"故事", u"情景", u"情境"})) return MnemonicCategoryType::story;
  return MnemonicCategoryType::jingle;
}

Json QeltMnemonic::toJson() const {
  // Started as an explicit array, so that a record without aliases is written with [] and not
  // null.
  Json aliasJson = Json::array();
  for (const QString& a : aliases) aliasJson.push_back(a.toStdString());
  Json j = Json::object();
  j["id"] = id.toStdString();
  j["keyword"] = keyword.toStdString();
  j["content"] = content.toStdString();
  j["specialty"] = specialty.toStdString();
  j["aliases"] = std::move(aliasJson);
  j["mnemonicType"] = mnemonicType.toStdString();
  return j;
}

QeltMnemonic QeltMnemonic::fromJson(const Json& json) {
  if (!json.is_object()) throw std::runtime_error("mnemonic is not an object");
  QeltMnemonic m;
  m.id = text(json, "id");
  m.keyword = text(json, "keyword");
  m.content = text(json, "content");
  m.specialty = text(json, "specialty");
  m.aliases = stringList(json, "aliases");
  // A record without this key keeps the member default "jingle"; a key that is present must hold a
  // string, or text() throws.
  if (json.contains("mnemonicType")) m.mnemonicType = text(json, "mnemonicType");
  return m;
}

bool QeltMnemonic::matches(const QString& t) const {
  if (t.contains(keyword)) return true;
  for (const QString& a : aliases) {
    // Every string contains the empty one, so without this test a blank alias would match any
    // text.
    if (!a.isEmpty() && t.contains(a)) return true;
  }
  return false;
}

// All or nothing: one structural error anywhere throws away the whole result. A missing or null
// "libraries" or "entries", by contrast, just contributes nothing.
std::vector<QeltMnemonic> parseMnemonicLibraries(const Json& json) {
  if (!json.is_object()) throw std::runtime_error("library is not an object");
  std::vector<QeltMnemonic> out;
  const auto libraries = json.find("libraries");
  if (libraries == json.end() || libraries->is_null()) return out;
  if (!libraries->is_array()) throw std::runtime_error("libraries is not a list");
  for (const Json& library : *libraries) {
    if (!library.is_object()) throw std::runtime_error("library entry is not an object");
    const QString specialty = library.contains("specialty") ? text(library, "specialty") : QStringLiteral("综合");
    const auto entries = library.find("entries");
    if (entries == library.end() || entries->is_null()) continue;
    if (!entries->is_array()) throw std::runtime_error("entries is not a list");
    for (const Json& entry : *entries) {
      if (!entry.is_object()) throw std::runtime_error("entry is not an object");
      const QString keyword = entry.contains("keyword") ? text(entry, "keyword") : QString();
      const QString mnemonic = entry.contains("mnemonic") ? text(entry, "mnemonic") : QString();
      // An entry without a keyword or mnemonic, or with an empty one, is skipped; one of a wrong
      // type has already thrown in text().
      if (keyword.isEmpty() || mnemonic.isEmpty()) continue;
      // Unlike keyword and mnemonic, a null category counts as absent.
      const QString category = entry.contains("category") && !entry["category"].is_null() ? text(entry, "category") : QString();
      QeltMnemonic m;
      // The id is derived from the content, so it is the same on each load. Specialty "药理学" with
      // keyword "阿托品化" gives "builtin_药理学_阿托品化"; two entries sharing both share the id.
      m.id = QStringLiteral("builtin_") + specialty + QLatin1Char('_') + keyword;
      m.keyword = keyword;
      // Category "谐音" and mnemonic "一大二红" become "[谐音] 一大二红"; without a category the mnemonic
      // stands alone.
      m.content = category.isEmpty() ? mnemonic : QLatin1Char('[') + category + QStringLiteral("] ") + mnemonic;
      m.specialty = specialty;
      m.aliases = stringList(entry, "aliases");
      // A given type is taken through jsonValueText(), not text(), so a non-string does not throw
      // in text(). Guessing is only for entries without the key.
      m.mnemonicType = entry.contains("mnemonicType") ? base::jsonValueText(entry["mnemonicType"])
                                                      : guessType(keyword, mnemonic, category);
      out.push_back(std::move(m));
    }
  }
  return out;
}

// The preference store is held by reference and must outlive the service. No file is read here.
QeltMnemonicService::QeltMnemonicService(platform::PreferenceStore& prefs, std::function<QString()> scope,
                                         QString appSupportDir, QString shippedLibraryPath)
    : prefs_(prefs), scope_(std::move(scope)), appSupportDir_(std::move(appSupportDir)),
      shippedPath_(std::move(shippedLibraryPath)) {}

QString QeltMnemonicService::syncedLibraryPath() const {
  return appSupportDir_ + QStringLiteral("/qelt_mnemonics_synced.json");
}

// scope_ is called each time, so after an account switch the next operation already works on the
// other list.
QString QeltMnemonicService::userListKey() const { return QStringLiteral("qelt_mnemonics_") + scope_(); }

const std::vector<QeltMnemonic>& QeltMnemonicService::builtInMnemonics() {
  // Synced copy, then shipped file, then an empty list, so the optional is filled whichever source
  // fails. The returned reference lasts until acceptDownloadedLibrary() resets the cache.
  if (!builtIn_) {
    builtIn_ = parseFile(syncedLibraryPath());
    if (!builtIn_) builtIn_ = parseFile(shippedPath_);
    if (!builtIn_) builtIn_.emplace();
    if (!syncStarted_) {
      // The flag outlives a cache reset, so the reload after an accepted download asks for no
      // second one. It is set even when no callback is present, so startBackgroundSync has to be
      // assigned before the first load.
      syncStarted_ = true;
      if (startBackgroundSync) startBackgroundSync();
    }
  }
  return *builtIn_;
}

bool QeltMnemonicService::acceptDownloadedLibrary(const QByteArray& body) {
  const auto json = base::parseJson(body);
  if (!json) return false;
  try {
    // Parsed only for its exceptions; the result is dropped. Checking before the write keeps a
    // malformed body from replacing a good synced copy.
    parseMnemonicLibraries(*json);
  } catch (const std::exception&) {
    return false;
  }
  if (!base::writeFileAtomic(syncedLibraryPath(), body)) return false;
  // Dropped only after the write succeeded, so the next builtInMnemonics() reads the new file; on
  // failure the cached list stays in use.
  builtIn_.reset();
  return true;
}

// An absent key gives an empty list. One record that does not decode throws for the whole list.
std::vector<QeltMnemonic> QeltMnemonicService::getAllMnemonics() const {
  std::vector<QeltMnemonic> out;
  for (const QString& s : prefs_.getStringList(userListKey()).value_or(QStringList())) {
    const auto json = base::parseJson(s);
    if (!json) throw std::runtime_error("a stored mnemonic is not JSON");
    out.push_back(QeltMnemonic::fromJson(*json));
  }
  return out;
}

namespace {

void storeList(platform::PreferenceStore& prefs, const QString& key, const std::vector<QeltMnemonic>& list) {
  QStringList out;
  // Each record becomes one JSON text in the string list, the form getAllMnemonics() decodes.
  for (const QeltMnemonic& m : list) out << QString::fromUtf8(QByteArray::fromStdString(m.toJson().dump()));
  if (!prefs.setStringList(key, out)) throw std::runtime_error("preference store write failed");
}

}  // namespace

void QeltMnemonicService::saveMnemonic(const QeltMnemonic& mnemonic) {
  // A list that does not decode throws here, before anything is written, so the stored records
  // stay as they are.
  std::vector<QeltMnemonic> list = getAllMnemonics();
  auto it = std::find_if(list.begin(), list.end(), [&](const QeltMnemonic& m) { return m.id == mnemonic.id; });
  if (it != list.end()) *it = mnemonic;
  else list.push_back(mnemonic);
  storeList(prefs_, userListKey(), list);
}

void QeltMnemonicService::deleteMnemonic(const QString& id) {
  std::vector<QeltMnemonic> list = getAllMnemonics();
  // An unknown id removes nothing, yet the list is still written back.
  std::erase_if(list, [&](const QeltMnemonic& m) { return m.id == id; });
  storeList(prefs_, userListKey(), list);
}

std::optional<QeltMnemonic> QeltMnemonicService::matchMnemonicForNode(const QString& nodeText) {
  const QString t = nodeText.trimmed();
  if (t.isEmpty()) return std::nullopt;
  // Built-in entries take precedence, and within a list the earliest match wins, not the longest
  // keyword. The account's list is decoded only when no built-in entry matches.
  for (const QeltMnemonic& m : builtInMnemonics()) {
    if (m.matches(t)) return m;
  }
  for (const QeltMnemonic& m : getAllMnemonics()) {
    if (m.matches(t)) return m;
  }
  return std::nullopt;
}

bool QeltMnemonicService::hasStoredList() const { return prefs_.containsKey(userListKey()); }

void QeltMnemonicService::loadMockData() {
  // Tests for records, not for the key, so a list the user has emptied is filled again.
  if (!getAllMnemonics().empty()) return;
  const auto make = [](const char16_t* id, const char16_t* keyword, const char16_t* specialty, const char16_t* type,
                       const char16_t* content) {
    QeltMnemonic m;
    m.id = QString::fromUtf16(id);
    m.keyword = QString::fromUtf16(keyword);
    m.specialty = QString::fromUtf16(specialty);
    m.mnemonicType = QString::fromUtf16(type);
    m.content = QString::fromUtf16(content);
    return m;
  };
  const QeltMnemonic samples[] = {
      make(u"mock_homophone_1", u"阿托品化", u"药理学", u"homophone",
           u"【谐音助记】一大二红三干四快五散大：一大(瞳孔扩大)、二红(面部潮红)、三干(口干皮肤干)、四快(心率加快)、五消失(肺部罗音消失)。"),
      make(u"mock_association_1", u"逍遥散", u"方剂学", u"association",
           u"【联想归家】“逍遥在外，终该当归”：臣药为当归，联想在外逍遥游历后归家，当归补血养肝，切中肝郁血虚之核心。"),
      make(u"mock_keyword_1", u"休克早期抢救", u"外科学", u"keyword",
           u"【首字关键法】“扩·酸·缩”三字诀：先快速扩容(补液)，后纠正酸中毒(纠酸)，再根据血压应用血管活性药(缩血管/升压)。"),
      make(u"mock_story_1", u"糖尿病酮症酸中毒", u"内科学", u"story",
           u"【情境故事】急诊夜班推入一名口吐“烂苹果味”的昏睡青年，多饮多尿暴饮可乐，呼吸深大如拉风箱(Kussmaul呼吸)——抓取特殊气味与呼吸形态。"),
      make(u"mock_jingle_1", u"门脉高压三联征", u"消化内科", u"jingle",
           u"【顺口溜】门脉高压三联征，脾大腹水侧支行；食管静脉曲张破，急救止血保生命。"),
  };
  // Each call rereads and rewrites the list. The five ids differ, so the samples are appended in
  // this order.
  for (const QeltMnemonic& m : samples) saveMnemonic(m);
}

}  // namespace hz::mindmap
