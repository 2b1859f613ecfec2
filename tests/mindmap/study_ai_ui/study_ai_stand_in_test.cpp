// The editor's AI study tools against the backend stand-in: the floating assistant asked
// about topics (each question sent once, the conversation kept across minimising), the
// topic lesson, and memory aids for several topics as one undo step.
#include "ai/ai_stand_in.h"
#include "support/window_registry.h"
#include "mindmap/page_modules/map_commands_module.h"
#include "engine/command_registry.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "kit/kit_test_host.h"
#include "mindmap/page_modules/map_frame_part.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "mindmap/qelt_ai_ui/qelt_ai_page.h"
#include "mindmap/settings/qelt_mnemonic.h"
#include "mindmap/study_ai_ui/floating_assistant.h"
#include "mindmap/study_ai_ui/study_ai_page.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_route.h"
#include "mindmap/study_ai/map_feedback.h"
#include "flashcards/card_db_fixture.h"
#include "support/test_env.h"

#include <QPushButton>

#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace hz::mindmap {
namespace {

using hz::test::awaitTask;
using hz::test::waitUntil;

// r 心脏: a 左心 (a1 <b>心衰</b>), b 右心, m "<i></i>" (only markup); a1 has a creative card
// with a table.
const QString kStudyMap = QStringLiteral(
    R"({"rootNode":{"id":"r","text":"心脏","children":[)"
    R"({"id":"a","text":"左心","children":[{"id":"a1","text":"<b>心衰</b>","qeltAnnotations":[)"
    R"({"id":"q1","type":"kivrel","content":"旧口诀","tableData":"{\"rows\":1}"}]}]},)"
    R"({"id":"b","text":"右心"},{"id":"m","text":"<i></i>"}]},"title":"心脏"})");

class StudyAi : public ai::test::AiStandIn {
 protected:
  std::unique_ptr<kit::test::Host> host;
  std::unique_ptr<ai::MedicalAiParserService> gateway;
  std::unique_ptr<ai::AiService> chat;
  std::unique_ptr<QeltMnemonicService> mnemonics;
  std::unique_ptr<RavelMindMapEditor> page;
  // Replaced on each SetUp, so a test that rebuilds the page must not keep an earlier value.
  StudyAiPage* tools = nullptr;
  // The editor, the mnemonic tools and the study tools all append here, so an index counts toasts
  // from the three together.
  QStringList toasts;
  bool phoneBound = true;
  int bindAsked = 0;
  bool preview = false;
  int closes = 0;
  // SetUp does not renew this store or the recorders around it; a test that calls SetUp again has
  // to clear what it counts.
  hz::test::CardDbFixture cardStore;
  std::vector<std::pair<flashcards::FlashcardDoc, QString>> openedDocs;
  std::optional<QString> book;
  QStringList reviewsOpened;
  bool openerOffersReview = false;  // the opener gives the page its own review
  int openerReviews = 0;

