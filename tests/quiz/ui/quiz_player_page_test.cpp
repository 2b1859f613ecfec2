/*
 * Opens the quiz player page with a chosen set of arguments, drives it by clicks and keys, and
 * compares what the widgets show with what the question bank, the note store and the page's
 * callbacks received. All of this goes through one `PlayerWorld`, whose bank, toasts and answer
 * reports last for a whole test, so loops over cases reset whatever an earlier case left behind.
 * Rename and delete finish through signals, so their spies are set up before the click and the
 * dialog has to be gone before the next action. The last two tests also grab the rendered pixels
 * and compare colours.
 */
#include "quiz/ui/player_world.h"

#include "kit/ui/glass_text_field.h"
#include "kit/ui/kit_paint.h"
#include "richtext/ui/rich_text_views.h"

#include <QDesktopServices>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QSignalSpy>

#include <cmath>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::quiz;
using test::PlayerWorld;

namespace {

// GoogleTest builds a fresh fixture for each test, so no bank or page carries over from one test
// to the next. Cases looped inside one test do share this world.
class QuizPlayer : public ::testing::Test {
 protected:
  PlayerWorld w;
};

TEST_F(QuizPlayer, AnswersOfSingleAndMultipleChoiceAreScoredStoredAndCounted) {
  struct Case {
    const char* name;
    const char* key;
    std::vector<const char*> taps;  // option rows, then a confirm for multiple choice
    bool confirm;
    const char* stored;  // nullptr: nothing stored
    bool correct;
  };
  // In the untick case the taps A, B, B, C leave A and C ticked, because the second B undoes the
  // first, so "AC" is stored. With the key "CA" the stored "AC" still counts as right: the order
  // of letters has no say in the score.
  const std::vector<Case> cases = {
      {"single right", "A", {"A"}, false, "A", true},
      {"single wrong, a second tap changes nothing", "A", {"B", "A"}, false, "B", false},
      {"multiple right, ticked in any order", "CA", {"C", "A"}, true, "AC", true},
      {"multiple untick and retick", "AC", {"A", "B", "B", "C"}, true, "AC", true},
      {"multiple partly right is wrong", "AC", {"A"}, true, "A", false},
      {"a lower-case key matches", "a", {"A"}, false, "A", true},
      {"multiple without confirm stores nothing", "AC", {"A", "C"}, false, nullptr, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets an id of its own (m1, m2, ...). The bank is shared by the loop, and a reused
    // id would open with the previous case's answer already given.
    const QString id = QStringLiteral("m%1").arg(++n);
    // Reports pile up across cases; without this the size check below would count earlier ones.
    w.answered.clear();
    w.open({.questions = {PlayerWorld::question(id, QString::fromLatin1(c.key))}, .title = QStringLiteral("练习")});
    ASSERT_TRUE(w.page->recordsLoaded());
    for (const char* t : c.taps) w.clickOption(id, QString::fromLatin1(t));
    if (c.confirm) w.clickNamed(QStringLiteral("quizConfirmAnswer"));
    const auto r = w.record(id);
    // Ticks that are not confirmed are only a selection: no record, no report and no explanation.
    // The `continue` also keeps the checks below from reading an empty record.
    if (!c.stored) {
      EXPECT_FALSE(r.has_value());
      EXPECT_TRUE(w.answered.empty());
      EXPECT_FALSE(w.shown(QStringLiteral("quizExplanation")));
      continue;
    }
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->selectedAnswer.value_or(QString()), QString::fromLatin1(c.stored));
    EXPECT_EQ(r->isCorrect, c.correct);
    EXPECT_EQ(r->status, QuizRecord::kAnswered);
    // With a single question the two counters are complements: a right answer gives 1 and 0, a
    // wrong one 0 and 1.
    EXPECT_EQ(w.text(QStringLiteral("quizCorrectCount")), c.correct ? QStringLiteral("✔ 1") : QStringLiteral("✔ 0"));
    EXPECT_EQ(w.text(QStringLiteral("quizWrongCount")), c.correct ? QStringLiteral("✘ 0") : QStringLiteral("✘ 1"));
    // Exactly one report, together with the stored "B", shows that the second tap of the "single
    // wrong" case neither replaced the answer nor was scored.
    ASSERT_EQ(w.answered.size(), 1u);
    EXPECT_EQ(w.answered[0].correct, c.correct);
    EXPECT_TRUE(w.shown(QStringLiteral("quizExplanation")));
    // The sentence quotes the key as the question spells it, so "CA" and "a" appear unchanged
    // although the stored answers read "AC" and "A".
    EXPECT_EQ(w.text(QStringLiteral("quizCorrectAnswer")), QStringLiteral("正确答案是 ") + QString::fromLatin1(c.key));
    EXPECT_EQ(qobject_cast<QPushButton*>(w.widget(QStringLiteral("quizSheetButton")))->text(), QStringLiteral("答题卡 (1/1)"));
  }
}

TEST_F(QuizPlayer, ArrowKeysAndButtonsTurnPagesButNotInsideATextField) {
  // Starts on the middle one of three pages, so that both ends can be reached and pushed against.
  w.open({.questions = PlayerWorld::questions(3), .title = QStringLiteral("练习"), .initialIndex = 1});
  struct Step {
    std::function<void()> act;
    int index;
  };
  // The steps run on one page, each from where the one before stopped: 1, 2, 2, 1, 0, 0, 1, 2, 1,
  // 1. Moving or adding a step changes the expected index of those after it. The keypad's 4 and 6
  // act as left and right.
  const std::vector<Step> steps = {
      {[&] { w.key(Qt::Key_Right); }, 2},
      {[&] { w.key(Qt::Key_Right); }, 2},  // the last stays
      {[&] { w.key(Qt::Key_4, Qt::KeypadModifier); }, 1},
      {[&] { w.key(Qt::Key_Left); }, 0},
      {[&] { w.key(Qt::Key_Left); }, 0},
      {[&] { w.key(Qt::Key_6, Qt::KeypadModifier); }, 1},
      {[&] { w.clickNamed(QStringLiteral("quizNext")); }, 2},
      {[&] { w.clickNamed(QStringLiteral("quizPrevious")); }, 1},
      {[&] { w.key(Qt::Key_A); }, 1},  // no key chooses an option
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    steps[i].act();
    EXPECT_EQ(w.page->currentIndex(), steps[i].index) << "step " << i;
    // The label counts from one while the index counts from zero, so index 2 reads "3 / 3".
    EXPECT_EQ(w.text(QStringLiteral("quizPosition")), QStringLiteral("%1 / 3").arg(steps[i].index + 1)) << "step " << i;
  }
  // The A key was pressed at index 1, so q2 is the question that would have been answered.
  EXPECT_FALSE(w.record(QStringLiteral("q2")).has_value());
  // A chat field on the page keeps its arrows.
  auto* field = new QLineEdit(QStringLiteral("追问"), w.page);
  field->show();
  // The cursor stands at the end of the text, so Left has somewhere to go inside the field. The
  // page is at index 1, where a Left that leaked through would turn to index 0 and be noticed.
  field->setFocus();
  QTest::keyClick(field, Qt::Key_Left);
  EXPECT_EQ(w.page->currentIndex(), 1);
}

TEST_F(QuizPlayer, TheStemStartsWithItsPositionAsText) {
  // "13. …" written as Markdown would be a list that shows its own marker.
  for (int index : {0, 12}) {
    w.open({.questions = PlayerWorld::questions(13), .title = QStringLiteral("练习"), .initialIndex = index});
    auto* stem = w.page->findChild<richtext::ColoredMarkdownBody*>(QStringLiteral("quizStem"));
    ASSERT_NE(stem, nullptr);
    const QString shown = stem->markdown().plainText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("%1. ").arg(index + 1))) << shown.toStdString();
  }
}

