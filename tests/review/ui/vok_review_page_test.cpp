// The association-card review as a real page over a fixture of notes: the four grades
// written back into the notes, a forgotten card coming again, the finished screen, saves of
// one note held back and run in order, a part that is not a card list left alone, and the
// delete that asks first.
#include "review/ui/vok_review_page.h"

#include "base/await.h"
#include "base/json.h"
#include "engine/command_registry.h"
#include "practice/core/practice_run.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

using namespace hz;
using namespace hz::review;
using base::Json;

namespace {

constexpr qint64 kNow = 1'747'000'000'000;
constexpr qint64 kDay = 86'400'000;

// Saves wait while the gate is closed.
class Gate : public QObject {
  Q_OBJECT
 public:
  bool open = true;
  void release() {
    open = true;
    Q_EMIT opened();
  }
 Q_SIGNALS:
  void opened();
};

struct Fixture {
  engine::CommandRegistry windowCommands;  // the window's registry, which the page takes
  std::map<QString, QString> notes;  // node title → vok text, all in chapter "第一章"
  Gate gate;
  int saves = 0;
  bool confirm = true;
  QStringList snacks;
  bool closed = false;
  QWidget host;
  VokReviewPage* page = nullptr;

  void open() {
    VokReviewPage::Deps d;
    d.commands = &windowCommands;
    d.entries = [this](QString subject) -> base::Task<std::vector<ReviewNodeData>> {
      std::vector<ReviewNodeData> out;
      for (const auto& [node, text] : notes) out.push_back({subject, QStringLiteral("第一章"), node, text, false});
      co_return out;
    };
    d.loadVok = [this](QString, QString chapter, QString node) -> base::Task<std::optional<QString>> {
      if (chapter != QStringLiteral("第一章") || !notes.count(node)) co_return std::nullopt;
      co_return notes[node];
    };
    d.saveVok = [this](QString, QString, QString node, QString text) -> base::Task<> {
      if (!gate.open) co_await base::nextSignal(&gate, &Gate::opened, [this] { return gate.open; });
      notes[node] = text;
      ++saves;
    };
    d.nowMs = [] { return kNow; };
    d.shuffle = [](std::vector<Json>&) {};
    d.confirmDelete = [this](QWidget*) -> base::Task<bool> { co_return confirm; };
    d.snack = [this](QWidget*, const QString& t) { snacks << t; };
    d.close = [this] { closed = true; };
    page = new VokReviewPage(QStringLiteral("内科学"), std::move(d), &host);
    host.resize(600, 700);
    page->resize(600, 700);
    host.show();
    EXPECT_TRUE(test::waitUntil([&] { return !page->isLoading(); }));
  }
  Json cards(const QString& node) { return Json::parse(notes[node].toStdString()); }
  void click(const char* name) {
    auto* b = page->findChild<QPushButton*>(QString::fromLatin1(name));
    ASSERT_TRUE(b && b->isVisibleTo(page)) << name;
    QTest::mouseClick(b, Qt::LeftButton);
  }
  QString front() const { return page->findChild<QLabel*>("vokFront")->text(); }
  void settled() { ASSERT_TRUE(test::waitUntil([&] { return page->savesRunning() == 0; })); }
};

TEST(VokReviewPage, ASubjectIsReviewedToTheEndAndTheNextDatesAreWrittenIntoTheNotes) {
  Fixture f;
  f.notes["心衰"] = QString::fromStdString(Json::array({Json{{"id", "a"}, {"front", "心衰分级"}, {"back", "I\nII"}, {"tag", "keep"}},
                                                      Json{{"id", "b"}, {"front", "未到期"}, {"nextReviewTime", kNow + kDay}}})
                                              .dump());
  f.notes["休克"] = QString::fromStdString(Json::array({Json{{"id", "c"}, {"front", ""}, {"repetitions", 1}, {"interval", 1}},
                                                      Json{{"id", "d"}, {"front", "休克指数"}}})
                                              .dump());
  f.notes["纯文本"] = QStringLiteral("一段笔记");
  f.open();
  // Due: c, d (休克), a (心衰), and the text note's fallback card.
  EXPECT_EQ(f.page->title(), QStringLiteral("卡片复习 (1/4)"));
  EXPECT_EQ(f.front(), QStringLiteral("无标题"));
  EXPECT_FALSE(f.page->findChild<QPushButton*>("vokGrade0")->isVisibleTo(f.page));

  struct Step {
    const char* grade;
    const char* title;
  };
  const Step steps[] = {{"vokGrade2", "卡片复习 (2/4)"},   // c: good after one success → 6 days
                        {"vokGrade3", "卡片复习 (3/4)"},   // d: easy → 4 days
                        {"vokGrade0", "卡片复习 (4/5)"},   // a: forgotten → back at the end
                        {"vokGrade1", "卡片复习 (5/5)"},   // the fallback card
                        {"vokGrade2", "闪卡复习"}};        // a again
  for (const Step& s : steps) {
    f.click("vokShowAnswer");
    f.click(s.grade);
    EXPECT_EQ(f.page->title(), QString::fromUtf8(s.title)) << s.grade;
  }
  EXPECT_EQ(f.page->findChild<QLabel*>("vokFinished")->text(), QStringLiteral("今日所需复习的卡片已全部完成"));
  f.settled();
  const Json shock = f.cards("休克");
  EXPECT_EQ(shock[0]["interval"], 6);
  EXPECT_EQ(shock[0]["nextReviewTime"], kNow + 6 * kDay);
  EXPECT_EQ(shock[1]["interval"], 4);
  EXPECT_DOUBLE_EQ(shock[1]["easeFactor"].get<double>(), 2.65);
  const Json heart = f.cards("心衰");
  EXPECT_EQ(heart[0]["repetitions"], 1);  // forgotten, then good
  EXPECT_EQ(heart[0]["interval"], 1);
  EXPECT_EQ(heart[0]["tag"], "keep");
  EXPECT_FALSE(heart[0].contains(kVokSourceNode));
  EXPECT_EQ(heart[1]["nextReviewTime"], kNow + kDay);
  EXPECT_EQ(f.notes["纯文本"], QStringLiteral("一段笔记"));  // the fallback card is not written
  f.click("vokBack");
  EXPECT_TRUE(f.closed);
}

TEST(VokReviewPage, SavesOfOneNoteRunInTurnAndNeverLoseAnEarlierGrade) {
  Fixture f;
  f.notes["心衰"] = QString::fromStdString(Json::array({Json{{"id", "a"}}, Json{{"id", "b"}}, Json{{"id", "c"}}}).dump());
  f.open();
  f.gate.open = false;
  for (const char* grade : {"vokGrade3", "vokGrade2", "vokGrade1"}) {
    f.click("vokShowAnswer");
    f.click(grade);
  }
  EXPECT_EQ(f.saves, 0);
  f.gate.release();
  f.settled();
  EXPECT_EQ(f.saves, 3);
  const Json cards = f.cards("心衰");
  // Every grade is in the note: none was written over by a save that read the older list.
  EXPECT_EQ(cards[0].value("interval", -1), 4);
  EXPECT_EQ(cards[1].value("interval", -1), 1);
  EXPECT_EQ(cards[2].value("interval", -1), 1);
  EXPECT_EQ(cards[2].value("repetitions", -1), 1);
}

TEST(VokReviewPage, NothingDueOpensFinishedAndAPartThatIsNotAListIsLeftAlone) {
  {
    Fixture f;
    f.notes["心衰"] = QString::fromStdString(Json::array({Json{{"id", "a"}, {"nextReviewTime", kNow + kDay}}}).dump());
    f.open();
    EXPECT_EQ(f.page->title(), QStringLiteral("闪卡复习"));
    EXPECT_TRUE(f.page->run().finished());
  }
  Fixture f;
  f.notes["心衰"] = QString::fromStdString(Json::array({Json{{"id", "a"}}}).dump());
  f.open();
  // The note was changed elsewhere meanwhile: its part is no longer a card list.
  f.notes["心衰"] = QStringLiteral("改写成了文字");
  f.click("vokShowAnswer");
  f.click("vokGrade2");
  f.settled();
  EXPECT_EQ(f.notes["心衰"], QStringLiteral("改写成了文字"));
  EXPECT_EQ(f.saves, 0);
}

TEST(VokReviewPage, DeletingACardAsksFirstAndTheCommandsRunTheSameSteps) {
  Fixture f;
  f.notes["心衰"] = QString::fromStdString(Json::array({Json{{"id", "a"}, {"front", "A"}}, Json{{"id", "b"}, {"front", "B"}}}).dump());
  f.notes["纯文本"] = QStringLiteral("一段笔记");
  f.open();
  ASSERT_EQ(f.front(), QStringLiteral("A"));
  f.confirm = false;
  EXPECT_TRUE(f.page->commands().run(VokReviewPage::commandDelete()));
  f.settled();
  EXPECT_EQ(f.cards("心衰").size(), 2u);
  f.confirm = true;
  EXPECT_TRUE(f.page->commands().run(VokReviewPage::commandDelete()));
  ASSERT_TRUE(test::waitUntil([&] { return f.snacks == QStringList{"闪卡已删除"}; }));
  EXPECT_EQ(f.cards("心衰").size(), 1u);
  EXPECT_EQ(f.cards("心衰")[0]["id"], "b");
  EXPECT_EQ(f.front(), QStringLiteral("B"));
  EXPECT_EQ(f.page->title(), QStringLiteral("卡片复习 (1/2)"));
  // Grades need the answer first; then the key's command grades.
  EXPECT_FALSE(f.page->commands().isEnabled(VokReviewPage::commandGrade(2)));
  f.page->commands().run(VokReviewPage::commandShowAnswer());
  EXPECT_TRUE(f.page->commands().run(VokReviewPage::commandGrade(2)));
  // The fallback card holds the note's whole text: it offers no delete.
  EXPECT_TRUE(f.page->run().current()->contains(kVokFallback));
  EXPECT_FALSE(f.page->commands().isEnabled(VokReviewPage::commandDelete()));
  EXPECT_FALSE(f.page->findChild<QWidget*>("vokDelete")->isVisibleTo(f.page));
}

// The review stands on the practice frame: each showing of a card is an item of its run and
// each grade a result of it, kept by writing the card into its note; its scope is active while
// the page is shown and its keys reach it.
TEST(VokReviewPage, EachGradeIsAResultOfTheFramesRunKeptInTheNote) {
  Fixture f;
  f.notes["心衰"] = QString::fromStdString(Json::array({Json{{"id", "a"}, {"front", "A"}}, Json{{"id", "b"}, {"front", "B"}}}).dump());
  f.open();
  EXPECT_TRUE(f.page->commands().isActive());
  const practice::PracticeRun& run = f.page->run().practice();
  EXPECT_EQ(run.size(), 2);
  QTest::keyClick(f.page, Qt::Key_Space);
  EXPECT_TRUE(f.page->run().answerShown());
  QTest::keyClick(f.page, Qt::Key_1);  // 忘记: the card comes again at the end
  EXPECT_EQ(run.size(), 3);
  f.click("vokShowAnswer");
  f.click("vokGrade3");
  f.click("vokShowAnswer");
  f.click("vokGrade2");
  EXPECT_TRUE(f.page->run().finished());
  EXPECT_EQ(run.gradedCount(), 3);
  EXPECT_EQ(run.wrongCount(), 1);
  const practice::PracticeResult* first = run.resultOf(run.ids().front());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->grade, 0);
  EXPECT_EQ(first->atMs, kNow);
  const practice::PracticeResult* again = run.resultOf(run.ids().back());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->grade, 2);
  EXPECT_EQ((*f.page->run().cardOf(run.ids().back()))["id"], "a");
  f.settled();
  EXPECT_EQ(f.saves, 3);
  EXPECT_EQ(f.cards("心衰")[0]["repetitions"], 1);  // forgotten, then good
  EXPECT_EQ(f.cards("心衰")[1]["interval"], 4);
  f.page->hide();
  EXPECT_FALSE(f.page->commands().isActive());
}

}  // namespace

#include "vok_review_page_test.moc"
