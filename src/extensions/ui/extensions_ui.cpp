/*
 * Wires the extension centre into the engine: its services, its operations, its two pages and the
 * toolbox card that leads to the store. registerUi hands factories and callbacks to the engine, so
 * most of the code here runs later, when a service or page is asked for. The callbacks hold plain
 * pointers to the engine, its services and the window, which must therefore outlive them. Optional
 * features are left as empty callbacks when their service or page is absent, and the pages take an
 * empty callback as "don't offer this".
 */
#include "extensions/ui/extensions_ui.h"

#include "assistant/chat/skill_engine.h"
#include "extensions/ui/automation_run_hook.h"
#include "base/lanes.h"
#include "engine/engine.h"
#include "seams/core/extension_seam.h"
#include "seams/core/featured_notes_update_seam.h"
#include "seams/core/knowledge_absorber_seam.h"
#include "seams/core/shell_pages.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "extensions/area/extensions_area.h"
#include "extensions/core/content_pack_installer.h"
#include "extensions/area/extension_skills.h"
#include "accounts/core/account_scope.h"
#include "engine/operation_registry.h"
#include "engine/startup_sequence.h"
#include "extensions/core/extension_api_client.h"
#include "extensions/core/extension_manager.h"
#include "extensions/core/hot_update_service.h"
#include "extensions/core/knowledge_absorber.h"
#include "assistant/retrieval/rag_service.h"
#include "extensions/core/official_catalogue.h"
#include "extensions/ui/extension_store_page.h"
#include "extensions/ui/knowledge_absorber_dialog.h"
#include "extensions/ui/review_dialog.h"
#include "extensions/ui/skill_management_page.h"
#include "kit/core/toast_kind.h"
#include "net/backend_client.h"
#include "net/backend_data.h"
#include "net/client_info.h"
#include "net/http_transport.h"
#include "notes/core/storage_service.h"
#include "platform/app_paths.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDateTime>
#include <QGuiApplication>
#include <QDir>
#include <QHostAddress>
#include <QPointer>
#include <QUrl>

#include <memory>

namespace hz::extensions {

namespace {

// Arguments that are no object, or lack a string under "category", give no category rather than an
// error, so the store can be opened without arguments. {"category": "skill"} goes on to
// categoryFromString, while {"category": 3} stops here.
std::optional<ExtensionCategory> categoryArg(const base::Json& args) {
  if (!args.is_object() || !args.contains("category") || !args.at("category").is_string()) return std::nullopt;
  return categoryFromString(base::toQt(args.at("category").get<std::string>()));
}

// The workspace's absorber button: shown while the plugin is switched on in the registry.
class AbsorberSeam : public seams::KnowledgeAbsorberSeam {
 public:
  AbsorberSeam(ExtensionManager& manager, KnowledgeAbsorberService& service, engine::ui::WindowUi& ui)
      : manager_(manager), service_(service), ui_(ui) {
    // Signal to signal: any change in the registry is passed on, so listeners of the seam know to
    // ask isEnabled() again.
    connect(&manager_, &ExtensionManager::changed, this, &seams::KnowledgeAbsorberSeam::changed);
  }
  bool isEnabled() override { return manager_.isEnabled(QStringLiteral("official.plugin.node_matcher_absorber")); }
  void open(QWidget* context) override {
    KnowledgeAbsorberDialog::Deps d;
    d.service = &service_;
    // The toast captures the window rather than this seam, so the dialog's callback doesn't depend
    // on the seam's lifetime.
    engine::ui::WindowUi* window = &ui_;
    d.toast = [window](const QString& text, bool error) { window->showToast(text, error ? kit::ToastKind::Error : kit::ToastKind::Success); };
    // The clipboard is read when the dialog asks, not when it opens, and a missing clipboard reads
    // as empty text.
    d.clipboardText = [] { return QGuiApplication::clipboard() ? QGuiApplication::clipboard()->text() : QString(); };
    showKnowledgeAbsorberDialog(context, std::move(d));
  }

