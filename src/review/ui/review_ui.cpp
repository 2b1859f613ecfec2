#include "review/ui/review_ui.h"

#include "engine/engine.h"
#include "engine/ui/window_ui.h"
#include "notes/core/storage_service.h"
#include "notify/core/notification_service.h"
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
    if (e.services().isProvided<notify::NotificationService>()) {
      notify::NotificationService* notices = &e.get<notify::NotificationService>();
      d.reminder.load = [notices] {
        const notify::NotificationSettings s = notices->getSettings();
        return std::pair<bool, QTime>(s.enabled, s.time);
      };
      d.reminder.save = [notices](bool on, QTime t) { notices->saveSettings(on, t); };
    }
    if (e.services().isProvided<notes::StorageService>()) {
      notes::StorageService* store = &e.get<notes::StorageService>();
      d.schedules.load = [store] { return store->loadExamSchedules(); };
      d.schedules.save = [store](base::Json r) { return store->saveExamSchedule(std::move(r)); };
      d.schedules.remove = [store](QString id) { return store->deleteExamSchedule(std::move(id)); };
      d.bookTitles = [store]() -> base::Task<QStringList> {
        QStringList out;
        for (const notes::MetaEntry& m : co_await store->getAllLocalContentMeta())
          if (!m.address.bookTitle.startsWith(QLatin1Char('_'))) out << m.address.bookTitle;
        co_return out;
      };
    }
    auto* page = new ReviewTabPage(std::move(d));
    *holder = page;
    return page;
  });
}

}  // namespace hz::review