TEST_F(QuizPlayer, StoredAnswersShowOrNotByHowThePlayerOpens) {
  w.quizzes->insertQuestion(PlayerWorld::question(QStringLiteral("q1")));
  w.quizzes->insertUserRecord({QStringLiteral("r1"), QStringLiteral("q1"), QStringLiteral("B"), false, true, QuizRecord::kAnswered, 5});
  struct Case {
    const char* name;
    bool freshStart;
    bool workflowMode;
    bool showsStored;    // the wrong answer is on screen and cannot be replaced
    bool keepsId;        // a new answer reuses the question's one record
    bool keepsStar;      // and the star kept in the bank
  };
  const std::vector<Case> cases = {
      {"plain", false, false, true, true, true},
      {"workflow", false, true, false, true, true},
      {"fresh start", true, false, false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the wrong, starred answer back before every case, since a case that accepts the tap
    // below leaves a right answer under the same question.
    w.quizzes->insertUserRecord({QStringLiteral("r1"), QStringLiteral("q1"), QStringLiteral("B"), false, true, QuizRecord::kAnswered, 5});
    w.open({.questions = {PlayerWorld::question(QStringLiteral("q1"))}, .title = QStringLiteral("练习"),
            .freshStart = c.freshStart, .workflowMode = c.workflowMode});
    EXPECT_EQ(w.shown(QStringLiteral("quizExplanation")), c.showsStored);
    EXPECT_EQ(w.text(QStringLiteral("quizWrongCount")), c.showsStored ? QStringLiteral("✘ 1") : QStringLiteral("✘ 0"));
    // A fresh start resets the record on opening, before any tap. The record is kept and marked
    // unanswered, not deleted, which is what lets its id and star live on.
    if (c.freshStart) {
      const auto reset = w.quizzes->db().getUserRecord(QStringLiteral("q1"));
      ASSERT_TRUE(reset.has_value());
      EXPECT_EQ(reset->status, QuizRecord::kUnanswered);
    }
    // In the plain case B already stands, so this tap is ignored and the record stays wrong. In
    // the other two it stores A, which is right.
    w.clickOption(QStringLiteral("q1"), QStringLiteral("A"));
    const auto r = w.record(QStringLiteral("q1"));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->isCorrect, !c.showsStored);
    // The id and the star matter only where a new answer was written: it has to update record r1
    // in place and carry the star over.
    if (!c.showsStored) {
      EXPECT_EQ(r->id == QStringLiteral("r1"), c.keepsId);
      EXPECT_EQ(r->isFavorited, c.keepsStar);
    }
  }
}

