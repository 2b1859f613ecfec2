#include "automation/canvas/canvas_ui.h"

#include "automation/area/automation_area.h"
#include "automation/canvas/automation_canvas_page.h"
#include "automation/core/official_automations.h"
#include "engine/command_registry.h"
#include "engine/engine.h"
#include "engine/ui/window_ui.h"
#include "extensions/core/extension_manager.h"

namespace hz::automation::canvas {

void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui) {
  (void)engine;
  ui.registerPage(QLatin1String(kCanvasPage), [](engine::Engine& e, engine::ui::WindowUi&, const base::Json& args) -> QWidget* {
    AutomationCanvasPage::Deps d;
    d.commands = &e.get<engine::CommandRegistry>();
    d.manager = e.find<extensions::ExtensionManager>();
    QString id;
    if (args.is_object() && args.contains("itemId") && args.at("itemId").is_string())
      id = base::toQt(args.at("itemId").get<std::string>());
    if (!id.isEmpty()) {
      if (d.manager) {
        if (const extensions::ExtensionItem* item = d.manager->getById(id)) d.item = *item;
      }
      if (!d.item) {
        for (const extensions::ExtensionItem& t : OfficialAutomations::all())
          if (t.id == id) d.item = t;
      }
    }
    engine::Engine* window = &e;
    d.run = [window](extensions::ExtensionItem item, WorkflowRunOptions options) -> base::Task<WorkflowRunResult> {
      auto run = window->get<AutomationArea>().engine().runWorkflow(std::move(item), std::move(options));
      WorkflowRunResult result = co_await std::move(run);
      co_return result;
    };
    return new AutomationCanvasPage(std::move(d));
  });
}

}  // namespace hz::automation::canvas
