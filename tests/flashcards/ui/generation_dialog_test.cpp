// The "生成闪卡" dialog as a real glass dialog (what it answers for each way of closing it),
// and the generation run: AI cards shown for review with nothing stored, a failure told.
#include "flashcards/ui/generation_dialog.h"

#include "flashcards/ui/hub_world.h"
#include "kit/ui/glass_text_field.h"
#include "support/widget_input.h"

#include <QCheckBox>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace hz;
using namespace hz::flashcards;
using base::Json;
using kit::test::Running;
using test::HubWorld;

namespace {

// Call it after the coroutine that shows the dialog has been started. It waits up to three seconds
// for a route to appear on the host, then for it to open, and returns null if either fails, so
// callers assert on the result before using it.
FlashcardDialog* openDialog(QWidget* host) {
  kit::GlassRoute* route = nullptr;
  // The assignment inside the condition keeps the route that was found for the lines below.
  if (!test::waitUntil([&] { return (route = kit::GlassRoute::topRoute(host)) != nullptr; }, 3000)) return nullptr;
  if (!kit::test::routeOpen(route)) return nullptr;
  return route->findChild<FlashcardDialog*>();
}

}  // namespace

// Each case opens a new dialog on the same host, closes it in its own way and compares what the
// awaiting caller receives.
TEST(FlashcardGenerationDialog, AnswersForEachWayOfClosing) {
  kit::test::Host host;
  struct Case {
    const char* name;
    // Must end by closing the dialog, or the wait for the answer runs out.
    std::function<void(FlashcardDialog*, kit::GlassRoute*)> drive;
    // Holds the chosen way and the prompt; nullopt stands for a dialog left without starting.
    std::optional<FlashcardRequest> expected;
  };
  const Case cases[] = {
      {"start at once", [](FlashcardDialog*, kit::GlassRoute* r) { kit::test::pressAction(r, QStringLiteral("开始生成")); },
       FlashcardRequest{QStringLiteral("local"), QString()}},
      {"ai with a prompt",
       [](FlashcardDialog* d, kit::GlassRoute* r) {
         QTest::mouseClick(d->modeCard(QStringLiteral("ai")), Qt::LeftButton);
         test::typeText(d->promptField()->input(), QStringLiteral("侧重病因"));
         kit::test::pressAction(r, QStringLiteral("开始生成"));
       },
       FlashcardRequest{QStringLiteral("ai"), QStringLiteral("侧重病因")}},
      {"prompt typed, back to local",
       [](FlashcardDialog* d, kit::GlassRoute* r) {
         // Going back to the local way hides the prompt but does not discard it: the answer is
         // "local" together with the typed text.
         QTest::mouseClick(d->modeCard(QStringLiteral("ai")), Qt::LeftButton);
         test::typeText(d->promptField()->input(), QStringLiteral("侧重机制"));
         QTest::mouseClick(d->modeCard(QStringLiteral("local")), Qt::LeftButton);
         kit::test::pressAction(r, QStringLiteral("开始生成"));
       },
       FlashcardRequest{QStringLiteral("local"), QStringLiteral("侧重机制")}},
      {"cancelled", [](FlashcardDialog* d, kit::GlassRoute* r) {
         QTest::mouseClick(d->modeCard(QStringLiteral("ai")), Qt::LeftButton);
         kit::test::pressAction(r, QStringLiteral("取消"));
       },
       std::nullopt},
      {"tap outside", [](FlashcardDialog*, kit::GlassRoute* r) { r->barrierTapped(); }, std::nullopt},
  };
  for (const Case& c : cases) {
    // Starts the dialog's coroutine, which stays suspended until one of the buttons or the barrier
    // closes the dialog.
    Running<std::optional<FlashcardRequest>> run(showFlashcardDialog(&host));
    FlashcardDialog* dialog = openDialog(&host);
    ASSERT_NE(dialog, nullptr) << c.name;
    // Every opening starts in the local way, the model switch on, the field empty.
    EXPECT_EQ(dialog->mode(), QStringLiteral("local")) << c.name;
    EXPECT_FALSE(dialog->aiPart()->isVisible()) << c.name;
    EXPECT_TRUE(dialog->deepSeek()) << c.name;
    c.drive(dialog, kit::GlassRoute::topRoute(&host));
    ASSERT_TRUE(run.wait()) << c.name;
    EXPECT_EQ(run.result(), c.expected) << c.name;
    // The answer can arrive while the closed route is still on the host. Without this wait the
    // next case could pick up the old dialog instead of its own.
    ASSERT_TRUE(test::waitUntil([&] { return kit::GlassRoute::topRoute(&host) == nullptr; }, 3000));
  }
}