TEST_F(QuizPlayer, ReadOnlyShowsTheKeyAndRecordsNoTapButStarsStillWork) {
  w.open({.questions = {PlayerWorld::question(QStringLiteral("q1"))}, .title = QStringLiteral("背题"), .readOnly = true});
  EXPECT_TRUE(w.shown(QStringLiteral("quizExplanation")));
  // The states are compared with each other and not with fixed numbers, so the test doesn't depend
  // on how the property is encoded. The key's option must differ, while the two others must look
  // alike.
  const int correctState = w.option(QStringLiteral("q1"), QStringLiteral("A"))->property("optionState").toInt();
  const int dimmedState = w.option(QStringLiteral("q1"), QStringLiteral("B"))->property("optionState").toInt();
  EXPECT_NE(correctState, dimmedState);
  EXPECT_EQ(w.option(QStringLiteral("q1"), QStringLiteral("C"))->property("optionState").toInt(), dimmedState);
  w.clickOption(QStringLiteral("q1"), QStringLiteral("B"));
  EXPECT_FALSE(w.record(QStringLiteral("q1")).has_value());
  w.clickNamed(QStringLiteral("quizFavorite"));
  // The first star creates the record. Its status stays unanswered, so a star by itself doesn't
  // pass for an answer.
  ASSERT_TRUE(w.record(QStringLiteral("q1")).has_value());
  EXPECT_TRUE(w.record(QStringLiteral("q1"))->isFavorited);
  EXPECT_EQ(w.record(QStringLiteral("q1"))->status, QuizRecord::kUnanswered);
}

// Records the addresses the desktop would open.
class OpenedLinks : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public Q_SLOTS:
  // `setUrlHandler` looks this method up by the name "open", so it must stay a slot that takes a
  // `QUrl`. As the class sits in a .cpp file, its meta-object code comes from the .moc include
  // further down.
  void open(const QUrl& url) { urls << url; }
};

