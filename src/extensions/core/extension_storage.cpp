/*
 * Keeps lists of extension items and two id-keyed maps as JSON text in the preference store. The
 * public load and save methods pick one base key and hand the work to the shared list or object
 * helpers, and keyOf adds the scope, so a change of scope moves later reads and writes to other
 * keys. Nothing is cached: a load parses the stored text again, and a save writes one whole value
 * and returns the store's answer.
 */
#include "extensions/core/extension_storage.h"

#include "base/log.h"
#include "platform/preference_store.h"

#include <cmath>

namespace hz::extensions {

namespace {

constexpr const char* kInstalled = "installed_extensions_manifests_v1";
constexpr const char* kUserCustom = "user_custom_extensions_manifests_v1";
constexpr const char* kEnabled = "extension_enabled_states_v1";
constexpr const char* kDeleted = "user_custom_extensions_deleted_v1";

void logDropped(const QString& key, const QString& what) {
  base::logLine(QStringLiteral("[ExtensionStorageService] 跳过无法读取的条目: ") + key + QStringLiteral(" ") + what);
}

}  // namespace

ExtensionStorageService::ExtensionStorageService(platform::PreferenceStore& prefs, QString scope)
    : prefs_(prefs), scope_(std::move(scope)) {}

QString ExtensionStorageService::keyOf(const char* base) const {
  // With the scope "u1", the enabled states lie under "extension_enabled_states_v1_u1".
  return QString::fromUtf8(base) + QLatin1Char('_') + scope_;
}

std::vector<ExtensionItem> ExtensionStorageService::loadItems(const char* base) const {
  std::vector<ExtensionItem> out;
  const QString key = keyOf(base);
  const QString text = prefs_.getString(key).value_or(QString());
  // A missing key and an empty text both mean nothing is stored yet, so neither is logged.
  if (text.isEmpty()) return out;
  const std::optional<Json> list = base::parseJson(text);
  if (!list || !list->is_array()) {
    logDropped(key, QStringLiteral("不是 JSON 数组"));
    return out;
  }
  for (std::size_t i = 0; i < list->size(); ++i) {
    // The try sits inside the loop so that one element fromJson rejects costs that element alone;
    // its index goes into the log.
    try {
      out.push_back(ExtensionItem::fromJson((*list)[i]));
    } catch (const std::exception& e) {
      logDropped(key, QStringLiteral("#%1: ").arg(i) + QString::fromUtf8(e.what()));
    }
  }
  return out;
}

bool ExtensionStorageService::saveItems(const char* base, const std::vector<ExtensionItem>& items) {
  Json list = Json::array();
  for (const ExtensionItem& item : items) list.push_back(item.toJson());
  return prefs_.setString(keyOf(base), base::dumpJsonText(list));
}

// Answers an object in each case, empty when nothing usable is stored, so callers can iterate it
// or set a key without checking the type.
Json ExtensionStorageService::loadObject(const char* base) const {
  const QString key = keyOf(base);
  const QString text = prefs_.getString(key).value_or(QString());
  if (text.isEmpty()) return Json::object();
  std::optional<Json> obj = base::parseJson(text);
  if (!obj || !obj->is_object()) {
    logDropped(key, QStringLiteral("不是 JSON 对象"));
    return Json::object();
  }
  return *obj;
}

std::vector<ExtensionItem> ExtensionStorageService::loadInstalledItems() const { return loadItems(kInstalled); }
bool ExtensionStorageService::saveInstalledItems(const std::vector<ExtensionItem>& items) {
  return saveItems(kInstalled, items);
}
std::vector<ExtensionItem> ExtensionStorageService::loadUserCustomItems() const { return loadItems(kUserCustom); }
bool ExtensionStorageService::saveUserCustomItems(const std::vector<ExtensionItem>& items) {
  return saveItems(kUserCustom, items);
}

QHash<QString, bool> ExtensionStorageService::loadEnabledStates() const {
  QHash<QString, bool> out;
  const Json states = loadObject(kEnabled);
  for (const auto& [id, value] : states.items()) {
    if (value.is_null()) {
      out.insert(QString::fromStdString(id), false);
    } else if (value.is_boolean()) {
      out.insert(QString::fromStdString(id), value.get<bool>());
    } else {
      logDropped(keyOf(kEnabled), QString::fromStdString(id));
    }
  }
  return out;
}

bool ExtensionStorageService::saveEnabledState(const QString& id, bool enabled) {
  // Edits the stored object itself, not the result of loadEnabledStates, so entries that loader
  // would drop are written back unchanged.
  Json obj = loadObject(kEnabled);
  obj[id.toStdString()] = enabled;
  return prefs_.setString(keyOf(kEnabled), base::dumpJsonText(obj));
}

QHash<QString, qint64> ExtensionStorageService::loadDeletedCustomIds() const {
  QHash<QString, qint64> out;
  const Json deleted = loadObject(kDeleted);
  for (const auto& [id, value] : deleted.items()) {
    if (value.is_number()) {
      // Fractions are cut toward zero: 12.9 loads as 12, and -12.9 as -12.
      out.insert(QString::fromStdString(id), static_cast<qint64>(std::trunc(value.get<double>())));
    } else {
      logDropped(keyOf(kDeleted), QString::fromStdString(id));
    }
  }
  return out;
}

bool ExtensionStorageService::saveDeletedCustomIds(const QHash<QString, qint64>& deleted) {
  Json obj = Json::object();
  QStringList ids = deleted.keys();
  // QHash gives its keys in no fixed order; sorting makes the order of insertion depend on the ids
  // alone.
  ids.sort();
  for (const QString& id : ids) obj[id.toStdString()] = deleted.value(id);
  return prefs_.setString(keyOf(kDeleted), base::dumpJsonText(obj));
}

}  // namespace hz::extensions
