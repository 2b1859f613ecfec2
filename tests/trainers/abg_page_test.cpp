// The blood-gas trainer page driven as a learner would: answering, the lab report's settings,
// the modes, an empty bank installed only on request, and the mentor.
#include "base/await.h"
#include "engine/command_registry.h"
#include "support/pixel_contrast.h"
#include "support/prefs_fixture.h"
#include "support/test_env.h"
#include "trainers/core/abg_case_generator.h"
#include "trainers/core/abg_training_service.h"
#include "trainers/core/sample_packs.h"
#include "trainers/ui/abg_quiz_page.h"
#include "kit/core/app_theme.h"
#include "kit/core/theme_color_source.h"
#include "kit/ui/glass_dialog.h"

#include <QDir>
#include <QAbstractButton>
#include <QFile>
#include <QFuture>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPromise>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace hz::trainers;

namespace {

// Each test gets a fresh temporary folder, preferences from the base fixture and a service whose
// installer writes the generated pack. The page borrows the service and the command registry by
// pointer, so it must die before the fixture; the tests keep it in a local variable for that.
class AbgPage : public hz::test::PrefsFixture {
 protected:
  QTemporaryDir root;
  // Read by the service through a callback and raised only by the fake installer, so its value is
  // the number of installs. Calling `writePack` directly leaves it at 0.
  int revision = 0;
  // One open promise per mentor question, in the order asked. A test finishes them by hand and so
  // decides when each reply comes.
  std::vector<std::shared_ptr<QPromise<QString>>> replies;
  std::unique_ptr<AbgTrainingService> service;
  hz::engine::CommandRegistry windowCommands;  // the window's registry, which the page takes
  QStringList reports;

  void SetUp() override {
    PrefsFixture::SetUp();
    AbgTrainingService::Options o;
    o.packs.installRevision = [this] { return revision; };
    o.packs.extensionsRoot = root.filePath("extensions");
    // The files are written before the revision goes up, so whoever sees the new number finds the
    // pack in place.
    o.installPack = [this](QString) -> hz::base::Task<> {
      writePack();
      ++revision;
      co_return;
    };
    service = std::make_unique<AbgTrainingService>(*prefs, o);
  }
  // Only the pack's own folder is created, so a file path with a further subfolder would fail to
  // open. The assertion leaves just this helper; the calling test runs on with the failure
  // recorded.
  void writePack() {
    QDir().mkpath(root.filePath("extensions/" + kAbgPackId));
    for (const auto& f : abgPackFiles()) {
      QFile out(root.filePath("extensions/" + kAbgPackId + "/" + f.path));
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(f.bytes);
    }
  }
  // Clicks are aimed at widget centres, so the page needs a size and must be shown before a test
  // can drive it.
  std::unique_ptr<AbgQuizPage> page() {
    AbgQuizPage::Deps d;
    d.commands = &windowCommands;
    d.service = service.get();
    d.askMentor = [this](QString) -> hz::base::Task<std::optional<QString>> {
      // Shared because a QPromise can't be copied and two places need it: the list, where the test
      // finishes it, and this coroutine, which waits on its future.
      auto promise = std::make_shared<QPromise<QString>>();
      promise->start();
      replies.push_back(promise);
      QFuture<QString> future = promise->future();
      const QString text = co_await hz::base::waitFor(std::move(future));
      co_return text;
    };
    d.reportIssue = [this](QWidget*, QString module, QString item) { reports << module + QStringLiteral(" | ") + item; };
    auto p = std::make_unique<AbgQuizPage>(std::move(d));
    p->resize(700, 1400);
    p->show();
    return p;
  }
  // Gives null when no child of that type and name exists; the tests use this to tell that a part
  // of the page is not shown.
  template <class T>
  static T* child(QWidget* w, const QString& name) {
    return w->findChild<T*>(name);
  }
  static void click(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
  }
};

}  // namespace