TEST_F(QuizPlayer, LinksInQuestionTextsNeverOpen) {
  OpenedLinks opened;
  // The handler is registered for the whole process and refers to the local `opened`, hence the
  // matching `unsetUrlHandler` at the end.
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &opened, "open");
  QuizQuestion q = PlayerWorld::question(QStringLiteral("q1"));
  q.aiExplanation = QStringLiteral("[指南](https://example.com/guide)");
  // Read-only mode shows the explanation at once, so the link is on screen without answering
  // first.
  w.open({.questions = {q}, .title = QStringLiteral("背题"), .readOnly = true});
  QWidget* card = w.widget(QStringLiteral("quizExplanation"));
  ASSERT_NE(card, nullptr);
  int clicked = 0;
  // Where the link lands depends on font and layout, so each text body is probed on a grid of 3
  // pixels until `linkAt` reports a link. The `clicked == 0` test lets only the first hit be
  // clicked.
  for (auto* body : card->findChildren<richtext::ColoredMarkdownBody*>()) {
    for (int y = 0; y < body->height(); y += 3)
      for (int x = 0; x < body->width(); x += 3)
        if (body->linkAt(QPointF(x, y)) && clicked == 0) {
          const QPointF at(x, y);
          // Press and release go to the same point to make one full click. The release lists no
          // button as still held, as a real one does.
          QMouseEvent press(QEvent::MouseButtonPress, at, body->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
          QMouseEvent release(QEvent::MouseButtonRelease, at, body->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
          QApplication::sendEvent(body, &press);
          QApplication::sendEvent(body, &release);
          ++clicked;
        }
  }
  // Guards the next check: if no link had been found, the list of opened addresses would be empty
  // too and would prove nothing.
  EXPECT_EQ(clicked, 1);
  EXPECT_TRUE(opened.urls.isEmpty());
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

TEST_F(QuizPlayer, FavouritesToggleAndKeepTheAnswer) {
  w.open({.questions = PlayerWorld::questions(2), .title = QStringLiteral("练习")});
  w.clickOption(QStringLiteral("q1"), QStringLiteral("B"));
  // The id from before the first star; comparing it in each round shows that toggling updates the
  // answer's record and doesn't replace it.
  const QString id = w.record(QStringLiteral("q1"))->id;
  // Ends on a starred round, which is why the bank counts one favourite afterwards.
  for (bool starred : {true, false, true}) {
    w.clickNamed(QStringLiteral("quizFavorite"));
    const auto r = w.record(QStringLiteral("q1"));
    EXPECT_EQ(r->isFavorited, starred);
    EXPECT_EQ(r->id, id);
    EXPECT_EQ(r->selectedAnswer.value_or(QString()), QStringLiteral("B"));
    EXPECT_EQ(qobject_cast<QToolButton*>(w.widget(QStringLiteral("quizFavorite")))->text(),
              starred ? QStringLiteral("★") : QStringLiteral("☆"));
  }
  EXPECT_EQ(w.quizzes->db().countFavoritedQuestions(), 1);
}

TEST_F(QuizPlayer, FailedWritesAreReportedAndTheScreenShowsWhatIsStored) {
  struct Case {
    const char* name;
    std::function<void()> act;
    const char* toast;
    std::function<void()> check;
  };
  const std::vector<Case> cases = {
      {"answer whose follow-up fails",
       [&] {
         w.open({.questions = {PlayerWorld::question(QStringLiteral("q1"))}, .title = QStringLiteral("练习"),
                 .onSaved = [](QString) -> base::Task<> {
                   // The `co_return` is never reached, but it makes the lambda a coroutine. The
                   // exception is then carried by the task to whoever awaits it, like a failure in
                   // real asynchronous work.
                   throw std::runtime_error("offline");
                   co_return;
                 }});
         w.clickOption(QStringLiteral("q1"), QStringLiteral("A"));
       },
       "答案保存失败，请重试",
       [&] {
         // A failure after the tap takes the page back to the unanswered look, and the saving
         // state must end so that the user can try again.
         EXPECT_FALSE(w.shown(QStringLiteral("quizExplanation")));
         EXPECT_FALSE(w.page->isSaving());
       }},
      {"favourite on a closed bank",
       [&] {
         w.open({.questions = {PlayerWorld::question(QStringLiteral("q1"))}, .title = QStringLiteral("练习")});
         // Closed only after the page has opened, so that the star is the single thing that fails.
         // The next case closes the bank before opening, which makes loading the records fail.
         w.setWritable(false);
         w.clickNamed(QStringLiteral("quizFavorite"));
       },
       "收藏失败，请重试", [&] { EXPECT_EQ(qobject_cast<QToolButton*>(w.widget(QStringLiteral("quizFavorite")))->text(), QStringLiteral("☆")); }},
      {"records that cannot be read",
       [&] {
         w.setWritable(false);
         w.open({.questions = {PlayerWorld::question(QStringLiteral("q1"))}, .title = QStringLiteral("练习")});
       },
       "答题记录读取失败，本次作答仍会保存", [&] { EXPECT_TRUE(w.page->recordsLoaded()); }},
  };
  // Each case starts with no toasts and a writable bank, since the two later ones leave it closed.
  // Comparing the whole list also catches a second toast.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    w.toasts.clear();
    w.setWritable(true);
    c.act();
    EXPECT_EQ(w.toasts, QStringList{QString::fromUtf8(c.toast)});
    c.check();
  }
}

TEST_F(QuizPlayer, RenamingTheSetStoresTheNameAndAFailureRestoresIt) {
  w.quizzes->insertCollection(test::QuizDbFixture::set(QStringLiteral("s1"), QStringLiteral("旧名")));
  w.open({.questions = PlayerWorld::questions(1), .title = QStringLiteral("旧名"), .collectionId = QStringLiteral("s1")});
  // The asserts inside return from this lambda only, so the lines after a failed rename still run.
  auto rename = [&](const QString& name) {
    // Created before the click, so the signal can't slip by between saving and waiting.
    QSignalSpy settled(w.page.data(), &QuizPlayerPage::titleSettled);
    w.clickNamed(QStringLiteral("quizEditTitle"));
    kit::AppGlassTextField* field = nullptr;
    // The dialog's field appears some time after the click. The predicate stores the pointer it
    // finds, so `field` is set once the wait succeeds.
    ASSERT_TRUE(test::waitUntil([&] { return (field = w.host.findChild<kit::AppGlassTextField*>(QStringLiteral("quizRenameField"))) != nullptr; }));
    field->setText(name);
    ASSERT_TRUE(kit::test::pressAction(&w.host, QStringLiteral("保存")));
    ASSERT_TRUE(settled.wait(5000));
    // The old dialog must be gone, or the next rename could find its field under the same object
    // name.
    ASSERT_TRUE(w.routesGone());
  };
  // The surrounding spaces are trimmed from both the shown title and the stored name.
  rename(QStringLiteral("  心衰专项  "));
  EXPECT_EQ(w.text(QStringLiteral("quizTitle")), QStringLiteral("心衰专项"));
  EXPECT_EQ(w.quizzes->db().getCollection(QStringLiteral("s1"))->name, QStringLiteral("心衰专项"));
  w.setWritable(false);
  rename(QStringLiteral("新名"));
  // The title falls back to the last stored name, not to "旧名" with which the page was opened.
  EXPECT_EQ(w.text(QStringLiteral("quizTitle")), QStringLiteral("心衰专项"));
  EXPECT_EQ(w.toasts, QStringList{QStringLiteral("重命名失败，请重试")});
}

TEST_F(QuizPlayer, DeletingTakesTheQuestionOutOfBankSetAndItsNote) {
  std::vector<QuizQuestion> list = PlayerWorld::questions(3);
  // Chapter and node titles lead from a question to the note saved below; they have to match the
  // names given to `saveContent`.
  for (QuizQuestion& q : list) {
    q.chapterTitle = QStringLiteral("芮可问答");
    q.nodeTitle = QStringLiteral("问答小测");
  }
  w.quizzes->insertCollection(test::QuizDbFixture::set(QStringLiteral("s1")));
  // The note's list: q1 by id, q2 by its stem under an older key, and a question of nobody.
  base::Json items = base::Json::array();
  items.push_back({{"id", "q1"}, {"questionText", "题干 q1"}});
  items.push_back({{"question", "题干 q2"}});
  // Has the same stem as q2 but an id of its own. It survives the deletion of q2, so the stem
  // decides only for entries that have no id.
  items.push_back({{"id", "x9"}, {"questionText", "题干 q2"}});
  notes::NoteContent note;
  note.kivrel = base::toStd(base::dumpJsonText(items));
  // Another part of the same note, which rewriting the question list must leave untouched.
  note.vok = "留着";
  test::awaitTask(w.fx.store().saveContent(QStringLiteral("内科"), QStringLiteral("芮可问答"), QStringLiteral("问答小测"), note));

  w.open({.questions = list, .title = QStringLiteral("练习"), .collectionId = QStringLiteral("s1")});
  // A wrong answer gives q1 a record, so its deletion has to bring the wrong count down as well.
  w.clickOption(QStringLiteral("q1"), QStringLiteral("B"));
  EXPECT_EQ(w.text(QStringLiteral("quizWrongCount")), QStringLiteral("✘ 1"));
  auto remove = [&](bool confirm) {
    QSignalSpy settled(w.page.data(), &QuizPlayerPage::deleteSettled);
    w.clickNamed(QStringLiteral("quizDelete"));
    ASSERT_TRUE(kit::test::pressAction(&w.host, confirm ? QStringLiteral("删除") : QStringLiteral("取消")));
    if (confirm) {
      // `wait` sees only signals that arrive after it starts; the count covers one that was
      // already emitted during `pressAction`. A cancelled dialog settles nothing, so there is no
      // wait for it.
      ASSERT_TRUE(settled.count() == 1 || settled.wait(5000));
    }
    ASSERT_TRUE(w.routesGone());
  };
  remove(false);
  EXPECT_EQ(w.page->questions().size(), 3u);
  w.setWritable(false);
  remove(true);  // a failed delete keeps the question and closes the progress
  EXPECT_EQ(w.page->questions().size(), 3u);
  EXPECT_EQ(w.toasts, QStringList{QStringLiteral("删除失败，请重试")});
  // Polled, because the progress label may go away a moment after the signal.
  EXPECT_TRUE(test::waitUntil([&] { return !w.host.findChild<QLabel*>(QStringLiteral("quizDeleteProgress")); }));
  w.setWritable(true);
  remove(true);
  EXPECT_EQ(w.page->questions().size(), 2u);
  EXPECT_FALSE(w.quizzes->db().getQuestion(QStringLiteral("q1")).has_value());
  EXPECT_EQ(w.quizzes->db().countWrongQuestions(), 0);
  EXPECT_EQ(w.text(QStringLiteral("quizWrongCount")), QStringLiteral("✘ 0"));
  EXPECT_EQ(w.quizzes->db().getCollection(QStringLiteral("s1"))->count, 2);
  // Two questions are left, q2 and q3. The first key goes to q3 and the second stays there, so the
  // next deletion hits the last position and the index has to step back from 1 to 0.
  w.key(Qt::Key_Right);
  w.key(Qt::Key_Right);
  remove(true);  // the last of two: the new last shows
  EXPECT_EQ(w.page->currentIndex(), 0);
  EXPECT_EQ(w.text(QStringLiteral("quizPosition")), QStringLiteral("1 / 1"));
  remove(true);  // the only one: the page closes
  EXPECT_EQ(w.closes, 1);

  // Read after all three deletions: q1 was matched by id and q2's entry by its stem, so only x9 is
  // left.
  const auto stored = test::awaitTask(w.fx.store().loadContent(QStringLiteral("内科"), QStringLiteral("芮可问答"), QStringLiteral("问答小测")));
  ASSERT_TRUE(stored.has_value());
  const base::Json left = base::parseJson(base::toQt((*stored)["kivrel"].get<std::string>())).value();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]["id"], "x9");
  EXPECT_EQ((*stored)["vok"], "留着");
}

