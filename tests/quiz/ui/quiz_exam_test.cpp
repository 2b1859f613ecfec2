/*
 * Takes the player's exam mode from the countdown to the report, then checks the report dialog by
 * itself. Answers given in an exam stay on the page until the paper is submitted, either by the
 * button and its confirmation or by the clock running out. The submission stores the whole paper
 * in one commit and opens the report. From there the buttons lead back to the paper, to a shorter
 * list of wrong and unanswered questions, or out of the page. The tests move the clock through
 * PlayerWorld's tick and compare the bank with what the report shows.
 */
#include "quiz/ui/exam_report_dialog.h"
#include "quiz/ui/player_world.h"

#include "kit/ui/glass_route.h"

#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::quiz;
using test::PlayerWorld;

namespace {

class QuizExam : public ::testing::Test {
 protected:
  // Every question gets the same chapter, so the report's subtitle does not depend on which
  // question is on screen. All keys are A, so any other option is a wrong answer.
  QuizPlayerPage* openExam(int questions, int minutes) {
    QuizPlayerArgs a;
    a.questions = PlayerWorld::questions(questions);
    a.title = QStringLiteral("模拟卷");
    a.freshStart = true;
    a.examMode = true;
    a.examMinutes = minutes;
    for (auto& q : a.questions) q.chapterTitle = QStringLiteral("执业医师综合");
    return w.open(std::move(a));
  }
  // A figure of the report on top.
  QLabel* reportValue(const QString& name) {
    // Only the topmost route is searched, so a report lying under another dialog is not read. The
    // result is null when no route is open or the label is missing.
    kit::GlassRoute* top = kit::GlassRoute::topRoute(&w.host);
    return top ? top->findChild<QLabel*>(name) : nullptr;
  }
  // Stops early once the page has cleared tick, because calling an empty std::function throws.
  void ticks(int n) {
    for (int i = 0; i < n && w.tick; ++i) w.tick();
  }
  // Commits of the bank while `act` runs.
  int commitsDuring(const std::function<void()>& act) {
    int commits = 0;
    sqlite3_commit_hook(
        w.quizzes->db().handle(),
        [](void* n) {
          // SQLite calls this for each commit on this connection. Returning 0 lets the commit go
          // on; any other value would turn it into a rollback.
          ++*static_cast<int*>(n);
          return 0;
        },
        &commits);
    act();
    // The hook points at the local counter, so it must be removed before this function returns.
    sqlite3_commit_hook(w.quizzes->db().handle(), nullptr, nullptr);
    return commits;
  }
  PlayerWorld w;
};

TEST(QuizExamClock, TimerAndDurationTexts) {
  struct Case {
    int seconds;
    const char* clock;
    const char* duration;
  };
  // The running clock gains an hours field at 3600 seconds, while the duration goes on counting
  // minutes: 9000 seconds read 02:30:00 on the one and 150:00 on the other. At 3599 the two still
  // agree.
  const std::vector<Case> cases = {{0, "00:00", "00:00"},   {65, "01:05", "01:05"},      {3599, "59:59", "59:59"},
                                   {3600, "01:00:00", "60:00"}, {9000, "02:30:00", "150:00"}, {7200, "02:00:00", "120:00"}};
  for (const auto& c : cases) {
    EXPECT_EQ(QuizPlayerPage::formatTimer(c.seconds), QString::fromLatin1(c.clock)) << c.seconds;
    EXPECT_EQ(formatExamDuration(c.seconds), QString::fromLatin1(c.duration)) << c.seconds;
  }
}

// One minute takes 61 ticks: 59 bring the clock to 00:01, the next to 00:00 with the exam still
// open, and one more submits it without a dialog.
TEST_F(QuizExam, TheCountdownShowsZeroForOneSecondThenSubmitsWithoutAsking) {
  QSignalSpy reports(openExam(2, 1), &QuizPlayerPage::reportShown);
  EXPECT_EQ(w.text(QStringLiteral("quizTimer")), QStringLiteral("⏱ 01:00"));
  EXPECT_FALSE(w.shown(QStringLiteral("quizFavorite")));
  EXPECT_FALSE(w.shown(QStringLiteral("quizDelete")));
  w.clickOption(QStringLiteral("q1"), QStringLiteral("A"));
  // A record may exist without holding an answer, so only the status kAnswered counts as written.
  // The choice of A must still be on the page alone.
  EXPECT_FALSE(w.record(QStringLiteral("q1")).has_value() && w.record(QStringLiteral("q1"))->status == QuizRecord::kAnswered);
  EXPECT_FALSE(w.shown(QStringLiteral("quizExplanation")));
  ticks(59);
  EXPECT_EQ(w.text(QStringLiteral("quizTimer")), QStringLiteral("⏱ 00:01"));
  ticks(1);
  EXPECT_EQ(w.text(QStringLiteral("quizTimer")), QStringLiteral("⏱ 00:00"));
  EXPECT_FALSE(w.page->examSubmitted());
  ticks(1);
  EXPECT_TRUE(w.page->examSubmitted());
  EXPECT_FALSE(w.tick);  // the timer stopped
  ASSERT_EQ(reports.count(), 1);
  EXPECT_EQ(w.record(QStringLiteral("q1"))->isCorrect, true);
  EXPECT_EQ(w.record(QStringLiteral("q2"))->status, QuizRecord::kUnanswered);
  // The fallback "x" tells a stored empty answer from no answer at all: a question left open must
  // be stored with an empty string.
  EXPECT_EQ(w.record(QStringLiteral("q2"))->selectedAnswer.value_or(QStringLiteral("x")), QString());
  ASSERT_NE(reportValue(QStringLiteral("examReportDuration")), nullptr);
  // The report gives the full minute as the time used, although the tick that submitted was the
  // sixty-first.
  EXPECT_EQ(reportValue(QStringLiteral("examReportDuration"))->text(), QStringLiteral("01:00"));
  EXPECT_EQ(reportValue(QStringLiteral("examReportUnanswered"))->text(), QStringLiteral("1 题"));
}

// One paper of five questions goes through flags, answer sheet, submission, report and the
// shortened list. Each stage starts from the state the one before it left, so steps cannot be
// moved on their own.
TEST_F(QuizExam, FlagsTheSheetAndOneTransactionalSubmission) {
  openExam(5, 150);
  EXPECT_EQ(w.text(QStringLiteral("quizTimer")), QStringLiteral("⏱ 02:30:00"));
  // Answers: q1 right, q2 wrong then changed to right, q3 wrong, q4 and q5 open; q2 and q4 flagged.
  w.clickOption(QStringLiteral("q1"), QStringLiteral("A"));
  w.key(Qt::Key_Right);
  w.clickOption(QStringLiteral("q2"), QStringLiteral("B"));
  // Before the submission a second choice replaces the first, so q2 counts once among the three
  // answered and is stored as A.
  w.clickOption(QStringLiteral("q2"), QStringLiteral("A"));
  w.clickNamed(QStringLiteral("quizFlag"));
  w.key(Qt::Key_Right);
  w.clickOption(QStringLiteral("q3"), QStringLiteral("C"));
  w.key(Qt::Key_Right);
  // The button toggles: on, off, on. Three clicks leave q4 flagged, which with q2 makes the two
  // flags counted below.
  w.clickNamed(QStringLiteral("quizFlag"));
  w.clickNamed(QStringLiteral("quizFlag"));
  w.clickNamed(QStringLiteral("quizFlag"));
  EXPECT_EQ(w.text(QStringLiteral("quizExamAnswered")), QStringLiteral("已答 3"));
  EXPECT_EQ(w.text(QStringLiteral("quizExamFlags")), QStringLiteral("标疑 2"));
  EXPECT_EQ(qobject_cast<QPushButton*>(w.widget(QStringLiteral("quizSheetButton")))->text(), QStringLiteral("答题卡 (3/5)"));
  EXPECT_FALSE(w.record(QStringLiteral("q1")).has_value() && w.record(QStringLiteral("q1"))->status == QuizRecord::kAnswered);

  // The sheet: answered cells, flags, a jump.
  w.clickNamed(QStringLiteral("quizSheetButton"));
  QWidget* sheet = nullptr;
  // The condition stores the sheet it finds, so the pointer is ready for the checks once the wait
  // succeeds.
  ASSERT_TRUE(test::waitUntil([&] { return (sheet = w.host.findChild<QWidget*>(QStringLiteral("quizAnswerSheet"))) != nullptr; }));
  EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("quizSheetFooter"))->text(), QStringLiteral("已答 3/5 | 未答 2 | 标疑 2"));
  for (int i = 1; i <= 5; ++i)
    EXPECT_EQ(sheet->findChild<QPushButton*>(QStringLiteral("quizSheetCell_%1").arg(i))->property("flagged").toBool(), i == 2 || i == 4) << i;
  ASSERT_TRUE(kit::test::routeOpen(kit::GlassRoute::topRoute(&w.host)));
  test::click(sheet->findChild<QPushButton*>(QStringLiteral("quizSheetCell_2")));
  // Cells are numbered from 1 and currentIndex from 0, so cell 2 leads to index 1.
  EXPECT_EQ(w.page->currentIndex(), 1);
  ASSERT_TRUE(w.routesGone());

  // Submitting asks first; going on keeps the exam.
  w.clickNamed(QStringLiteral("quizSubmit"));
  ASSERT_TRUE(kit::test::pressAction(&w.host, QStringLiteral("继续答题")));
  ASSERT_TRUE(w.routesGone());
  EXPECT_TRUE(w.page->examActive());

  // Both spies are set up after the cancelled attempt, so they count only what the confirmed
  // submission brings about.
  QSignalSpy reports(w.page.data(), &QuizPlayerPage::reportShown);
  QSignalSpy wrongEvents(w.quizzes.get(), &QuizService::wrongAnswer);
  // Thirty seconds of the exam pass here, which the report must show as 00:30.
  ticks(30);
  const int commits = commitsDuring([&] {
    w.clickNamed(QStringLiteral("quizSubmit"));
    ASSERT_TRUE(kit::test::pressAction(&w.host, QStringLiteral("确认交卷")));
    // wait() returns false if the signal came before it began to listen; the count covers that
    // case. A failed ASSERT leaves only this lambda, and the checks after it still run.
    ASSERT_TRUE(reports.wait(5000) || reports.count() == 1);
  });
  // Five records in a single commit: the paper is stored as a whole or not at all.
  EXPECT_EQ(commits, 1);
  EXPECT_TRUE(w.quizzes->pushPending());
  // The one event is for q3. Questions left open are not reported as wrong answers, and neither is
  // q2, whose wrong first choice was replaced.
  EXPECT_EQ(wrongEvents.count(), 1);
  const std::vector<std::pair<const char*, std::pair<int, const char*>>> stored = {
      {"q1", {QuizRecord::kAnswered, "A"}}, {"q2", {QuizRecord::kAnswered, "A"}}, {"q3", {QuizRecord::kAnswered, "C"}},
      {"q4", {QuizRecord::kUnanswered, ""}}, {"q5", {QuizRecord::kUnanswered, ""}}};
  for (const auto& [id, want] : stored) {
    const auto r = w.record(QString::fromLatin1(id));
    ASSERT_TRUE(r.has_value()) << id;
    EXPECT_EQ(r->status, want.first) << id;
    EXPECT_EQ(r->selectedAnswer.value_or(QString()), QString::fromLatin1(want.second)) << id;
  }
  // The report: 2 of 5, the time used, the chapter of the question on screen.
  EXPECT_EQ(reportValue(QStringLiteral("examReportScore"))->text(), QStringLiteral("240"));
  EXPECT_EQ(reportValue(QStringLiteral("examReportCorrect"))->text(), QStringLiteral("2 题"));
  EXPECT_EQ(reportValue(QStringLiteral("examReportWrong"))->text(), QStringLiteral("1 题"));
  EXPECT_EQ(reportValue(QStringLiteral("examReportUnanswered"))->text(), QStringLiteral("2 题"));
  EXPECT_EQ(reportValue(QStringLiteral("examReportDuration"))->text(), QStringLiteral("00:30"));
  EXPECT_EQ(reportValue(QStringLiteral("examReportSubtitle"))->text(), QStringLiteral("执业医师综合 · 执考真题水准测评"));
  auto* onlyWrong = w.host.findChild<QPushButton*>(QStringLiteral("examReportOnlyWrong"));
  ASSERT_NE(onlyWrong, nullptr);
  EXPECT_EQ(onlyWrong->text(), QStringLiteral("ⓧ 只看错题与未答 (错 1 题 · 未答 2 题)")) << "one wrong, two not answered: not three wrong";
  ASSERT_TRUE(kit::test::routeOpen(kit::GlassRoute::topRoute(&w.host)));
  test::click(onlyWrong);
  // The list now holds q3, q4 and q5: the wrong question and the two left open, in paper order.
  // From here the page's indexes refer to this shorter list.
  ASSERT_EQ(w.page->questions().size(), 3u);
  EXPECT_EQ(w.page->questions()[0].id, QStringLiteral("q3"));
  EXPECT_EQ(w.page->currentIndex(), 0);
  EXPECT_TRUE(w.shown(QStringLiteral("quizExplanation")));  // q3 shows its wrong answer
  EXPECT_TRUE(w.shown(QStringLiteral("quizFavorite")));
  EXPECT_FALSE(w.shown(QStringLiteral("quizDelete")));
  // A skipped question is answered normally after the submission and the diagnosis counts it.
  w.key(Qt::Key_Right);
  // After the submission an answer goes to the bank directly, as the record read on the next line
  // shows.
  w.clickOption(QStringLiteral("q4"), QStringLiteral("A"));
  EXPECT_TRUE(w.record(QStringLiteral("q4"))->isCorrect);
  // The first report has to be gone before the next one opens, since reportValue reads whatever
  // route is on top and could pick up the old figures.
  ASSERT_TRUE(w.routesGone());
  w.clickNamed(QStringLiteral("quizDiagnosis"));
  ASSERT_TRUE(test::waitUntil([&] { return reportValue(QStringLiteral("examReportCorrect")) != nullptr; }));
  // The diagnosis counts only the three questions of the shorter list: q4 right, q3 wrong, q5
  // still open.
  EXPECT_EQ(reportValue(QStringLiteral("examReportCorrect"))->text(), QStringLiteral("1 题"));
  EXPECT_EQ(reportValue(QStringLiteral("examReportWrong"))->text(), QStringLiteral("1 题"));
  EXPECT_EQ(reportValue(QStringLiteral("examReportUnanswered"))->text(), QStringLiteral("1 题"));
}

