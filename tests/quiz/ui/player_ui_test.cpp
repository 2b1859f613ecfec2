// The player as a window opens it through its quiz pages, and the AI aids it places below an
// explanation.
#include "engine/ui/document_types.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "quiz/core/quiz_area.h"
#include "quiz/ui/player_world.h"
#include "quiz/ui/quiz_pages.h"
#include "quiz/ui/quiz_sheet_page.h"
#include "quiz/ui/quiz_ui.h"
#include "notes/core/storage_service.h"
#include "support/await_task.h"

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
  // The label is a child of parent, so Qt deletes it with the page's widgets and no test frees it.
  // The id in its text shows which question the section was built for, and the object name is what
  // findChild looks for.
  QWidget* sectionFor(const QuizQuestion& question, QWidget* parent) override {
    asked << question.id;
    auto* w = new QLabel(QStringLiteral("AI ") + question.id, parent);
    w->setObjectName(QStringLiteral("aiSection"));
    return w;
  }
  // Ids in call order, one per call, so last() is the question asked for most recently and a
  // repeated request shows up as a second entry.
  QStringList asked;
};

}  // namespace

// Follows the whole route from QuizPages::openPlayer to the stored answer. The first half opens a
// normal player and answers q1 wrongly; the second opens a workflow player from the same start
// page. Each half ends with the navigator back at depth 1, which the depth check of the next
// opening counts on.
TEST(QuizPlayerUi, TheWindowOpensThePlayerOverTheCallerWithItsAiHelp) {
  test::NotesFixture fx;
  fx.signIn();
  quiz::registerCore(fx.engine());
  engine::ui::WindowUi ui{fx.engine()};
  // Locals are destroyed in reverse order, so the host and the widgets under it go before ui and
  // the engine they were built on.
  kit::test::Host host{false, QSize(900, 700)};
  quiz::registerUi(fx.engine(), ui);
  auto* nav = new engine::ui::Navigator(&host);
  nav->setGeometry(host.rect());
  // This widget plays the caller: openPlayer is handed nothing else to find its place by, and the
  // new page must land on the navigator that holds it.
  auto* start = new QWidget;
  nav->resetTo(start);
  nav->show();
  QuizPages& pages = fx.engine().get<QuizPages>();
  ASSERT_TRUE(pages.openPlayer);
  // Null until the page calls the factory below, and null again should the page delete its help,
  // so a plain truth test tells whether an aid exists right now.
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
  // PlayerWorld's questions have the key A, so choosing B stores a wrong answer, which the
  // isWrong() check further down relies on.
  test::click(page->findChild<QWidget*>(QStringLiteral("quiz_option_q1_B")));
  ASSERT_TRUE(help);
  EXPECT_EQ(help->asked.last(), QStringLiteral("q1"));
  auto* section = page->findChild<QLabel*>(QStringLiteral("aiSection"));
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(section->text(), QStringLiteral("AI q1"));
  // The bank holds the answer once its commit, off the window's thread, is done.
  EXPECT_TRUE(test::waitUntil([&] {
    // A missing record keeps the wait going just as an unfinished one does; a single read right
    // after the click could come before the commit.
    const auto record = fx.engine().get<QuizService>().db().getUserRecord(QStringLiteral("q1"));
    return record && record->isWrong();
  }));
  // The back arrow closes the page.
  test::click(page->findChild<QWidget*>(QStringLiteral("quizBack")));
  EXPECT_TRUE(test::waitUntil([&] { return nav->depth() == 1; }));

  // Opened by an automation's study session (each answer reported back), the player is a
  // page of its own too: its back arrow is there and leads back to the session.
  QuizPlayerArgs session;
  session.questions = PlayerWorld::questions(1);
  session.title = QStringLiteral("5 道高频选择题");
  session.workflowMode = true;
  // A coroutine that finishes at once, so the session has its callback but nothing in the test has
  // to wait for it.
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
  // A read-only player shows the explanation without an option being clicked. Checking that first
  // matters: the missing label then means no AI section, not a hidden explanation.
  // PlayerWorld::open puts no AI help into the page's Deps.
  w.open({.questions = PlayerWorld::questions(1), .title = QStringLiteral("练习"), .readOnly = true});
  EXPECT_TRUE(w.shown(QStringLiteral("quizExplanation")));
  EXPECT_EQ(w.page->findChild<QLabel*>(QStringLiteral("aiSection")), nullptr);
}