TEST_F(QuizPlayer, ADeletedQuestionLeavesTheNoteWhereItIsStored) {
  // A map's questions carry "默认章节" while the map's note is stored without a chapter (or
  // the other way round): the note there loses the question and no copy appears.
  struct Case {
    const char* stored;
    const char* asked;
  } cases[] = {{"", "默认章节"}, {"默认章节", ""}};
  for (const Case& c : cases) {
    // The quotes keep the empty chapter visible in a failure message.
    SCOPED_TRACE(std::string("stored in '") + c.stored + "'");
    const QString stored = QString::fromUtf8(c.stored);
    // Gives each case a node of its own, "心衰" and "心衰默认章节". With a shared name, the second case
    // would find the first one's note under the chapter it expects to be empty.
    const QString node = QStringLiteral("心衰") + stored;
    std::vector<QuizQuestion> list = PlayerWorld::questions(2);
    for (QuizQuestion& q : list) {
      q.chapterTitle = QString::fromUtf8(c.asked);
      q.nodeTitle = node;
    }
    notes::NoteContent note;
    // A root node and the flag make this the note of a map, the kind of note whose chapter may
    // differ from the one its questions carry.
    note.ravel = R"({"rootNode":{"id":"r","text":"心衰"}})";
    note.hasRavel = true;
    note.kivrel = R"([{"id":"q1","questionText":"题干 q1"},{"id":"q2","questionText":"题干 q2"}])";
    test::awaitTask(w.fx.store().saveContent(QStringLiteral("内科"), stored, node, note));
    w.open({.questions = list, .title = QStringLiteral("练习")});
    QSignalSpy settled(w.page.data(), &QuizPlayerPage::deleteSettled);
    w.clickNamed(QStringLiteral("quizDelete"));
    ASSERT_TRUE(kit::test::pressAction(&w.host, QStringLiteral("删除")));
    ASSERT_TRUE(settled.count() == 1 || settled.wait(5000));
    ASSERT_TRUE(w.routesGone());
    // Read by the exact key it was saved under, so the check can't be met by a note found in the
    // other chapter.
    const auto kept = w.fx.store().readLocal(w.fx.store().generateKey(QStringLiteral("内科"), stored, node));
    ASSERT_TRUE(kept.has_value());
    const base::Json left = base::parseJson(base::toQt((*kept)["kivrel"].get<std::string>())).value();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]["id"], "q2");
    // Nothing may exist under the chapter the question names; a write there would have left a
    // second note.
    EXPECT_FALSE(w.fx.store().readLocal(w.fx.store().generateKey(QStringLiteral("内科"), QString::fromUtf8(c.asked), node)));
  }
}