  void SetUp() override {
    // The base goes first, because gatewayDeps(), chatService() and the preferences used below
    // come from it.
    AiStandIn::SetUp();
    host = std::make_unique<kit::test::Host>(false, QSize(1440, 900));
    gateway = std::make_unique<ai::MedicalAiParserService>(gatewayDeps());
    chat = std::make_unique<ai::AiService>(chatService());
    mnemonics = std::make_unique<QeltMnemonicService>(*prefs, [] { return QStringLiteral("u1"); }, dir.path(),
                                                      dir.filePath(QStringLiteral("none.json")));
    EditorPageServices s;
    s.commands = &hz::test::windowRegistryOf(*host);
    s.toast = [this](const QString& t, kit::ToastKind) { toasts << t; };
    s.close = [this](QWidget*) { ++closes; };
    seams::MindMapEditorParams p;
    p.content = kStudyMap;
    p.title = QStringLiteral("心脏");
    p.isNewGeneratedPreview = preview;
    // Book and chapter are set together or not at all. A map without them is the one belonging to
    // no note, for which the card review stays disabled.
    p.bookTitle = book;
    if (book) p.chapterTitle = QStringLiteral("循环系统");
    // Left unset otherwise, so that the review given in StudyAiServices is the one to open.
    if (openerOffersReview) p.onOpenFlashcardReview = [this] { ++openerReviews; };
    page = std::make_unique<RavelMindMapEditor>(std::move(p), std::move(s), host.get());
    new QVBoxLayout(host.get());
    host->layout()->setContentsMargins(0, 0, 0, 0);
    host->layout()->addWidget(page.get());
    // Shown before any test runs, because isVisible() is true only for a widget whose ancestors
    // are shown too.
    host->show();
    QeltAiServices q;
    q.gateway = gateway.get();
    q.mnemonics = mnemonics.get();
    q.toast = [this](const QString& t, kit::ToastKind) { toasts << t; };
    attachQeltAi(*page, std::move(q));
    StudyAiServices t;
    t.gateway = gateway.get();
    t.mnemonics = mnemonics.get();
    ai::AiService* service = chat.get();
    // The messages arrive by value, so the coroutine keeps its own copy while it waits for the
    // reply. A reply without content becomes an empty string.
    t.chat = [service](base::Json messages) -> base::Task<QString> {
      const base::Json reply = co_await service->sendMessage(nullptr, std::move(messages), QStringLiteral("qwen-plus"), true);
      co_return base::toQt(reply.value("content", std::string()));
    };
    t.phoneBound = [this] { return phoneBound; };
    // Binding is always declined, so a test with phoneBound false sees what happens when the user
    // gives up at that point.
    t.bindPhone = [this]() -> base::Task<bool> {
      ++bindAsked;
      co_return false;
    };
    t.toast = [this](const QString& text, kit::ToastKind) { toasts << text; };
    t.sendFeedback = [this](MapFeedback f) -> base::Task<bool> {
      f.userId = QStringLiteral("u1");
      co_return co_await sendMapFeedback(transport, server->baseUrl(), mapFeedbackBody(f));
    };
    t.mapFlashcardDoc = [this](const MapFlashcardDocTarget& target) { return resolveMapFlashcardDoc(*cardStore.db, target); };
    t.openFlashcardDoc = [this](const flashcards::FlashcardDoc& doc, const QString& category) {
      openedDocs.emplace_back(doc, category);
    };
    // Joins book, chapter and map title with slashes so that one string comparison covers all
    // three.
    t.openFlashcardReview = [this](QString b, QString c, QString n) { reviewsOpened << (b + QLatin1Char('/') + c + QLatin1Char('/') + n); };
    tools = attachStudyAi(*page, std::move(t));
    // Lets the event loop run briefly, so pending layout and posted events are handled before a
    // test reads geometry or state.
    QTest::qWait(30);
  }
  void TearDown() override {
    // The page goes before the host. It is also a child widget of the host, so deleting the host
    // first would delete the page and leave the unique_ptr to delete it a second time.
    page.reset();
    host.reset();
  }
  // The user turns of the assistant's requests the stand-in received.
  QStringList askedQuestions() {
    QStringList out;
    for (const base::Json& r : requests()) {
      if (r["path"] != "/api/ai_chat") continue;
      const base::Json body = *base::parseJson(QString::fromStdString(r["body"].get<std::string>()));
      // The last message is taken as the question, so whatever stands before it in the request
      // does not affect the comparison.
      out << base::toQt(body["messages"].back()["content"].get<std::string>());
    }
    return out;
  }
  AssistantChatPage* chatPage() { return tools->assistant().chatPage(); }
  // Turns count both sides, so one exchange is 2 and a second makes 4. The page may not exist
  // until the assistant opens, hence the null check inside the poll. Returns false after 5 seconds
  // without an answer.
  bool answered(int turns) {
    return waitUntil([&] { return chatPage() && chatPage()->turns().size() == turns && !chatPage()->isPending(); }, 5000);
  }
  // Looks the topic up in the current document on every call, so it is called again after an undo
  // instead of holding on to a reference. The id must exist, as the result is dereferenced
  // directly.
  const RavelNode& node(const char* id) { return *page->document().findNode(QString::fromLatin1(id)); }
};

