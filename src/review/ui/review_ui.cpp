#include "review/ui/review_ui.h"

#include "engine/engine.h"
#include "engine/ui/window_ui.h"
#include "review/ui/review_tab_page.h"
#include "seams/ui/question_bank_seams.h"

#include <QPointer>

#include <memory>

namespace hz::review {

void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui) {
  (void)engine;
  ui.registerPage(engine::ui::pages::kReviewTab, [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json&) -> QWidget* {
    auto holder = std::make_shared<QPointer<QWidget>>();
    ReviewTabPage::Deps d;
    if (auto* bank = e.find<seams::QuestionBankEntrySeam>()) {
      d.countMistakes = [bank] { return bank->countAllMistakes(); };
      d.countFavorites = [bank] { return bank->countFavorites(); };
      d.playFavorites = [bank, holder](QString title) { return bank->playFavorites(holder->data(), std::move(title)); };
      d.showMockExam = [bank, holder] { bank->showMockExam(holder->data()); };
      d.watchCounts = [bank](QObject* context, std::function<void()> changed) { bank->watchCounts(context, std::move(changed)); };
    }
    d.createPage = [ui = &w](const QString& name, const base::Json& args) { return ui->createPage(name, args); };
    d.push = [ui = &w, holder](QWidget* page) { ui->pushNear(holder->data(), page); };
    d.info = [ui = &w](const QString& text) { ui->showToast(text); };
    auto* page = new ReviewTabPage(std::move(d));
    *holder = page;
    return page;
  });
}

}  // namespace hz::review
