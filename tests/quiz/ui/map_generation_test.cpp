// Questions and cards made from a mind map: the "AI 智能出题" dialog driven offscreen, runs of
// every kind against the AI stand-in read back from the bank and the note's question list, the
// failures a user meets (nothing stored), and map cards stored once the preview confirms.
#include "accounts/core/account_scope.h"
#include "ai/ai_stand_in.h"
#include "ai/core/ai_area.h"
#include "base/async_scope.h"
#include "engine/operation_registry.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "flashcards/core/flashcard_service.h"
#include "flashcards/core/flashcards_area.h"
#include "flashcards/ui/flashcard_preview.h"
#include "flashcards/ui/flashcards_ui.h"
#include "kit/kit_test_host.h"
#include "kit/ui/glass_text_field.h"
#include "kit/ui/ribbon_toolbar_button.h"
#include "mindmap/chrome_ui/mind_map_ribbon.h"
#include "mindmap/page_modules/map_ribbon_part.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "notes/core/note_document_store.h"
#include "support/window_registry.h"
#include "notes/core/storage_service.h"
#include "notes/notes_fixture.h"
#include "quiz/core/quiz_area.h"
#include "quiz/core/quiz_service.h"
#include "quiz/ui/map_study_tools.h"
#include "quiz/ui/quiz_generate_dialog.h"
#include "quiz/ui/quiz_pages.h"
#include "quiz/ui/quiz_ui.h"
#include "seams/core/not_available.h"
#include "support/widget_input.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QPushButton>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::quiz;
using base::Json;
using kit::test::Running;
using test::awaitTask;

namespace {

// Waits first for a route to appear over the host and then for it to be open, and looks for the
// dialog inside that route only. Each failure comes back as null, so callers must assert on the
// result before using it.
QuizGenerateDialog* openGenerateDialog(QWidget* host) {
  kit::GlassRoute* route = nullptr;
  if (!test::waitUntil([&] { return (route = kit::GlassRoute::topRoute(host)) != nullptr; }, 3000)) return nullptr;
  if (!kit::test::routeOpen(route)) return nullptr;
  return route->findChild<QuizGenerateDialog*>();
}

// The chapter is left empty, as for a map in the default chapter: the runs below find its note and
// its sets under 默认章节.
const seams::MapStudyTarget kHeartMap{QStringLiteral("心衰"), QStringLiteral("内科"), QString()};
const QString kHeartOutline = QStringLiteral("# 心衰\n\n## 病因\n\n心肌损害\n\n## 治疗\n");

}  // namespace

// However low the window, every kind segment shows whole beside the card's scroll bar and the
// buttons stay in the window.
TEST(QuizGenerateDialogTest, SegmentsAndButtonsStayWholeInALowWindow) {
  for (const int height : {840, 480, 360}) {
    SCOPED_TRACE(height);
    kit::test::Host host(false, QSize(900, height));
    // The dialog is a task that ends with the user's answer; Running holds it while the test works
    // on the open dialog.
    Running<std::optional<QuizGenerationRequest>> run(showQuizGenerateDialog(&host));
    QuizGenerateDialog* dialog = openGenerateDialog(&host);
    ASSERT_NE(dialog, nullptr);
    for (const char* kind : {"single", "multi", "caseStudy"}) {
      QAbstractButton* segment = dialog->kindSegment(QString::fromLatin1(kind));
      ASSERT_NE(segment, nullptr);
      // What of the segment is not covered: inside every scroll view around it.
      for (QWidget* w = segment->parentWidget(); w && w != &host; w = w->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(w);
        if (!area) continue;
        // The segment's rectangle in the viewport's coordinates: a negative left or a right edge
        // past the viewport means that part of it is cut off.
        const QRect seen(segment->mapTo(area->viewport(), QPoint(0, 0)), segment->size());
        EXPECT_GE(seen.left(), 0) << kind;
        // QRect::right() is the last column inside the rectangle, hence width() - 1.
        EXPECT_LE(seen.right(), area->viewport()->width() - 1) << kind;
      }
    }
    for (const QString& label : {QStringLiteral("取消"), QStringLiteral("开始生成")}) {
      kit::AppGlassDialogAction* a = kit::test::action(kit::GlassRoute::topRoute(&host), label);
      ASSERT_NE(a, nullptr);
      // Mapped into the host's coordinates, so an action pushed below the window's lower edge
      // fails even though the widget itself exists.
      EXPECT_TRUE(host.rect().contains(QRect(a->mapTo(&host, QPoint(0, 0)), a->size()))) << label.toStdString();
    }
    // Closing the route ends the dialog's task. It has to finish here, because the host it was
    // opened on is destroyed at the end of this round.
    kit::GlassRoute::topRoute(&host)->close();
    ASSERT_TRUE(run.wait());
  }
}

