// The review page as a user drives it offscreen: keys through a queue of fixed cards with
// SM-2 scheduling, the faces before and after the reveal, the direction of two-way cards, the
// AI mnemonic, and a failed save.
#include "flashcards/ui/review_page.h"
#include "flashcards/ui/flashcards_ui.h"

#include "accounts/core/account_scope.h"
#include "ai/core/ai_chat_service.h"
#include "base/await.h"
#include "base/json.h"
#include "engine/operation_registry.h"
#include "engine/ui/window_ui.h"
#include "flashcards/core/flashcard_service.h"
#include "kit/core/theme_color_source.h"
#include "notes/core/storage_service.h"
#include "notes/notes_fixture.h"
#include "seams/core/shell_pages.h"
#include "support/await_task.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using namespace hz;
using namespace hz::flashcards;
using base::Json;
using review::ReviewGrade;
using test::waitUntil;

namespace {

// The service's clock returns this same instant, so due times can be compared exactly: a card
// graded 良好 is due at precisely kNow + kDay, with no tolerance for elapsed time.
const base::Timestamp kNow = base::Timestamp::fromLocal(2024, 5, 1, 9);
constexpr auto kDay = std::chrono::hours(24);

// Builds a card that fell due an hour before kNow, so it belongs in today's queue as soon as it is
// in the review plan. Repetitions, interval and ease stay at RecallItem's defaults, which the
// scheduling tests build their expected numbers on.
RecallItem makeCard(const QString& id, const char* type, const char* question, const char* answer) {
  RecallItem c;
  c.id = id;
  c.cardType = QString::fromUtf8(type);
  c.question = QString::fromUtf8(question);
  c.answer = QString::fromUtf8(answer);
  c.bookTitle = QStringLiteral("内科");
  c.nodeTitle = QStringLiteral("心衰");
  c.nextReview = kNow + std::chrono::minutes(-60);
  return c;
}

// The cloze face holds HTML in its label, so text() would return markup. Passing it through a
// document leaves the words the user sees.
QString plainOf(const QLabel* label) {
  QTextDocument doc;
  doc.setHtml(label->text());
  return doc.toPlainText();
}

// The AI chat endpoint: records each request and answers when the test lets it.
struct AiDesk : net::HttpTransport {
  // Filled on arrival, before the wait on held, so a test can count requests that have no answer
  // yet.
  QList<Json> bodies;
  // While true, replies wait in a loop that looks again every 5 ms. Clearing it lets all waiting
  // requests finish, which needs a running event loop.
  bool held = false;
  // Read after the wait, like reply, so a value set while a request is held still decides its
  // answer.
  int status = 200;
  QByteArray reply;
  base::Task<net::HttpResponse> send(net::HttpRequest request) override {
    bodies.append(Json::parse(request.body.toStdString()));
    while (held) co_await base::sleepFor(std::chrono::milliseconds(5));
    net::HttpResponse r;
    r.status = status;
    r.body = reply;
    co_return r;
  }
};

// Holds the services a page needs and opens pages on them. The page is local to a test and borrows
// pointers to these members, so it goes first when the test ends. Tests steer it through
// directionAnswer and desk, and read what happened from toasts, askedTitles and the card database.
class ReviewPageTest : public ::testing::Test {
 protected:
  // Declared ahead of the other members, so it is also destroyed after them.
  engine::CommandRegistry windowCommands;  // the window's registry, which the pages take
  // The constructor's body runs after the member initialisers below, so cards and ai already exist
  // when the account signs in.
  ReviewPageTest() { fx.signIn(); }

  // Static, so it can be used in the initialiser of cards and again by the test that provides its
  // own service. The push delay of an hour lies far beyond the length of a test, so no delayed
  // push falls into one.
  static FlashcardService::Options options() {
    FlashcardService::Options o;
    o.pushDelay = std::chrono::hours(1);
    o.clock = [] { return kNow; };
    return o;
  }

  // Returns a shown page that has finished loading, so callers can read its queue at once. Without
  // a registry of its own a test shares windowCommands; without operations the day's queue comes
  // from the card store.
  std::unique_ptr<ReviewPage> open(ReviewRequest request, engine::CommandRegistry* commands = nullptr,
                                   engine::OperationRegistry* operations = nullptr) {
    ReviewPage::Deps d;
    d.commands = commands ? commands : &windowCommands;
    d.operations = operations;
    d.cards = &cards;
    d.ai = &ai;
    d.toast = [this](const QString& t, kit::ToastKind) { toasts << t; };
    // Stands in for the direction dialog: it notes the title it was asked with and answers at
    // once. An empty directionAnswer means the dialog was dismissed.
    d.askDirection = [this](QWidget*, QString title) -> base::Task<std::optional<ReviewDirection>> {
      askedTitles << title;
      co_return directionAnswer;
    };
    auto page = std::make_unique<ReviewPage>(std::move(request), std::move(d));
    page->resize(480, 800);
    // The page has to be shown, since isVisible() on its parts is false while an ancestor is
    // hidden.
    page->show();
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in
    // a function that returns the page.
    EXPECT_TRUE(waitUntil([&] { return !page->isLoading(); }));
    return page;
  }