TEST(FlashcardGenerationDialog, TheAiPartShowsOnlyForTheAiAndKeepsItsState) {
  kit::test::Host host;
  Running<std::optional<FlashcardRequest>> run(showFlashcardDialog(&host));
  FlashcardDialog* d = openDialog(&host);
  ASSERT_NE(d, nullptr);
  QTest::mouseClick(d->modeCard(QStringLiteral("ai")), Qt::LeftButton);
  EXPECT_TRUE(d->aiPart()->isVisible());
  // Turns the model switch off, away from its starting state, so that finding it off after the
  // trip through the local way shows it was kept and not reset.
  QTest::mouseClick(d->deepSeekSwitch(), Qt::LeftButton);
  EXPECT_FALSE(d->deepSeek());
  QTest::mouseClick(d->modeCard(QStringLiteral("local")), Qt::LeftButton);
  EXPECT_FALSE(d->aiPart()->isVisible());
  QTest::mouseClick(d->modeCard(QStringLiteral("ai")), Qt::LeftButton);
  EXPECT_FALSE(d->deepSeek());
  // Closes the dialog so that the coroutine can finish before the test ends.
  kit::GlassRoute::topRoute(&host)->barrierTapped();
  ASSERT_TRUE(run.wait());
}

// Replaces the AI call with a canned reply per case and follows the run from dialog to preview or
// failure toast, with the store checked as empty each time.
TEST(FlashcardGenerationRun, AiCardsGoToThePreviewAndAFailureIsTold) {
  HubWorld w;
  const base::Timestamp now = base::Timestamp::fromLocal(2025, 3, 1, 9);
  struct Case {
    const char* name;
    // A function that makes the task, not a task itself, so the reply starts running only when the
    // generation asks for it.
    std::function<base::Task<QString>()> reply;
    QStringList toasts;
    QStringList previewed;  // questions handed to the preview
  };
  // The two empty outcomes differ: valid JSON that is not a list counts as a parsing failure,
  // while an empty list is a successful reply with nothing to show.
  const Case cases[] = {
      {"cards",
       []() -> base::Task<QString> {
         // Three entries give two cards: the third has no answer and is dropped, while the second
         // is kept although it repeats the id "1".
         co_return QStringLiteral(R"([{"id":"1","front":"心衰的定义？","back":"泵血不足","path_context":"心衰"},
                                      {"id":"1","front":"治疗？","back":"利尿"},
                                      {"id":"2","front":"无答案"}])");
       },
       {QStringLiteral("正在处理，请稍候...")},
       {QStringLiteral("心衰的定义？"), QStringLiteral("治疗？")}},
      {"network failure",
       []() -> base::Task<QString> {
         throw std::runtime_error("网络连接失败");
         // Never reached, but the co_return makes this lambda a coroutine, so the exception comes
         // out where the task is awaited and not from the plain call.
         co_return QString();
       },
       {QStringLiteral("正在处理，请稍候..."), QStringLiteral("AI生成失败: 网络连接失败")},
       {}},
      {"not a list",
       []() -> base::Task<QString> { co_return QStringLiteral(R"({"front":"x"})"); },
       {QStringLiteral("正在处理，请稍候..."), QStringLiteral("AI生成失败: 解析生成的闪卡失败，请重试")},
       {}},
      {"nothing usable",
       []() -> base::Task<QString> { co_return QStringLiteral("[]"); },
       {QStringLiteral("正在处理，请稍候..."), QStringLiteral("未找到可以生成闪卡的重点内容")},
       {}},
  };
  for (const Case& c : cases) {
    // The world is shared by all cases, so toasts of the previous one would otherwise be counted
    // here.
    w.toasts.clear();
    std::vector<RecallItem> previewed;
    QString sentPrompt, sentMap;
    bool progressShown = false;
    FlashcardGeneration g;
    // A fixed time lets the due time of the new cards be compared exactly.
    g.now = now;
    g.toast = [&w](const QString& text, kit::ToastKind) { w.toast(text); };
    g.openPreview = [&previewed](std::vector<RecallItem> cards) { previewed = std::move(cards); };
    // Refers to this round's locals, which are declared before the run and so outlive it.
    g.generateAi = [&, reply = c.reply](QString prompt, QString map) -> base::Task<QString> {
      sentPrompt = prompt;
      sentMap = map;
      // Looks for the progress dialog while the reply is still being made, the only moment it has
      // to be there; by the end of the run it is closing or gone.
      for (kit::GlassRoute* r : kit::GlassRoute::routesOf(&w.host))
        progressShown |= r->findChild<QWidget*>(QStringLiteral("flashcardProgress")) != nullptr;
      co_return co_await reply();
    };
    // Host and generation are passed as parameters and not captured: the lambda is a temporary
    // that dies with this statement, while the coroutine keeps its own copies of the parameters
    // across suspensions.
    Running<bool> run([](QWidget* host, FlashcardGeneration gen) -> base::Task<bool> {
      co_await runFlashcardGeneration(host, QStringLiteral("{\"text\":\"心衰\"}"), std::move(gen));
      co_return true;
    }(&w.host, g));
    FlashcardDialog* d = openDialog(&w.host);
    ASSERT_NE(d, nullptr) << c.name;
    QTest::mouseClick(d->modeCard(QStringLiteral("ai")), Qt::LeftButton);
    test::typeText(d->promptField()->input(), QStringLiteral("重点"));
    kit::test::pressAction(kit::GlassRoute::topRoute(&w.host), QStringLiteral("开始生成"));
    ASSERT_TRUE(run.wait(5000)) << c.name;

    EXPECT_TRUE(progressShown) << c.name;
    EXPECT_EQ(sentPrompt, QStringLiteral("重点"));
    EXPECT_EQ(sentMap, QStringLiteral("{\"text\":\"心衰\"}"));
    EXPECT_EQ(w.toasts, c.toasts) << c.name;
    QStringList questions;
    for (const RecallItem& r : previewed) questions << r.question;
    EXPECT_EQ(questions, c.previewed) << c.name;
    // Every card has an id of its own, not the generator's, and is due at once.
    if (previewed.size() == 2) {
      // Both entries came with the id "1". Kept as they were, they would be ticked together and
      // stored as one card.
      EXPECT_NE(previewed[0].id, previewed[1].id);
      EXPECT_NE(previewed[0].id, QStringLiteral("1"));
      EXPECT_EQ(previewed[0].nextReview, now);
      EXPECT_EQ(previewed[0].pathContext, QStringLiteral("心衰"));
    }
    // Nothing is stored before the preview's confirmation; the progress dialog is gone.
    EXPECT_EQ(w.cards->db().getTotalCardsCount(), 0) << c.name;
    // Also keeps the next case from finding a route that is still closing.
    ASSERT_TRUE(test::waitUntil([&] { return kit::GlassRoute::topRoute(&w.host) == nullptr; }, 3000)) << c.name;
  }
}