TEST(QuizGenerateDialogTest, AnswersTheChoicesOrNothing) {
  // One host serves all the cases, so each case has to leave it without an open route.
  kit::test::Host host;
  struct Case {
    const char* name;
    std::function<void(QuizGenerateDialog*, kit::GlassRoute*)> drive;
    // nullopt is the answer of a dialog that was dismissed, whatever had been chosen in it before.
    std::optional<QuizGenerationRequest> expected;
  };
  const Case cases[] = {
      {"start at once", [](QuizGenerateDialog*, kit::GlassRoute* r) { kit::test::pressAction(r, QStringLiteral("开始生成")); },
       QuizGenerationRequest{QStringLiteral("single"), 5, QString()}},
      {"multiple choice, 12, a requirement",
       [](QuizGenerateDialog* d, kit::GlassRoute* r) {
         QTest::mouseClick(d->kindSegment(QStringLiteral("multi")), Qt::LeftButton);
         d->countSlider()->setValue(12);
         EXPECT_EQ(d->countLine()->text(), QStringLiteral("生成数量：12 题"));
         // Typed with spaces at both ends; the expected request holds the text without them.
         test::typeText(d->promptField()->input(), QStringLiteral("  聚焦鉴别诊断 "));
         kit::test::pressAction(r, QStringLiteral("开始生成"));
       },
       QuizGenerationRequest{QStringLiteral("multi"), 12, QStringLiteral("聚焦鉴别诊断")}},
      {"cases; the chosen segment tapped again stays chosen; spaces only",
       [](QuizGenerateDialog* d, kit::GlassRoute* r) {
         QTest::mouseClick(d->kindSegment(QStringLiteral("caseStudy")), Qt::LeftButton);
         // The second click must not switch the segment off, or no kind would be chosen at all.
         QTest::mouseClick(d->kindSegment(QStringLiteral("caseStudy")), Qt::LeftButton);
         EXPECT_TRUE(d->kindSegment(QStringLiteral("caseStudy"))->isChecked());
         EXPECT_FALSE(d->kindSegment(QStringLiteral("single"))->isChecked());
         test::typeText(d->promptField()->input(), QStringLiteral("   "));
         kit::test::pressAction(r, QStringLiteral("开始生成"));
       },
       QuizGenerationRequest{QStringLiteral("caseStudy"), 5, QString()}},
      {"the slider's ends are 1 and 20",
       [](QuizGenerateDialog* d, kit::GlassRoute* r) {
         // Both ends are tried from outside: 0 is held at 1, and 21 further down comes back as 20
         // in the request.
         d->countSlider()->setValue(0);
         EXPECT_EQ(d->countSlider()->value(), 1);
         d->countSlider()->setValue(21);
         kit::test::pressAction(r, QStringLiteral("开始生成"));
       },
       QuizGenerationRequest{QStringLiteral("single"), 20, QString()}},
      {"cancelled after choosing",
       [](QuizGenerateDialog* d, kit::GlassRoute* r) {
         QTest::mouseClick(d->kindSegment(QStringLiteral("multi")), Qt::LeftButton);
         kit::test::pressAction(r, QStringLiteral("取消"));
       },
       std::nullopt},
      {"tap outside", [](QuizGenerateDialog*, kit::GlassRoute* r) { r->barrierTapped(); }, std::nullopt},
  };
  for (const Case& c : cases) {
    Running<std::optional<QuizGenerationRequest>> run(showQuizGenerateDialog(&host));
    QuizGenerateDialog* dialog = openGenerateDialog(&host);
    ASSERT_NE(dialog, nullptr) << c.name;
    // Nothing is remembered between openings.
    EXPECT_EQ(dialog->request(), QuizGenerationRequest{}) << c.name;
    // A fresh dialog stands at single choice, 5 questions and no requirement, the same request
    // that the first case gets by starting at once. The case before may have left other choices,
    // so this also shows that they are gone.
    EXPECT_EQ(dialog->countLine()->text(), QStringLiteral("生成数量：5 题")) << c.name;
    c.drive(dialog, kit::GlassRoute::topRoute(&host));
    ASSERT_TRUE(run.wait()) << c.name;
    EXPECT_EQ(run.result(), c.expected) << c.name;
    // The answer can arrive before the route has left the host. Without this wait the next
    // openGenerateDialog could pick up the old dialog.
    ASSERT_TRUE(test::waitUntil([&] { return kit::GlassRoute::topRoute(&host) == nullptr; }, 3000));
  }
}

