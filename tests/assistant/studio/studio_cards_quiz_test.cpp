// The studio's flashcard and quiz runs against the AI stand-in, with the account's real card
// store, quiz bank and note store: what reaches each store and the study space, a second run
// of the same set, refused consent and failing replies.
#include "accounts/core/account_scope.h"
#include "ai/ai_stand_in.h"
#include "ai/core/ai_chat_service.h"
#include "ai/core/ai_gateway.h"
#include "ai/core/chat_history_service.h"
#include "base/async_scope.h"
#include "base/await.h"
#include "support/await_task.h"
#include "assistant/chat/assistant_chat.h"
#include "assistant/memory_notebook_store.h"
#include "assistant/studio/studio_cards_quiz.h"
#include "flashcards/core/flashcard_service.h"
#include "notes/core/storage_service.h"
#include "notes/notes_fixture.h"
#include "quiz/core/quiz_service.h"

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::assistant;
using base::Json;
using hz::test::awaitTask;

namespace {

// Runs StudioCardsQuiz through its dependency callbacks and then reads the results back from the
// stores it wrote to. The fixture builds the services over one signed-in notes engine and one
// in-memory notebook store, and deps() ties them to a runner. The callbacks read fixture members
// when they are called, so a test can change the material, the consent answer or the clock between
// two runs of the same runner. awaitTask drives each coroutine to its end before the assertions
// start. The text tests need no fixture, as they call static functions of StudioCardsQuiz.
QString mirrorText(const Json& value) { return value.is_string() ? base::toQt(value.get<std::string>()) : QString(); }

// The title doubles as the id, so two sources of one notebook need different titles to be told
// apart.
NotebookSourceItem studioSource(const QString& title) {
  NotebookSourceItem s;
  s.id = title;
  s.title = title;
  return s;
}

// The base class supplies the server, the transport and the temporary folder, and this class owns
// the services on top. They hold plain pointers and references to one another, so the order of
// building and dropping them matters.
class StudioCardsQuizRuns : public ai::test::AiStandIn {
 protected:
  // The base goes first because the gateway deps and the base URLs used below come from the server
  // it starts. The sign-in comes before the account scope is fetched.
  void SetUp() override {
    AiStandIn::SetUp();
    notesApp = std::make_unique<hz::test::NotesFixture>();
    notesApp->signIn();
    // This is a reference into the notes engine, not a copy. The card and quiz services are built
    // on it, which is why TearDown drops them before notesApp.
    auto& scope = notesApp->engine().get<accounts::AccountScopedDb>();
    cards = std::make_unique<flashcards::FlashcardService>(notesApp->prefs(), scope, nullptr, &notesApp->store());
    bank = std::make_unique<quiz::QuizService>(scope, nullptr);
    ai::AiGatewayDeps g = gatewayDeps();
    // The limit is set on a local copy of the deps before the parser is built from it, so it
    // applies to this parser's calls.
    g.limits.llmTimeoutMs = 5000;
    parser = std::make_unique<ai::MedicalAiParserService>(g);
    // add returns a reference to the stored notebook, so the assignment below changes the store
    // itself. These two sources are what the link's sourceCount of 2 refers to later.
    Notebook& space = store.add(QStringLiteral("nb1"), QStringLiteral("心内科"));
    space.sources = {studioSource(QStringLiteral("心衰.pdf")), studioSource(QStringLiteral("房颤.pdf"))};

    // The chat writes the quiz link, as on the page.
    ai::AiService::Deps a;
    a.transport = &transport;
    a.baseUrl = server->baseUrl();
    aiService = std::make_unique<ai::AiService>(a);
    ai::ChatHistoryService::Deps h;
    h.transport = &transport;
    h.baseUrl = server->baseUrl();
    historyService = std::make_unique<ai::ChatHistoryService>(h);
    AssistantChat::Deps c;
    // The chat gets plain pointers and owns none of these three. It also shares the notebook store
    // with the runner, so a link the chat writes shows up in space().
    c.ai = aiService.get();
    c.history = historyService.get();
    c.notebooks = &store;
    // The time is read at each call instead of being fixed here, so moving clock forward in a test
    // also moves it for the chat.
    c.nowMs = [this] { return clock; };
    chat = std::make_unique<AssistantChat>(c);
    chat->setActiveNotebook(store.notebooks[0]);
  }
  // The chat goes first since it points at the AI and history services. Cards and bank go next,
  // because they use the account scope, preferences and note store of notesApp. The other services
  // follow when the fixture's members are destroyed.
  void TearDown() override {
    chat.reset();
    cards.reset();
    bank.reset();
    notesApp.reset();
  }