 private:
  ExtensionManager& manager_;
  KnowledgeAbsorberService& service_;
  engine::ui::WindowUi& ui_;
};

// The two services the settings pages ask of the extension centre, without its page.
void registerOperations(engine::Engine& engine) {
  // The operations keep the engine's address and look their service up on every call, so
  // registering them creates neither the manager nor the update service.
  engine::Engine* e = &engine;
  auto& ops = engine.get<engine::OperationRegistry>();
  ops.add({QStringLiteral("extensions.resetOfficialPlugins"),
           QStringLiteral("removes every installed official plugin and its package; answers {removed}"),
           [e](base::Json) -> base::Task<base::Json> {
             auto& manager = e->get<ExtensionManager>();
             // Counted before the reset, from the state the user had: with two installed official
             // plugins, one that isn't installed and one installed skill, the answer is {removed:
             // 2}.
             int removed = 0;
             for (const ExtensionItem& item : manager.allInstalledAndCustom())
               if (item.id.startsWith(QStringLiteral("official.plugin.")) && item.isInstalled) ++removed;
             manager.resetOfficialPluginsCache();
             co_return base::Json{{"removed", removed}};
           }});
  ops.add({QStringLiteral("extensions.hotUpdateStatus"),
           QStringLiteral("the content hot update: {currentVersion, lastCheckedAt (ISO-8601 or null), isChecking}"),
           [e](base::Json) -> base::Task<base::Json> {
             auto& hot = e->get<HotUpdateService>();
             hot.init();
             base::Json out{{"currentVersion", base::toStd(hot.currentVersion())}, {"isChecking", hot.isChecking()}};
             // The key is present even before a first check; it then holds null, so a caller can
             // tell "no time known" from a time.
             out["lastCheckedAt"] = hot.lastCheckedAt() ? base::Json(base::toStd(hot.lastCheckedAt()->toString(Qt::ISODate)))
                                                         : base::Json(nullptr);
             co_return out;
           }});
  ops.add({QStringLiteral("extensions.checkHotUpdate"),
           QStringLiteral("fetches and applies the content hot update ({force}: also the same version); answers {success, message}"),
           [e](base::Json arguments) -> base::Task<base::Json> {
             // Missing or non-object arguments mean an unforced check.
             const bool force = arguments.is_object() && arguments.value("force", false);
             auto checking = e->get<HotUpdateService>().checkAndApplyUpdates(force);
             const HotUpdateResult r = co_await checking;
             co_return base::Json{{"success", r.success}, {"message", base::toStd(r.message)}};
           }});
}

}  // namespace

// Services already provided under the guarded types are kept, so a caller can put its own in place
// before this runs. The hot update operations and the plugin reset are registered together with
// the default HotUpdateService, and are skipped with it when another one was provided first.
void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui) {
  auto& services = engine.services();
  // Comes with the automations area, registered after this one.
  if (!services.isProvided<AutomationRunHook>()) services.declareOptional<AutomationRunHook>();
  if (!services.isProvided<HotUpdateService>()) {
    services.provide<HotUpdateService>([](engine::Engine& e) {
      HotUpdateService::Ports p;
      auto* transport = &e.get<net::HttpTransport>();
      // Read once, when the service is created; the fetches below keep using this copy of the
      // address.
      const QString base = e.get<net::BackendClient>().config().baseUrl;  // the maker's site
      // A coroutine lambda reads its captures from the lambda object, not from its own frame, so
      // the stored port has to stay alive until a running fetch has ended.
      p.fetch = [transport, base](QString path) -> base::Task<HotUpdateService::Reply> {
        net::HttpRequest r;
        // Address and path are joined as they stand, with no slash added, so one of the two must
        // bring it.
        r.url = QUrl(base + path);
        r.headers = {{"Accept", "application/json"}, {"Cache-Control", "no-cache"}, {"User-Agent", "QeltApp-HotUpdater/1.0"}};
        // The request gives up after 8 seconds, and the body limit below is 8 × 1,048,576 =
        // 8,388,608 bytes.
        r.timeoutMs = 8000;
        r.maxBodyBytes = 8LL << 20;
        auto sending = transport->send(std::move(r));
        const net::HttpResponse res = co_await sending;
        // Only a failed transfer throws. An answer with an error status, such as 404, is a normal
        // reply here, and judging it is left to the update service.
        if (res.networkError) throw std::runtime_error(res.errorText.toStdString());
        co_return HotUpdateService::Reply{res.status, res.body};
      };
      // Which key applies depends on whether the backend runs on this machine's loopback address.
      p.trustedKey = ContentPackInstaller::trustedKeyFor(backendOnLoopback(e));
      p.folder = hotUpdateFolder(e);
      engine::Engine* owner = &e;
      p.applyFeaturedNotes = [owner](const base::Json& catalogue) {
        // Looked up when a catalogue is applied, not when the service is made, so the featured
        // notes may be registered later; without them the count is 0.
        auto* featured = owner->find<seams::FeaturedNotesUpdateSeam>();
        return featured ? featured->applyRemoteHotUpdateCatalog(catalogue) : 0;
      };
      return std::make_unique<HotUpdateService>(e.get<ExtensionManager>(), std::move(p));
    });
    registerOperations(engine);
  }
  if (!services.isProvided<KnowledgeAbsorberService>()) {
    services.provide<KnowledgeAbsorberService>([](engine::Engine& e) {
      KnowledgeAbsorberService::Ports p;
      auto* store = &e.get<notes::StorageService>();
      p.listNotes = [store]() -> base::Task<std::vector<std::tuple<QString, QString, QString, base::Json>>> {
        // Flattens the store's listing into (book, chapter, node, content) tuples, the shape the
        // absorber works with. The entries are this coroutine's own, so their content can be moved
        // out instead of copied.
        auto listing = store->getAllLocalContent();
        std::vector<notes::ListingEntry> entries = co_await listing;
        std::vector<std::tuple<QString, QString, QString, base::Json>> out;
        out.reserve(entries.size());
        for (notes::ListingEntry& n : entries)
          out.emplace_back(n.address.bookTitle, n.address.chapterTitle, n.address.nodeTitle, std::move(n.content));
        co_return out;
      };
      p.loadRecord = [store](QString book, QString chapter, QString title) {
        // No coroutine of its own: the store's task is handed straight to the caller, with the
        // strings moved into it.
        return store->loadRawContent(std::move(book), std::move(chapter), std::move(title));
      };
      p.saveMap = [store](QString book, QString chapter, QString title, base::Json ravel) -> base::Task<> {
        notes::NotePatch patch;  // only the map changes; every other part stays as stored
        patch.ravel = std::move(ravel);
        patch.hasRavel = true;
        auto saving = store->mergeSaveContent(std::move(book), std::move(chapter), std::move(title), std::move(patch));
        co_await saving;
      };
      // Decided when the absorber service is created. Without a retrieval service the port stays
      // empty, and the absorber has to manage without retrieved chunks.
      if (e.services().isProvided<assistant::RagService>()) {
        auto* rag = &e.get<assistant::RagService>();
        p.retrieve = [rag](QString query) -> base::Task<std::vector<RetrievedChunk>> {
          const QStringList types = {QStringLiteral("mindmap_node"), QStringLiteral("official"), QStringLiteral("user_material"),
                                     QStringLiteral("user_note")};
          auto retrieving = rag->retrieveRelevantChunks(query, types, 6);
          const assistant::SourceChunks chunks = co_await retrieving;
          std::vector<RetrievedChunk> out;
          // A chunk without a source title gets an empty one, since the absorber's chunk type is
          // filled with a plain string.
          for (const assistant::SourceChunk& c : chunks) out.push_back({c.sourceId, c.sourceTitle.value_or(QString()), c.text});
          co_return out;
        };
      }
      p.lane = &e.executor().io();
      return std::make_unique<KnowledgeAbsorberService>(std::move(p));
    });
  }
  // The seam belongs to the engine but shows its toasts in the window passed to registerUi, which
  // must live as long as the seam.
  engine::ui::WindowUi* window = &ui;
  services.provide<seams::KnowledgeAbsorberSeam>([window](engine::Engine& e) {
    return std::make_unique<AbsorberSeam>(e.get<ExtensionManager>(), e.get<KnowledgeAbsorberService>(), *window);
  });
  // 5 s after launch in the primary window: content packs follow the server's current ones.
  engine.startup().set(engine::StartupStep::ExtensionContentSync, [](engine::Engine& e) -> base::Task<> {
    auto syncing = e.get<ExtensionManager>().syncCloudContent();
    co_await syncing;
  });
  // The assistant's "@" skills come from the registry.
  services.provide<assistant::SkillSource>([](engine::Engine& e) { return makeSkillSource(e.get<ExtensionManager>()); });
  if (!services.isProvided<ExtensionApiClient>()) {
    services.provide<ExtensionApiClient>([](engine::Engine& e) {
      // The sign-in service may be absent; requests then get no token. When it is there, the token
      // is asked for anew at each call of the lambda, so signing in or out takes effect without a
      // new client.
      net::ApiAuth* auth = e.tryGet<net::ApiAuth>();
      return std::make_unique<ExtensionApiClient>(e.get<net::HttpTransport>(), e.get<net::BackendClient>().config().baseUrl,
                                                  [auth]() -> std::optional<QString> {
                                                    return auth ? auth->accessToken() : std::nullopt;
                                                  });
    });
  }
  // Builds the store page. The optional callbacks are settled here, once per page: a service or
  // page registered afterwards shows up the next time the store is opened.
  ui.registerPage(engine::ui::pages::kExtensionStore, [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json& args) -> std::unique_ptr<QWidget> {
    ExtensionStorePage::Deps d;
    d.manager = &e.get<ExtensionManager>();
    d.initialCategory = categoryArg(args);
    engine::ui::WindowUi* window = &w;
    d.toast = [window](const QString& text, bool error) { window->showToast(text, error ? kit::ToastKind::Error : kit::ToastKind::Normal); };
    // The callbacks need the page as the place to open things from, but they are made before it
    // exists. They share this holder, which is filled right after construction; the QPointer
    // inside turns null when the page is destroyed, and the holder itself lives as long as a
    // callback does.
    auto from = std::make_shared<QPointer<QWidget>>();
    auto* hot = &e.get<HotUpdateService>();
    // Unforced: the refresh button doesn't ask for a version that is already there to be applied
    // again.
    d.checkUpdates = [hot]() { return hot->checkAndApplyUpdates(false); };
    ExtensionManager* manager = &e.get<ExtensionManager>();
    d.checkPacks = [manager]() { return manager->syncCloudContent(); };
    d.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    d.siteBase = e.get<net::BackendClient>().config().baseUrl;  // the maker's site, as the content update uses it
    if (window->hasPage(seams::pages::kAutomationRunHistory)) {
      d.openRunHistory = [window, from] {
        // createPage may answer null, in which case nothing is pushed.
        if (auto runs = window->createPage(seams::pages::kAutomationRunHistory, base::Json::object())) window->pushNear(*from, std::move(runs));
      };
    }
    // Both are checked: the hook is declared optional above, and one that is present may still
    // have no run function.
    if (auto* runs = e.find<AutomationRunHook>(); runs && runs->run) d.runAutomation = runs->run;
    if (window->hasPage(QStringLiteral("automation_canvas"))) {
      d.editAutomation = [window, from](std::optional<QString> id) {
        base::Json args = base::Json::object();
        // An id opens that automation; without one the arguments stay an empty object, which
        // stands for a new automation.
        if (id) args["itemId"] = id->toStdString();
        if (auto canvas = window->createPage(QStringLiteral("automation_canvas"), args)) window->pushNear(*from, std::move(canvas));
      };
    }
    if (e.services().isProvided<ExtensionApiClient>()) {
      auto* client = &e.get<ExtensionApiClient>();
      d.submitReview = [window, from, client](const ExtensionItem& item) {
        ReviewSubmissionDialog::Deps r;
        // Captures just the client, so a submission under way doesn't depend on the store page.
        r.submit = [client](QString contact, ExtensionItem it, QString remark) {
          return client->submitFeedbackForReview(std::move(contact), std::move(it), std::move(remark));
        };
        r.toast = [window](const QString& text, bool error) { window->showToast(text, error ? kit::ToastKind::Error : kit::ToastKind::Normal); };
        // The dialog needs a living page as its parent; if the store is gone by now, nothing
        // opens.
        if (*from) showReviewSubmissionDialog(*from, item, std::move(r));
      };
    }
    // The page takes the callbacks over before its address is put into the holder, so they must
    // not be called from its constructor expecting a page there.
    auto page = std::make_unique<ExtensionStorePage>(std::move(d));
    *from = page.get();
    return page;
  });
  ui.registerPage(engine::ui::pages::kSkillManagement, [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json&) -> std::unique_ptr<QWidget> {
    SkillManagementPage::Deps d;
    d.manager = &e.get<ExtensionManager>();
    // May be null where no skill engine is provided; the page is still built.
    d.skills = e.tryGet<assistant::SkillEngine>();
    engine::ui::WindowUi* window = &w;
    d.toast = [window](const QString& text, bool error) { window->showToast(text, error ? kit::ToastKind::Error : kit::ToastKind::Success); };
    auto page = std::make_unique<SkillManagementPage>(std::move(d));
    // The callbacks below are stored in the page itself, so they watch it through a guarded
    // pointer instead of owning it.
    QPointer<SkillManagementPage> guard(page.get());
    // Set after construction: closing and opening the store need the page itself.
    page->setCloseAndStore(
        [guard] {
          if (guard) engine::ui::Navigator::popIfTop(guard);
        },
        [window, guard] {
          // Opens the store on the skills through the same "category" argument that categoryArg
          // reads. The page is checked again after createPage, as the new store is placed relative
          // to it.
          auto store = window->createPage(engine::ui::pages::kExtensionStore, base::Json{{"category", "skill"}});
          if (store && guard) window->pushNear(guard, std::move(store));
        });
    return page;
  });
  // The learning toolbox's card for adding an extension opens the plugin tab.
  ui.registries().toolboxModules.add(QStringLiteral("extension_center"),
                                     {engine::ui::pages::kExtensionStore, base::Json{{"category", "plugin"}}});
}

}  // namespace hz::extensions
