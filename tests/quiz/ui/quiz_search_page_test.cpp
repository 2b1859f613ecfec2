// The question search as a real page over a question bank: what a submitted word finds in
// stems and options, the prompt and no-result states, and opening a result.
#include "quiz/ui/quiz_search_page.h"

#include "kit/ui/fit_text.h"
#include "kit/ui/glass_text_field.h"
#include "quiz/ui/quiz_hub_world.h"
#include "seams/core/not_available.h"
#include "support/test_env.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::quiz;
using test::QuizHubWorld;

namespace {

// Owns a search page placed on the world's host window. Declare it after the world: it is then
// destroyed first, while the bank, the page table and the host it points to still exist.
struct Search {
  explicit Search(QuizHubWorld& w) {
    QuizSearchPage::Deps d;
    d.quiz = w.quiz.get();
    // Handed over as a pointer, so a test that changes `w.pages` later also changes what the page
    // can open.
    d.pages = &w.pages;
    d.toast = [&w](const QString& text, kit::ToastKind kind) { w.toast(text, kind); };
    page = new QuizSearchPage(std::move(d), &w.host);
    page->setGeometry(w.host.rect());
    page->show();
  }
  // Deleting a child widget takes it off its parent's list, so the host doesn't delete it a second
  // time.
  ~Search() { delete page; }

  // Types `text` into the field as an input method commits it, without submitting.
  void type(const QString& text) {
    QLineEdit* edit = page->field()->lineEdit();
    edit->setFocus();
    // Chinese text reaches a field as a committed string and not as single key presses, so the
    // event is sent to the line edit directly.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(edit, &commit);
  }
  // Types `text` into an empty field and submits it with Return.
  void submit(const QString& text) {
    // Cleared first because `type` inserts at the cursor and would otherwise extend the previous
    // word.
    page->field()->lineEdit()->clear();
    type(text);
    QTest::keyClick(page->field()->lineEdit(), Qt::Key_Return);
  }
  QStringList rowTexts(const char* part) const {
    QStringList out;
    for (QWidget* row : page->rows()) out << row->findChild<kit::AdaptiveTitleText*>(QLatin1String(part))->text();
    return out;
  }
  bool shows(const char* name) const {
    auto* w = page->findChild<QWidget*>(QLatin1String(name));
    // A widget that doesn't exist and one that is hidden both count as not shown.
    return w && w->isVisible();
  }

  QuizSearchPage* page = nullptr;
};

// Three questions: two with distinct stems and options, one without options.
void seedSearchBank(QuizHubWorld& w) {
  QuizQuestion heart = test::QuizDbFixture::question(QStringLiteral("h"));
  heart.questionText = QStringLiteral("急性心衰首选哪种利尿剂");
  heart.options = {{QStringLiteral("A"), QStringLiteral("呋塞米")}, {QStringLiteral("B"), QStringLiteral("Spironolactone")}};
  QuizQuestion lung = test::QuizDbFixture::question(QStringLiteral("l"));
  lung.questionText = QStringLiteral("COPD 急性加重的常见诱因");
  lung.options = {{QStringLiteral("A"), QStringLiteral("感染")}, {QStringLiteral("B"), QStringLiteral("寒冷")}};
  QuizQuestion bare = test::QuizDbFixture::question(QStringLiteral("n"));
  bare.questionText = QStringLiteral("简述心衰的分级");
  // Without options the row must still work, with an empty options line.
  bare.options.clear();
  w.quiz->insertQuestions({heart, lung, bare});
}

}  // namespace

