// The practice pages driven offscreen: choosing topics and counts, drawing a run, answering,
// and the wrong answers reaching the mistake book's NeuroLab folder.
#include "kit/kit_test_host.h"
#include "engine/command_registry.h"
#include "neurolab/core/neurolab_service.h"
#include "neurolab/core/sample_pack.h"
#include "neurolab/ui/practice_pages.h"
#include "neurolab/ui/views.h"
#include "support/prefs_fixture.h"
#include "base/json.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::neurolab;
using namespace hz::neurolab::ui;

namespace {

// Compares the whole label text and skips hidden buttons. isVisible() is also false for a button
// whose parent is hidden, so a button of the same text on a hidden page is never picked. Gives
// null when nothing matches.
QPushButton* visibleButton(QWidget* in, const QString& text) {
  for (auto* b : in->findChildren<QPushButton*>())
    if (b->text() == text && b->isVisible()) return b;
  return nullptr;
}

// Does nothing unless HZ_SHOTS_DIR is set, so an ordinary run skips the 100 ms wait. A picture
// that cannot be written does not fail the test.
void savePracticeShot(QWidget* w, const QString& name) {
  const QByteArray dir = qgetenv("HZ_SHOTS_DIR");
  if (dir.isEmpty()) return;
  QTest::qWait(100);  // only for the picture: the layout settles as it would on screen
  w->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name);
}

// Gives each test a plugin folder of its own, filled from the sample pack, and a service that
// reads from it. The files are written before the service is built.
class PracticePagesTest : public test::PrefsFixture {
 protected:
  // Being a fixture member, it outlives the Host and the pages below it, which go when the test
  // body ends.
  engine::CommandRegistry windowCommands;  // the window's registry, which the pages take
  void SetUp() override {
    // The base runs first because dir and prefs, used below, come from it.
    PrefsFixture::SetUp();
    pluginDir = dir.filePath(QStringLiteral("extensions/official.plugin.neurolab"));
    QDir().mkpath(pluginDir);
    for (const auto& [name, bytes] : samplePackFiles()) {
      QFile f(QDir(pluginDir).filePath(name));
      // A fatal failure here leaves SetUp before the service exists. GoogleTest then skips the
      // test body, so no test runs with a null service.
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      // The runs below use the two hand-written questions of each topic.
      f.write(name == QLatin1String("neurolab_quiz.json") ? handWrittenBank() : bytes);
    }
    service = std::make_unique<NeuroLabService>(*prefs, pluginDir);
  }
  // Rebuilds the sample bank with a shorter question list, matching the source label exactly.
  // Other keys and the order of the kept questions stay as they were.
  static QByteArray handWrittenBank() {
    base::Json bank = samplePracticeBank();
    base::Json kept = base::Json::array();
    for (const auto& q : bank.at("questions"))
      if (q.at("textbookReference") == "教学样例（自编）") kept.push_back(q);
    bank["questions"] = kept;
    return base::dumpJson(bank);
  }
  QString pluginDir;
  std::unique_ptr<NeuroLabService> service;
};

TEST_F(PracticePagesTest, TheSamplePackCoversEveryTopic) {
  EXPECT_TRUE(service->hasDataMarker());
  service->loadQuiz(1);
  // 16 topics with 2 hand-written questions each make 32. The fixture's filtered file is read
  // here, not the whole bank.
  ASSERT_EQ(service->bank().allQuestions().size(), 32u);
  for (const auto& g : service->bank().systemGroups())
    for (const auto& t : g.topics) EXPECT_EQ(t.questionCount, 2) << t.id.toStdString();
  // The whole pack: the hand-written questions and those of the rule tables, every one ours.
  NeuroLabQuizBank full;
  // Loaded straight from the JSON, past the filtered file on disk, so the generated questions are
  // counted too.
  full.loadFromJson(samplePracticeBank());
  ASSERT_GE(full.allQuestions().size(), 150u);
  for (const auto& g : full.systemGroups())
    for (const auto& t : g.topics) EXPECT_GE(t.questionCount, 4) << t.id.toStdString();
  // Equal ids collapse in the set, so its size matches the question count only when no id repeats.
  QSet<QString> ids;
  for (const auto& q : full.allQuestions()) {
    ids.insert(q.id);
    EXPECT_EQ(q.options.size(), 4) << q.id.toStdString();
    // Four options with two equal texts would leave a set of 3, and the player would see the same
    // choice twice.
    EXPECT_EQ(QSet<QString>(q.options.begin(), q.options.end()).size(), 4) << q.id.toStdString();
    EXPECT_TRUE(q.correctIndex >= 0 && q.correctIndex < q.options.size()) << q.id.toStdString();
    EXPECT_TRUE(q.textbookReference.startsWith(QStringLiteral("教学样例"))) << q.textbookReference.toStdString();
  }
  EXPECT_EQ(ids.size(), static_cast<qsizetype>(full.allQuestions().size()));
}

