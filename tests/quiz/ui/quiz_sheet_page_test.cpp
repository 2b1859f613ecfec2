// A note's question sheet driven as a user would: the grid and counts from the note's list,
// the player opened on a tapped question (a recorder stands in for the window's player), the
// answers it reports written back into the note when it closes, redo and multi-select delete
// reaching the bank.
#include "accounts/core/account_scope.h"
#include "base/json.h"
#include "kit/kit_test_host.h"
#include "notes/core/storage_service.h"
#include "notes/notes_fixture.h"
#include "quiz/core/quiz_db_fixture.h"
#include "quiz/core/quiz_service.h"
#include "quiz/ui/quiz_sheet_page.h"
#include "support/await_task.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QUuid>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

namespace hz::quiz {
namespace {

using base::Json;
using hz::test::awaitTask;
using hz::test::waitUntil;

const QString kBook = QStringLiteral("内科");
const QString kChapter = QStringLiteral("心血管");
const QString kNode = QStringLiteral("心衰");

// A null id leaves the "id" key out, and an empty `correct` leaves out both "isCorrect" and
// "userAnswer", which is how an unanswered question is stored. "userAnswer" holds the word
// "correct" or "wrong" here, not an option letter.
Json sheetItem(const char* id, std::optional<bool> correct = std::nullopt) {
  Json item = Json::object();
  if (id) item["id"] = id;
  item["questionText"] = std::string("题干 ") + (id ? id : "无编号");
  item["options"] = Json::array({Json{{"label", "A"}, {"text", "甲"}}, Json{{"label", "B"}, {"text", "乙"}}});
  item["correctAnswer"] = "A";
  if (correct) {
    item["isCorrect"] = *correct;
    item["userAnswer"] = *correct ? "correct" : "wrong";
  }
  return item;
}

// Fixture that ties one sheet page to a real note store and question bank. A test normally stores
// a note, calls `open()`, then `countSaves()`, and drives the cells. The recorded players have no
// parent widget, so the destructor deletes them after the page. The QPointer is already null for a
// player the test closed, which makes that delete harmless.
class QuizSheetTest : public ::testing::Test {
 protected:
  struct Opened {
    QuizPlayerArgs args;
    QPointer<QWidget> page;
  };

  QuizSheetTest() { fx.signIn(); }
  ~QuizSheetTest() override {
    page.reset();
    for (Opened& o : opened) delete o.page.data();
  }

  static QuizService::Options bankOptions() {
    QuizService::Options o;
    // An hour is far longer than a test runs, so the delayed push does not fall due in the middle
    // of one.
    o.pushDelay = std::chrono::hours(1);
    return o;
  }

  // The question list is stored as JSON text in `kivrel`. `vok` is there to show that a write-back
  // keeps the other parts, and `quiz` to show that it clears the old copy.
  void storeNote(const Json& list) {
    notes::NoteContent c;
    c.vok = "释义";
    c.kivrel = base::toStd(QString::fromUtf8(base::dumpJson(list)));
    c.quiz = "旧副本";
    awaitTask(fx.store().saveContent(kBook, kChapter, kNode, c));
  }
  // Gives a null Json when the store has no such note. `noteList()` needs the note to exist and
  // its `kivrel` to be valid JSON, as it dereferences the parse result unchecked.
  Json note() { return awaitTask(fx.store().loadContent(kBook, kChapter, kNode)).value_or(Json()); }
  QString openChapter = kChapter;  // the titles the sheet is opened with
  QString openNode = kNode;
  Json noteList() { return *base::parseJson(base::toQt(note()["kivrel"].get<std::string>())); }