TEST_F(AbgPage, AnsweringRevealsTheAnalysisAndTheReportFollowsItsSettings) {
  writePack();
  auto p = page();
  // The counter starts at 1 and its total is the number of generated cases, so the opening tab
  // holds the whole bank.
  EXPECT_EQ(child<QLabel>(p.get(), "abgCounter")->text(), QStringLiteral("第 1/%1 题").arg(generateAbgCases().size()));
  EXPECT_EQ(child<QWidget>(p.get(), "abgSop"), nullptr);  // self-test: hidden until answered
  // A copy, so that it still names the answered case once the page has moved on.
  const AbgQuestion c = *p->state().currentCase();
  // Ends as the last wrong option in the list; which wrong one it is doesn't matter to the checks.
  QString wrong;
  for (const auto& o : c.options)
    if (!c.isCorrectLabel(o.label)) wrong = o.label;
  click(child<QWidget>(p.get(), "abgOption_" + wrong));
  ASSERT_TRUE(hz::test::waitUntil([&] { return child<QWidget>(p.get(), "abgSop") != nullptr; }));
  // The result is an optional compared with false, so it holds only for a recorded wrong answer;
  // an unanswered case is empty and would fail here.
  EXPECT_EQ(service->getAnswerResult(c.id), false);
  EXPECT_FALSE(p->findChildren<QLabel*>("abgFlag").isEmpty());
  EXPECT_FALSE(p->findChildren<QLabel*>("abgLabRange").isEmpty());
  EXPECT_FALSE(child<QWidget>(p.get(), "abgPrev")->isEnabled());

  // The display settings hide the ranges and the flags.
  QMenu* menu = child<QToolButton>(p.get(), "abgLabSettings")->menu();
  // The entries are taken by position, so the order of this menu matters to the test. Ranges and
  // flags are checked after both are switched, and both were seen on the report above.
  menu->actions()[0]->trigger();
  menu->actions()[1]->trigger();
  EXPECT_TRUE(p->findChildren<QLabel*>("abgLabRange").isEmpty());
  EXPECT_TRUE(p->findChildren<QLabel*>("abgFlag").isEmpty());

  click(child<QWidget>(p.get(), "abgNext"));
  EXPECT_EQ(child<QLabel>(p.get(), "abgCounter")->text(), QStringLiteral("第 2/%1 题").arg(generateAbgCases().size()));
  EXPECT_EQ(child<QWidget>(p.get(), "abgSop"), nullptr);
  // The second case is still unanswered, so its analysis can only come from the change of mode.
  click(child<QWidget>(p.get(), "abgModeBrowse"));
  EXPECT_NE(child<QWidget>(p.get(), "abgSop"), nullptr);
  click(child<QWidget>(p.get(), "abgTab_potassium"));
  EXPECT_EQ(child<QLabel>(p.get(), "abgCounter")->text(), QStringLiteral("第 1/2 题"));
  click(child<QWidget>(p.get(), "abgTab_all"));
  // The first tab returns to its second case although the potassium tab was at its first: changing
  // tabs keeps a position for each.
  EXPECT_EQ(child<QLabel>(p.get(), "abgCounter")->text(), QStringLiteral("第 2/%1 题").arg(generateAbgCases().size()));
}

