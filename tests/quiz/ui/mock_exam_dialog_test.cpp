// The mock exam dialog as a user drives it, writing its paper through the real gateway
// against the AI stand-in: batches of ten, a spoiled batch retried or skipped, a paper that
// cannot be written, and a dialog closed while the paper is written.
#include "quiz/ui/mock_exam_dialog.h"

#include "accounts/core/account_scope.h"
#include "ai/ai_stand_in.h"
#include "kit/kit_test_host.h"
#include "kit/ui/glass_dropdown.h"
#include "quiz/core/mock_exam.h"
#include "quiz/core/quiz_service.h"
#include "support/widget_input.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace hz::quiz {
namespace {

using kit::test::Running;

// Runs the dialog with a real gateway and bank. The deps record what passes between them, and
// `work_`, declared last, is destroyed before the other members that its tasks may use.
class MockExam : public ai::test::AiStandIn {
 protected:
  void SetUp() override {
    AiStandIn::SetUp();
    QuizService::Options o;
    o.pushDelay = std::chrono::hours(1);  // no upload during a test
    quizzes = std::make_unique<QuizService>(scope, nullptr, o);
    gateway = std::make_unique<ai::MedicalAiParserService>(gatewayDeps());
  }

  // The dialog's wiring, with the gateway's prompt carrying `marker` and the player a recorder.
  MockExamDeps deps(const QString& marker) {
    MockExamDeps d;
    d.generate = [this, marker](int count, ai::ExamProgress progress, QString system) {
      asked.push_back({count, system});
      // The order matters. The hook runs before the dialog hears of the batch, so a test can close
      // the dialog first and the progress call then meets a closed one. The label is read after
      // the call that sets it.
      ai::ExamProgress seen = [this, progress](int batch, int batches, const QString& label) {
        batchesSeen << QStringLiteral("%1/%2").arg(batch).arg(batches);
        if (onBatch) onBatch(batch);
        progress(batch, batches, label);
        if (auto* dialog = openDialog(false)) shownLabels << dialog->progressLabel()->text();
      };
      // The marker is added after `asked` has recorded the plain system name, so it reaches the
      // prompt and the gateway's labels but not the recorded request.
      return gateway->generateMedicalExamPaper(count, seen, marker.isEmpty() ? system : system + QLatin1Char(' ') + marker);
    };
    d.quizzes = quizzes.get();
    d.openPlayer = [this](QWidget* from, QuizPlayerArgs args) -> QWidget* {
      EXPECT_EQ(from, &host);
      players.push_back(std::move(args));
      return nullptr;
    };
    d.toast = [this](const QString& text, kit::ToastKind) { toasts << text; };
    // Work handed over here belongs to the fixture, not the dialog, so it can go on after the
    // dialog has closed. Tests wait for pendingCount() to reach 0 before looking at the bank.
    d.spawn = [this](base::Task<> work) { work_.spawn(std::move(work)); };
    d.now = [] { return qint64(1'717'000'000'000); };
    d.newId = [this] { return QStringLiteral("id-%1").arg(++ids); };
    return d;
  }

  // With `wait` it allows up to three seconds for the route to appear and then for it to open.
  // Without, it takes a single look and returns null if there is no dialog, which suits the
  // progress callback: that runs in the middle of the work and must not wait for it.
  MockExamDialog* openDialog(bool wait = true) {
    kit::GlassRoute* route = nullptr;
    if (wait && !hz::test::waitUntil([&] { return (route = kit::GlassRoute::topRoute(&host)) != nullptr; }, 3000)) return nullptr;
    route = kit::GlassRoute::topRoute(&host);
    if (!route || (wait && !kit::test::routeOpen(route))) return nullptr;
    return route->findChild<MockExamDialog*>();
  }