// Goes back twice: first the dialog is declined and the page stays, then it is accepted and the
// page closes. The chosen answer must not reach the bank either way.
TEST_F(QuizExam, LeavingARunningExamAsksAndWritesNothing) {
  openExam(2, 60);
  w.clickOption(QStringLiteral("q1"), QStringLiteral("A"));
  w.clickNamed(QStringLiteral("quizBack"));
  ASSERT_TRUE(kit::test::pressAction(&w.host, QStringLiteral("继续答题")));
  ASSERT_TRUE(w.routesGone());
  EXPECT_EQ(w.closes, 0);
  w.clickNamed(QStringLiteral("quizBack"));
  ASSERT_TRUE(kit::test::pressAction(&w.host, QStringLiteral("退出考场")));
  ASSERT_TRUE(test::waitUntil([&] { return w.closes == 1; }));
  // Leaving also stops the countdown, so an abandoned paper cannot submit itself later.
  EXPECT_FALSE(w.tick);
  const auto r = w.record(QStringLiteral("q1"));
  EXPECT_FALSE(r && r->status == QuizRecord::kAnswered);
}

// The report's ways on after a submission: reviewing keeps the paper, "完成并退出" leaves it.
TEST(QuizExamReport, FinishingLeavesThePaperAndReviewingStaysOnIt) {
  struct Case {
    const char* button;
    int closes;
  };
  // The number is how often the page asks to be closed. PlayerWorld only counts that request, so
  // the page is still there to be examined after either button.
  const Case cases[] = {{"examReportDone", 1}, {"examReportReviewAll", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // A new world for each case keeps the records and the close count of the first paper out of
    // the second.
    PlayerWorld w;
    QuizPlayerArgs a;
    a.questions = PlayerWorld::questions(2);
    a.title = QStringLiteral("模拟卷");
    a.freshStart = true;
    a.examMode = true;
    a.examMinutes = 30;
    w.open(std::move(a));
    QSignalSpy reports(w.page.data(), &QuizPlayerPage::reportShown);
    w.clickOption(QStringLiteral("q1"), QStringLiteral("A"));
    w.clickNamed(QStringLiteral("quizSubmit"));
    ASSERT_TRUE(kit::test::pressAction(&w.host, QStringLiteral("确认交卷")));
    ASSERT_TRUE(test::waitUntil([&] { return reports.count() == 1; }));
    ASSERT_TRUE(kit::test::routeOpen(kit::GlassRoute::topRoute(&w.host)));
    auto* button = w.host.findChild<QPushButton*>(QString::fromLatin1(c.button));
    ASSERT_NE(button, nullptr);
    test::click(button);
    ASSERT_TRUE(w.routesGone());
    EXPECT_EQ(w.closes, c.closes);
    EXPECT_TRUE(w.page->examSubmitted());
  }
}

// The report shows what it is given, on the 600-point scale.
TEST(ExamReport, ScoresPassLineAndButtons) {
  kit::test::Host host;
  struct Case {
    int total, correct, wrongQuestions;
    bool withOnlyWrong;
    const char* score;
    const char* passLine;
    bool passed;
    bool onlyWrongShown;
  };
  // The score is 600 × correct / total, rounded: 1 of 16 is 37.5 and shows as 38, and its 6.25%
  // shows as 6.3%. 12 of 20 gives exactly 360, which already passes. An empty paper scores 0 and
  // does not pass.
  const std::vector<Case> cases = {
      {0, 0, 0, true, "0", "国家执考合格线：360 分 (0.0% 正确率)", false, false},
      {20, 12, 8, true, "360", "国家执考合格线：360 分 (60.0% 正确率)", true, true},
      {3, 2, 1, true, "400", "国家执考合格线：360 分 (66.7% 正确率)", true, true},
      {16, 1, 15, false, "38", "国家执考合格线：360 分 (6.3% 正确率)", false, false},
      {5, 5, 0, true, "600", "国家执考合格线：360 分 (100.0% 正确率)", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.score);
    ExamReportInputs in;
    in.total = c.total;
    in.correct = c.correct;
    in.wrong = c.total - c.correct;
    in.title = QStringLiteral("内科");
    // What matters here is how many questions there are: with an empty list, as for 5 of 5, the
    // button for the wrong ones is left out.
    in.wrongQuestions = PlayerWorld::questions(c.wrongQuestions);
    int all = 0, wrong = 0, closes = 0;
    in.onReviewAll = [&] { ++all; };
    // Leaving the callback unset hides the button as well, even in the row with 15 wrong
    // questions.
    if (c.withOnlyWrong) in.onReviewWrong = [&] { ++wrong; };
    // The report lives on the stack and has a parent. It is destroyed at the end of each pass,
    // before host, so the parent never tries to delete it.
    ExamReportDialog report(in, [&] { ++closes; }, &host);
    EXPECT_EQ(report.findChild<QLabel*>(QStringLiteral("examReportScore"))->text(), QString::fromUtf8(c.score));
    EXPECT_EQ(report.findChild<QLabel*>(QStringLiteral("examReportPassLine"))->text(), QString::fromUtf8(c.passLine));
    EXPECT_EQ(report.findChild<QLabel*>(QStringLiteral("examReportHeadline"))->text(),
              c.passed ? QStringLiteral("🎉 模考达标 · 成绩合格") : QStringLiteral("💪 仍需夯实 · 查漏补缺"));
    auto* onlyWrong = report.findChild<QPushButton*>(QStringLiteral("examReportOnlyWrong"));
    EXPECT_EQ(onlyWrong != nullptr, c.onlyWrongShown);
    // Each button closes the report once, then runs its own action only.
    auto* button = onlyWrong ? onlyWrong : report.findChild<QPushButton*>(QStringLiteral("examReportReviewAll"));
    button->click();
    // The second click must change nothing: the close count and the chosen action both stay at 1.
    button->click();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(wrong, onlyWrong ? 1 : 0);
    EXPECT_EQ(all, onlyWrong ? 0 : 1);
  }
}

}  // namespace
