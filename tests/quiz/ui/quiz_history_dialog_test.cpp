// The map's quiz history as a real glass dialog over a question bank: its cards and badges,
// header and footer, deleting a set for good, starting one in the player, and failures.
#include "quiz/ui/quiz_history_dialog.h"

#include "kit/ui/fit_text.h"
#include "base/await.h"
#include "quiz/core/quiz_service.h"
#include "quiz/ui/quiz_hub_world.h"
#include "review/core/study_sql.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

#include <map>

using namespace hz;
using namespace hz::quiz;
using test::QuizHubWorld;

namespace {

struct History {
  History(QuizHubWorld& w, const QString& node = QStringLiteral("心衰"), const QString& chapter = kDefaultChapter,
          const QString& book = QStringLiteral("内科"))
      : world(w) {
    QuizHistoryDialog::Deps d;
    d.quiz = w.quiz.get();
    // The cloud: an older copy of the bank when one was kept, merged as the service merges.
    d.mergeCloud = [this]() -> base::Task<bool> {
      ++merges;
      if (mergeDelayMs > 0) co_await base::sleepFor(std::chrono::milliseconds(mergeDelayMs));
      if (cloudCopy) world.quiz->db().mergeSnapshotBytes(*cloudCopy);
      co_return true;
    };
    d.openPlayer = [&w](QWidget* from, QuizPlayerArgs args) { return w.pages.openPlayer(from, std::move(args)); };
    d.toast = [&w](const QString& text, kit::ToastKind kind) { w.toast(text, kind); };
    dialog = showQuizHistoryDialog(&w.host, node, book, chapter, [this] { ++generateCalls; }, std::move(d));
    route = kit::GlassRoute::topRoute(&w.host);
    EXPECT_TRUE(kit::test::routeOpen(route));
    EXPECT_TRUE(waitLoaded());
  }
  ~History() {
    if (route) delete route.data();
  }

  // Presses the refresh button and waits for the load it starts.
  bool refreshed() {
    QSignalSpy loaded(dialog.data(), &QuizHistoryDialog::loaded);
    QTest::mouseClick(dialog->refreshButton(), Qt::LeftButton);
    return loaded.count() > 0 || loaded.wait(3000);
  }
  bool waitLoaded() {
    return test::waitUntil([this] { return dialog && !dialog->isLoading(); }, 3000);
  }
  // Name → badge and meta line of each card, and the names in list order.
  QStringList names() const {
    QStringList out;
    for (QWidget* c : dialog->cards()) out << c->findChild<kit::AdaptiveTitleText*>(QStringLiteral("historyName"))->text();
    return out;
  }
  QString part(const QString& name, const char* child) const {
    for (QWidget* c : dialog->cards())
      if (c->findChild<kit::AdaptiveTitleText*>(QStringLiteral("historyName"))->text() == name)
        return c->findChild<QLabel*>(QLatin1String(child))->text();
    return QStringLiteral("<no card>");
  }
  QWidget* card(const QString& name) const {
    for (QWidget* c : dialog->cards())
      if (c->findChild<kit::AdaptiveTitleText*>(QStringLiteral("historyName"))->text() == name) return c;
    return nullptr;
  }

