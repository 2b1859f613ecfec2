/*
 * Holds one account's extension registry in memory and writes changes through to the preference
 * store. init() fills the lists from storage, reconciles them with the items shipped with the
 * program and reads the hot-update cache; later changes update a list and the enabled states
 * together, save both and emit changed(). Changes to the user's own items also start a delayed
 * cloud upload, and the cloud merge settles conflicts by comparing savedAt stamps with deletion
 * marks. The coroutines hold a QPointer to the manager where they use its members after a
 * suspension, since it may be destroyed while they wait.
 */
#include "extensions/core/extension_manager.h"

#include "base/log.h"
#include "extensions/core/content_pack_installer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>

namespace hz::extensions {

namespace {

// Ids with this prefix need a package file on disk to stay installed, and they are kept out of the
// user's own items.
const QString kPluginPrefix = QStringLiteral("official.plugin.");
// Ids with this prefix count as enabled when no state is stored for them.
const QString kSkillPrefix = QStringLiteral("official.skill.");

// Gives workflows a comparable form: two items without a workflow both yield "null" and so compare
// equal.
QString definitionText(const ExtensionItem& item) {
  return item.workflowDefinition ? base::dumpJsonText(item.workflowDefinition->toJson()) : QStringLiteral("null");
}

// Relies on the path that installExtension recorded in localConfig. A missing, non-text or empty
// path and a path that is a folder all answer false; the file's content is not looked at.
bool packageExists(const ExtensionItem& item) {
  auto it = item.localConfig.find("localPackagePath");
  if (it == item.localConfig.end() || !it->is_string()) return false;
  const QString path = QString::fromStdString(it->get<std::string>());
  return !path.isEmpty() && QFileInfo(path).isFile();
}

}  // namespace

// The pointer aims into the vector, so adding or removing an item can invalidate it. Copy the item
// before changing the list or suspending a coroutine.
const ExtensionItem* OrderedItems::find(const QString& id) const {
  for (const ExtensionItem& item : items_)
    if (item.id == id) return &item;
  return nullptr;
}

void OrderedItems::put(const ExtensionItem& item) {
  for (ExtensionItem& existing : items_) {
    if (existing.id == item.id) {
      existing = item;
      return;
    }
  }
  items_.push_back(item);
}

bool OrderedItems::remove(const QString& id) {
  for (auto it = items_.begin(); it != items_.end(); ++it) {
    if (it->id == id) {
      // erase() invalidates the iterator, so the loop must end here; put() keeps ids unique, so
      // there is no second match to look for.
      items_.erase(it);
      return true;
    }
  }
  return false;
}

// Nothing is loaded here. The installing, syncing and catalogue methods call init() themselves,
// but the lookups, toggleExtension, saveUserCustomItem and deleteUserCustomItem do not: init() has
// to run before them, or a save would write lists that lack the stored items.
ExtensionManager::ExtensionManager(ExtensionStorageService storage, Services services, QObject* parent)
    : QObject(parent), storage_(std::move(storage)), services_(std::move(services)) {}

void ExtensionManager::switchAccount(const QString& scope) {
  if (scope == storage_.scope()) return;
  // A pending upload carried the other account's items.
  if (pushTimer_) pushTimer_->stop();
  // The scope has to change before init(), which reads and may also write through storage_.
  storage_.setScope(scope);
  // init() only adds to these lists, so they are emptied first; items left from the former account
  // would otherwise be saved under the new scope.
  installed_ = OrderedItems();
  userCustom_ = OrderedItems();
  remoteCatalog_ = OrderedItems();
  enabledStates_.clear();
  deletedCustom_.clear();
  officialSkills_.clear();
  // Without this reset init() would return at once and the new account would stay empty.
  initialized_ = false;
  init();
  // An account signed in on this computer brings its own items from its other computers now,
  // not only at the next start.
  pushes_.spawn(mergeAfterSignIn());
}

// Catches the failure here because the task is spawned and nobody awaits its result; the account
// stays usable with its local items.
base::Task<> ExtensionManager::mergeAfterSignIn() {
  try {
    auto merging = syncUserCustomWithCloud();
    co_await merging;
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("[ExtensionManager] 同步云端自建能力失败: ") + QString::fromUtf8(e.what()));
  }
}

