// The player as a window opens it through its quiz pages, and the AI aids it places below an
// explanation.
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "quiz/core/quiz_area.h"
#include "quiz/ui/player_world.h"
#include "quiz/ui/quiz_pages.h"
#include "quiz/ui/quiz_ui.h"

#include <QPushButton>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::quiz;
using test::PlayerWorld;

namespace {

// Records the questions it was asked a section for.
class RecordingAiHelp : public QuizAiHelp {
 public:
  using QuizAiHelp::QuizAiHelp;
  QWidget* sectionFor(const QuizQuestion& question, QWidget* parent) override {
    asked << question.id;
    auto* w = new QLabel(QStringLiteral("AI ") + question.id, parent);
    w->setObjectName(QStringLiteral("aiSection"));
    return w;
  }
  QStringList asked;
};

}  // namespace

TEST(QuizPlayerUi, TheWindowOpensThePlayerOverTheCallerWithItsAiHelp) {
  test::NotesFixture fx;
  fx.signIn();
  quiz::registerCore(fx.engine());
  engine::ui::WindowUi ui{fx.engine()};
  kit::test::Host host{false, QSize(900, 700)};
  quiz::registerUi(fx.engine(), ui);
  auto* nav = new engine::ui::Navigator(&host);
  nav->setGeometry(host.rect());
  auto* start = new QWidget;
  nav->resetTo(start);
  nav->show();
  QuizPages& pages = fx.engine().get<QuizPages>();
  ASSERT_TRUE(pages.openPlayer);
  QPointer<RecordingAiHelp> help;
  pages.makeAiHelp = [&help](QWidget* page) -> QuizAiHelp* { return help = new RecordingAiHelp(page); };

  QuizPlayerArgs args;
  args.questions = PlayerWorld::questions(2);
  args.title = QStringLiteral("导图练习题");
  auto* page = qobject_cast<QuizPlayerPage*>(pages.openPlayer(start, args));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(nav->top(), page);
  EXPECT_EQ(nav->depth(), 2);
  // The aids come with the explanation only, for the question on screen.
  EXPECT_TRUE(!help || help->asked.isEmpty());
  test::click(page->findChild<QWidget*>(QStringLiteral("quiz_option_q1_B")));
  ASSERT_TRUE(help);
  EXPECT_EQ(help->asked.last(), QStringLiteral("q1"));
  auto* section = page->findChild<QLabel*>(QStringLiteral("aiSection"));
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(section->text(), QStringLiteral("AI q1"));
  // The bank holds the answer.
  EXPECT_TRUE(fx.engine().get<QuizService>().db().getUserRecord(QStringLiteral("q1"))->isWrong());
  // The back arrow closes the page.
  test::click(page->findChild<QWidget*>(QStringLiteral("quizBack")));
  EXPECT_TRUE(test::waitUntil([&] { return nav->depth() == 1; }));

  // Opened by an automation's study session (each answer reported back), the player is a
  // page of its own too: its back arrow is there and leads back to the session.
  QuizPlayerArgs session;
  session.questions = PlayerWorld::questions(1);
  session.title = QStringLiteral("5 道高频选择题");
  session.workflowMode = true;
  session.onSaved = [](QString) -> base::Task<> { co_return; };
  auto* player = qobject_cast<QuizPlayerPage*>(pages.openPlayer(start, session));
  ASSERT_NE(player, nullptr);
  ASSERT_EQ(nav->depth(), 2);
  auto* back = player->findChild<QWidget*>(QStringLiteral("quizBack"));
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(test::waitUntil([&] { return back->isVisible(); }));
  test::click(back);
  EXPECT_TRUE(test::waitUntil([&] { return nav->depth() == 1; }));
}

TEST(QuizPlayerUi, NoAiHelpEntryMeansNoSection) {
  PlayerWorld w;
  w.open({.questions = PlayerWorld::questions(1), .title = QStringLiteral("练习"), .readOnly = true});
  EXPECT_TRUE(w.shown(QStringLiteral("quizExplanation")));
  EXPECT_EQ(w.page->findChild<QLabel*>(QStringLiteral("aiSection")), nullptr);
}
