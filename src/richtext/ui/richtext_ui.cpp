/*
 * Offers the table editor as a service of the engine: a factory builds an editor tied to one
 * window, and each request opens the table page and hands back its result.
 */
#include "richtext/ui/richtext_ui.h"

#include "engine/engine.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "richtext/ui/table_input_page.h"
#include "seams/core/table_seams.h"
#include "seams/ui/flashcard_preview_seam.h"
#include "seams/ui/table_editor_seam.h"

namespace hz::richtext {

namespace {

class TableEditor : public seams::TableEditorSeam {
 public:
  TableEditor(engine::Engine& engine, engine::ui::WindowUi& ui) : engine_(engine), ui_(ui) {}

  base::Task<std::optional<QString>> openTableInput(QWidget* context, seams::TableInputParams params) override {
    // The navigator the context lives in (a tab's), else the window's own.
    engine::ui::Navigator* nav = nullptr;
    // The search starts at the context itself and climbs its parents. A null context skips the
    // loop and ends at the root navigator.
    for (QWidget* w = context; w && !nav; w = w->parentWidget()) nav = qobject_cast<engine::ui::Navigator*>(w);
    if (!nav) nav = ui_.rootNavigator();
    TableInputServices services{engine_.find<seams::TableVectorSeam>(), engine_.find<seams::FlashcardPreviewSeam>()};
    co_return co_await TableInputPage::open(nav, params.headerColor, params.bookTitle, params.nodeTitle, services,
                                            params.initialTable);
  }

 private:
  engine::Engine& engine_;
  engine::ui::WindowUi& ui_;
};

}  // namespace

void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui) {
  // The factory keeps this pointer, so the window UI has to outlive the service.
  engine::ui::WindowUi* windowUi = &ui;
  engine.services().provide<seams::TableEditorSeam>(
      [windowUi](engine::Engine& e) { return std::make_unique<TableEditor>(e, *windowUi); });
}

}  // namespace hz::richtext