// The order of the steps matters: stored items come first, then the shipped automations and skills
// are matched against them. Each list is written back only if its step changed something.
void ExtensionManager::init() {
  if (initialized_) return;
  if (services_.officialSkills) officialSkills_ = services_.officialSkills();

  // Official plugins stay only while their package is on disk.
  bool dropped = false;
  for (const ExtensionItem& item : storage_.loadInstalledItems()) {
    if (item.id.startsWith(kPluginPrefix) && !packageExists(item)) {
      dropped = true;
      continue;
    }
    installed_.put(item);
  }
  if (dropped) persistInstalled();

  // Installed automations follow the definitions of this program's version.
  bool replaced = false;
  const std::vector<ExtensionItem> builtins =
      services_.builtinAutomations ? services_.builtinAutomations() : std::vector<ExtensionItem>{};
  for (const ExtensionItem& builtin : builtins) {
    const ExtensionItem* stored = installed_.find(builtin.id);
    if (!stored) continue;
    // These four values decide whether the stored entry is refreshed; a shipped item that differs
    // in its version alone leaves the entry as it is.
    if (definitionText(*stored) == definitionText(builtin) && stored->name == builtin.name &&
        stored->summary == builtin.summary && stored->description == builtin.description)
      continue;
    // The user's switch and local config survive the refresh, while the definition and texts come
    // from the shipped item.
    ExtensionItem fresh = builtin.copyWith({.isEnabled = stored->isEnabled,
                                            .installedVersion = std::optional<QString>(builtin.version),
                                            .isInstalled = true,
                                            .localConfig = stored->localConfig});
    installed_.put(fresh);
    replaced = true;
  }
  if (replaced) persistInstalled();

  enabledStates_ = storage_.loadEnabledStates();
  // Loaded before the user's items because persistUserCustom() below writes the marks too, and
  // would otherwise store an empty set over them.
  deletedCustom_ = storage_.loadDeletedCustomIds();

  dropped = false;
  for (const ExtensionItem& item : storage_.loadUserCustomItems()) {
    if (item.id.startsWith(kPluginPrefix)) {
      dropped = true;
      continue;
    }
    userCustom_.put(item);
  }
  if (dropped) persistUserCustom();

  bool added = false;
  for (const ExtensionItem& skill : officialSkills_) {
    if (installed_.contains(skill.id)) continue;
    // A skill without a stored state starts enabled. One that was uninstalled has false stored, so
    // it returns to the list here but stays switched off.
    const bool enabled = enabledStates_.value(skill.id, true);
    installed_.put(skill.copyWith(
        {.isEnabled = enabled, .installedVersion = std::optional<QString>(skill.version), .isInstalled = true}));
    enabledStates_.insert(skill.id, enabled);  // in memory only
    added = true;
  }
  if (added) persistInstalled();

  loadHotUpdateCache();
  // Set before the signal, so a listener that calls init() returns at once instead of loading
  // again.
  initialized_ = true;
  Q_EMIT changed();
}

// A missing or blank cache is normal and passes silently. An entry that cannot be read ends the
// loop: if the third of five throws, the first two stay in the catalogue and the error is logged.
void ExtensionManager::loadHotUpdateCache() {
  if (services_.hotUpdateCachePath.isEmpty()) return;
  QFile file(services_.hotUpdateCachePath);
  if (!file.exists()) return;
  try {
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
    const QByteArray text = file.readAll();
    if (text.trimmed().isEmpty()) return;
    const std::optional<Json> list = base::parseJson(text);
    if (!list || !list->is_array()) throw std::runtime_error("not a JSON array");
    for (const Json& entry : *list) remoteCatalog_.put(ExtensionItem::fromJson(entry));
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("[ExtensionManager] 加载本地热更新扩展缓存失败: ") + QString::fromUtf8(e.what()));
  }
}

