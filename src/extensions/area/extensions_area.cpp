/*
 * Provides the extension services of one engine: the installer of content packs, the extension
 * manager and the seam through which other areas install official plug-ins. The factories wire
 * these to the backend client, the folders, the preferences and the I/O lane by filling structs of
 * callbacks. The manager belongs to one account scope at a time, and that scope is shared between
 * the callback that names the user and the handler that follows sign-in changes.
 */
#include "extensions/area/extensions_area.h"

#include "accounts/core/account_scope.h"
#include "base/lanes.h"
#include "engine/engine.h"
#include "extensions/area/extension_skills.h"
#include "extensions/core/content_pack_installer.h"
#include "extensions/core/extension_manager.h"
#include "extensions/core/official_catalogue.h"
#include "net/backend_client.h"
#include "net/backend_data.h"
#include "net/http_stream.h"
#include "net/http_transport.h"
#include "notes/core/content_cloud_service.h"
#include "notes/core/storage_service.h"
#include "platform/app_paths.h"
#include "seams/core/extension_seam.h"

#include <QDateTime>
#include <QDir>
#include <QHostAddress>
#include <QUrl>

#include <memory>
#include <stdexcept>

namespace hz::extensions {

namespace {

// The registry's official plug-ins for the areas that use them: an install through here is
// recorded, so the centre, the toolbox and the deep links all see it.
class PluginSeam : public seams::ExtensionSeam {
 public:
  explicit PluginSeam(ExtensionManager& manager) : manager_(manager) {}
  bool isOfficialPluginInstalled(const QString& pluginId) override { return manager_.isOfficialPluginInstalled(pluginId); }
  base::Task<> installOfficialPlugin(QString pluginId, std::function<void(double)> progress) override {
    ExtensionItem item;
    // The catalogue's full entry is preferred. An id that only the installer knows goes on with
    // nothing but its id set, and any other id is refused before the manager is asked.
    if (const ExtensionItem* official = officialPlugin(pluginId)) item = *official;
    else if (ContentPackInstaller::isOfficialPluginId(pluginId)) item.id = pluginId;
    else throw ContentPackError(QStringLiteral("暂时无法获取内容，请检查网络后重试"));  // not an official plugin
    auto installing = manager_.installExtension(std::move(item), std::move(progress));
    co_await installing;
  }