namespace {

// The bank, the note store and the AI gateway of a signed-in account against the stand-in,
// the player recorded.
class MapQuestionRuns : public ai::test::AiStandIn {
 protected:
  void SetUp() override {
    AiStandIn::SetUp();
    notesApp = std::make_unique<test::NotesFixture>();
    notesApp->signIn();
    bank = std::make_unique<QuizService>(notesApp->engine().get<accounts::AccountScopedDb>(), nullptr);
    gateway = std::make_unique<ai::MedicalAiParserService>(gatewayDeps());
    // Records the arguments and builds no player, so a test can check what would have been played.
    // The caller gets null back and has to cope with it.
    pages.openPlayer = [this](QWidget* from, QuizPlayerArgs args) -> QWidget* {
      EXPECT_EQ(from, host.get());
      played.push_back(std::move(args));
      return nullptr;
    };
    host = std::make_unique<kit::test::Host>();
  }
  // The tools hold raw pointers to the bank and the note store, and the bank works on the
  // account's database, so they go in the reverse order of that dependence, with the account last.
  void TearDown() override {
    tools.reset();
    bank.reset();
    notesApp.reset();
  }


 public:  // the cases' steps reach the account
  void allowAi(bool allowed) { privacy->setAiDataUploadAllowed(allowed); }

 protected:
  // Builds the tools with a ready answer in place of the dialog; nullopt acts as a cancelled one.
  // Calling it again replaces the tools, so a test can change the answer from case to case.
  // Without an operation registry the set is stored through the bank given here.
  void makeTools(std::optional<QuizGenerationRequest> answer, engine::OperationRegistry* operations = nullptr) {
    MapStudyTools::Deps d;
    d.bank = bank.get();
    d.operations = operations;
    d.ai = gateway.get();
    d.notes = &notesApp->store();
    // Passed by address, so an entry that a test sets or clears on pages after this call still
    // takes effect.
    d.pages = &pages;
    d.toast = [this](const QString& text, kit::ToastKind) { toasts << text; };
    // The coroutine reads answer from the lambda's closure, so the closure has to stay alive until
    // the task has returned; it lives in the tools' own dependencies.
    d.ask = [answer](QWidget*) -> base::Task<std::optional<QuizGenerationRequest>> { co_return answer; };
    // Each run is later than the one before: the newest set comes first.
    d.nowMs = [this] { return clock += 1000; };
    tools = std::make_unique<MapStudyTools>(std::move(d));
  }
  // Runs once, recording what the editor is told: "started <kind>", "finished <kind> <n>",
  // "failed"; the practice action of a finished run is kept.
  void run(seams::MapStudyTarget map = kHeartMap) {
    seams::QuestionRunEvents events;
    events.started = [this](const QString& kind) { told << QStringLiteral("started ") + kind; };
    events.finished = [this](const QString& kind, int count, std::function<void()> practiseSet) {
      told << QStringLiteral("finished %1 %2").arg(kind).arg(count);
      // Kept and not called, so a test decides when practice begins. Only a finished run sets it,
      // and it stays set until the next one replaces it.
      practise = std::move(practiseSet);
    };
    events.failed = [this] { told << QStringLiteral("failed"); };
    // Returns only when the whole run is over, so callers can check the bank, the toasts and the
    // told list at once.
    awaitTask(tools->generateQuestions(host.get(), map, kHeartOutline, std::move(events)));
  }
  // The note's question list, as the library reads it.
  Json noteList() {
    // The list is kept as JSON text inside the record, so it has to be parsed a second time. A
    // missing note or a note without a list gives a null Json, which is_array() tells apart from
    // an empty list.
    const auto record = awaitTask(notesApp->store().loadContent(QStringLiteral("内科"), QStringLiteral("默认章节"), QStringLiteral("心衰")));
    if (!record || !record->contains("kivrel") || !(*record)["kivrel"].is_string()) return Json();
    return Json::parse((*record)["kivrel"].get<std::string>());
  }
  // The user prompt of the last model call the stand-in saw.
  QString lastPrompt() {
    QString out;
    // Each match overwrites the one before, so the last call wins; the text stays empty if no chat
    // call was logged.
    for (const Json& r : requests())
      if (r["path"] == "/api/llm/chat") {
        // The logged body is itself JSON text. The second of its messages, at index 1, carries the
        // user prompt.
        const Json body = Json::parse(r["body"].get<std::string>());
        out = base::toQt(body["messages"][1]["content"].get<std::string>());
      }
    return out;
  }

  std::unique_ptr<test::NotesFixture> notesApp;
  std::unique_ptr<QuizService> bank;
  std::unique_ptr<ai::MedicalAiParserService> gateway;
  std::unique_ptr<kit::test::Host> host;
  std::unique_ptr<MapStudyTools> tools;
  QuizPages pages;
  std::vector<QuizPlayerArgs> played;
  QStringList toasts;
  QStringList told;
  std::function<void()> practise;
  // Moves on by 1000 each time the tools ask for the time, so two sets never share a time and the
  // order of sets does not depend on how fast the test runs.
  qint64 clock = 1'717'200'000'000;
};

}  // namespace