TEST(QuizSearch, ASubmittedWordFindsStemsAndOptions) {
  QuizHubWorld w;
  seedSearchBank(w);
  Search s(w);
  EXPECT_EQ(s.page->state(), QuizSearchPage::State::Prompt);
  EXPECT_TRUE(s.shows("quizSearchPrompt"));

  struct Case {
    const char* typed;
    std::vector<QString> ids;  // in any order
    QuizSearchPage::State state;
  };
  const Case cases[] = {
      {"心衰", {QStringLiteral("h"), QStringLiteral("n")}, QuizSearchPage::State::Results},
      {"  感染 ", {QStringLiteral("l")}, QuizSearchPage::State::Results},         // only an option's text
      {"spironolactone", {QStringLiteral("h")}, QuizSearchPage::State::Results},  // ASCII case ignored
      {"copd", {QStringLiteral("l")}, QuizSearchPage::State::Results},
      {"肺栓塞", {}, QuizSearchPage::State::NoResults},
      {"   ", {}, QuizSearchPage::State::Prompt},  // only spaces: back to the prompt, no query
  };
  for (const Case& c : cases) {
    s.submit(QString::fromUtf8(c.typed));
    EXPECT_EQ(s.page->state(), c.state) << c.typed;
    std::vector<QString> found = QuizHubWorld::idsOf(s.page->results());
    // The order of results isn't part of the test, so the ids are sorted before comparing. The ids
    // in the table must therefore be written in ascending order, as in "h", "n".
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, c.ids) << c.typed;
    EXPECT_EQ(s.page->rows().size(), static_cast<qsizetype>(c.ids.size())) << c.typed;
    // The two message widgets follow the state: NoResults shows only the first, Prompt only the
    // second and Results neither.
    EXPECT_EQ(s.shows("quizSearchEmpty"), c.state == QuizSearchPage::State::NoResults) << c.typed;
    EXPECT_EQ(s.shows("quizSearchPrompt"), c.state == QuizSearchPage::State::Prompt) << c.typed;
  }

  // The rows: the stem, and the options as "<label>. <text>" joined by two spaces (empty
  // without options).
  s.submit(QStringLiteral("急性"));
  // Keyed by stem so that the order of rows doesn't matter; this relies on the seeded stems being
  // distinct.
  std::map<QString, QString> rows;
  const QStringList stems = s.rowTexts("quizSearchRowQuestion");
  const QStringList options = s.rowTexts("quizSearchRowOptions");
  // Stops before the loop indexes both lists. They walk the same rows in the same order, so entry
  // i of each belongs to one row.
  ASSERT_EQ(stems.size(), 2);
  for (int i = 0; i < stems.size(); ++i) rows[stems[i]] = options[i];
  EXPECT_EQ(rows, (std::map<QString, QString>{{QStringLiteral("急性心衰首选哪种利尿剂"), QStringLiteral("A. 呋塞米  B. Spironolactone")},
                                              {QStringLiteral("COPD 急性加重的常见诱因"), QStringLiteral("A. 感染  B. 寒冷")}}));
  s.submit(QStringLiteral("分级"));
  // One row with an empty text, which is not the same as no rows.
  EXPECT_EQ(s.rowTexts("quizSearchRowOptions"), QStringList{QString()});
}

