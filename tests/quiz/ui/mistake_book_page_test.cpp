// The mistake book driven offscreen over a real question bank: its folders and counts, a
// folder's page and the practice it opens, the reload after practice, and the trainer
// folders, with and without their modules.
#include "quiz/ui/mistake_book_page.h"
#include "engine/command_registry.h"

#include "accounts/core/account_scope.h"
#include "engine/ui/area_registries.h"
#include "engine/ui/navigator.h"
#include "kit/core/kit_style.h"
#include "kit/kit_test_host.h"
#include "kit/ui/widget_style.h"
#include "quiz/core/mock_exam.h"
#include "quiz/core/quiz_db_fixture.h"
#include "quiz/core/quiz_service.h"
#include "seams/ui/trainer_mistake_seams.h"
#include "support/await_task.h"
#include "support/widget_input.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace hz::quiz {
namespace {

using hz::test::QuizDbFixture;

// Trainer modules with fixed wrong questions, registered as their areas would register them;
// practice pages are recorded and served plain.
class MistakeTrainers {
 public:
  // One practice request as a trainer's openPractice received it. The ids keep the order the book
  // passed, so a test can check the order as well as the content.
  struct Opened {
    QString module;
    QString title;
    std::vector<QString> ids;
  };
  // A key with an empty list still gets a folder entry in registry(), while a missing key gets
  // none. The tests use that difference to tell a trainer with nothing wrong from a trainer that
  // is not there.
  std::map<QString, std::vector<engine::ui::TrainerMistakeGroup>> groups;
  std::vector<Opened> opened;
  // Has to be set before a practice is opened: openPractice calls it unchecked, and an empty
  // std::function throws. The fixture's SetUp points it at the navigator.
  std::function<void(QWidget*)> push;
  // The look of a folder the book does not know, by module.
  std::map<QString, engine::ui::TrainerFolderEntry> looks;

  // The registry with a folder for every module that has groups.
  const engine::ui::TrainerFolderRegistry& registry() {
    // Starting from an empty registry keeps entries of an earlier call from piling up. The object
    // stays the same, so a page that holds its address from an earlier deps(true) sees the rebuilt
    // content.
    registry_ = {};
    for (const auto& [module, list] : groups) {
      engine::ui::TrainerFolderEntry entry = looks.count(module) ? looks.at(module) : engine::ui::TrainerFolderEntry{};
      // The list is copied into the closure, so a later change to `groups` shows only after
      // another registry() call. The coroutine reads the copy through the closure, which means the
      // entry has to outlive the task it returned.
      entry.wrongGroups = [list = list]() -> base::Task<std::vector<engine::ui::TrainerMistakeGroup>> { co_return list; };
      entry.openPractice = [this, module = module](QWidget*, QString title, std::vector<QString> ids) -> QWidget* {
        opened.push_back({module, title, ids});
        auto* page = new QWidget;
        push(page);
        return page;
      };
      registry_.add(module, std::move(entry));
    }
    return registry_;
  }