TEST_F(MapQuestionRuns, EachKindIsStoredAndOpenedForPractice) {
  // The note already keeps one question; single choice adds its new ones behind it.
  notes::NoteContent note;
  note.ravel = "{}";
  note.hasRavel = true;
  // One question with the id "old", so the checks can tell adding to the list from replacing it.
  note.kivrel = R"([{"id":"old","question":"旧题","options":[],"answer":"A"}])";
  awaitTask(notesApp->store().saveContent(QStringLiteral("内科"), QStringLiteral("默认章节"), QStringLiteral("心衰"), note));

  struct Case {
    QuizGenerationRequest request;
    const char* setName;
    const char* firstStem;
    const char* answer;
    const char* startToast;
    const char* doneToast;
    const char* kindLabel;
    // A running total, since the cases share one note: 1 old question and 3 new ones make 4, and
    // the two later kinds leave it at 4.
    int noteItems;  // the note's list afterwards
  };
  // Single choice has to come first: the later cases expect its three questions to be in the note
  // already.
  const Case cases[] = {
      {{QStringLiteral("single"), 3, QString()}, "心衰 (单选题)", "心衰的第1题", "A", "芮可 AI 已在后台开始命制单选题，您可继续自由编辑导图",
       "🎉 已成功命制 3 道单选题，点击顶部胶囊可立即练习！", "单选题", 4},
      {{QStringLiteral("multi"), 2, QStringLiteral("聚焦机制")}, "心衰 (多选题)", "【多选题】第1题（多选）", "ABC",
       "芮可 AI 已在后台开始命制多选题，您可继续自由编辑导图", "🎉 已成功命制 2 道医学多选题，点击顶部胶囊可立即练习！", "多选题", 4},
      {{QStringLiteral("caseStudy"), 2, QString()}, "心衰 (病例分析题)", "【病例摘要】患者1号。【问题】最可能的诊断是", "A",
       "芮可 AI 已在后台开始命制病例分析题，您可继续自由编辑导图", "🎉 已成功命制 2 道高阶病例分析题，点击顶部胶囊可立即练习！",
       "病例分析题", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setName);
    toasts.clear();
    played.clear();
    told.clear();
    clearLog();
    makeTools(c.request);
    run();
    // The whole list is compared, so an extra toast or a swapped order fails as well.
    EXPECT_EQ(toasts, (QStringList{QString::fromUtf8(c.startToast), QString::fromUtf8(c.doneToast)}));
    // Every kind sends the outline, never the document with its ink and sub-maps.
    EXPECT_TRUE(lastPrompt().contains(kHeartOutline)) << lastPrompt().toStdString();
    // Compares two truths, so it works both ways: the line with the requirement must be there when
    // one was typed and must be absent when none was.
    EXPECT_EQ(lastPrompt().contains(QStringLiteral("考生/导师特别要求：聚焦机制")), !c.request.prompt.isEmpty());

    // Read back from the bank: the set of this map and its questions.
    const auto sets = bank->db().getCollectionsForMap(QStringLiteral("内科"), QStringLiteral("默认章节"), QStringLiteral("心衰"));
    ASSERT_FALSE(sets.empty());
    // The sets of the earlier cases are still in the bank; the newest comes first, so front() is
    // the one this run made.
    const AiCollection& set = sets.front();
    EXPECT_EQ(set.name, QString::fromUtf8(c.setName));
    EXPECT_EQ(set.count, c.request.count);
    const auto stored = bank->db().getQuestionsForCollection(set.id);
    ASSERT_EQ(static_cast<int>(stored.size()), c.request.count);
    EXPECT_EQ(stored[0].questionText, QString::fromUtf8(c.firstStem));
    EXPECT_EQ(stored[0].correctAnswer, QString::fromUtf8(c.answer));
    EXPECT_EQ(stored[0].options.size(), 4u);
    // The map was given without a chapter, and its questions are stored under the default
    // chapter's name.
    EXPECT_EQ(stored[0].nodeTitle, QStringLiteral("心衰"));
    EXPECT_EQ(stored[0].chapterTitle, QStringLiteral("默认章节"));

    // The editor is told the run's course; its practice action opens the player on the set.
    const QString kind = QString::fromUtf8(c.kindLabel);
    EXPECT_EQ(told, (QStringList{QStringLiteral("started ") + kind, QStringLiteral("finished %1 %2").arg(kind).arg(c.request.count)}));
    // Finishing a run must not open the player by itself; that happens only when the practice
    // action is called.
    EXPECT_TRUE(played.empty());
    ASSERT_TRUE(practise);
    practise();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].title, set.name);
    EXPECT_EQ(played[0].collectionId, set.id);
    // The player gets the same questions, in the same order, as the bank returns for the set.
    EXPECT_EQ(played[0].questions, stored);
    EXPECT_FALSE(played[0].examMode);

    // Only single choice reaches the note's list.
    const Json list = noteList();
    ASSERT_TRUE(list.is_array());
    EXPECT_EQ(static_cast<int>(list.size()), c.noteItems);
    // The old question keeps its place at the front and the new ones follow it.
    EXPECT_EQ(list[0]["id"], "old");
    EXPECT_EQ(list[1]["question"], "心衰的第1题");
  }
  // One set for each case: a later run adds its own and does not replace an earlier one.
  EXPECT_EQ(bank->db().getCollections(kSetQuiz).size(), 3u);
}