// The report's values and ranges stand in one column each down the whole report, the rows
// without a flag (血糖 and the other extra labs) included.
TEST_F(AbgPage, TheReportsColumnsLineUpDownEveryBlock) {
  writePack();
  auto p = page();
  bool sawExtra = false;
  const int cases = static_cast<int>(generateAbgCases().size());
  for (int i = 0; i < cases; ++i) {
    // Lets the layout settle after showing or moving on, since the positions are read from the
    // laid-out widgets.
    QCoreApplication::processEvents();
    auto* report = child<QWidget>(p.get(), "abgLab");
    ASSERT_NE(report, nullptr);
    QSet<int> valueX, rangeX;
    // Left edges are collected in the report's own coordinates. Labels in one column leave a
    // single number in the set; two columns would leave two, and a report without such labels
    // leaves none, so both fail the check for 1.
    for (auto* l : report->findChildren<QLabel*>("abgLabValue")) valueX.insert(l->mapTo(report, QPoint()).x());
    for (auto* l : report->findChildren<QLabel*>("abgLabRange")) {
      rangeX.insert(l->mapTo(report, QPoint()).x());
      sawExtra = sawExtra || l->text() == QStringLiteral("-");
    }
    EXPECT_EQ(valueX.size(), 1) << "case " << i;
    EXPECT_EQ(rangeX.size(), 1) << "case " << i;
    // Stops at the last case, where there is no next one to click.
    if (!p->state().canGoForward()) break;
    click(child<QWidget>(p.get(), "abgNext"));
  }
  // Without this the alignment checks could pass on reports that never had a row without a range.
  EXPECT_TRUE(sawExtra) << "a case with an extra lab row was shown";
}

// The two modes show which is chosen: only the chosen one is checked and filled.
TEST_F(AbgPage, TheChosenModeShows) {
  writePack();
  auto p = page();
  auto* quiz = child<QPushButton>(p.get(), "abgModeQuiz");
  auto* browse = child<QPushButton>(p.get(), "abgModeBrowse");
  ASSERT_TRUE(quiz && browse);
  // The page opens in the quiz mode, so taking browse first makes each click a real change.
  for (QPushButton* chosen : {browse, quiz}) {
    click(chosen);
    QCoreApplication::processEvents();
    QPushButton* other = chosen == quiz ? browse : quiz;
    EXPECT_TRUE(chosen->isChecked());
    EXPECT_FALSE(other->isChecked());
    const QImage shot = p->grab().toImage();
    // The sample leaves out 5 pixels on every side, so borders and rounded corners weigh less: a
    // button of 80 by 32 is read over 70 by 22. The rectangle is moved into the page's coordinates
    // because the picture is of the whole page.
    const QColor on = hz::test::background(shot, QRect(chosen->mapTo(p.get(), QPoint(5, 5)), chosen->size() - QSize(10, 10)));
    const QColor off = hz::test::background(shot, QRect(other->mapTo(p.get(), QPoint(5, 5)), other->size() - QSize(10, 10)));
    EXPECT_GT(hz::test::contrast(on, off), 2.0);
  }
}

TEST_F(AbgPage, AnEmptyBankOffersTheDownloadAndLoadsAfterIt) {
  auto p = page();
  EXPECT_EQ(child<QLabel>(p.get(), "abgError")->text(), AbgTrainerState::kNoBankMessage);
  EXPECT_EQ(revision, 0);  // nothing was installed on opening
  click(child<QPushButton>(p.get(), "abgInstall"));
  // The install is a coroutine, so the cases are waited for and not expected right after the
  // click.
  ASSERT_TRUE(hz::test::waitUntil([&] { return !p->state().visibleCases().empty(); }));
  EXPECT_EQ(revision, 1);
  EXPECT_NE(child<QWidget>(p.get(), "abgOption_A"), nullptr);
}