  // Looks the widget up afresh by object name and gives nullptr when it is absent or of another
  // type. Tests use that null as the sign that a face or panel is not there, so pointers should
  // not be kept across a key that redraws the page.
  template <class T = QWidget>
  static T* part(ReviewPage& page, const char* name) {
    return page.findChild<T*>(QString::fromLatin1(name));
  }
  // A missing label gives a marker text, so a comparison fails with a readable message where a
  // null pointer would crash. It finds labels only; the text of a button is read through
  // part<QPushButton>.
  static QString textOf(ReviewPage& page, const char* name) {
    auto* label = part<QLabel>(page, name);
    return label ? label->text() : QStringLiteral("<absent>");
  }
  // Sends the key to the page itself, then runs the pending events so that work queued by the key
  // is done before the test looks.
  static void press(ReviewPage& page, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(&page, key, mods);
    QCoreApplication::processEvents();
  }

  // Consent, token and user are fixed and the transport is desk, so requests pass the service's
  // own checks and end in the test without touching a network.
  ai::AiService::Deps aiDeps() {
    ai::AiService::Deps d;
    d.transport = &desk;
    d.baseUrl = QStringLiteral("http://backend.test");
    d.consentAllowed = [] { return true; };
    d.accessToken = [] { return std::optional<QString>(QStringLiteral("token")); };
    d.userId = [] { return QStringLiteral("u1"); };
    return d;
  }

  // Members are built in the order written: cards takes its stores from fx, and ai takes its
  // transport from desk. Moving either above what it uses would hand it an object that is not
  // built yet.
  test::NotesFixture fx;
  AiDesk desk;
  FlashcardService cards{fx.prefs(), fx.engine().get<accounts::AccountScopedDb>(), &fx.client(), &fx.store(), options()};
  ai::AiService ai{aiDeps()};
  QStringList toasts;
  QStringList askedTitles;
  std::optional<ReviewDirection> directionAnswer;
};

// Three cards go through one session, with c2 forgotten once. The table checks the page after each
// key, and the database is checked once the queue is done.
TEST_F(ReviewPageTest, KeysWalkTodaysQueueAndScheduleEachCardBySm2) {
  std::vector<RecallItem> plan = {makeCard(QStringLiteral("c1"), "basic", "Q1", "A1"),
                                  makeCard(QStringLiteral("c2"), "basic", "Q2", "A2"),
                                  makeCard(QStringLiteral("c3"), "basic", "Q3", "A3")};
  // Gives the cards separate due times, 60, 50 and 40 minutes before kNow, so that the order c1,
  // c2, c3 does not hang on a tie.
  for (int i = 0; i < 3; ++i) plan[i].nextReview = kNow + std::chrono::minutes(-60 + 10 * i);
  cards.insertCards(plan, true);
  auto page = open(ReviewRequest{});
  ASSERT_EQ(page->mode(), ReviewMode::global);
  ASSERT_EQ(page->queue().size(), 3u);

  // A key and the page's state expected after it. The rows build on one another, so inserting or
  // dropping one shifts the index and count of those that follow.
  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    int index;
    bool revealed;
    int queued;
  };
  // The queue starts as c1 c2 c3. Forgetting c2 appends it, giving c1 c2 c3 c2 and a count of 4;
  // the index moves on with each accepted grade. The last grade brings the index to 4, equal to
  // the count, which means the queue is finished.
  const Step steps[] = {
      {Qt::Key_1, Qt::NoModifier, 0, false, 3},       // grades wait for the reveal
      {Qt::Key_M, Qt::NoModifier, 0, false, 3},       // the mnemonic does not reveal
      {Qt::Key_Space, Qt::NoModifier, 0, true, 3},
      {Qt::Key_Space, Qt::NoModifier, 0, true, 3},    // already revealed
      {Qt::Key_3, Qt::NoModifier, 1, false, 3},       // 良好 on c1
      {Qt::Key_Return, Qt::NoModifier, 1, true, 3},
      {Qt::Key_1, Qt::NoModifier, 2, false, 4},       // 忘记 on c2: back at the end
      {Qt::Key_Enter, Qt::KeypadModifier, 2, false, 4},  // the keypad's Enter reveals nothing
      {Qt::Key_Space, Qt::NoModifier, 2, true, 4},
      {Qt::Key_4, Qt::KeypadModifier, 3, false, 4},   // 简单 on c3, from the keypad
      {Qt::Key_Space, Qt::NoModifier, 3, true, 4},
      {Qt::Key_2, Qt::NoModifier, 4, false, 4},       // 困难 on c2 again
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(QKeySequence(s.key).toString().toStdString());
    press(*page, s.key, s.mods);
    EXPECT_EQ(page->currentIndex(), s.index);
    EXPECT_EQ(page->isRevealed(), s.revealed);
    EXPECT_EQ(static_cast<int>(page->queue().size()), s.queued);
    // At the end there is no current card to number, so the title is checked only while the index
    // lies inside the queue. Index 2 of 4 reads (3/4).
    if (s.index < s.queued) {
      EXPECT_EQ(textOf(*page, "reviewTitle"), QStringLiteral("闪卡复习 (%1/%2)").arg(s.index + 1).arg(s.queued));
    }
    // The grade buttons exist only while the answer is shown; they are removed, not merely
    // disabled.
    EXPECT_EQ(part(*page, "rate_forgot") != nullptr, s.revealed);
  }
  EXPECT_EQ(page->queue().back().id, QStringLiteral("c2"));