  // Opens the sheet on the note's list (read from the note unless given).
  QuizSheetPage& open(std::optional<int> lastN = std::nullopt, std::optional<Json> questions = std::nullopt, int width = 1000) {
    QuizSheetArgs a;
    a.title = QStringLiteral("心衰练习");
    a.questions = std::move(questions);
    a.bookTitle = kBook;
    a.chapterTitle = openChapter;
    a.nodeTitle = openNode;
    a.displayLastN = lastN;
    QuizSheetPage::Deps d;
    d.notes = &fx.store();
    d.bank = bank.get();
    // The recorder keeps the arguments, callbacks included, and returns a bare widget. A test
    // plays the user by calling `onAnswered` on the kept arguments and closes the player by
    // deleting the widget.
    d.openPlayer = [this](QWidget*, QuizPlayerArgs args) -> QWidget* {
      auto* player = new QWidget;
      opened.push_back({std::move(args), player});
      return player;
    };
    d.toast = [this](const QString& text, kit::ToastKind) { toasts << text; };
    // A fixed clock, so that the `createdAt` of the questions handed to the player can be compared
    // exactly.
    d.nowMs = [] { return qint64(1'717'200'000'000); };
    // The new page is built before the assignment deletes the previous one, so for a moment both
    // are children of the host. Connections made to the old page end with it.
    page = std::make_unique<QuizSheetPage>(std::move(a), std::move(d), &host);
    page->resize(width, 700);
    page->show();
    // EXPECT and not ASSERT, because a fatal assertion needs a function returning void and this
    // one returns the page.
    EXPECT_TRUE(waitUntil([this] { return !page->isLoading(); }));
    // Handles events that are still posted, such as layout requests, before a test reads cells or
    // columns.
    QCoreApplication::processEvents();
    return *page;
  }

  // Takes the number a user sees, counted from 1, while `index()` counts from 0: `cell(3)` finds
  // index 2. The result is null when no cell has that number, and `tap()` and `longPress()` pass
  // it on unchecked.
  QuizSheetCell* cell(int number) {
    for (QuizSheetCell* c : page->cells())
      if (c->index() == number - 1) return c;
    return nullptr;
  }
  // Reads the marks from the fill colours, in cell order. The wrong colour is called "red" because
  // a selected cell has it too, and whatever is neither of the two colours counts as "open".
  QStringList look() {
    QStringList out;
    for (QuizSheetCell* c : page->cells()) {
      const QColor f = c->fill();
      out << (f == QuizSheetPage::kRightColor ? QStringLiteral("right")
              : f == QuizSheetPage::kWrongColor ? QStringLiteral("red")
                                                : QStringLiteral("open"));
    }
    return out;
  }
  // Joins the three labels as right/wrong/open, so "1/1/3" means one right, one wrong and three
  // unanswered. The labels are looked up by object name and must exist.
  QString counts() {
    auto text = [this](const char* name) { return page->findChild<QLabel*>(QString::fromLatin1(name))->text(); };
    return text("statRight") + QLatin1Char('/') + text("statWrong") + QLatin1Char('/') + text("statOpen");
  }
  void tap(int number) { QTest::mouseClick(cell(number), Qt::LeftButton); }
  // `runOutHold()` ends the hold at once instead of letting the test wait for it. It has to come
  // between press and release, since a release first would make this an ordinary tap.
  void longPress(int number) {
    QTest::mousePress(cell(number), Qt::LeftButton);
    ASSERT_TRUE(cell(number)->runOutHold());
    QTest::mouseRelease(cell(number), Qt::LeftButton);
  }
  // Deleting the player widget is what the page takes as closing. The counter is read before that,
  // and the wait asks for a higher count as well as `!isSaving()`, because the page is also not
  // saving before the write has begun. Without `countSaves()` on the current page the counter
  // never moves and this times out.
  void closePlayerAndWaitForSave() {
    const int before = saves;
    delete opened.back().page.data();
    ASSERT_TRUE(waitUntil([&] { return saves > before && !page->isSaving(); }, 5000));
  }
  // An item that is not an object shows as "-", so its place in the list can be checked along with
  // the ids.
  QStringList idsOf(const Json& list) {
    QStringList out;
    for (const Json& item : list) out << (item.is_object() ? base::jsonValueText(item.value("id", Json())) : QStringLiteral("-"));
    return out;
  }
  // The connection belongs to the current page, so it must be made again after each `open()` whose
  // saves matter. `saves` itself is not reset and keeps counting across pages.
  void countSaves() {
    QObject::connect(page.get(), &QuizSheetPage::saveSettled, page.get(), [this] { ++saves; });
  }

