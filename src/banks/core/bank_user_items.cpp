/*
 * Keeps the pictures a user adds to a bank, from the stored records through to questions inside
 * the catalog. Adding an item copies the picture into the store's folder first and then writes its
 * record. Loading parses the records back, and merging turns each item into a question and places
 * it in a system and topic. The bank's traits choose between two storage forms: one string holding
 * a JSON array, cached after the first read, or a string list with one JSON text per entry, read
 * afresh each time. Reading also notes what did not decode, and writing relies on those notes, so
 * a list has to be read before it is rewritten.
 */
#include "banks/core/bank_user_items.h"

#include "banks/core/bank_paths.h"
#include "base/json.h"
#include "base/json_depth.h"
#include "base/log.h"
#include "platform/preference_store.h"
#include "platform/private_files.h"

#include <QDateTime>
#include <QDir>
#include <QSet>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <map>

namespace hz::banks {

using base::Json;

namespace {

// Treats a key holding null like a missing key, so both lead to the caller's default. The pointer
// refers into `obj` and is valid only while that object lives unchanged.
const Json* present(const Json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return nullptr;
  return &*it;
}

// The fallback covers only a missing or null value: a stored empty text stays empty. A number or
// any other type throws, which makes the caller reject the whole item.
QString textField(const Json& obj, const char* key, const QString& fallback) {
  const Json* v = present(obj, key);
  if (!v) return fallback;
  if (!v->is_string()) throw BankReadError(std::string("\"") + key + "\" is not a text");
  return base::toQt(v->get<std::string>());
}

QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

qint64 systemNow() { return QDateTime::currentMSecsSinceEpoch(); }

// Looks only at the file name, so a dot in a folder name does not count. "scan.tar.gz" gives ".gz"
// and "scan" gives the fallback, which is used as it stands and so has to bring its own dot.
QString extensionOf(const QString& file, const QString& fallback) {
  const QString name = QFileInfo(file).fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot >= 0 ? name.mid(dot) : fallback;
}

BankTopic topicOf(const QString& id, const QString& name, std::vector<BankQuestion> questions) {
  BankTopic t;
  t.topicId = id;
  t.rawName = name;
  t.displayName = name;
  // The count has to be taken before the next line moves the questions away.
  t.questionCount = qint64(questions.size());
  t.questions = std::move(questions);
  return t;
}

// Places items by names instead of keys. Systems with one display name work on one shared topic
// list, supplied by the first of them, so an item added under that name appears in each of them.
std::vector<BankCategory> mergeByDisplayName(std::vector<BankCategory> systems, const std::vector<UserItem>& items) {
  // Topic lists by the index of the first system of each display name.
  std::vector<size_t> listOf(systems.size());
  std::vector<std::vector<BankTopic>> lists;
  std::map<QString, size_t> byName;
  for (size_t i = 0; i < systems.size(); ++i) {
    // The new entry's value is the index of the slot that the next line fills. If the name is
    // already known, emplace changes nothing and `it` gives the earlier slot.
    auto [it, fresh] = byName.emplace(systems[i].systemDisplayName, lists.size());
    if (fresh) lists.push_back(std::move(systems[i].topics));
    listOf[i] = it->second;
  }
  if (systems.empty() && !items.empty()) {
    // A bank without systems still shows the user's items.
    BankCategory c;
    c.kind = BankKind::Atlas;
    c.systemKey = kUncategorizedKey;
    c.systemDisplayName = kUncategorizedName;
    systems.push_back(std::move(c));
    // The made system is not entered in `byName`. Items reach it through the `listOf[0]` fallback
    // below, whatever system name they carry.
    listOf.push_back(lists.size());
    lists.emplace_back();
  }
  for (const UserItem& item : items) {
    auto named = byName.find(item.systemDisplayName);
    // An item whose system name is unknown goes to the list of the first system. `listOf[0]`
    // exists here because an empty bank was given a system above.
    std::vector<BankTopic>& topics = lists[named == byName.end() ? listOf[0] : named->second];
    BankQuestion q = item.toQuestion();
    // A match in either direction counts: an item topic "fracture" fits a topic "rib fracture",
    // and the reverse fits too. The first fitting topic in list order wins.
    auto found = std::find_if(topics.begin(), topics.end(), [&](const BankTopic& t) {
      return t.displayName.contains(item.topicName) || item.topicName.contains(t.displayName);
    });
    // A topic made earlier in this loop is already found by its display name, which contains the
    // item's topic name. The search by id catches a topic whose id fits although its name does
    // not.
    if (found == topics.end()) {
      const QString customId = QStringLiteral("custom_topic_") + item.topicName;
      found = std::find_if(topics.begin(), topics.end(), [&](const BankTopic& t) { return t.topicId == customId; });
    }
    if (found != topics.end()) {
      // Each item goes to the front, so when two items land in one topic, the one later in `items`
      // ends up first.
      found->questions.insert(found->questions.begin(), std::move(q));
      found->questionCount = qint64(found->questions.size());
    } else {
      BankTopic t = topicOf(QStringLiteral("custom_topic_") + item.topicName, item.topicName, {std::move(q)});
      // Only the display name is decorated; `rawName` keeps the plain topic name.
      t.displayName = QStringLiteral("✨ %1 (自定义归档)").arg(item.topicName);
      t.folder = QStringLiteral("custom");
      topics.insert(topics.begin(), std::move(t));
    }
  }
  // Systems of one display name share the list: the last of them takes it, the others copy.
  std::vector<int> uses(lists.size());
  for (size_t i = 0; i < systems.size(); ++i) ++uses[listOf[i]];
  std::vector<BankCategory> out;
  out.reserve(systems.size());
  for (size_t i = 0; i < systems.size(); ++i) {
    BankCategory c;
    c.kind = systems[i].kind;
    c.systemKey = systems[i].systemKey;
    c.systemDisplayName = systems[i].systemDisplayName;
    // With lists 0, 1, 0 the first system copies list 0, and the third, at count zero, moves it.
    // Moving any earlier would leave the third system without topics.
    if (--uses[listOf[i]] == 0) c.topics = std::move(lists[listOf[i]]);
    else c.topics = lists[listOf[i]];
    out.push_back(std::move(c));
  }
  return out;
}

// Topic names in order of first place, with their questions.
struct NamedLists {
  // The map sorts by name, so the order in which names first appeared has to be kept separately.
  std::vector<QString> order;
  std::map<QString, std::vector<BankQuestion>> questions;
  // Creates the list on first use and records the name once. The reference stays valid while other
  // names are added, because std::map does not relocate its values.
  std::vector<BankQuestion>& at(const QString& name) {
    auto it = questions.find(name);
    if (it == questions.end()) {
      order.push_back(name);
      it = questions.emplace(name, std::vector<BankQuestion>{}).first;
    }
    return it->second;
  }
};

// Places items by system key. Systems without items pass through untouched. A system with items is
// rebuilt, its topics keyed by display name and given new ids, and `append` decides both the id
// form and the end at which items join.
std::vector<BankCategory> mergeByKey(BankKind kind, std::vector<BankCategory> systems, const std::vector<UserItem>& items,
                                     bool append) {
  // Collected before the loop below moves systems out, since their keys cannot be relied on
  // afterwards.
  QSet<QString> knownKeys;
  for (const BankCategory& s : systems) knownKeys.insert(s.systemKey);
  std::vector<QString> keyOrder;
  // Holds pointers into `items`, which must stay unchanged until the merge is done. `keyOrder`
  // remembers which key came first, as the map sorts them.
  std::map<QString, std::vector<const UserItem*>> groups;
  for (const UserItem& item : items) {
    auto [it, fresh] = groups.try_emplace(item.systemKey);
    if (fresh) keyOrder.push_back(item.systemKey);
    it->second.push_back(&item);
  }
  // For key "chest" and name "Other" this gives "topic_chest_Other" when appending and
  // "topic_custom_Other" when prepending. The second form leaves out the key, so it can repeat
  // across systems.
  auto topicId = [&](const QString& key, const QString& name) {
    return append ? QString(QStringLiteral("topic_") + key + QLatin1Char('_') + name)
                  : QString(QStringLiteral("topic_custom_") + name);
  };
  std::vector<BankCategory> out;
  out.reserve(systems.size());
  for (BankCategory& system : systems) {
    auto group = groups.find(system.systemKey);
    if (group == groups.end()) {
      out.push_back(std::move(system));
      continue;
    }
    NamedLists lists;
    for (BankTopic& t : system.topics) lists.at(t.displayName) = std::move(t.questions);
    for (const UserItem* item : group->second) {
      auto& list = lists.at(item->topicName);
      // With items A, B and an existing question Q, appending gives Q, A, B and prepending gives
      // B, A, Q.
      if (append) list.push_back(item->toQuestion());
      else list.insert(list.begin(), item->toQuestion());
    }
    BankCategory c;
    c.kind = kind;
    c.systemKey = system.systemKey;
    c.systemDisplayName = system.systemDisplayName;
    for (const QString& name : lists.order)
      c.topics.push_back(topicOf(topicId(system.systemKey, name), name, std::move(lists.questions[name])));
    out.push_back(std::move(c));
  }
  // A chapter the bank does not have is made for its items: a user's item is never left out.
  for (const QString& key : keyOrder) {
    if (knownKeys.contains(key)) continue;
    // The group has at least one item, because a key enters `keyOrder` only together with an item.
    // That makes `front()` below valid.
    const auto& group = groups[key];
    NamedLists lists;
    for (const UserItem* item : group) {
      auto& list = lists.at(item->topicName);
      if (append) list.push_back(item->toQuestion());
      else list.insert(list.begin(), item->toQuestion());
    }
    BankCategory c;
    c.kind = kind;
    // A key of blanks alone becomes the uncategorized key, while the topic ids below are still
    // built from the key as stored.
    c.systemKey = key.trimmed().isEmpty() ? kUncategorizedKey : key;
    c.systemDisplayName = group.front()->systemDisplayName.trimmed();
    if (c.systemDisplayName.isEmpty()) c.systemDisplayName = kUncategorizedName;
    for (const QString& name : lists.order)
      c.topics.push_back(topicOf(topicId(key, name), name, std::move(lists.questions[name])));
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace

UserItem UserItem::fromJson(BankKind kind, const Json& json, qint64 nowMs) {
  if (!json.is_object()) throw BankReadError("an item is not an object");
  const BankTraits& t = traitsOf(kind);
  UserItem item;
  item.kind = kind;
  item.id = textField(json, "id", {});
  // Only a missing or null id gets a new one; a stored empty id stays empty. The new id is not
  // saved here, so an entry without an id gets another one at each parse until the list is
  // rewritten.
  if (!present(json, "id")) item.id = newUuid();
  item.localImagePath = textField(json, "localImagePath", {});
  item.originalFileName = textField(json, "originalFileName", {});
  item.systemKey = textField(json, "systemKey", t.itemDefaultSystemKey);
  item.systemDisplayName = textField(json, "systemDisplayName", t.itemDefaultSystemName);
  item.topicName = textField(json, "topicName", t.itemDefaultTopic);
  item.diseaseDiagnosis = textField(json, "diseaseDiagnosis", t.itemDefaultDiagnosis);
  item.featureName = textField(json, "featureName", {});
  item.question = textField(json, "question", t.itemDefaultQuestion);
  // Without options the list stays empty, which toQuestion() takes as the sign to build the bank's
  // default choices.
  if (const Json* options = present(json, "options")) {
    if (!options->is_array()) throw BankReadError("\"options\" is not a list");
    for (const Json& o : *options) item.options.push_back(BankOption::fromJson(o));
  }
  item.clinicalAnalysis = textField(json, "clinicalAnalysis", {});
  item.userNotes = textField(json, "userNotes", {});
  item.createdAt = nowMs;
  if (const Json* created = present(json, "createdAt")) {
    // A number written with a fraction, such as 5.0, is not an integer to the JSON library and is
    // refused.
    if (!created->is_number_integer()) throw BankReadError("\"createdAt\" is not an integer");
    item.createdAt = created->get<qint64>();
  }
  return item;
}

// Writes empty texts too, so they come back empty instead of turning into defaults. The keys must
// match those in fromJson(). The bank kind is not written; the reading store supplies it.
Json UserItem::toJson() const {
  Json options = Json::array();
  for (const BankOption& o : this->options) options.push_back(o.toJson());
  return Json{{"id", base::toStd(id)},
              {"localImagePath", base::toStd(localImagePath)},
              {"originalFileName", base::toStd(originalFileName)},
              {"systemKey", base::toStd(systemKey)},
              {"systemDisplayName", base::toStd(systemDisplayName)},
              {"topicName", base::toStd(topicName)},
              {"diseaseDiagnosis", base::toStd(diseaseDiagnosis)},
              {"featureName", base::toStd(featureName)},
              {"question", base::toStd(question)},
              {"options", std::move(options)},
              {"clinicalAnalysis", base::toStd(clinicalAnalysis)},
              {"userNotes", base::toStd(userNotes)},
              {"createdAt", createdAt}};
}

// The diagnosis serves as the correct answer and, unless empty, as the feature name as well. An
// item without options of its own gets the diagnosis as choice A and the bank's default texts from
// B on.
BankQuestion UserItem::toQuestion() const {
  BankQuestion q;
  q.kind = kind;
  q.id = id;
  q.originalId = Json(base::toStd(id));
  q.question = question;
  q.imagePath = localImagePath;
  q.imageFileName = originalFileName;
  q.featureName = diseaseDiagnosis.isEmpty() ? featureName : diseaseDiagnosis;
  q.correctAnswerText = diseaseDiagnosis;
  if (traitsOf(kind).questionHasFeatures) q.features = featureName;
  if (!options.empty()) {
    q.options = options;
  } else {
    q.options.push_back({QStringLiteral("A"), diseaseDiagnosis});
    // With two default texts the labels run A for the diagnosis, then B and C.
    char16_t label = u'B';
    for (const QString& text : traitsOf(kind).itemDefaultOptionsAfterDiagnosis)
      q.options.push_back({QString(QChar(label++)), text});
  }
  return q;
}

std::vector<BankCategory> mergeUserItems(BankKind kind, std::vector<BankCategory> systems,
                                         const std::vector<UserItem>& items) {
  // Without items the systems return exactly as given, so neither the sharing by name nor the
  // rebuilding of topics takes place.
  if (items.empty()) return systems;
  switch (traitsOf(kind).mergeStyle) {
    case MergeStyle::ByDisplayName: return mergeByDisplayName(std::move(systems), items);
    case MergeStyle::ByKeyPrepending: return mergeByKey(kind, std::move(systems), items, false);
    case MergeStyle::ByKeyAppending: return mergeByKey(kind, std::move(systems), items, true);
  }
  return systems;
}

// An empty `now` is replaced by the system clock, so the other methods can call `now_` without
// checking it.
UserItemStore::UserItemStore(BankKind kind, platform::PreferenceStore& prefs, QString folder,
                             std::function<qint64()> now)
    : kind_(kind), prefs_(prefs), folder_(std::move(folder)), now_(now ? std::move(now) : systemNow) {}

// The two forms differ in how far a bad record reaches. In the one-string form a single bad item
// voids the whole list; in the string-list form only that entry is set aside.
std::vector<UserItem> UserItemStore::readList() {
  const BankTraits& t = traitsOf(kind_);
  std::vector<UserItem> items;
  if (t.userItemsAsOneString) {
    const QString text = prefs_.getString(t.userItemsKey).value_or(QString());
    // A missing value and an empty one both mean no items and do not count as unreadable.
    if (text.isEmpty()) return items;
    try {
      const std::string utf8 = text.toStdString();
      base::JsonFault fault;
      std::optional<Json> read = base::parseJsonReporting(utf8, &fault);
      if (!read) throw BankReadError(fault.what);
      const Json array = std::move(*read);
      if (array.is_null()) return items;
      if (!array.is_array()) throw BankReadError("the stored value is not a list");
      for (const Json& j : array) items.push_back(UserItem::fromJson(kind_, j, now_()));
    } catch (const std::exception& e) {
      base::logLine(t.userStoreTag + QStringLiteral(" 解析用户自定义影像切片失败: ") + QString::fromUtf8(e.what()));
      // Tells writeList() to keep the old value before it is overwritten. The list is cleared
      // because items ahead of the bad one may already be in it: if the third of three fails, none
      // is returned.
      unreadable_ = true;
      items.clear();
    }
    return items;
  }
  // Each read collects these anew; without the reset, every read would add the same entries again
  // and the next write would store them twice.
  undecodedEntries_.clear();
  for (const QString& entry : prefs_.getStringList(t.userItemsKey).value_or(QStringList())) {
    try {
      std::optional<Json> read = base::parseJson(entry);
      if (!read) throw BankReadError("not JSON, or nested too deep");
      const Json json = std::move(*read);
      items.push_back(UserItem::fromJson(kind_, json, now_()));
    } catch (const std::exception&) {
      undecodedEntries_ << entry;  // skipped, but not dropped by a later rewrite
    }
  }
  return items;
}

std::vector<UserItem> UserItemStore::loadItems() {
  if (traitsOf(kind_).userItemsAsOneString) {
    // The list is held even when it came back empty after a failed read, so the stored value is
    // not parsed again by this object.
    if (!held_) held_ = readList();
    return *held_;
  }
  std::vector<UserItem> items = readList();
  // The sort is stable, so items of the same millisecond keep their stored order. Only the
  // returned copy is sorted, not the stored list.
  std::stable_sort(items.begin(), items.end(),
                   [](const UserItem& a, const UserItem& b) { return a.createdAt > b.createdAt; });
  return items;
}

bool UserItemStore::writeList(const std::vector<UserItem>& items) {
  const BankTraits& t = traitsOf(kind_);
  if (t.userItemsAsOneString) {
    if (unreadable_) {
      // Keep the value that did not read beside the new one instead of losing it.
      if (auto old = prefs_.getString(t.userItemsKey)) prefs_.setString(t.userItemsKey + QStringLiteral(".unreadable"), *old);
      unreadable_ = false;
    }
    Json array = Json::array();
    for (const UserItem& item : items) array.push_back(item.toJson());
    return prefs_.setString(t.userItemsKey, base::dumpJsonText(array));
  }
  // Entries that did not decode are written first and unchanged, followed by the items. They come
  // from the latest readList(), so `items` has to stem from that same read.
  QStringList entries = undecodedEntries_;
  for (const UserItem& item : items) entries << base::dumpJsonText(item.toJson());
  return prefs_.setStringList(t.userItemsKey, entries);
}

// The record is written only after the copy succeeded, so a failed copy stores nothing.
UserItem UserItemStore::addItem(const UserItemFields& fields, const QString& pickedFile) {
  const BankTraits& t = traitsOf(kind_);
  platform::ensurePrivateDir(folder_);
  const QString uuid = newUuid();
  const QString name = t.userFilePrefix + (t.userFileShortUuid ? uuid.left(8) : uuid) +
                       extensionOf(pickedFile, t.userDefaultExtension);
  const QString target = QDir(folder_).filePath(name);
  QFile in(pickedFile);
  if (!in.open(QIODevice::ReadOnly)) throw std::runtime_error(QString(QStringLiteral("无法读取图片: ") + in.errorString()).toStdString());
  const QByteArray bytes = in.readAll();
  QFile out(target);
  if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || out.write(bytes) != bytes.size() || !out.flush()) {
    // Taken before remove(), which can reset the file's error text.
    const QString error = out.errorString();
    out.remove();
    throw std::runtime_error(QString(QStringLiteral("无法保存图片副本: ") + error).toStdString());
  }
  out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  out.close();

  UserItem item;
  item.kind = kind_;
  // The id carries the full UUID even when the file name uses only its first eight characters.
  item.id = t.userIdPrefix + uuid;
  item.localImagePath = target;
  // For the atlas this is the name of the file the user picked; the other banks record the name of
  // the copy.
  item.originalFileName = kind_ == BankKind::Atlas ? QFileInfo(pickedFile).fileName() : name;
  item.systemKey = fields.systemKey;
  item.systemDisplayName = fields.systemDisplayName;
  item.topicName = fields.topicName;
  item.diseaseDiagnosis = fields.diseaseDiagnosis;
  item.featureName = fields.featureName;
  item.question = fields.question;
  item.options = fields.options;
  item.clinicalAnalysis = fields.clinicalAnalysis;
  item.userNotes = fields.userNotes;
  item.createdAt = now_();

  bool written = false;
  if (t.userItemsAsOneString) {
    std::vector<UserItem> items = loadItems();
    items.insert(items.begin(), item);
    written = writeList(items);
    // The held list changes only once the write succeeded, so after a failed add it still matches
    // what loadItems() gave before.
    if (written) held_ = std::move(items);
  } else {
    // loadItems() would return the sorted list and the write would then save that order.
    // readList() also refreshes the undecoded entries that writeList() puts back.
    std::vector<UserItem> items = readList();  // stored order; the new one goes last
    items.push_back(item);
    written = writeList(items);
  }
  if (!written) throw std::runtime_error("无法保存切片记录");
  return item;
}

// The path comes from the stored record and may point outside the store's folder; such a file is
// left alone and a line is logged. An empty path or a file already gone is no error.
void UserItemStore::deleteCopy(const QString& path) const {
  if (path.isEmpty()) return;
  if (!isInsideFolder(folder_, path)) {
    base::logLine(traitsOf(kind_).userStoreTag + QStringLiteral(" 跳过删除文件夹外的图片"));
    return;
  }
  if (QFileInfo(path).isFile()) QFile::remove(path);
}

bool UserItemStore::deleteItem(const QString& id) {
  const BankTraits& t = traitsOf(kind_);
  if (t.userItemsAsOneString) {
    std::vector<UserItem> items = loadItems();
    auto it = std::find_if(items.begin(), items.end(), [&](const UserItem& i) { return i.id == id; });
    if (it == items.end()) return false;
    // Copied first, because erase() invalidates the iterator.
    const QString path = it->localImagePath;
    items.erase(it);
    deleteCopy(path);
    writeList(items);
    held_ = std::move(items);
    return true;
  }
  // In this form an unknown id is not an error: the list is written back without a change and the
  // result is true.
  std::vector<UserItem> items = readList();
  std::optional<QString> remembered;
  std::vector<UserItem> kept;
  for (UserItem& item : items) {
    if (item.id == id) remembered = item.localImagePath;
    else kept.push_back(std::move(item));
  }
  // The write comes before the picture is deleted, so if it fails, the record and its picture both
  // remain.
  if (!writeList(kept)) {
    base::logLine(t.userStoreTag + QStringLiteral(" 删除切片异常: 无法写入"));
    return false;
  }
  if (remembered) deleteCopy(*remembered);
  return true;
}

}  // namespace hz::banks
