#include "neurolab/ui/neurolab_ui.h"

#include "engine/engine.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "neurolab/core/neurolab_service.h"
#include "neurolab/ui/neurolab_page.h"

namespace hz::neurolab {

void registerUi(engine::Engine&, engine::ui::WindowUi& ui) {
  ui.registerPage(kNeuroLabPage, [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json&) -> QWidget* {
    ui::NeuroLabPage::Deps d;
    d.service = e.find<NeuroLabService>();
    d.toast = [win = &w](const QString& text) { win->showToast(text); };
    auto* page = new ui::NeuroLabPage(std::move(d));
    QObject::connect(page, &ui::NeuroLabPage::closeRequested, page, [page] { engine::ui::Navigator::popIfTop(page); });
    return page;
  });
  ui.registries().toolboxModules.add(QStringLiteral("neurolab_training"), {kNeuroLabPage});
}

}  // namespace hz::neurolab