TEST_F(PracticePagesTest, SelectionDrawsARunThePlayerStoresTheAnswers) {
  kit::test::Host host(false, QSize(900, 1200));
  // push only records the page here. Showing it, which the application would do, is left to the
  // test further down.
  std::vector<QPointer<QWidget>> pushed;
  QStringList toasts;
  PracticeSelectionPage::Deps d;
  d.commands = &windowCommands;
  d.service = service.get();
  d.installRevision = [] { return 1; };
  d.push = [&](QWidget* page) { pushed.emplace_back(page); };
  d.toast = [&](const QString& t) { toasts << t; };
  auto* page = new PracticeSelectionPage(std::move(d), &host);
  auto* v = new QVBoxLayout(&host);
  v->addWidget(page);
  QCoreApplication::processEvents();
  // Every topic starts ticked: 16 topics of 2 questions give the 32 in the text, while the run
  // itself defaults to 10.
  EXPECT_EQ(page->summaryText(), QStringLiteral("🧠 已选 16 / 16 个专题\n当前已选知识池储备 32 道自编练习题"));
  EXPECT_EQ(page->startText(), QStringLiteral("▶ 开始做题 (10题)"));
  savePracticeShot(&host, QStringLiteral("neurolab_practice_select_light.png"));
  host.setDark(true);
  savePracticeShot(&host, QStringLiteral("neurolab_practice_select_dark.png"));
  host.setDark(false);
  QTest::mouseClick(visibleButton(page, QStringLiteral("清空全选")), Qt::LeftButton);
  EXPECT_FALSE(page->startEnabled());
  // start() is called directly since the button is disabled. With no topic ticked it returns null,
  // pushes nothing and shows one toast.
  EXPECT_EQ(page->start(), nullptr);
  EXPECT_EQ(toasts, QStringList{QStringLiteral("请至少勾选一个专题模块开始练习")});
  QCheckBox* visual = nullptr;
  // More than one box can carry this object name, so the visible one is taken.
  for (auto* box : page->findChildren<QCheckBox*>(QStringLiteral("topic_visual_pathway")))
    if (box->isVisible()) visual = box;
  ASSERT_NE(visual, nullptr);
  visual->click();
  // The one ticked topic holds 2 questions, fewer than the 10 asked for, so the run shrinks to 2.
  EXPECT_TRUE(test::waitUntil([&] { return page->startText() == QStringLiteral("▶ 开始做题 (2题)"); }));
  PracticePlayerPage* player = page->start();
  ASSERT_NE(player, nullptr);
  ASSERT_EQ(pushed.size(), 1u);
  // The host becomes the owner. setParent() also hides a widget, which is why show() is called
  // below.
  player->setParent(&host);
  v->addWidget(player);
  page->hide();
  player->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(player->count(), 2);
  EXPECT_EQ(player->mainButtonText(), QStringLiteral("下一题 ›"));
  // Answer the first question wrong, the second right.
  const auto& first = player->currentQuestion();
  // The next option, wrapping round: with 4 options a correct index of 3 gives 0. It can never
  // equal the correct one.
  const int wrong = (first.correctIndex + 1) % first.options.size();
  player->selectOption(wrong);
  EXPECT_TRUE(player->explanationShown());
  QStringList states = player->optionStates();
  EXPECT_EQ(states[first.correctIndex], QStringLiteral("right"));
  EXPECT_EQ(states[wrong], QStringLiteral("wrong"));
  player->selectOption(first.correctIndex);
  EXPECT_EQ(player->rightCount(), 0) << "a second tap changes nothing";
  EXPECT_EQ(player->scoreText(), QStringLiteral("✔ 0   ✘ 1"));
  savePracticeShot(&host, QStringLiteral("neurolab_practice_player_light.png"));
  host.setDark(true);
  savePracticeShot(&host, QStringLiteral("neurolab_practice_player_dark.png"));
  host.setDark(false);
  player->next();
  // The second question is the last of the run, so the button now leads to the score.
  EXPECT_EQ(player->mainButtonText(), QStringLiteral("✔ 查看成绩"));
  player->selectOption(player->currentQuestion().correctIndex);
  EXPECT_EQ(player->scoreText(), QStringLiteral("✔ 1   ✘ 1"));

  // Read before finish(): a wrong answer is stored when it is given, not when the run is handed
  // in.
  const auto wrongOnes = service->wrongPracticeQuestions(1);
  ASSERT_EQ(wrongOnes.size(), 1u);
  EXPECT_EQ(wrongOnes[0].id, first.id);

  auto* route = qobject_cast<kit::GlassRoute*>(player->finish());
  ASSERT_TRUE(kit::test::routeOpen(route));
  auto* box = host.window()->findChild<SectionBox*>(QStringLiteral("practiceScoreBox"));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->title(), QStringLiteral("50%"));
  // The elapsed time varies from run to run, so the text is compared up to its label only.
  EXPECT_TRUE(box->body().startsWith(QStringLiteral("正确率 (1 / 2 题)\n耗时：")));
  QPushButton* again = visibleButton(host.window(), QStringLiteral("重练本组题目"));
  ASSERT_NE(again, nullptr);
  QPointer<kit::GlassRoute> watch(route);
  // Starting again reuses the same player: it goes back to question 0 and forgets the answers
  // given.
  QTest::mouseClick(again, Qt::LeftButton);
  EXPECT_EQ(player->index(), 0);
  EXPECT_FALSE(player->answered(0));
  // The page's keys run its commands.
  QTest::keyClick(player, Qt::Key_Right);
  EXPECT_EQ(player->index(), 1);
  QTest::keyClick(player, Qt::Key_Left);
  EXPECT_EQ(player->index(), 0);
  // Question 0 was the one answered wrong, so this clears the list only because the repeat keeps
  // the question order.
  player->selectOption(player->currentQuestion().correctIndex);
  EXPECT_TRUE(service->wrongPracticeQuestions(1).empty()) << "the new right answer replaces the stored wrong one";
}

