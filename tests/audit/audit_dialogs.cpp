// The dialogs and sheets the page audit opens: each through the function or the page method
// that opens it in the program, over the page it belongs to, with the sample data.
#include "audit_dialogs.h"

#include "audited_window.h"

#include "accounts/ui/account_data_page.h"
#include "accounts/ui/account_page_parts.h"
#include "accounts/ui/phone_verification_dialog.h"
#include "accounts/ui/privacy_security_page.h"
#include "ai/ui/ai_settings_pages.h"
#include "assistant/spaces_ui/subject_space_switcher.h"
#include "automation/canvas/automation_canvas_page.h"
#include "base/json.h"
#include "base/time.h"
#include "editing/ui/editor_leave_dialog.h"
#include "engine/engine.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "extensions/ui/extension_store_page.h"
#include "practice/ui/hand_in_ask.h"
#include "flashcards/ui/generation_dialog.h"
#include "flashcards/ui/review_direction.h"
#include "kit/ui/glass_pickers.h"
#include "kit/ui/glass_route.h"
#include "library/ui/library_dialogs.h"
#include "library/workspace_ui/learning_toolbox_page.h"
#include "materials/ui/materials_dialogs.h"
#include "engine/command_registry.h"
#include "mindmap/dialogs/guest_prompt.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "mindmap/keys_ui/shortcut_guide_dialog.h"
#include "mindmap/lock_ui/editor_password_dialogs.h"
#include "mindmap/panels_ui/mind_map_node_dialogs.h"
#include "mindmap/panels_ui/mind_map_tags_dialog.h"
#include "mindmap/qelt_ai_ui/qelt_generate_dialog.h"
#include "mindmap/study_ai_ui/discard_feedback_sheet.h"
#include "mindmap/study_ui/pomodoro_capsule.h"
#include "neurolab/ui/neurolab_page.h"
#include "notes/core/storage_service.h"
#include "notes/ui/recovery_conflict_dialog.h"
#include "quiz/core/quiz_service.h"
#include "flashcards/ui/review_page.h"
#include "review/progress/study_events.h"
#include "review/progress_ui/study_celebrations.h"
#include "review/progress/study_archives_service.h"
#include "review/progress_ui/study_archives_page.h"
#include "seams/core/shell_pages.h"
#include "quiz/ui/answer_sheet.h"
#include "quiz/ui/exam_report_dialog.h"
#include "quiz/ui/mock_exam_dialog.h"
#include "quiz/ui/quiz_history_dialog.h"
#include "review/ui/exam_schedule_dialog.h"
#include "review/ui/reminder_settings_dialog.h"
#include "banks/core/media_packs.h"
#include "banks/ui/media_pack_ui.h"
#include "update/ui/app_update_ui.h"
#include "assistant/studio_ui/studio_set_dialog.h"
#include "extensions/core/extension_manager.h"
#include "extensions/ui/custom_dialogs.h"
#include "extensions/ui/review_dialog.h"
#include "ai/ui/specialty_confirm_dialog.h"
#include "extensions/core/knowledge_absorber.h"
#include "extensions/ui/knowledge_absorber_dialog.h"
#include "extensions/ui/skill_management_page.h"
#include "flashcards/ui/card_doc_editor_page.h"
#include "net/backend_client.h"
#include "pdf/export/pdf_export_agreement.h"
#include "pdf/view/pdf_export_agreement_dialog.h"
#include "platform/preference_store.h"
#include "trainers/core/symptom_knowledge_service.h"
#include "automation/area/automation_area.h"
#include "automation/ui/custom_block_editor.h"
#include "mindmap/dialogs/new_document_dialogs.h"
#include "pdf/reader/pdf_reader_page.h"
#include "pdf/view/pdf_page_jump.h"
#include "personal/ui/about_page.h"
#include "quiz/ui/quiz_generate_dialog.h"
#include "review/progress_ui/study_archives_page.h"
#include "richtext/core/formula_renderer.h"
#include "richtext/ui/equation_editor_dialog.h"
#include "richtext/ui/paragraph_settings_dialog.h"
#include "richtext/ui/table_grid_picker_dialog.h"
#include "support/test_env.h"
#include "trainers/ui/abg_quiz_page.h"
#include "trainers/ui/symptom_page.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QDateTime>
#include <QPointer>
#include <QRegularExpression>