  // The order of these members matters: `bank` is built from the engine and client of `fx`, and
  // `page` is a child of `host`. Members are destroyed in reverse, so what is used outlives its
  // user.
  test::NotesFixture fx;
  std::unique_ptr<QuizService> bank =
      std::make_unique<QuizService>(fx.engine().get<accounts::AccountScopedDb>(), &fx.client(), bankOptions());
  kit::test::Host host{false, QSize(1000, 800)};
  std::unique_ptr<QuizSheetPage> page;
  std::vector<Opened> opened;
  QStringList toasts;
  int saves = 0;
};

// Five items cover the mixed forms a list can hold: right, wrong, unanswered, a bare string, and a
// question without an id whose options are one text. The string keeps its cell and counts as open,
// but is not sent to the player.
TEST_F(QuizSheetTest, GridAnswersAndTheWriteBackOfTheNotesList) {
  Json list = Json::array({sheetItem("q1", true), sheetItem("q2", false), sheetItem("q3"), "一段不是题目的文字",
                           sheetItem(nullptr)});
  // Options given as lines of text. The empty line and the one of two spaces are dropped and the
  // rest lettered in order, so two options A and B are expected below.
  list[4]["options"] = "甲选项\n\n  \n乙选项";
  storeNote(list);
  open();
  countSaves();
  EXPECT_EQ(look(), (QStringList{"right", "red", "open", "open", "open"}));
  EXPECT_EQ(counts(), QStringLiteral("1/1/3"));

  // The practising player on the tapped question; the item that is no question is left out.
  tap(3);
  ASSERT_EQ(opened.size(), 1u);
  // A reference into the `opened` vector. The next tap appends to that vector and may move its
  // elements, so `a` must not be used after the second player is opened.
  const QuizPlayerArgs& a = opened[0].args;
  // The player gets the note's title, not the sheet's own title "心衰练习".
  EXPECT_EQ(a.title, kNode);
  EXPECT_EQ(a.initialIndex, 2);
  EXPECT_FALSE(a.readOnly);
  EXPECT_FALSE(a.freshStart || a.workflowMode || a.examMode || a.collectionId);
  ASSERT_EQ(a.questions.size(), 4u);
  EXPECT_EQ(a.questions[2].id, QStringLiteral("q3"));
  // Copied, because the id made for this question is compared again after the save: the stored
  // list must carry the same id the player was given.
  const QuizQuestion fresh = a.questions[3];
  EXPECT_FALSE(QUuid::fromString(fresh.id).isNull());
  EXPECT_EQ(fresh.options, (std::vector<QuizOption>{{QStringLiteral("A"), QStringLiteral("甲选项")}, {QStringLiteral("B"), QStringLiteral("乙选项")}}));
  for (const QuizQuestion& q : a.questions) {
    EXPECT_EQ(q.bookTitle + q.chapterTitle + q.nodeTitle, kBook + kChapter + kNode);
    EXPECT_EQ(q.createdAt, 1'717'200'000'000);
  }

  // The player stores the questions, deletes q1 on its page and reports answers by its own,
  // shortened list: the right questions are marked.
  bank->insertQuestions(a.questions);
  // With q1 gone, the player's list is q2, q3 and the fresh one, so its indexes 1 and 2 stand for
  // sheet positions 2 and 4. Using the indexes of the list first sent would mark the wrong cells.
  bank->deleteQuestion(QStringLiteral("q1"));
  a.onAnswered(1, true);   // q3
  a.onAnswered(2, false);  // the one without an id
  EXPECT_EQ(look(), (QStringList{"right", "red", "right", "open", "red"}));
  EXPECT_EQ(counts(), QStringLiteral("2/2/1"));
  // Answers change the sheet at once but are not written until the player closes.
  EXPECT_EQ(saves, 0);

  // Closing the player writes the list back; q1, deleted on the player, leaves the note too.
  closePlayerAndWaitForSave();
  const Json stored = noteList();
  // The string item stays at its place between the questions, and the question that had no id is
  // now stored with one.
  ASSERT_EQ(idsOf(stored), (QStringList{"q2", "q3", "-", fresh.id}));
  EXPECT_EQ(stored[1].value("isCorrect", Json()), true);
  EXPECT_EQ(stored[1].value("userAnswer", Json()), "correct");
  EXPECT_EQ(stored[3].value("userAnswer", Json()), "wrong");
  EXPECT_EQ(stored[2], "一段不是题目的文字");
  EXPECT_EQ(note()["vok"], "释义");
  // The write-back clears the old `quiz` copy while the neighbouring `vok` part is kept.
  EXPECT_TRUE(note()["quiz"].is_null());
  EXPECT_EQ(look(), (QStringList{"red", "right", "open", "red"}));

  // Memorising opens the player read-only.
  page->findChild<QAbstractButton*>(QStringLiteral("memorizeSwitch"))->click();
  tap(1);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_TRUE(opened[1].args.readOnly);
  // The sheet has lost q1 as well, so the first cell is now q2 at index 0.
  EXPECT_EQ(opened[1].args.initialIndex, 0);
  EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(QuizSheetTest, TheListGoesBackIntoTheNoteWhereItIsStored) {
  // Opened with the other form of the default chapter, or with a chapter the note is not in:
  // the answers reach the stored note and no second note appears.
  struct Case {
    const char* stored;
    const char* opened;
  } cases[] = {{"", "默认章节"}, {"默认章节", ""}, {"心血管", "默认章节"}};
  // Numbers the cases from 1. It gives each case its own node title ("心衰1", "心衰2", "心衰3"), so
  // notes of earlier cases do not mix in, and it equals the number of players recorded so far.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("stored in '") + c.stored + "', opened with '" + c.opened + "'");
    const QString stored = QString::fromUtf8(c.stored);
    openNode = kNode + QString::number(++n);
    notes::NoteContent content;
    content.vok = "释义";
    content.kivrel = base::toStd(QString::fromUtf8(base::dumpJson(Json::array({sheetItem("q1")}))));
    awaitTask(fx.store().saveContent(kBook, stored, openNode, content));
    openChapter = QString::fromUtf8(c.opened);
    open();
    countSaves();
    tap(1);
    ASSERT_EQ(opened.size(), static_cast<size_t>(n));
    opened.back().args.onAnswered(0, true);
    closePlayerAndWaitForSave();
    // The listing also holds deleted entries, which are skipped. One remaining chapter, equal to
    // the stored one, proves that no copy was created under the chapter the sheet was opened with.
    QStringList live;
    for (const auto& m : awaitTask(fx.store().getAllLocalContentMeta()))
      if (!m.isDeleted && m.address.nodeTitle == openNode) live << m.address.chapterTitle;
    EXPECT_EQ(live, QStringList{stored});
    // Read by the key of the stored chapter, so the answer must have reached the original note and
    // not one found through a fallback.
    const auto kept = fx.store().readLocal(fx.store().generateKey(kBook, stored, openNode));
    ASSERT_TRUE(kept);
    const Json list = *base::parseJson(base::toQt((*kept)["kivrel"].get<std::string>()));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].value("isCorrect", Json()), true);
    EXPECT_EQ((*kept)["vok"], "释义");
  }
}