// In a window the set goes into the bank through the operation automations store theirs with.
TEST_F(MapQuestionRuns, AWindowStoresTheSetThroughTheBanksOperation) {
  // Registers a QuizService with the engine, apart from the fixture's own bank. The checks below
  // therefore read through the engine's service.
  quiz::registerCore(notesApp->engine());
  makeTools(QuizGenerationRequest{QStringLiteral("single"), 3, QString()}, &notesApp->engine().get<engine::OperationRegistry>());
  run();
  EXPECT_EQ(told.size(), 2) << told.join(QStringLiteral(" | ")).toStdString();
  EXPECT_EQ(told.value(1), QStringLiteral("finished 单选题 3"));
  const auto sets = notesApp->engine().get<QuizService>().db().getCollectionsForMap(QStringLiteral("内科"), QStringLiteral("默认章节"),
                                                                                     QStringLiteral("心衰"));
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].name, QStringLiteral("心衰 (单选题)"));
  EXPECT_EQ(notesApp->engine().get<QuizService>().db().getQuestionsForCollection(sets[0].id).size(), 3u);
}

TEST_F(MapQuestionRuns, FailuresAreToldAndStoreNothing) {
  struct Case {
    const char* name;
    std::optional<QuizGenerationRequest> request;
    std::function<void(MapQuestionRuns&)> before;
    // Only the start is compared, because the reason after it depends on the failure. The last
    // toast is taken because the one announcing the start comes before it.
    QString toastStart;  // of the last toast; empty: no toast at all
    // A cancelled dialog tells the editor nothing at all, neither a start nor a failure; the other
    // cases start and then fail.
    QStringList told;
  };
  const Case cases[] = {
      {"cancelled", std::nullopt, [](MapQuestionRuns&) {}, QString(), {}},
      {"no AI data consent", QuizGenerationRequest{},
       [](MapQuestionRuns& t) { t.allowAi(false); },
       QStringLiteral("生成单选题失败: ") + ai::MedicalAiParserService::consentMissingText(),
       {QStringLiteral("started 单选题"), QStringLiteral("failed")}},
      {"the model fails", QuizGenerationRequest{QStringLiteral("multi"), 2, QStringLiteral("#STANDIN:500")},
       [](MapQuestionRuns&) {}, QStringLiteral("生成多选题失败: "), {QStringLiteral("started 多选题"), QStringLiteral("failed")}},
      {"a reply that is no question list", QuizGenerationRequest{QStringLiteral("caseStudy"), 2, QStringLiteral("#STANDIN:PROSE")},
       [](MapQuestionRuns&) {}, QStringLiteral("生成病例分析题失败: "),
       {QStringLiteral("started 病例分析题"), QStringLiteral("failed")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    toasts.clear();
    told.clear();
    // Gives back the consent that an earlier case took away. It has to come before the case's own
    // step, which may withdraw it again.
    allowAi(true);
    c.before(*this);
    makeTools(c.request);
    run();
    if (c.toastStart.isEmpty()) {
      EXPECT_TRUE(toasts.isEmpty());
    } else {
      ASSERT_FALSE(toasts.isEmpty());
      EXPECT_TRUE(toasts.back().startsWith(c.toastStart)) << toasts.back().toStdString();
    }
    EXPECT_EQ(told, c.told);
    // The bank is shared by all the cases, so a set stored by one failure would show up here and
    // in the cases after it.
    EXPECT_TRUE(bank->db().getCollections(kSetQuiz).empty());
    EXPECT_TRUE(played.empty());
  }
}

TEST_F(MapQuestionRuns, ARunGoesOnWhenItsEditorCloses) {
  makeTools(QuizGenerationRequest{QStringLiteral("multi"), 2, QString()});
  // A widget of its own takes the editor's place, so that it can be destroyed during the run while
  // the fixture's host stays.
  auto editor = std::make_unique<QWidget>();
  told.clear();
  seams::QuestionRunEvents events;
  events.started = [this](const QString& kind) { told << QStringLiteral("started ") + kind; };
  events.finished = [this](const QString&, int, std::function<void()>) { told << QStringLiteral("finished"); };
  {
    base::AsyncScope editorScope;
    editorScope.spawn(tools->generateQuestions(editor.get(), kHeartMap, kHeartOutline, std::move(events)));
    // Checked without waiting: the run has to report its start before spawn returns, that is,
    // before its first real wait for the model.
    ASSERT_EQ(told, QStringList{QStringLiteral("started 多选题")});
    // The editor closes while the model is still writing.
    editor.reset();
  }
  // No event will come any more, so the only sign that the run has finished is the set appearing
  // in the bank.
  ASSERT_TRUE(test::waitUntil([&] { return !bank->db().getCollections(kSetQuiz).empty(); }, 5000));
  const auto sets = bank->db().getCollections(kSetQuiz);
  EXPECT_EQ(bank->db().getQuestionsForCollection(sets[0].id).size(), 2u);
  // Nothing is told to the closed editor.
  EXPECT_EQ(told, QStringList{QStringLiteral("started 多选题")});
  // Only the toast from the start: the one that announces the finished set is not shown once the
  // editor is gone.
  EXPECT_EQ(toasts, QStringList{QStringLiteral("芮可 AI 已在后台开始命制多选题，您可继续自由编辑导图")});
}

TEST_F(MapQuestionRuns, WithoutThePlayerOrANoteTheSetIsStillStored) {
  // Cleared before the run, yet the run still hands over a practice action; that action then says
  // that practice is not available.
  pages.openPlayer = nullptr;
  makeTools(QuizGenerationRequest{QStringLiteral("single"), 2, QString()});
  // A map opened from a file: no folder, no note.
  run(seams::MapStudyTarget{QStringLiteral("心衰"), QString(), QString()});
  ASSERT_TRUE(practise);
  practise();
  EXPECT_EQ(toasts.back(), seams::notAvailableYet(QStringLiteral("立即练习")));
  const auto sets = bank->db().getCollections(kSetQuiz);
  ASSERT_EQ(sets.size(), 1u);
  // The set is stored without a book, just as the map was given, and is not put under some default
  // one.
  EXPECT_EQ(sets[0].bookTitle, QString());
  EXPECT_EQ(bank->db().getQuestionsForCollection(sets[0].id).size(), 2u);
}

TEST_F(MapQuestionRuns, TheQuestionsGoIntoTheMapsOwnNote) {
  // The map's note, wherever the store keeps it, takes the list; no second note appears
  // under the other form of the default chapter.
  struct Case {
    const char* map;     // the chapter the editor was opened with
    // Where the note really is. It can differ from the chapter the editor knows: in the last case
    // the map is opened in 循环 while its note has an empty chapter, and the list must go to that
    // note.
    const char* stored;  // the chapter the note is stored under
  } cases[] = {{"", ""}, {"", "默认章节"}, {"默认章节", ""}, {"循环", "循环"}, {"循环", ""}};
  // Gives each case a title of its own, 心衰1 to 心衰5, so that the notes of earlier cases are not
  // counted below.
  int n = 0;
  for (const Case& c : cases) {
    const QString title = QStringLiteral("心衰%1").arg(++n);
    SCOPED_TRACE(title.toStdString() + " opened in '" + c.map + "', stored in '" + c.stored + "'");
    notes::NoteContent note;
    note.ravel = R"({"rootNode":{"id":"r","text":"心衰"}})";
    note.hasRavel = true;
    awaitTask(notesApp->store().saveContent(QStringLiteral("内科"), QString::fromUtf8(c.stored), title, note));
    makeTools(QuizGenerationRequest{QStringLiteral("single"), 2, QString()});
    run(seams::MapStudyTarget{title, QStringLiteral("内科"), QString::fromUtf8(c.map)});
    // Collects the notes with this title in whatever chapter they are. A list written under the
    // wrong chapter would create a second entry and make the size 2.
    std::vector<notes::NoteAddress> live;
    for (const notes::MetaEntry& m : awaitTask(notesApp->store().getAllLocalContentMeta()))
      if (!m.isDeleted && m.address.nodeTitle == title) live.push_back(m.address);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].chapterTitle, QString::fromUtf8(c.stored));
    const std::optional<Json> stored =
        notesApp->store().readLocal(notesApp->store().generateKey(QStringLiteral("内科"), QString::fromUtf8(c.stored), title));
    ASSERT_TRUE(stored);
    // Adding the questions must leave the map itself in the note; a record written with the list
    // alone would lose it.
    EXPECT_TRUE((*stored)["ravel"].is_string());
    ASSERT_TRUE((*stored)["kivrel"].is_string());
    EXPECT_EQ(Json::parse((*stored)["kivrel"].get<std::string>()).size(), 2u);
  }
}