// A note with its own questions opens as the player the quiz area registered, at the question
// a search found; each answer is written into the note. A note without questions opens the
// sheet.
TEST(QuizPlayerUi, ANoteOpensAsThePlayerOrTheSheetKindAndItsAnswersReachTheNote) {
  test::NotesFixture fx;
  fx.signIn();
  quiz::registerCore(fx.engine());
  // The registry goes in before registerUi so that the quiz area has a place to put its note
  // openers; the two lookups below read them back.
  fx.engine().services().provide<engine::ui::DocumentTypeRegistry>(
      [](engine::Engine&) { return std::make_unique<engine::ui::DocumentTypeRegistry>(); });
  engine::ui::WindowUi ui{fx.engine()};
  kit::test::Host host{false, QSize(900, 700)};
  quiz::registerUi(fx.engine(), ui);
  auto* nav = new engine::ui::Navigator(&host);
  nav->setGeometry(host.rect());
  auto* start = new QWidget;
  nav->resetTo(start);
  nav->show();
  const auto& types = fx.engine().get<engine::ui::DocumentTypeRegistry>();
  const engine::ui::NoteOpener* player = types.noteOpener(engine::ui::note_kinds::kQuizPlayer);
  const engine::ui::NoteOpener* sheet = types.noteOpener(engine::ui::note_kinds::kQuizSheet);
  ASSERT_NE(player, nullptr);
  ASSERT_NE(sheet, nullptr);

  const base::Json options = base::Json::array({base::Json{{"label", "A"}, {"text", "室早二联律"}}, base::Json{{"label", "B"}, {"text", "房颤"}}});
  notes::NoteContent c;
  // The field holds the question list as JSON text, not as a nested array, hence dump() here and
  // parse() on each read back. Both questions share the options and the key A.
  c.kivrel = base::Json::array({base::Json{{"id", "n0"}, {"questionText", "心衰首选?"}, {"options", options}, {"correctAnswer", "A"}},
                                base::Json{{"id", "n1"}, {"questionText", "洋地黄中毒最常见的心律失常?"}, {"options", options},
                                           {"correctAnswer", "A"}}})
                 .dump();
  // A second field, there to show at the end that writing an answer into the note leaves the rest
  // of it alone.
  c.vok = "关联";
  test::awaitTask(fx.store().saveContent(QStringLiteral("内科"), QString(), QStringLiteral("心衰"), c));
  const auto record = test::awaitTask(fx.store().loadContent(QStringLiteral("内科"), QString(), QStringLiteral("心衰")));
  ASSERT_TRUE(record);
  // The 1 is the zero-based index of the matched question, so the player starts at n1. The names
  // are those the note was saved under, since the answers have to come back to that same note.
  engine::ui::NoteOpenRequest r{QStringLiteral("内科"), QString(), QStringLiteral("心衰"), *record, 1, QString(), start};
  ASSERT_TRUE((*player)(r));
  auto* page = qobject_cast<QuizPlayerPage*>(nav->top());
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->findChild<QWidget*>(QStringLiteral("quiz_option_n0_A")), nullptr) << "it starts at the matched question";
  test::click(page->findChild<QWidget*>(QStringLiteral("quiz_option_n1_A")));
  // Each pass reloads the note until the save has landed. value() falls back to an empty string
  // while userAnswer is missing, so the early passes compare unequal instead of throwing.
  ASSERT_TRUE(test::waitUntil([&] {
    const auto stored = test::awaitTask(fx.store().loadContent(QStringLiteral("内科"), QString(), QStringLiteral("心衰")));
    const base::Json list = base::Json::parse(stored->at("kivrel").get<std::string>());
    return list[1].value("userAnswer", std::string()) == "correct";
  }));
  const auto stored = test::awaitTask(fx.store().loadContent(QStringLiteral("内科"), QString(), QStringLiteral("心衰")));
  const base::Json list = base::Json::parse(stored->at("kivrel").get<std::string>());
  EXPECT_EQ(list[1]["isCorrect"], true);
  EXPECT_FALSE(list[0].contains("isCorrect")) << "the other question is left as it was";
  EXPECT_EQ(stored->at("vok"), "关联");

  // The content travels inside the request, so this note need not be saved first. Its question
  // list is empty and there is no matched index to start at.
  engine::ui::NoteOpenRequest none{QStringLiteral("内科"), QString(), QStringLiteral("空"), base::Json{{"kivrel", "[]"}},
                                   std::nullopt, QString(), start};
  ASSERT_TRUE((*sheet)(none));
  EXPECT_NE(qobject_cast<QuizSheetPage*>(nav->top()), nullptr);
}