  QuizHubWorld& world;
  QPointer<QuizHistoryDialog> dialog;
  QPointer<kit::GlassRoute> route;
  std::optional<QByteArray> cloudCopy;
  int merges = 0;
  int mergeDelayMs = 0;
  int generateCalls = 0;
};

void press(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

}  // namespace

TEST(QuizHistory, CardsShowTheKindCountAndTimeOfEachSet) {
  QuizHubWorld w;
  const qint64 may = QDateTime(QDate(2024, 5, 6), QTime(7, 8)).toMSecsSinceEpoch();
  struct Case {
    const char* name;
    std::optional<QString> prompt;
    const char* badge;
  };
  const Case cases[] = {
      {"心衰 (多选题)", std::nullopt, "多选题"},
      {"心衰 (病例分析题)", std::nullopt, "病例题"},
      {"心衰 (单选题)", std::nullopt, "单选题"},
      {"心衰 MuLtI choice", std::nullopt, "多选题"},
      {"心衰 练习", QStringLiteral("多选题(X型题)"), "多选题"},
      {"心衰 案例", std::nullopt, "病例题"},
      {"心衰 综合", QStringLiteral("按病例出题"), "病例题"},
      {"心衰 基础", QStringLiteral(""), "单选题"},
  };
  qint64 at = 0;
  for (const Case& c : cases) w.addSet(QString::fromUtf8(c.name), QString::fromUtf8(c.name), 2, ++at == 1 ? 0 : may + at, QStringLiteral("心衰"), c.prompt);
  History h(w);
  ASSERT_EQ(h.dialog->cards().size(), 8);
  for (const Case& c : cases)
    EXPECT_TRUE(h.part(QString::fromUtf8(c.name), "historyBadge").endsWith(QString::fromUtf8(c.badge))) << c.name;
  // Newest first; a set made at time 0 was made "刚刚".
  EXPECT_EQ(h.names().front(), QStringLiteral("心衰 基础"));
  EXPECT_EQ(h.names().back(), QStringLiteral("心衰 (多选题)"));
  EXPECT_EQ(h.part(QStringLiteral("心衰 (多选题)"), "historyMeta"), QStringLiteral("2 道试题 · 刚刚"));
  EXPECT_EQ(h.part(QStringLiteral("心衰 基础"), "historyMeta"), QStringLiteral("2 道试题 · 2024-05-06 07:08"));
  EXPECT_EQ(h.dialog->footer()->text(), QStringLiteral("共 8 组试卷 · 累计 16 道试题"));
  EXPECT_EQ(h.merges, 1);
}

TEST(QuizHistory, HeaderAndFooterFollowTheMapAndItsSets) {
  struct Case {
    const char* node;
    const char* chapter;
    const char* line;
    int cards;
    const char* footer;
  };
  const Case cases[] = {
      {"心衰", "默认章节", "所属导图：心衰", 2, "共 2 组试卷 · 累计 15 道试题"},
      {"", "默认章节", "所属导图：医学资料库", 3, "共 3 组试卷 · 累计 18 道试题"},  // every set of the bank
      {"", "资料研读", "所属研读空间：医学资料库", 3, "共 3 组试卷 · 累计 18 道试题"},
      {"肺炎", "默认章节", "所属导图：肺炎", 0, "暂无历史测验"},
  };
  for (const Case& c : cases) {
    QuizHubWorld w;
    w.addSet(QStringLiteral("a"), QStringLiteral("心衰 (单选题)"), 5);
    w.addSet(QStringLiteral("b"), QStringLiteral("心衰 (多选题)"), 10);
    w.addSet(QStringLiteral("c"), QStringLiteral("骨折 (单选题)"), 3, 1000, QStringLiteral("骨折"));
    // A map of another book: its sets are found by its title alone.
    History h(w, QString::fromUtf8(c.node), QString::fromUtf8(c.chapter), QStringLiteral("外科"));
    EXPECT_EQ(h.dialog->spaceLine()->text(), QString::fromUtf8(c.line)) << c.line;
    EXPECT_EQ(h.dialog->cards().size(), c.cards) << c.line;
    EXPECT_EQ(h.dialog->footer()->text(), QString::fromUtf8(c.footer)) << c.line;
    EXPECT_EQ(h.dialog->emptyView()->isVisible(), c.cards == 0) << c.line;
  }
}

TEST(QuizHistory, NewSetButtonsCloseTheDialogThenAskForANewSet) {
  for (const bool fromEmptyView : {true, false}) {
    QuizHubWorld w;
    History h(w, QStringLiteral("肺炎"));
    ASSERT_TRUE(h.dialog->emptyView()->isVisible());
    press(fromEmptyView ? h.dialog->emptyNewButton() : h.dialog->newButton());
    EXPECT_EQ(h.generateCalls, 1) << fromEmptyView;
    EXPECT_TRUE(h.route->isClosing()) << fromEmptyView;
    ASSERT_TRUE(test::waitUntil([&] { return !h.route; }, 3000)) << fromEmptyView;
    EXPECT_FALSE(h.dialog);
  }
}

TEST(QuizHistory, ADeletedSetIsGoneForGood) {
  QuizHubWorld w;
  w.addSet(QStringLiteral("a"), QStringLiteral("心衰 (单选题)"), 5);
  w.addSet(QStringLiteral("b"), QStringLiteral("心衰 (多选题)"), 10, 2000);
  History h(w);
  // The cloud still holds the bank as it was before the deletion.
  h.cloudCopy = w.quiz->db().exportBytes();
  ASSERT_EQ(h.names(), (QStringList{QStringLiteral("心衰 (多选题)"), QStringLiteral("心衰 (单选题)")}));

  auto askToDelete = [&]() -> kit::GlassRoute* {
    press(h.card(QStringLiteral("心衰 (多选题)"))->findChild<QToolButton*>(QStringLiteral("historyDelete")));
    kit::GlassRoute* confirm = kit::GlassRoute::topRoute(&w.host);
    EXPECT_NE(confirm, h.route.data());
    EXPECT_TRUE(kit::test::routeOpen(confirm));
    return confirm;
  };
  // Asked first; cancelling keeps everything.
  kit::GlassRoute* confirm = askToDelete();
  bool asked = false;
  for (QLabel* l : confirm->findChildren<QLabel*>())
    asked |= l->text() == QStringLiteral("确定要删除「心衰 (多选题)」及其中全部 10 道试题吗？此操作无法撤销。");
  EXPECT_TRUE(asked);
  ASSERT_TRUE(kit::test::pressAction(confirm, QStringLiteral("取消")));
  ASSERT_TRUE(test::waitUntil([&] { return kit::GlassRoute::topRoute(&w.host) == h.route.data(); }, 3000));
  EXPECT_EQ(h.dialog->cards().size(), 2);
  EXPECT_TRUE(w.players.empty());  // the delete button does not start the set

  // Confirmed: gone from the list and the bank; that reload does not merge the cloud.
  QSignalSpy reloaded(h.dialog.data(), &QuizHistoryDialog::loaded);
  ASSERT_TRUE(kit::test::pressAction(askToDelete(), QStringLiteral("删除")));
  ASSERT_TRUE(reloaded.wait(3000));
  EXPECT_EQ(h.names(), QStringList{QStringLiteral("心衰 (单选题)")});
  EXPECT_EQ(w.toasts.back().text, QStringLiteral("已删除该套题库"));
  EXPECT_EQ(w.toasts.back().kind, kit::ToastKind::Success);
  EXPECT_EQ(h.merges, 1);
  EXPECT_FALSE(w.quiz->db().getCollection(QStringLiteral("b")));
  EXPECT_TRUE(w.quiz->db().getQuestionsForCollection(QStringLiteral("b")).empty());
  EXPECT_EQ(h.dialog->footer()->text(), QStringLiteral("共 1 组试卷 · 累计 5 道试题"));

  // Refreshing merges the older cloud copy, and the set stays gone.
  ASSERT_TRUE(h.refreshed());
  EXPECT_EQ(h.merges, 2);
  EXPECT_EQ(h.names(), QStringList{QStringLiteral("心衰 (单选题)")});
  EXPECT_FALSE(w.quiz->db().getCollection(QStringLiteral("b")));
}

TEST(QuizHistory, StartingASetOpensItFreshInThePlayerAboveTheDialog) {
  QuizHubWorld w;
  const auto questions = w.addSet(QStringLiteral("a"), QStringLiteral("心衰 (单选题)"), 3);
  w.addSet(QStringLiteral("e"), QStringLiteral("心衰 (多选题)"), 2, 2000);
  History h(w);
  QSignalSpy reloaded(h.dialog.data(), &QuizHistoryDialog::loaded);

  // A tap anywhere on the card and the start bar do the same.
  QWidget* card = h.card(QStringLiteral("心衰 (单选题)"));
  QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 12));
  ASSERT_EQ(w.players.size(), 1u);
  const QuizPlayerArgs& a = w.players[0].args;
  EXPECT_EQ(w.players[0].from, h.dialog.data());
  EXPECT_EQ(a.questions, questions);
  EXPECT_EQ(a.title, QStringLiteral("心衰 (单选题)"));
  EXPECT_EQ(a.collectionId, QStringLiteral("a"));
  EXPECT_EQ(a.initialIndex, 0);
  EXPECT_TRUE(a.freshStart);
  EXPECT_FALSE(a.readOnly || a.examMode || a.workflowMode);
  EXPECT_FALSE(a.onAnswered || a.onSaved || a.onBusyChanged);
  // The dialog steps aside for the player and is back, unchanged, once the player is gone.
  EXPECT_FALSE(h.route->isVisible());
  delete w.players[0].page.data();
  QApplication::processEvents();
  EXPECT_TRUE(h.route->isVisible());
  EXPECT_EQ(reloaded.count(), 0);
  press(card->findChild<QPushButton*>(QStringLiteral("historyStart")));
  ASSERT_EQ(w.players.size(), 2u);
  EXPECT_EQ(w.players[1].args.collectionId, QStringLiteral("a"));
  delete w.players[1].page.data();

  // A set whose questions were all deleted says so and opens nothing.
  w.quiz->deleteQuestions({QStringLiteral("e-0"), QStringLiteral("e-1")});
  press(h.card(QStringLiteral("心衰 (多选题)"))->findChild<QPushButton*>(QStringLiteral("historyStart")));
  EXPECT_EQ(w.players.size(), 2u);
  ASSERT_EQ(w.toasts.size(), 1u);
  EXPECT_EQ(w.toasts[0].text, QStringLiteral("该题库暂无可作答试题"));
  EXPECT_EQ(w.toasts[0].kind, kit::ToastKind::Warning);
}