  QTemporaryDir bankDir;
  accounts::AccountScopedDb scope{nullptr, bankDir.path()};
  std::unique_ptr<QuizService> quizzes;
  std::unique_ptr<ai::MedicalAiParserService> gateway;
  kit::test::Host host{false, QSize(900, 700)};
  std::vector<std::pair<int, QString>> asked;
  QStringList batchesSeen, shownLabels, toasts;
  std::function<void(int batch)> onBatch;
  std::vector<QuizPlayerArgs> players;
  int ids = 0;
  base::AsyncScope work_;
};

TEST_F(MockExam, TheChoicesShapeTheStartButton) {
  // The lambda captures nothing and takes its inputs as parameters, because a coroutine keeps its
  // parameters in its own frame. Captures would live in the temporary closure, which is gone after
  // this statement.
  Running<bool> run([](QWidget* from, MockExamDeps d) -> base::Task<bool> {
    co_await showMockExamDialog(from, std::move(d));
    co_return true;
  }(&host, deps(QString())));
  MockExamDialog* d = openDialog();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->selectedSystem(), QStringLiteral("临床综合全科 (执考标准配比)"));
  EXPECT_EQ(d->questionCount(), 20);
  EXPECT_TRUE(d->startButton()->text().endsWith(QStringLiteral("立即开始模考 (20 分钟)")));
  struct Case {
    int size;
    const char* button;
  };
  // 20 is already selected, so the list starts with 150 and ends with 20; that way each click has
  // to change the selection.
  for (const Case& c : {Case{150, "立即开始模考 (150 分钟)"}, {50, "立即开始模考 (50 分钟)"}, {20, "立即开始模考 (20 分钟)"}}) {
    hz::test::click(d->sizeCard(c.size));
    EXPECT_EQ(d->questionCount(), c.size);
    EXPECT_TRUE(d->startButton()->text().endsWith(QString::fromUtf8(c.button))) << c.size;
    for (int other : kExamSizes) EXPECT_EQ(d->sizeCard(other)->property("selected").toBool(), other == c.size);
  }
  // Emits the dropdown's signal directly, so the dialog's reaction is tested without opening the
  // menu.
  Q_EMIT d->systemDropdown()->changed(QStringLiteral("呼吸系统"));
  EXPECT_EQ(d->selectedSystem(), QStringLiteral("呼吸系统"));
  EXPECT_EQ(d->systemDropdown()->items().size(), 10);
  EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("mockExamSystem"))->text(), QStringLiteral("呼吸系统"));
  hz::test::click(d->closeButton());
  ASSERT_TRUE(run.wait());
  EXPECT_TRUE(asked.empty());
}