  // Gives a fresh set of callbacks bound to this fixture, with borrowed pointers, so a runner made
  // from it must end before TearDown. Tests may replace single entries of the returned value, as
  // the cloud note and busy run tests do.
  StudioCardsQuizDeps deps() {
    StudioCardsQuizDeps d;
    d.notebooks = &store;
    d.notes = &notesApp->store();
    d.cards = cards.get();
    d.quizBank = bank.get();
    // The label is recorded before the answer is given, so asked also counts refusals. This is a
    // coroutine lambda: its captured pointer lives in the closure and not in the coroutine frame,
    // so the stored function must outlive the task.
    d.askConsent = [this](QString feature) -> base::Task<bool> {
      asked << feature;
      co_return agree;
    };
    // The counter shows whether a run got past consent. The material is read when the task runs,
    // so a test sets it just before starting a run.
    d.prepareMaterial = [this](Notebook space) -> base::Task<QString> {
      ++prepared;
      EXPECT_EQ(space.id, QStringLiteral("nb1"));
      co_return material;
    };
    d.callAi = [this](QString prompt, QString system) { return parser->callAi(prompt, system); };
    d.generateQuiz = [this](QString node, QString content, int count) {
      return parser->generateQuizQuestions(std::move(node), std::move(content), count);
    };
    // Quiz links take the chat's path, so these tests also cover how the chat adds a link or
    // refreshes an existing one.
    d.saveQuizLink = [this](Json questions, QString chapter, QString id, QString node, QString book) {
      return chat->saveOrUpdateQuizHyperlink(std::move(questions), std::move(chapter), std::move(id), std::move(node),
                                             std::move(book));
    };
    d.nowMs = [this] { return clock; };
    return d;
  }
  // Returns a copy, so a value taken before a run does not show what that run wrote; call it again
  // afterwards. It dereferences the lookup directly and relies on nb1 being present from SetUp.
  Notebook space() { return *store.find(QStringLiteral("nb1")); }
  // The result is empty when the store has no such note, so callers assert on it before reading a
  // field.
  std::optional<Json> note(const QString& book, const QString& chapter, const QString& node) {
    return awaitTask(notesApp->store().loadContent(book, chapter, node));
  }

  std::unique_ptr<hz::test::NotesFixture> notesApp;
  std::unique_ptr<flashcards::FlashcardService> cards;
  std::unique_ptr<quiz::QuizService> bank;
  std::unique_ptr<ai::MedicalAiParserService> parser;
  std::unique_ptr<ai::AiService> aiService;
  std::unique_ptr<ai::ChatHistoryService> historyService;
  std::unique_ptr<AssistantChat> chat;
  assistant::test::MemoryNotebookStore store{dir.path()};
  // The header line yields no card. The two lines below it yield one each, which is where the 2 in
  // the first test's message and title comes from.
  QString material = QStringLiteral("=== 资料：心衰.pdf ===\n心衰分级\n利尿剂\n");
  bool agree = true;
  int prepared = 0;
  QStringList asked;
  // A fixed start time makes ids predictable: the first card document becomes doc_1717200000000.
  qint64 clock = 1'717'200'000'000;
};

}  // namespace

