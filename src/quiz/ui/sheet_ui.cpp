/*
 * Connects the question sheet page and the AI help of quiz pages to the engine and the window.
 * Both get their services and actions as callbacks in a `Deps` value, so neither has to know where
 * these come from. The services handed over as pointers may be null.
 */
#include "accounts/ui/privacy_security_page.h"
#include "ai/core/ai_chat_service.h"
#include "ai/core/ai_models.h"
#include "base/json.h"
#include "engine/engine.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "kit/ui/app_toast.h"
#include "notes/core/storage_service.h"
#include "quiz/core/quiz_service.h"
#include "quiz/ui/quiz_ai_help.h"
#include "quiz/ui/quiz_pages.h"
#include "quiz/ui/quiz_sheet_page.h"
#include "quiz/ui/quiz_ui_parts.h"
#include "seams/core/not_available.h"
#include "seams/core/shell_pages.h"

#include <QPointer>

#include <memory>

namespace hz::quiz {

namespace {

QuizAiHelp* makeQuestionAiHelp(engine::Engine& engine, QWidget* page) {
  QuestionAiHelp::Deps d;
  d.ai = engine.tryGet<ai::AiService>();
  // The page can close while a consent question or an answer is still pending, so the callbacks
  // hold it weakly: consent then counts as refused and toasts are dropped.
  QPointer<QWidget> context(page);
  engine::Engine* e = &engine;
  d.askConsent = [e, context](QString action) -> base::Task<bool> {
    if (!context) co_return false;
    co_return co_await accounts::showAiAuthorizationDialog(*e, context.data(), std::move(action));
  };
  d.modelName = [e](const QString& id) {
    const ai::AiModels* models = e->tryGet<ai::AiModels>();
    // Without the model list the raw id serves as the name.
    return models ? models->displayName(id) : id;
  };
  d.toast = [context](const QString& text, kit::ToastKind kind, int ms) {
    if (context) kit::AppToast::show(context.data(), text, kind, ms);
  };
  return new QuestionAiHelp(std::move(d), page);
}

}  // namespace

void registerSheetUi(engine::Engine& engine, engine::ui::WindowUi& ui, QuizPages& pages) {
  engine::Engine* e = &engine;
  pages.makeAiHelp = [e](QWidget* page) { return makeQuestionAiHelp(*e, page); };
  QuizPages* entries = &pages;
  ui.registerPage(seams::pages::kQuizSheet, [entries](engine::Engine& eng, engine::ui::WindowUi& w, const base::Json& args) -> std::unique_ptr<QWidget> {
    // The close callback is built before the page exists, since `Deps` moves into the page's
    // constructor. It therefore shares this holder, which is filled right after construction and
    // turns null by itself once the page is destroyed.
    auto holder = std::make_shared<QPointer<QWidget>>();
    QuizSheetPage::Deps d;
    d.notes = eng.tryGet<notes::StorageService>();
    d.bank = eng.tryGet<QuizService>();
    engine::ui::WindowUi* window = &w;
    d.openPlayer = [entries, window](QWidget* from, QuizPlayerArgs a) -> QWidget* {
      // Checked at each opening, so the player may be registered after the sheet; until then the
      // user sees a toast and the caller gets null.
      if (!entries->openPlayer) {
        window->showToast(seams::notAvailableYet(QStringLiteral("题目练习")));
        return nullptr;
      }
      return entries->openPlayer(from, std::move(a));
    };
    d.toast = [window](const QString& text, kit::ToastKind kind) { window->showToast(text, kind); };
    // An embedded sheet gets no close callback and so shows no back arrow.
    if (!(args.is_object() && args.value("embedded", false)))
      d.close = [holder] {
        if (QWidget* page = holder->data()) engine::ui::Navigator::popIfTop(page);
      };
    engine::Engine* owner = &eng;
    // The engine runs these saves, so one that has started does not depend on the page staying
    // open.
    d.spawnDetached = [owner](base::Task<> task) { owner->spawn(std::move(task)); };
    auto page = std::make_unique<QuizSheetPage>(QuizSheetArgs::fromJson(args), std::move(d));
    *holder = page.get();
    return page;
  });
}

}  // namespace hz::quiz