  struct Stored {
    const char* id;
    int repetitions;
    int interval;
    double ease;
    base::Timestamp due;
  };
  // SM-2 changes the ease by 0.1 - (5-q)(0.08 + (5-q)0.02). 良好 is q=4 and adds 0, so c1 stays at
  // 2.5; 简单 is q=5 and gives c3 2.6. c2 was first forgotten, q=1, 2.5 - 0.54 = 1.96, then graded
  // 困难, q=3, 1.96 - 0.14 = 1.82. Each ends with one successful repetition, hence an interval of
  // one day.
  const Stored stored[] = {{"c1", 1, 1, 2.5, kNow + kDay}, {"c2", 1, 1, 1.82, kNow + kDay}, {"c3", 1, 1, 2.6, kNow + kDay}};
  for (const Stored& s : stored) {
    SCOPED_TRACE(s.id);
    const RecallItem c = cards.db().getCardsByIds({QString::fromLatin1(s.id)}).at(0);
    EXPECT_EQ(c.repetitions, s.repetitions);
    EXPECT_EQ(c.interval, s.interval);
    EXPECT_NEAR(c.easinessFactor, s.ease, 1e-9);
    EXPECT_EQ(c.nextReview, s.due);
  }
  EXPECT_EQ(textOf(*page, "reviewEmptyHeading"), QStringLiteral("太棒了！"));
  EXPECT_EQ(textOf(*page, "reviewEmptyMessage"), QStringLiteral("今日复习已完成（每日上限 20 张）！\n可以在闪卡中心调整每日复习张数。"));
  // The queue is done: keys do nothing more.
  press(*page, Qt::Key_Space);
  EXPECT_FALSE(page->isRevealed());
}

// A page built before it was put in its window (the default theme is light) draws its card
// again in the window's dark theme once it is there.
TEST_F(ReviewPageTest, ACardBuiltBeforeItsWindowTakesTheWindowsDarkTheme) {
  RecallItem card = makeCard(QStringLiteral("d1"), "basic", "心衰首选", "利尿剂");
  card.nextReview = kNow + std::chrono::minutes(-5);
  cards.insertCards({card}, true);
  auto page = open(ReviewRequest{});
  ASSERT_EQ(page->queue().size(), 1u);
  // Samples one pixel at the middle of the box, 4 pixels below its top, where the fill shows and
  // no text is drawn. A missing box gives an invalid colour, which equals neither expected one.
  const auto boxFill = [&] {
    auto* box = page->findChild<QFrame*>(QStringLiteral("flashcardBox"));
    if (!box) return QColor();
    const QImage shot = box->grab().toImage();
    return shot.pixelColor(shot.width() / 2, 4);
  };
  EXPECT_EQ(boxFill(), QColor(Qt::white));
  QWidget root;
  // Set before the page is moved in, so the page meets the dark theme through its new parent and
  // not through a later change of theme.
  kit::setThemeIsDark(&root, true);
  root.resize(480, 800);
  page->setParent(&root);
  root.show();
  EXPECT_EQ(boxFill(), QColor(0x1E293B));
  // The page belongs to the unique_ptr, but root, declared later, is destroyed first and deletes
  // its children. Taking the page out again prevents it from being deleted twice.
  page->setParent(nullptr);
}

// With the window's operations the day's queue is what "flashcards.dueCards" answers, in its
// order; reviewing ahead still reads the store.
TEST_F(ReviewPageTest, TheDaysQueueIsTheDueCardsOperation) {
  engine::OperationRegistry operations;
  // One entry per call of the operation, so its size tells whether the page asked.
  std::vector<base::Json> asked;
  ASSERT_TRUE(operations.add({QStringLiteral("flashcards.dueCards"), QStringLiteral("test queue"),
                              [&asked](base::Json arguments) -> base::Task<base::Json> {
                                asked.push_back(arguments);
                                base::Json cards = base::Json::array();
                                // The ids come in descending order on purpose of the check below:
                                // a page that sorted the answer would show op1 first.
                                for (const char* id : {"op2", "op1"}) {
                                  RecallItem c;
                                  c.id = QString::fromLatin1(id);
                                  c.question = QStringLiteral("问") + c.id;
                                  c.answer = QStringLiteral("答");
                                  c.inReview = true;
                                  cards.push_back(c.toJson());
                                }
                                // The outer lambda is a plain function, so the call is recorded
                                // and the list built at once. The inner one is the coroutine; it
                                // takes the list as a parameter and captures nothing, so its frame
                                // owns all it needs.
                                return [](base::Json list) -> base::Task<base::Json> {
                                  co_return base::Json{{"cards", std::move(list)}};
                                }(std::move(cards));
                              }}));
  auto page = open(ReviewRequest{}, nullptr, &operations);
  ASSERT_EQ(asked.size(), 1u);
  ASSERT_EQ(page->queue().size(), 2u);
  EXPECT_EQ(page->queue()[0].id, QStringLiteral("op2"));
  EXPECT_EQ(page->queue()[1].question, QStringLiteral("问op1"));
  ReviewRequest ahead;
  // The same operations are passed again, so the unchanged count of calls comes from this flag
  // alone.
  ahead.reviewAhead = true;
  auto later = open(ahead, nullptr, &operations);
  EXPECT_EQ(asked.size(), 1u) << "reviewing ahead is no question of today's queue";
}