 private:
  ExtensionManager& manager_;
};

// A download over the window's transport.
base::Task<int> streamOver(engine::Engine& e, QString url, QString file, std::function<void(qint64, qint64)> progress) {
  // The engine is used only here, before the first suspension. The strings and the callback are
  // taken by value, so they live in the coroutine's frame and don't depend on the caller's copies.
  QNetworkAccessManager* nam = e.get<net::HttpTransport>().streamManager();
  if (!nam) throw std::runtime_error("this transport cannot stream");
  auto streaming = net::streamUrlToFile(*nam, std::move(url), std::move(file), std::move(progress));
  co_return co_await streaming;
}

}  // namespace

// Builds the path without creating the folder. The manager's factory below puts its hot-update
// cache file in it.
QString hotUpdateFolder(const engine::Engine& e) { return QDir(e.folders().dataDir()).filePath(QStringLiteral("hot_updates")); }

bool backendOnLoopback(engine::Engine& e) {
  const QHostAddress host(QUrl(e.get<net::BackendClient>().config().baseUrl).host());
  return !host.isNull() && host.isLoopback();
}

void registerCore(engine::Engine& engine) {
  auto& services = engine.services();
  // Comes with the automations area, registered after this one.
  if (!services.isProvided<OfficialAutomationSource>()) services.declareOptional<OfficialAutomationSource>();
  // A service provided before this call is kept, here and for the manager below, so a caller can
  // put its own in place first.
  if (!services.isProvided<ContentPackInstaller>()) {
    services.provide<ContentPackInstaller>([](engine::Engine& e) {
      ContentPackInstaller::Ports ports;
      auto* content = &e.get<notes::ContentCloudService>();
      // A coroutine lambda reads its captures from the closure object, not from its frame, so the
      // stored function must stay alive until the task has finished. The same holds for the cloud
      // callbacks below.
      ports.fetchTicket = [content](QString id) -> base::Task<std::optional<ContentPackTicket>> {
        auto asking = content->fetchPackTicket(id);
        const std::optional<notes::ContentPackTicket> t = co_await asking;
        if (!t) co_return std::nullopt;
        co_return ContentPackTicket{t->version, t->url, t->sha256, t->tier, t->signature};
      };
      // The key is chosen once, when the installer is made, from the base URL configured at that
      // moment.
      ports.trustedKey = ContentPackInstaller::trustedKeyFor(backendOnLoopback(e));
      ports.download = [&e](QString url, QString file, std::function<void(qint64, qint64)> progress) {
        return streamOver(e, std::move(url), std::move(file), std::move(progress));
      };
      ports.lane = &e.executor().io();
      return std::make_unique<ContentPackInstaller>(QDir(e.folders().dataDir()).filePath(QStringLiteral("extensions")), ports);
    });
  }
  if (!services.isProvided<ExtensionManager>()) {
    services.provide<ExtensionManager>([](engine::Engine& e) {
      // The account whose notes the window shows; before sign-in, the local one.
      QString scope = QStringLiteral("local");
      // Without a storage service the scope stays "local" for the manager's whole life, as the
      // handler for sign-in changes is not connected either.
      if (e.services().isProvided<notes::StorageService>()) scope = e.get<notes::StorageService>().currentScope();
      ExtensionManager::Services s;
      s.officialSkills = officialSkillItems;
      // The source is optional, so the manager may have no built-in automations set.
      if (auto* automations = e.find<OfficialAutomationSource>()) s.builtinAutomations = automations->all;
      s.hotUpdateCachePath = QDir(hotUpdateFolder(e)).filePath(QStringLiteral("hot_update_extensions.json"));
      s.nowMillis = [] { return QDateTime::currentMSecsSinceEpoch(); };
      s.nowIso = [] { return QDateTime::currentDateTime().toString(Qt::ISODateWithMs); };
      s.packages = e.tryGet<ContentPackInstaller>();
      s.officialPlugins = [] { return officialPlugins(); };
      auto* client = &e.get<net::BackendClient>();
      // Only the account this registry belongs to has its items sent up or merged in.
      auto registryScope = std::make_shared<QString>(scope);
      s.uid = [client, registryScope]() -> std::optional<QString> {
        const QString id = client->currentUserId();
        // The scope is compared at each call. While the registry is still on "local" and the
        // client already has a user with another scope, the answer is empty, so that user's items
        // don't mix with the guest's.
        if (id.isEmpty() || accounts::AccountScopedDb::scopeFromUserId(id) != *registryScope) return std::nullopt;
        return id;
      };
      s.cloudDownload = [client](QString path) -> base::Task<std::optional<QByteArray>> {
        const net::StorageBucket bucket = client->storage(QStringLiteral("user_data"));
        std::optional<QByteArray> bytes;
        try {
          auto downloading = bucket.download(path, 15000);
          bytes = co_await downloading;
        } catch (const std::exception&) {
          bytes.reset();  // no copy yet, or no network
        }
        co_return bytes;
      };
      s.cloudUpload = [client](QString path, QByteArray bytes) -> base::Task<bool> {
        const net::StorageBucket bucket = client->storage(QStringLiteral("user_data"));
        net::FileOptions options;
        options.contentType = QStringLiteral("application/json");
        options.cacheControl = QStringLiteral("3600");
        // Allows the upload to replace a copy already stored under the same path.
        options.upsert = true;
        auto uploading = bucket.upload(path, bytes, options);
        co_await uploading;
        // False is not used as an answer: a failed upload can reach the caller only as an
        // exception from the await above. The download, in contrast, turns exceptions into an
        // empty result.
        co_return true;
      };
      auto manager = std::make_unique<ExtensionManager>(ExtensionStorageService(e.preferences(), scope), std::move(s));
      // Runs before the connection below exists, so a sign-in change cannot switch the account in
      // the middle of it.
      manager->init();
      // The window's registry is the signed-in account's: made before a sign-in, it would keep
      // what that user installs under the guest's account, gone at the next start.
      if (e.services().isProvided<notes::StorageService>()) {
        auto* store = &e.get<notes::StorageService>();
        ExtensionManager* registry = manager.get();
        // The manager is the context object, so the connection ends with it and the handler is not
        // called on a destroyed registry.
        QObject::connect(client, &net::BackendClient::authStateChanged, registry, [store, registry, registryScope] {
          *registryScope = store->currentScope();
          // The shared scope is already the new one here, so a user id asked for during the switch
          // is checked against the new account.
          registry->switchAccount(*registryScope);
        });
      }
      return manager;
    });
  }
  // Provided without the check used above. The adapter holds a reference to the engine's manager
  // and keeps no state of its own.
  services.provide<seams::ExtensionSeam>([](engine::Engine& e) { return std::make_unique<PluginSeam>(e.get<ExtensionManager>()); });
}

}  // namespace hz::extensions
