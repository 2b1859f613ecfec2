// The flashcard pages as a window gets them: by name from the page table, the preview
// opener other areas call, and a generation run over the window's own AI gateway.
#include "flashcards/ui/flashcards_ui.h"

#include "ai/core/ai_area.h"
#include "ai/core/ai_gateway.h"
#include "engine/operation_registry.h"
#include "engine/ui/document_types.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "flashcards/core/flashcard_service.h"
#include "flashcards/core/flashcards_area.h"
#include "flashcards/ui/card_doc_editor_page.h"
#include "flashcards/ui/flashcard_hub.h"
#include "flashcards/ui/flashcard_preview.h"
#include "flashcards/ui/review_page.h"
#include "kit/kit_test_host.h"
#include "notes/notes_fixture.h"
#include "seams/core/not_available.h"
#include "seams/core/shell_pages.h"
#include "seams/ui/flashcard_preview_seam.h"

#include <QPushButton>
#include <QSignalSpy>

#include "support/await_task.h"

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::flashcards;
using base::Json;
using kit::test::Running;

namespace {

struct Window {
  Window() {
    fx.signIn();
    flashcards::registerCore(fx.engine());
    ai::registerCore(fx.engine());
    ui.setToastPresenter([this](const QString& text, kit::ToastKind) { toasts << text; });
    // The shell provides the window's document kinds before the areas register theirs.
    fx.engine().services().provide<engine::ui::DocumentTypeRegistry>(
        [](engine::Engine&) { return std::make_unique<engine::ui::DocumentTypeRegistry>(); });
    registerUi(fx.engine(), ui);
    nav = new engine::ui::Navigator(&host);
    nav->setGeometry(host.rect());
    nav->resetTo(new QWidget);
    nav->show();
  }
  FlashcardService& cards() { return fx.engine().get<FlashcardService>(); }

  test::NotesFixture fx;
  engine::ui::WindowUi ui{fx.engine()};
  kit::test::Host host{false, QSize(900, 700)};
  engine::ui::Navigator* nav = nullptr;
  QStringList toasts;
};

}  // namespace

TEST(FlashcardsUi, ThePagesOpenByNameAndThePreviewOpenerStoresWhatIsConfirmed) {
  Window w;
  ASSERT_TRUE(w.ui.hasPage(seams::pages::kFlashcardHub));
  ASSERT_TRUE(w.ui.hasPage(seams::pages::kFlashcardPreview));

  auto* hub = qobject_cast<FlashcardHubPage*>(w.ui.createPage(seams::pages::kFlashcardHub, Json::parse(R"({"category":"内科"})")).release());
  ASSERT_NE(hub, nullptr);
  QSignalSpy loaded(hub, &FlashcardHubPage::loaded);
  w.nav->push(hub);
  ASSERT_TRUE(loaded.wait(5000));
  EXPECT_EQ(hub->title(), QStringLiteral("内科 · 闪卡管理"));
  // A new document opens in the card-document editor over the hub; leaving it untouched
  // stores nothing.
  ASSERT_TRUE(w.ui.hasPage(seams::pages::kFlashcardDocEditor));
  hub->createNewDoc();
  ASSERT_NE(qobject_cast<CardDocEditorPage*>(w.nav->top()), nullptr);
  EXPECT_TRUE(w.toasts.isEmpty());
  w.nav->pop();
  ASSERT_TRUE(test::waitUntil([&] { return w.nav->top() == hub; }));
  EXPECT_TRUE(w.cards().db().getAllDocs().empty());

  // The table editor's road: cards as maps, the preview over the caller, stored on confirm.
  auto* opener = w.fx.engine().find<seams::FlashcardPreviewSeam>();
  ASSERT_NE(opener, nullptr);
  const Json cards = Json::parse(R"([{"id":"t1","front":"甲的特点","back":"乙"},{"id":"t2","front":"丙的特点","back":"丁"}])");
  Running<bool> run([](seams::FlashcardPreviewSeam* o, QWidget* context, Json list) -> base::Task<bool> {
    co_await o->showFlashcardPreview(context, std::move(list), QStringLiteral("内科"), QStringLiteral("心衰表格"));
    co_return true;
  }(opener, hub, cards));
  auto* preview = qobject_cast<FlashcardPreviewPage*>(w.nav->top());
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->cardCount(), 2);
  EXPECT_FALSE(run.done());
  QTest::mouseClick(preview->saveButton(), Qt::LeftButton);
  ASSERT_TRUE(run.wait());
  EXPECT_EQ(w.nav->top(), hub);
  EXPECT_EQ(w.toasts.back(), QStringLiteral("已将 2 张卡片加入复习库"));
  const auto stored = w.cards().db().getCardsByIds({QStringLiteral("t1"), QStringLiteral("t2")});
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].nodeTitle, QStringLiteral("心衰表格"));
  EXPECT_TRUE(stored[0].inReview);
}