TEST(QuizHistory, ReadFailuresAreToldAndLeaveTheListAsItWas) {
  QuizHubWorld w;
  w.addSet(QStringLiteral("a"), QStringLiteral("心衰 (单选题)"), 3);
  History h(w);
  ASSERT_EQ(h.dialog->cards().size(), 1);

  // The set's questions cannot be read.
  review::execSql(w.quiz->db().handle(), "DROP TABLE questions");
  press(h.dialog->cards().at(0)->findChild<QPushButton*>(QStringLiteral("historyStart")));
  ASSERT_EQ(w.toasts.size(), 1u);
  EXPECT_TRUE(w.toasts[0].text.startsWith(QStringLiteral("打开题库失败: "))) << w.toasts[0].text.toStdString();
  EXPECT_GT(w.toasts[0].text.size(), QStringLiteral("打开题库失败: ").size());
  EXPECT_EQ(w.toasts[0].kind, kit::ToastKind::Error);
  EXPECT_TRUE(w.players.empty());

  // The sets cannot be listed.
  review::execSql(w.quiz->db().handle(), "DROP TABLE ai_collections");
  ASSERT_TRUE(h.refreshed());
  ASSERT_EQ(w.toasts.size(), 2u);
  EXPECT_TRUE(w.toasts[1].text.startsWith(QStringLiteral("加载题库失败: "))) << w.toasts[1].text.toStdString();
  EXPECT_EQ(w.toasts[1].kind, kit::ToastKind::Error);
  EXPECT_FALSE(h.dialog->isLoading());
  EXPECT_EQ(h.dialog->cards().size(), 1);
}

TEST(QuizHistory, ResultsAfterTheDialogClosedAreDropped) {
  QuizHubWorld w;
  w.addSet(QStringLiteral("a"), QStringLiteral("心衰 (单选题)"), 3);
  History h(w);
  // A refresh whose cloud merge is still running when the dialog is closed.
  h.mergeDelayMs = 300;
  review::execSql(w.quiz->db().handle(), "DROP TABLE ai_collections");
  press(h.dialog->refreshButton());
  press(h.dialog->closeButton());
  ASSERT_TRUE(test::waitUntil([&] { return !h.route; }, 3000));
  QTest::qWait(400);
  EXPECT_EQ(h.merges, 2);
  EXPECT_TRUE(w.toasts.empty());
}