TEST_F(QuizSheetTest, OnlyTheNewestQuestionsShowAndTheOthersAreWrittenBackUnchanged) {
  Json list = Json::array();
  for (int i = 1; i <= 10; ++i) list.push_back(sheetItem(("q" + std::to_string(i)).c_str()));
  // Gives q1 a mark without a "userAnswer". It is outside the last three, so it must not be
  // counted, and this incomplete form has to survive the save as it is.
  list[0]["isCorrect"] = false;
  struct Case {
    std::optional<int> lastN;
    int cells;
  };
  // A limit of 3 shows three cells. Zero, no limit, exactly 10 and the too large 11 show the whole
  // list of ten. The questions are passed in directly, as no note is stored yet.
  for (const Case& c : {Case{3, 3}, Case{0, 10}, Case{11, 10}, Case{std::nullopt, 10}, Case{10, 10}}) {
    open(c.lastN, list);
    EXPECT_EQ(page->cells().size(), c.cells) << c.lastN.value_or(-1);
  }
  storeNote(list);
  open(3);
  countSaves();
  EXPECT_EQ(counts(), QStringLiteral("0/0/3"));  // the wrong q1 is hidden
  // The last three are q8, q9 and q10, so the second cell is q9: index 1 in the player, but index
  // 8 in the stored list.
  tap(2);
  ASSERT_EQ(opened.back().args.questions.size(), 3u);
  EXPECT_EQ(opened.back().args.questions[1].id, QStringLiteral("q9"));
  opened.back().args.onAnswered(1, true);
  closePlayerAndWaitForSave();
  const Json stored = noteList();
  ASSERT_EQ(stored.size(), 10u);
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(stored[i], list[i]) << i;
  EXPECT_EQ(stored[8].value("isCorrect", Json()), true);
}

// The count follows the page's own width, not the host's: 1300 is wider than the 1000 pixel host
// and still gives 16 columns. The widths 400 and 600 share the same five.
TEST_F(QuizSheetTest, ColumnsFollowTheWidth) {
  const Json list = Json::array({sheetItem("q1")});
  struct Case {
    int width;
    int columns;
  };
  for (const Case& c : {Case{400, 5}, Case{600, 5}, Case{1000, 12}, Case{1300, 16}}) {
    open(std::nullopt, list, c.width);
    EXPECT_EQ(page->columns(), c.columns) << c.width;
  }
}

