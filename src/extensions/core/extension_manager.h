#pragma once

#include "extensions/core/extension_item.h"
#include "extensions/core/extension_storage.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace hz::extensions {

// Items keyed by id in insertion order; storing an id again replaces it in its place.
class OrderedItems {
 public:
  const ExtensionItem* find(const QString& id) const;
  bool contains(const QString& id) const { return find(id) != nullptr; }
  void put(const ExtensionItem& item);
  bool remove(const QString& id);
  const std::vector<ExtensionItem>& values() const { return items_; }

 private:
  std::vector<ExtensionItem> items_;
};

// The registry of one window's extensions for one account: installed items, the user's own
// items, their enabled states and deletion marks, kept equal to the preference store.
class ExtensionManager : public QObject {
  Q_OBJECT
 public:
  struct Services {
    // The official automations and skills that ship with the program.
    std::function<std::vector<ExtensionItem>()> builtinAutomations;
    std::function<std::vector<ExtensionItem>()> officialSkills;
    // Milliseconds since the epoch.
    std::function<qint64()> nowMillis;
    // The content hot update's cache of manifests; empty when there is none.
    QString hotUpdateCachePath;
  };
  ExtensionManager(ExtensionStorageService storage, Services services, QObject* parent = nullptr);

  // Loads the registry once; later calls do nothing.
  void init();
  bool isInitialized() const { return initialized_; }

  const ExtensionItem* getById(const QString& id) const;
  bool isEnabled(const QString& id) const;
  bool isInstalled(const QString& id) const;
  std::vector<ExtensionItem> allInstalledAndCustom() const;
  std::vector<ExtensionItem> activeSkills() const;
  std::vector<ExtensionItem> userCustomItems() const { return userCustom_.values(); }
  const std::vector<ExtensionItem>& remoteCatalog() const { return remoteCatalog_.values(); }
  QHash<QString, qint64> deletedCustom() const { return deletedCustom_; }

  bool toggleExtension(const QString& id, bool enabled);
  bool saveUserCustomItem(const ExtensionItem& item);
  void deleteUserCustomItem(const QString& id);

  static QString userCopyIdOf(const QString& officialId);
  const ExtensionItem* userCopyOf(const QString& officialId) const;

 Q_SIGNALS:
  void changed();

 private:
  const ExtensionItem* findOfficialSkill(const QString& id) const;
  void persistInstalled();
  void persistUserCustom();
  void loadHotUpdateCache();

  ExtensionStorageService storage_;
  Services services_;
  bool initialized_ = false;
  OrderedItems installed_;
  OrderedItems userCustom_;
  OrderedItems remoteCatalog_;
  QHash<QString, bool> enabledStates_;
  QHash<QString, qint64> deletedCustom_;
  std::vector<ExtensionItem> officialSkills_;
};

}  // namespace hz::extensions