TEST_F(ReviewPageTest, EveryKeyIsACommandAlsoBesideTheWindowsMenuKeys) {
  // The window's menu holds Return and Enter for the map's "new sibling topic".
  engine::CommandRegistry window;
  engine::Command sibling;
  sibling.id = QStringLiteral("insert_sibling_node");
  sibling.shortcuts = {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)};
  // Should never run: with the page shown, Return has to reveal the card. A run would fail the
  // test by itself, whatever the page did.
  sibling.run = [] { ADD_FAILURE() << "the map's command ran on the review page"; };
  ASSERT_TRUE(window.add(engine::CommandRegistry::kWindowScope, sibling));
  cards.insertCards({makeCard(QStringLiteral("k"), "basic", "Q", "A")}, true);
  auto page = open(ReviewRequest{}, &window);
  for (const QString& id : {ReviewPage::kReveal, ReviewPage::kForgot, ReviewPage::kHard, ReviewPage::kGood, ReviewPage::kEasy,
                            ReviewPage::kMnemonic, ReviewPage::kDirection, ReviewPage::kTogglePlan, ReviewPage::kReport})
    EXPECT_TRUE(page->commands().owns(id)) << id.toStdString();
  // Showing the page makes its own scope the active one, which is what switches off the window's
  // command checked next.
  EXPECT_EQ(window.activeScope(), page->commands().id());
  // The menu item is off while the page is shown, so the key reaches the page.
  EXPECT_FALSE(window.isEnabled(QStringLiteral("insert_sibling_node")));
  press(*page, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_FALSE(page->isRevealed());
  press(*page, Qt::Key_Return);
  EXPECT_TRUE(page->isRevealed());
  // Runs the grade by its id, as a menu would, without a key. It depends on the Return above,
  // since a grade before the reveal does nothing.
  EXPECT_TRUE(window.run(ReviewPage::kGood));
  EXPECT_EQ(cards.db().getCardsByIds({QStringLiteral("k")}).at(0).repetitions, 1);
  // Destroying the page gives up its scope, and the map's command must then be available again.
  page.reset();
  EXPECT_TRUE(window.isEnabled(QStringLiteral("insert_sibling_node")));
}

// Checks what a single 忘记 stores, which the longer walk overwrites with the second grade: no
// repetitions, ease 2.5 - 0.54 = 1.96, and due again in 600 seconds. The one card is appended to
// its own queue, so the title goes from (1/1) to (2/2).
TEST_F(ReviewPageTest, TheForgottenCardsStateBeforeItsSecondRating) {
  cards.insertCards({makeCard(QStringLiteral("f"), "basic", "Q", "A")}, true);
  auto page = open(ReviewRequest{});
  press(*page, Qt::Key_Space);
  press(*page, Qt::Key_1);
  const RecallItem c = cards.db().getCardsByIds({QStringLiteral("f")}).at(0);
  EXPECT_EQ(c.repetitions, 0);
  EXPECT_EQ(c.interval, 0);
  EXPECT_NEAR(c.easinessFactor, 1.96, 1e-9);
  EXPECT_EQ(c.nextReview, kNow + std::chrono::seconds(600));
  EXPECT_EQ(textOf(*page, "reviewTitle"), QStringLiteral("闪卡复习 (2/2)"));
}

