// Dialogs the page audit reaches as a student does, through the page that asks them: a running
// question set or exam, a question list in its edit mode, the assistant's workspace, a canvas
// narrower than its wide width, a picture bank's player, a table being edited.
#include "audit_dialogs.h"

#include "audited_window.h"

#include "assistant/area_ui/workspace_pane_wiring.h"
#include "ai/core/chat_history_service.h"
#include "assistant/chat/assistant_chat.h"
#include "assistant/page_ui/chat_panel.h"
#include "assistant/page_ui/tovik_page.h"
#include "assistant/panes/workspace_sources.h"
#include "assistant/panes_ui/add_source_dialog.h"
#include "assistant/panes_ui/workspace_left_pane.h"
#include "kit/ui/glass_dialog.h"
#include "assistant/spaces_ui/subject_space_switcher.h"
#include "assistant/studio_ui/artifact_viewers.h"
#include "automation/canvas/automation_canvas_page.h"
#include "banks/ui/banks_ui.h"
#include "base/json.h"
#include "engine/command_registry.h"
#include "engine/engine.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "flashcards/core/flashcard_service.h"
#include "flashcards/ui/flashcard_hub.h"
#include "kit/ui/glass_route.h"
#include "kit/ui/glass_text_field.h"
#include "kit/ui/settings_rows.h"
#include "mindmap/settings/qelt_mnemonic.h"
#include "personal/ui/mnemonic_library_page.h"
#include "personal/ui/notifications_page.h"
#include "quiz/core/quiz_service.h"
#include "quiz/ui/quiz_history_dialog.h"
#include "quiz/ui/quiz_pages.h"
#include "quiz/ui/quiz_player_page.h"
#include "review/ui/exam_schedule_dialog.h"
#include "review/ui/vok_review_page.h"
#include "richtext/ui/table_cell_grid.h"
#include "richtext/ui/table_grid_picker_dialog.h"
#include "richtext/ui/table_input_page.h"
#include "net/backend_client.h"
#include "notes/core/storage_service.h"
#include "seams/core/shell_pages.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <QAbstractButton>
#include <QPointer>
#include <QTest>