TEST_F(AbgPage, TheMentorKeepsSendingOffUntilTheLastReply) {
  writePack();
  auto p = page();
  click(child<QWidget>(p.get(), "abgMentor"));
  AbgMentorPanel* mentor = p->mentor();
  ASSERT_NE(mentor, nullptr);
  EXPECT_NE(child<QLabel>(mentor, "abgMentorHint"), nullptr);
  // The chip sends a question of its own, which becomes the first open reply; the typed text
  // becomes the second.
  click(child<QWidget>(mentor, "abgMentorChip0"));
  auto* input = child<QLineEdit>(mentor, "abgMentorInput");
  input->setText(QStringLiteral("  为什么？  "));
  QTest::keyClick(input, Qt::Key_Return);  // Enter still sends while waiting
  ASSERT_EQ(replies.size(), 2u);
  auto* send = child<QPushButton>(mentor, "abgMentorSend");
  EXPECT_FALSE(send->isEnabled());
  replies[0]->addResult(QStringLiteral("第一条答复"));
  replies[0]->finish();
  // Three entries: both questions, entered when asked, and the first reply.
  ASSERT_TRUE(hz::test::waitUntil([&] { return p->state().mentorHistory(mentor->caseId()).size() == 3; }));
  EXPECT_FALSE(send->isEnabled());  // the second question is still answered
  replies[1]->addResult(QStringLiteral("第二条答复"));
  replies[1]->finish();
  ASSERT_TRUE(hz::test::waitUntil([&] { return send->isEnabled(); }));
  const auto& history = p->state().mentorHistory(mentor->caseId());
  // The order is question, question, reply, reply, so index 1 is the typed question, now without
  // its outer spaces, and index 3 the second reply.
  ASSERT_EQ(history.size(), 4u);
  EXPECT_EQ(history[1].content, QStringLiteral("为什么？"));
  EXPECT_EQ(history[3].content, QStringLiteral("第二条答复"));
}

TEST(AbgGridCells, LookByAnswerAndPosition) {
  const QColor primary(0x21, 0x96, 0xF3);
  // An empty `answer` is a case not answered yet. In this table an answered cell that is current
  // has the primary colour in third place and 2.5 instead of 1, while its first two colours still
  // tell right from wrong. An open current cell takes the primary colour in first place as well.
  struct Case {
    std::optional<bool> answer;
    bool current;
    bool dark;
    AbgGridCellLook look;
  } cases[] = {
      {true, false, false, {QColor(0xC8, 0xE6, 0xC9), QColor(0x2E, 0x7D, 0x32), QColor(0x66, 0xBB, 0x6A), 1, true}},
      {true, true, true, {QColor(0x06, 0x5F, 0x46), QColor(0x6E, 0xE7, 0xB7), primary, 2.5, true}},
      {false, false, true, {QColor(0x7F, 0x1D, 0x1D), QColor(0xFC, 0xA5, 0xA5), QColor(0xEF, 0x44, 0x44), 1, true}},
      {false, true, false, {QColor(0xFF, 0xCD, 0xD2), QColor(0xC6, 0x28, 0x28), primary, 2.5, true}},
      {std::nullopt, true, false, {primary, Qt::white, primary, 1.5, true}},
      {std::nullopt, false, false, {QColor(0xEE, 0xEE, 0xEE), QColor(0x21, 0x21, 0x21), QColor(0xE0, 0xE0, 0xE0), 0.8, false}},
      {std::nullopt, false, true, {QColor(0x1E, 0x29, 0x3B), QColor(0xCB, 0xD5, 0xE1), QColor(0x33, 0x41, 0x55), 0.8, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.answer ? (*c.answer ? "right" : "wrong") : "open") << (c.current ? " current" : "")
                                    << (c.dark ? " dark" : ""));
    EXPECT_EQ(abgGridCellLook(c.answer, c.current, c.dark, primary), c.look);
  }
}