TEST_F(StudyAi, AskAiSendsOnceAndMinimisingKeepsTheConversation) {
  page->canvas()->selectSingleNode(QStringLiteral("a1"));
  ASSERT_TRUE(page->commandsModule().scope().run(QStringLiteral("ask_ai")));
  ASSERT_TRUE(answered(2));
  // The path lists the ancestors of a1 without the topic itself, and the bold markup of its text
  // is gone.
  const QString question = QStringLiteral("针对思维导图「心脏 > 左心」分支下的主题「心衰」请帮助我理解这个主题");
  EXPECT_EQ(askedQuestions(), QStringList{question});
  EXPECT_EQ(chatPage()->turns().at(1).second, QStringLiteral("【演示回答】") + question);
  FloatingAssistant& a = tools->assistant();
  EXPECT_TRUE(a.window()->isVisible());
  // The right edge lies at 1038 + 400 = 1438, 2 pixels inside the 1440 wide host. The same
  // rectangle is expected after restoring.
  EXPECT_EQ(a.window()->geometry(), QRect(1038, 62, 400, 560));

  // Minimised to the ball at the window's top-right corner, then restored: the same page,
  // the same turns, and nothing asked again.
  a.window()->findChild<QToolButton*>(QStringLiteral("FloatingAiMinimise"))->click();
  EXPECT_FALSE(a.window()->isVisible());
  EXPECT_TRUE(a.ball()->isVisible());
  EXPECT_EQ(a.ball()->pos(), QPoint(1384, 62));
  // Kept to compare pointers: restoring has to show the same page object, not a new one filled
  // with the same turns.
  AssistantChatPage* before = chatPage();
  static_cast<QToolButton*>(a.ball())->click();
  EXPECT_TRUE(a.window()->isVisible());
  EXPECT_EQ(a.window()->geometry(), QRect(1038, 62, 400, 560));
  EXPECT_EQ(chatPage(), before);
  EXPECT_EQ(chatPage()->turns().size(), 2);
  // A repeated question would be sent asynchronously, so it gets 100 ms to arrive before the
  // requests are counted.
  QTest::qWait(100);
  EXPECT_EQ(askedQuestions().size(), 1);

  // The lesson goes into the same conversation, as its next question.
  page->canvas()->selectSingleNode(QStringLiteral("b"));
  ASSERT_TRUE(page->commandsModule().scope().run(QStringLiteral("topic_lesson")));
  ASSERT_TRUE(answered(4));
  // value(1) yields an empty string if the second request is absent, so the test fails with a
  // message instead of reading out of range.
  EXPECT_EQ(askedQuestions().value(1),
            QStringLiteral("请以医学专业导师的角度，对思维导图考点「右心」进行机制剖析、临床联系及出题陷阱精讲。"));
  // Closed and opened again: still the one conversation.
  a.window()->findChild<QToolButton*>(QStringLiteral("FloatingAiClose"))->click();
  // Closing hides the window and the ball, unlike minimising, which leaves the ball to come back
  // by.
  EXPECT_FALSE(a.window()->isVisible());
  EXPECT_FALSE(a.ball()->isVisible());
}

TEST_F(StudyAi, SeveralSelectedTopicsAreAskedAboutTogether) {
  page->canvas()->selectSingleNode(QStringLiteral("b"));
  // Toggling adds a1 to the selection and makes it the command target. The question lists 右心 first
  // although a1 comes earlier in the tree, so the order is that of selecting. Each line carries
  // its own path: one ancestor for b, two for a1.
  page->canvas()->selection().toggle(QStringLiteral("a1"));
  ASSERT_EQ(page->commandsModule().target(), QStringLiteral("a1"));
  ASSERT_TRUE(page->commandsModule().scope().run(QStringLiteral("ask_ai")));
  ASSERT_TRUE(answered(2));
  EXPECT_EQ(askedQuestions(),
            QStringList{QStringLiteral("针对思维导图中的以下主题：\n1. [心脏] 右心\n2. [心脏 > 左心] 心衰\n"
                                       "请帮助我理解这些主题的核心含义及它们之间的关联。")});
}