namespace hz::audit {

// Its own namespace: the sources of the audit are compiled as one.
namespace flows_b {

using base::Json;

// Whether the top dialog of the window was opened in `file` and has finished its entrance.
bool topOpenedIn(QWidget* root, const QString& file) {
  const auto routes = kit::GlassRoute::routesOf(root);
  for (kit::GlassRoute* route : routes) finishTransitions(route);
  return !routes.isEmpty() && routes.back()->openedAt().startsWith(file + QLatin1Char(':')) && routes.back()->isOpenFinished();
}

// Waits for a visible widget of `T` named `name` under `root`.
template <class T = QWidget>
T* shownChild(QWidget* root, const QString& name) {
  T* found = nullptr;
  hz::test::waitUntil([&] {
    for (T* w : root->findChildren<T*>(name))
      if (w->isVisible()) return found = w, true;
    return false;
  }, 5000);
  return found;
}

void click(QWidget* w, Qt::MouseButton button = Qt::LeftButton) {
  if (w) QTest::mouseClick(w, button, {}, w->rect().center());
}

// What a flow leaves on the screen is taken down: its dialogs, then every page above the home
// frame; the window gets back the size the audit gave it.
void takeDown(AuditedWindow& w, QSize size) {
  QWidget* root = &w.root();
  closeAllRoutes(root);
  engine::ui::Navigator* nav = w.navigator();
  while (nav && nav->count() > 1 && nav->widget(nav->count() - 1) != w.home()) {
    QWidget* top = nav->widget(nav->count() - 1);
    nav->removeWidget(top);
    top->deleteLater();
  }
  if (nav && w.home()) nav->setCurrentWidget(w.home());
  if (root->size() != size) root->resize(size);
}

// A dialog of `file` reached by `drive`, which shows what it needs on the window and acts on it
// as the student does.
Entry flow(const QString& name, const QString& file, std::function<void(AuditedWindow&)> drive) {
  return {QStringLiteral("dialog"), name, [=](AuditedWindow& w) -> Opened {
            const QSize size = w.root().size();
            drive(w);
            QWidget* root = &w.root();
            AuditedWindow* held = &w;
            const auto close = [held, size] { takeDown(*held, size); };
            if (!hz::test::waitUntil([&] { return topOpenedIn(root, file); }, 8000)) {
              const auto routes = kit::GlassRoute::routesOf(root);
              const QString at = routes.isEmpty() ? QStringLiteral("none") : routes.back()->openedAt();
              close();
              return {false, QStringLiteral("no dialog of %1 opened (top: %2)").arg(file, at), {}};
            }
            return {true, {}, close};
          }};
}

// Pushes `page` on the window's navigator and waits until it shows (a flow waits for the state
// it acts on itself; the audit lets the window settle once the dialog is up).
template <class Page>
Page* show(AuditedWindow& w, std::unique_ptr<Page> page) {
  QPointer<Page> p = page.get();
  w.navigator()->push(std::move(page));
  hz::test::waitUntil([&] { return p && p->isVisible(); }, 5000);
  return p.data();
}

// The page `name` of the registry shown (taken down with the flow's dialog).
template <class Page>
Page* showNamed(AuditedWindow& w, const QString& name, Json args = Json::object()) {
  QWidget* shown = pushRegistryPage(w, name, args).page;
  if (auto* page = qobject_cast<Page*>(shown)) return page;
  return shown ? shown->findChild<Page*>() : nullptr;
}

// The sample question set in the question player, as a set's card opens it; an exam when `exam`.
quiz::QuizPlayerPage* showSamplePlayer(AuditedWindow& w, bool exam) {
  auto* pages = w.engine().find<quiz::QuizPages>();
  if (!pages || !pages->openPlayer) return nullptr;
  quiz::QuizPlayerArgs args;
  args.questions = w.engine().get<quiz::QuizService>().getQuestionsForCollection(QStringLiteral("set1"));
  args.title = kSampleSet;
  args.collectionId = QStringLiteral("set1");
  args.examMode = exam;
  args.examMinutes = 30;
  auto* page = qobject_cast<quiz::QuizPlayerPage*>(pages->openPlayer(w.navigator()->top(), std::move(args)));
  if (!page) return nullptr;
  QPointer<quiz::QuizPlayerPage> p = page;
  hz::test::waitUntil([&] { return p && p->isVisible() && p->recordsLoaded(); }, 5000);
  return p.data();
}

// The sample map's question sets, as the map's menu opens them.
void showSampleSets(AuditedWindow& w) {
  quiz::QuizHistoryDialog::Deps d;
  d.quiz = &w.engine().get<quiz::QuizService>();
  d.toast = [](const QString&, kit::ToastKind) {};
  quiz::showQuizHistoryDialog(w.navigator()->top(), kSampleNode, kSampleBook, QString(), [] {}, d);
}

assistant::TovikPage* showAssistant(AuditedWindow& w) {
  return showNamed<assistant::TovikPage>(w, engine::ui::pages::kAssistantTab);
}

assistant::WorkspaceSources* workspaceOf(assistant::TovikPage* page) {
  return page ? page->findChild<assistant::WorkspaceSources*>() : nullptr;
}

// The assistant with a saved chat open whose answer cites a handout, the official books and a
// note the library no longer holds, as the history drawer opens it.
assistant::TovikPage* showCitedAnswer(AuditedWindow& w) {
  auto* p = showAssistant(w);
  if (!p) return nullptr;
  const Json messages = Json::parse(R"([
    {"role": "user", "content": "心衰的利尿治疗？"},
    {"role": "assistant",
     "content": "先限盐限水，袢利尿剂为先（见讲义[来源1]，教材[来源2]，笔记 [心衰旧卡](note://%E5%86%85%E7%A7%91%E5%AD%A6/%E5%BF%83%E8%A1%B0%E6%97%A7%E5%8D%A1)）。",
     "sources": [{"source": "笔记本资料 - 心衰讲义.pdf", "source_type": "user_material", "page": 12, "docs": ["袢利尿剂为先（教学样例）"]},
                 {"type": "official", "node_title": "内科学 心力衰竭"}]}
  ])");
  const QString id = QStringLiteral("audit-cited");
  hz::test::awaitTask(w.engine().get<ai::ChatHistoryService>().saveSession(id, QStringLiteral("心衰复习"), messages, kSampleBook, false));
  hz::test::awaitTask(p->chat().loadSession(id));
  hz::test::waitUntil([p] { return p->chatPanel()->row(1) != nullptr; }, 5000);
  return p;
}

// The workspace's first source in its list, after a text was pasted in as the first source when
// it had none (agreeing to the AI's use of it when asked).
assistant::WorkspaceSourceRow* firstSource(AuditedWindow& w, assistant::TovikPage* p) {
  assistant::WorkspaceSources* sources = workspaceOf(p);
  if (!sources) return nullptr;
  if (!p->isWide()) p->setNarrowTabIndex(0);
  const auto row = [p]() -> assistant::WorkspaceSourceRow* {
    for (auto* r : p->findChildren<assistant::WorkspaceSourceRow*>())
      if (r->isVisible()) return r;
    return nullptr;
  };
  w.settle();
  if (row()) return row();
  runOnWindow(w, sources->addPastedText(QStringLiteral("心衰要点"), QStringLiteral("左心衰以肺循环淤血为主，右心衰以体循环淤血为主。（教学样例）")));
  QWidget* root = &w.root();
  hz::test::waitUntil([&] {
    for (auto* a : root->findChildren<kit::AppGlassDialogAction*>())
      if (a->isVisible() && a->text() == QStringLiteral("同意并开启")) {
        for (kit::GlassRoute* route : kit::GlassRoute::routesOf(root)) finishTransitions(route);
        click(a);
      }
    return !sources->isAddingSource() && row() != nullptr;
  }, 10000);
  w.settle();
  return row();
}

// A picture the student attached, as its chip shows it.
QString samplePicture(AuditedWindow& w) {
  const QString path = QDir(w.folder()).filePath(QStringLiteral("心电图样例.png"));
  if (QFile::exists(path)) return path;
  QImage image(480, 320, QImage::Format_RGB32);
  image.fill(QColor(250, 246, 240));
  QPainter painter(&image);
  painter.setPen(QPen(QColor(200, 40, 40), 2));
  for (int x = 0; x + 60 <= 480; x += 60) painter.drawPolyline(QPolygon({{x, 160}, {x + 20, 160}, {x + 26, 90}, {x + 32, 200}, {x + 38, 160}, {x + 60, 160}}));
  painter.end();
  image.save(path);
  return path;
}

}  // namespace flows_b