TEST_F(AbgPage, TheGridShowsAnswersAndFavouritesAndJumps) {
  writePack();
  auto p = page();
  const auto cases = p->state().visibleCases();
  // The sixth cell is clicked below, so the bank must have that many.
  ASSERT_GE(cases.size(), 6u);
  // Cell names count from 1 and the list from 0: the favourite at index 3 is cell 4, and the case
  // shown after one step forward is cell 2. The answers go straight to the service, so the grid
  // has to read them from there when it opens.
  service->recordAnswer(cases[0].id, false);
  service->recordAnswer(cases[2].id, true);
  service->toggleFavorite(cases[3].id);
  click(child<QWidget>(p.get(), "abgNext"));  // the second case is shown

  click(child<QWidget>(p.get(), "abgGrid"));
  auto* grid = p->findChild<AbgQuestionGrid*>();
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(child<QLabel>(grid, "abgGridTitle")->text(), QStringLiteral("题目导航 (%1 题)").arg(cases.size()));
  // The sheet holds no buttons besides the cells, so one more button in it would break this count.
  EXPECT_EQ(grid->findChildren<QAbstractButton*>().size(), static_cast<qsizetype>(cases.size()));
  EXPECT_TRUE(child<QWidget>(grid, "abgGridCell_2")->property("current").toBool());
  EXPECT_FALSE(child<QWidget>(grid, "abgGridCell_1")->property("current").toBool());
  EXPECT_TRUE(child<QWidget>(grid, "abgGridCell_4")->property("favorite").toBool());
  EXPECT_FALSE(child<QWidget>(grid, "abgGridCell_3")->property("favorite").toBool());

  // The sheet opens at 65 % of the window and its handle keeps it within 40 % and 90 %.
  const int h = p->window()->height();
  // Whole-number arithmetic, as in the page: a window 1400 high gives 910, and the drag limits
  // below are 1260 and 560.
  EXPECT_EQ(grid->height(), h * 65 / 100);
  const auto bottom = [&] { return grid->mapTo(p->window(), QPoint(0, grid->height())).y(); };
  EXPECT_LE(bottom(), h) << "the sheet stands inside the window";
  EXPECT_GE(bottom(), h - 40);
  // Up is negative and makes the sheet taller. The distance is far beyond the window so that the
  // limit, not the distance, sets the height.
  grid->dragBy(-5000);
  EXPECT_EQ(grid->height(), h * 90 / 100);
  EXPECT_LE(bottom(), h);
  grid->dragBy(5000);
  EXPECT_EQ(grid->height(), h * 40 / 100);
  EXPECT_GE(bottom(), h - 40) << "only the top moves";

  auto* route = hz::kit::GlassRoute::topRoute(p.get());
  ASSERT_NE(route, nullptr);
  // Becomes null if the route is deleted once closed, so the wait below never touches a dead
  // object; a route that is merely hidden counts as closed too.
  QPointer<hz::kit::GlassRoute> watch(route);
  // The click on a cell comes only after the opening has finished, so that it doesn't meet a sheet
  // still on its way.
  ASSERT_TRUE(hz::test::waitUntil([&] { return route->isOpenFinished(); }));
  click(child<QWidget>(grid, "abgGridCell_6"));
  EXPECT_EQ(child<QLabel>(p.get(), "abgCounter")->text(), QStringLiteral("第 6/%1 题").arg(cases.size()));
  EXPECT_TRUE(hz::test::waitUntil([&] { return !watch || !watch->isVisible(); }));
  EXPECT_EQ(p->state().currentCase()->id, cases[5].id);
}

TEST_F(AbgPage, TheFlagReportsTheShownCase) {
  auto p = page();
  click(child<QWidget>(p.get(), "abgReport"));  // no case shown: nothing
  EXPECT_TRUE(reports.isEmpty());
  // The first page goes before the second is made; a plain assignment would build the new one
  // while the old one still stood on the same registry.
  p.reset();
  writePack();
  p = page();
  const AbgQuestion c = *p->state().currentCase();
  EXPECT_EQ(child<QToolButton>(p.get(), "abgReport")->toolTip(), QStringLiteral("纠错与反馈"));
  click(child<QWidget>(p.get(), "abgReport"));
  EXPECT_EQ(reports, QStringList{QStringLiteral("血气和电解质紊乱专练 | 病例: ") + c.case_id + QStringLiteral(" (") + c.diagnosis_name + QStringLiteral(")")});
}