TEST_F(ReviewPageTest, FacesBeforeAndAfterTheReveal) {
  // The meaning of prompt and answer depends on the face. A standard face keeps the question and
  // adds an answer box, while a cloze face has one text that changes in place.
  struct Case {
    const char* name;
    RecallItem card;
    ReviewDirection direction;
    const char* chip;
    const char* prompt;  // standard face: the side asked; cloze: the text while hidden
    const char* answer;  // standard face: the answer box; cloze: the text once revealed
  };
  // The face follows the content as well as the type. A cloze takes its hidden words from the
  // braces, trimming the spaces in {{ 100 }}, and ignores the answer "x". A basic card with [...]
  // is drawn as a cloze too, with its answer, 3.5–5.5, put in the gap.
  const Case cases[] = {
      {"basic", makeCard(QStringLiteral("b"), "basic", "ATP 是什么", "三磷酸腺苷"), ReviewDirection::forward, "单向闪卡",
       "ATP 是什么", "三磷酸腺苷"},
      {"two-way forward", makeCard(QStringLiteral("f"), "bidirectional", "heart", "心脏"), ReviewDirection::forward,
       "双向卡 · 正向 (遮挡后方)", "heart", "心脏"},
      {"two-way reverse", makeCard(QStringLiteral("r"), "bidirectional", "heart", "心脏"), ReviewDirection::reverse,
       "双向卡 · 反向 (遮挡前方)", "心脏", "heart"},
      {"cloze", makeCard(QStringLiteral("c"), "cloze", "心率 {{60}} 到 {{ 100 }} 次", "x"), ReviewDirection::forward,
       "填空挖空卡", "心率  🙈 答案遮挡中  到  🙈 答案遮挡中  次", "心率  ✓ 60  到  ✓ 100  次"},
      {"ellipsis on a basic card", makeCard(QStringLiteral("e"), "basic", "血钾正常值 [...]", "3.5–5.5"),
       ReviewDirection::forward, "填空挖空卡", "血钾正常值  🙈 答案遮挡中 ", "血钾正常值  ✓ 3.5–5.5 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReviewRequest r;
    r.cards = std::vector<RecallItem>{c.card};
    r.direction = c.direction;
    auto page = open(std::move(r));
    EXPECT_EQ(textOf(*page, "faceChip"), QString::fromUtf8(c.chip));
    // Decided from what the page built and not from the card's type, since the ellipsis case is a
    // basic card with a cloze face.
    const bool cloze = part(*page, "faceCloze") != nullptr;
    auto shown = [&] {
      // The face may use no-break spaces around the marks; they are turned into plain ones so the
      // expected texts can be written normally.
      return (cloze ? plainOf(part<QLabel>(*page, "faceCloze")) : textOf(*page, "facePrompt")).replace(QChar(0xA0), QLatin1Char(' '));
    };
    EXPECT_EQ(shown(), QString::fromUtf8(c.prompt));
    EXPECT_EQ(part(*page, "faceAnswer"), nullptr);
    EXPECT_NE(part(*page, "faceReveal"), nullptr);
    // A tap on the card reveals it in place.
    QTest::mouseClick(part(*page, "faceChip"), Qt::LeftButton, {}, QPoint(4, 4));
    QCoreApplication::processEvents();
    // Fatal, because the checks after it read the revealed face.
    ASSERT_TRUE(page->isRevealed());
    EXPECT_EQ(part(*page, "faceReveal"), nullptr);
    if (cloze) EXPECT_EQ(shown(), QString::fromUtf8(c.answer));
    else EXPECT_EQ(textOf(*page, "faceAnswer"), QString::fromUtf8(c.answer));
  }
}

TEST_F(ReviewPageTest, TwoWayCardsAskForTheirDirection) {
  struct Case {
    const char* name;
    std::optional<ReviewDirection> given;
    std::optional<ReviewDirection> answer;
    QStringList asked;
    ReviewDirection direction;
    const char* prompt;
  };
  const QString onLoad = QStringLiteral("选择双向卡复习方向");
  // The page asks only when the opener gave no direction. A dismissed question falls back to
  // forward. In the last row the prepared answer is forward but the opener's reverse wins, and
  // nothing is asked.
  const Case cases[] = {
      {"chosen reverse", std::nullopt, ReviewDirection::reverse, {onLoad}, ReviewDirection::reverse, "心脏"},
      {"chosen forward", std::nullopt, ReviewDirection::forward, {onLoad}, ReviewDirection::forward, "heart"},
      {"dismissed", std::nullopt, std::nullopt, {onLoad}, ReviewDirection::forward, "heart"},
      {"given by the opener", ReviewDirection::reverse, ReviewDirection::forward, {}, ReviewDirection::reverse, "心脏"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    askedTitles.clear();
    directionAnswer = c.answer;
    ReviewRequest r;
    // The basic card comes first, so the direction must be settled on loading, before the two-way
    // card is reached. The Space and 3 below grade the basic card to bring the two-way one up.
    r.cards = std::vector<RecallItem>{makeCard(QStringLiteral("b"), "basic", "Q", "A"),
                                      makeCard(QStringLiteral("t"), "bidirectional", "heart", "心脏")};
    r.direction = c.given;
    auto page = open(std::move(r));
    EXPECT_EQ(askedTitles, c.asked);
    EXPECT_EQ(page->direction(), c.direction);
    EXPECT_TRUE(part(*page, "reviewDirectionChip")->isVisible());
    EXPECT_TRUE(part<QPushButton>(*page, "reviewDirectionChip")->text().contains(
        c.direction == ReviewDirection::reverse ? QStringLiteral("反向") : QStringLiteral("正向")));
    press(*page, Qt::Key_Space);
    press(*page, Qt::Key_3);
    EXPECT_EQ(textOf(*page, "facePrompt"), QString::fromUtf8(c.prompt));
  }
  // The chip changes the direction mid-review and hides the answer again.
  askedTitles.clear();
  // The review opens forward without a question; this answer is used when the chip is clicked.
  directionAnswer = ReviewDirection::reverse;
  ReviewRequest r;
  r.cards = std::vector<RecallItem>{makeCard(QStringLiteral("t"), "bidirectional", "heart", "心脏")};
  r.direction = ReviewDirection::forward;
  auto page = open(std::move(r));
  press(*page, Qt::Key_Space);
  QTest::mouseClick(part(*page, "reviewDirectionChip"), Qt::LeftButton);
  // The answer arrives through a coroutine, so the new direction may not be set when the click
  // returns.
  ASSERT_TRUE(waitUntil([&] { return page->direction() == ReviewDirection::reverse; }));
  EXPECT_EQ(askedTitles, QStringList{QStringLiteral("切换双向卡复习方向")});
  EXPECT_FALSE(page->isRevealed());
  EXPECT_EQ(textOf(*page, "facePrompt"), QStringLiteral("心脏"));
}

TEST_F(ReviewPageTest, TheMnemonicComesFromTheAiAndNeverOpensLinks) {
  // Keeps the first request unanswered, so the loading state can be looked at and the panel closed
  // and reopened during it.
  desk.held = true;
  desk.reply = R"j({"content":"**口诀**：心脏 [点我](https://example.com/x)"})j";
  // A reference, so the counts below follow the requests as they arrive.
  const QList<Json>& bodies = desk.bodies;
  RecallItem card = makeCard(QStringLiteral("t"), "bidirectional", "heart", "心脏");
  card.pathContext = QStringLiteral("内科 › 循环");
  ReviewRequest r;
  r.cards = std::vector<RecallItem>{card};
  r.direction = ReviewDirection::reverse;
  auto page = open(std::move(r));
  // Finds the button again on each call, because opening and closing the panel may replace it.
  auto toggleText = [&] { return part<QPushButton>(*page, "mnemonicToggle")->text(); };

  press(*page, Qt::Key_M);
  EXPECT_NE(part(*page, "mnemonicLoading"), nullptr);
  EXPECT_EQ(part(*page, "mnemonicCopy"), nullptr);  // no copy or refresh while it runs
  press(*page, Qt::Key_M);                           // closes while the first request runs
  EXPECT_EQ(part(*page, "mnemonicPanel"), nullptr);
  press(*page, Qt::Key_M);                           // no text yet: a second request
  // Closing the panel did not cancel or reuse the running request: reopening without a stored text
  // sends another, so both are now waiting.
  EXPECT_EQ(bodies.size(), 2);
  desk.held = false;
  // Waits for the text and for the loading mark to go, so a state halfway between the two is not
  // taken for the end.
  ASSERT_TRUE(waitUntil([&] { return part(*page, "mnemonicText") != nullptr && part(*page, "mnemonicLoading") == nullptr; }));
  EXPECT_FALSE(page->isRevealed());

  // The first request is compared with mnemonicPrompt for the same card and direction, so a change
  // of wording there needs no change here, while a wrong direction fails.
  const Json& body = bodies.front();
  EXPECT_EQ(body["modelId"], "deepseek-chat");
  EXPECT_EQ(body["searchMode"], "knowledge_base");
  ASSERT_EQ(body["messages"].size(), 1u);
  EXPECT_EQ(body["messages"][0]["role"], "user");
  EXPECT_EQ(base::toQt(body["messages"][0]["content"].get<std::string>()), mnemonicPrompt(card, ReviewDirection::reverse));

  auto* text = part<QLabel>(*page, "mnemonicText");
  EXPECT_TRUE(text->text().startsWith(QStringLiteral("**口诀**")));
  // The reply contains a link. Neither opening it externally nor reaching it by mouse or keyboard
  // may be enabled on the label, as the text comes from the model.
  EXPECT_FALSE(text->openExternalLinks());
  EXPECT_FALSE(text->textInteractionFlags() & (Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard));
  EXPECT_EQ(toggleText(), QStringLiteral("收起 AI 中文助记  ▲"));

  press(*page, Qt::Key_M);
  EXPECT_EQ(part(*page, "mnemonicPanel"), nullptr);
  EXPECT_EQ(toggleText(), QStringLiteral("展开 AI 中文助记  ▼"));
  press(*page, Qt::Key_M);  // the stored text comes back without a request
  EXPECT_NE(part(*page, "mnemonicText"), nullptr);
  QCoreApplication::processEvents();
  EXPECT_EQ(bodies.size(), 2);
  // Retry goes past the stored text and sends a third request. The desk is no longer held, so its
  // answer follows without further steps.
  QTest::mouseClick(part(*page, "mnemonicRetry"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return bodies.size() == 3 && part(*page, "mnemonicText") != nullptr; }));
}

TEST_F(ReviewPageTest, AFailedMnemonicShowsWhyInThePanel) {
  struct Case {
    int status;
    QByteArray body;
    const char* shown;
  };
  // An answer with status 200 still fails when its content is empty or when it carries reasoning
  // alone. Another status is named in the message, here 500.
  const Case cases[] = {{200, R"({"content":""})", "助记生成失败，请稍后重试"},
                        {200, R"({"reasoning_content":"x"})", "助记生成失败，请稍后重试"},
                        {500, "{}", "服务器通信失败: 状态码 500"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    desk.status = c.status;
    desk.reply = c.body;
    ReviewRequest r;
    r.cards = std::vector<RecallItem>{makeCard(QStringLiteral("b"), "basic", "Q", "A")};
    auto page = open(std::move(r));
    press(*page, Qt::Key_M);
    ASSERT_TRUE(waitUntil([&] { return part(*page, "mnemonicText") != nullptr; }));
    EXPECT_EQ(textOf(*page, "mnemonicText"), QString::fromUtf8(c.shown));
  }
}

TEST_F(ReviewPageTest, AnExplicitListReportsSavesAndKeepsTheCardWhenASaveFails) {
  cards.insertCards({makeCard(QStringLiteral("w1"), "basic", "Q1", "A1"), makeCard(QStringLiteral("w2"), "basic", "Q2", "A2")});
  QStringList saved;
  QList<bool> busy;
  // Makes the first save fail and later ones succeed: std::exchange returns the old value and
  // leaves false behind.
  bool failNext = true;
  ReviewRequest r;
  r.cards = cards.db().getCardsByIds({QStringLiteral("w1"), QStringLiteral("w2")});
  // The id is noted before the throw, so the failed attempt is in saved too. As this is a
  // coroutine, the exception reaches the page when it awaits the task.
  r.onSaved = [&](QString id) -> base::Task<> {
    saved << id;
    if (std::exchange(failNext, false)) throw std::runtime_error("offline");
    co_return;
  };
  r.onBusyChanged = [&](bool b) { busy << b; };
  auto page = open(std::move(r));
  // Pushed as a page of its own by a study session: its back arrow is the way back to the session.
  EXPECT_TRUE(part(*page, "reviewBack")->isVisible());
  const QString first = page->queue().at(0).id;

  press(*page, Qt::Key_Space);
  press(*page, Qt::Key_1);
  EXPECT_EQ(toasts, QStringList{QStringLiteral("复习进度保存失败，请重试")});
  EXPECT_EQ(page->currentIndex(), 0);
  // The busy state must end on the failing path as well, or the opener would stay blocked.
  EXPECT_EQ(busy, (QList<bool>{true, false}));
  // The grade reaches the card database before onSaved is called, so a failed save leaves the new
  // due time in place and holds back just the move to the next card.
  EXPECT_EQ(cards.db().getCardsByIds({first}).at(0).nextReview, kNow + std::chrono::seconds(600));  // stored before the save failed

  // No Space is needed, because the card stays revealed after the failure.
  press(*page, Qt::Key_1);  // 忘记 again, saved this time: no re-queue in a list
  EXPECT_EQ(page->currentIndex(), 1);
  EXPECT_EQ(page->queue().size(), 2u);
  press(*page, Qt::Key_Space);
  press(*page, Qt::Key_3);
  // Three calls for two cards: the first card's failed try, its retry, then the second card.
  EXPECT_EQ(saved, (QStringList{first, first, page->queue().at(1).id}));
  // Three attempts, with a true and a false for each.
  EXPECT_EQ(busy.size(), 6);
  auto* done = part<QPushButton>(*page, "reviewEmptyButton");
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(done->text(), QStringLiteral("请点击下方完成并继续"));
  // With an explicit list the session continues from outside the page, so the button at the end
  // only tells the user where to go on.
  EXPECT_FALSE(done->isEnabled());
  // The bar's and the end's buttons are drawn by the kit, not as bare system buttons, and the
  // way back is the one "‹" of every page.
  for (const char* name : {"reviewBack", "reviewReport", "reviewEmptyButton"})
    EXPECT_TRUE(part(*page, name)->property("hzBoxLook").isValid()) << name;
  EXPECT_EQ(part<QToolButton>(*page, "reviewBack")->text(), QStringLiteral("‹"));
}

TEST_F(ReviewPageTest, ANoteReviewImportsItsMapAndTogglesTheReviewPlan) {
  notes::NoteContent note;
  // A root and one child, both with content, which the import turns into two cards. The root gives
  // the first prompt.
  note.ravel = R"({"rootNode":{"text":"心衰","content":"心输出量下降","children":[{"text":"病因","content":"冠心病"}]}})";
  note.hasRavel = true;
  // Waits until the note is stored, since the page imports the map while it loads.
  test::awaitTask(fx.store().saveContent(QStringLiteral("内科"), QStringLiteral("循环"), QStringLiteral("心衰"), note));
  ReviewRequest r;
  r.bookTitle = QStringLiteral("内科");
  r.nodeTitle = QStringLiteral("心衰");
  auto page = open(std::move(r));
  ASSERT_EQ(page->mode(), ReviewMode::note);
  ASSERT_EQ(page->queue().size(), 2u);
  EXPECT_EQ(textOf(*page, "facePrompt"), QStringLiteral("【内科】请简述「心衰」的核心要点与机制："));

  auto* plan = part<QPushButton>(*page, "reviewPlanButton");
  ASSERT_TRUE(plan->isVisible());
  EXPECT_TRUE(plan->text().contains(QStringLiteral("加入复习库")));
  // One click puts both imported cards into the plan; the statistics, the button's text and the
  // toast must agree on that.
  QTest::mouseClick(plan, Qt::LeftButton);
  EXPECT_EQ(cards.db().getInReviewStats(QStringLiteral("内科"), QStringLiteral("心衰"), {}), (InReviewStats{2, 2}));
  EXPECT_TRUE(plan->text().contains(QStringLiteral("已在复习库")));
  EXPECT_EQ(toasts.back(), QStringLiteral("已加入复习库，2 张卡会按计划出现在今日待复习"));

  for (int i = 0; i < 2; ++i) {
    press(*page, Qt::Key_Space);
    press(*page, Qt::Key_4);
  }
  EXPECT_EQ(textOf(*page, "reviewEmptyHeading"), QStringLiteral("太棒了！"));
  EXPECT_EQ(textOf(*page, "reviewEmptyMessage"), QStringLiteral("恭喜你，所有到期卡片都已复习完毕！\n休息一下吧，明天继续。"));
  // The rated states are written back into the note's card list.
  auto ratedInNote = [&] {
    const auto rec = test::awaitTask(fx.store().loadContent(QStringLiteral("内科"), QStringLiteral("循环"), QStringLiteral("心衰")));
    return rec && (*rec)["flashcards"].is_string() &&
           base::toQt((*rec)["flashcards"].get<std::string>()).count(QStringLiteral("\"repetitions\":1")) == 2;
  };
  bool written = false;
  // The write into the note finishes some time after the last grade. This looks up to 100 times,
  // 20 ms apart, about two seconds, and stops at the first success.
  for (int i = 0; i < 100 && !(written = ratedInNote()); ++i) QTest::qWait(20);
  EXPECT_TRUE(written);
}

// The title names what is reviewed: the chapter, or the note itself when its chapter is the
// default one (whose name says nothing); a long name gives way to the page's own.
TEST_F(ReviewPageTest, TheTitleNamesTheNoteOfADefaultChapter) {
  notes::NoteContent note;
  note.ravel = R"({"rootNode":{"text":"心衰","content":"心输出量下降","children":[{"text":"病因","content":"冠心病"}]}})";
  note.hasRavel = true;
  test::awaitTask(fx.store().saveContent(QStringLiteral("内科"), QString(), QStringLiteral("心衰"), note));
  struct Case {
    // Absent and empty are separate inputs: nullopt means the opener named no chapter, an empty
    // string that it named one without a title. Both must lead to the note's own name.
    std::optional<QString> chapter;
    const char* title;
  };
  // The default chapter, an empty one and none at all give the note's name. 循环 is short enough to
  // be shown, while the eight characters of 循环系统疾病总论 give way to 闪卡复习.
  const Case cases[] = {
      {QStringLiteral("默认章节"), "心衰 (1/2)"},
      {QString(), "心衰 (1/2)"},
      {std::nullopt, "心衰 (1/2)"},
      {QStringLiteral("循环"), "循环 (1/2)"},
      {QStringLiteral("循环系统疾病总论"), "闪卡复习 (1/2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ReviewRequest r;
    r.bookTitle = QStringLiteral("内科");
    r.chapterTitle = c.chapter;
    r.nodeTitle = QStringLiteral("心衰");
    auto page = open(std::move(r));
    // The note is found under its book and name whatever chapter is passed, so the cases differ in
    // their title alone.
    ASSERT_EQ(page->queue().size(), 2u);
    EXPECT_EQ(textOf(*page, "reviewTitle"), QString::fromUtf8(c.title));
  }
}

}  // namespace

namespace {

TEST_F(ReviewPageTest, TheWindowOpensThePageByNameWithItsParameters) {
  auto& services = fx.engine().services();
  // The page is built by the window here and takes its services from the engine, not from the
  // fixture's cards and ai. They get the same options and desk, so clock and transport stay fixed.
  services.provide<FlashcardService>([this](engine::Engine& e) {
    return std::make_unique<FlashcardService>(fx.prefs(), e.get<accounts::AccountScopedDb>(), &fx.client(), &fx.store(), options());
  });
  services.provide<ai::AiService>([this](engine::Engine&) { return std::make_unique<ai::AiService>(aiDeps()); });
  engine::ui::WindowUi ui(fx.engine());
  registerUi(fx.engine(), ui);
  struct Case {
    const char* args;
    ReviewMode mode;
    ReviewDirection direction;
    std::size_t queued;
  };
  // A docId that is not empty selects document mode even beside a book and node; an empty one is
  // treated as absent. An unknown direction becomes forward, and a null chapter is accepted. Of
  // the three list entries one is kept: 7 is no object, and y has a text where a number of
  // repetitions belongs.
  const Case cases[] = {
      {"{}", ReviewMode::global, ReviewDirection::forward, 0},
      {R"({"reviewAhead":true,"direction":"sideways"})", ReviewMode::global, ReviewDirection::forward, 0},
      {R"({"docId":"d1","bookTitle":"内科","nodeTitle":"心衰"})", ReviewMode::document, ReviewDirection::forward, 0},
      {R"({"docId":"","bookTitle":"内科","nodeTitle":"心衰"})", ReviewMode::note, ReviewDirection::forward, 0},
      {R"({"bookTitle":"内科","chapterTitle":null})", ReviewMode::note, ReviewDirection::forward, 0},
      {R"({"cards":[{"id":"x","question":"Q","answer":"A","card_type":"bidirectional"},7,{"id":"y","repetitions":"bad"}],"direction":"reverse"})",
       ReviewMode::explicitList, ReviewDirection::reverse, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // The caller owns the page that createPage returns, so it is held here and destroyed at the
    // end of each round.
    std::unique_ptr<QWidget> widget(ui.createPage(seams::pages::kFlashcardReview, Json::parse(c.args)));
    auto* page = qobject_cast<ReviewPage*>(widget.get());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !page->isLoading(); }));
    EXPECT_EQ(page->mode(), c.mode);
    EXPECT_EQ(page->direction(), c.direction);
    EXPECT_EQ(page->queue().size(), c.queued);
  }
  EXPECT_TRUE(askedTitles.isEmpty());
}

}  // namespace