TEST_F(MockExam, APaperIsWrittenStoredAndOpenedAsAnExam) {
  // Together with the time in seconds it makes the tag differ between runs and between repeats
  // within one process. The letters a, b and c then keep the markers of the three spoiled cases
  // apart.
  static int serial = 0;
  const QString tag = QStringLiteral("exam%1-%2").arg(net::nowSeconds()).arg(++serial);
  struct Case {
    const char* name;
    QString marker;
    int size;
    // Counts retries as well: 20 questions are two batches of ten, so one retry makes 3 requests.
    int requests;
    int stored;             // questions in the paper; 0: no paper at all
    QStringList batches;
    bool closeAtBatchTwo;   // the user closes the dialog while batch 2 is written
  };
  const QStringList two = {QStringLiteral("1/2"), QStringLiteral("2/2")};
  // The numbers after the colon in a marker are the requests to spoil. With 2,3, batch 1 succeeds,
  // batch 2 and its retry fail, and ten questions are stored. With 1,2, batch 1 fails twice and
  // batch 2 is not asked for, so there are 2 requests and a single progress step.
  const std::vector<Case> cases = {
      {"two batches", QString(), 20, 2, 20, two, false},
      {"batch 2 spoiled once, its retry answers", QStringLiteral("#STANDIN:BADNTH=%1a:2").arg(tag), 20, 3, 20, two, false},
      {"batch 2 spoiled twice is skipped", QStringLiteral("#STANDIN:BADNTH=%1b:2,3").arg(tag), 20, 3, 10, two, false},
      {"batch 1 spoiled twice fails the paper", QStringLiteral("#STANDIN:BADNTH=%1c:1,2").arg(tag), 20, 2, 0,
       {QStringLiteral("1/2")}, false},
      {"closed while written", QString(), 20, 2, 20, two, true},
      {"a 50-question paper", QString(), 50, 5, 50,
       {QStringLiteral("1/5"), QStringLiteral("2/5"), QStringLiteral("3/5"), QStringLiteral("4/5"), QStringLiteral("5/5")}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearLog();
    asked.clear();
    batchesSeen.clear();
    shownLabels.clear();
    toasts.clear();
    players.clear();
    // The bank is not emptied between cases, so a new paper is recognised by the count going up by
    // one.
    const int setsBefore = static_cast<int>(quizzes->db().getCollections(kSetExamPaper).size());
    onBatch = [this, &c](int batch) {
      if (c.closeAtBatchTwo && batch == 2) kit::GlassRoute::topRoute(&host)->barrierTapped();
    };
    Running<bool> run([](QWidget* from, MockExamDeps d) -> base::Task<bool> {
      co_await showMockExamDialog(from, std::move(d));
      co_return true;
    }(&host, deps(c.marker)));
    MockExamDialog* d = openDialog();
    ASSERT_NE(d, nullptr);
    // Turns null when the dialog is deleted, so it can be tested after the run, when `d` may point
    // to nothing.
    QPointer<MockExamDialog> dialog(d);
    Q_EMIT d->systemDropdown()->changed(QStringLiteral("女性生殖系统 (妇产科)"));
    hz::test::click(d->sizeCard(c.size));
    hz::test::click(d->startButton());
    EXPECT_TRUE(d->isGenerating());
    EXPECT_TRUE(d->findChild<QWidget*>(QStringLiteral("mockExamGenerating"))->isVisible());
    const bool failing = c.stored == 0;
    // A failed paper leaves the dialog open and the run unfinished, so the toast is the sign to
    // wait for. Otherwise the run ends with the dialog, and the second wait covers a paper that is
    // still being written after the user closed it.
    if (failing) {
      ASSERT_TRUE(hz::test::waitUntil([&] { return !toasts.isEmpty(); }, 10000));
    } else {
      ASSERT_TRUE(run.wait(10000));
      ASSERT_TRUE(hz::test::waitUntil([&] { return work_.pendingCount() == 0; }, 10000));
    }
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], std::make_pair(c.size, QStringLiteral("女性生殖系统 (妇产科)")));
    EXPECT_EQ(requestCount("/api/llm/chat"), c.requests);
    EXPECT_EQ(batchesSeen, c.batches);
    // The dialog shows each batch's label as it starts.
    if (!c.closeAtBatchTwo) {
      EXPECT_EQ(shownLabels.size(), c.batches.size());
    }
    // Cases with a marker are left out because the gateway builds the label from the system text
    // it was given, which then includes the marker.
    if (!shownLabels.isEmpty() && c.marker.isEmpty()) {
      EXPECT_EQ(shownLabels[0], QStringLiteral("AI 考官正在命制「女性生殖系统 (妇产科)」第 1/%1 组全真考题 (10 题)...")
                                    .arg(c.batches.size()));
    }

    const std::vector<AiCollection> sets = quizzes->db().getCollections(kSetExamPaper);
    if (failing) {
      EXPECT_EQ(static_cast<int>(sets.size()), setsBefore);
      ASSERT_EQ(toasts.size(), 1);
      EXPECT_TRUE(toasts[0].startsWith(QStringLiteral("组卷失败: AI 命制试卷失败，请检查网络或稍后重试: "))) << toasts[0].toStdString();
      // Back to the choices, which are kept.
      ASSERT_TRUE(dialog);
      EXPECT_FALSE(dialog->isGenerating());
      EXPECT_TRUE(dialog->findChild<QWidget*>(QStringLiteral("mockExamConfig"))->isVisible());
      EXPECT_EQ(dialog->selectedSystem(), QStringLiteral("女性生殖系统 (妇产科)"));
      EXPECT_TRUE(players.empty());
      // The dialog has to be closed by hand here so that the run can finish before the next case
      // opens its own.
      hz::test::click(dialog->closeButton());
      ASSERT_TRUE(run.wait());
      continue;
    }
    ASSERT_EQ(static_cast<int>(sets.size()), setsBefore + 1);
    const AiCollection& set = sets.front();
    // The name drops the bracketed part of the system, which chapterTitle keeps, and gives the
    // number of stored questions: 10 when a batch was skipped, although 20 were asked for.
    EXPECT_EQ(set.name, QStringLiteral("执考全真模考 · 女性生殖系统 (%1题)").arg(c.stored));
    EXPECT_EQ(set.count, c.stored);
    EXPECT_EQ(set.chapterTitle, QStringLiteral("女性生殖系统 (妇产科)"));
    const std::vector<QuizQuestion> stored = quizzes->db().getQuestionsForCollection(set.id);
    ASSERT_EQ(static_cast<int>(stored.size()), c.stored);
    EXPECT_EQ(stored[0].options.size(), 5u);
    EXPECT_EQ(stored[0].bookTitle, kExamBookTitle);
    EXPECT_FALSE(dialog);
    if (c.closeAtBatchTwo) {
      // Stored all the same, but nothing opens and nothing is said.
      EXPECT_TRUE(players.empty());
      EXPECT_TRUE(toasts.isEmpty());
      continue;
    }
    EXPECT_EQ(toasts, QStringList{QStringLiteral("🎉 执考全真考卷命制就绪，考场已为您开启！")});
    ASSERT_EQ(players.size(), 1u);
    const QuizPlayerArgs& p = players[0];
    EXPECT_TRUE(p.examMode);
    EXPECT_EQ(p.examMinutes, examMinutesFor(c.size));  // the chosen size's, also for a shorter paper
    EXPECT_EQ(p.collectionId, set.id);
    EXPECT_EQ(p.title, set.name);
    EXPECT_TRUE(p.freshStart);
    EXPECT_FALSE(p.workflowMode);
    EXPECT_FALSE(p.readOnly);
    EXPECT_EQ(p.initialIndex, 0);
    ASSERT_EQ(static_cast<int>(p.questions.size()), c.stored);
    // The player gets the same questions, in the same order, as the bank returns for the paper.
    EXPECT_EQ(p.questions, stored);
  }
}

}  // namespace
}  // namespace hz::quiz