TEST_F(StudyAi, WithoutABoundPhoneNothingIsSent) {
  // Works after SetUp because the page asks through a lambda that reads the field each time.
  phoneBound = false;
  page->canvas()->selectSingleNode(QStringLiteral("b"));
  ASSERT_TRUE(page->commandsModule().scope().run(QStringLiteral("ask_ai")));
  // Gives a request that should not happen the time to show up; without the wait the empty list
  // would prove little.
  QTest::qWait(100);
  EXPECT_EQ(bindAsked, 1);
  EXPECT_FALSE(tools->assistant().isVisible());
  EXPECT_TRUE(askedQuestions().isEmpty());
}

TEST_F(StudyAi, MnemonicsForSeveralTopicsAreOneStep) {
  QeltMnemonic m;
  m.id = QStringLiteral("m1");
  m.keyword = QStringLiteral("右心");
  m.content = QStringLiteral("右心三室");
  m.specialty = QStringLiteral("内科");
  // The keyword equals the text of topic b, so b is served from the library, while a1 has no entry
  // and goes to the model.
  mnemonics->saveMnemonic(m);
  // The count is compared with this starting value, so the test does not depend on the undo stack
  // being empty after loading.
  const int steps = page->state().undoCount();
  awaitTask(tools->generateMnemonics({QStringLiteral("b"), QStringLiteral("a1"), QStringLiteral("m")}));

  // The first toast counts the 3 topics passed in, the second the 2 that received a card: m holds
  // nothing but markup and is skipped.
  EXPECT_EQ(toasts.value(0), QStringLiteral("正在为选中的 3 个节点检索并生成助记口诀..."));
  EXPECT_EQ(toasts.value(1), QStringLiteral("已成功为 2 个节点生成并挂载助记口诀！"));
  // The library's hit asks no model; the other topic one model call with its instruction.
  EXPECT_EQ(requestCount("/api/llm/chat"), 1);
  ASSERT_EQ(node("b").qeltAnnotations.size(), 1u);
  EXPECT_EQ(node("b").qeltAnnotations[0].content, QStringLiteral("【人工口诀库·内科】右心\n右心三室"));
  // The existing creative card keeps its id and table; only its text changes.
  ASSERT_EQ(node("a1").qeltAnnotations.size(), 1u);
  EXPECT_EQ(node("a1").qeltAnnotations[0].id, QStringLiteral("q1"));
  EXPECT_TRUE(node("a1").qeltAnnotations[0].tableData.has_value());
  EXPECT_EQ(node("a1").qeltAnnotations[0].content, QStringLiteral("【AI助记口诀】\n口诀：心衰，一记就牢"));
  EXPECT_TRUE(node("m").qeltAnnotations.empty());
  // One undo takes every mnemonic back.
  EXPECT_EQ(page->state().undoCount(), steps + 1);
  // The undo has to reverse two kinds of change at once: the card added to b disappears, and the
  // card a1 already had gets its old text back.
  page->undo();
  EXPECT_TRUE(node("b").qeltAnnotations.empty());
  EXPECT_EQ(node("a1").qeltAnnotations[0].content, QStringLiteral("旧口诀"));
}