TEST_F(QuizSheetTest, MultiSelectDeleteRemovesFromTheNoteTheBankAndTheMistakes) {
  Json list = Json::array();
  std::vector<QuizQuestion> questions;
  for (int i = 1; i <= 6; ++i) {
    const std::string id = "q" + std::to_string(i);
    list.push_back(sheetItem(id.c_str(), i == 2 || i == 4 ? std::optional<bool>(false) : std::nullopt));
    questions.push_back(test::QuizDbFixture::question(QString::fromStdString(id)));
  }
  storeNote(list);
  bank->insertQuestions(questions);
  // Answering B is wrong and A is right, so q2 and q4 enter the mistake book. q5 gets a bank
  // record although the sheet shows it unanswered, which lets the delete be checked for a record
  // without a mark.
  bank->answerQuestion(questions[1], QStringLiteral("B"));
  bank->answerQuestion(questions[3], QStringLiteral("B"));
  bank->answerQuestion(questions[4], QStringLiteral("A"));
  ASSERT_EQ(bank->db().countWrongQuestions(), 2);
  open();
  countSaves();
  auto* remove = page->findChild<QPushButton*>(QStringLiteral("sheetDeleteSelected"));

  // Tapping the only selected cell ends the mode again.
  longPress(3);
  EXPECT_TRUE(page->isMultiSelectMode());
  EXPECT_TRUE(remove->isVisible());
  tap(3);
  EXPECT_FALSE(page->isMultiSelectMode());
  EXPECT_FALSE(remove->isVisible());
  EXPECT_TRUE(opened.empty());

  longPress(2);
  tap(5);
  // Cells 2 and 5 are indexes 1 and 4. While the mode is on, a tap adds to the selection and opens
  // no player.
  EXPECT_EQ(page->selection(), (QSet<int>{1, 4}));
  EXPECT_EQ(remove->text(), QStringLiteral("删除 (2)"));
  // Selected cells are red whatever their answer (q5 is unanswered on the sheet).
  EXPECT_EQ(look(), (QStringList{"open", "red", "open", "red", "red", "open"}));
  EXPECT_TRUE(opened.empty());

  // Cancelling keeps the mode and the selection.
  remove->click();
  kit::GlassRoute* dialog = kit::GlassRoute::topRoute(&host);
  ASSERT_TRUE(kit::test::routeOpen(dialog));
  bool asked = false;
  for (QLabel* l : dialog->findChildren<QLabel*>()) asked |= l->text() == QStringLiteral("确定要删除选中的 2 道题目吗？");
  EXPECT_TRUE(asked);
  ASSERT_TRUE(kit::test::pressAction(dialog, QStringLiteral("取消")));
  // Wait until the first dialog is gone. Otherwise `topRoute()` after the next click could still
  // return the one that is closing.
  ASSERT_TRUE(waitUntil([&] { return kit::GlassRoute::topRoute(&host) == nullptr; }, 3000));
  EXPECT_TRUE(page->isMultiSelectMode());
  EXPECT_EQ(page->selection().size(), 2);

  remove->click();
  dialog = kit::GlassRoute::topRoute(&host);
  ASSERT_TRUE(kit::test::routeOpen(dialog));
  ASSERT_TRUE(kit::test::pressAction(dialog, QStringLiteral("删除")));
  // Cancelling must not have saved anything, so the deletion accounts for the first and single
  // save.
  ASSERT_TRUE(waitUntil([&] { return saves == 1; }, 5000));
  EXPECT_FALSE(page->isMultiSelectMode());
  EXPECT_EQ(page->cells().size(), 4);
  EXPECT_EQ(idsOf(page->displayQuestions()), (QStringList{"q1", "q3", "q4", "q6"}));
  EXPECT_EQ(idsOf(noteList()), (QStringList{"q1", "q3", "q4", "q6"}));
  // The mistake book keeps only the wrong question that stayed.
  EXPECT_EQ(test::QuizDbFixture::idsOf(bank->db().getWrongQuestions()), std::vector<QString>{QStringLiteral("q4")});
  // Both the question and its answer record must go, for q2 answered wrongly and q5 answered
  // rightly.
  for (const char* id : {"q2", "q5"}) {
    EXPECT_FALSE(bank->db().getQuestion(QString::fromLatin1(id))) << id;
    EXPECT_FALSE(bank->db().getUserRecord(QString::fromLatin1(id))) << id;
  }
  EXPECT_TRUE(bank->db().getQuestion(QStringLiteral("q3")));
}