// Checks that the local way takes its cards from generateLocal and leaves the AI callback alone.
TEST(FlashcardGenerationRun, TheLocalWayUsesTheLocalRules) {
  HubWorld w;
  std::vector<RecallItem> previewed;
  int aiCalls = 0;
  FlashcardGeneration g;
  g.toast = [&w](const QString& text, kit::ToastKind) { w.toast(text); };
  g.openPreview = [&previewed](std::vector<RecallItem> cards) { previewed = std::move(cards); };
  // Returns a valid empty list, so a wrong call shows up in the counter and not as an exception.
  g.generateAi = [&aiCalls](QString, QString) -> base::Task<QString> {
    ++aiCalls;
    co_return QStringLiteral("[]");
  };
  // Unlike the AI callback, which returns text still to be parsed, this one returns parsed JSON
  // and takes no arguments, so the map handed to the run plays no part in its result.
  g.generateLocal = [] { return Json::parse(R"([{"id":"u1","front":"病因 是什么？","back":"感染","nextReviewTime":0}])"); };
  Running<bool> run([](QWidget* host, FlashcardGeneration gen) -> base::Task<bool> {
    co_await runFlashcardGeneration(host, QString(), std::move(gen));
    co_return true;
  }(&w.host, g));
  // No mode card is clicked, because the dialog opens in the local way.
  ASSERT_NE(openDialog(&w.host), nullptr);
  kit::test::pressAction(kit::GlassRoute::topRoute(&w.host), QStringLiteral("开始生成"));
  ASSERT_TRUE(run.wait(5000));
  EXPECT_EQ(aiCalls, 0);
  ASSERT_EQ(previewed.size(), 1u);
  EXPECT_EQ(previewed[0].answer, QStringLiteral("感染"));
  // Comparing the whole list also shows that no failure was told after the progress message.
  EXPECT_EQ(w.toasts, QStringList{QStringLiteral("正在处理，请稍候...")});
}