TEST_F(QuizPlayer, AnEmptyListSaysSoAndNothingElse) {
  w.open({.questions = {}, .title = QStringLiteral("我的收藏")});
  EXPECT_EQ(w.text(QStringLiteral("quizEmpty")), QStringLiteral("没有找到题目"));
  EXPECT_EQ(w.text(QStringLiteral("quizTitle")), QStringLiteral("我的收藏"));
  // With no question there is no position, count or page to turn, so both bars are hidden while
  // the title stays.
  EXPECT_FALSE(w.shown(QStringLiteral("quizStatusBar")));
  EXPECT_FALSE(w.shown(QStringLiteral("quizBottomBar")));
}

}  // namespace

#include "quiz_player_page_test.moc"

namespace {

// The colour of `w` on screen farthest in lightness from the page's background: its ink.
QColor inkOn(QWidget* page, QWidget* w) {
  // Widget coordinates are used directly as image coordinates, which holds at a device pixel ratio
  // of 1.
  const QImage shot = page->grab().toImage();
  const int bg = kit::pageBackground(page).lightness();
  const QRect r(w->mapTo(page, QPoint(0, 0)), w->size());
  // Starts as the background, so a widget that draws nothing yields a difference of 0 and fails
  // the contrast check.
  QColor ink = kit::pageBackground(page);
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      // Keeps the strongest pixel, so that soft glyph edges don't count. On a background of 250,
      // an edge of 120 differs by 130 and loses to a stroke of 30, which differs by 220.
      if (std::abs(c.lightness() - bg) > std::abs(ink.lightness() - bg)) ink = c;
    }
  return ink;
}