TEST(QuizSearch, TypingAloneRunsNothingAndClearingReturnsToThePrompt) {
  QuizHubWorld w;
  seedSearchBank(w);
  Search s(w);
  s.type(QStringLiteral("心衰"));
  ASSERT_EQ(s.page->field()->text(), QStringLiteral("心衰"));
  // The text is in the field, yet without Return there is neither a new state nor a result.
  EXPECT_EQ(s.page->state(), QuizSearchPage::State::Prompt);
  EXPECT_TRUE(s.page->results().empty());

  // Submits the text already typed; "心衰" occurs in the stems of h and n, hence two rows.
  QTest::keyClick(s.page->field()->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(s.page->rows().size(), 2);
  auto* clear = s.page->findChild<QToolButton*>(QStringLiteral("quizSearchClear"));
  ASSERT_TRUE(clear);
  // One click has to undo everything: the text, the state and the rows.
  QTest::mouseClick(clear, Qt::LeftButton);
  EXPECT_EQ(s.page->field()->text(), QString());
  EXPECT_EQ(s.page->state(), QuizSearchPage::State::Prompt);
  EXPECT_TRUE(s.page->rows().isEmpty());
  EXPECT_TRUE(s.shows("quizSearchPrompt"));
}

TEST(QuizSearch, AResultOpensAloneInThePlayerAndTheListStays) {
  QuizHubWorld w;
  seedSearchBank(w);
  Search s(w);
  s.submit(QStringLiteral("心衰"));
  ASSERT_EQ(s.page->rows().size(), 2);
  // Lets the new rows be laid out, since the click below depends on the row's height.
  QApplication::processEvents();
  QWidget* row = s.page->rows().at(1);
  // Rows and results share one order, so index 1 means the same question in both. The id is copied
  // before the click.
  const QString picked = s.page->results().at(1).id;
  QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, row->height() / 2));
  ASSERT_EQ(w.players.size(), 1u);
  const QuizPlayerArgs& a = w.players[0].args;
  EXPECT_EQ(w.players[0].from, s.page);
  EXPECT_EQ(QuizHubWorld::idsOf(a.questions), std::vector<QString>{picked});
  // The player gets the complete question as the bank holds it, not just the stem and options a
  // row shows.
  EXPECT_EQ(a.questions[0], *w.quiz->db().getQuestion(picked));
  EXPECT_EQ(a.title, QStringLiteral("搜索结果详情"));
  EXPECT_EQ(a.initialIndex, 0);
  EXPECT_EQ(a.examMinutes, 60);
  EXPECT_FALSE(a.collectionId);
  // A search result opens as plain practice, outside any set and with every special mode off.
  EXPECT_FALSE(a.freshStart || a.readOnly || a.examMode || a.workflowMode);

  // Coming back shows the same list.
  delete w.players[0].page.data();
  // Lets the page handle the player's going away before the list is checked again.
  QApplication::processEvents();
  EXPECT_EQ(s.page->rows().size(), 2);
  EXPECT_EQ(s.page->state(), QuizSearchPage::State::Results);

  // Without the player the user is told so.
  w.pages = {};
  QTest::mouseClick(s.page->rows().at(0), Qt::LeftButton, {}, QPoint(20, 10));
  EXPECT_EQ(w.toastTexts(), QStringList{seams::notAvailableYet(QStringLiteral("搜索结果详情"))});
  // Still the one player from before, so the second click opened nothing.
  EXPECT_EQ(w.players.size(), 1u);
}

// A click on the field, as a user gives it, puts the keys into the field: typed words and
// Return search.
TEST(QuizSearch, AClickedFieldTakesTheKeyboard) {
  QuizHubWorld w;
  seedSearchBank(w);
  Search s(w);
  // Keyboard focus is reported only for the active window, so the focus checks below need this to
  // succeed first.
  w.host.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w.host));
  kit::AppGlassTextField* field = s.page->field();
  // On its text, and on its card's padding just above the text.
  const QPoint padding(field->width() / 2, field->lineEdit()->geometry().top() - 2);
  ASSERT_GT(padding.y(), 0);
  const struct Click {
    QWidget* target;
    QPoint at;
    const char* typed;
    const char* found;
  } clicks[] = {{field->lineEdit(), field->lineEdit()->rect().center(), "copd", "l"},
                {field, padding, "spirono", "h"}};
  for (const Click& c : clicks) {
    SCOPED_TRACE(c.typed);
    field->lineEdit()->clear();
    // Takes the focus off the field, so that the click itself has to bring it back. Otherwise the
    // second case would pass on the focus left by the first.
    s.page->setFocus();
    QTest::mouseClick(c.target, Qt::LeftButton, {}, c.at);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_EQ(focus, field->lineEdit());
    // Typed into whatever widget holds the focus, as real keys would be. "spirono" is only the
    // start of an option's text, so a part of a word is enough to find h.
    QTest::keyClicks(focus, QString::fromLatin1(c.typed));
    EXPECT_EQ(field->text(), QString::fromLatin1(c.typed));
    QTest::keyClick(focus, Qt::Key_Return);
    EXPECT_TRUE(hz::test::waitUntil([&] {
      return s.page->results().size() == 1 && s.page->results().front().id == QString::fromLatin1(c.found);
    }));
  }
}