TEST_F(StudioCardsQuizRuns, FlashcardsReachTheCardStoreTheNotesAndTheSpace) {
  // The subject's note already holds other parts and an older card: they stay, its state carries over.
  notes::NotePatch older;
  older.vok = Json("旧笔记");
  // The front equals the one generated from the first material line, so that card matches this one
  // instead of being added. The note therefore ends with 2 cards, not 3, and the matched card
  // keeps its id and its 3 repetitions.
  older.flashcards = Json(R"([{"id":"c-old","front":"心衰分级的要点是什么？","back":"旧","repetitions":3}])");
  awaitTask(notesApp->store().mergeSaveContent(QStringLiteral("心内科"), QStringLiteral("默认章节"),
                                               QStringLiteral("心衰"), older));
  StudioCardsQuiz runs(deps());
  StudioRunOutcome out = awaitTask(runs.generateFlashcards(space(), QStringLiteral("心衰"), QStringLiteral("心内科")));
  ASSERT_EQ(out.kind, StudioToastKind::success) << out.message.toStdString();
  EXPECT_EQ(out.message, QStringLiteral("✅ 已生成 2 张闪卡，已同步至「心内科」闪卡空间与右下角超链接！"));
  // Comparing the whole list checks both the label and that consent was asked exactly once.
  EXPECT_EQ(asked, QStringList{QStringLiteral("使用芮可生成记忆闪卡")});
  EXPECT_TRUE(runs.runningLabel().isEmpty());

  // The card store: one document under the subject with its parsed cards.
  const std::vector<flashcards::FlashcardDoc> docs = cards->db().getAllDocs(QStringLiteral("心内科"));
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0].id, QStringLiteral("doc_%1").arg(clock));
  EXPECT_EQ(docs[0].title, QStringLiteral("心衰"));
  // The document text has one line per card, front and back parted by " == ", with no line break
  // at the end. The second run therefore has to put a break before the lines it appends.
  EXPECT_EQ(docs[0].content, QStringLiteral("心衰分级的要点是什么？ == 心衰分级的要点\n利尿剂的要点是什么？ == 利尿剂的要点"));
  EXPECT_EQ(docs[0].cardCount, 2);
  const std::vector<review::RecallItem> stored = cards->db().getCardsByDocId(docs[0].id);
  ASSERT_EQ(stored.size(), 2u);
  for (const review::RecallItem& c : stored) {
    EXPECT_EQ(c.bookTitle, QStringLiteral("心内科"));
    EXPECT_EQ(c.nodeTitle, QStringLiteral("心衰"));
    EXPECT_EQ(c.docTitle, QStringLiteral("心衰"));
  }

  // The mirror note under "闪卡笔记" and the subject's note.
  const auto mirror = note(QStringLiteral("闪卡笔记"), QStringLiteral("心内科"), QStringLiteral("心衰"));
  ASSERT_TRUE(mirror);
  EXPECT_EQ(mirrorText((*mirror)["ravel"]), docs[0].content);
  // The cards are stored as JSON text inside a string field, so the string is taken out first and
  // then parsed. mirrorText gives an empty string if the field is not a string.
  EXPECT_EQ(Json::parse(mirrorText((*mirror)["flashcards"]).toStdString()).size(), 2u);
  const auto subjectNote = note(QStringLiteral("心内科"), QStringLiteral("默认章节"), QStringLiteral("心衰"));
  ASSERT_TRUE(subjectNote);
  EXPECT_EQ((*subjectNote)["vok"], "旧笔记");
  const Json merged = Json::parse(mirrorText((*subjectNote)["flashcards"]).toStdString());
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged[0]["id"], "c-old");
  EXPECT_EQ(merged[0]["repetitions"], 3);

  // The link in the space.
  const Notebook after = space();
  ASSERT_EQ(after.artifacts.size(), 1u);
  // This refers into the local copy called after, which later runs do not touch. That is why the
  // link can still be compared by id once the second run has changed the store.
  const NotebookStudioArtifact& link = after.artifacts[0];
  EXPECT_EQ(link.type, QStringLiteral("flashcard"));
  EXPECT_EQ(link.title, QStringLiteral("心内科 · 心衰 (2张)"));
  // The link finds its card document through refId, so the two ids have to agree.
  EXPECT_EQ(link.refId, docs[0].id);
  EXPECT_EQ(link.chapterTitle, QStringLiteral("默认章节"));
  EXPECT_EQ(link.sourceCount, 2);
  EXPECT_TRUE(link.isUnread);
  ASSERT_TRUE(out.artifact);
  EXPECT_EQ(*out.artifact, link);

  // A second run of the same set appends to the document and refreshes the same link.
  material = QStringLiteral("β受体阻滞剂\n");
  // A new document made now would get a different id from the clock. The unchanged id checked
  // below thus proves that the run reused the existing document.
  clock += 60'000;
  out = awaitTask(runs.generateFlashcards(space(), QStringLiteral("心衰"), QStringLiteral("心内科")));
  ASSERT_EQ(out.kind, StudioToastKind::success) << out.message.toStdString();
  // generated counts this run alone, which is 1, while the link's title counts the whole document:
  // 2 + 1 = 3.
  EXPECT_EQ(out.generated, 1);
  const std::vector<flashcards::FlashcardDoc> again = cards->db().getAllDocs(QStringLiteral("心内科"));
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].id, docs[0].id);
  EXPECT_TRUE(again[0].content.startsWith(docs[0].content + QLatin1Char('\n')));
  EXPECT_EQ(cards->db().getCardsByDocId(docs[0].id).size(), 3u);
  ASSERT_EQ(space().artifacts.size(), 1u);
  EXPECT_EQ(space().artifacts[0].id, link.id);
  EXPECT_EQ(space().artifacts[0].title, QStringLiteral("心内科 · 心衰 (3张)"));
}