TEST_F(QuizPlayer, TheQuestionTakesTheNewThemesColoursWhileItIsShown) {
  w.open({.questions = PlayerWorld::questions(2), .title = QStringLiteral("练习")});
  ASSERT_TRUE(test::waitUntil([&] { return w.page->recordsLoaded(); }));
  // The explanation's heading and answer line are shown only after an answer, so one is given
  // before the themes change.
  w.clickOption(QStringLiteral("q1"), QStringLiteral("A"));
  ASSERT_TRUE(test::waitUntil([&] { return w.record(QStringLiteral("q1")).has_value() && !w.page->isSaving(); }));
  // Switches in both directions on the same open page, so colours fixed when the question was
  // built would show up.
  for (bool dark : {true, false, true}) {
    w.host.setDark(dark);
    const int page = kit::pageBackground(w.page).lightness();
    EXPECT_EQ(page < 128, dark);
    for (const char* name : {"quizStem", "quizExplanationHeading", "quizCorrectAnswer"}) {
      QWidget* shown = w.widget(QString::fromLatin1(name));
      ASSERT_NE(shown, nullptr) << name;
      ASSERT_TRUE(test::waitUntil([&] { return shown->isVisible() && shown->width() > 0; })) << name;
      const QColor ink = inkOn(w.page, shown);
      // Text stands out from the page the way the theme's text colour does.
      EXPECT_EQ(ink.lightness() > page, dark) << name << " dark " << dark;
      // Ink kept from the old theme would sit close to the new page: 30 on a page of 20 differs by
      // only 10.
      EXPECT_GT(std::abs(ink.lightness() - page), 120) << name << " dark " << dark;
    }
  }
}