 private:
  engine::ui::TrainerFolderRegistry registry_;
};

// Drives the pages inside a real Navigator over a temporary bank. Players, trainer practices and
// toasts are replaced by recorders that are members here, so a test clicks a card and then reads
// what was asked for. Members are destroyed in reverse order, so the host goes before the bank and
// the command registry that its pages were given.
class MistakeBook : public ::testing::Test {
 protected:
  engine::CommandRegistry windowCommands;  // the window's registry, which the pages take
  void SetUp() override {
    QuizService::Options o;
    o.pushDelay = std::chrono::hours(1);  // no upload during a test
    quizzes = std::make_unique<QuizService>(scope, nullptr, o);
    // e1 below names this set, and its type makes it an exam paper. The other questions name
    // "map", for which no set is inserted, and they are expected in the mind map folder.
    AiCollection paper = QuizDbFixture::set(QStringLiteral("paper"));
    paper.type = kSetExamPaper;
    quizzes->insertCollection(paper);
    // Wrong answers, older first: m1 (内科学), m2 (外科学), e1 (exam), m3 (内科学).
    wrong(QuizDbFixture::question(QStringLiteral("m1"), QStringLiteral("map"), QStringLiteral("内科学")));
    wrong(QuizDbFixture::question(QStringLiteral("m2"), QStringLiteral("map"), QStringLiteral("外科学")));
    wrong(QuizDbFixture::question(QStringLiteral("e1"), QStringLiteral("paper"), kExamBookTitle));
    wrong(QuizDbFixture::question(QStringLiteral("m3"), QStringLiteral("map"), QStringLiteral("内科学")));
    nav = new engine::ui::Navigator(&host);
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(nav);
    // Set here because the navigator does not exist earlier. Trainer practices then land on the
    // same stack as player pages, so finishPractice can close either kind.
    trainers.push = [this](QWidget* page) { nav->push(page); };
  }
  // Writes the answer record directly instead of calling answerQuestion, which gives the test
  // control of its time. The times come out as 5010 for m1, 5020 for m2, 5030 for e1 and 5040 for
  // m3, so the newest-first order is fixed: m3 before m1, and 内科学 before 外科学.
  void wrong(const QuizQuestion& q) {
    quizzes->insertQuestion(q);
    at_ += 10;
    quizzes->insertUserRecord(QuizDbFixture::answer(QStringLiteral("r-") + q.id, q.id, false, at_));
  }
  // The question must already be in the bank, since the lookup result is dereferenced unchecked.
  // This answer goes in after the wrong one and takes the question out of the book at its next
  // load.
  void answerRightly(const QString& id) { quizzes->answerQuestion(*quizzes->db().getQuestion(id), QStringLiteral("A")); }

  // Everything here points back into the fixture, so separate calls share the same recorders. With
  // trainers, the call rebuilds the registry, so `groups` and `looks` have to be filled first;
  // without them the pointer is null and the trainer folders show as not connected.
  MistakeBookDeps deps(bool withTrainers = false) {
    MistakeBookDeps d;
    d.commands = &windowCommands;
    d.quizMistakes = [this] { return MistakeBookService::quizMistakesBySource(quizzes->db(), nullptr); };
    d.trainers = withTrainers ? &trainers.registry() : nullptr;
    // Pushes a blank page after recording the arguments, because the book reloads when the
    // practice page leaves the navigator. Without a page there would be nothing for finishPractice
    // to pop.
    d.openPlayer = [this](QWidget*, QuizPlayerArgs args) -> QWidget* {
      players.push_back(std::move(args));
      auto* page = new QWidget;
      nav->push(page);
      return page;
    };
    d.push = [this](QWidget*, QWidget* page) { nav->push(page); };
    d.toast = [this](const QString& text, kit::ToastKind) { toasts << text; };
    return d;
  }
  // Returns only after the first load has finished or the wait has run out, so callers can read
  // the folders at once. It uses EXPECT because ASSERT needs a function that returns void; the
  // page comes back even when the wait failed.
  MistakeBookPage* openBook(MistakeBookDeps d) {
    auto* book = new MistakeBookPage(std::move(d));
    nav->push(book);
    EXPECT_TRUE(hz::test::waitUntil([book] { return book->loadsFinished() == 1; }));
    return book;
  }
  // "title count subtitle" per shown folder.
  static QStringList rows(MistakeBookPage* book) {
    QStringList out;
    for (const MistakeFolder& f : *book->folders()) {
      QWidget* card = book->folderCard(f.title);
      out << QStringLiteral("%1 %2 %3").arg(f.title).arg(f.count()).arg(
                 card->findChild<QLabel*>(QStringLiteral("mistakeCardSubtitle"))->text());
    }
    return out;
  }
  // Null while something other than a folder's page is on top, which is why the tests wait for it
  // to become non-null after clicking a card.
  MistakeFolderPage* folderPage() { return qobject_cast<MistakeFolderPage*>(nav->top()); }
  // Closes the practice page on top and waits for the book's next load.
  void finishPractice(MistakeBookPage* book) {
    // Read before the pop so that a quick reload is not missed. The single pop removes the
    // practice page; the wait also demands the book on top, so the folder's page in between has to
    // leave by itself.
    const int loads = book->loadsFinished();
    nav->pop();
    ASSERT_TRUE(hz::test::waitUntil([&] { return book->loadsFinished() == loads + 1 && nav->top() == book; }));
  }

