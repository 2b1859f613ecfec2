/*
 * Registers a page factory that gathers what the canvas editor needs and hands it over as one Deps
 * value. The factory resolves the optional item id to an automation, then ties the callbacks for
 * running a workflow, showing a run's detail and creating a custom block to the window's
 * AutomationWindow. Two of those callbacks need the page itself, which does not exist yet, so they
 * share a pointer that is filled in last.
 */
#include "automation/canvas/canvas_ui.h"

#include "automation/area/automation_area.h"
#include "automation/canvas/automation_canvas_page.h"
#include "automation/core/official_automations.h"
#include "automation/core/custom_block.h"
#include "automation/ui/automation_ui.h"
#include "automation/ui/custom_block_editor.h"
#include "kit/core/toast_kind.h"
#include "engine/command_registry.h"
#include "engine/engine.h"
#include "engine/ui/window_ui.h"
#include "extensions/core/extension_manager.h"

#include <QDateTime>
#include <QPointer>

#include <memory>

namespace hz::automation::canvas {

void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui) {
  (void)engine;
  ui.registerPage(QLatin1String(kCanvasPage), [](engine::Engine& e, engine::ui::WindowUi&, const base::Json& args) -> std::unique_ptr<QWidget> {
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
      // The manager's item wins; the official list is searched when there is no manager or it does
      // not know the id. An id found in neither leaves the item unset, as if no id had been
      // passed.
      if (!d.item) {
        for (const extensions::ExtensionItem& t : OfficialAutomations::all())
          if (t.id == id) d.item = t;
      }
    }
    engine::Engine* window = &e;
    // Captured while still empty and read when a callback runs. The QPointer inside turns null
    // once the page is destroyed, so a late call does not get a dangling address.
    auto page = std::make_shared<QPointer<QWidget>>();
    // A test run goes through the window's study session, which presents its study tasks.
    d.run = [window, page](extensions::ExtensionItem item, WorkflowRunOptions options) -> base::Task<WorkflowRunResult> {
      automation::ui::WorkflowStudySessionPage::Callbacks callbacks;
      callbacks.onStepStart = std::move(options.onStepStart);
      callbacks.onStepDone = std::move(options.onStepDone);
      auto run = window->get<automation::ui::AutomationWindow>().run(*page, std::move(item), std::move(callbacks));
      std::optional<ActionResult> result = co_await std::move(run);
      WorkflowRunResult out;
      if (!result) co_return out;
      out.result = *result;
      if (result->data.is_object()) {
        out.record = std::make_shared<WorkflowExecutionRecord>(WorkflowExecutionRecord::fromJson(result->data));
        // The data now lives in the record, so it is cleared here and the caller receives it in
        // one form.
        out.result.data = Json();
      }
      co_return out;
    };
    d.openRunDetail = [window, page](std::shared_ptr<WorkflowExecutionRecord> record) {
      window->get<automation::ui::AutomationWindow>().openRunDetail(*page, std::move(record));
    };
    AutomationArea& area = e.get<AutomationArea>();
    d.customBlocks = &area.customBlocks();
    d.createCustomBlock = [window](QWidget* context, std::optional<WorkflowNode> block,
                                   std::optional<WorkflowNodeCategory> category) -> base::Task<> {
      // The saved block reaches the library through the store's change notice.
      auto deps = window->get<automation::ui::AutomationWindow>().editorDeps();
      auto show = automation::ui::showCustomBlockEditorDialog(context, std::move(deps), std::move(block), category);
      co_await std::move(show);
    };
    auto canvas = std::make_unique<AutomationCanvasPage>(std::move(d));
    *page = canvas.get();
    return canvas;
  });
}

}  // namespace hz::automation::canvas