TEST_F(QuizPlayer, TheAnswerSheetShowsOneCellPerQuestionInItsState) {
  // Seven questions fill one row of five and start a second one.
  w.open({.questions = PlayerWorld::questions(7), .title = QStringLiteral("练习")});
  ASSERT_TRUE(test::waitUntil([&] { return w.page->recordsLoaded(); }));
  w.clickOption(QStringLiteral("q1"), QStringLiteral("A"));
  // Waits for the save to finish before turning the page, so that the second tap doesn't meet a
  // page that is still saving.
  ASSERT_TRUE(test::waitUntil([&] { return !w.page->isSaving() && w.record(QStringLiteral("q1")).has_value(); }));
  w.key(Qt::Key_Right);
  w.clickOption(QStringLiteral("q2"), QStringLiteral("B"));
  ASSERT_TRUE(test::waitUntil([&] { return !w.page->isSaving() && w.record(QStringLiteral("q2")).has_value(); }));
  // Leaves q3 as the current question, still unanswered; its cell is therefore "open" and the one
  // bold number.
  w.key(Qt::Key_Right);
  w.clickNamed(QStringLiteral("quizSheetButton"));
  ASSERT_TRUE(kit::test::routeOpen(kit::GlassRoute::topRoute(&w.host)));
  QWidget* sheet = w.host.findChild<QWidget*>(QStringLiteral("quizAnswerSheet"));
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("quizSheetTitle"))->text(), QStringLiteral("答题卡 (7题)"));
  EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("quizSheetFooter"))->text(), QStringLiteral("已答 2/7 | 未答 5 | 标疑 0"));
  // The last cell being visible is taken as the sign that the grid is laid out and can be grabbed.
  ASSERT_TRUE(test::waitUntil([&] { return sheet->findChild<QPushButton*>(QStringLiteral("quizSheetCell_7"))->isVisible(); }));

  struct Expect {
    const char* state;
    QRgb fill;
  };
  const Expect expected[] = {{"correct", 0xFFC8E6C9}, {"wrong", 0xFFFFCDD2}, {"open", 0xFFF5F5F5}, {"open", 0xFFF5F5F5},
                             {"open", 0xFFF5F5F5},    {"open", 0xFFF5F5F5},  {"open", 0xFFF5F5F5}};
  const QImage screen = w.host.grab().toImage();
  const QRect window = w.host.rect();
  // Sheet and cells are mapped to the host's coordinates, the same ones the grabbed image uses.
  const QRect sheetOnScreen(sheet->mapTo(&w.host, QPoint(0, 0)), sheet->size());
  EXPECT_TRUE(window.contains(sheetOnScreen)) << "the sheet runs past the window";
  for (int i = 1; i <= 7; ++i) {
    auto* cell = sheet->findChild<QPushButton*>(QStringLiteral("quizSheetCell_%1").arg(i));
    ASSERT_NE(cell, nullptr) << i;
    EXPECT_EQ(cell->text(), QString::number(i));
    EXPECT_EQ(cell->property("cellState").toString(), QString::fromLatin1(expected[i - 1].state)) << i;
    EXPECT_EQ(cell->font().bold(), i == 3) << "only the current question's number is bold: " << i;
    // Five to a row, a little wider than high.
    EXPECT_EQ(cell->mapTo(sheet, QPoint(0, 0)).y() == sheet->findChild<QPushButton*>(QStringLiteral("quizSheetCell_1"))->mapTo(sheet, QPoint(0, 0)).y(), i <= 5) << i;
    // Accepts ratios from 1.02 to 1.18, so 44 by 40 passes. The cast matters: as integers 44 / 40
    // would be 1.
    EXPECT_NEAR(double(cell->width()) / cell->height(), 1.1, 0.08) << i;
    // On screen, inside the sheet, in its fill.
    const QRect onScreen(cell->mapTo(&w.host, QPoint(0, 0)), cell->size());
    ASSERT_TRUE(window.contains(onScreen) && sheetOnScreen.contains(onScreen)) << "cell " << i << " is off the sheet";
    // Samples the middle of the width but four fifths down (32 of 40 pixels), below the number, so
    // the fill is read and not a digit.
    const QColor fill = screen.pixelColor(onScreen.left() + onScreen.width() / 2, onScreen.top() + onScreen.height() * 4 / 5);
    const QColor want = QColor::fromRgba(expected[i - 1].fill);
    // Adds up the three channel differences. The closest two of the expected fills, wrong and
    // open, are 10 + 40 + 35 = 85 apart, so a limit of 24 can't mix up two states.
    EXPECT_LT(std::abs(fill.red() - want.red()) + std::abs(fill.green() - want.green()) + std::abs(fill.blue() - want.blue()), 24)
        << "cell " << i << " shows " << fill.name().toStdString();
  }
  // Cell numbers count from one, so cell 6 leads to index 5. The tap must also close the sheet.
  test::click(sheet->findChild<QPushButton*>(QStringLiteral("quizSheetCell_6")));
  EXPECT_EQ(w.page->currentIndex(), 5);
  ASSERT_TRUE(w.routesGone());
}

}  // namespace