// A new map of a folder, before its first save: AI 出题 in its editor stores the map first, so
// that the questions are kept in its note and the note is listed in 习题复习.
TEST_F(MapQuestionRuns, ANewMapsQuestionsReachTheQuestionReview) {
  makeTools(QuizGenerationRequest{QStringLiteral("single"), 2, QString()});
  const QString book = QStringLiteral("内科");
  // The book starts with no listed note, so the single entry found at the end can only come from
  // this run.
  ASSERT_TRUE(awaitTask(notesApp->store().loadNodesWithQuizzes(book)).empty());

  kit::test::Host window(false, QSize(1280, 760));
  seams::MindMapEditorParams p;
  p.title = QStringLiteral("心衰");
  p.content = QStringLiteral(R"({"rootNode":{"id":"r","text":"心衰","children":[{"id":"a","text":"病因"}]}})");
  p.bookTitle = book;
  // Opens a document for the address without saving anything, so the note does not exist until the
  // editor stores it.
  p.store = notesApp->engine().get<notes::NoteDocuments>().open(notes::NoteAddress{book, QString(), QStringLiteral("心衰")});
  mindmap::EditorPageServices s;
  s.commands = &test::windowRegistryOf(window);
  s.toast = [this](const QString& t, kit::ToastKind) { toasts << t; };
  s.close = [](QWidget*) {};
  // The editor's button reaches the fixture's tools, whose ready answer takes the place of the
  // dialog.
  s.study = tools.get();
  auto page = std::make_unique<mindmap::RavelMindMapEditor>(std::move(p), std::move(s), &window);
  // A layout built with a widget as its parent installs itself there and belongs to it, which is
  // why the pointer is not kept.
  new QVBoxLayout(&window);
  window.layout()->addWidget(page.get());
  window.show();
  // The clicks below aim at positions inside the ribbon, so the window must be shown and laid out
  // first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QWidget* tab = page->ribbonPart().ribbon()->tabWidget(QStringLiteral("学习"));
  ASSERT_NE(tab, nullptr);
  // The button sits on the 学习 tab, so that tab is brought forward before the button is clicked.
  QTest::mouseClick(tab, Qt::LeftButton, {}, tab->rect().center());
  kit::RibbonToolbarButton* ask = page->ribbonPart().ribbon()->button(QStringLiteral("AI 出题"));
  ASSERT_TRUE(ask && ask->isEnabledButton());
  // Clicks the centre of the button's main zone, not of the whole button.
  QTest::mouseClick(ask, Qt::LeftButton, {}, ask->mainZone().center());

  // The editor and the tools write into the same toast list. The click returns long before the run
  // is over, so the finishing toast is what the test waits for.
  ASSERT_TRUE(test::waitUntil([&] { return toasts.filter(QStringLiteral("已成功命制 2 道单选题")).size() == 1; }, 10000))
      << toasts.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(toasts.filter(QStringLiteral("同步云端失败")).isEmpty());
  const std::vector<notes::NodeEntry> listed = awaitTask(notesApp->store().loadNodesWithQuizzes(book));
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].name, QStringLiteral("心衰"));
  const std::optional<Json> stored = awaitTask(notesApp->store().loadContent(book, QString(), QStringLiteral("心衰")));
  ASSERT_TRUE(stored);
  // The child node is looked for, because it shows that the map's content was saved and not just a
  // note holding questions.
  EXPECT_TRUE(QString::fromStdString((*stored)["ravel"].get<std::string>()).contains(QStringLiteral("病因")));
  EXPECT_EQ(Json::parse((*stored)["kivrel"].get<std::string>()).size(), 2u);
  // Deletes the page while the window and the tools it uses are still there; a deleted child
  // widget takes itself out of its parent.
  page.reset();
}