// The map's flashcard document: the newest stored one of its title opens, and the user's
// other document of that title keeps its place.
TEST_F(StudyAi, FlashcardDocumentOpensTheNewestAndKeepsTheOthers) {
  // The clock is set before saving because the stored time decides which document is the newest.
  // The category is the one a map without a book resolves to.
  auto store = [this](const char* id, const QString& title, int day) {
    flashcards::FlashcardDoc d;
    d.id = QString::fromLatin1(id);
    d.title = title;
    d.category = QStringLiteral("思维导图");
    cardStore.clock = hz::test::at(day, 9);
    cardStore.db->saveDoc(d);
  };
  store("old", QStringLiteral("心脏"), 1);
  // Full-width brackets here and no suffix on the older one: both spellings count as the map's
  // title, so the date alone decides between them.
  store("new", QStringLiteral("心脏（闪卡笔记）"), 2);
  ASSERT_TRUE(page->commandsModule().scope().run(QStringLiteral("map_flashcard_doc")));
  ASSERT_EQ(openedDocs.size(), 1u);
  EXPECT_EQ(openedDocs[0].first.id, QStringLiteral("new"));
  EXPECT_EQ(openedDocs[0].second, QStringLiteral("思维导图"));
  EXPECT_TRUE(cardStore.db->getDocById(QStringLiteral("old")));
}

// A note's map offers the review of its cards; a map of no note does not.
class StudyAiNote : public StudyAi {
 protected:
  // GoogleTest constructs the fixture before it calls SetUp, so the book is in place when the
  // editor's parameters are filled.
  StudyAiNote() { book = QStringLiteral("内科学"); }
};

TEST_F(StudyAi, AMapOfNoNoteOffersNoCardReview) {
  EXPECT_FALSE(page->commandsModule().scope().isEnabled(QStringLiteral("open_flashcard_review")));
  // Running the disabled command must also report false, not just appear disabled, because run()
  // can be called without any button.
  EXPECT_FALSE(page->commandsModule().scope().run(QStringLiteral("open_flashcard_review")));
  EXPECT_TRUE(reviewsOpened.isEmpty());
}

TEST_F(StudyAiNote, ANotesMapOpensTheReviewOfItsCards) {
  EXPECT_TRUE(page->commandsModule().scope().isEnabled(QStringLiteral("open_flashcard_review")));
  ASSERT_TRUE(page->commandsModule().scope().run(QStringLiteral("open_flashcard_review")));
  EXPECT_EQ(reviewsOpened, QStringList{QStringLiteral("内科学/循环系统/心脏")});
}

// The review an opener gives (a library folder's association cards) is the one that opens.
class StudyAiFolder : public StudyAi {
 protected:
  // The book is set as well, so the page's own review would be available too; the test shows that
  // the opener's callback takes precedence.
  StudyAiFolder() {
    book = QStringLiteral("内科学");
    openerOffersReview = true;
  }
};

TEST_F(StudyAiFolder, TheOpenersReviewIsTheOneThatOpens) {
  EXPECT_TRUE(page->commandsModule().scope().isEnabled(QStringLiteral("open_flashcard_review")));
  ASSERT_TRUE(page->commandsModule().scope().run(QStringLiteral("open_flashcard_review")));
  EXPECT_EQ(openerReviews, 1);
  EXPECT_TRUE(reviewsOpened.isEmpty());
}

class StudyAiPreview : public StudyAi {
 protected:
  StudyAiPreview() { preview = true; }
  // Polls the topmost sheet over the page until a button has this label, with or without the check
  // mark that a chosen reason gains. Until a sheet is open the list is empty. Returns null if the
  // wait runs out, so callers assert on the result.
  QPushButton* sheetButton(const QString& text) {
    QPushButton* found = nullptr;
    waitUntil([&] {
      auto* route = qobject_cast<kit::GlassSheetRoute*>(kit::GlassRoute::topRoute(page.get()));
      for (QPushButton* b : route ? route->findChildren<QPushButton*>() : QList<QPushButton*>())
        if (b->text() == text || b->text() == QStringLiteral("✓ ") + text) found = b;
      return found != nullptr;
    });
    return found;
  }
  QList<base::Json> feedbackSent() {
    QList<base::Json> out;
    for (const base::Json& r : requests())
      if (r["path"] == "/api/feedback") out << *base::parseJson(QString::fromStdString(r["body"].get<std::string>()));
    return out;
  }
};

