#pragma once

#include "extensions/core/extension_item.h"

#include <QHash>
#include <QString>

#include <vector>

namespace hz::platform { class PreferenceStore; }

namespace hz::extensions {

// The registry's four stored values of one account, in the preference store under
// "<key>_<scope>". An entry that does not read is logged and dropped on its own; the
// others still load.
class ExtensionStorageService {
 public:
  ExtensionStorageService(platform::PreferenceStore& prefs, QString scope);

  std::vector<ExtensionItem> loadInstalledItems() const;
  bool saveInstalledItems(const std::vector<ExtensionItem>& items);
  std::vector<ExtensionItem> loadUserCustomItems() const;
  bool saveUserCustomItems(const std::vector<ExtensionItem>& items);
  // A null state reads as false.
  QHash<QString, bool> loadEnabledStates() const;
  // Reads the stored object again, sets one id and writes it back whole.
  bool saveEnabledState(const QString& id, bool enabled);
  QHash<QString, qint64> loadDeletedCustomIds() const;
  bool saveDeletedCustomIds(const QHash<QString, qint64>& deleted);

  QString keyOf(const char* base) const;
  const QString& scope() const { return scope_; }
  void setScope(QString scope) { scope_ = std::move(scope); }

 private:
  std::vector<ExtensionItem> loadItems(const char* base) const;
  bool saveItems(const char* base, const std::vector<ExtensionItem>& items);
  Json loadObject(const char* base) const;

  platform::PreferenceStore& prefs_;
  QString scope_;
};

}  // namespace hz::extensions