TEST_F(StudioCardsQuizRuns, QuizReachesTheBankTheNoteAndTheLink) {
  // No note on this computer: the cloud's note of the same titles gives the parts kept.
  QStringList cloudAsked;
  StudioCardsQuizDeps d = deps();
  // Captures a local list by reference, so the list is declared before the deps and the runner
  // that use it. Recording the joined titles shows which address was looked up and how often.
  d.loadCloudNote = [&cloudAsked](QString book, QString chapter, QString node) -> base::Task<std::optional<Json>> {
    cloudAsked << book + u'/' + chapter + u'/' + node;
    co_return Json{{"vok", "云端笔记"}, {"is_pinned", true}};
  };
  StudioCardsQuiz runs(d);
  StudioRunOutcome out = awaitTask(runs.generateQuiz(3, space(), QStringLiteral("房颤专项"), QStringLiteral("心内科")));
  ASSERT_EQ(out.kind, StudioToastKind::success) << out.message.toStdString();
  EXPECT_EQ(out.message, QStringLiteral("✅ 已生成 3 道题，已同步至「心内科」题目空间与右下角超链接！"));
  EXPECT_EQ(prepared, 1);

  std::vector<quiz::AiCollection> sets = bank->db().getCollections(quiz::kSetQuiz);
  ASSERT_EQ(sets.size(), 1u);
  // The outcome carries the id of the set in the bank, and the link's refId further down must be
  // the same one.
  EXPECT_EQ(sets[0].id, out.collectionId);
  EXPECT_EQ(sets[0].name, QStringLiteral("房颤专项"));
  EXPECT_EQ(sets[0].bookTitle, QStringLiteral("心内科"));
  EXPECT_EQ(sets[0].chapterTitle, QStringLiteral("默认章节"));
  EXPECT_EQ(sets[0].count, 3);
  EXPECT_EQ(bank->db().getQuestionsForCollection(out.collectionId).size(), 3u);

  const auto n = note(QStringLiteral("心内科"), QStringLiteral("默认章节"), QStringLiteral("房颤专项"));
  ASSERT_TRUE(n);
  // The questions are written under both keys with the same text, so a reader of either key gets
  // the same three.
  EXPECT_EQ((*n)["kivrel"], (*n)["quiz"]);
  EXPECT_EQ(Json::parse(mirrorText((*n)["kivrel"]).toStdString()).size(), 3u);
  EXPECT_EQ((*n)["vok"], "云端笔记");
  EXPECT_EQ(cloudAsked, QStringList{QStringLiteral("心内科/默认章节/房颤专项")});

  ASSERT_EQ(space().artifacts.size(), 1u);
  // A copy is needed here: space() returns a temporary, and a reference into its artifacts would
  // dangle after this statement.
  const NotebookStudioArtifact link = space().artifacts[0];
  EXPECT_EQ(link.type, QStringLiteral("quiz"));
  EXPECT_EQ(link.title, QStringLiteral("心内科 · 房颤专项"));
  EXPECT_EQ(link.refId, out.collectionId);
  EXPECT_EQ(Json::parse(link.content.toStdString()).size(), 3u);

  // Same stems again: the bank takes every question, the note and the count only new stems.
  out = awaitTask(runs.generateQuiz(3, space(), QStringLiteral("房颤专项"), QStringLiteral("心内科")));
  ASSERT_EQ(out.kind, StudioToastKind::success) << out.message.toStdString();
  // The bank now holds 3 + 3 = 6 rows, while the set's own count below stays at 3 because no stem
  // was new.
  EXPECT_EQ(bank->db().getQuestionsForCollection(sets[0].id).size(), 6u);
  sets = bank->db().getCollections(quiz::kSetQuiz);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].count, 3);
  ASSERT_EQ(space().artifacts.size(), 1u);
  EXPECT_EQ(space().artifacts[0].id, link.id);

  // The chosen count reaches the generator.
  out = awaitTask(runs.generateQuiz(15, space(), QStringLiteral("十五题"), QStringLiteral("心内科")));
  ASSERT_EQ(out.kind, StudioToastKind::success) << out.message.toStdString();
  EXPECT_EQ(out.generated, 15);
  EXPECT_EQ(bank->db().getQuestionsForCollection(out.collectionId).size(), 15u);
  // Another set title makes a second link instead of refreshing the first, and the new link is
  // placed at the front.
  EXPECT_EQ(space().artifacts.size(), 2u);
  EXPECT_EQ(space().artifacts[0].refId, out.collectionId);
}

