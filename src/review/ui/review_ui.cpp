/*
 * Registers the review tab and the card review as page factories, and fills each page's callbacks
 * from the services the engine provides. Services are looked up when a factory runs, not at
 * registration. For the tab, an absent service leaves its callbacks empty, which the tab takes as
 * a feature that is not there; the card review yields no page without note storage. Callbacks that
 * need the page itself reach it through a shared QPointer, filled once the page is built.
 */
#include "review/ui/review_ui.h"

#include "accounts/core/account_scope.h"
#include "engine/command_registry.h"
#include "engine/engine.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "kit/ui/glass_dialog.h"
#include "notes/core/cloud_storage_service.h"
#include "notes/core/storage_service.h"
#include "notes/core/sync_service.h"
#include "notify/core/notification_service.h"
#include "platform/preference_store.h"
#include "review/plan/review_content.h"
#include "review/ui/review_tab_page.h"
#include "review/ui/vok_review_page.h"
#include "seams/ui/question_bank_seams.h"

#include <QPointer>

#include <memory>

namespace hz::review {

void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui) {
  (void)engine;
  ui.registerPage(engine::ui::pages::kReviewTab, [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json&) -> std::unique_ptr<QWidget> {
    // The callbacks are made before the page, so they share this holder in place of a page
    // pointer. It is null until the assignment after construction, and null again once the page is
    // destroyed; a callback run from the page's constructor would therefore see null.
    auto holder = std::make_shared<QPointer<QWidget>>();
    ReviewTabPage::Deps d;
    if (auto* bank = e.find<seams::QuestionBankEntrySeam>()) {
      d.countMistakes = [bank] { return bank->countAllMistakes(); };
      d.countFavorites = [bank] { return bank->countFavorites(); };
      d.playFavorites = [bank, holder](QString title) { return bank->playFavorites(holder->data(), std::move(title)); };
      d.showMockExam = [bank, holder] { bank->showMockExam(holder->data()); };
      d.watchCounts = [bank](QObject* context, std::function<void()> changed) { bank->watchCounts(context, std::move(changed)); };
    }
    // Captures the window's address, so the window must outlive the pages it creates.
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
      // The offset is worked out at each call for the present moment, so it follows daylight
      // saving time. A zone at UTC+8 gives 28800.
      d.reminder.zoneOffsetSeconds = [notices] { return notices->localZone().offsetFromUtc(QDateTime::currentDateTimeUtc()); };
    }
    if (e.services().isProvided<notes::StorageService>()) {
      notes::StorageService* store = &e.get<notes::StorageService>();
      d.schedules.load = [store] { return store->loadExamSchedules(); };
      d.schedules.save = [store](base::Json r) { return store->saveExamSchedule(std::move(r)); };
      d.schedules.remove = [store](QString id) { return store->deleteExamSchedule(std::move(id)); };
      // Sync is optional: without it schedules still load, save and delete, but nothing tells the
      // tab about changes pulled from the cloud.
      if (auto* sync = e.tryGet<notes::SyncService>()) {
        d.schedules.watch = [sync](QObject* context, std::function<void()> changed) {
          QObject::connect(sync, &notes::SyncService::cloudChangesAppliedChanged, context, [changed](int) { changed(); });
        };
      }
      // Gives one title per note entry, so a book with three notes appears three times; titles
      // that start with '_' are left out. Captures of a coroutine lambda live in the closure and
      // not in the coroutine's frame, so the Deps that hold it must last until the task has run.
      d.bookTitles = [store]() -> base::Task<QStringList> {
        QStringList out;
        for (const notes::MetaEntry& m : co_await store->getAllLocalContentMeta())
          if (!m.address.bookTitle.startsWith(QLatin1Char('_'))) out << m.address.bookTitle;
        co_return out;
      };
    }
    d.commands = e.tryGet<engine::CommandRegistry>();
    auto page = std::make_unique<ReviewTabPage>(std::move(d));
    *holder = page.get();
    return page;
  });

  ui.registerPage(kVokReviewPage, [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json& args) -> std::unique_ptr<QWidget> {
    // Cards are read from notes and written back to them, so without storage no page is made.
    if (!e.services().isProvided<notes::StorageService>()) return nullptr;
    notes::StorageService* store = &e.get<notes::StorageService>();
    notes::CloudStorageService* cloud =
        e.tryGet<notes::CloudStorageService>();
    const QString subject = QString::fromStdString(args.value("bookTitle", std::string()));
    auto holder = std::make_shared<QPointer<QWidget>>();
    VokReviewPage::Deps d;
    // `records` stays unset both without a cloud service and when its load throws, and the
    // aggregation then has just the shipped content to work on.
    d.entries = [cloud](QString subject) -> base::Task<std::vector<ReviewNodeData>> {
      std::optional<base::Json> records;
      try {
        if (cloud) records = co_await cloud->loadBookContent(subject);
      } catch (...) {
        // The official entries alone, as when the user is not signed in.
      }
      co_return aggregateReviewContent(subject, QStringLiteral("vok"), *OfficialContent::shipped(), records);
    };
    // The two kinds of nothing differ: nullopt means there is no such note, which makes
    // changeNote() give up, while an empty string means a note without this part. A value that is
    // not a string is passed as its JSON text, so a stored array [1] arrives as "[1]".
    d.loadVok = [store](QString book, QString chapter, QString node) -> base::Task<std::optional<QString>> {
      const auto record = co_await store->loadContent(book, chapter, node);
      if (!record || !record->is_object()) co_return std::nullopt;
      auto v = record->find("vok");
      if (v == record->end() || v->is_null()) co_return QString();
      co_return v->is_string() ? QString::fromStdString(v->get<std::string>()) : QString::fromStdString(v->dump());
    };
    d.saveVok = [store](QString book, QString chapter, QString node, QString text) -> base::Task<> {
      // Only `vok` is set, so the patch says nothing about the note's other parts.
      notes::NotePatch patch;
      patch.vok = base::Json(text.toStdString());
      co_await store->mergeSaveContent(book, chapter, node, std::move(patch));
    };
    d.confirmDelete = [](QWidget* context) -> base::Task<bool> {
      const auto answer = co_await kit::showAppGlassDialog(context, [](kit::GlassDialogRoute& route) -> QWidget* {
        auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [&route] { route.close(QVariant(false)); });
        auto* del = new kit::AppGlassDialogAction(QStringLiteral("删除"), [&route] { route.close(QVariant(true)); }, false, true);
        return new kit::AppGlassAlertDialog(QStringLiteral("删除闪卡"), QStringLiteral("确定要永久删除这张闪卡吗？"), {cancel, del});
      });
      // A dialog that closes without an answer counts as a no, just like the cancel button.
      co_return answer && answer->toBool();
    };
    d.snack = [ui = &w](QWidget*, const QString& text) { ui->showToast(text); };
    d.close = [holder] {
      if (QWidget* p = holder->data()) engine::ui::Navigator::popIfTop(p);
    };
    d.commands = e.tryGet<engine::CommandRegistry>();
    auto page = std::make_unique<VokReviewPage>(subject, std::move(d));
    *holder = page.get();
    return page;
  });
}

}  // namespace hz::review