// 交卷 with questions left unanswered asks first, as the mock exam does; the score then says how
// many were not answered.
TEST_F(PracticePagesTest, HandingInWithUnansweredQuestionsAsksFirst) {
  service->loadQuiz(1);
  // Copies the first four questions, so the run does not depend on the bank afterwards.
  std::vector<NeuroLabPracticeQuestion> questions(service->bank().allQuestions().begin(), service->bank().allQuestions().begin() + 4);
  kit::test::Host host(false, QSize(900, 1200));
  auto* player = new PracticePlayerPage(QStringLiteral("练一练"), questions, service.get(), &windowCommands, &host);
  auto* v = new QVBoxLayout(&host);
  v->addWidget(player);
  QCoreApplication::processEvents();
  player->selectOption(player->currentQuestion().correctIndex);
  EXPECT_EQ(player->unansweredCount(), 3);
  QPushButton* hand = visibleButton(player, QStringLiteral("交卷"));
  ASSERT_NE(hand, nullptr);
  QTest::mouseClick(hand, Qt::LeftButton);
  QLabel* asked = nullptr;
  // The question appears in the window, outside the player, hence the search from host.window().
  ASSERT_TRUE(test::waitUntil([&] {
    for (auto* l : host.window()->findChildren<QLabel*>())
      if (l->isVisible() && l->text().contains(QStringLiteral("还有 3 道题尚未作答"))) asked = l;
    return asked != nullptr;
  }));
  ASSERT_TRUE(kit::test::pressAction(host.window(), QStringLiteral("继续答题")));
  // Wait for the first dialog to go, or the next pressAction could find its buttons instead of the
  // new ones.
  ASSERT_TRUE(test::waitUntil([&] { return kit::test::action(host.window(), QStringLiteral("继续答题")) == nullptr; }));
  EXPECT_EQ(host.window()->findChild<SectionBox*>(QStringLiteral("practiceScoreBox")), nullptr) << "the run goes on";
  QTest::mouseClick(hand, Qt::LeftButton);
  ASSERT_TRUE(kit::test::pressAction(host.window(), QStringLiteral("确认交卷")));
  SectionBox* box = nullptr;
  ASSERT_TRUE(test::waitUntil([&] { return (box = host.window()->findChild<SectionBox*>(QStringLiteral("practiceScoreBox"))) != nullptr; }));
  // Unanswered questions count against the score: 1 right of 4 is 25%, not 100% of the one
  // answered.
  EXPECT_EQ(box->title(), QStringLiteral("25%"));
  EXPECT_TRUE(box->body().startsWith(QStringLiteral("正确率 (1 / 4 题)，未作答 3 题"))) << box->body().toStdString();
}

}  // namespace