const ExtensionItem* ExtensionManager::findOfficialSkill(const QString& id) const {
  for (const ExtensionItem& skill : officialSkills_)
    if (skill.id == id) return &skill;
  return nullptr;
}

// An installed item hides a user item with the same id, and both hide the official skill. The
// hot-update catalogue is not searched. The pointer holds only until the registry next changes.
const ExtensionItem* ExtensionManager::getById(const QString& id) const {
  if (const ExtensionItem* item = installed_.find(id)) return item;
  if (const ExtensionItem* item = userCustom_.find(id)) return item;
  return findOfficialSkill(id);
}

// A stored state decides, whether or not the item is installed. With none, "official.skill.x" is
// on and "user.automation.from.x" is off.
bool ExtensionManager::isEnabled(const QString& id) const {
  auto it = enabledStates_.constFind(id);
  if (it != enabledStates_.constEnd()) return *it;
  return id.startsWith(kSkillPrefix);
}

// The official skill list is not consulted, so after an uninstall getById() still finds such a
// skill while this answers false.
bool ExtensionManager::isInstalled(const QString& id) const {
  return installed_.contains(id) || userCustom_.contains(id);
}

// Uses the same precedence as getById(), so an id that occurs in several lists appears once, with
// the entry that getById() would return.
std::vector<ExtensionItem> ExtensionManager::allInstalledAndCustom() const {
  OrderedItems out;
  for (const ExtensionItem& item : installed_.values()) out.put(item);
  for (const ExtensionItem& item : userCustom_.values())
    if (!out.contains(item.id)) out.put(item);
  for (const ExtensionItem& item : officialSkills_)
    if (!out.contains(item.id)) out.put(item);
  return out.values();
}

std::vector<ExtensionItem> ExtensionManager::activeSkills() const {
  std::vector<ExtensionItem> out;
  for (const ExtensionItem& item : allInstalledAndCustom())
    if (item.category == ExtensionCategory::skill && isEnabled(item.id)) out.push_back(item);
  // The fallback treats an official skill without a stored state as on, even if its id lacks the
  // skill prefix. A skill switched off stays out, so the result can still be empty.
  if (!out.empty()) return out;
  for (const ExtensionItem& skill : officialSkills_)
    if (enabledStates_.value(skill.id, true)) out.push_back(skill);
  return out;
}

// The state is recorded even for an id that is in neither list. The item's own isEnabled flag is
// updated along with it, because isOfficialPluginInstalled() and the cloud copy read the flag and
// not the state table.
bool ExtensionManager::toggleExtension(const QString& id, bool enabled) {
  enabledStates_.insert(id, enabled);
  if (const ExtensionItem* item = installed_.find(id)) {
    installed_.put(item->copyWith({.isEnabled = enabled}));
    persistInstalled();
  } else if (const ExtensionItem* custom = userCustom_.find(id)) {
    Json config = custom->localConfig;
    // A switch counts as a save. Without a new stamp, another computer holding the same savedAt
    // would skip this change when it merges.
    config["savedAt"] = services_.nowMillis();
    userCustom_.put(custom->copyWith({.isEnabled = enabled, .localConfig = config}));
    persistUserCustom();
  }
  storage_.saveEnabledState(id, enabled);
  Q_EMIT changed();
  return true;
}

bool ExtensionManager::saveUserCustomItem(const ExtensionItem& item) {
  // A user's copy switches off the official item it replaces.
  if (auto based = item.localConfig.find("basedOn"); based != item.localConfig.end() && !based->is_null()) {
    const QString basedOn = base::jsonValueText(*based);
    // Toggling only when it is on avoids a needless write and signal.
    if (isEnabled(basedOn)) toggleExtension(basedOn, false);
  }
  Json config = item.localConfig;
  // The new stamp also outranks an old deletion: deleted at 1000 and saved again at 2000, the item
  // survives a merge that brings the mark 1000 back from the cloud.
  config["savedAt"] = services_.nowMillis();
  userCustom_.put(item.copyWith({.isEnabled = true,
                                 .installedVersion = std::optional<QString>(item.version),
                                 .isInstalled = true,
                                 .isOfficial = false,
                                 .localConfig = config,
                                 .source = ExtensionSource::userCustom}));
  enabledStates_.insert(item.id, true);
  deletedCustom_.remove(item.id);
  persistUserCustom();
  storage_.saveEnabledState(item.id, true);
  Q_EMIT changed();
  return true;
}

