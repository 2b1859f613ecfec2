/*
 * Keeps a learner's changes over the shipped symptom entries and carries them to a preference
 * store and a cloud record. Loading reads the data file and the stored layer, builds the bank from
 * both, then starts a cloud merge in the background. An edit changes memory, marks its keys dirty
 * and restarts two timers: one writes the dirty keys, the other uploads the whole layer. Store
 * keys are built from the account that was loaded, so pending changes must be written before
 * another account takes its place. Entries can also be exported as a mind map.
 */
#include "trainers/core/symptom_knowledge_service.h"

#include "base/describe_exception.h"
#include "base/log.h"
#include "mindmap/model/mind_map_document.h"
#include "platform/preference_store.h"
#include "trainers/core/strict_json.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <stdexcept>

// Defined outside the namespace because Q_INIT_RESOURCE does not work inside one.
static void initTrainerAssets() { Q_INIT_RESOURCE(trainers_assets); }

namespace hz::trainers {

using base::Json;

QString shippedSymptomDataFile() {
  // The resource is registered before its path is handed out, so the caller can open the file at
  // once.
  initTrainerAssets();
  return QStringLiteral(":/trainers/symptom_knowledge_data.json");
}

namespace {

const QString kSymptomTag = QStringLiteral("[SymptomKnowledgeService]");
constexpr const char* kSymFavoritesKey = "qelt_symptom_favorites_v1";
constexpr const char* kSymMasteredKey = "qelt_symptom_mastered_v1";
constexpr const char* kSymOverridesKey = "qelt_symptom_user_overrides_v2";
constexpr const char* kSymDeletedKey = "qelt_symptom_deleted_ids_v2";

Json textArray(const QStringList& list) {
  Json a = Json::array();
  for (const QString& s : list) a.push_back(base::toStd(s));
  return a;
}

}  // namespace

SymptomKnowledgeService::SymptomKnowledgeService(platform::PreferenceStore& prefs, Options options, QObject* parent)
    : QObject(parent), prefs_(prefs), options_(std::move(options)), scope_(base::AsyncScope::loggingAs(kSymptomTag + QLatin1Char(' '))) {
  if (!options_.nowMillis) options_.nowMillis = [] { return QDateTime::currentMSecsSinceEpoch(); };
  saveTimer_.setSingleShot(true);
  // Both timers are single-shot and restart with each change, so a burst leads to one write and
  // one upload, counted from its last change.
  saveTimer_.setInterval(options_.saveDelayMs);
  connect(&saveTimer_, &QTimer::timeout, this, [this] { writeDirty(); });
  uploadTimer_.setSingleShot(true);
  uploadTimer_.setInterval(options_.uploadDelayMs);
  connect(&uploadTimer_, &QTimer::timeout, this, [this] { scope_.spawn(syncToCloud()); });
}

SymptomKnowledgeService::~SymptomKnowledgeService() {
  // The save timer cannot fire once the object is gone, so changes still waiting for it are
  // written here.
  writeDirty();
  scope_.close();
}

QString SymptomKnowledgeService::key(const char* base) const {
  // The keys of the account the layer in memory belongs to.
  const QString name = QString::fromLatin1(base);
  // With scope "u1" the favourites key becomes "qelt_symptom_favorites_v1_u1"; an empty scope uses
  // the plain name.
  return loadedScope_.isEmpty() ? name : name + QLatin1Char('_') + loadedScope_;
}

// Returns the bank in memory unless it is empty, a refresh is forced or the account has changed.
// The data file is parsed into a local list first, so a failed read returns an empty list while
// the layer and bank in memory stay as they were.
std::vector<SymptomItem> SymptomKnowledgeService::loadSymptoms(bool forceRefresh) {
  const QString scope = options_.accountScope ? options_.accountScope() : QString();
  if (!items_.empty() && !forceRefresh && scope == loadedScope_) return items_;
  std::vector<SymptomItem> shipped;
  try {
    QFile file(options_.dataFile);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(QString(QStringLiteral("cannot open ") + options_.dataFile).toStdString());
    const Json doc = readPackJson(file.readAll());
    if (!doc.is_object()) throw FormatError("the data file is not a JSON object");
    for (const Json* e : objectList(doc, "items")) shipped.push_back(SymptomItem::fromJson(*e));
  } catch (...) {
    base::logLine(kSymptomTag + QStringLiteral(" 加载症状数据失败: ") + base::describeException(std::current_exception()));
    return {};
  }
  // What is pending reaches the store of its own account before the store is read again.
  writeDirty();
  // Must follow writeDirty and precede loadPreferences, since both build their store keys from
  // loadedScope_.
  loadedScope_ = scope;
  loadPreferences();
  shipped_ = std::move(shipped);
  items_ = buildBank(shipped_);
  // Copied before the merge starts, so the caller gets the local bank whatever the merge does to
  // items_; later additions are announced by itemsChanged.
  const std::vector<SymptomItem> loaded = items_;
  scope_.spawn(syncFromCloud());
  return loaded;
}

// Puts the learner's own entries first, in the order they were added, then the shipped ones in
// file order with edited versions in their places. With A, B and C shipped, B edited, C deleted
// and U added, the bank is U, A, edited B. An edit whose id is no longer shipped stays stored but
// does not show.
std::vector<SymptomItem> SymptomKnowledgeService::buildBank(const std::vector<SymptomItem>& shipped) const {
  std::vector<SymptomItem> bank;
  for (const QString& id : overrideOrder_) {
    const SymptomItem& o = overrides_[id];
    // A deleted entry stays deleted, also when a merge brought a copy of it back.
    if (o.isUserCreated && !deleted_.contains(id)) bank.push_back(o);
  }
  for (const SymptomItem& s : shipped) {
    if (deleted_.contains(s.id)) continue;
    const auto it = overrides_.constFind(s.id);
    bank.push_back(it != overrides_.constEnd() && !it->isUserCreated ? *it : s);
  }
  return bank;
}

void SymptomKnowledgeService::loadPreferences() {
  // Everything is emptied first, so nothing of the previous account remains when a key is absent
  // or a read throws.
  favorites_.clear();
  mastered_.clear();
  overrides_.clear();
  overrideOrder_.clear();
  deleted_.clear();
  try {
    favorites_ = prefs_.getStringList(key(kSymFavoritesKey)).value_or(QStringList{});
    mastered_ = prefs_.getStringList(key(kSymMasteredKey)).value_or(QStringList{});
    const QString text = prefs_.getString(key(kSymOverridesKey)).value_or(QString());
    if (!text.isEmpty()) {
      const auto json = base::parseJson(text);
      if (!json || !json->is_array()) throw FormatError("the stored overrides are not a list");
      for (const Json& e : *json) {
        if (!e.is_object()) continue;
        try {
          putOverride(SymptomItem::fromJson(e));
        } catch (const FormatError&) {
          // one unreadable entry is dropped alone
        }
      }
    }
    deleted_ = prefs_.getStringList(key(kSymDeletedKey)).value_or(QStringList{});
  } catch (...) {
    base::logLine(kSymptomTag + QStringLiteral(" _loadPreferences error: ") + base::describeException(std::current_exception()));
  }
}

// Keeps overrideOrder_ and overrides_ in step: the hash has no order of its own, so the list
// supplies it. Storing a known id again replaces the entry and keeps its place.
void SymptomKnowledgeService::putOverride(const SymptomItem& item) {
  if (!overrides_.contains(item.id)) overrideOrder_.append(item.id);
  overrides_.insert(item.id, item);
}

void SymptomKnowledgeService::markDirty(const char* k) {
  // The plain name is recorded, without the account; writeDirty adds that when it writes.
  dirtyKeys_.insert(QString::fromLatin1(k));
  // Starting a running timer begins its delay again: with 400 ms, changes at 0 and 300 ms are
  // written together at about 700 ms.
  saveTimer_.start();
}

void SymptomKnowledgeService::writeDirty() {
  saveTimer_.stop();
  if (dirtyKeys_.isEmpty()) return;
  // The set is taken and emptied in one step, so hasPendingWrites is false from here on.
  const QSet<QString> dirty = std::exchange(dirtyKeys_, {});
  try {
    // The store reports failure by a bool; turning it into an exception brings refused writes and
    // thrown errors to the same log line.
    auto check = [](bool ok, const char* what) {
      if (!ok) throw std::runtime_error(std::string("cannot write ") + what);
    };
    if (dirty.contains(QString::fromLatin1(kSymFavoritesKey))) check(prefs_.setStringList(key(kSymFavoritesKey), favorites_), kSymFavoritesKey);
    if (dirty.contains(QString::fromLatin1(kSymMasteredKey))) check(prefs_.setStringList(key(kSymMasteredKey), mastered_), kSymMasteredKey);
    if (dirty.contains(QString::fromLatin1(kSymOverridesKey))) {
      Json list = Json::array();
      // Written in overrideOrder_, so the learner's own entries keep their order after a reload.
      for (const QString& id : overrideOrder_) list.push_back(overrides_[id].toJson());
      check(prefs_.setString(key(kSymOverridesKey), base::dumpJsonText(list)), kSymOverridesKey);
    }
    if (dirty.contains(QString::fromLatin1(kSymDeletedKey))) check(prefs_.setStringList(key(kSymDeletedKey), deleted_), kSymDeletedKey);
  } catch (...) {
    base::logLine(kSymptomTag + QStringLiteral(" _savePreferences error: ") + base::describeException(std::current_exception()));
  }
}

void SymptomKnowledgeService::scheduleUpload() { uploadTimer_.start(); }

void SymptomKnowledgeService::flushPending() {
  writeDirty();
  // Only an upload that was waiting is started, and its timer is stopped so that the same changes
  // are not sent a second time.
  if (uploadTimer_.isActive()) {
    uploadTimer_.stop();
    scope_.spawn(syncToCloud());
  }
}

// Returns the new state, true when the id is now a favourite. The bank is not rebuilt, because
// marks are kept by id apart from the entries.
bool SymptomKnowledgeService::toggleFavorite(const QString& id) {
  const bool now = !favorites_.contains(id);
  if (now) favorites_.append(id);
  else favorites_.removeAll(id);
  markDirty(kSymFavoritesKey);
  scheduleUpload();
  return now;
}

bool SymptomKnowledgeService::toggleMastered(const QString& id) {
  const bool now = !mastered_.contains(id);
  if (now) mastered_.append(id);
  else mastered_.removeAll(id);
  markDirty(kSymMasteredKey);
  scheduleUpload();
  return now;
}

// Saving also undoes an earlier deletion or reset of the same id: it leaves deleted_, which would
// hide it in buildBank, and resetThisSession_, which guards only entries without a newer edit. The
// deleted key is marked dirty only if the id was in it.
void SymptomKnowledgeService::saveSymptomItem(const SymptomItem& item) {
  // The copy is taken before the bank changes, as `item` may refer to an element of items_ that is
  // overwritten or moved below.
  const SymptomItem copy = item.copyWith();
  putOverride(copy);
  if (deleted_.removeAll(copy.id) > 0) markDirty(kSymDeletedKey);
  resetThisSession_.remove(copy.id);
  const auto it = std::find_if(items_.begin(), items_.end(), [&](const SymptomItem& s) { return s.id == copy.id; });
  // A known entry is replaced where it stands, so the list does not jump after an edit; a new id
  // goes to the front.
  if (it != items_.end()) *it = copy;
  else items_.insert(items_.begin(), copy);
  markDirty(kSymOverridesKey);
  scheduleUpload();
}

void SymptomKnowledgeService::deleteSymptomItem(const QString& id) {
  if (overrides_.remove(id) > 0) overrideOrder_.removeAll(id);
  // The id is remembered for the learner's own entries too, because syncFromCloud would otherwise
  // add the entry again from an older cloud record.
  if (!deleted_.contains(id)) deleted_.append(id);
  items_.erase(std::remove_if(items_.begin(), items_.end(), [&](const SymptomItem& s) { return s.id == id; }), items_.end());
  markDirty(kSymOverridesKey);
  markDirty(kSymDeletedKey);
  scheduleUpload();
}

// Without an override or a deletion, buildBank falls back to the shipped entry. An entry the
// learner created has no shipped version, so resetting it removes it from the bank.
void SymptomKnowledgeService::resetSymptomItemToDefault(const QString& id) {
  if (overrides_.remove(id) > 0) overrideOrder_.removeAll(id);
  deleted_.removeAll(id);
  // The cloud may still hold the old version until the upload lands; the merge must not
  // bring it back.
  resetThisSession_.insert(id);
  markDirty(kSymOverridesKey);
  markDirty(kSymDeletedKey);
  writeDirty();
  // Rebuilt from shipped_, because items_ holds the edited version, or nothing if the entry was
  // deleted.
  items_ = buildBank(shipped_);
  scheduleUpload();
}

// Holds the whole layer of the account, not just what changed, so each upload can stand alone. The
// overrides are a list, which keeps their order.
Json SymptomKnowledgeService::cloudRecord() const {
  Json overrides = Json::array();
  for (const QString& id : overrideOrder_) overrides.push_back(overrides_[id].toJson());
  return Json{{"version", 1},
              {"updated_at", options_.nowMillis()},
              {"overrides", overrides},
              {"deleted_ids", textArray(deleted_)},
              {"favorites", textArray(favorites_)},
              {"mastered", textArray(mastered_)}};
}

base::Task<> SymptomKnowledgeService::syncToCloud() {
  // Without a cloud function the service works with the local store alone.
  if (!options_.saveCloud) co_return;
  try {
    // The record is built before the coroutine waits, so edits made during the upload are not
    // mixed into it; they restart the upload timer themselves.
    auto saving = options_.saveCloud(cloudRecord());
    const bool ok = co_await saving;
    if (ok) base::logLine(kSymptomTag + QStringLiteral(" 症状个人层已同步至云端"));
  } catch (...) {
    base::logLine(kSymptomTag + QStringLiteral(" 云端同步失败: ") + base::describeException(std::current_exception()));
  }
}

// Local knowledge wins: a cloud entry is taken only if its id is not edited, deleted or reset
// here. Deletions are joined as a union, so those known on either side count.
base::Task<> SymptomKnowledgeService::syncFromCloud() {
  if (!options_.loadCloud) co_return;
  try {
    auto loading = options_.loadCloud();
    const std::optional<Json> record = co_await loading;
    if (!record || !record->is_object()) co_return;
    bool added = false;
    if (const Json* overrides = presentMember(*record, "overrides"); overrides && overrides->is_array()) {
      for (const Json& e : *overrides) {
        if (!e.is_object()) continue;
        const SymptomItem item = SymptomItem::fromJson(e);
        if (overrides_.contains(item.id) || deleted_.contains(item.id) || resetThisSession_.contains(item.id)) continue;
        putOverride(item);
        added = true;
      }
    }
    // Deletions come after the entries, so an id in both cloud lists is stored as an override and
    // also marked deleted; buildBank then leaves it out.
    for (const QString& id : textList(*record, "deleted_ids")) {
      if (deleted_.contains(id)) continue;
      deleted_.append(id);
      added = true;
    }
    // A merge that brings nothing new ends without a write or a signal. One that does is written
    // to the store, but no upload is scheduled, as the additions came from the cloud.
    if (!added) co_return;
    markDirty(kSymOverridesKey);
    markDirty(kSymDeletedKey);
    writeDirty();
    // The bank is rebuilt before the signal, so a receiver that calls items() sees the merged
    // entries.
    items_ = buildBank(shipped_);
    base::logLine(kSymptomTag + QStringLiteral(" 已合并云端症状个人层"));
    Q_EMIT itemsChanged();
  } catch (...) {
    base::logLine(kSymptomTag + QStringLiteral(" 云端合并失败: ") + base::describeException(std::current_exception()));
  }
}

// Groups the entries by category in the order the categories first appear; `order` records this,
// since the hash does not keep it.
QString SymptomKnowledgeService::buildMindMapText(const std::vector<SymptomItem>& items, const QString& title) {
  mindmap::MindMapDocument doc;
  doc.title = title;
  doc.rootNode = mindmap::RavelNode(QStringLiteral("root_node_0"), title);
  doc.rootNode.branchColor = 0xFF4C758F;
  QStringList order;
  QHash<QString, std::vector<const SymptomItem*>> groups;
  for (const SymptomItem& item : items) {
    if (!groups.contains(item.category)) order << item.category;
    groups[item.category].push_back(&item);
  }
  int counter = 1;
  // Numbers are given as nodes are created, parent before children: a group is node_1, its first
  // entry node_2, that entry's two diseases node_3 and node_4, and the next entry node_5.
  auto nextId = [&counter] { return QStringLiteral("node_%1").arg(counter++); };
  for (const QString& category : order) {
    const auto& members = groups[category];
    mindmap::RavelNode group(nextId(), category + QStringLiteral(" (") + QString::number(members.size()) + QLatin1Char(')'));
    group.branchColor = 0xFFBA9368;
    for (const SymptomItem* item : members) {
      mindmap::RavelNode entry(nextId(), item->symptom);
      entry.branchColor = 0xFF5E8B95;
      for (const QString& disease : item->diseases) {
        mindmap::RavelNode leaf(nextId(), disease);
        leaf.branchColor = 0xFF6B728E;
        entry.children.push_back(std::move(leaf));
      }
      // A node is moved into its parent only after its own children are in place, because the
      // local is not used after the move.
      group.children.push_back(std::move(entry));
    }
    doc.rootNode.children.push_back(std::move(group));
  }
  return QString::fromUtf8(doc.toJsonText());
}

// The arguments are taken by value because the coroutine suspends, and references to the caller's
// objects might not last until it resumes. A failure is logged and gives no title.
base::Task<std::optional<QString>> SymptomKnowledgeService::exportToPersonalMindMap(std::vector<SymptomItem> items, QString title) {
  try {
    if (!options_.saveMapNote) throw std::runtime_error("the note store is not available");
    QString used = title;
    // Asks for "title", then "title (2)", "title (3)" and so on, the last being "title (999)".
    // Without mapNoteExists the loop does not run and the title is used as given.
    for (int n = 2; options_.mapNoteExists; ++n) {
      auto asking = options_.mapNoteExists(used);
      const bool taken = co_await asking;
      if (!taken) break;
      if (n > 999) throw std::runtime_error("no free note title");
      used = title + QStringLiteral(" (%1)").arg(n);
    }
    // Built once the title is settled, because the document and its root node carry it.
    const QString text = buildMindMapText(items, used);
    auto saving = options_.saveMapNote(used, text);
    co_await saving;
    co_return used;
  } catch (...) {
    base::logLine(kSymptomTag + QStringLiteral(" 导出思维导图异常: ") + base::describeException(std::current_exception()));
  }
  co_return std::nullopt;
}

}  // namespace hz::trainers