namespace hz::audit {

namespace {

using base::Json;

// Waits until a dialog or sheet has opened over the window and finished its entrance.
Opened whenRouteOpens(AuditedWindow& w, int before, std::function<void()> close) {
  // The routes standing when the caller counted them are `before`, so success means one more than
  // that. The same wait serves an entry opened straight on a page and one opened over a page that
  // already had a route of its own.
  QWidget* root = &w.root();
  const bool opened = hz::test::waitUntil(
      [root, before] {
        // The list is fetched anew on each poll, because the route appears only when the opening
        // call or its task gets that far. Transitions are finished on every route found, so the
        // wait does not depend on the length of an entrance animation.
        const auto routes = kit::GlassRoute::routesOf(root);
        for (kit::GlassRoute* route : routes) finishTransitions(route);
        // The size test stands first and also guards back(): `before` is zero or more, so an empty
        // list never reaches it. With before = 1, a list of one is still waiting, and a list of
        // two is judged by its last route alone.
        return routes.size() > before && routes.back()->isOpenFinished();
      },
      4000);
  // After 4000 ms without a finished route the window is put back here. The result then carries an
  // empty close, so the caller has nothing left to undo and must test `close` before calling it.
  if (!opened) {
    if (close) close();
    return {false, QStringLiteral("no dialog opened"), {}};
  }
  // From here the caller owns the cleaning up: the dialog stays open until the returned close is
  // run.
  return {true, {}, std::move(close)};
}

}  // namespace

// Closing is asked for once, then up to 3000 ms are spent finishing the transitions until the list
// is empty. The first loop reaches only the routes open at that moment; one that opens in answer
// to a close needs another call, which is why pushRegistryPage's closer calls this twice.
void closeAllRoutes(QWidget* root) {
  for (kit::GlassRoute* route : kit::GlassRoute::routesOf(root)) route->close();
  hz::test::waitUntil([root] {
    const auto routes = kit::GlassRoute::routesOf(root);
    for (kit::GlassRoute* route : routes) finishTransitions(route);
    return routes.isEmpty();
  }, 3000);
}

// The task is handed to the window's engine and control comes back without awaiting its end, so a
// caller that needs its effect has to wait for that effect itself.
void runOnWindow(AuditedWindow& w, base::Task<> task) { w.engine().spawn(std::move(task)); }

// Builds the page, hands it to the navigator and returns it with the function that takes it away
// again. If the registry makes no page, nothing is pushed and the returned page is null, but close
// is still there and can be called.
PushedPage pushRegistryPage(AuditedWindow& w, const QString& pageName, const base::Json& args) {
  engine::ui::Navigator* nav = w.navigator();
  std::unique_ptr<QWidget> made = w.ui().createPage(pageName, args);
  // Taken before the move below, which leaves `made` empty. As a QPointer it turns null if the
  // page is deleted during the wait, and the raw pointer handed back is then null instead of
  // dangling.
  QPointer<QWidget> shown = made.get();
  if (made) nav->push(std::move(made));
  // A null page ends the wait at once, so a page that was not made costs no three seconds.
  hz::test::waitUntil([&] { return !shown || shown->isVisible(); }, 3000);
  QWidget* root = &w.root();
  // The closer may run long after this function has returned, so it holds the home page and the
  // navigator by QPointer and tests each before use. The window's root is held as a plain pointer
  // and must outlive the closer.
  QPointer<QWidget> home = w.home();
  QPointer<engine::ui::Navigator> holder = nav;
  return {shown.data(), [root, home, holder] {
            // Routes go first, so that the pages below are popped with no dialog left over them.
            closeAllRoutes(root);
            if (!holder) return;
            // Each page is closed as the back arrow closes it (it stops its work); one that
            // keeps itself for its unsaved work is taken away all the same.
            while (holder->count() > 1 && holder->widget(holder->count() - 1) != home) {
              // The page is noted before pop(), since a refusal is followed by taking out this
              // very widget. The loop works from the top down and ends at the home page or at the
              // last page left. With home, A and B on the stack, B goes, then A, and the count of
              // 1 stops it.
              QWidget* top = holder->widget(holder->count() - 1);
              if (holder->pop()) continue;
              // Removal shortens the stack, without which the loop would meet the same page again.
              // The deletion is deferred to the event loop, because the page may still have events
              // or calls under way.
              holder->removeWidget(top);
              top->deleteLater();
            }
            // Makes the home page current again whichever way the pages above it were taken off,
            // so the next entry starts from the same page.
            if (home) holder->setCurrentWidget(home);
            // What a page asked as it closed.
            closeAllRoutes(root);
          }};
}

namespace {

// A dialog opened over the window's top page by `open`, which is handed that page.
Entry dialog(const QString& name, std::function<void(AuditedWindow&, QWidget* context)> open) {
  // Nothing opens while the entry is being made: `open` is copied into the function the entry
  // carries and runs only when the entry does.
  return {QStringLiteral("dialog"), name, [open](AuditedWindow& w) -> Opened {
            QWidget* context = w.navigator()->top();
            // The count has to be taken before `open` runs. A dialog that shows itself within that
            // call would otherwise be part of `before`, and the wait would look for a second one
            // that does not come.
            const int before = int(kit::GlassRoute::routesOf(&w.root()).size());
            // `open` reports nothing back. Whether it worked is judged by the route count alone,
            // so an `open` that returns early ends as "no dialog opened" after the full wait.
            open(w, context);
            QWidget* root = &w.root();
            return whenRouteOpens(w, before, [root] { closeAllRoutes(root); });
          }};
}

// A task that opens a dialog, run on the window's engine.
template <class Make>
Entry taskDialog(const QString& name, Make make) {
  // The functions passed as `make` return tasks with different results (an answer, a text,
  // nothing), while the engine is given a plain Task<>. The small coroutine awaits the inner task
  // and drops its result, so one template serves them all.
  return dialog(name, [make](AuditedWindow& w, QWidget* context) {
    // The task goes in as a parameter and not as a capture. A coroutine's parameters are moved
    // into its frame, whereas captures stay in the lambda object, which is a temporary here and
    // gone at the end of the statement while the dialog is still open.
    w.engine().spawn([](auto task) -> base::Task<> { co_await std::move(task); }(make(w, context)));
  });
}

// A dialog a page opens: the page is shown first (from the page registry), then `open` is
// given it.
template <class Page>
Entry pageDialog(const QString& name, const QString& pageName, std::function<void(AuditedWindow&, Page*)> open,
                 base::Json args = base::Json::object(), bool route = true) {
  // `route` chooses between two kinds of entry. With true, `open` must bring up a new route and
  // the entry is a "dialog". With false, `open` only changes the page itself, such as switching a
  // tab or turning a card, and the entry is a "state". The captures are copies because the entry
  // outlives the arguments it was made from.
  return {route ? QStringLiteral("dialog") : QStringLiteral("state"), name, [=](AuditedWindow& w) -> Opened {
            const PushedPage pushed = pushRegistryPage(w, pageName, args);
            // The cast gives null both when the registry made no page and when it made one of
            // another class, so both end in the same message. The window is put back before
            // returning, since the failed result carries no close.
            auto* page = qobject_cast<Page*>(pushed.page);
            if (!page) {
              pushed.close();
              return {false, pageName + QStringLiteral(" made no page of its kind"), {}};
            }
            QWidget* root = &w.root();
            // `pushed` is const and local, so its closer is copied out to travel with the result.
            const auto close = pushed.close;
            // Counted after the page is up, so a route the page opened while it was being shown is
            // not taken for the one `open` brings. If the page came with one, before = 1 and two
            // are needed.
            const int before = int(kit::GlassRoute::routesOf(root).size());
            open(w, page);
            // A state has no route to wait for: it counts as shown as soon as `open` returns, so
            // an `open` that depends on loaded data has to do its own waiting.
            if (!route) return {true, {}, close};
            // The page's closer serves both ways out: whenRouteOpens calls it on a timeout, or
            // returns it for the caller, and it closes the dialog before it pops the page.
            return whenRouteOpens(w, before, close);
          }};
}

template <class Page>
Entry pageTaskDialog(const QString& name, const QString& pageName, std::function<base::Task<>(AuditedWindow&, Page*)> open,
                     base::Json args = base::Json::object()) {
  // `route` keeps its default of true, so these entries always have to bring up a dialog.
  return pageDialog<Page>(
      name, pageName,
      [open](AuditedWindow& w, Page* page) {
        // The task is spawned and not awaited, so control passes straight on to pageDialog's wait
        // while the dialog stands open. As in taskDialog, it is a parameter of the coroutine and
        // so lives in the coroutine's frame.
        w.engine().spawn([](base::Task<> t) -> base::Task<> { co_await std::move(t); }(open(w, page)));
      },
      std::move(args));
}

// The leading 0xFF is the alpha, which fromRgba keeps, so the colour is opaque. It is handed to
// those mind map dialogs that take a colour from their caller.
const QColor kTheme = QColor::fromRgba(0xFF4C758F);


// A dialog an editor's command opens: the editor is opened on its sample (`openEditor`, with
// `prepare` run on it), then the command runs as its menu entry or key runs it.
Entry commandDialog(const QString& name, std::function<Opened(AuditedWindow&)> openEditor, QString command,
                    std::function<void(QWidget* editor)> prepare = {}) {
  return {QStringLiteral("dialog"), name, [=](AuditedWindow& w) -> Opened {
            // When the editor itself does not open, its own result is returned unchanged, so the
            // reason reported is the editor's and not the command's.
            Opened editor = openEditor(w);
            if (!editor.shown) return editor;
            // The editor just opened is taken to be the navigator's top page; `prepare` gets this
            // widget and has to check its class itself.
            QWidget* page = w.navigator()->top();
            // The steps from here are in a fixed order: the editor visible, the window settled,
            // then `prepare`, then the count, then the command. The command thus meets the
            // selection `prepare` made, and routes that came with the editor are already in the
            // count.
            hz::test::waitUntil([page] { return page->isVisible(); }, 3000);
            w.settle();
            // The Word editor's entries pass no `prepare`. Calling an empty std::function throws,
            // hence the test.
            if (prepare) prepare(page);
            QWidget* root = &w.root();
            const int before = int(kit::GlassRoute::routesOf(root).size());
            // The editor's result is copied into the closer, which keeps its close function alive
            // after this function has returned. Dialogs are closed before the editor beneath them.
            const auto close = [root, editor] {
              closeAllRoutes(root);
              if (editor.close) editor.close();
            };
            // A command that is refused opens nothing, so the entry fails at once with the
            // command's name instead of spending the route wait's four seconds. Closing here
            // leaves the window ready for the next entry.
            if (!w.engine().get<engine::CommandRegistry>().run(command)) {
              close();
              return {false, QStringLiteral("the command %1 did not run").arg(command), {}};
            }
            return whenRouteOpens(w, before, close);
          }};
}

// The sample map's topic 临床表现 selected.
void selectBranch(QWidget* page) {
  // A page of another class is left as it is, and the command then runs with whatever selection it
  // finds. "b" is the topic's id in the sample map and has to change with the sample.
  if (auto* editor = qobject_cast<mindmap::RavelMindMapEditor*>(page)) editor->selection().selectSingle(QStringLiteral("b"));
}

}  // namespace

// Builds the list without opening anything. The window is left unnamed on purpose: an entry gets
// it when it runs, and a lambda below must not hold on to this one. What the lambdas do capture
// are copies, because the locals here are gone by the time an entry is run.
std::vector<Entry> dialogEntries(AuditedWindow&) {
  std::vector<Entry> out;
  // The kit's pickers.
  out.push_back(dialog(QStringLiteral("time_picker"), [](AuditedWindow&, QWidget* c) { kit::openGlassTimePicker(c, QTime(8, 30)); }));
  out.push_back(dialog(QStringLiteral("date_picker"), [](AuditedWindow&, QWidget* c) {
    // Read when the entry runs, so the three dates keep their distances to each other (0 days, 30
    // days, one year) whatever the day.
    const QDate today = QDate::currentDate();
    kit::openGlassDatePicker(c, today, today.addDays(30), today.addYears(1));
  }));
  // Editors.
  out.push_back(taskDialog(QStringLiteral("leave_dialog"), [](AuditedWindow&, QWidget* c) {
    return editing::showLeaveDialog(c, QStringLiteral("心衰讲义"));
  }));
  out.push_back(taskDialog(QStringLiteral("recovery_conflict"), [](AuditedWindow&, QWidget* c) {
    return notes::showRecoveryConflictDialog(c, QStringLiteral("导图"), base::Timestamp::now());
  }));
  // The library's questions.
  out.push_back(taskDialog(QStringLiteral("library_ask_text"), [](AuditedWindow&, QWidget* c) {
    return library::askText(c, QStringLiteral("重命名"), QStringLiteral("请输入新名称"), kSampleNode, QStringLiteral("确定"));
  }));
  out.push_back(taskDialog(QStringLiteral("library_confirm"), [](AuditedWindow&, QWidget* c) {
    return library::confirmAction(c, QStringLiteral("删除笔记"), QStringLiteral("确定删除「心力衰竭」吗？"), QStringLiteral("删除"), true);
  }));
  out.push_back(taskDialog(QStringLiteral("practice_hand_in"), [](AuditedWindow&, QWidget* c) {
    return practice::askHandIn(c, QStringLiteral("还有 3 题未作答，确定交卷吗？"));
  }));
  out.push_back(taskDialog(QStringLiteral("materials_delete_copy"), [](AuditedWindow&, QWidget* c) {
    return materials::confirmDeleteDownloadedCopy(c, QStringLiteral("1.2 MB"), QStringLiteral("内科学总结大表"));
  }));
  // The mind map's dialogs that need no editor.
  out.push_back(taskDialog(QStringLiteral("guest_map_prompt"), [](AuditedWindow&, QWidget* c) {
    return mindmap::showGuestMindMapPrompt(c);
  }));
  out.push_back(taskDialog(QStringLiteral("set_password"), [](AuditedWindow&, QWidget* c) {
    return mindmap::showSetPasswordDialog(c, kTheme);
  }));
  out.push_back(taskDialog(QStringLiteral("password_protection"), [](AuditedWindow&, QWidget* c) {
    return mindmap::showPasswordProtectionDialog(c);
  }));
  out.push_back(taskDialog(QStringLiteral("ask_document_password"), [](AuditedWindow&, QWidget* c) {
    return mindmap::askDocumentPassword(c, QStringLiteral("0123456789abcdef"));
  }));
  out.push_back(taskDialog(QStringLiteral("qelt_generate"), [](AuditedWindow&, QWidget* c) {
    return mindmap::showQeltGenerateDialog(c, mindmap::QeltType::kivrel, QStringLiteral("左心衰竭的临床表现"));
  }));
  out.push_back(taskDialog(QStringLiteral("discard_feedback"), [](AuditedWindow&, QWidget* c) {
    return mindmap::showDiscardFeedbackSheet(c);
  }));
  out.push_back(dialog(QStringLiteral("shortcut_guide"), [](AuditedWindow&, QWidget* c) {
    // The predicate answers true to whatever it is asked, so its answers do not depend on what is
    // open in the window.
    mindmap::showShortcutGuideDialog(c, kTheme, [](const QString&) { return true; });
  }));
  out.push_back(taskDialog(QStringLiteral("tag_edit"), [](AuditedWindow&, QWidget* c) {
    // 重点 stands in both lists and 易错 only in the second, so the dialog is handed a tag of each
    // kind.
    return mindmap::showMindMapTagEditDialog(c, {QStringLiteral("重点")}, {QStringLiteral("重点"), QStringLiteral("易错")});
  }));
  out.push_back(taskDialog(QStringLiteral("hyperlink"), [](AuditedWindow&, QWidget* c) {
    return mindmap::showHyperlinkDialog(c, QString());
  }));
  out.push_back(taskDialog(QStringLiteral("text_note"), [](AuditedWindow&, QWidget* c) {
    return mindmap::showTextNoteDialog(c, QStringLiteral("左心衰以肺淤血为主"));
  }));
  out.push_back(dialog(QStringLiteral("pomodoro_done"), [](AuditedWindow&, QWidget* c) { mindmap::showPomodoroCompletedDialog(c, kTheme); }));
  // Questions and cards.
  out.push_back(taskDialog(QStringLiteral("quiz_generate"), [](AuditedWindow&, QWidget* c) { return quiz::showQuizGenerateDialog(c); }));
  out.push_back(taskDialog(QStringLiteral("flashcard_direction"), [](AuditedWindow&, QWidget* c) {
    return flashcards::showFlashcardDirectionDialog(c, kSampleNode);
  }));
  out.push_back(taskDialog(QStringLiteral("flashcard_generate"), [](AuditedWindow&, QWidget* c) { return flashcards::showFlashcardDialog(c); }));
  // The account.
  out.push_back(taskDialog(QStringLiteral("account_question"), [](AuditedWindow&, QWidget* c) {
    return accounts::askDialog(c, QStringLiteral("退出登录"), QStringLiteral("确定要退出当前账号吗？"),
                               {{QStringLiteral("取消"), QVariant(false)}, {QStringLiteral("退出"), QVariant(true), false, true}});
  }));
  out.push_back(taskDialog(QStringLiteral("phone_verification"), [](AuditedWindow& w, QWidget* c) {
    return accounts::PhoneVerificationDialog::show(w.engine(), w.ui(), c, accounts::PhoneVerificationMode::Change,
                                                   QStringLiteral("13800138000"));
  }));
  out.push_back(taskDialog(QStringLiteral("ai_authorization"), [](AuditedWindow& w, QWidget* c) {
    return accounts::showAiAuthorizationDialog(w.engine(), c, QStringLiteral("使用芮可 AI 智能问答"));
  }));
  // Rich text.
  out.push_back(dialog(QStringLiteral("table_grid_picker"), [](AuditedWindow&, QWidget* c) { richtext::openTableGridPickerDialog(c, [] {}); }));
  out.push_back(dialog(QStringLiteral("equation_editor"), [](AuditedWindow& w, QWidget* c) {
    richtext::openEquationEditorDialog(c, w.engine().tryGet<richtext::FormulaRenderer>(), QStringLiteral("E=mc^2"));
  }));
  out.push_back(dialog(QStringLiteral("paragraph_settings"), [](AuditedWindow&, QWidget* c) {
    richtext::ParagraphDialogNode node;
    node.text = QStringLiteral("左心衰竭");
    richtext::openParagraphSettingsDialog(c, node, 3);
  }));
  // The PDF reader's page jump.
  out.push_back(dialog(QStringLiteral("pdf_page_jump"), [](AuditedWindow&, QWidget* c) {
    pdf::openPdfPageJumpDialog(c, 1, 12, QStringLiteral("pdfPageJump"), [](int) {});
  }));
  out.push_back(taskDialog(QStringLiteral("delete_subject_space"), [](AuditedWindow&, QWidget* c) {
    return assistant::confirmDeleteSubjectSpace(c, kSampleBook);
  }));
  // Dialogs of pages.
  out.push_back(pageDialog<personal::AboutPage>(QStringLiteral("about_disclaimer"), QStringLiteral("about"),
                                                [](AuditedWindow&, personal::AboutPage* p) { p->showDisclaimer(); }));
  out.push_back(pageDialog<review::ui::StudyArchivesPage>(QStringLiteral("study_goal"), QStringLiteral("study_archives"),
                                                      [](AuditedWindow&, review::ui::StudyArchivesPage* p) { p->pickGoal(); }));
  out.push_back(pageDialog<review::ui::StudyArchivesPage>(QStringLiteral("study_achievement"), QStringLiteral("study_archives"),
                                                      [](AuditedWindow&, review::ui::StudyArchivesPage* p) { p->showAchievement(0); }));
  out.push_back(pageTaskDialog<accounts::PrivacySecurityPage>(
      QStringLiteral("ai_disclosure"), QStringLiteral("privacy_security"),
      [](AuditedWindow&, accounts::PrivacySecurityPage* p) { return p->showDisclosure(); }));
  out.push_back(pageDialog<library::LearningToolboxPage>(QStringLiteral("toolbox_customise"), QStringLiteral("learning_toolbox"),
                                                         [](AuditedWindow&, library::LearningToolboxPage* p) { p->showCustomiseDialog(); }));
  out.push_back(pageDialog<neurolab::ui::NeuroLabPage>(QStringLiteral("neurolab_guide"), QStringLiteral("neurolab_main"),
                                                       [](AuditedWindow&, neurolab::ui::NeuroLabPage* p) { p->showGuide(); }));
  // NeuroLab's other tabs: the page opens on its first.
  for (int tab = 1; tab < int(neurolab::ui::NeuroLabPage::tabLabels().size()); ++tab)
    out.push_back(pageDialog<neurolab::ui::NeuroLabPage>(
        QStringLiteral("neurolab_tab_%1").arg(tab), QStringLiteral("neurolab_main"),
        [tab](AuditedWindow&, neurolab::ui::NeuroLabPage* p) { p->setCurrentTab(tab); }, base::Json::object(), false));
  out.push_back(pageDialog<trainers::SymptomPage>(QStringLiteral("symptom_editor"), QStringLiteral("symptom_knowledge"),
                                                  [](AuditedWindow&, trainers::SymptomPage* p) { p->openEditor(std::nullopt); }));
  out.push_back(pageDialog<trainers::AbgQuizPage>(QStringLiteral("abg_question_grid"), QStringLiteral("abg_quiz"),
                                                  [](AuditedWindow&, trainers::AbgQuizPage* p) { p->showQuestionGrid(); }));
  out.push_back(pageDialog<extensions::ExtensionStorePage>(
      QStringLiteral("extension_detail"), QStringLiteral("extension_store"),
      [](AuditedWindow&, extensions::ExtensionStorePage* p) { p->openDetail(QStringLiteral("official.plugin.heart_sound")); }));
  out.push_back(pageDialog<extensions::ExtensionStorePage>(
      QStringLiteral("extension_create"), QStringLiteral("extension_store"),
      [](AuditedWindow&, extensions::ExtensionStorePage* p) { p->openCreateDialog(); }));
  out.push_back(pageTaskDialog<extensions::ExtensionStorePage>(
      QStringLiteral("extension_remove"), QStringLiteral("extension_store"),
      [](AuditedWindow&, extensions::ExtensionStorePage* p) -> base::Task<> {
        co_await p->remove(QStringLiteral("official.plugin.heart_sound"));
      }));
  out.push_back(pageTaskDialog<accounts::AccountDataPage>(QStringLiteral("account_gender"), QStringLiteral("account_data"),
                                                          [](AuditedWindow&, accounts::AccountDataPage* p) { return p->selectGender(); }));
  out.push_back(pageDialog<automation::canvas::AutomationCanvasPage>(
      QStringLiteral("canvas_rename"), QStringLiteral("automation_canvas"),
      [](AuditedWindow&, automation::canvas::AutomationCanvasPage* p) { p->editName(); }));
  out.push_back(pageTaskDialog<ai::PromptSettingsPage>(QStringLiteral("subject_prompt"), QStringLiteral("prompt_settings"),
                                                       [](AuditedWindow&, ai::PromptSettingsPage* p) { return p->showEditDialog(kSampleBook); }));
  // The review tab's exam schedules and reminder, over the stored samples.
  const auto schedules = [](AuditedWindow& w) {
    // The three hooks capture this pointer by value, since they live on in the dialog after the
    // lambda has returned; the service has to outlive the dialog. They reach the window's real
    // storage, so a save or removal made through the dialog changes the samples that later entries
    // read.
    notes::StorageService* store = &w.engine().get<notes::StorageService>();
    review::ExamScheduleStore s;
    s.load = [store] { return store->loadExamSchedules(); };
    s.save = [store](base::Json r) { return store->saveExamSchedule(std::move(r)); };
    s.remove = [store](QString id) { return store->deleteExamSchedule(std::move(id)); };
    return s;
  };
  // `schedules` is captured by value, as it is a local of dialogEntries. The store is built afresh
  // from the window the entry is run on.
  out.push_back(taskDialog(QStringLiteral("exam_schedule"), [schedules](AuditedWindow& w, QWidget* c) {
    return review::showExamScheduleDialog(c, {kSampleBook, QStringLiteral("外科学")}, std::nullopt, schedules(w));
  }));
  out.push_back(dialog(QStringLiteral("exam_list"), [schedules](AuditedWindow& w, QWidget* c) {
    review::openExamListDialog(c, schedules(w));
  }));
  out.push_back(dialog(QStringLiteral("review_reminder"), [](AuditedWindow&, QWidget* c) {
    // Unlike the exam schedules, these hooks touch no storage: loading always gives true and
    // 07:30, and saving is dropped, so the picture is the same on every run.
    review::ReminderHooks hooks;
    hooks.load = [] { return std::pair<bool, QTime>(true, QTime(7, 30)); };
    hooks.save = [](bool, QTime) {};
    review::openReminderSettings(c, hooks);
  }));
  // The question player's sheet and report, the bank's question sets and mock exam.
  out.push_back(dialog(QStringLiteral("answer_sheet"), [](AuditedWindow&, QWidget* c) {
    quiz::AnswerSheetModel m;
    // Twelve default cells, and a flag list that must have the same length because both are
    // indexed by question. Index 3 is the fourth question.
    for (int i = 0; i < 12; ++i) m.cells.push_back({});
    m.flagged.assign(12, false);
    m.flagged[3] = true;
    m.examActive = true;
    // The totals are given beside the lists and not counted from them here: flags is 1 because
    // just flagged[3] is set, and has to be changed together with it.
    m.answered = 5;
    m.flags = 1;
    m.onJump = [](int) {};
    m.onSubmit = [] {};
    quiz::showAnswerSheet(c, m);
  }));
  out.push_back(dialog(QStringLiteral("exam_report"), [](AuditedWindow& w, QWidget* c) {
    quiz::ExamReportInputs in;
    // The three counts add up to the total, 1 + 1 + 1 = 3, and have to be kept so when one is
    // changed. The 754 seconds are 12 minutes 34 seconds, a time with both parts of two digits.
    in.total = 3;
    in.correct = 1;
    in.wrong = 1;
    in.unanswered = 1;
    in.durationSeconds = 754;
    in.title = kSampleSet;
    // These questions come from the stored samples, so their number follows the sample data and
    // not the `wrong` count above.
    in.wrongQuestions = w.engine().get<quiz::QuizService>().getWrongQuestions();
    in.onReviewAll = [] {};
    in.onReviewWrong = [] {};
    in.onDone = [] {};
    quiz::showExamReport(c, in);
  }));
  out.push_back(dialog(QStringLiteral("quiz_sets"), [](AuditedWindow& w, QWidget* c) {
    quiz::QuizHistoryDialog::Deps d;
    d.quiz = &w.engine().get<quiz::QuizService>();
    // Messages are swallowed here, as in the other entries with a toast hook, so none is drawn
    // over the dialog.
    d.toast = [](const QString&, kit::ToastKind) {};
    quiz::showQuizHistoryDialog(c, kSampleNode, kSampleBook, QString(), [] {}, d);
  }));
  out.push_back(taskDialog(QStringLiteral("mock_exam"), [](AuditedWindow& w, QWidget* c) {
    quiz::MockExamDeps d;
    d.quizzes = &w.engine().get<quiz::QuizService>();
    d.toast = [](const QString&, kit::ToastKind) {};
    // The spawn hook keeps a pointer to the engine and not a reference to the lambda's parameter.
    // It is called later, while the dialog is in use, and needs only the engine to be alive then.
    engine::Engine* e = &w.engine();
    d.spawn = [e](base::Task<> t) { e->spawn(std::move(t)); };
    d.now = [] { return QDateTime::currentMSecsSinceEpoch(); };
    return quiz::showMockExamDialog(c, d);
  }));
  // The picture banks' download manager, the update dialog, the assistant's set dialog.
  out.push_back(dialog(QStringLiteral("media_pack_manager"), [](AuditedWindow& w, QWidget* c) {
    banks::showMediaPackManager(c, &w.engine().get<banks::MediaPackService>(), banks::BankKind::Ecg);
  }));
  out.push_back(dialog(QStringLiteral("update_dialog"), [](AuditedWindow& w, QWidget* c) {
    update::AppVersionInfo info;
    info.latestVersion = QStringLiteral("1.2.0");
    info.releaseNotes = QStringLiteral("1. 复习日历显示考试安排\n2. 修复若干问题");
    w.engine().get<update::AppUpdateUi>().showUpdateDialog(c, info, false);
  }));
  out.push_back(taskDialog(QStringLiteral("studio_set"), [](AuditedWindow&, QWidget* c) {
    assistant::StudioSetDialogRequest r;
    r.forQuiz = true;
    r.selectedTitles = {kSampleNode};
    // The default subject is also the first of the subjects offered, so the preset value is one of
    // the choices.
    r.subjects = {kSampleBook, QStringLiteral("外科学")};
    r.defaultSubject = kSampleBook;
    r.defaultSetTitle = kSampleSet;
    return assistant::showStudioSetDialog(c, r);
  }));
  // The extension centre's own dialogs.
  out.push_back(dialog(QStringLiteral("skill_editor"), [](AuditedWindow& w, QWidget* c) {
    extensions::openCustomSkillEditor(c, w.engine().get<extensions::ExtensionManager>(), std::nullopt,
                                      [](const QString&, bool) {}, extensions::SkillEditorVariant::centre);
  }));
  out.push_back(dialog(QStringLiteral("review_submission"), [](AuditedWindow& w, QWidget* c) {
    const auto items = w.engine().get<extensions::ExtensionManager>().allInstalledAndCustom();
    // front() on an empty list is undefined, so without an extension nothing is opened, and the
    // entry reports that no dialog came.
    if (items.empty()) return;
    extensions::ReviewSubmissionDialog::Deps d;
    // Answers success at once and passes the item nowhere, so submitting from the dialog has no
    // effect outside it.
    d.submit = [](QString, extensions::ExtensionItem, QString) -> base::Task<bool> { co_return true; };
    d.toast = [](const QString&, bool) {};
    extensions::showReviewSubmissionDialog(c, items.front(), d);
  }));
  out.push_back(taskDialog(QStringLiteral("import_specialty"), [](AuditedWindow&, QWidget* c) {
    // The last argument stands in the place of a lookup that would take time: the subject is
    // returned without suspending, so the dialog does not wait on a service.
    return ai::confirmImportSpecialty(c, QStringLiteral("心力衰竭的病因与临床表现"), std::nullopt,
                                      [](QString) -> base::Task<QString> { co_return QStringLiteral("内科学"); });
  }));
  out.push_back(taskDialog(QStringLiteral("custom_block_editor"), [](AuditedWindow& w, QWidget* c) {
    automation::ui::CustomBlockEditor::Deps d;
    // Bound by reference, because the two pointers below lead into this object. It belongs to the
    // window's engine, and d.engine is the automation's own engine, not the window's.
    auto& area = w.engine().get<automation::AutomationArea>();
    d.engine = &area.engine();
    d.store = &area.customBlocks();
    d.nowMillis = [] { return QDateTime::currentMSecsSinceEpoch(); };
    d.toast = [](const QString&, kit::ToastKind) {};
    // The hook is handed a finished content widget that it must dispose of. A further dialog asked
    // for by the editor is thus deleted and not shown, which keeps the route count at the editor's
    // own.
    d.showDialog = [](QWidget*, const QString&, QWidget* content) { delete content; };
    return automation::ui::showCustomBlockEditorDialog(c, d, std::nullopt, std::nullopt);
  }));
  // New documents.
  const auto newDocuments = [](AuditedWindow& w) {
    mindmap::NewDocumentServices s;
    notes::StorageService* store = &w.engine().get<notes::StorageService>();
    (void)store;
    // The folder list is fixed, one name from the sample book and one written out, so the dialog's
    // choices do not follow what is stored.
    s.loadFolders = []() -> base::Task<std::optional<base::Json>> {
      co_return base::Json::array({base::Json{{"name", base::toStd(kSampleBook)}}, base::Json{{"name", "我的学习"}}});
    };
    // Copied out of the window, so the hook holds a string of its own and does not reach back to
    // the window when it is called.
    const QString folder = w.folder();
    s.prepareLocalDirectory = [folder] { return folder; };
    // Answers that no directory was chosen, at once and without opening a chooser, so nothing here
    // can halt the run waiting for a person.
    s.chooseDirectory = [](QWidget*, const QString&) -> std::optional<QString> { return std::nullopt; };
    return s;
  };
  out.push_back(taskDialog(QStringLiteral("new_document_wizard"), [newDocuments](AuditedWindow& w, QWidget* c) {
    return mindmap::NewDocumentWizardDialog::show(c, newDocuments(w));
  }));
  out.push_back(taskDialog(QStringLiteral("new_map_config"), [newDocuments](AuditedWindow& w, QWidget* c) {
    return mindmap::CreateMindMapDialog::showNewConfig(c, kSampleBook, newDocuments(w));
  }));

  // The picture bank's offer of its media, once, as its catalog makes it.
  out.push_back(taskDialog(QStringLiteral("media_pack_offer"), [](AuditedWindow& w, QWidget* c) {
    // The key records that the offer has been made. It is removed each time the entry runs,
    // because the same window may be put through the entry again, for another theme or size, and
    // an offer made once would not come back.
    w.engine().preferences().remove(banks::MediaPackService::promptedKey(banks::BankKind::Pathology));
    return banks::maybePromptMediaPackDownload(c, &w.engine().get<banks::MediaPackService>(), banks::BankKind::Pathology);
  }));
  out.push_back(taskDialog(QStringLiteral("pdf_export_agreement"), [](AuditedWindow& w, QWidget* c) {
    pdf::PdfExportAgreementDialog::Deps d;
    d.service = w.engine().tryGet<pdf::PdfExportAgreementService>();
    d.userId = w.engine().get<net::BackendClient>().currentUserId();
    d.accountNumber = QStringLiteral("51213077");
    d.documentTitle = QStringLiteral("心衰讲义");
    d.toast = [](const QString&, int) {};
    return pdf::showPdfExportAgreementDialog(c, d);
  }));
  out.push_back(dialog(QStringLiteral("knowledge_absorber"), [](AuditedWindow& w, QWidget* c) {
    extensions::KnowledgeAbsorberDialog::Deps d;
    d.service = w.engine().tryGet<extensions::KnowledgeAbsorberService>();
    d.toast = [](const QString&, bool) {};
    // Answered here and not from the system clipboard, so what the dialog gets does not vary with
    // the machine the audit runs on.
    d.clipboardText = [] { return QString(); };
    extensions::showKnowledgeAbsorberDialog(c, d);
  }));
  out.push_back(pageDialog<flashcards::CardDocEditorPage>(QStringLiteral("card_syntax_help"), QStringLiteral("flashcard_doc_editor"),
                                                          [](AuditedWindow&, flashcards::CardDocEditorPage* p) {
                                                            // The button is found by its object name, which the
                                                            // page has to keep. If it is not there nothing is
                                                            // clicked, and the entry ends as "no dialog opened".
                                                            if (auto* help = p->findChild<QAbstractButton*>(QStringLiteral("CardDocHelp"))) help->click();
                                                          },
                                                          base::Json{{"category", "内科学"}}));
  out.push_back(pageDialog<trainers::SymptomPage>(QStringLiteral("symptom_ai"), QStringLiteral("symptom_knowledge"),
                                                  [](AuditedWindow& w, trainers::SymptomPage* p) {
                                                    const auto& items = w.engine().get<trainers::SymptomKnowledgeService>().loadSymptoms();
                                                    // Needs at least one stored symptom; with none, the
                                                    // assistant is not opened and the entry fails on the
                                                    // route wait.
                                                    if (!items.empty()) p->openAi(items.front());
                                                  }));
  out.push_back(pageTaskDialog<extensions::SkillManagementPage>(
      QStringLiteral("skill_delete"), QStringLiteral("skill_management"),
      [](AuditedWindow& w, extensions::SkillManagementPage* p) -> base::Task<> {
        // A local of the coroutine, so it lives in the frame for as long as confirmDelete is
        // suspended. The id passed on stays valid even if the function keeps only a reference to
        // it.
        const auto skills = w.engine().get<extensions::ExtensionManager>().activeSkills();
        if (!skills.empty()) co_await p->confirmDelete(skills.front().id);
      }));

  // The study celebrations (a check-in, a goal, an achievement, a league reached).
  for (const auto& [name, event] : std::vector<std::pair<const char*, review::StudyEvent>>{
           {"celebrate_streak", review::StudyEvent::streakExtended(3)},
           {"celebrate_goal", review::StudyEvent::goalReached(30)},
           {"celebrate_achievement", review::StudyEvent::achievementUnlocked(QStringLiteral("flashcards_1"))},
           {"celebrate_freeze", review::StudyEvent::freezeEarned(1)},
           {"celebrate_league", review::StudyEvent::leaguePromoted(QStringLiteral("gold"))}}) {
    // `event` is a binding into the temporary list of this loop, which is gone long before the
    // entry runs. The copy gives the lambda below an event of its own to capture.
    const review::StudyEvent e = event;
    out.push_back(taskDialog(QString::fromLatin1(name), [e](AuditedWindow&, QWidget* c) { return review::ui::showCelebration(c, e); }));
  }
  // 学习档案 with a student in the gold league: the league card's texts on the gold gradient.
  {
    // The view is handed a raw pointer further down, so something has to keep the archive alive
    // after the lambda returns. A std::function must be copyable, which a captured unique_ptr
    // would prevent; the shared_ptr around it lets the entry's copies share one holder. Each run
    // replaces the archive of the run before, whose page must be closed by then.
    auto shown = std::make_shared<std::unique_ptr<review::StudyArchiveData>>();
    out.push_back(pageDialog<review::ui::StudyArchivesPage>(
        QStringLiteral("study_archives_gold"), QStringLiteral("study_archives"),
        [shown](AuditedWindow& w, review::ui::StudyArchivesPage* p) {
          // After the page has shown what it loaded.
          w.settle();
          *shown = std::make_unique<review::StudyArchiveData>(
              w.engine().get<review::StudyArchivesService>().applyServerState(650, QStringLiteral("gold")));
          // The view does not take ownership here: the archive stays with the entry's holder,
          // which is why it was stored there before this call.
          if (auto* view = p->findChild<review::ui::StudyArchivesView*>()) view->setArchive(shown->get());
        },
        base::Json::object(), false));
  }
  // The card review with the answer shown: the grade buttons.
  out.push_back(pageDialog<flashcards::ReviewPage>(
      QStringLiteral("flashcard_grades"), seams::pages::kFlashcardReview,
      [](AuditedWindow&, flashcards::ReviewPage* p) {
        // The page loads its cards after it is shown, and the answer can be turned up only once
        // there is a card, so the flip waits up to 5000 ms for loading to end. pageDialog does no
        // waiting of its own for a state.
        hz::test::waitUntil([p] { return !p->isLoading(); }, 5000);
        p->flipCard();
      },
      base::Json{{"bookTitle", base::toStd(kSampleBook)}, {"chapterTitle", ""}, {"nodeTitle", base::toStd(kSampleNode)}}, false));

  // The mind-map editor's dialogs, from its commands.
  for (const auto& [name, command] : std::vector<std::pair<const char*, const char*>>{
           {"map_tags_overview", "tags_overview"}, {"map_edit_tags", "edit_tags"}, {"map_hyperlink", "edit_hyperlink"},
           {"map_text_note", "edit_text_note"}, {"map_password", "document_password"}, {"map_export", "export"},
           {"map_add_topics", "add_multiple_topics"}, {"map_equation", "insert_equation"}, {"map_table", "insert_table"},
           {"map_paragraph", "paragraph_layout"}, {"map_shortcuts", "shortcut_guide"}, {"map_style_gallery", "style_gallery"},
           {"map_ai_rewrite", "ai_rewrite"}, {"map_ai_flashcards", "ai_flashcards"},
           {"map_ai_questions", "ai_questions"}, {"map_quiz_sets", "quiz_hub"}, {"map_new", "new_mind_map"},
           {"map_shape", "shape_picker"}, {"map_connector", "connector_picker"}})
    out.push_back(commandDialog(QString::fromLatin1(name), openMapEditorEntry, QString::fromLatin1(command), selectBranch));
  // The Word editor's.
  for (const auto& [name, command] : std::vector<std::pair<const char*, const char*>>{
           {"word_statistics", "docx_statistics"}, {"word_link", "docx_insert_link"},
           {"word_formula", "docx_insert_formula"}, {"word_quiz", "docx_quiz"}})
    out.push_back(commandDialog(QString::fromLatin1(name), openWordNoteEntry, QString::fromLatin1(command)));
  // The order of the list is the order of the blocks above. Names are written out by hand and have
  // to stay distinct, as they are what tells two entries of the same page apart.
  return out;
}
}  // namespace hz::audit