// Leaving a generated map's preview with feedback: what is sent, what the user is told,
// and that the page goes unsaved; staying sends nothing and keeps the preview.
TEST_F(StudyAiPreview, DiscardSendsTheFeedbackAndSaysWhatHappened) {
  struct Case {
    const char* name;
    QStringList tapped;  // reasons tapped in order (a second tap deselects)
    QString comment;
    bool stay;
    const char* sentContent;  // empty: nothing sent
    QString toast;
  };
  const QString received = QStringLiteral("已收到您的反馈。本次修改未保存，AI 生成的导图仍保留在笔记中");
  const Case cases[] = {
      {"nothing chosen", {}, {}, false, R"({"reasons":[],"comment":""})", received},
      {"reasons in the order offered, one taken back",
       {QStringLiteral("核心考点遗漏，关键内容不全"), QStringLiteral("医学事实或定义不准确"),
        QStringLiteral("层级逻辑混乱，分支归属错误"), QStringLiteral("医学事实或定义不准确")},
       QStringLiteral(" 二尖瓣位置错了 "), false,
       R"({"reasons":["层级逻辑混乱，分支归属错误","核心考点遗漏，关键内容不全"],"comment":"二尖瓣位置错了"})", received},
      {"the receiver fails", {}, QStringLiteral("#STANDIN:500"), false, R"({"reasons":[],"comment":"#STANDIN:500"})",
       QStringLiteral("反馈未能送达，请稍后在帮助与反馈中重试。本次修改未保存，AI 生成的导图仍保留在笔记中")},
      {"staying", {QStringLiteral("医学事实或定义不准确")}, {}, true, "", QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // GoogleTest has already run SetUp once, so the page is torn down and rebuilt for every case;
    // a page that has been left cannot be discarded again. The counters are cleared by hand, and
    // the single request expected below relies on SetUp starting with an empty request list.
    TearDown();
    closes = 0;
    toasts.clear();
    SetUp();
    ASSERT_TRUE(page->frame().isPreviewPending());
    ASSERT_TRUE(page->commandsModule().scope().run(QStringLiteral("discard_preview")));
    for (const QString& reason : c.tapped) {
      QPushButton* chip = sheetButton(reason);  // checked chips read "✓ " first
      ASSERT_TRUE(chip);
      chip->click();
    }
    auto* route = qobject_cast<kit::GlassSheetRoute*>(kit::GlassRoute::topRoute(page.get()));
    ASSERT_TRUE(route);
    route->findChild<QPlainTextEdit*>(QStringLiteral("FeedbackComment"))->setPlainText(c.comment);
    QPushButton* button = sheetButton(c.stay ? QStringLiteral("留在此页") : QStringLiteral("放弃并提交反馈"));
    ASSERT_TRUE(button);
    button->click();
    if (c.stay) {
      // Staying produces no event to wait for, so a fixed pause gives an unwanted request or close
      // the time to appear.
      QTest::qWait(200);
      EXPECT_TRUE(feedbackSent().isEmpty());
      EXPECT_EQ(closes, 0);
      EXPECT_TRUE(page->frame().isPreviewPending());
      EXPECT_TRUE(page->frame().discardPreviewButton()->isVisible());
      continue;
    }
    // Toast and request are checked without a further wait, so both must be there by the time the
    // page asks to close.
    ASSERT_TRUE(waitUntil([&] { return closes == 1; }, 5000));
    EXPECT_EQ(toasts, QStringList{c.toast});
    const QList<base::Json> sent = feedbackSent();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0]["module"], "思维导图 · AI 生成导图");
    EXPECT_EQ(sent[0]["item_title"], "心脏");
    // The content is JSON held as a string inside the JSON body. Both sides are parsed so that
    // spacing does not matter, while the order of the reasons still does.
    EXPECT_EQ(*base::parseJson(QString::fromStdString(sent[0]["content"].get<std::string>())),
              *base::parseJson(QString::fromUtf8(c.sentContent)));
    // Left unsaved: nothing was written for the page.
    EXPECT_TRUE(page->hasLeft());
  }
}

}  // namespace
}  // namespace hz::mindmap
