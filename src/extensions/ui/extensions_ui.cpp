#include "extensions/ui/extensions_ui.h"

#include "assistant/core/skill_engine.h"
#include "engine/engine.h"
#include "engine/ui/window_ui.h"
#include "extensions/core/content_pack_installer.h"
#include "extensions/core/extension_manager.h"
#include "extensions/ui/extension_store_page.h"
#include "kit/core/toast_kind.h"
#include "notes/core/storage_service.h"

#include <QDateTime>
#include <QPointer>

#include <memory>

namespace hz::extensions {

namespace {

std::vector<ExtensionItem> officialSkillItems() {
  std::vector<ExtensionItem> out;
  for (const assistant::AssistantSkill& s : assistant::officialSkills()) {
    ExtensionItem item;
    item.id = s.id;
    item.name = s.name;
    item.category = ExtensionCategory::skill;
    item.summary = s.summary;
    item.description = s.description;
    item.iconName = s.iconName;
    item.tags = s.tags;
    if (s.systemPromptTemplate) {
      SkillDefinition d;
      d.systemPromptTemplate = *s.systemPromptTemplate;
      item.skillDefinition = d;
    }
    out.push_back(std::move(item));
  }
  return out;
}

std::optional<ExtensionCategory> categoryArg(const base::Json& args) {
  if (!args.is_object() || !args.contains("category") || !args.at("category").is_string()) return std::nullopt;
  return categoryFromString(base::toQt(args.at("category").get<std::string>()));
}

}  // namespace

void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui) {
  auto& services = engine.services();
  if (!services.isProvided<ExtensionManager>()) {
    services.provide<ExtensionManager>([](engine::Engine& e) {
      // The account whose notes the window shows; before sign-in, the local one.
      QString scope = QStringLiteral("local");
      if (e.services().isProvided<notes::StorageService>()) scope = e.get<notes::StorageService>().currentScope();
      ExtensionManager::Services s;
      s.officialSkills = officialSkillItems;
      s.nowMillis = [] { return QDateTime::currentMSecsSinceEpoch(); };
      auto manager = std::make_unique<ExtensionManager>(ExtensionStorageService(e.preferences(), scope), std::move(s));
      manager->init();
      return manager;
    });
  }
  ui.registerPage(engine::ui::pages::kExtensionStore, [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json& args) -> QWidget* {
    ExtensionStorePage::Deps d;
    d.manager = &e.get<ExtensionManager>();
    d.initialCategory = categoryArg(args);
    if (e.services().isProvided<ContentPackInstaller>()) {
      auto* installer = &e.get<ContentPackInstaller>();
      d.packInstalled = [installer](const QString& id) { return installer->isInstalled(id); };
      d.installPack = [installer](QString id, std::function<void(double)> progress) { return installer->install(std::move(id), std::move(progress)); };
    }
    engine::ui::WindowUi* window = &w;
    d.toast = [window](const QString& text, bool error) { window->showToast(text, error ? kit::ToastKind::Error : kit::ToastKind::Normal); };
    auto from = std::make_shared<QPointer<QWidget>>();
    if (window->hasPage(QStringLiteral("automation_canvas"))) {
      d.editAutomation = [window, from](std::optional<QString> id) {
        base::Json args = base::Json::object();
        if (id) args["itemId"] = id->toStdString();
        if (QWidget* canvas = window->createPage(QStringLiteral("automation_canvas"), args)) window->pushNear(*from, canvas);
      };
    }
    auto* page = new ExtensionStorePage(std::move(d));
    *from = page;
    return page;
  });
  // The learning toolbox's card for adding an extension opens the plugin tab.
  ui.registries().toolboxModules.add(QStringLiteral("extension_center"),
                                     {engine::ui::pages::kExtensionStore, base::Json{{"category", "plugin"}}});
}

}  // namespace hz::extensions