  QTemporaryDir dir;
  accounts::AccountScopedDb scope{nullptr, dir.path()};
  std::unique_ptr<QuizService> quizzes;
  kit::test::Host host{false, QSize(900, 800)};
  engine::ui::Navigator* nav = nullptr;
  MistakeTrainers trainers;
  std::vector<QuizPlayerArgs> players;
  QStringList toasts;
  qint64 at_ = 5000;
};

const QString kNoMistake = QStringLiteral(" · 暂无错题");
// Built from kNoMistake, so it must stay below it: within one file, such objects are initialised
// in the order they are written.
const QString kNoModule = kNoMistake + QStringLiteral("（该训练模块尚未接入）");

// Follows one book through its four loads: opening, two closed practices and F5. The total goes
// from 4 to 3 when m1 is answered, to 2 with e1, and to nothing once m2 and m3 are right.
TEST_F(MistakeBook, FoldersPracticeAndReloadAfterThePlayerCloses) {
  MistakeBookPage* book = openBook(deps());
  // Nine rows in a fixed order. Eight folders are listed even when empty; the exam folder appears
  // because e1 is wrong. m1, m2 and m3 make the 3 of the first row.
  EXPECT_EQ(rows(book), (QStringList{
                            QStringLiteral("导图出题 3 导图里生成的单选、多选与病例分析题"),
                            QStringLiteral("芮可问答小测 0 芮可回答后附带的 3 道小测") + kNoMistake,
                            QStringLiteral("研读空间测验 0 研读空间的工作室里生成的测验") + kNoMistake,
                            QStringLiteral("神经系统 0 神经系统学习 · 练一练") + kNoModule,
                            QStringLiteral("影像学图谱 0 看图识病答错的影像") + kNoModule,
                            QStringLiteral("病理学图谱 0 看图识病答错的病理图") + kNoModule,
                            QStringLiteral("心电图 0 看图识病答错的心电图") + kNoModule,
                            QStringLiteral("血气分析 0 血气与电解质紊乱专练") + kNoModule,
                            QStringLiteral("执医模考 1 执业医师模拟考试"),
                        }));
  EXPECT_EQ(book->summaryText(), QStringLiteral("共 4 道错题 · 答对后自动移出"));
  // The total is computed from the deps alone, without a page, and has to agree with the summary:
  // 3 from the mind maps and 1 from the exam.
  EXPECT_EQ(test::awaitTask(countAllMistakes(deps())), 4);

  // An empty folder does not open.
  hz::test::click(book->folderCard(QStringLiteral("芮可问答小测")));
  hz::test::click(book->folderCard(QStringLiteral("心电图")));
  EXPECT_EQ(nav->depth(), 1);

  // A folder's page lists its subjects, newest mistake first.
  hz::test::click(book->folderCard(QStringLiteral("导图出题")));
  ASSERT_TRUE(hz::test::waitUntil([&] { return folderPage() != nullptr; }));
  MistakeFolderPage* folder = folderPage();
  ASSERT_NE(folder->practiseAllButton(), nullptr);
  EXPECT_TRUE(static_cast<QPushButton*>(folder->practiseAllButton())->text().endsWith(QStringLiteral("全部重练（3 题）")));
  ASSERT_EQ(folder->folder().groups.size(), 2u);
  EXPECT_EQ(folder->folder().groups[0].title, QStringLiteral("内科学"));
  EXPECT_EQ(folder->folder().groups[1].title, QStringLiteral("外科学"));
  EXPECT_EQ(folder->groupCard(QStringLiteral("内科学"))->findChild<QLabel*>(QStringLiteral("mistakeCardSubtitle"))->text(),
            QStringLiteral("共 2 道错题"));

  hz::test::click(folder->groupCard(QStringLiteral("内科学")));
  ASSERT_EQ(players.size(), 1u);
  // Refers into the vector, so it must not be used after the next practice is recorded, when
  // push_back may move the elements.
  const QuizPlayerArgs& p = players[0];
  EXPECT_EQ(p.title, QStringLiteral("错题本 · 导图出题 · 内科学"));
  // Within a subject the newest mistake comes first too: m3 at 5040, then m1 at 5010.
  EXPECT_EQ(QuizDbFixture::idsOf(p.questions), (std::vector<QString>{QStringLiteral("m3"), QStringLiteral("m1")}));
  EXPECT_TRUE(p.workflowMode);
  EXPECT_FALSE(p.examMode);
  EXPECT_FALSE(p.readOnly);
  EXPECT_FALSE(p.freshStart);
  EXPECT_FALSE(p.collectionId.has_value());
  EXPECT_EQ(p.initialIndex, 0);
  EXPECT_EQ(p.examMinutes, 60);

  // Answered rightly in the player: gone once the player closes, back in the reloaded book.
  answerRightly(QStringLiteral("m1"));
  // The answer is stored before the practice closes, because the reload on closing is what reads
  // it.
  finishPractice(book);
  // On a QStringList, startsWith compares the whole first row, not a prefix of it. The count has
  // dropped from 3 to 2, with m2 and m3 left.
  EXPECT_TRUE(rows(book).startsWith(QStringLiteral("导图出题 2 导图里生成的单选、多选与病例分析题")));
  EXPECT_EQ(book->summaryText(), QStringLiteral("共 3 道错题 · 答对后自动移出"));

  // The exam folder's practice of everything; once right, the folder is no longer listed.
  hz::test::click(book->folderCard(QStringLiteral("执医模考")));
  ASSERT_TRUE(hz::test::waitUntil([&] { return folderPage() != nullptr; }));
  EXPECT_EQ(folderPage()->folder().groups[0].title, kExamBookTitle);
  hz::test::click(folderPage()->practiseAllButton());
  ASSERT_EQ(players.size(), 2u);
  EXPECT_EQ(players[1].title, QStringLiteral("错题本 · 执医模考"));
  EXPECT_EQ(QuizDbFixture::idsOf(players[1].questions), std::vector<QString>{QStringLiteral("e1")});
  answerRightly(QStringLiteral("e1"));
  finishPractice(book);
  // folderCard gives null for a folder that is not listed. Unlike the eight standing folders, the
  // exam folder disappears when its last mistake is answered.
  EXPECT_EQ(book->folderCard(QStringLiteral("执医模考")), nullptr);
  EXPECT_EQ(test::awaitTask(countAllMistakes(deps())), 2);

  // Everything answered rightly; F5 reads the bank again.
  answerRightly(QStringLiteral("m2"));
  // Answering does not reload an open book by itself here; the key press below causes the fourth
  // load.
  answerRightly(QStringLiteral("m3"));
  QTest::keyClick(book, Qt::Key_F5);
  ASSERT_TRUE(hz::test::waitUntil([&] { return book->loadsFinished() == 4; }));
  EXPECT_EQ(book->summaryText(), QStringLiteral("目前没有错题，继续保持！"));
  EXPECT_EQ(rows(book).size(), 8);
  EXPECT_TRUE(toasts.isEmpty());
}

// An empty folder's card is dimmed, but its title and subtitle read on the card: the badge and
// the chevron are faded, the texts take the caption colour.
TEST_F(MistakeBook, AnEmptyFoldersCardIsDimmedAndStillReads) {
  MistakeBookPage* book = openBook(deps());
  for (const bool dark : {false, true}) {
    host.setDark(dark);
    // Lets the events caused by the theme change reach the widgets before their palettes and
    // styles are read.
    QCoreApplication::processEvents();
    QWidget* card = book->folderCard(QStringLiteral("心电图"));
    ASSERT_TRUE(card);
    // Counts the widgets under the card whose own opacity effect is below 0.6. Each comparison
    // adds 0 or 1.
    int faded = 0;
    for (QWidget* w : card->findChildren<QWidget*>())
      if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect())) faded += effect->opacity() < 0.6;
    EXPECT_EQ(faded, 2) << "the badge and the chevron";
    const QColor fill = kit::styleFor(card).colors.card;
    for (const char* name : {"mistakeCardTitle", "mistakeCardSubtitle"}) {
      auto* label = card->findChild<QLabel*>(QString::fromLatin1(name));
      ASSERT_TRUE(label);
      // A graphics effect on a parent is applied to its children as well, so every ancestor is
      // checked up to the window. Only then is the palette colour the one that is really seen.
      for (const QWidget* w = label; w; w = w->parentWidget()) EXPECT_EQ(w->graphicsEffect(), nullptr) << name;
      // The caption colour may be translucent, so it is first mixed with the card's fill to get
      // the colour shown; the contrast is then measured between two solid colours.
      const QColor shown = kit::blendOver(label->palette().color(QPalette::WindowText), fill);
      EXPECT_GE(kit::contrastRatio(shown, fill), 4.5) << name << (dark ? " dark" : " light");
    }
  }
}

