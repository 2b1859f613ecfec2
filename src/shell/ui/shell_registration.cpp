/*
 * Fills a new engine and its window with the shell's services, pages, document type, menu bar
 * factory and start-up steps. Nearly everything is stored as a lambda that runs later, when a
 * service, page or step is first needed. Order counts where something is fetched on the spot,
 * since its factory must be provided before the get.
 */
#include "shell/ui/shell_registration.h"

#include "engine/engine.h"
#include "engine/ui/document_types.h"
#include "engine/ui/window_ui.h"
#include "shell/core/file_open_rules.h"
#include "shell/core/multi_window_service.h"
#include "shell/core/shell_area.h"
#include "shell/ui/app_menu_bar.h"
#include "shell/ui/deep_link_service.h"
#include "shell/ui/file_open_service.h"
#include "shell/ui/home_page.h"
#include "shell/ui/splash_page.h"
#include "shell/ui/sub_window_app.h"
#include "shell/ui/window_commands.h"

namespace hz::shell {

using engine::Engine;
using engine::StartupStep;
using engine::ui::WindowUi;

void registerShell(Engine& engine, WindowUi& ui) {
  registerCore(engine);
  // The service factories keep this pointer and pass the WindowUi on by reference, so it must
  // still be alive whenever one of them runs.
  WindowUi* windowUi = &ui;
  engine.services().provide<DeepLinkService>(
      [windowUi](Engine& e) { return std::make_unique<DeepLinkService>(e, *windowUi); });
  engine.services().provide<FileOpenService>(
      [windowUi](Engine& e) { return std::make_unique<FileOpenService>(e, *windowUi); });
  // Callers that know only AppReadySeam are served by the FileOpenService provided just above.
  engine.services().provideAs<seams::AppReadySeam, FileOpenService>();
  registerWindowCommands(engine, ui);
  // Links may arrive before the start-up reaches the deep-link step: listen at once.
  if (engine.launch().isMainType()) engine.get<DeepLinkService>();

  ui.registerPage(engine::ui::pages::kSubWindowMindMap, [](Engine& e, WindowUi& u, const base::Json& args) -> std::unique_ptr<QWidget> {
    return std::make_unique<SubWindowApp>(e, u, args);
  });
  ui.registerPage(engine::ui::pages::kSplash,
                  [](Engine& e, WindowUi& u, const base::Json&) -> std::unique_ptr<QWidget> { return std::make_unique<SplashPage>(e, u); });
  ui.registerPage(engine::ui::pages::kHome, [](Engine& e, WindowUi& u, const base::Json& args) -> std::unique_ptr<QWidget> {
    return std::make_unique<HomePage>(e, u, args);
  });
  // Word, Markdown and text files go to the document editor (a seam until its area is built);
  // later areas add the types they open.
  engine.services().provide<engine::ui::DocumentTypeRegistry>(
      [](Engine&) { return std::make_unique<engine::ui::DocumentTypeRegistry>(); });
  engine::ui::DocumentType documents;
  documents.name = QStringLiteral("文档编辑器");
  documents.extensions = kDocumentFileExtensions;
  // FileOpenService is looked up for each request, so adding the type does not build the service.
  // The path, navigator and context are moved out of the request, which is spent afterwards.
  documents.open = [e = &engine](engine::ui::DocumentOpenRequest r) {
    return e->get<FileOpenService>().openDocument(std::move(r.path), std::move(r.navigator), std::move(r.context));
  };
  // Builds the registry from the factory provided above.
  engine.get<engine::ui::DocumentTypeRegistry>().add(std::move(documents));
  ui.setMenuBarFactory([](Engine& e, QWidget* parent) -> QWidget* { return new AppMenuBar(e, parent); });

  auto& steps = engine.startup();
  steps.set(StartupStep::NativeMenuInit, [](Engine& e) -> base::Task<> {
    e.get<MultiWindowService>().initializeNativeMenu();
    co_return;
  });
  steps.set(StartupStep::FileOpenServiceInit, [](Engine& e) -> base::Task<> {
    e.get<FileOpenService>().init(e.launch().arguments);
    co_return;
  });
  // This step ends only when init has finished, because it is awaited; the two steps above call
  // plain functions and complete at once.
  steps.set(StartupStep::DeepLinkServiceInit, [](Engine& e) -> base::Task<> {
    co_await e.get<DeepLinkService>().init(e.launch().arguments);
  });
}

}  // namespace hz::shell