// The time of deletion is kept as a mark, since removing the item alone would let the next merge
// bring it back from the cloud copy.
void ExtensionManager::deleteUserCustomItem(const QString& id) {
  userCustom_.remove(id);
  enabledStates_.remove(id);
  deletedCustom_.insert(id, services_.nowMillis());
  persistUserCustom();
  storage_.saveEnabledState(id, false);
  Q_EMIT changed();
}

// The item is taken by value because the coroutine outlives the call; its frame needs a copy that
// changes to the registry cannot touch.
base::Task<> ExtensionManager::installExtension(ExtensionItem item, std::function<void(double)> onProgress, bool goBack) {
  init();
  const QString id = item.id;
  Json config = item.localConfig;
  if (item.category == ExtensionCategory::plugin && id.startsWith(kPluginPrefix)) {
    // Official plugins bring their data as a package the release key vouches for.
    if (!services_.packages || !ContentPackInstaller::isOfficialPluginId(id))
      throw ContentPackError(QStringLiteral("暂时无法获取内容，请检查网络后重试"));
    QPointer<ExtensionManager> self(this);
    const std::function<void(double)> progress = [self, id, onProgress](double f) {
      if (onProgress) onProgress(f);
      if (!self) return;
      const auto before = self->downloadProgress_.constFind(id);
      // Compares whole percents: 0.421 followed by 0.429 stays at 42 and is silent, 0.431 gives 43
      // and signals. The first report has no predecessor and signals too. This must be worked out
      // before insert() overwrites the earlier value.
      const bool newStep = before == self->downloadProgress_.constEnd() || int(*before * 100) != int(f * 100);
      self->downloadProgress_.insert(id, f);
      // Listeners hear of each whole percent: a large pack reports thousands of pieces.
      if (newStep) Q_EMIT self->changed();
    };
    ContentPackInstaller* packages = services_.packages;
    bool failed = false;
    try {
      auto installing = packages->install(
          id, progress, item.version, goBack ? ContentPackInstaller::Choice::goBack : ContentPackInstaller::Choice::keepNewer);
      co_await installing;
    } catch (...) {
      failed = true;
      if (self) {
        // Ends the download for isDownloading() and lets listeners redraw before the error goes on
        // to the caller. The installed list has not been touched yet.
        self->downloadProgress_.remove(id);
        Q_EMIT self->changed();
      }
      throw;
    }
    // The manager may have been destroyed during the download; no member may be used before this
    // check.
    if (!self || failed) co_return;
    downloadProgress_.remove(id);
    const std::optional<ContentPackTicket> ticket = packages->installedTicket(id);
    // packageExists() reads this path at the next init(); without it the plugin would be dropped
    // from the registry.
    config["localPackagePath"] = base::toStd(packages->packagePath(id));
    config["downloadedAt"] = base::toStd(services_.nowIso ? services_.nowIso() : QString());
    config["downloadSource"] = base::toStd(QStringLiteral("content/pack/") + id);
    if (ticket) {
      config["contentTier"] = base::toStd(ticket->tier);
      // syncCloudContent() compares against these two values and uses the same fallback for an
      // empty ticket version, so the two places must change together.
      config["contentVersion"] = base::toStd(ticket->version.isEmpty() ? item.version : ticket->version);
    }
  }
  // Installing switches the item on, also when it was off before; syncCloudContent() restores the
  // user's choice afterwards.
  installed_.put(item.copyWith({.isEnabled = true,
                                .installedVersion = std::optional<QString>(item.version),
                                .isInstalled = true,
                                .localConfig = config}));
  enabledStates_.insert(id, true);
  persistInstalled();
  storage_.saveEnabledState(id, true);
  Q_EMIT changed();
}

