#pragma once

#include "base/async_scope.h"
#include "base/task.h"
#include "extensions/core/extension_item.h"
#include "extensions/core/extension_storage.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

namespace hz::extensions {

class ContentPackInstaller;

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
    // Installs the official plugins' packages; none means they cannot be fetched.
    ContentPackInstaller* packages = nullptr;
    // Local ISO-8601 time for the install records.
    std::function<QString()> nowIso;
    // The official plugins of the catalogue, in order (before the skills and automations).
    std::function<std::vector<ExtensionItem>()> officialPlugins;
    // The cloud copy of the user's own items. `uid` answers the signed-in user only while
    // that user owns this registry's account; `download` answers nothing when there is no
    // readable copy; `upload` answers whether the copy was stored.
    std::function<std::optional<QString>()> uid;
    std::function<base::Task<std::optional<QByteArray>>(QString path)> cloudDownload;
    std::function<base::Task<bool>(QString path, QByteArray bytes)> cloudUpload;
    int pushDelayMs = 2000;
  };
  ExtensionManager(ExtensionStorageService storage, Services services, QObject* parent = nullptr);

  // Loads the registry once; later calls do nothing.
  void init();
  bool isInitialized() const { return initialized_; }
  // The account whose registry this is, and the switch to another one (a sign-in or sign-out
  // in this window): that account's registry is loaded in place of this one.
  const QString& scope() const { return storage_.scope(); }
  void switchAccount(const QString& scope);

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

  // Installs an item: an official plugin's package is fetched, checked and unpacked first
  // (throws ContentPackError with the user's message; the registry is then unchanged);
  // anything else only becomes installed and enabled.
  // `goBack`: an official plugin may go back to an older version than the installed one
  // (the user asked for it); otherwise an older pack is refused with ContentPackOlder.
  base::Task<> installExtension(ExtensionItem item, std::function<void(double)> onProgress = {}, bool goBack = false);
  // Removes an installed item and, for an official plugin, its package folder.
  void uninstallExtension(const QString& id);
  // Uninstalls every official plugin.
  void resetOfficialPluginsCache();
  // Fetches again each installed content pack whose server ticket names another tier or
  // version; a pack the user switched off stays off. One run at a time.
  base::Task<> syncCloudContent();
  // Installed, switched on, and its package file is on disk.
  bool isOfficialPluginInstalled(const QString& id) const;
  std::optional<double> getDownloadProgress(const QString& id) const;
  bool isDownloading(const QString& id) const { return downloadProgress_.contains(id); }

  // Takes the catalogue items of a hot-update manifest (already checked by its signature):
  // each entry that reads goes into the catalogue, a new skill is installed at once; the
  // catalogue is cached. Answers {plugins, skills, automations}: the entries taken.
  base::Json applyRemoteHotUpdate(const base::Json& manifest);

  // The store's catalogue: the built-in items overlaid by the hot-update items (an id already
  // there is replaced in place), each as the registry sees it.
  std::vector<ExtensionItem> fetchMarketCatalog();

  // "<uid>/extensions/user_custom.json".
  static QString cloudPathOf(const QString& uid);
  // Uploads every user-made item and the deletion marks; false when nobody is signed in or
  // the upload failed.
  base::Task<bool> pushUserCustomToCloud();
  // The two-way merge with the cloud copy: the later save or deletion of each item wins.
  base::Task<> syncUserCustomWithCloud();
  bool isPushScheduled() const;

  static QString userCopyIdOf(const QString& officialId);
  const ExtensionItem* userCopyOf(const QString& officialId) const;

 Q_SIGNALS:
  void changed();

 private:
  const ExtensionItem* findOfficialSkill(const QString& id) const;
  void persistInstalled();
  void persistUserCustom();
  void loadHotUpdateCache();
  void schedulePushToCloud();
  base::Task<> pushInBackground();
  base::Task<> mergeAfterSignIn();

  ExtensionStorageService storage_;
  Services services_;
  bool initialized_ = false;
  OrderedItems installed_;
  OrderedItems userCustom_;
  OrderedItems remoteCatalog_;
  QHash<QString, bool> enabledStates_;
  QHash<QString, qint64> deletedCustom_;
  std::vector<ExtensionItem> officialSkills_;
  QHash<QString, double> downloadProgress_;
  bool contentSyncRunning_ = false;
  QTimer* pushTimer_ = nullptr;
  base::AsyncScope pushes_;
};

}  // namespace hz::extensions