TEST_F(MapQuestionRuns, TheMapsQuestionSetsOpenWithItsTitles) {
  makeTools(std::nullopt);
  // No history page in this window: the tools say so and open nothing.
  tools->showQuizHistory(host.get(), kHeartMap, [] {});
  EXPECT_EQ(toasts.back(), seams::notAvailableYet(QStringLiteral("我的题库")));

  QStringList asked;
  std::function<void()> newSet;
  // Set after the tools were made: they look the entry up at the time of the call, so the same
  // tools now find it.
  pages.showQuizHistory = [&](QWidget* from, QString node, QString book, QString chapter, std::function<void()> onNew) {
    EXPECT_EQ(from, host.get());
    asked = {node, book, chapter};
    newSet = std::move(onNew);
  };
  int started = 0;
  tools->showQuizHistory(host.get(), seams::MapStudyTarget{QStringLiteral("心衰"), QStringLiteral("内科"), QStringLiteral("循环")},
                         [&] { ++started; });
  // Map title, book and chapter arrive in that order. Three different texts make a swapped pair
  // show.
  EXPECT_EQ(asked, (QStringList{QStringLiteral("心衰"), QStringLiteral("内科"), QStringLiteral("循环")}));
  // The history's new-set action starts the map's own generation.
  ASSERT_TRUE(newSet);
  // The count is still 0 up to here; opening the history must not start a generation by itself.
  newSet();
  EXPECT_EQ(started, 1);
}