// The bar's tooltips name the keys their commands are bound to now: the defaults, the user's
// own once set, none once the user took the key away; the new key reloads the book.
TEST_F(MistakeBook, TheBarsTooltipsFollowTheBoundKeys) {
  MistakeBookPage* book = openBook(deps());
  auto* refresh = book->findChild<QPushButton*>(QStringLiteral("mistakeRefresh"));
  auto* back = book->findChild<QPushButton*>(QStringLiteral("mistakeBack"));
  ASSERT_TRUE(refresh && back);
  struct Case {
    const char* name;
    // A command missing from the map keeps its default key, while a command listed with no keys
    // loses it. That is why the last case names both commands and the second leaves Alt+Left in
    // place.
    QHash<QString, QList<QKeySequence>> custom;
    const char* refreshTip;
    const char* backTip;
  };
  const Case cases[] = {
      {"the defaults", {}, "刷新错题本 (F5)", "返回 (Alt+Left)"},
      {"the user's own", {{QStringLiteral("mistake_book_refresh"), {QKeySequence(Qt::CTRL | Qt::Key_R)}}},
       "刷新错题本 (Ctrl+R)", "返回 (Alt+Left)"},
      {"no key", {{QStringLiteral("mistake_book_refresh"), {}}, {QStringLiteral("mistake_book_back"), {}}}, "刷新错题本", "返回"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same page goes through all cases, and its tooltips are read right after the call with no
    // event processing in between, so they have to be updated synchronously.
    windowCommands.setCustomShortcuts(c.custom);
    EXPECT_EQ(refresh->toolTip(), QString::fromUtf8(c.refreshTip));
    EXPECT_EQ(back->toolTip(), QString::fromUtf8(c.backTip));
  }
  // The last case took the refresh key away, so it is bound again before the key press below can
  // reload anything.
  windowCommands.setCustomShortcuts({{QStringLiteral("mistake_book_refresh"), {QKeySequence(Qt::CTRL | Qt::Key_R)}}});
  const int loads = book->loadsFinished();
  book->setFocus();
  QTest::keyClick(book, Qt::Key_R, Qt::ControlModifier);
  EXPECT_TRUE(hz::test::waitUntil([&] { return book->loadsFinished() == loads + 1; }));
}

TEST_F(MistakeBook, WithoutThePlayerAPracticeSaysSoAndGoingBackReloads) {
  MistakeBookDeps d = deps();
  // Without a player the click shows a toast and the folder's page stays, leaving a depth of 2:
  // the book and that page. The later reload therefore comes from leaving the folder's page, not
  // from a practice closing.
  d.openPlayer = nullptr;
  MistakeBookPage* book = openBook(std::move(d));
  hz::test::click(book->folderCard(QStringLiteral("导图出题")));
  ASSERT_TRUE(hz::test::waitUntil([&] { return folderPage() != nullptr; }));
  hz::test::click(folderPage()->groupCard(QStringLiteral("外科学")));
  EXPECT_EQ(toasts, QStringList{QStringLiteral("「刷题」暂未开放，敬请期待")});
  EXPECT_NE(folderPage(), nullptr);
  EXPECT_EQ(nav->depth(), 2);
  // Going back (Alt+Left) from the folder's page reloads the book.
  QTest::keyClick(folderPage(), Qt::Key_Left, Qt::AltModifier);
  ASSERT_TRUE(hz::test::waitUntil([&] { return nav->top() == book && book->loadsFinished() == 2; }));
}

TEST_F(MistakeBook, AnUnreadableBankLeavesTheBookLoadingAndFailsTheTotal) {
  MistakeBookDeps d = deps();
  d.quizMistakes = []() -> base::Task<MistakesBySource> {
    throw std::runtime_error("database is locked");
    // Not reached, but it makes the lambda a coroutine. The exception is then carried by the task
    // to whoever awaits it, instead of being thrown at the call itself.
    co_return MistakesBySource{};
  };
  // openBook is not used because it expects a load to finish. The deps are copied into the page so
  // that the same failing ones can be given to countAllMistakes below.
  auto* book = new MistakeBookPage(d);
  nav->push(book);
  QCoreApplication::processEvents();
  EXPECT_FALSE(book->folders().has_value());
  EXPECT_EQ(book->loadsFinished(), 0);
  EXPECT_THROW(test::awaitTask(countAllMistakes(d)), std::runtime_error);
}

TEST_F(MistakeBook, TrainerFoldersGroupTheirModulesMistakes) {
  namespace TrainerModule = seams::trainer_modules;
  // Five inner groups become three shown ones: "acid_base" and "other" merge into 血气酸碱 with 2
  // mistakes, and the empty calcium_magnesium is dropped. The folder's total is 1 + 2 + 1 = 4.
  trainers.groups[TrainerModule::kBloodGas] = {{QStringLiteral("potassium"), {QStringLiteral("k1")}},
                                              {QStringLiteral("acid_base"), {QStringLiteral("a1")}},
                                              {QStringLiteral("other"), {QStringLiteral("o1")}},
                                              {QStringLiteral("water_sodium"), {QStringLiteral("w1")}},
                                              {QStringLiteral("calcium_magnesium"), {}}};
  // A group without a name is shown under the title 综合, which is checked further down.
  trainers.groups[TrainerModule::kNeuroLab] = {{QString(), {QStringLiteral("n1"), QStringLiteral("n2")}}};
  trainers.groups[TrainerModule::kHeartSound] = {{QStringLiteral("主动脉瓣区"), {QStringLiteral("h1")}}};
  trainers.groups[TrainerModule::kEcg] = {};
  MistakeBookPage* book = openBook(deps(true));
  const QStringList shown = rows(book);
  // The eight standing folders, the exam folder and heart sounds, which is listed because it has a
  // mistake.
  ASSERT_EQ(shown.size(), 10);
  EXPECT_EQ(shown[3], QStringLiteral("神经系统 2 神经系统学习 · 练一练"));
  EXPECT_EQ(shown[6], QStringLiteral("心电图 0 看图识病答错的心电图") + kNoMistake);  // there, but nothing wrong
  EXPECT_EQ(shown[7], QStringLiteral("血气分析 4 血气与电解质紊乱专练"));
  EXPECT_EQ(shown[8], QStringLiteral("执医模考 1 执业医师模拟考试"));
  EXPECT_EQ(shown[9], QStringLiteral("心音听诊 1 心音听诊专练"));  // listed after the always-shown folders
  // 4 questions from the bank, 4 from blood gas, 2 from the neuro lab and 1 from heart sounds.
  EXPECT_EQ(book->summaryText(), QStringLiteral("共 11 道错题 · 答对后自动移出"));

  hz::test::click(book->folderCard(QStringLiteral("血气分析")));
  ASSERT_TRUE(hz::test::waitUntil([&] { return folderPage() != nullptr; }));
  QStringList groups;
  for (const MistakeGroup& g : folderPage()->folder().groups) groups << QStringLiteral("%1 %2").arg(g.title).arg(g.count);
  EXPECT_EQ(groups, (QStringList{QStringLiteral("钾代谢紊乱 1"), QStringLiteral("血气酸碱 2"), QStringLiteral("水钠代谢 1")}));
  hz::test::click(folderPage()->groupCard(QStringLiteral("血气酸碱")));
  ASSERT_EQ(trainers.opened.size(), 1u);
  EXPECT_EQ(trainers.opened[0].module, TrainerModule::kBloodGas);
  EXPECT_EQ(trainers.opened[0].title, QStringLiteral("错题本 · 血气分析 · 血气酸碱"));
  // The merged group hands over the ids of both source groups, in the order in which the trainer
  // gave them.
  EXPECT_EQ(trainers.opened[0].ids, (std::vector<QString>{QStringLiteral("a1"), QStringLiteral("o1")}));
  finishPractice(book);

  hz::test::click(book->folderCard(QStringLiteral("神经系统")));
  ASSERT_TRUE(hz::test::waitUntil([&] { return folderPage() != nullptr; }));
  EXPECT_EQ(folderPage()->folder().groups[0].title, QStringLiteral("综合"));
  hz::test::click(folderPage()->practiseAllButton());
  ASSERT_EQ(trainers.opened.size(), 2u);
  EXPECT_EQ(trainers.opened[1].title, QStringLiteral("错题本 · 神经系统"));
  EXPECT_EQ(trainers.opened[1].ids, (std::vector<QString>{QStringLiteral("n1"), QStringLiteral("n2")}));
  // Trainer mistakes go back to their own module's openPractice; the quiz player is not involved.
  EXPECT_TRUE(players.empty());
}

// A folder a later trainer registers is listed from the window's registry, with the look its
// entry names, after the book's own folders; one with nothing wrong is left out unless it asks
// to be shown always.
TEST_F(MistakeBook, AFolderRegisteredByALaterTrainerIsListedFromTheRegistry) {
  namespace TrainerModule = seams::trainer_modules;
  trainers.groups[TrainerModule::kHeartSound] = {{QStringLiteral("主动脉瓣区"), {QStringLiteral("h1")}}};
  struct Later {
    QString module, title, subtitle;
    bool alwaysShow;
    std::vector<engine::ui::TrainerMistakeGroup> groups;
  };
  // The three cases that matter: mistakes without alwaysShow, alwaysShow without mistakes, and
  // neither. The first two are listed and the third is left out.
  const Later later[] = {
      {QStringLiteral("skin_recognition"), QStringLiteral("皮肤科图谱"), QStringLiteral("看图识病答错的皮损"), false,
       {{QStringLiteral("炎症性皮肤病"), {QStringLiteral("s1"), QStringLiteral("s2")}}}},
      {QStringLiteral("eye_recognition"), QStringLiteral("眼底图谱"), QStringLiteral("看图识病答错的眼底"), true, {}},
      {QStringLiteral("ear_recognition"), QStringLiteral("耳镜图谱"), QStringLiteral("看图识病答错的耳镜"), false, {}},
  };
  for (const Later& l : later) {
    engine::ui::TrainerFolderEntry look;
    look.title = l.title;
    look.subtitle = l.subtitle;
    look.icon = QStringLiteral("🔍");
    look.color = QColor(0x0E, 0x74, 0x90);
    look.alwaysShow = l.alwaysShow;
    trainers.looks[l.module] = look;
    // Stored even when empty, because registry() walks `groups` and would otherwise make no entry
    // for the module, whatever its look says.
    trainers.groups[l.module] = l.groups;
  }
  MistakeBookPage* book = openBook(deps(true));
  const QStringList shown = rows(book);
  // Ten as in the test above, plus the eye and skin folders.
  ASSERT_EQ(shown.size(), 12);
  EXPECT_EQ(shown[9], QStringLiteral("心音听诊 1 心音听诊专练"));
  // registry() walks a std::map, so modules are added in key order: eye_recognition comes before
  // skin_recognition although the list above starts with skin.
  EXPECT_EQ(shown[10], QStringLiteral("眼底图谱 0 看图识病答错的眼底") + kNoMistake);
  EXPECT_EQ(shown[11], QStringLiteral("皮肤科图谱 2 看图识病答错的皮损"));
  EXPECT_EQ(book->folderCard(QStringLiteral("耳镜图谱")), nullptr);
  // 4 from the bank, 1 heart sound and 2 skin mistakes. The new deps rebuild the registry in
  // place, the same object the open book was given.
  EXPECT_EQ(test::awaitTask(countAllMistakes(deps(true))), 7);

  hz::test::click(book->folderCard(QStringLiteral("皮肤科图谱")));
  ASSERT_TRUE(hz::test::waitUntil([&] { return folderPage() != nullptr; }));
  hz::test::click(folderPage()->groupCard(QStringLiteral("炎症性皮肤病")));
  ASSERT_EQ(trainers.opened.size(), 1u);
  EXPECT_EQ(trainers.opened[0].module, QStringLiteral("skin_recognition"));
  EXPECT_EQ(trainers.opened[0].title, QStringLiteral("错题本 · 皮肤科图谱 · 炎症性皮肤病"));
  EXPECT_EQ(trainers.opened[0].ids, (std::vector<QString>{QStringLiteral("s1"), QStringLiteral("s2")}));
}

}  // namespace
}  // namespace hz::quiz