std::vector<Entry> dialogFlowEntriesB(AuditedWindow&) {
  using namespace flows_b;
  std::vector<Entry> out;
  const QString player = QStringLiteral("src/quiz/ui/quiz_player_page.cpp");

  // The question player over the sample set: deleting a question, renaming the set; in an exam,
  // leaving the room (its early hand-in is the practice's question, audited on its own).
  out.push_back(flow(QStringLiteral("player_delete_question"), player, [](AuditedWindow& w) {
    if (auto* p = showSamplePlayer(w, false)) runOnWindow(w, p->deleteCurrentQuestion());
  }));
  out.push_back(flow(QStringLiteral("player_rename_set"), player, [](AuditedWindow& w) {
    if (auto* p = showSamplePlayer(w, false)) runOnWindow(w, p->editTitle());
  }));
  out.push_back(flow(QStringLiteral("exam_leave"), player, [](AuditedWindow& w) {
    if (auto* p = showSamplePlayer(w, true)) runOnWindow(w, p->requestBack());
  }));
  // A set's delete button in the map's question sets.
  out.push_back(flow(QStringLiteral("quiz_set_delete"), QStringLiteral("src/quiz/ui/quiz_history_dialog.cpp"), [](AuditedWindow& w) {
    showSampleSets(w);
    click(shownChild(&w.root(), QStringLiteral("historyDelete")));
  }));
  // The sample note's question list: a question held (its edit mode), then deleted.
  out.push_back(flow(QStringLiteral("quiz_sheet_delete"), QStringLiteral("src/quiz/ui/quiz_sheet_page.cpp"), [](AuditedWindow& w) {
    QWidget* page = showNamed<QWidget>(w, seams::pages::kQuizSheet, pageArgs(w, seams::pages::kQuizSheet));
    if (!page) return;
    click(shownChild(page, QStringLiteral("sheetCell_1")), Qt::RightButton);
    click(shownChild(page, QStringLiteral("sheetDeleteSelected")));
  }));

  // The review tab's exam list: an exam's location.
  out.push_back(flow(QStringLiteral("exam_location"), QStringLiteral("src/review/ui/exam_schedule_dialog.cpp"), [](AuditedWindow& w) {
    notes::StorageService* store = &w.engine().get<notes::StorageService>();
    review::ExamScheduleStore s;
    s.load = [store] { return store->loadExamSchedules(); };
    s.save = [store](base::Json r) { return store->saveExamSchedule(std::move(r)); };
    s.remove = [store](QString id) { return store->deleteExamSchedule(std::move(id)); };
    review::openExamListDialog(w.navigator()->top(), s);
    click(shownChild(&w.root(), QStringLiteral("examLocationRow")));
  }));
  // An association card of the sample subject deleted in its review.
  out.push_back(flow(QStringLiteral("vok_delete"), QStringLiteral("src/review/ui/review_ui.cpp"), [](AuditedWindow& w) {
    auto* page = showNamed<review::VokReviewPage>(w, seams::pages::kVokReview, pageArgs(w, seams::pages::kVokReview));
    if (!page) return;
    hz::test::waitUntil([page] { return !page->isLoading(); }, 5000);
    click(shownChild(page, QStringLiteral("vokDelete")));
  }));

  // The cards' hub: a card document of one's own deleted.
  out.push_back(flow(QStringLiteral("card_doc_delete"), QStringLiteral("src/flashcards/ui/flashcard_hub.cpp"), [](AuditedWindow& w) {
    auto& cards = w.engine().get<flashcards::FlashcardService>();
    if (cards.getAllDocs().empty()) {
      flashcards::FlashcardDoc doc;
      doc.id = QStringLiteral("audit-doc");
      doc.title = QStringLiteral("心衰要点卡");
      doc.category = kSampleBook;
      doc.content = QStringLiteral("左心衰的主要表现？ :: 肺淤血");
      doc.cardCount = 1;
      cards.saveDoc(doc);
    }
    auto* hub = showNamed<flashcards::FlashcardHubPage>(w, seams::pages::kFlashcardHub);
    if (!hub) return;
    hub->loadData();
    hz::test::waitUntil([hub] { return !hub->docs().empty(); }, 5000);
    if (!hub->docs().empty()) runOnWindow(w, hub->deleteDoc(hub->docs().front()));
  }));

  // 消息与通知 on a desktop without a notification service: a notice switched on.
  out.push_back(flow(QStringLiteral("notifications_no_service"), QStringLiteral("src/personal/ui/notifications_page.cpp"),
                     [](AuditedWindow& w) {
                       auto* page = show(w, std::make_unique<personal::NotificationsPage>(w.engine(), w.ui(), [] { return false; }));
                       page->systemRow()->setOn(false);
                       click(page->systemRow()->switchButton());
                     }));
  // 我的口诀与记忆法库, as the memory aids' collection opens it: a new aid, a sample's removal.
  const QString mnemonics = QStringLiteral("src/personal/ui/mnemonic_library_page.cpp");
  const auto showMnemonics = [](AuditedWindow& w) -> personal::MnemonicLibraryPage* {
    auto* library = w.engine().find<mindmap::QeltMnemonicService>();
    return library ? show(w, std::make_unique<personal::MnemonicLibraryPage>(w.ui(), *library)) : nullptr;
  };
  out.push_back(flow(QStringLiteral("mnemonic_editor"), mnemonics, [showMnemonics](AuditedWindow& w) {
    if (auto* p = showMnemonics(w)) p->openEditor(std::nullopt);
  }));
  out.push_back(flow(QStringLiteral("mnemonic_remove"), mnemonics, [showMnemonics](AuditedWindow& w) {
    if (auto* p = showMnemonics(w); p && !p->all().empty()) p->confirmRemove(p->all().front().id);
  }));

  // The table picker's own size, and a cell's fill in the table editor.
  out.push_back(flow(QStringLiteral("table_custom_size"), QStringLiteral("src/richtext/ui/table_grid_picker_dialog.cpp"), [](AuditedWindow& w) {
    richtext::openTableGridPickerDialog(w.navigator()->top(), [] {});
    if (auto* picker = shownChild<richtext::TableGridPickerDialog>(&w.root(), QString())) {
      w.settle();
      picker->showCustomSizeDialog();
    }
  }));
  out.push_back(flow(QStringLiteral("table_cell_fill"), QStringLiteral("src/richtext/ui/table_input_page.cpp"), [](AuditedWindow& w) {
    auto* page = show(w, std::make_unique<richtext::TableInputPage>(QColor::fromRgba(0xFF4C758F), kSampleBook, kSampleNode));
    if (auto* cell = page->grid()->cellEditor(0, 0)) cell->setFocus();
    page->showColorPicker();
  }));

  // The automation canvas in a window narrower than its wide width: its block library and
  // templates as sheets; its key list.
  const QString canvas = QStringLiteral("src/automation/canvas/automation_canvas_page.cpp");
  const auto narrowCanvas = [](AuditedWindow& w) {
    w.root().resize(automation::canvas::AutomationCanvasPage::kWideWidth - 40, w.root().height());
    return showNamed<automation::canvas::AutomationCanvasPage>(w, QStringLiteral("automation_canvas"));
  };
  out.push_back(flow(QStringLiteral("canvas_library_sheet"), canvas, [narrowCanvas](AuditedWindow& w) {
    if (auto* p = narrowCanvas(w)) p->toggleNodeLibrary(std::nullopt);
  }));
  out.push_back(flow(QStringLiteral("canvas_templates_sheet"), canvas, [narrowCanvas](AuditedWindow& w) {
    if (auto* p = narrowCanvas(w)) p->toggleOfficialTemplates();
  }));
  out.push_back(flow(QStringLiteral("canvas_keys"), canvas, [](AuditedWindow& w) {
    if (auto* p = showNamed<automation::canvas::AutomationCanvasPage>(w, QStringLiteral("automation_canvas")))
      click(shownChild(p, QStringLiteral("shortcutChip")));
  }));

  // The ECG bank's player: its disclaimer and its report of a picture's fault.
  out.push_back(flow(QStringLiteral("bank_disclaimer"), QStringLiteral("src/banks/ui/bank_player_page.cpp"), [](AuditedWindow& w) {
    if (auto* p = showNamed<QWidget>(w, banks::kPlayerPage, pageArgs(w, banks::kPlayerPage)))
      click(shownChild(p, QStringLiteral("playerDisclaimer")));
  }));
  out.push_back(flow(QStringLiteral("bank_issue_report"), QStringLiteral("src/materials/ui/issue_report_dialog.cpp"), [](AuditedWindow& w) {
    if (auto* p = showNamed<QWidget>(w, banks::kPlayerPage, pageArgs(w, banks::kPlayerPage)))
      click(shownChild(p, QStringLiteral("playerReport")));
  }));
  // The picture archiver, as its command opens it, and its channel settings.
  out.push_back(flow(QStringLiteral("image_archiver"), QStringLiteral("src/banks/ui/image_archiver_dialog.cpp"), [](AuditedWindow& w) {
    banks::openImageArchiver(w.engine(), w.ui(), w.navigator()->top());
  }));
  out.push_back(flow(QStringLiteral("vision_channel"), QStringLiteral("src/banks/ui/vision_channel_dialog.cpp"), [](AuditedWindow& w) {
    banks::openImageArchiver(w.engine(), w.ui(), w.navigator()->top());
    click(shownChild(&w.root(), QStringLiteral("archiverChannelSettings")));
  }));

  // The login page, the student signing in with a password on a desktop with a fingerprint
  // reader: the passkey's offer. The page goes before the offer is answered, so that the
  // sign-in does not go on to the home frame over the audited one.
  out.push_back({QStringLiteral("dialog"), QStringLiteral("login_offer_passkey"), [](AuditedWindow& w) -> Opened {
                   auto& client = w.engine().get<net::BackendClient>();
                   const QString email = client.currentUser() ? client.currentUser()->email : QString();
                   const QString password = QStringLiteral("Audit-2026-pass");
                   net::UserAttributes set;
                   set.password = password;
                   hz::test::awaitTask(client.updateUser(set));
                   w.setBiometricsSupported(true);
                   const QPointer<QWidget> login = showNamed<QWidget>(w, engine::ui::pages::kLogin, Json{{"initialMode", "login"}});
                   const QSize size = w.root().size();
                   AuditedWindow* held = &w;
                   const auto close = [held, size, login] {
                     delete login.data();
                     held->setBiometricsSupported(false);
                     takeDown(*held, size);
                   };
                   if (login) {
                     if (auto* f = shownChild<kit::AppGlassTextFormField>(login, QStringLiteral("accountField"))) f->setText(email);
                     if (auto* f = shownChild<kit::AppGlassTextFormField>(login, QStringLiteral("passwordField"))) f->setText(password);
                     if (auto* agreed = shownChild<QAbstractButton>(login, QStringLiteral("agreement"))) agreed->setChecked(true);
                     click(shownChild(login, QStringLiteral("mainButton")));
                   }
                   QWidget* root = &w.root();
                   const QString file = QStringLiteral("src/accounts/ui/login_flows.cpp");
                   if (!login || !hz::test::waitUntil([&] { return topOpenedIn(root, file); }, 8000)) {
                     const auto routes = kit::GlassRoute::routesOf(root);
                     const QString at = routes.isEmpty() ? QStringLiteral("none") : routes.back()->openedAt();
                     close();
                     return {false, QStringLiteral("no dialog of %1 opened (top: %2)").arg(file, at), {}};
                   }
                   return {true, {}, close};
                 }});
  // The assistant: a new subject space, a studio note, an artifact, the workspace's sources.
  out.push_back(flow(QStringLiteral("assistant_new_space"), QStringLiteral("src/assistant/spaces_ui/subject_space_switcher.cpp"),
                     [](AuditedWindow& w) {
                       if (auto* p = showAssistant(w)) runOnWindow(w, assistant::askNewSubjectSpace(p));
                     }));
  out.push_back(flow(QStringLiteral("assistant_quick_note"), QStringLiteral("src/assistant/studio_ui/quick_note_dialog.cpp"),
                     [](AuditedWindow& w) {
                       if (auto* p = showAssistant(w)) assistant::openQuickNoteDialog(w.engine(), *p, QString(), QString());
                     }));
  out.push_back(flow(QStringLiteral("assistant_artifact"), QStringLiteral("src/assistant/studio_ui/artifact_viewers.cpp"),
                     [](AuditedWindow& w) {
                       assistant::NotebookStudioArtifact a;
                       a.id = QStringLiteral("audit-artifact");
                       a.title = QStringLiteral("心力衰竭学习报告");
                       a.type = QStringLiteral("report");
                       a.content = QStringLiteral("## 心力衰竭\n\n- 左心衰以肺淤血为主\n- 右心衰以体循环淤血为主\n\n（教学样例）");
                       a.createdAt = QDateTime::currentDateTime();
                       assistant::openArtifactViewer(w.navigator()->top(), a, [] {});
                     }));
  const QString sources = QStringLiteral("src/assistant/panes_ui/add_source_dialog.cpp");
  using SourceDialog = base::Task<> (*)(QWidget*, assistant::WorkspaceSources&);
  for (const auto& [name, open] : std::vector<std::pair<const char*, SourceDialog>>{
           {"assistant_add_link", &assistant::showAddLinkSourceDialog},
           {"assistant_paste_text", &assistant::showPasteTextSourceDialog},
           {"assistant_pick_maps", &assistant::showMindMapPickerDialog}}) {
    const SourceDialog o = open;
    out.push_back(flow(QString::fromLatin1(name), sources, [o](AuditedWindow& w) {
      auto* p = showAssistant(w);
      if (auto* s = workspaceOf(p)) runOnWindow(w, o(p, *s));
    }));
  }
  out.push_back(flow(QStringLiteral("assistant_add_source"), sources, [](AuditedWindow& w) {
    auto* p = showAssistant(w);
    if (auto* s = workspaceOf(p)) runOnWindow(w, assistant::showAddSourceDialog(p, *s));
  }));
  // An answer's citations: a handout, the official books, a note no longer in the library (the
  // picker of the note it meant); a picture of the conversation.
  const QString tovik = QStringLiteral("src/assistant/page_ui/tovik_page.cpp");
  for (const auto& [name, href] : std::vector<std::pair<const char*, const char*>>{
           {"assistant_cited_material", "source://1"}, {"assistant_cited_official", "source://2"}}) {
    const QString link = QString::fromLatin1(href);
    out.push_back(flow(QString::fromLatin1(name), tovik, [link](AuditedWindow& w) {
      if (auto* p = showCitedAnswer(w)) Q_EMIT p->chatPanel()->linkTapped(1, QString(), link);
    }));
  }
  out.push_back(flow(QStringLiteral("assistant_note_mapping"), QStringLiteral("src/assistant/citations_ui/note_navigator.cpp"),
                     [](AuditedWindow& w) {
                       if (auto* p = showCitedAnswer(w))
                         Q_EMIT p->chatPanel()->linkTapped(1, QStringLiteral("心衰旧卡"),
                                                           QStringLiteral("note://%E5%86%85%E7%A7%91%E5%AD%A6/%E5%BF%83%E8%A1%B0%E6%97%A7%E5%8D%A1"));
                     }));
  out.push_back(flow(QStringLiteral("assistant_source_preview"), QStringLiteral("src/assistant/panes_ui/workspace_left_pane.cpp"),
                     [](AuditedWindow& w) {
                       auto* p = showAssistant(w);
                       if (auto* r = p ? firstSource(w, p) : nullptr) click(r);
                     }));
  out.push_back(flow(QStringLiteral("assistant_picture"), tovik, [](AuditedWindow& w) {
    if (auto* p = showAssistant(w)) Q_EMIT p->chatPanel()->pictureTapped(samplePicture(w));
  }));
  return out;
}

}  // namespace hz::audit