// One right, two wrong and one open question. q4 is on the sheet but not in the bank, so redoing
// everything must also cope with a question the bank does not know.
TEST_F(QuizSheetTest, RedoClearsMarksAndRecords) {
  const Json list = Json::array({sheetItem("q1", true), sheetItem("q2", false), sheetItem("q3", false), sheetItem("q4")});
  storeNote(list);
  std::vector<QuizQuestion> questions;
  for (const char* id : {"q1", "q2", "q3"}) questions.push_back(test::QuizDbFixture::question(QString::fromLatin1(id)));
  bank->insertQuestions(questions);
  bank->answerQuestion(questions[0], QStringLiteral("A"));
  bank->answerQuestion(questions[1], QStringLiteral("B"));
  bank->answerQuestion(questions[2], QStringLiteral("B"));
  open();
  countSaves();
  auto hasRecord = [this](const char* id) { return bank->db().getUserRecord(QString::fromLatin1(id)).has_value(); };

  struct Step {
    const char* button;
    QString counts;
    std::vector<bool> records;  // q1..q3
  };
  // The steps build on each other on one page. Redoing the wrong ones turns q2 and q3 from wrong
  // to open, so 1/2/1 becomes 1/0/3; redoing all then clears q1 too.
  const Step steps[] = {
      {"redoWrong", QStringLiteral("1/0/3"), {true, false, false}},
      {"redoWrong", QStringLiteral("1/0/3"), {true, false, false}},  // nothing wrong left: only a save
      {"redoAll", QStringLiteral("0/0/4"), {false, false, false}},
  };
  int n = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(n);
    page->findChild<QPushButton*>(QString::fromLatin1(s.button))->click();
    ASSERT_TRUE(waitUntil([&] { return saves == n + 1; }, 5000));
    ++n;
    EXPECT_EQ(counts(), s.counts);
    EXPECT_EQ((std::vector<bool>{hasRecord("q1"), hasRecord("q2"), hasRecord("q3")}), s.records);
    const Json stored = noteList();
    int marked = 0;
    // Adds one for each of the two keys present. The right q1 alone gives 2, and after the full
    // redo the sum is 0, so the keys must be removed and not merely set to null.
    for (const Json& item : stored) marked += item.contains("isCorrect") + item.contains("userAnswer");
    EXPECT_EQ(marked, s.counts.startsWith(QLatin1Char('1')) ? 2 : 0);
  }
}

TEST_F(QuizSheetTest, AFailedWriteIsReportedAndTheSaveEnds) {
  storeNote(Json::array({sheetItem("q1")}));
  open();
  countSaves();
  // Another connection to the note file makes every write of a note fail.
  notes::NoteDatabase& notesDb = fx.store().database();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(notesDb.pathFor(notesDb.openScope()).toUtf8().constData(), &db), SQLITE_OK);
  // Triggers are part of the database file, so they act on the store's own connection too. There
  // is one for UPDATE and one for INSERT, so the write fails whichever of them the store uses.
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TRIGGER sheet_test_fail BEFORE UPDATE ON notes BEGIN SELECT RAISE(ABORT, 'disk full'); END;"
                         "CREATE TRIGGER sheet_test_fail2 BEFORE INSERT ON notes BEGIN SELECT RAISE(ABORT, 'disk full'); END;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  tap(1);
  opened.back().args.onAnswered(0, true);
  // A failed write also has to emit `saveSettled`; without it this wait would time out.
  closePlayerAndWaitForSave();
  EXPECT_EQ(toasts, QStringList{QStringLiteral("做题进度保存失败，请重试")});
  EXPECT_EQ(look(), QStringList{"right"});  // the mark stays on the sheet
  // Dropped before the store writes again, since the deletion below must succeed.
  ASSERT_EQ(sqlite3_exec(db, "DROP TRIGGER sheet_test_fail; DROP TRIGGER sheet_test_fail2;", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  EXPECT_FALSE(noteList()[0].contains("isCorrect"));

  // A note that is not there is left alone, silently.
  awaitTask(fx.store().deleteContent(kBook, kChapter, kNode));
  // Saves straight from the sheet, which still holds the unsaved mark. The toast count must stay
  // at the one from the failed write, and the note must not be created again.
  page->saveProgress();
  ASSERT_TRUE(waitUntil([&] { return !page->isSaving(); }, 5000));
  EXPECT_EQ(toasts.size(), 1);
  EXPECT_FALSE(awaitTask(fx.store().loadContent(kBook, kChapter, kNode)));
}

}  // namespace
}  // namespace hz::quiz
