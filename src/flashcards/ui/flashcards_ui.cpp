#include "flashcards/ui/flashcards_ui.h"

#include "ai/core/ai_chat_service.h"
#include "engine/engine.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "flashcards/core/flashcard_service.h"
#include "flashcards/ui/card_doc_editor_ui.h"
#include "flashcards/ui/review_page.h"
#include "seams/core/not_available.h"
#include "seams/core/shell_seams.h"

namespace hz::flashcards {

namespace {

// Closes a page on the navigator that holds it.
void popPage(QWidget* page) {
  for (QWidget* x = page->parentWidget(); x; x = x->parentWidget()) {
    if (auto* nav = qobject_cast<engine::ui::Navigator*>(x)) {
      if (nav->top() == page) nav->pop();
      return;
    }
  }
}

}  // namespace

void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui) {
  registerCardDocEditor(engine, ui);
  ui.registerPage(seams::pages::kFlashcardReview,
                  [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json& args) -> QWidget* {
                    auto* cards = e.find<FlashcardService>();
                    if (!cards) return nullptr;
                    ReviewPage::Deps d;
                    d.cards = cards;
                    d.ai = e.find<ai::AiService>();
                    d.commands = &e.get<engine::CommandRegistry>();
                    d.toast = [ui = &w](const QString& text, kit::ToastKind kind) { ui->showToast(text, kind); };
                    d.report = [ui = &w](const QString&, const QString&) {
                      ui->showToast(seams::notAvailableYet(QStringLiteral("报告闪卡问题")));
                    };
                    auto* page = new ReviewPage(ReviewRequest::fromJson(args), std::move(d));
                    QObject::connect(page, &ReviewPage::closeRequested, page, [page] { popPage(page); });
                    return page;
                  });
}

}  // namespace hz::flashcards