namespace hz::audit {

// A filter on the application object sees the events of the objects in its thread, so routes are
// noticed wherever they are opened. The QApplication must exist before a recorder is made and must
// still exist when it is destroyed.
RouteRecorder::RouteRecorder() { qApp->installEventFilter(this); }
RouteRecorder::~RouteRecorder() { qApp->removeEventFilter(this); }

// Every event of the application passes through here, so the cheap type test comes before the
// cast. A route is noted when it is shown, and one that carries no place of opening is passed
// over.
bool RouteRecorder::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show)
    if (auto* route = qobject_cast<kit::GlassRoute*>(watched); route && !route->openedAt().isEmpty())
      sites_.insert(route->openedAt());
  // False lets the event go on to its receiver; true would swallow it, and the shown widget would
  // miss its own show event.
  return false;
}

// Finds the places by reading the source text line by line, not by compiling it. The name and its
// opening bracket must stand on the same line, and a line gives one site however many calls it
// holds, which fits siteAt, where file and line are the whole key. Headers are not read.
std::vector<DialogSite> dialogSites(const QString& sourceRoot) {
  std::vector<DialogSite> out;
  static const QRegularExpression kCall(
      QStringLiteral(R"(\b(openAppGlassDialog|showAppGlassDialog|openAppGlassModalPopup|showAppGlassModalPopup)\s*\()"));
  // A definition is taken to be a line that begins with a letter in its first column and has an
  // opening bracket. This relies on the sources' layout, where statements inside functions are
  // indented and so do not match.
  static const QRegularExpression kDefinition(QStringLiteral(R"(^[A-Za-z].*\()"));
  const QString src = QDir(sourceRoot).filePath(QStringLiteral("src"));
  QDirIterator it(src, {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
  QStringList files;
  while (it.hasNext()) files << it.next();
  // QDirIterator promises no order, so the paths are sorted to give the same list on each run and
  // machine.
  files.sort();
  for (const QString& path : files) {
    // Relative to the source root and with forward slashes, for example
    // "src/personal/ui/about_page.cpp". siteAt compares this text exactly, so the places recorded
    // at run time must be written in the same form.
    const QString rel = QDir(sourceRoot).relativeFilePath(path);
    // Matches in this one file are not listed. The comparison is on the whole relative path, so a
    // file of the same name in another folder is still read.
    if (rel == QLatin1String("src/kit/ui/glass_dialog.cpp")) continue;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    // Declared per file, so a name does not carry over from the file before. It stays empty until
    // the first definition, and after that holds for each line down to the next one.
    QString function;
    for (int i = 0; i < lines.size(); ++i) {
      const QString& line = lines[i];
      if (kDefinition.match(line).hasMatch() && !line.startsWith(QLatin1String("#"))) {
        // The function's qualified name: the last word before its parameters.
        const QString head = line.left(line.indexOf(QLatin1Char('('))).trimmed();
        // For "void AboutPage::showDisclaimer" the last separator is the space at index 4, and the
        // name starts at 5. For a head without a separator, such as a constructor's, lastIndexOf
        // gives -1, and adding 1 keeps the whole head.
        function = head.mid(head.lastIndexOf(QRegularExpression(QStringLiteral("[\\s*&]"))) + 1);
      }
      const QRegularExpressionMatch m = kCall.match(line);
      if (!m.hasMatch()) continue;
      // A match behind a "//" is a mention in a comment and is skipped, while a call followed by a
      // remark is kept. In "// showAppGlassDialog(c)" the slashes are at 0 and the match at 3, so
      // it is left out.
      const qsizetype comment = line.indexOf(QStringLiteral("//"));
      if (comment >= 0 && comment < m.capturedStart()) continue;
      out.push_back({rel, function, i + 1});
    }
  }
  return out;
}

// The result points into `sites`, so it holds only as long as that vector lives and is not
// changed.
const DialogSite* siteAt(const std::vector<DialogSite>& sites, const QString& openedAt) {
  const qsizetype colon = openedAt.lastIndexOf(QLatin1Char(':'));
  const QString file = openedAt.left(colon);
  // Text that is not a number becomes 0, which matches no site. A place without a colon ends the
  // same way: mid(0) is the whole text, and that does not convert either.
  const int line = openedAt.mid(colon + 1).toInt();
  for (const DialogSite& s : sites)
    if (s.file == file && s.line == line) return &s;
  // Null says that no listed call stands at this place, so the caller has to test for it.
  return nullptr;
}

}  // namespace hz::audit
