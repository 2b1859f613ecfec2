#include "review/ui/review_ui.h"

#include "engine/engine.h"
#include "engine/ui/window_ui.h"
#include "engine/command_registry.h"
#include "engine/ui/navigator.h"
#include "kit/ui/glass_dialog.h"
#include "notes/core/cloud_storage_service.h"
#include "notes/core/storage_service.h"
#include "review/plan/review_content.h"
#include "review/ui/vok_review_page.h"
#include "review/ui/review_node_list_page.h"
#include "review/ui/review_subject_list_page.h"
#include "review/plan/review_node_order.h"
#include "accounts/core/account_scope.h"
#include "seams/core/card_review_plan_seam.h"
#include "library/core/library_folders.h"
#include "library/ui/library_dialogs.h"
#include "platform/preference_store.h"
#include "seams/core/shell_seams.h"
#include "seams/core/study_seams.h"
#include "notify/core/notification_service.h"
#include "review/ui/review_tab_page.h"
#include "seams/ui/question_bank_seams.h"

#include <QPointer>

#include <memory>

namespace hz::review {

namespace {

// The note list of one subject: {bookTitle, kind}.
const QString kReviewNodeListPage = QStringLiteral("review_node_list");

ReviewListHooks listHooks(engine::ui::WindowUi* ui, std::shared_ptr<QPointer<QWidget>> holder) {
  ReviewListHooks h;
  h.askText = [](QWidget* context, QString title, QString hint, QString initial, QString ok) {
    return library::askText(context, std::move(title), std::move(hint), std::move(initial), std::move(ok));
  };
  h.confirm = [](QWidget* context, QString title, QString text, QString ok) {
    return library::confirmAction(context, std::move(title), std::move(text), std::move(ok), true);
  };
  h.toast = [ui](const QString& text, kit::ToastKind kind) { ui->showToast(text, kind); };
  h.push = [ui, holder](QWidget* page) { ui->pushNear(holder->data(), page); };
  return h;
}

// The questions a note keeps: the first of its quiz parts that is there, as a list.
base::Json noteQuestions(const base::Json& record) {
  for (const char* part : {"quiz", "kivrel", "kivrelTable"}) {
    auto it = record.find(part);
    if (it == record.end() || it->is_null()) continue;
    base::Json list;
    if (it->is_string()) {
      const std::string text = it->get<std::string>();
      if (text.empty()) return base::Json::array();
      list = base::Json::parse(text, nullptr, false);
    } else {
      list = *it;
    }
    return list.is_array() ? list : base::Json::array();
  }
  return base::Json::array();
}

QWidget* makeNodeListPage(engine::Engine& e, engine::ui::WindowUi& w, const QString& subject, const QString& kind) {
  if (!e.services().isProvided<notes::StorageService>()) return nullptr;
  notes::StorageService* store = &e.get<notes::StorageService>();
  seams::CardReviewPlanSeam* cards = e.find<seams::CardReviewPlanSeam>();
  platform::PreferenceStore* prefs = &e.preferences();
  auto holder = std::make_shared<QPointer<QWidget>>();
  ReviewNodeListPage::Deps d;
  d.loadNodes = [store](QString book, bool quiz) {
    return quiz ? store->loadNodesWithQuizzes(std::move(book)) : store->loadNodesWithFlashcards(std::move(book));
  };
  d.inReviewCounts = [cards](QString subject) -> base::Task<std::map<QString, int>> {
    co_return cards ? cards->nodeInReviewCounts(subject) : std::map<QString, int>{};
  };
  d.setInReview = [cards](QString subject, QString chapter, QString title, bool add) -> base::Task<int> {
    if (!cards) return []() -> base::Task<int> { throw std::runtime_error("no card store"); }();
    return cards->setNoteInReview(std::move(subject), std::move(chapter), std::move(title), add);
  };
  d.setPinned = [store](QString subject, QString chapter, QString title, bool pinned) -> base::Task<bool> {
    const auto found = co_await store->locateContent(subject, chapter, title);
    if (!found) co_return false;
    notes::NotePatch patch;
    patch.isPinned = pinned;
    co_await store->mergeSaveContent(found->address.bookTitle, found->address.chapterTitle, found->address.nodeTitle,
                                     std::move(patch));
    co_return true;
  };
  d.rename = [store](QString subject, QString chapter, QString newTitle, QString oldTitle) {
    return store->renameContent(std::move(subject), std::move(chapter), std::move(newTitle), std::move(oldTitle));
  };
  d.remove = [store](QString subject, QString chapter, QString title) {
    return store->deleteContent(std::move(subject), std::move(chapter), std::move(title));
  };
  d.openDetail = [store, ui = &w](QString subject, QString chapter, QString title, bool quiz) -> base::Task<QWidget*> {
    if (!quiz) {
      base::Json args{{"bookTitle", subject.toStdString()}, {"chapterTitle", chapter.toStdString()},
                      {"nodeTitle", title.toStdString()}};
      co_return ui->createPage(seams::pages::kFlashcardReview, args);
    }
    const auto found = co_await store->locateContent(subject, chapter, title);
    if (!found) co_return nullptr;
    base::Json args{{"bookTitle", found->address.bookTitle.toStdString()},
                    {"chapterTitle", found->address.chapterTitle.toStdString()},
                    {"nodeTitle", found->address.nodeTitle.toStdString()},
                    {"title", (title.isEmpty() ? QStringLiteral("习题") : title).toStdString()},
                    {"questions", noteQuestions(found->record)}};
    co_return ui->createPage(seams::pages::kQuizSheet, args);
  };
  d.loadSortOrder = [prefs] { return prefs->getString(kGlobalSortKey).value_or(kSortTimeDesc); };
  d.saveSortOrder = [prefs](const QString& order) { prefs->setString(kGlobalSortKey, order); };
  d.hooks = listHooks(&w, holder);
  d.watch = [store](QWidget* page, std::function<void()> changed) {
    QObject::connect(store, &notes::StorageService::notesChanged, page, std::move(changed));
  };
  auto* page = new ReviewNodeListPage(subject, kind, std::move(d));
  *holder = page;
  return page;
}

}  // namespace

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
    if (e.services().isProvided<engine::CommandRegistry>()) d.commands = &e.get<engine::CommandRegistry>();
    auto* page = new ReviewTabPage(std::move(d));
    *holder = page;
    return page;
  });

  ui.registerPage(seams::pages::kReviewSubjectList, [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json& args) -> QWidget* {
    if (!e.services().isProvided<notes::StorageService>() || !e.services().isProvided<notes::CloudStorageService>())
      return nullptr;
    notes::StorageService* store = &e.get<notes::StorageService>();
    platform::PreferenceStore* prefs = &e.preferences();
    library::LibraryFolders::Deps fd;
    fd.store = store;
    fd.cloud = &e.get<notes::CloudStorageService>();
    fd.prefs = prefs;
    fd.quizzes = [en = &e]() { return en->find<seams::QuizBookSeam>(); };
    fd.scope = [en = &e]() {
      auto* scopes = en->find<accounts::AccountScopedDb>();
      return scopes ? scopes->currentScope() : QStringLiteral("guest");
    };
    // The library's folder operations, so that a deletion the backend missed is asked again.
    auto folders = std::make_shared<library::LibraryFolders>(std::move(fd));
    auto holder = std::make_shared<QPointer<QWidget>>();
    ReviewSubjectListPage::Deps d;
    d.loadSubjects = [store](bool quiz) -> base::Task<std::vector<notes::FolderEntry>> {
      co_await store->cleanOrphanExampleMindMaps();
      if (quiz) co_return co_await store->loadSubjectsWithQuizzes();
      co_return co_await store->loadSubjectsWithFlashcards();
    };
    d.renameFolder = [folders](QString oldName, QString newName) {
      return folders->rename(oldName, oldName, oldName, std::move(newName), {});
    };
    d.deleteFolder = [folders](QString name) -> base::Task<bool> {
      std::vector<base::Json> known;
      const auto outcome = co_await folders->remove(name, name, name, std::move(known));
      co_return outcome == library::LibraryFolders::DeleteOutcome::deleted;
    };
    d.isPinned = [prefs](const QString& name) {
      return prefs->getBool(QStringLiteral("pinned_folder_") + name).value_or(false);
    };
    d.setPinned = [prefs](const QString& name, bool pinned) {
      if (pinned) prefs->setBool(QStringLiteral("pinned_folder_") + name, true);
      else prefs->remove(QStringLiteral("pinned_folder_") + name);
    };
    d.nodesPage = [en = &e, ui = &w](const QString& subject, const QString& kind) {
      return makeNodeListPage(*en, *ui, subject, kind);
    };
    d.hooks = listHooks(&w, holder);
    d.watch = [store](QWidget* page, std::function<void()> changed) {
      QObject::connect(store, &notes::StorageService::notesChanged, page, std::move(changed));
    };
    auto* page = new ReviewSubjectListPage(QString::fromStdString(args.value("kind", std::string("flashcard"))), std::move(d));
    *holder = page;
    return page;
  });

  ui.registerPage(kVokReviewPage, [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json& args) -> QWidget* {
    if (!e.services().isProvided<notes::StorageService>()) return nullptr;
    notes::StorageService* store = &e.get<notes::StorageService>();
    notes::CloudStorageService* cloud =
        e.services().isProvided<notes::CloudStorageService>() ? &e.get<notes::CloudStorageService>() : nullptr;
    const QString subject = QString::fromStdString(args.value("bookTitle", std::string()));
    auto holder = std::make_shared<QPointer<QWidget>>();
    VokReviewPage::Deps d;
    d.entries = [cloud](QString subject) -> base::Task<std::vector<ReviewNodeData>> {
      std::optional<base::Json> records;
      try {
        if (cloud) records = co_await cloud->loadBookContent(subject);
      } catch (...) {
        // The official entries alone, as when the user is not signed in.
      }
      co_return aggregateReviewContent(subject, QStringLiteral("vok"), *OfficialContent::shipped(), records);
    };
    d.loadVok = [store](QString book, QString chapter, QString node) -> base::Task<std::optional<QString>> {
      const auto record = co_await store->loadContent(book, chapter, node);
      if (!record || !record->is_object()) co_return std::nullopt;
      auto v = record->find("vok");
      if (v == record->end() || v->is_null()) co_return QString();
      co_return v->is_string() ? QString::fromStdString(v->get<std::string>()) : QString::fromStdString(v->dump());
    };
    d.saveVok = [store](QString book, QString chapter, QString node, QString text) -> base::Task<> {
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
      co_return answer && answer->toBool();
    };
    d.snack = [ui = &w](QWidget*, const QString& text) { ui->showToast(text); };
    d.close = [holder] {
      if (QWidget* p = holder->data()) engine::ui::Navigator::popIfTop(p);
    };
    if (e.services().isProvided<engine::CommandRegistry>()) d.commands = &e.get<engine::CommandRegistry>();
    auto* page = new VokReviewPage(subject, std::move(d));
    *holder = page;
    return page;
  });
}

}  // namespace hz::review