// Makes pictures for a person to look at and checks nothing itself. It runs only when a folder is
// given in the environment.
TEST_F(AbgPage, ScreenshotsLightAndDark) {
  const QString out = qEnvironmentVariable("HZ_SHOT_DIR");
  if (out.isEmpty()) GTEST_SKIP() << "HZ_SHOT_DIR not set";
  writePack();
  for (bool dark : {false, true}) {
    QWidget host;
    // The theme and palette are set on the host before the page is made inside it, so the page is
    // built under them.
    hz::kit::setThemeIsDark(&host, dark);
    host.setPalette(hz::kit::buildAppTheme(hz::kit::themeSeed(nullptr, dark), dark).palette());
    host.resize(720, 1500);
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    AbgQuizPage::Deps d;
    d.commands = &windowCommands;
    d.service = service.get();
    // Owned by the host, which dies at the end of each round, before the service the page borrows.
    auto* p = new AbgQuizPage(std::move(d), &host);
    layout->addWidget(p);
    host.show();
    const AbgQuestion c = *p->state().currentCase();
    // Both rounds share one service, so the dark round opens on a case that the light round has
    // already answered.
    for (const auto& o : c.options)
      if (!c.isCorrectLabel(o.label)) {
        click(child<QWidget>(p, "abgOption_" + o.label));
        break;
      }
    QTest::qWait(100);
    host.grab().save(out + (dark ? "/abg_dark.png" : "/abg_light.png"));
    p->showQuestionGrid();
    // A fixed pause gives the sheet time to slide in before the picture is taken.
    QTest::qWait(400);
    host.grab().save(out + (dark ? "/abg_grid_dark.png" : "/abg_grid_light.png"));
  }
}

// The trainer stands on the practice frame: the shown tab's cases are the run's items, the
// moves are commands of its scope (active while shown), an answer is a graded result of the
// run kept in the bank, and a case answered before comes back revealed.
TEST_F(AbgPage, TheRunIsTheFramesAndAnAnswerIsAGradedResultKeptInTheBank) {
  writePack();
  auto p = page();
  const AbgTrainerState& st = p->state();
  EXPECT_TRUE(p->commands().isActive());
  EXPECT_EQ(st.practice().size(), static_cast<int>(st.visibleCases().size()));
  EXPECT_FALSE(p->commands().isEnabled(AbgQuizPage::kPrevious));
  // Moves to the second case, so that there is an unanswered one to step back to later.
  ASSERT_TRUE(p->commands().run(AbgQuizPage::kNext));
  const AbgQuestion c = *st.currentCase();
  EXPECT_EQ(st.practice().currentId(), c.id);
  // The first option may be right or wrong; the expected grade is worked out from the case, so the
  // test doesn't depend on the order of the options.
  click(child<QWidget>(p.get(), "abgOption_" + c.options.front().label));
  click(child<QWidget>(p.get(), "abgOption_" + c.options.back().label));  // answered: a second tap counts nothing
  const hz::practice::PracticeResult* result = st.practice().resultOf(c.id);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->given, c.options.front().label);
  EXPECT_EQ(result->correct, c.isCorrectLabel(c.options.front().label));
  EXPECT_EQ(st.practice().gradedCount(), 1);
  EXPECT_EQ(service->getAnswerResult(c.id), result->correct);
  // The first case was left unanswered and so comes back closed, while stepping forward again
  // finds the answered one open.
  ASSERT_TRUE(p->commands().run(AbgQuizPage::kPrevious));
  EXPECT_EQ(child<QWidget>(p.get(), "abgSop"), nullptr);
  ASSERT_TRUE(p->commands().run(AbgQuizPage::kNext));
  EXPECT_TRUE(st.isRevealed());
  EXPECT_NE(child<QWidget>(p.get(), "abgSop"), nullptr);
  // The potassium tab is a list of its own in the run.
  click(child<QWidget>(p.get(), "abgTab_potassium"));
  EXPECT_EQ(st.practice().size(), 2);
  // Hiding the page is enough to switch its commands off; it need not be destroyed.
  p->hide();
  EXPECT_FALSE(p->commands().isActive());
}
