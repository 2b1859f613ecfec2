#include "extensions/core/extension_manager.h"

#include "base/log.h"

#include <QFile>
#include <QFileInfo>

namespace hz::extensions {

namespace {

const QString kPluginPrefix = QStringLiteral("official.plugin.");
const QString kSkillPrefix = QStringLiteral("official.skill.");

QString definitionText(const ExtensionItem& item) {
  return item.workflowDefinition ? base::dumpJsonText(item.workflowDefinition->toJson()) : QStringLiteral("null");
}

bool packageExists(const ExtensionItem& item) {
  auto it = item.localConfig.find("localPackagePath");
  if (it == item.localConfig.end() || !it->is_string()) return false;
  const QString path = QString::fromStdString(it->get<std::string>());
  return !path.isEmpty() && QFileInfo(path).isFile();
}

}  // namespace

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
      items_.erase(it);
      return true;
    }
  }
  return false;
}

ExtensionManager::ExtensionManager(ExtensionStorageService storage, Services services, QObject* parent)
    : QObject(parent), storage_(std::move(storage)), services_(std::move(services)) {}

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
    if (definitionText(*stored) == definitionText(builtin) && stored->name == builtin.name &&
        stored->summary == builtin.summary && stored->description == builtin.description)
      continue;
    ExtensionItem fresh = builtin.copyWith({.isEnabled = stored->isEnabled,
                                            .installedVersion = std::optional<QString>(builtin.version),
                                            .isInstalled = true,
                                            .localConfig = stored->localConfig});
    installed_.put(fresh);
    replaced = true;
  }
  if (replaced) persistInstalled();

  enabledStates_ = storage_.loadEnabledStates();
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
    const bool enabled = enabledStates_.value(skill.id, true);
    installed_.put(skill.copyWith(
        {.isEnabled = enabled, .installedVersion = std::optional<QString>(skill.version), .isInstalled = true}));
    enabledStates_.insert(skill.id, enabled);  // in memory only
    added = true;
  }
  if (added) persistInstalled();

  loadHotUpdateCache();
  initialized_ = true;
  Q_EMIT changed();
}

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

const ExtensionItem* ExtensionManager::getById(const QString& id) const {
  if (const ExtensionItem* item = installed_.find(id)) return item;
  if (const ExtensionItem* item = userCustom_.find(id)) return item;
  return findOfficialSkill(id);
}

bool ExtensionManager::isEnabled(const QString& id) const {
  auto it = enabledStates_.constFind(id);
  if (it != enabledStates_.constEnd()) return *it;
  return id.startsWith(kSkillPrefix);
}

bool ExtensionManager::isInstalled(const QString& id) const {
  return installed_.contains(id) || userCustom_.contains(id);
}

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
  if (!out.empty()) return out;
  for (const ExtensionItem& skill : officialSkills_)
    if (enabledStates_.value(skill.id, true)) out.push_back(skill);
  return out;
}

bool ExtensionManager::toggleExtension(const QString& id, bool enabled) {
  enabledStates_.insert(id, enabled);
  if (const ExtensionItem* item = installed_.find(id)) {
    installed_.put(item->copyWith({.isEnabled = enabled}));
    persistInstalled();
  } else if (const ExtensionItem* custom = userCustom_.find(id)) {
    Json config = custom->localConfig;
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
    if (isEnabled(basedOn)) toggleExtension(basedOn, false);
  }
  Json config = item.localConfig;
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

void ExtensionManager::deleteUserCustomItem(const QString& id) {
  userCustom_.remove(id);
  enabledStates_.remove(id);
  deletedCustom_.insert(id, services_.nowMillis());
  persistUserCustom();
  storage_.saveEnabledState(id, false);
  Q_EMIT changed();
}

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

void ExtensionManager::persistUserCustom() {
  storage_.saveUserCustomItems(userCustom_.values());
  storage_.saveDeletedCustomIds(deletedCustom_);
}

}  // namespace hz::extensions