void ExtensionManager::uninstallExtension(const QString& id) {
  init();
  // Only a plain official id names a folder; anything else is only taken off the list.
  if (services_.packages && ContentPackInstaller::isOfficialPluginId(id)) services_.packages->uninstall(id);
  installed_.remove(id);
  // Stored as false and not removed, because init() puts missing official skills back and would
  // enable one that has no state.
  enabledStates_.insert(id, false);
  persistInstalled();
  storage_.saveEnabledState(id, false);
  Q_EMIT changed();
}

void ExtensionManager::resetOfficialPluginsCache() {
  init();
  // The ids are gathered first because uninstallExtension() erases from the list this loop walks.
  QStringList ids;
  for (const ExtensionItem& item : installed_.values())
    if (item.id.startsWith(kPluginPrefix)) ids << item.id;
  for (const QString& id : ids) uninstallExtension(id);
  Q_EMIT changed();
}

base::Task<> ExtensionManager::syncCloudContent() {
  if (contentSyncRunning_ || !services_.packages) co_return;
  // Set before the first suspension, so a second call made while this one waits returns at once.
  contentSyncRunning_ = true;
  QPointer<ExtensionManager> self(this);
  // Clears the running flag on every way out, exceptions included, and leaves it alone if the
  // manager is gone.
  struct Done {
    QPointer<ExtensionManager> m;
    ~Done() {
      if (m) m->contentSyncRunning_ = false;
    }
  } done{self};
  init();
  // Every official plugin this registry holds whose package the installer keeps, whatever
  // plugin brought it.
  QStringList packs;
  for (const ExtensionItem& item : installed_.values())
    if (ContentPackInstaller::isOfficialPluginId(item.id) && services_.packages->isInstalled(item.id)) packs << item.id;
  // Kept in the frame's own scope: GCC 12 ends the locals of a nested block that holds a
  // co_await in a declaration too early.
  std::optional<ContentPackTicket> ticket;
  for (const QString& id : packs) {
    if (!self) co_return;
    const ExtensionItem* found = installed_.find(id);
    if (!found) continue;
    // A copy is needed because the registry may change during the awaits below, which would leave
    // the pointer dangling. For the same reason each id is looked up afresh, and a pack
    // uninstalled meanwhile is skipped.
    const ExtensionItem item = *found;
    try {
      auto asking = services_.packages->fetchTicket(id);
      ticket = co_await asking;
      if (!self) co_return;
      if (!ticket) continue;
      const QString version = ticket->version.isEmpty() ? item.version : ticket->version;
      // Both tier and version must match to skip the download; the same version under another tier
      // is fetched again.
      if (item.localConfig.value("contentTier", "") == base::toStd(ticket->tier) &&
          item.localConfig.value("contentVersion", "") == base::toStd(version))
        continue;
      // Remembered now because installExtension() enables whatever it installs.
      const bool wasEnabled = isEnabled(id);
      auto installing = installExtension(item);
      co_await installing;
      if (!self) co_return;
      if (!wasEnabled) toggleExtension(id, false);
      base::logLine(QStringLiteral("[ExtensionManager] 内容包已切换: ") + id + QStringLiteral(" -> ") + ticket->tier + QStringLiteral(" v") +
                    version);
    } catch (const std::exception& e) {
      // One pack's failure does not stop the others. No member is used here, as the manager may be
      // gone; the head of the loop checks that.
      base::logLine(QStringLiteral("[ExtensionManager] 内容包切换失败 ") + id + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
  }
}

bool ExtensionManager::isOfficialPluginInstalled(const QString& id) const {
  const ExtensionItem* item = installed_.find(id);
  return item && item->isInstalled && item->isEnabled && packageExists(*item);
}

// An entry exists from the first progress report until the install ends, so no value means no
// reported download, while 0.0 means one that has just begun.
std::optional<double> ExtensionManager::getDownloadProgress(const QString& id) const {
  auto it = downloadProgress_.constFind(id);
  if (it == downloadProgress_.constEnd()) return std::nullopt;
  return *it;
}

Json ExtensionManager::applyRemoteHotUpdate(const Json& manifest) {
  // Loads the cached catalogue first. The cache is rewritten from the whole catalogue below, so
  // items of earlier manifests that this one does not name are kept.
  init();
  // Reads one list of the manifest and returns how many entries it took; a missing key or a value
  // that is not an array gives 0. The try block sits inside the loop, so a bad entry is logged and
  // the next one still counts.
  const auto take = [this, &manifest](const char* key, const char* what, bool install) {
    int count = 0;
    auto list = manifest.find(key);
    if (list == manifest.end() || !list->is_array()) return count;
    for (const Json& entry : *list) {
      try {
        if (!entry.is_object()) throw std::runtime_error("not an object");
        ExtensionItem item = ExtensionItem::fromJson(entry);
        if (item.id.isEmpty()) throw std::runtime_error("no id");
        remoteCatalog_.put(item);
        ++count;
        // A skill already installed keeps its registry entry; the manifest's version of it goes
        // into the catalogue alone.
        if (install && !installed_.contains(item.id)) {
          const bool enabled = enabledStates_.value(item.id, true);
          installed_.put(item.copyWith(
              {.isEnabled = enabled, .installedVersion = std::optional<QString>(item.version), .isInstalled = true}));
          enabledStates_.insert(item.id, enabled);  // in memory only
        }
      } catch (const std::exception& e) {
        base::logLine(QStringLiteral("[ExtensionManager] 解析热更新") + QString::fromUtf8(what) + QStringLiteral("失败: ") +
                      QString::fromUtf8(e.what()));
      }
    }
    return count;
  };
  const int plugins = take("plugins", "插件", false);
  const int skills = take("skills", "技能", true);
  if (skills > 0) persistInstalled();
  const int automations = take("automations", "自动化", false);

  if (!services_.hotUpdateCachePath.isEmpty()) {
    Json list = Json::array();
    for (const ExtensionItem& item : remoteCatalog_.values()) list.push_back(item.toJson());
    const QByteArray text = base::dumpJson(list);
    // QSaveFile does not create missing folders.
    QDir().mkpath(QFileInfo(services_.hotUpdateCachePath).path());
    // The text goes to a temporary file that replaces the cache on commit(), so a failed write
    // leaves the former cache intact. The failure is logged and the counts are still returned.
    QSaveFile out(services_.hotUpdateCachePath);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit())
      base::logLine(QStringLiteral("[ExtensionManager] 持久化热更新扩展缓存异常: ") + out.errorString());
  }
  Q_EMIT changed();
  return Json{{"plugins", plugins}, {"skills", skills}, {"automations", automations}};
}

// "official.automation.daily" becomes "user.automation.from.daily", and an id without that text is
// appended whole. The result is the same for each call, so userCopyOf() can find the copy by id
// alone.
QString ExtensionManager::userCopyIdOf(const QString& officialId) {
  QString rest = officialId;
  const QString prefix = QStringLiteral("official.automation.");
  const int at = rest.indexOf(prefix);
  if (at >= 0) rest.remove(at, prefix.size());
  return QStringLiteral("user.automation.from.") + rest;
}

const ExtensionItem* ExtensionManager::userCopyOf(const QString& officialId) const {
  return userCustom_.find(userCopyIdOf(officialId));
}

void ExtensionManager::persistInstalled() { storage_.saveInstalledItems(installed_.values()); }

// Items and deletion marks are saved together because the merge needs both to tell a deleted item
// from one it has not seen yet.
void ExtensionManager::persistUserCustom() {
  storage_.saveUserCustomItems(userCustom_.values());
  storage_.saveDeletedCustomIds(deletedCustom_);
  schedulePushToCloud();
}

std::vector<ExtensionItem> ExtensionManager::fetchMarketCatalog() {
  init();
  // Later sources overwrite earlier ones but keep their place, so a hot-update item replaces the
  // shipped one without moving it in the store.
  OrderedItems all;
  if (services_.officialPlugins)
    for (const ExtensionItem& item : services_.officialPlugins()) all.put(item);
  for (const ExtensionItem& item : officialSkills_) all.put(item);
  if (services_.builtinAutomations)
    for (const ExtensionItem& item : services_.builtinAutomations()) all.put(item);
  for (const ExtensionItem& item : remoteCatalog_.values()) all.put(item);
  std::vector<ExtensionItem> out;
  for (const ExtensionItem& item : all.values()) {
    if (const ExtensionItem* installed = installed_.find(item.id)) {
      // The catalogue's version stays beside the installed one: with 1.2.0 on offer and 1.1.0
      // installed, the entry carries both.
      out.push_back(item.copyWith({.isEnabled = enabledStates_.value(item.id, false),
                                   .installedVersion = installed->installedVersion,
                                   .isInstalled = true,
                                   .localConfig = installed->localConfig}));
    } else {
      out.push_back(item.copyWith({.isEnabled = false, .isInstalled = false}));
    }
  }
  return out;
}

QString ExtensionManager::cloudPathOf(const QString& uid) { return uid + QStringLiteral("/extensions/user_custom.json"); }

bool ExtensionManager::isPushScheduled() const { return pushTimer_ && pushTimer_->isActive(); }

// Does nothing without a signed-in user or an upload service. Each call restarts the timer: with a
// delay of 2000 ms, changes at 0 and 1500 ms lead to one upload at 3500 ms.
void ExtensionManager::schedulePushToCloud() {
  if (!services_.uid || !services_.cloudUpload || !services_.uid()) return;
  if (!pushTimer_) {
    pushTimer_ = new QTimer(this);
    pushTimer_->setSingleShot(true);
    connect(pushTimer_, &QTimer::timeout, this, [this] { pushes_.spawn(pushInBackground()); });
  }
  pushTimer_->start(services_.pushDelayMs);  // a burst of changes uploads once
}

base::Task<> ExtensionManager::pushInBackground() {
  auto pushing = pushUserCustomToCloud();
  co_await pushing;  // a failure is logged; the next change or launch tries again
}

// The copy is fully built before the upload suspends, so later changes do not mix into it. No
// member is used after the await, which is why there is no check that the manager still exists.
base::Task<bool> ExtensionManager::pushUserCustomToCloud() {
  const std::optional<QString> uid = services_.uid ? services_.uid() : std::nullopt;
  if (!uid || uid->isEmpty() || !services_.cloudUpload) co_return false;
  Json items = Json::array();
  for (const ExtensionItem& item : userCustom_.values()) items.push_back(item.toJson());
  Json deleted = Json::object();
  for (auto it = deletedCustom_.constBegin(); it != deletedCustom_.constEnd(); ++it) deleted[base::toStd(it.key())] = it.value();
  const Json copy{{"updatedAt", services_.nowMillis()}, {"items", items}, {"deleted", deleted}};
  const QString path = cloudPathOf(*uid);
  const QByteArray bytes = base::dumpJson(copy);
  bool ok = false;
  try {
    auto uploading = services_.cloudUpload(path, bytes);
    ok = co_await uploading;
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("[ExtensionManager] 自建能力上传云端失败: ") + QString::fromUtf8(e.what()));
    co_return false;
  }
  if (!ok) base::logLine(QStringLiteral("[ExtensionManager] 自建能力上传云端失败: upload refused"));
  co_return ok;
}