TEST(FlashcardsUi, AGenerationThroughTheGatewayTellsItsFailureAndStoresNothing) {
  Window w;
  // No AI data consent on this account: the gateway refuses before anything is sent.
  Running<bool> run([](QWidget* context, FlashcardGeneration g) -> base::Task<bool> {
    co_await runFlashcardGeneration(context, QStringLiteral("{\"text\":\"心衰\"}"), std::move(g));
    co_return true;
  }(w.nav->top(), flashcardGenerationFor(w.fx.engine(), w.ui, w.nav->top(), QStringLiteral("内科"), QStringLiteral("心衰"))));
  kit::GlassRoute* dialog = nullptr;
  ASSERT_TRUE(test::waitUntil([&] { return (dialog = kit::GlassRoute::topRoute(&w.host)) != nullptr; }));
  ASSERT_TRUE(kit::test::routeOpen(dialog));
  QTest::mouseClick(dialog->findChild<FlashcardDialog*>()->modeCard(QStringLiteral("ai")), Qt::LeftButton);
  ASSERT_TRUE(kit::test::pressAction(dialog, QStringLiteral("开始生成")));
  ASSERT_TRUE(run.wait(10000));
  EXPECT_EQ(w.toasts, (QStringList{QStringLiteral("正在处理，请稍候..."),
                                   QStringLiteral("AI生成失败: ") + ai::MedicalAiParserService::consentMissingText()}));
  EXPECT_EQ(w.nav->depth(), 1);
  EXPECT_EQ(w.cards().db().getTotalCardsCount(), 0);
}

// What the card area registers for others to open: the card review a note opens as, with the
// note's address, on the navigator of the page it is opened from; and the toolbox's module.
TEST(FlashcardsUi, ItRegistersTheNoteReviewKindAndTheMedicalEnglishModule) {
  Window w;
  std::vector<Json> asked;
  w.ui.registerPage(seams::pages::kFlashcardReview, [&asked](engine::Engine&, engine::ui::WindowUi&, const Json& args) -> std::unique_ptr<QWidget> {
    asked.push_back(args);
    return std::make_unique<QWidget>();
  });
  const auto& types = w.fx.engine().get<engine::ui::DocumentTypeRegistry>();
  const engine::ui::NoteOpener* open = types.noteOpener(engine::ui::note_kinds::kFlashcardReview);
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(types.noteOpener(engine::ui::note_kinds::kQuizPlayer), nullptr);
  engine::ui::NoteOpenRequest r;
  r.bookTitle = QStringLiteral("药理");
  r.nodeTitle = QStringLiteral("强心药");
  r.from = w.nav->top();
  QWidget* below = w.nav->top();
  ASSERT_TRUE((*open)(r));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], (Json{{"bookTitle", "药理"}, {"chapterTitle", ""}, {"nodeTitle", "强心药"}, {"reviewAhead", false}}));
  EXPECT_NE(w.nav->top(), below) << "the review is pushed where the note was opened";

  const engine::ui::ToolboxModuleEntry* module = w.ui.registries().toolboxModules.find(QStringLiteral("medical_english"));
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->pageName, seams::pages::kFlashcardHub);
  EXPECT_EQ(module->args, (Json{{"category", "医学专业英语"}}));
}

// The window's card review takes the day's queue from "flashcards.dueCards": a card an
// automation added through "flashcards.addCard" is the one it shows.
TEST(FlashcardsUi, TheDaysReviewShowsWhatTheCardOperationsHold) {
  Window w;
  auto& ops = w.fx.engine().get<engine::OperationRegistry>();
  const Json added = test::awaitTask(
      ops.call(QStringLiteral("flashcards.addCard"), Json{{"question", "心衰的诱因?"}, {"answer", "感染"}, {"bookTitle", "内科"}}));
  std::unique_ptr<QWidget> page(w.ui.createPage(seams::pages::kFlashcardReview, Json::object()));
  auto* review = qobject_cast<ReviewPage*>(page.get());
  ASSERT_NE(review, nullptr);
  ASSERT_TRUE(test::waitUntil([&] { return !review->isLoading(); }));
  ASSERT_EQ(review->queue().size(), 1u);
  EXPECT_EQ(review->queue()[0].id, hz::base::toQt(added.at("id").get<std::string>()));
  EXPECT_EQ(review->queue()[0].question, QStringLiteral("心衰的诱因?"));
  EXPECT_EQ(review->queue()[0].bookTitle, QStringLiteral("内科"));
}