namespace {

// A window with the card store, the quiz bank and their pages registered as the application
// registers them.
struct CardWindow {
  // The toast presenter keeps a pointer to this object, so a CardWindow has to stay where it was
  // built. The navigator is a child of the host and is deleted with it.
  CardWindow() {
    fx.signIn();
    flashcards::registerCore(fx.engine());
    quiz::registerCore(fx.engine());
    ai::registerCore(fx.engine());
    ui.setToastPresenter([this](const QString& text, kit::ToastKind) { toasts << text; });
    flashcards::registerUi(fx.engine(), ui);
    quiz::registerUi(fx.engine(), ui);
    nav = new engine::ui::Navigator(&host);
    nav->setGeometry(host.rect());
    nav->resetTo(new QWidget);
    nav->show();
  }
  test::NotesFixture fx;
  // Built from fx.engine(), so fx has to be declared before it.
  engine::ui::WindowUi ui{fx.engine()};
  kit::test::Host host{false, QSize(900, 700)};
  engine::ui::Navigator* nav = nullptr;
  QStringList toasts;
};

}  // namespace

TEST(MapFlashcards, TheMapsCardsAreStoredOnceThePreviewConfirms) {
  CardWindow w;
  auto* tools = w.fx.engine().find<seams::MapStudySeam>();
  ASSERT_NE(tools, nullptr);
  // Two cards as the editor derives them from the map by itself, handed in so that the dialog can
  // offer them without calling a model.
  const Json local = Json::parse(
      R"([{"id":"x","front":"【心脏】心衰 是什么？","back":"泵衰竭","path_context":"心脏"},
          {"id":"y","front":"请问「心脏」主要包含哪些方面/要点？","back":"• 心衰"}])");
  QWidget* from = w.nav->top();
  // The lambda captures nothing and takes all it needs as parameters: the closure is a temporary
  // that is gone after this statement, while parameters are kept in the coroutine's frame.
  Running<bool> run([](seams::MapStudySeam* t, QWidget* context, Json cards) -> base::Task<bool> {
    co_await t->generateFlashcards(context, seams::MapStudyTarget{QStringLiteral("心脏"), QStringLiteral("内科"), QString()},
                                   QStringLiteral(R"({"text":"心脏"})"), std::move(cards));
    co_return true;
  }(tools, from, local));
  kit::GlassRoute* dialog = nullptr;
  ASSERT_TRUE(test::waitUntil([&] { return (dialog = kit::GlassRoute::topRoute(&w.host)) != nullptr; }));
  ASSERT_TRUE(kit::test::routeOpen(dialog));
  // The local rules are the dialog's first choice.
  ASSERT_TRUE(kit::test::pressAction(dialog, QStringLiteral("开始生成")));
  // The task ends when the preview is on screen, not when the cards are saved, so the two steps
  // can be checked apart.
  ASSERT_TRUE(run.wait(5000));
  auto* preview = qobject_cast<flashcards::FlashcardPreviewPage*>(w.nav->top());
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->cardCount(), 2);
  auto& cards = w.fx.engine().get<flashcards::FlashcardService>();
  // Nothing is stored before the user confirms.
  EXPECT_EQ(cards.db().getTotalCardsCount(), 0);
  QTest::mouseClick(preview->saveButton(), Qt::LeftButton);
  // Saving takes the preview away, which uncovers the page that the run was started from.
  ASSERT_TRUE(test::waitUntil([&] { return w.nav->top() == from; }, 3000));
  // A date far in the future makes both new cards due, whatever first date they were given. The
  // book and the map's title limit the search to this map.
  const auto stored = cards.db().getDueCards(base::Timestamp::fromLocal(2100, 1, 1, 0), QStringLiteral("内科"),
                                             QStringLiteral("心脏"), false);
  ASSERT_EQ(stored.size(), 2u);
  QStringList fronts;
  for (const auto& c : stored) fronts << c.question;
  // Sorted so that the check does not depend on the order in which the store returns the cards.
  fronts.sort();
  EXPECT_EQ(fronts, (QStringList{QStringLiteral("【心脏】心衰 是什么？"), QStringLiteral("请问「心脏」主要包含哪些方面/要点？")}));
}