namespace {

// An item without a numeric stamp counts as 0, older than any stamped copy.
qint64 savedAtOf(const ExtensionItem& item) {
  auto it = item.localConfig.find("savedAt");
  return it != item.localConfig.end() && it->is_number() ? static_cast<qint64>(it->get<double>()) : 0;
}

}  // namespace

// Merges in a fixed order: deletion marks, then cloud items, then removal of local items that a
// mark outdates. The result is saved locally and uploaded, so the cloud also receives what existed
// only here.
base::Task<> ExtensionManager::syncUserCustomWithCloud() {
  const std::optional<QString> uid = services_.uid ? services_.uid() : std::nullopt;
  if (!uid || uid->isEmpty() || !services_.cloudDownload) co_return;
  init();
  QPointer<ExtensionManager> self(this);
  std::optional<QByteArray> bytes;
  try {
    auto downloading = services_.cloudDownload(cloudPathOf(*uid));
    bytes = co_await downloading;
  } catch (const std::exception&) {
    bytes.reset();  // no cloud copy
  }
  if (!self) co_return;
  // Signed out or another account meanwhile: that copy is not this registry's.
  if (services_.uid() != uid) co_return;
  const std::optional<Json> cloud = bytes ? base::parseJson(*bytes) : std::nullopt;
  if (cloud && cloud->is_object()) {
    if (auto d = cloud->find("deleted"); d != cloud->end() && d->is_object()) {
      for (auto it = d->begin(); it != d->end(); ++it) {
        if (!it->is_number()) continue;
        const QString id = base::toQt(it.key());
        const qint64 at = static_cast<qint64>(it->get<double>());
        // The later mark wins, and it has to be known before the items are read because they are
        // judged against it.
        if (at > deletedCustom_.value(id, 0)) deletedCustom_.insert(id, at);
      }
    }
    if (auto list = cloud->find("items"); list != cloud->end() && list->is_array()) {
      for (const Json& entry : *list) {
        std::optional<ExtensionItem> item;
        try {
          item = ExtensionItem::fromJson(entry);
        } catch (const std::exception&) {
          continue;
        }
        if (item->id.isEmpty() || item->id.startsWith(kPluginPrefix)) continue;
        const qint64 saved = savedAtOf(*item);
        // A deletion at the same moment as the save wins. An item without a stamp is skipped as
        // well, since 0 >= 0 holds even when there is no mark.
        if (deletedCustom_.value(item->id, 0) >= saved) continue;
        // On equal stamps the local item stays, so an unchanged copy causes no writes.
        if (const ExtensionItem* local = userCustom_.find(item->id); local && savedAtOf(*local) >= saved) continue;
        userCustom_.put(*item);
        enabledStates_.insert(item->id, item->isEnabled);
        storage_.saveEnabledState(item->id, item->isEnabled);
      }
    }
    // Gathered first, since removing while walking the same list would invalidate the loop. With a
    // mark at 2000, an item saved at 1000 goes and one saved at 2500 stays.
    QStringList gone;
    for (const ExtensionItem& local : userCustom_.values()) {
      auto it = deletedCustom_.constFind(local.id);
      if (it != deletedCustom_.constEnd() && savedAtOf(local) < *it) gone << local.id;
    }
    for (const QString& id : gone) {
      userCustom_.remove(id);
      enabledStates_.remove(id);
      storage_.saveEnabledState(id, false);
    }
    // userCustomItems() returns a copy, so toggleExtension() may change the registry during the
    // loop. The merge can bring in a user's copy whose official original is still on here, and the
    // two should not both run.
    for (const ExtensionItem& local : userCustomItems()) {
      auto based = local.localConfig.find("basedOn");
      if (based == local.localConfig.end() || based->is_null()) continue;
      const QString basedOn = base::jsonValueText(*based);
      if (isEnabled(local.id) && isEnabled(basedOn)) toggleExtension(basedOn, false);
    }
  }
  // Saved directly and not through persistUserCustom(), as the upload follows at once and needs no
  // timer.
  storage_.saveUserCustomItems(userCustom_.values());
  storage_.saveDeletedCustomIds(deletedCustom_);
  Q_EMIT changed();
  auto pushing = pushUserCustomToCloud();
  co_await pushing;
}

}  // namespace hz::extensions