// Refusal counts as a run that ended quietly: ran is true, stored is false and there is no toast.
// A run turned away because another is busy has ran false instead.
TEST_F(StudioCardsQuizRuns, RefusedConsentPreparesAndStoresNothing) {
  agree = false;
  StudioCardsQuiz runs(deps());
  const StudioRunOutcome cardsRun = awaitTask(runs.generateFlashcards(space(), QStringLiteral("心衰"), QStringLiteral("心内科")));
  const StudioRunOutcome quizRun = awaitTask(runs.generateQuiz(5, space(), QStringLiteral("心衰"), QStringLiteral("心内科")));
  for (const StudioRunOutcome* o : {&cardsRun, &quizRun}) {
    EXPECT_TRUE(o->ran);
    EXPECT_FALSE(o->stored);
    EXPECT_EQ(o->kind, StudioToastKind::none) << o->message.toStdString();
  }
  EXPECT_EQ(asked.size(), 2);
  EXPECT_EQ(prepared, 0);
  EXPECT_TRUE(cards->db().getAllDocs().empty());
  EXPECT_TRUE(bank->db().getCollections(quiz::kSetQuiz).empty());
  EXPECT_TRUE(space().artifacts.empty());
  EXPECT_TRUE(requests().empty());
}

// The cases share one set of stores, so the checks after the loop prove that none of the six left
// a document, a question set or a link behind.
TEST_F(StudioCardsQuizRuns, FailuresAreReportedNeverAsSuccess) {
  struct Case {
    const char* name;
    bool quiz;
    const char* material;
    StudioToastKind kind;
    const char* messageStart;
  };
  const Case cases[] = {
      {"AI error, cards", false, "心衰 #STANDIN:500", StudioToastKind::error, "生成闪卡失败: "},
      {"not JSON, cards", false, "心衰 #STANDIN:BADNTH=studio-cards-notjson:1", StudioToastKind::error, "生成闪卡失败: "},
      {"empty array, cards", false, "=== 资料：空 ===", StudioToastKind::error, "闪卡生成失败，请重试"},
      {"blank material, cards", false, "  \n ", StudioToastKind::warning, "所选资料内容为空"},
      {"AI error, quiz", true, "心衰 #STANDIN:500", StudioToastKind::error, "生成测验失败: "},
      {"blank material, quiz", true, "\n", StudioToastKind::warning, "所选资料内容为空，请确认资料已解析完成"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    material = QString::fromUtf8(c.material);
    StudioCardsQuiz runs(deps());
    const StudioRunOutcome out = c.quiz ? awaitTask(runs.generateQuiz(3, space(), QStringLiteral("T"), QStringLiteral("S")))
                                        : awaitTask(runs.generateFlashcards(space(), QStringLiteral("T"), QStringLiteral("S")));
    EXPECT_EQ(out.kind, c.kind);
    // Only the start is compared, because a failed call adds its own detail after the colon.
    EXPECT_TRUE(out.message.startsWith(QString::fromUtf8(c.messageStart))) << out.message.toStdString();
    EXPECT_FALSE(out.stored);
    // The label must be cleared on failing paths too, or the runner would still look busy.
    EXPECT_TRUE(runs.runningLabel().isEmpty());
  }
  EXPECT_TRUE(cards->db().getAllDocs().empty());
  EXPECT_TRUE(bank->db().getCollections(quiz::kSetQuiz).empty());
  EXPECT_TRUE(space().artifacts.empty());
}

// Checks how the card array is cut out of a reply that has prose or code fences around it. In the
// second case two objects arrive, but one has a blank answer, so 1 card remains.
TEST(StudioCardsQuizText, RepliesAreCutToTheirCards) {
  struct Case {
    const char* name;
    const char* reply;
    int cards;
  };
  const Case cases[] = {
      {"json fence", "说明\n```json\n[{\"question\":\"Q\",\"answer\":\"A\"}]\n```\n尾", 1},
      {"prose around", "如下：[{\"front\":\"Q\",\"back\":\"A\"},{\"question\":\"Q2\",\"answer\":\" \"}] 完", 1},
      {"plain fence", "```\n[{\"question\":\"Q\",\"answer\":\"A\"},{\"question\":\"Q2\",\"answer\":\"A2\"}]\n```", 2},
      {"non-objects dropped", "[1, \"x\", {\"question\":\"Q\",\"answer\":\"A\"}]", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Json cards = StudioCardsQuiz::parseCards(QString::fromUtf8(c.reply));
    ASSERT_EQ(static_cast<int>(cards.size()), c.cards);
    // Cards come out with the same keys whichever pair the reply used: question/answer input can
    // be read as front, and front/back input can be read as answer.
    EXPECT_EQ(cards[0]["front"], "Q");
    EXPECT_EQ(cards[0]["answer"], "A");
  }
  // A lone object is not an array of cards, so parsing throws instead of returning an empty list.
  EXPECT_THROW(StudioCardsQuiz::parseCards(QStringLiteral("{\"question\":\"Q\"}")), std::exception);
  // The prompt has to end with the opening of the material part, since the material follows it
  // directly.
  EXPECT_TRUE(StudioCardsQuiz::cardPrompt().endsWith(QStringLiteral("】：\n")));
}

TEST(StudioCardsQuizText, DefaultNames) {
  NotebookSourceItem map = studioSource(QStringLiteral("【导图】心衰.pdf"));
  EXPECT_EQ(StudioCardsQuiz::defaultSetTitle({map}, false), QStringLiteral("心衰"));
  EXPECT_EQ(StudioCardsQuiz::defaultSetTitle({map}, true), QStringLiteral("心衰"));
  // With several sources the first one names the set and the number is added. The file extension
  // is dropped, but the leading mark stays, unlike in the single source case above.
  EXPECT_EQ(StudioCardsQuiz::defaultSetTitle({map, studioSource(QStringLiteral("b.pdf"))}, true),
            QStringLiteral("【导图】心衰等2份资料测验"));
  NotebookSourceItem node = studioSource(QStringLiteral("x.pdf"));
  // A node title on any of the sources wins over the file names, here from the second source, and
  // is trimmed.
  node.nodeTitle = QStringLiteral(" 心律失常 ");
  EXPECT_EQ(StudioCardsQuiz::defaultSetTitle({map, node}, true), QStringLiteral("心律失常"));

  map.fileType = QStringLiteral("mindmap");
  map.bookTitle = QStringLiteral("内科学");
  Notebook active;
  active.title = QStringLiteral("我的空间");
  QStringList subjects{QStringLiteral("我的空间")};
  // The book of a mind map source comes before the space's own title. As the list lacked that
  // book, it is also put at the front of the caller's list, which is passed by reference.
  EXPECT_EQ(StudioCardsQuiz::defaultSubject(active, {map}, subjects), QStringLiteral("内科学"));
  EXPECT_EQ(subjects, (QStringList{QStringLiteral("内科学"), QStringLiteral("我的空间")}));
  // This space title is not used as a subject. With no sources to ask, the subject already in the
  // list is taken.
  active.title = QStringLiteral("芮可研读空间");
  QStringList fallback{QStringLiteral("外科学")};
  EXPECT_EQ(StudioCardsQuiz::defaultSubject(active, {}, fallback), QStringLiteral("外科学"));

  // Blank fields file the set under the space's title with the default set title.
  Notebook named;
  named.title = QStringLiteral("心内科");
  using Names = std::pair<QString, QString>;
  EXPECT_EQ(StudioCardsQuiz::confirmedNames(QStringLiteral("  "), QString(), named, false), Names("心内科", "核心考点闪卡"));
  EXPECT_EQ(StudioCardsQuiz::confirmedNames(QString(), QStringLiteral(" "), named, true), Names("心内科", "专项练习"));
  EXPECT_EQ(StudioCardsQuiz::confirmedNames(QStringLiteral(" 自拟科目 "), QStringLiteral(" 集 "), named, true),
            Names("自拟科目", "集"));
}

TEST_F(StudioCardsQuizRuns, SubjectListAndOneRunAtATime) {
  // Two of these books are ordinary subjects and two must be left out of the list. One of the
  // ordinary ones also bears the active space's title, to test for duplicates.
  for (const char* book : {"病理学", "闪卡笔记", "心内科", "_settings_"}) {
    notes::NotePatch p;
    p.ravel = Json("# 导图");  // a note with a map counts as a valid note
    awaitTask(notesApp->store().mergeSaveContent(QString::fromUtf8(book), QStringLiteral("默认章节"), QStringLiteral("n"), p));
  }
  StudioCardsQuiz runs(deps());
  Notebook other;
  other.title = QStringLiteral(" 芮可研读空间 ");
  Notebook second;
  second.title = QStringLiteral("外科学");
  NotebookSourceItem map = studioSource(QStringLiteral("m"));
  map.bookTitle = QStringLiteral(" 内科学 ");
  // The order is the active space, the other spaces, the books of the sources, then the books
  // found in the notes. Titles are trimmed before they are compared, so the padded space title is
  // still left out.
  const QStringList subjects = awaitTask(runs.collectAvailableSubjects(space(), {space(), other, second}, {map}));
  ASSERT_GE(subjects.size(), 4);
  EXPECT_EQ(subjects.mid(0, 3), (QStringList{"心内科", "外科学", "内科学"}));
  EXPECT_TRUE(subjects.contains(QStringLiteral("病理学")));
  EXPECT_EQ(subjects.count(QStringLiteral("心内科")), 1);
  EXPECT_FALSE(subjects.contains(QStringLiteral("闪卡笔记")));
  EXPECT_FALSE(subjects.contains(QStringLiteral("_settings_")));
  EXPECT_FALSE(subjects.contains(QStringLiteral("芮可研读空间")));

  // While a run waits for its material, a second run of either kind does nothing.
  bool release = false;
  StudioCardsQuizDeps d = deps();
  // Holds the first run at its material step until release is set, which leaves a stable moment in
  // which to try a second run.
  d.prepareMaterial = [&release](Notebook) -> base::Task<QString> {
    while (!release) co_await base::sleepFor(std::chrono::milliseconds(10));
    co_return QStringLiteral("心衰分级");
  };
  StudioCardsQuiz busy(d);
  std::optional<StudioRunOutcome> first;
  // Declared after busy, first and release, so it is destroyed before them. The spawned task
  // refers to all three.
  base::AsyncScope scope;
  // The lambda captures nothing and takes its data as parameters, which are kept in the coroutine
  // frame. The temporary closure may therefore vanish while the task is still waiting.
  scope.spawn([](StudioCardsQuiz& r, Notebook s, std::optional<StudioRunOutcome>& out) -> base::Task<> {
    out = co_await r.generateFlashcards(std::move(s), QStringLiteral("心衰"), QStringLiteral("心内科"));
  }(busy, space(), first));
  // The label shows that the first run has taken its place. Starting the quiz before this point
  // could let the quiz win instead.
  ASSERT_TRUE(hz::test::waitUntil([&] { return busy.runningLabel() == QStringLiteral("闪卡"); }));
  const StudioRunOutcome second2 = awaitTask(busy.generateQuiz(5, space(), QStringLiteral("T"), QStringLiteral("S")));
  EXPECT_FALSE(second2.ran);
  release = true;
  ASSERT_TRUE(hz::test::waitUntil([&] { return first.has_value(); }, 8000));
  EXPECT_EQ(first->kind, StudioToastKind::success) << first->message.toStdString();
  EXPECT_TRUE(busy.runningLabel().isEmpty());
  EXPECT_TRUE(bank->db().getCollections(quiz::kSetQuiz).empty());
}

TEST_F(StudioCardsQuizRuns, ARunWritesTheSubjectsNoteWhereItIsStored) {
  // The set's note is found in either form of the default chapter or in another chapter of
  // the subject; the run changes that note and never writes a second one.
  struct Case {
    const char* storedIn;
    bool quiz;
  } cases[] = {{"", false}, {"", true}, {"默认章节", false}, {"默认章节", true}, {"第一章", false}, {"第一章", true}};
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets its own title, from 集1 to 集6, so no run can match a note left by an earlier
    // case.
    const QString title = QStringLiteral("集%1").arg(++n);
    const QString chapter = QString::fromUtf8(c.storedIn);
    SCOPED_TRACE(title.toStdString() + " in '" + c.storedIn + (c.quiz ? "' quiz" : "' cards"));
    notes::NotePatch before;
    before.vok = Json("旧笔记");
    awaitTask(notesApp->store().mergeSaveContent(QStringLiteral("心内科"), chapter, title, before));
    StudioCardsQuiz runs(deps());
    const StudioRunOutcome out = awaitTask(c.quiz ? runs.generateQuiz(3, space(), title, QStringLiteral("心内科"))
                                                  : runs.generateFlashcards(space(), title, QStringLiteral("心内科")));
    ASSERT_EQ(out.kind, StudioToastKind::success) << out.message.toStdString();
    // The outcome reports the chapter where the note was found, not simply the default one.
    EXPECT_EQ(out.chapter, chapter);
    std::vector<notes::NoteAddress> live;
    // Looks through all chapters of the subject and skips deleted entries. A second note written
    // elsewhere under the same title would make the count 2.
    for (const notes::MetaEntry& m : awaitTask(notesApp->store().getAllLocalContentMeta()))
      if (!m.isDeleted && m.address.bookTitle == QStringLiteral("心内科") && m.address.nodeTitle == title)
        live.push_back(m.address);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0], (notes::NoteAddress{QStringLiteral("心内科"), chapter, title}));
    // Reads the local copy by its key, so the parts kept and added are checked in the very note
    // that existed before the run.
    const std::optional<Json> stored = notesApp->store().readLocal(notesApp->store().generateKey(QStringLiteral("心内科"), chapter, title));
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)["vok"], "旧笔记");
    EXPECT_TRUE(stored->contains(c.quiz ? "kivrel" : "flashcards"));
  }
}
