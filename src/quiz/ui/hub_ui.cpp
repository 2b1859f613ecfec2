/*
 * Registers the question hub and search pages with the window and fills the question-history entry
 * of the shared page table. The page factories run when a page is asked for and give null when
 * there is no quiz service, while the history entry reports that with a toast. The page table is
 * captured by address and read late, so the order in which its entries are filled does not matter,
 * but it must outlive the registered pages.
 */
#include "engine/engine.h"
#include "engine/ui/window_ui.h"
#include "quiz/core/quiz_service.h"
#include "quiz/ui/quiz_history_dialog.h"
#include "quiz/ui/quiz_hub_page.h"
#include "quiz/ui/quiz_pages.h"
#include "quiz/ui/quiz_search_page.h"
#include "quiz/ui/quiz_ui_parts.h"
#include "seams/core/not_available.h"
#include "seams/core/shell_pages.h"

#include <QPointer>

#include <memory>

namespace hz::quiz {

void registerHubUi(engine::Engine& engine, engine::ui::WindowUi& ui, QuizPages& pages) {
  const QuizPages* entries = &pages;
  ui.registerPage(seams::pages::kQuizHub, [entries](engine::Engine& e, engine::ui::WindowUi& w, const base::Json&) -> std::unique_ptr<QWidget> {
    auto* quiz = e.find<QuizService>();
    if (!quiz) return nullptr;
    // The push callback has to know the page, yet it is part of the Deps the page is built from.
    // The shared holder breaks that circle: it is filled once the page exists, and its QPointer
    // turns null when the page is destroyed.
    auto holder = std::make_shared<QPointer<QWidget>>();
    QuizHubPage::Deps d;
    d.quiz = quiz;
    d.pages = entries;
    d.createPage = [ui = &w](const QString& name) { return ui->createPage(name); };
    d.push = [ui = &w, holder](QWidget* page) { ui->pushNear(holder->data(), page); };
    d.toast = [ui = &w](const QString& text, kit::ToastKind kind) { ui->showToast(text, kind); };
    auto page = std::make_unique<QuizHubPage>(std::move(d));
    *holder = page.get();
    return page;
  });
  ui.registerPage(seams::pages::kQuizSearch, [entries](engine::Engine& e, engine::ui::WindowUi& w, const base::Json&) -> std::unique_ptr<QWidget> {
    auto* quiz = e.find<QuizService>();
    if (!quiz) return nullptr;
    QuizSearchPage::Deps d;
    d.quiz = quiz;
    d.pages = entries;
    d.toast = [ui = &w](const QString& text, kit::ToastKind kind) { ui->showToast(text, kind); };
    return std::make_unique<QuizSearchPage>(std::move(d));
  });
  engine::Engine* e = &engine;
  engine::ui::WindowUi* w = &ui;
  pages.showQuizHistory = [e, w, entries](QWidget* from, QString nodeTitle, QString bookTitle, QString chapterTitle,
                                          std::function<void()> onGenerateNew) {
    auto* quiz = e->find<QuizService>();
    if (!quiz) {
      w->showToast(seams::notAvailableYet(QStringLiteral("历史命题")));
      return;
    }
    QuizHistoryDialog::Deps d;
    d.quiz = quiz;
    // Read when a set starts: the player registers in its own turn.
    d.openPlayer = [entries, w](QWidget* at, QuizPlayerArgs args) -> QWidget* {
      if (!entries->openPlayer) {
        w->showToast(seams::notAvailableYet(QStringLiteral("开始刷题")));
        // Null tells the caller that no player was opened.
        return nullptr;
      }
      return entries->openPlayer(at, std::move(args));
    };
    d.toast = [w](const QString& text, kit::ToastKind kind) { w->showToast(text, kind); };
    // A call without a widget opens the dialog over the window's root.
    showQuizHistoryDialog(from ? from : w->rootWidget(), std::move(nodeTitle), std::move(bookTitle), std::move(chapterTitle),
                          std::move(onGenerateNew), std::move(d));
  };
}

}  // namespace hz::quiz
