// The chat against the AI stand-in: what a turn sends (system text per setting, passages and
// their numbers), what it shows and saves (sources, titles), the saved sessions, a chat closed
// or left while its requests run, and the follow-up quiz in the bank, the note and the study
// space.
#include "accounts/core/account_scope.h"
#include "ai/ai_stand_in.h"
#include "ai/core/ai_area.h"
#include "assistant/area/assistant_area.h"
#include "assistant/chat/assistant_chat.h"
#include "assistant/chat/assistant_chat_wiring.h"
#include "assistant/chat/skill_engine.h"
#include "assistant/chat_fakes.h"
#include "notes/core/storage_service.h"
#include "notes/notes_fixture.h"
#include "quiz/core/quiz_area.h"
#include "quiz/core/quiz_service.h"

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::assistant;
using base::Json;
using hz::test::awaitTask;
using hz::test::waitUntil;
using fakes::passage;

namespace {

// The request log keeps a body as text, and notes keep question lists the same way, so the value
// is a JSON string with JSON inside it. A value that is not a string throws here, which fails the
// test instead of comparing wrong data.
Json parsed(const Json& text) { return Json::parse(text.get<std::string>()); }

// Anything but a string gives an empty QString, so a comparison against expected text fails
// plainly instead of throwing in the middle of a wait.
QString textAt(const Json& value) { return value.is_string() ? base::toQt(value.get<std::string>()) : QString(); }

// The title doubles as the id, so two sources in one test need different titles. Selection stays
// at its default, which retrieval treats as selected; a test that wants an unselected source has
// to clear isSelected itself.
NotebookSourceItem source(const QString& title, const QString& type = QStringLiteral("pdf")) {
  NotebookSourceItem s;
  s.id = title;
  s.title = title;
  s.fileType = type;
  return s;
}

class AssistantChatTurns : public ai::test::AiStandIn {
 protected:
  void SetUp() override {
    AiStandIn::SetUp();
    // The base SetUp has to come first, because the transport, server, preferences and account
    // objects used here are its members. The gate wraps that transport, and every request of the
    // two services below passes it.
    gate = std::make_unique<fakes::GatedTransport>(transport);
    ai::AiService::Deps a;
    a.transport = gate.get();
    a.baseUrl = server->baseUrl();
    // Consent, token and user are asked for through lambdas, so a service sees the account's state
    // at the time of a request and not the one at set-up.
    a.consentAllowed = [this] { return privacy->isAiDataUploadAllowed(); };
    a.accessToken = [this] { return auth->accessToken(); };
    a.userId = [this] { return client->currentUserId(); };
    aiService = std::make_unique<ai::AiService>(a);
    ai::ChatHistoryService::Deps h;
    h.transport = gate.get();
    h.baseUrl = server->baseUrl();
    h.accessToken = [this] { return auth->accessToken(); };
    // The member is read at each call, so a test can give the next save another time by assigning
    // stamp first. The session order in SessionsPinLoadDelete rests on this.
    h.timestamp = [this] { return stamp; };
    historyService = std::make_unique<ai::ChatHistoryService>(h);
    skills = std::make_unique<SkillEngine>(prefs.get());
  }
  void TearDown() override {
    // The chat goes first, which ends the turns it still has running. Only then are held requests
    // let go, so no late answer reaches a chat that is being destroyed, and the services are still
    // alive.
    chat.reset();
    gate->release();
  }

  // The pointers stay owned by the fixture and must outlive the chat. The bank, notes, cloud and
  // model catalogue are left unset, so tests that need them add them to the returned value before
  // makeChat.
  AssistantChat::Deps deps() {
    AssistantChat::Deps d;
    d.ai = aiService.get();
    d.history = historyService.get();
    d.prefs = prefs.get();
    d.textbookRetrieval = &textbooks;
    d.notebookRetrieval = &passages;
    d.notebooks = &store;
    d.skills = skills.get();
    d.askConsent = [](QString) -> base::Task<bool> { co_return true; };
    // Each reading moves the clock on by one second, so no two readings are equal: the first gives
    // 1717200001000, the second 1717200002000.
    d.nowMs = [this] { return clock += 1000; };
    return d;
  }
  // A test may call this repeatedly. The new chat is built before the old one is destroyed, and
  // preferences, skills, stores and collected toasts carry over from one chat to the next.
  void makeChat(AssistantChat::Deps d) {
    chat = std::make_unique<AssistantChat>(std::move(d));
    // The connection ends with the chat, its sender. It is made after construction, so a toast
    // raised inside the constructor would not be collected.
    QObject::connect(chat.get(), &AssistantChat::toast,
                     [this](ChatToastKind, const QString& text) { toasts << text; });
  }
  void makeChat() { makeChat(deps()); }

  // Sends and waits for the answer.
  void ask(const QString& text) {
    // A failed ASSERT in a helper leaves only the helper, so the calling test runs on after it.
    // The wait ends with the answer; the save, the title request and the follow-up quiz may still
    // be running and need their own waits.
    ASSERT_TRUE(chat->sendMessage(text)) << text.toStdString();
    ASSERT_TRUE(waitUntil([this] { return !chat->isLoading(); }, 8000));
  }
  // Rebuilt from the server's log at each call and therefore reaching back to the last clearLog().
  // Turns and title requests share this path, so both are in the result.
  std::vector<Json> chatBodies() {
    std::vector<Json> out;
    for (const Json& r : requests())
      if (r["path"] == "/api/ai_chat") out.push_back(parsed(r["body"]));
    return out;
  }
  // The body of the turn's request (not a title request).
  Json turnBody() {
    // The latest match wins, so after several turns this is the newest one. Without a match the
    // result is a null Json, and the checks on it fail.
    Json last;
    for (const Json& b : chatBodies())
      if (b["messages"][0]["role"] == "system") last = b;
    return last;
  }
  QString systemText() { return textAt(turnBody()["messages"][0]["content"]); }
  // Reads the server's copy and not the chat's memory; an unknown session gives nullopt. The
  // request passes the gate like any other, so a hold that matches its path would stall it.
  std::optional<Json> saved(const QString& id) { return awaitTask(historyService->loadSession(id)); }
  const Json& lastMessage() { return chat->messages().back(); }
  // Waits until the saved copy of the session passes `check`.
  bool savedSatisfies(const QString& id, const std::function<bool(const Json&)>& check) {
    // Saving runs on behind the answer, so a single read could still find the older copy or none.
    // Each poll therefore loads the session anew until the check passes or eight seconds are over.
    return waitUntil(
        [&] {
          const std::optional<Json> doc = saved(id);
          return doc && check(*doc);
        },
        8000);
  }

  // Members are destroyed from the bottom up, so the services go before the gate they send
  // through, and the chat before the services and fakes it points to.
  std::unique_ptr<fakes::GatedTransport> gate;
  std::unique_ptr<ai::AiService> aiService;
  std::unique_ptr<ai::ChatHistoryService> historyService;
  std::unique_ptr<SkillEngine> skills;
  fakes::FakeTextbooks textbooks;
  fakes::FakeNotebookPassages passages;
  fakes::MemoryNotebookStore store;
  std::unique_ptr<AssistantChat> chat;
  QStringList toasts;
  QString stamp = QStringLiteral("2024-05-01T12:00:00.000");
  qint64 clock = 1'717'200'000'000;
};

// Title requests go to the same path as turns, so only the fixed prefix in the raw body tells them
// apart. Used as gate->hold, this lets answers through and stops titles.
bool isTitleRequest(const net::HttpRequest& r) {
  return r.url.path() == QStringLiteral("/api/ai_chat") &&
         QString::fromUtf8(r.body).contains(AssistantChat::titleRequestPrefix());
}

}  // namespace

// The cases share one set of preferences and one skill engine, so each one sets or clears every
// setting it depends on before it builds its chat.
TEST_F(AssistantChatTurns, SystemTextPerSetting) {
  struct Case {
    const char* name;
    const char* instruction;  // nullptr: none stored
    bool knowledgeBase;
    const char* modeTitle;    // a saved session of this title is opened first
    const char* question;
    std::function<void(const QString&)> check;
  };
  // The lambdas take the rule by value, so the table holds no reference to a local.
  const QString rule = AssistantChat::citationRule();
  const Case cases[] = {
      {"knowledge base off, nothing else: the default text", nullptr, false, nullptr, "心衰的病因？",
       [](const QString& s) { EXPECT_EQ(s, AssistantChat::defaultSystemText()); }},
      {"knowledge base on, nothing else: the citation rule alone", nullptr, true, nullptr, "心衰的病因？",
       [rule](const QString& s) { EXPECT_EQ(s, rule); }},
      {"an instruction replaces the default text", "  先给结论  ", false, nullptr, "心衰的病因？",
       [](const QString& s) { EXPECT_EQ(s, QStringLiteral("先给结论")); }},
      {"instruction, mode block, citation rule in this order", "先给结论", true, "机制深度剖析", "为什么水肿？",
       [rule](const QString& s) {
         // The instruction and the mode block are separated by a blank line, while the citation
         // rule follows the block with no text added between them. The default text is missing
         // because an instruction is stored.
         EXPECT_EQ(s, QStringLiteral("先给结论\n\n") + AssistantChat::modeBlock(QStringLiteral("mechanism_analysis")) + rule);
       }},
      {"a skill prefix mounts the skill for this turn", nullptr, false, nullptr, "@鉴别诊断 胸痛怎么查",
       [](const QString& s) {
         // The skill's block opens the system text and takes the place of the default text, as a
         // stored instruction does.
         EXPECT_TRUE(s.startsWith(QStringLiteral("【已挂载芮可技能 · 鉴别诊断】：\n【芮可官方标准流程 · 鉴别诊断】：\n")));
         EXPECT_FALSE(s.contains(AssistantChat::defaultSystemText()));
       }},
  };
  for (const Case& c : cases) {
    // Without this a turn that sent nothing would be judged by the request of the case before it.
    clearLog();
    // The skill engine outlives the chat, so a skill mounted earlier would otherwise add its block
    // to this case too.
    skills->selectSkill(std::nullopt);
    if (c.instruction) prefs->setString(AssistantChat::kPrefInstruction, QString::fromUtf8(c.instruction));
    else prefs->remove(AssistantChat::kPrefInstruction);
    prefs->setBool(AssistantChat::kPrefUseKnowledgeBase, c.knowledgeBase);
    makeChat();
    // The preferences have to be written before this call and the question asked after it, so that
    // the turn runs under this case's settings.
    chat->loadSettings();
    if (c.modeTitle) {
      const QString id = QStringLiteral("mode-%1").arg(clock);
      // The session is stored without messages, so opening it brings only the mode. With messages
      // in it, the count of two below would not hold.
      ASSERT_TRUE(awaitTask(historyService->saveSession(id, QString::fromUtf8(c.modeTitle), Json::array(), std::nullopt, true)));
      awaitTask(chat->loadSession(id));
      // Guards the case itself: if the title named no mode, a system text without the mode block
      // would be blamed on the wrong step.
      ASSERT_TRUE(chat->chatMode()) << c.name;
    }
    ask(QString::fromUtf8(c.question));
    c.check(systemText());
    // The gateway gets the system text and each message's role and content, nothing else.
    const Json body = turnBody();
    // One system message and one question. The chats are new or opened from an empty session, so
    // there is no earlier conversation to send.
    ASSERT_EQ(body["messages"].size(), 2u) << c.name;
    // Comparing the whole object makes any additional key fail. It also shows that the skill
    // prefix stays in the question: the last case sends "@鉴别诊断 胸痛怎么查" unchanged.
    EXPECT_EQ(body["messages"][1], (Json{{"role", "user"}, {"content", c.question}})) << c.name;
    EXPECT_EQ(textAt(lastMessage()["content"]), QStringLiteral("【演示回答】") + QString::fromUtf8(c.question)) << c.name;
  }
  // The mounted skill outlives the turn.
  EXPECT_EQ(skills->activeSkillId(), QStringLiteral("official.skill.differential_diagnosis"));
}

TEST_F(AssistantChatTurns, SendingRulesAndAttachments) {
  makeChat();
  // Text of spaces and newlines alone is refused and leaves no message; the count of one further
  // down would show it otherwise.
  EXPECT_FALSE(chat->sendMessage(QStringLiteral("   \n ")));
  chat->setPendingAttachments({QStringLiteral("/tmp/a.png"), QStringLiteral("/tmp/b.pdf")});
  int cleared = 0;
  QObject::connect(chat.get(), &AssistantChat::inputCleared, [&] { ++cleared; });
  // With the answer held back the chat stays loading, which gives the refusals below a turn to run
  // into.
  gate->hold = [](const net::HttpRequest& r) { return r.url.path() == QStringLiteral("/api/ai_chat"); };
  ASSERT_TRUE(chat->sendMessage(QStringLiteral("  看图说话  ")));
  EXPECT_TRUE(chat->isLoading());
  // The signal comes within sendMessage itself, once for the accepted text. The attachments are
  // taken in the same step, so they cannot go out again with the next question.
  EXPECT_EQ(cleared, 1);
  EXPECT_TRUE(chat->pendingAttachments().isEmpty());
  // A second question and regenerating wait until the turn has answered.
  EXPECT_FALSE(chat->sendMessage(QStringLiteral("再问一个")));
  EXPECT_FALSE(chat->regenerate());
  // Still the one accepted question: the refused message and the refused regeneration left nothing
  // behind.
  ASSERT_EQ(chat->messages().size(), 1u);
  // The stored text is trimmed, and the attachment paths are kept with the message. The request
  // further down carries the role and the content without them.
  EXPECT_EQ(chat->messages()[0],
            (Json{{"role", "user"}, {"content", "看图说话"}, {"attachments", Json::array({"/tmp/a.png", "/tmp/b.pdf"})}}));
  // The hold is cleared before the release, so the requests that follow, such as the title's, are
  // not caught in turn.
  gate->hold = nullptr;
  gate->release();
  ASSERT_TRUE(waitUntil([this] { return !chat->isLoading(); }, 8000));
  EXPECT_EQ(turnBody()["messages"][1], (Json{{"role", "user"}, {"content", "看图说话"}}));

  // Regenerating removes the answer and asks the same conversation again.
  clearLog();
  // The chat holds a question and its answer. The answer is dropped before sending, so the request
  // has the system text and the question, two messages, and the new answer brings the chat back to
  // two.
  ASSERT_TRUE(chat->regenerate());
  ASSERT_TRUE(waitUntil([this] { return !chat->isLoading(); }, 8000));
  ASSERT_EQ(chat->messages().size(), 2u);
  EXPECT_EQ(turnBody()["messages"].size(), 2u);

  // An external prompt shows the text, then sends it.
  QString shown;
  QObject::connect(chat.get(), &AssistantChat::inputReplaced, [&](const QString& t) { shown = t; });
  // The blank prompt adds no turn: the chat ends with four messages, the two from before plus one
  // question and its answer.
  chat->sendExternalPrompt(QStringLiteral("  "));
  chat->sendExternalPrompt(QStringLiteral("解释一下这个节点"));
  EXPECT_EQ(shown, QStringLiteral("解释一下这个节点"));
  // The text is shown at once, but the message is added later, so the count is still two here and
  // the answer needs a wait.
  EXPECT_EQ(chat->messages().size(), 2u);
  ASSERT_TRUE(waitUntil([this] { return chat->messages().size() == 4 && !chat->isLoading(); }, 8000));
  EXPECT_EQ(textAt(chat->messages()[2]["content"]), QStringLiteral("解释一下这个节点"));
}

// The answers repeat titles on purpose. A number belongs to a title and not to a passage: notebook
// material counts from 101 and textbooks from 201, in the order the titles first appear.
TEST_F(AssistantChatTurns, PassagesAreNumberedAndListedAsSources) {
  Notebook space;
  space.id = QStringLiteral("nb-heart");
  // The blanks around the title check that it is trimmed before it serves as the subject; the
  // request and the block heading both show "内科".
  space.title = QStringLiteral(" 内科 ");
  NotebookSourceItem map = source(QStringLiteral("心衰导图"), QStringLiteral("mindmap"));
  map.bookTitle = QStringLiteral("内科");
  map.chapterTitle = QStringLiteral("循环");
  map.nodeTitle = QStringLiteral("心力衰竭");
  NotebookSourceItem off = source(QStringLiteral("未选资料"));
  // This source must be missing from both the retrieval call and the request, although it belongs
  // to the active space.
  off.isSelected = false;
  space.sources = {source(QStringLiteral("药理讲义")), off, map};
  store.list = {space};
  passages.answer = {passage(QStringLiteral("药理讲义"), 3, QStringLiteral("地高辛抑制钠钾泵")),
                     passage(QStringLiteral("心衰导图"), 0, QStringLiteral("心衰分左心与右心"), QStringLiteral("心力衰竭 > 分类")),
                     passage(QStringLiteral("药理讲义"), 4, QStringLiteral("第二段")),
                     passage(QStringLiteral("心衰导图"), 0, QStringLiteral("第二个节点")),
                     passage(QStringLiteral("药理讲义"), 9, QStringLiteral("第三段"))};
  // The passage without a title still gets a number of its own, 202, and the third passage returns
  // to 201 because its title was seen before.
  textbooks.answer = {passage(QStringLiteral("内科学第9版"), 210, QStringLiteral("心衰定义")),
                      passage(QString(), 5, QStringLiteral("无题片段")),
                      passage(QStringLiteral("内科学第9版"), 211, QStringLiteral("心衰分级"))};
  makeChat();
  chat->setActiveNotebook(space);
  ask(QStringLiteral("心衰怎么治疗"));

  const QString s = systemText();
  // Textbooks come first, then the space's material. A passage with a node path is labelled by
  // that path, and one without by its section number, even when it is 0, so the two map passages
  // read "心力衰竭 > 分类" and "第 0 节". A repeated title keeps its number in the label: sections 3, 4
  // and 9 of the lecture notes are all 101.
  const QString expectedBlocks =
      QStringLiteral("\n\n【医学教材课本参考片段 · 内科】：\n"
                     "--- [来源201: 内科学第9版] ---\n心衰定义\n"
                     "--- [来源202: 课本] ---\n无题片段\n"
                     "--- [来源201: 内科学第9版] ---\n心衰分级\n"
                     "\n\n【当前学习空间已框选的参考资料片段】：\n"
                     "--- [来源101: 药理讲义 · 第 3 节] ---\n地高辛抑制钠钾泵\n"
                     "--- [来源102: 心衰导图 · 心力衰竭 > 分类] ---\n心衰分左心与右心\n"
                     "--- [来源101: 药理讲义 · 第 4 节] ---\n第二段\n"
                     "--- [来源102: 心衰导图 · 第 0 节] ---\n第二个节点\n"
                     "--- [来源101: 药理讲义 · 第 9 节] ---\n第三段");
  // This test stores no setting for the knowledge base, yet the rule and the textbooks are there,
  // so it counts as on when nothing is stored.
  EXPECT_EQ(s, AssistantChat::citationRule() + expectedBlocks);

  // Retrieval was asked with the space's subject and the selected titles only.
  ASSERT_EQ(textbooks.calls.size(), 1u);
  EXPECT_FALSE(textbooks.calls[0].isAllSubjects);
  EXPECT_EQ(textbooks.calls[0].subject, QStringLiteral("内科"));
  ASSERT_EQ(passages.calls.size(), 1u);
  EXPECT_EQ(passages.calls[0].notebookId, QStringLiteral("nb-heart"));
  // A set has no order, so this checks which titles were passed. The request's array below also
  // checks that they follow the order of the space's sources.
  EXPECT_EQ(passages.calls[0].titles, (QSet<QString>{QStringLiteral("药理讲义"), QStringLiteral("心衰导图")}));
  const Json body = turnBody();
  EXPECT_EQ(body["subject"], "内科");
  EXPECT_EQ(body["notebook_id"], "nb-heart");
  EXPECT_EQ(body["selected_source_titles"], Json::array({"药理讲义", "心衰导图"}));

  // One entry per number, in number order, built from the first passage of its title: 101 has page
  // 3 and its text, and sections 4 and 9 add nothing. A page of 0 is left out, as entry 102 shows.
  // A mind map is named by book, chapter and node. The untitled book is "教材课本" here but "课本" in
  // the system text.
  const Json expectedSources = Json::array({
      Json{{"ref", 101}, {"source", "笔记本资料 - 药理讲义"}, {"source_type", "user_material"}, {"source_title", "药理讲义"},
           {"page", 3}, {"docs", Json::array({"地高辛抑制钠钾泵"})}},
      Json{{"ref", 102}, {"source", "我的笔记 - 内科/循环/心力衰竭"}, {"source_type", "mindmap"},
           {"source_title", "心力衰竭"}, {"docs", Json::array({"心衰分左心与右心"})}},
      Json{{"ref", 201}, {"source", "内科学第9版"}, {"source_type", "textbook"}, {"source_title", "内科学第9版"},
           {"page", 210}, {"docs", Json::array({"心衰定义"})}},
      Json{{"ref", 202}, {"source", "教材课本"}, {"source_type", "textbook"}, {"source_title", "教材课本"},
           {"page", 5}, {"docs", Json::array({"无题片段"})}},
  });
  EXPECT_EQ(lastMessage()["sources"], expectedSources);
  EXPECT_EQ(lastMessage()["reasoning_content"], "");
  // The stand-in cites the first passage it was handed, as the page's links expect.
  EXPECT_TRUE(textAt(lastMessage()["content"]).endsWith(QStringLiteral("[来源201]。"))) << lastMessage().dump();
}

// The same space is asked about under different scopes. The subject has to agree in three places:
// the block's heading, the textbook call and the request.
TEST_F(AssistantChatTurns, ScopeDecidesSubjectAndHeader) {
  textbooks.answer = {passage(QStringLiteral("病理学"), 1, QStringLiteral("炎症"))};
  passages.answer = {passage(QStringLiteral("讲义"), 2, QStringLiteral("片段"))};
  Notebook space;
  space.id = QStringLiteral("nb-1");
  space.title = QStringLiteral("病理");
  space.sources = {source(QStringLiteral("讲义"))};
  Notebook defaultSpace = space;
  // Only the title differs from the other space. This title marks the default space, so it is not
  // taken as a subject.
  defaultSpace.title = QStringLiteral("芮可研读空间");

  struct Case {
    const char* name;
    std::optional<Notebook> notebook;
    bool allSubjects;
    bool knowledgeBase;
    const char* header;            // nullptr: no textbook block
    std::optional<QString> subject;  // sent to the gateway and to retrieval
  };
  const Case cases[] = {
      {"a named space gives its subject", space, false, true, "【医学教材课本参考片段 · 病理】", QStringLiteral("病理")},
      {"all subjects: no subject", space, true, true, "【医学教材课本参考片段 · 全学科参考】", std::nullopt},
      {"the default space names no subject", defaultSpace, false, true, "【医学教材课本参考片段 · 当前科目】", std::nullopt},
      {"knowledge base off: no textbooks, passages still", space, false, false, nullptr, QStringLiteral("病理")},
  };
  for (const Case& c : cases) {
    clearLog();
    // The fakes collect their calls for the whole test, and the checks below expect exactly one
    // call per case.
    textbooks.calls.clear();
    passages.calls.clear();
    prefs->setBool(AssistantChat::kPrefUseKnowledgeBase, c.knowledgeBase);
    makeChat();
    chat->loadSettings();
    chat->setActiveNotebook(c.notebook);
    chat->setAllSubjectsMode(c.allSubjects);
    ask(QStringLiteral("什么是炎症"));
    const QString s = systemText();
    if (c.header) {
      EXPECT_TRUE(s.contains(QString::fromUtf8(c.header))) << c.name;
      ASSERT_EQ(textbooks.calls.size(), 1u) << c.name;
      // The expected value is optional, so an empty one demands that retrieval was given no
      // subject at all, not an empty string.
      EXPECT_EQ(textbooks.calls[0].subject, c.subject) << c.name;
      EXPECT_EQ(textbooks.calls[0].isAllSubjects, c.allSubjects) << c.name;
    } else {
      EXPECT_TRUE(textbooks.calls.empty()) << c.name;
      EXPECT_FALSE(s.contains(QStringLiteral("医学教材课本"))) << c.name;
      EXPECT_FALSE(s.contains(AssistantChat::citationRule())) << c.name;
      // Without the knowledge base the default text comes back at the front, and the notebook
      // passages follow it. Comparing the start alone leaves room for them.
      EXPECT_EQ(s.left(AssistantChat::defaultSystemText().size()), AssistantChat::defaultSystemText()) << c.name;
    }
    // The number is 101 in every case, with or without textbooks, because the two kinds of source
    // are counted apart.
    EXPECT_TRUE(s.contains(QStringLiteral("--- [来源101: 讲义 · 第 2 节] ---"))) << c.name;
    const Json body = turnBody();
    // When there is no subject the key is left out altogether; a null or empty value would fail
    // here.
    EXPECT_EQ(body.contains("subject"), c.subject.has_value()) << c.name;
    if (c.subject) {
      EXPECT_EQ(textAt(body["subject"]), *c.subject) << c.name;
    }
  }
}

// A chat gets two titles in turn: one cut from its question as soon as it is answered, then the
// one the AI returns. The first two cases sit on the cut's limit: 20 characters stay whole, while
// 21 become the first 20 plus "...". The AI's title for the longer question keeps all 21.
TEST_F(AssistantChatTurns, TitleAndSaves) {
  // The stand-in's title is the question's topic: its first clause without the asking words,
  // cut after a "的" or not at all, never inside a word.
  struct Case {
    const char* question;
    const char* provisional;
    const char* title;
  };
  const Case cases[] = {
      {"一二三四五六七八九十一二三四五六七八九十", "一二三四五六七八九十一二三四五六七八九十", "一二三四五六七八九十一二三四五六七八九十"},
      {"一二三四五六七八九十一二三四五六七八九十多", "一二三四五六七八九十一二三四五六七八九十...",
       "一二三四五六七八九十一二三四五六七八九十多"},
      {"心力衰竭患者的利尿剂怎么用，剂量多少", "心力衰竭患者的利尿剂怎么用，剂量多少", "心力衰竭患者"},
      {"肺炎链球菌肺炎的首选抗生素是什么？", "肺炎链球菌肺炎的首选抗生素是什么？", "肺炎链球菌肺炎"},
      {"房颤抗凝有哪些药物", "房颤抗凝有哪些药物", "房颤抗凝有哪些药物"},
  };
  for (const Case& c : cases) {
    makeChat();
    // Holding the title request freezes the chat between its two titles. Without the hold the
    // final title could arrive before the provisional one is checked.
    gate->hold = isTitleRequest;
    // This returns although the title request is held, so waiting for a title does not count as
    // loading.
    ask(QString::fromUtf8(c.question));
    // Saved at once under the provisional title while the title request waits.
    EXPECT_EQ(chat->sessionTitle(), QString::fromUtf8(c.provisional));
    const QString id = chat->sessionId();
    ASSERT_TRUE(savedSatisfies(id, [&](const Json& d) { return textAt(d["title"]) == QString::fromUtf8(c.provisional); }));
    const std::optional<Json> doc = saved(id);
    EXPECT_EQ((*doc)["messages"].size(), 2u);
    // The stored copy says false and has no subject key, whereas the request checked at the end of
    // this test sends true for a chat with neither space nor subject.
    EXPECT_EQ((*doc)["is_all_subjects"], false);
    EXPECT_FALSE(doc->contains("subject"));

    // The hold is lifted before the release, and the next case sets it again for its own chat.
    gate->hold = nullptr;
    gate->release();
    // The title answer (with a full stop), without newlines, quotes and full stops, names the
    // saved session.
    const QString title = QString::fromUtf8(c.title);
    ASSERT_TRUE(waitUntil([&] { return chat->sessionTitle() == title; }, 8000));
    EXPECT_TRUE(savedSatisfies(id, [&](const Json& d) { return textAt(d["title"]) == title; }));
    // The session list is updated separately from the open chat's title, so it gets a wait of its
    // own.
    ASSERT_TRUE(waitUntil([&] { return !chat->sessions().empty() && chat->sessions()[0].title == title; }, 8000));
  }
  // Now titled: a further turn keeps the title and asks for none; without a space or subject
  // the chat counts as all-subjects.
  clearLog();
  // The chat is still the one from the last case, and its AI title has already arrived.
  ask(QStringLiteral("继续"));
  // Title requests would be counted here as well, so one entry means that the turn was the only
  // request in the log.
  EXPECT_EQ(chatBodies().size(), 1u);
  EXPECT_EQ(turnBody()["is_all_subjects"], true);
}

// One chat object serves both sessions in turn. The first session's title is held until the second
// has its own, so a title applied to whichever session is open would show up as an overwritten
// second title.
TEST_F(AssistantChatTurns, LateTitleGoesToItsOwnChat) {
  makeChat();
  gate->hold = isTitleRequest;
  ask(QStringLiteral("甲状腺功能亢进症的典型临床表现"));
  const QString first = chat->sessionId();
  ASSERT_TRUE(savedSatisfies(first, [](const Json& d) { return d["messages"].size() == 2; }));
  // The title is asked for after the answer: it may leave after the chat was saved.
  ASSERT_TRUE(waitUntil([&] { return gate->held == 1; }, 8000));

  chat->newChat();
  // The hold decides about new requests only. The second chat's title passes from here on, while
  // the first one's stays held until the release.
  gate->hold = nullptr;
  ask(QStringLiteral("糖尿病的诊断标准有哪些呢"));
  const QString second = chat->sessionId();
  ASSERT_NE(second, first);
  // The stand-in titles a chat with its question's topic.
  ASSERT_TRUE(waitUntil([&] { return chat->sessionTitle() == QStringLiteral("糖尿病的诊断标准"); }, 8000));
  // Kept so that the checks after the release can tell whether the late title changed the open
  // chat.
  const QString secondTitle = chat->sessionTitle();
  ASSERT_TRUE(savedSatisfies(second, [&](const Json& d) { return textAt(d["title"]) == secondTitle; }));

  gate->release();
  // The first chat's title lands in the first chat, with the first chat's messages.
  ASSERT_TRUE(savedSatisfies(first, [](const Json& d) { return textAt(d["title"]) == QStringLiteral("甲状腺功能亢进症"); }));
  const std::optional<Json> doc = saved(first);
  // The open chat's messages belong to the second session by now, so the first one has to be saved
  // with the messages kept for it. Count and question together show that they were not mixed.
  ASSERT_EQ((*doc)["messages"].size(), 2u);
  EXPECT_EQ((*doc)["messages"][0]["content"], "甲状腺功能亢进症的典型临床表现");
  EXPECT_EQ(chat->sessionTitle(), secondTitle);
  const std::optional<Json> current = saved(second);
  EXPECT_EQ(textAt((*current)["title"]), secondTitle);
  EXPECT_EQ((*current)["messages"][0]["content"], "糖尿病的诊断标准有哪些呢");
}

// The chat's first save (its question as the title) is still on its way when the title
// comes: the titled save waits for it, so the stored chat ends with the title.
TEST_F(AssistantChatTurns, ATitleIsNeverOverwrittenByAnEarlierSave) {
  makeChat();
  int saves = 0;
  // The counter goes up only for save requests, because the path is tested first, and only the
  // first of them is held. The order inside this condition matters: with the counter in front,
  // other requests would use up the first place.
  gate->hold = [&](const net::HttpRequest& r) {
    return r.url.path() == QStringLiteral("/api/chat_session/save") && ++saves == 1;
  };
  ASSERT_TRUE(chat->sendMessage(QStringLiteral("糖尿病的诊断标准有哪些呢")));
  const QString id = chat->sessionId();
  ASSERT_TRUE(waitUntil([&] { return chat->sessionTitle() == QStringLiteral("糖尿病的诊断标准"); }, 8000));
  // The title has reached the chat, but the first save is still at the gate. A second save sent
  // now could arrive first and then be overwritten by the provisional title.
  EXPECT_EQ(gate->held, 1);
  EXPECT_EQ(saves, 1) << "the titled save waits for the one under way";
  gate->release();
  ASSERT_TRUE(waitUntil([&] { return saves == 2; }, 8000));
  ASSERT_TRUE(savedSatisfies(id, [](const Json& d) {
    return textAt(d["title"]) == QStringLiteral("糖尿病的诊断标准") && d["messages"].size() == 2;
  }));
  // The titled save also carried both messages, so no third one was needed.
  EXPECT_EQ(saves, 2);
}

// Leaving a chat keeps its turn alive: the answer is saved to the session it was asked in, and the
// new chat neither shows it nor takes its title. Closing the chat object, as in the next test,
// drops the turn.
TEST_F(AssistantChatTurns, AnswerOfALeftChatStaysThere) {
  makeChat();
  gate->hold = [](const net::HttpRequest& r) { return r.url.path() == QStringLiteral("/api/ai_chat"); };
  ASSERT_TRUE(chat->sendMessage(QStringLiteral("肺炎的分类")));
  const QString first = chat->sessionId();
  chat->newChat();
  // Loading describes the open session. The turn of the session just left is still waiting at the
  // gate.
  EXPECT_FALSE(chat->isLoading());
  // Set before the release, so the answer goes through but the title request that follows it stays
  // held.
  gate->hold = isTitleRequest;
  gate->release();
  ASSERT_TRUE(savedSatisfies(first, [](const Json& d) { return d["messages"].size() == 2; }));
  EXPECT_TRUE(chat->messages().empty());
  EXPECT_EQ(chat->sessionTitle(), AssistantChat::kNewChatTitle);
}

TEST_F(AssistantChatTurns, ClosingMidTurnSavesNothing) {
  makeChat();
  gate->hold = [](const net::HttpRequest& r) { return r.url.path() == QStringLiteral("/api/ai_chat"); };
  ASSERT_TRUE(chat->sendMessage(QStringLiteral("心律失常")));
  const QString id = chat->sessionId();
  // The request must have reached the gate first. Otherwise the check after the reset would find
  // nothing waiting simply because nothing had been sent yet.
  ASSERT_TRUE(waitUntil([this] { return gate->held == 1; }, 3000));
  EXPECT_EQ(gate->waiting, 1);
  // gate->waiting counts requests that someone still waits for, so its fall to zero shows that
  // destroying the chat also ended its running turn.
  chat.reset();
  // The turn went with the chat: its held request goes on to no one.
  EXPECT_EQ(gate->waiting, 0);
  gate->hold = nullptr;
  gate->release();
  // Neither the question nor an empty session was stored, and the server's log further down shows
  // that the question never reached it.
  EXPECT_FALSE(saved(id));
  EXPECT_TRUE(awaitTask(historyService->listSessions()).empty());
  EXPECT_EQ(requestCount("/api/ai_chat"), 0);
}

TEST_F(AssistantChatTurns, SessionsPinLoadDelete) {
  struct Stored {
    const char* id;
    const char* title;
    const char* stamp;
    std::optional<QString> subject;
    bool all;
  };
  // The save times run in another order than the rows, so a list in saving order would fail. s3
  // has a blank subject, and s4 has a subject but is marked as all subjects.
  const Stored stored[] = {
      {"s1", "执业医师模考", "2024-05-01T08:00:00.000", QStringLiteral("内科"), false},
      {"s2", "普通提问", "2024-05-03T08:00:00.000", std::nullopt, false},
      {"s3", "机制深度剖析", "2024-05-02T08:00:00.000", QStringLiteral("  "), false},
      {"s4", "外科问答", "2024-05-04T08:00:00.000", QStringLiteral("外科"), true},
  };
  for (const Stored& s : stored) {
    // Assigned before the save, because the history service reads the member while it stores the
    // session.
    stamp = QString::fromLatin1(s.stamp);
    const Json messages = Json::array({Json{{"role", "user"}, {"content", s.title}}, Json{{"role", "assistant"}, {"content", "答"}}});
    ASSERT_TRUE(awaitTask(historyService->saveSession(QString::fromLatin1(s.id), QString::fromUtf8(s.title), messages, s.subject, s.all)));
  }
  makeChat();
  const auto ids = [this] {
    QStringList out;
    for (const ai::ChatSession& s : chat->sessions()) out << s.sessionId;
    return out;
  };
  awaitTask(chat->loadSessions());
  // Newest first, by the saved times: 4, 3, 2 and 1 May.
  EXPECT_EQ(ids(), (QStringList{"s4", "s2", "s3", "s1"}));
  awaitTask(chat->togglePin(QStringLiteral("s1")));
  awaitTask(chat->togglePin(QStringLiteral("s3")));
  // Pinned sessions move to the top, and the others keep their newest-first order below them.
  EXPECT_EQ(ids(), (QStringList{"s3", "s1", "s4", "s2"}));
  EXPECT_EQ(prefs->getStringList(AssistantChat::kPrefPinned), (QStringList{"s1", "s3"}));
  awaitTask(chat->togglePin(QStringLiteral("s3")));
  // Unpinning returns s3 to its place by time, under s2 of 3 May, and leaves s1 alone at the top.
  EXPECT_EQ(ids(), (QStringList{"s1", "s4", "s2", "s3"}));

  // Opening: the title's mode, the scope, the messages; the typed input is not the chat's.
  struct Open {
    const char* id;
    std::optional<QString> mode;
    bool all;
    std::optional<QString> subject;
  };
  // A session counts as all subjects when it is marked so or has no usable subject. The blank
  // subject of s3 counts as none, and the mark on s4 wins over its stored "外科", which the chat
  // then does not report.
  const Open opens[] = {
      {"s1", QStringLiteral("medical_exam"), false, QStringLiteral("内科")},
      {"s3", QStringLiteral("mechanism_analysis"), true, std::nullopt},
      {"s2", std::nullopt, true, std::nullopt},
      {"s4", std::nullopt, true, std::nullopt},
  };
  QStringList switched;
  QObject::connect(chat.get(), &AssistantChat::subjectSwitchRequested, [&](const QString& s) { switched << s; });
  // Set before any session is opened, to show that opening leaves the attachments of the unsent
  // input alone. Starting a new chat clears them, as the deletion of s4 shows.
  chat->setPendingAttachments({QStringLiteral("/tmp/x.png")});
  for (const Open& o : opens) {
    awaitTask(chat->loadSession(QString::fromLatin1(o.id)));
    EXPECT_EQ(chat->sessionId(), QString::fromLatin1(o.id));
    EXPECT_EQ(chat->chatMode(), o.mode) << o.id;
    EXPECT_EQ(chat->sessionAllSubjects(), o.all) << o.id;
    EXPECT_EQ(chat->isAllSubjectsMode(), o.all) << o.id;
    EXPECT_EQ(chat->sessionSubject(), o.subject) << o.id;
    ASSERT_EQ(chat->messages().size(), 2u) << o.id;
    EXPECT_FALSE(chat->isLoading());
  }
  // Of the four sessions only s1 opens with a subject, so the request to switch is sent once.
  EXPECT_EQ(switched, QStringList{"内科"});
  EXPECT_EQ(chat->pendingAttachments(), QStringList{"/tmp/x.png"});

  // An unknown id leaves the chat as it is.
  awaitTask(chat->loadSession(QStringLiteral("nope")));
  // s4 was the last one opened, and the failed load changed neither the session nor the loading
  // state.
  EXPECT_EQ(chat->sessionId(), QStringLiteral("s4"));
  EXPECT_FALSE(chat->isLoading());

  // Deleting another session leaves the open chat; deleting the open one starts a new chat.
  awaitTask(chat->deleteSession(QStringLiteral("s1")));
  EXPECT_EQ(chat->sessionId(), QStringLiteral("s4"));
  EXPECT_EQ(ids(), (QStringList{"s4", "s2", "s3"}));
  // Deleting a session leaves its id in the stored pins. The list shows no trace of it, because it
  // is built from sessions that exist.
  EXPECT_EQ(prefs->getStringList(AssistantChat::kPrefPinned), QStringList{"s1"});
  awaitTask(chat->deleteSession(QStringLiteral("s4")));
  EXPECT_NE(chat->sessionId(), QStringLiteral("s4"));
  EXPECT_EQ(chat->sessionTitle(), AssistantChat::kNewChatTitle);
  EXPECT_TRUE(chat->messages().empty());
  // The new chat starts with empty input and without a mode, unlike a session that is opened.
  EXPECT_TRUE(chat->pendingAttachments().isEmpty());
  EXPECT_FALSE(chat->chatMode());
  // Still in all-subjects mode from s4: the new chat stays there.
  EXPECT_TRUE(chat->sessionAllSubjects());
  EXPECT_EQ(ids(), (QStringList{"s2", "s3"}));

  // In a subject space a new chat takes the space's title as its subject.
  Notebook space;
  space.id = QStringLiteral("nb");
  space.title = QStringLiteral("儿科");
  // The scope is read when the new chat begins, so the space and the mode are both set before
  // newChat().
  chat->setActiveNotebook(space);
  chat->setAllSubjectsMode(false);
  chat->newChat();
  EXPECT_EQ(chat->sessionSubject(), QStringLiteral("儿科"));
  EXPECT_FALSE(chat->sessionAllSubjects());
}

// The question is accepted and the refusal comes inside the turn, so sendMessage still returns
// true. The question stays in the chat without an answer, and no request goes out.
TEST_F(AssistantChatTurns, EmptyCatalogueRefusesTheTurn) {
  ai::AiModels::Deps md;
  ai::AiModels catalogue(md);
  // An empty list sent by the server differs from having no list yet: it states that there are no
  // models to choose from.
  catalogue.applyServerConfig(Json::parse(R"({"tovik_models": []})"));
  AssistantChat::Deps d = deps();
  d.models = &catalogue;
  // Says that the catalogue comes from the server. Together with the empty list this is what makes
  // the chat refuse.
  d.serverBilling = [] { return true; };
  makeChat(d);
  ask(QStringLiteral("有模型吗"));
  EXPECT_EQ(toasts, QStringList{AssistantChat::kNoModelsText});
  ASSERT_EQ(chat->messages().size(), 1u);
  EXPECT_EQ(requestCount("/api/ai_chat"), 0);
}

namespace {

// The question bank, the note store and the quiz writer of the signed-in account.
class AssistantFollowUpQuiz : public AssistantChatTurns {
 protected:
  // The base has to be set up first, since the gateway settings for the quiz writer come from it.
  // The bank works on the database of the signed-in notes account, so the sign-in comes before it.
  void SetUp() override {
    AssistantChatTurns::SetUp();
    notesApp = std::make_unique<hz::test::NotesFixture>();
    notesApp->signIn();
    bank = std::make_unique<quiz::QuizService>(notesApp->engine().get<accounts::AccountScopedDb>(), nullptr);
    parser = std::make_unique<ai::MedicalAiParserService>(gatewayDeps());
  }
  // The base destroys the chat, which points to the bank and the notes, so it has to run before
  // they go. The bank uses the database of the notes engine and therefore goes before it.
  void TearDown() override {
    AssistantChatTurns::TearDown();
    bank.reset();
    notesApp.reset();
  }
  AssistantChat::Deps quizDeps() {
    AssistantChat::Deps d = deps();
    d.quizBank = bank.get();
    d.notes = &notesApp->store();
    // The parser is looked up when a quiz is written, not when the chat is built, so the chat uses
    // whichever parser the fixture holds at that time.
    d.generateQuiz = [this](QString node, QString content, int count) {
      return parser->generateQuizQuestions(std::move(node), std::move(content), count);
    };
    return d;
  }
  // The list is stored as JSON text under two keys that must stay equal, which is checked at every
  // read. A missing note or list gives a null Json, whose size is 0.
  Json noteList(const QString& book) {
    const auto note = awaitTask(notesApp->store().loadContent(book, AssistantChat::kQuizChapter, AssistantChat::kQuizNode));
    if (!note || !note->contains("kivrel")) return Json();
    EXPECT_EQ((*note)["kivrel"], (*note)["quiz"]);
    return parsed((*note)["kivrel"]);
  }
  // True as soon as any answer has its quiz. For a second quiz in the same chat it would be true
  // from the start, so those tests look at the message itself.
  bool quizDone() {
    for (const Json& m : chat->messages())
      if (m.contains("quiz_collection_id")) return true;
    return false;
  }

  std::unique_ptr<hz::test::NotesFixture> notesApp;
  std::unique_ptr<quiz::QuizService> bank;
  std::unique_ptr<ai::MedicalAiParserService> parser;
};

}  // namespace

// One answer leads to one quiz that has to agree in five places: the answer's keys, the bank, the
// note, the space's link and the saved session. The old note with one question makes the totals
// differ from the number of new questions.
TEST_F(AssistantFollowUpQuiz, StoredInTheBankTheNoteAndTheSpace) {
  Notebook space;
  space.id = QStringLiteral("nb-neuro");
  space.title = QStringLiteral("神经病学");
  store.list = {space};
  // An older quiz note without a chapter: its list comes first, its other parts move along.
  notes::NotePatch older;
  // The list goes in as text, as the note store keeps it. Its single question is the reason for
  // the totals of four below.
  older.kivrel = Json(R"([{"id":"old-1","questionText":"旧题"}])");
  older.vok = Json("旧笔记");
  awaitTask(notesApp->store().mergeSaveContent(QStringLiteral("神经病学"), QString(), AssistantChat::kQuizNode, older));
  makeChat(quizDeps());
  chat->setActiveNotebook(space);
  ask(QStringLiteral("脑梗死的溶栓时间窗"));
  // The quiz is written after the answer is shown, so ask() returns before it is there. The toasts
  // are printed on failure because that is where an error of the quiz writer shows up.
  ASSERT_TRUE(waitUntil([this] { return quizDone(); }, 10000)) << toasts.join(QLatin1Char('|')).toStdString();

  const Json& answer = chat->messages()[1];
  const QString content = textAt(answer["content"]);
  EXPECT_TRUE(content.endsWith(QStringLiteral("\n\n*(练习题已生成并归入「神经病学 · 问答小测」，右侧超链接已同步累积，可随时在右侧或复习模块中练习)*")));
  EXPECT_FALSE(content.contains(AssistantChat::kQuizPlaceholder));
  EXPECT_EQ(answer["quiz_subject"], "神经病学");
  EXPECT_EQ(answer["quiz_chapter"], "芮可问答");
  EXPECT_EQ(answer["quiz_node_title"], "问答小测");
  // Three questions were written now, and the list kept with the answer has four because it begins
  // with the old one.
  EXPECT_EQ(answer["quiz_new_count"], 3);
  EXPECT_EQ(answer["quiz_questions_data"].size(), 4u);
  const QString setId = textAt(answer["quiz_collection_id"]);
  // The toast may follow the answer's keys, so it is waited for and not checked at once.
  EXPECT_TRUE(waitUntil([this] { return toasts.contains(QStringLiteral("✅ 成功生成并追加 3 道题目！(神经病学 / 问答小测)")); }, 5000));

  // The bank: one set for the subject, its questions stored with it.
  std::vector<quiz::AiCollection> sets = bank->db().getCollections(quiz::kSetQuiz);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].id, setId);
  EXPECT_EQ(sets[0].name, QStringLiteral("问答小测"));
  EXPECT_EQ(sets[0].bookTitle, QStringLiteral("神经病学"));
  // The set counts the whole list of the note, old question included, while the bank itself stores
  // the three new ones, as the size check below shows.
  EXPECT_EQ(sets[0].count, 4);
  const std::vector<quiz::QuizQuestion> questions = bank->db().getQuestionsForCollection(setId);
  ASSERT_EQ(questions.size(), 3u);

  // The note keeps the bank's entries with their ids, so deleting a question in the player
  // finds it again.
  const Json note = noteList(QStringLiteral("神经病学"));
  ASSERT_EQ(note.size(), 4u);
  EXPECT_EQ(note[0]["id"], "old-1");
  QSet<QString> bankIds;
  for (const quiz::QuizQuestion& q : questions) bankIds.insert(q.id);
  // Starts at 1 because entry 0 is the old question, which came from the note and has no row in
  // the bank.
  for (std::size_t i = 1; i < note.size(); ++i) {
    EXPECT_TRUE(bankIds.contains(textAt(note[i]["id"])));
    EXPECT_FALSE(textAt(note[i]["questionText"]).isEmpty());
  }
  // The old note had no chapter. Its other text has to turn up under the quiz chapter too, or
  // moving the question list would have lost it.
  const auto moved = awaitTask(notesApp->store().loadContent(QStringLiteral("神经病学"), AssistantChat::kQuizChapter,
                                                             AssistantChat::kQuizNode));
  EXPECT_EQ((*moved)["vok"], "旧笔记");

  // The study space links the set as "qa_quiz_<subject>".
  ASSERT_TRUE(chat->activeNotebook());
  ASSERT_EQ(chat->activeNotebook()->artifacts.size(), 1u);
  const NotebookStudioArtifact& link = chat->activeNotebook()->artifacts[0];
  EXPECT_EQ(link.id, QStringLiteral("qa_quiz_神经病学"));
  EXPECT_EQ(link.type, QStringLiteral("quiz"));
  EXPECT_EQ(link.title, QStringLiteral("问答小测"));
  EXPECT_EQ(link.refId, setId);
  EXPECT_TRUE(link.isUnread);
  // The link carries the full list as text, four questions, and not just the three new ones.
  EXPECT_EQ(Json::parse(link.content.toStdString()).size(), 4u);
  // The link must be in the store and in the chat's own copy of the space, or the two would drift
  // apart at the next save.
  EXPECT_EQ(store.list[0].artifacts, chat->activeNotebook()->artifacts);

  // The saved session carries the quiz keys.
  EXPECT_TRUE(savedSatisfies(chat->sessionId(), [](const Json& d) {
    return d["messages"].size() == 2 && d["messages"][1].contains("quiz_collection_id");
  }));

  // A second quiz of the subject adds to the same set and link, skipping stems already there.
  ask(QStringLiteral("溶栓的禁忌证"));
  // The first answer already has its quiz, so quizDone() would return at once. Index 3 is the
  // second answer, after question, answer and question.
  ASSERT_TRUE(waitUntil([this] { return chat->messages()[3].contains("quiz_collection_id"); }, 10000));
  EXPECT_EQ(textAt(chat->messages()[3]["quiz_collection_id"]), setId);
  EXPECT_EQ(bank->db().getCollections(quiz::kSetQuiz).size(), 1u);
  // The list stays at four and does not grow to seven: the stems written this time were already in
  // it.
  EXPECT_EQ(noteList(QStringLiteral("神经病学")).size(), 4u);
  ASSERT_EQ(chat->activeNotebook()->artifacts.size(), 1u);
  EXPECT_EQ(chat->activeNotebook()->artifacts[0].id, QStringLiteral("qa_quiz_神经病学"));
}

TEST_F(AssistantFollowUpQuiz, EachQuizLandsOnItsOwnAnswer) {
  // The questions of both answers wait until the second answer is there.
  ai::AiGatewayDeps g = gatewayDeps();
  g.transport = gate.get();
  // The first quiz request is held during the whole second turn, so its time limit has to outlast
  // that turn. Otherwise it would fail before the release.
  g.limits.llmTimeoutMs = 8000;
  parser = std::make_unique<ai::MedicalAiParserService>(g);
  // Quiz requests use another path than the answers, so both questions are answered while their
  // quizzes wait.
  gate->hold = [](const net::HttpRequest& r) { return r.url.path() == QStringLiteral("/api/llm/chat"); };
  makeChat(quizDeps());
  // Gives the chat a subject without a study space, which is enough for a quiz to be filed.
  chat->setMapContext(QStringLiteral("外科"), std::nullopt, std::nullopt);
  ask(QStringLiteral("阑尾炎的体征"));
  ASSERT_TRUE(waitUntil([this] { return textAt(chat->messages()[1]["content"]).endsWith(AssistantChat::kQuizPlaceholder); }, 3000));
  ask(QStringLiteral("胆囊炎的体征"));
  // Both quizzes are under way at once before either may finish, which is the situation this test
  // is about.
  ASSERT_TRUE(waitUntil([this] { return gate->held == 2; }, 5000));
  gate->hold = nullptr;
  gate->release();
  ASSERT_TRUE(waitUntil([this] { return chat->messages()[1].contains("quiz_collection_id") &&
                                        chat->messages()[3].contains("quiz_collection_id"); }, 10000));
  for (int i : {1, 3}) {
    const QString content = textAt(chat->messages()[i]["content"]);
    EXPECT_FALSE(content.contains(AssistantChat::kQuizPlaceholder)) << i;
    // Exactly once per answer. If both quizzes had landed on one answer, that one would count two
    // and the other none.
    EXPECT_EQ(content.count(QStringLiteral("练习题已生成并归入「外科 · 问答小测」")), 1) << i;
  }
}

TEST_F(AssistantFollowUpQuiz, AFailedQuizLeavesThePlaceholder) {
  makeChat(quizDeps());
  chat->setMapContext(QStringLiteral("外科"), std::nullopt, std::nullopt);
  ask(QStringLiteral("#STANDIN:500 疝的分类"));
  ASSERT_TRUE(waitUntil([this] {
    return !toasts.filter(QStringLiteral("题库生成报错: ")).isEmpty();
  }, 10000));
  // The gateway's failure was shown as the answer; the quiz's placeholder stays on it.
  EXPECT_TRUE(textAt(chat->messages()[1]["content"]).endsWith(AssistantChat::kQuizPlaceholder));
  // Nothing half-done is left: no quiz key on the answer and no empty set in the bank.
  EXPECT_FALSE(chat->messages()[1].contains("quiz_collection_id"));
  EXPECT_TRUE(bank->db().getCollections(quiz::kSetQuiz).empty());
}

TEST_F(AssistantFollowUpQuiz, NoQuizInExamModeAndASubjectNotebookWithoutASpace) {
  // The examiner mode gets no quiz.
  makeChat(quizDeps());
  // The session's title selects the examiner mode when it is opened. Its subject would otherwise
  // be enough for a quiz, so the mode alone prevents it.
  ASSERT_TRUE(awaitTask(historyService->saveSession(QStringLiteral("exam"), QStringLiteral("执考考官对练"), Json::array(),
                                                    QStringLiteral("内科"), false)));
  awaitTask(chat->loadSession(QStringLiteral("exam")));
  ask(QStringLiteral("出一道题"));
  // That something does not happen cannot be waited for, so the condition is never met and half a
  // second passes in which a quiz could have started.
  waitUntil([] { return false; }, 500);
  EXPECT_FALSE(quizDone());
  EXPECT_TRUE(bank->db().getCollections(quiz::kSetQuiz).empty());
  EXPECT_EQ(chat->sessionTitle(), QStringLiteral("执考考官对练"));

  // Without a study space the link goes to the subject's own notebook, made for it.
  makeChat(quizDeps());
  chat->setMapContext(QStringLiteral("生理学"), std::nullopt, std::nullopt);
  ask(QStringLiteral("心输出量"));
  ASSERT_TRUE(waitUntil([this] { return quizDone(); }, 10000)) << toasts.join(QLatin1Char('|')).toStdString();
  // The store was empty before, so this one notebook was made for the subject while the quiz was
  // filed.
  ASSERT_EQ(store.list.size(), 1u);
  EXPECT_EQ(store.list[0].title, QStringLiteral("生理学"));
  ASSERT_EQ(store.list[0].artifacts.size(), 1u);
  EXPECT_EQ(store.list[0].artifacts[0].id, QStringLiteral("qa_quiz_生理学"));
  // The new notebook also becomes the chat's active one, so the link is visible where the user is.
  EXPECT_EQ(chat->activeNotebook()->id, store.list[0].id);
}

// A studio quiz saved again under the same set id replaces its link's content. Merging, as a
// follow-up quiz does, would leave both questions in it.
TEST_F(AssistantFollowUpQuiz, StudioQuizLinkIsReplacedNotMerged) {
  Notebook space;
  space.id = QStringLiteral("nb-s");
  space.title = QStringLiteral("药理");
  space.sources = {source(QStringLiteral("a")), source(QStringLiteral("b"))};
  store.list = {space};
  makeChat(quizDeps());
  chat->setActiveNotebook(space);
  const Json one = Json::array({Json{{"questionText", "甲"}}});
  const Json two = Json::array({Json{{"questionText", "乙"}}});
  awaitTask(chat->saveOrUpdateQuizHyperlink(one, QStringLiteral("第一章"), QStringLiteral("set-1"), QStringLiteral("β受体"),
                                            QStringLiteral("药理")));
  awaitTask(chat->saveOrUpdateQuizHyperlink(two, QStringLiteral("第一章"), QStringLiteral("set-1"), QStringLiteral("β受体"),
                                            QStringLiteral("药理")));
  const auto& artifacts = chat->activeNotebook()->artifacts;
  ASSERT_EQ(artifacts.size(), 1u);
  // A studio link is titled by subject and node, unlike a follow-up link, which is titled "问答小测"
  // alone.
  EXPECT_EQ(artifacts[0].title, QStringLiteral("药理 · β受体"));
  EXPECT_EQ(artifacts[0].content, base::dumpJsonText(two));
  // Taken from the space, which has two sources; the number of questions plays no part in it.
  EXPECT_EQ(artifacts[0].sourceCount, 2);
  EXPECT_EQ(artifacts[0].refId, QStringLiteral("set-1"));
}

TEST_F(AssistantFollowUpQuiz, TheQuizLinkChangesOnlyTheArtifactsOfTheStoredSpace) {
  Notebook space;
  space.id = QStringLiteral("nb-p");
  space.title = QStringLiteral("病理");
  // The chat takes its copy of the space while this source is still being processed. That makes
  // the copy outdated as soon as the store moves on.
  NotebookSourceItem parsing = source(QStringLiteral("a"));
  parsing.status = QStringLiteral("processing");
  space.sources = {parsing};
  store.list = {space};
  makeChat(quizDeps());
  chat->setActiveNotebook(space);
  // While the page holds its copy, the stored space gets a new source and the first one is ready.
  store.list[0].sources[0].status = QStringLiteral("ready");
  store.list[0].sources.push_back(source(QStringLiteral("b")));
  // Copied before any link is saved, so it is the state that both kinds of save must leave
  // untouched.
  const std::vector<NotebookSourceItem> stored = store.list[0].sources;
  struct Case {
    const char* what;
    bool isQaQuiz;
  };
  const Case cases[] = {{"follow-up quiz", true}, {"studio quiz", false}};
  std::size_t links = 0;
  for (const Case& c : cases) {
    // Each kind gets its own set id, so the second save adds a link instead of updating the first.
    awaitTask(chat->saveOrUpdateQuizHyperlink(Json::array({Json{{"questionText", c.what}}}), QStringLiteral("第一章"),
                                              QStringLiteral("set-") + QString::fromUtf8(c.what), QStringLiteral("炎症"),
                                              QStringLiteral("病理"), c.isQaQuiz));
    ++links;
    ASSERT_EQ(store.list.size(), 1u) << c.what;
    // Writing back the chat's whole copy would lose source "b" and return the first one to
    // "processing".
    EXPECT_EQ(store.list[0].sources, stored) << c.what;
    EXPECT_EQ(store.list[0].artifacts.size(), links) << c.what;
    ASSERT_TRUE(chat->activeNotebook()) << c.what;
    // The chat adopts the stored sources along with the new link, so its copy is up to date again
    // after the save.
    EXPECT_EQ(chat->activeNotebook()->sources, stored) << c.what;
    EXPECT_EQ(chat->activeNotebook()->artifacts, store.list[0].artifacts) << c.what;
  }
}

TEST_F(AssistantFollowUpQuiz, AQuizNoteOnlyInTheCloudKeepsItsQuestions) {
  // The other computer stored the subject's quiz note; this one has no copy of it yet.
  notesApp->api.put(QStringLiteral("外科"), AssistantChat::kQuizChapter, AssistantChat::kQuizNode,
                    Json{{"kivrel", R"([{"id":"cloud-1","questionText":"云端的旧题"}])"}, {"vok", "云端笔记"}});
  // Makes sure that the local store has no copy, so the old question can have come from nowhere
  // but the cloud.
  ASSERT_FALSE(awaitTask(notesApp->store().loadContent(QStringLiteral("外科"), AssistantChat::kQuizChapter,
                                                       AssistantChat::kQuizNode)));
  AssistantChat::Deps d = quizDeps();
  // The other quiz tests run without this. With it, the chat can find a note that is missing
  // locally before it writes its own.
  d.cloud = &notesApp->cloud();
  makeChat(std::move(d));
  chat->setMapContext(QStringLiteral("外科"), std::nullopt, std::nullopt);
  ask(QStringLiteral("疝的分类"));
  ASSERT_TRUE(waitUntil([this] { return quizDone(); }, 10000)) << toasts.join(QLatin1Char('|')).toStdString();
  const Json note = noteList(QStringLiteral("外科"));
  // The cloud's question and three new ones. Had the chat started from the empty local note, there
  // would be three, and syncing could replace the older list.
  ASSERT_EQ(note.size(), 4u);
  EXPECT_EQ(note[0]["id"], "cloud-1");
  const auto stored = awaitTask(notesApp->store().loadContent(QStringLiteral("外科"), AssistantChat::kQuizChapter,
                                                              AssistantChat::kQuizNode));
  ASSERT_TRUE(stored);
  // The rest of the cloud note came along with the question list and is now stored on this
  // computer too.
  EXPECT_EQ((*stored)["vok"], "云端笔记");
}

TEST(AssistantChatWiring, DepsFromTheWindowsServices) {
  hz::test::NotesFixture app;
  // The services have to be registered before the dependencies are gathered, because those are
  // looked up in the engine.
  ai::registerCore(app.engine());
  quiz::registerCore(app.engine());
  assistant::registerCore(app.engine());
  AssistantChat::Deps d = assistantChatDeps(app.engine());
  EXPECT_EQ(d.skills, app.engine().find<SkillEngine>());
  // The comparison above would also hold for two null pointers, so the engine must be shown to
  // exist as well.
  EXPECT_NE(d.skills, nullptr);
  EXPECT_NE(d.ai, nullptr);
  EXPECT_NE(d.history, nullptr);
  EXPECT_NE(d.models, nullptr);
  EXPECT_EQ(d.quizBank, app.engine().find<quiz::QuizService>());
  EXPECT_EQ(d.notes, &app.store());
  EXPECT_EQ(d.cloud, &app.cloud());
  EXPECT_TRUE(d.generateQuiz);
  EXPECT_EQ(d.prefs, &app.prefs());
  // The catalogue counts as served once the backend's answer has been cached.
  ASSERT_TRUE(d.serverBilling);
  // The function reads the preference at each call: the same dependencies say no here and yes
  // after the write below, so a chat need not be rebuilt when the catalogue arrives. An empty list
  // counts as served too.
  EXPECT_FALSE(d.serverBilling());
  app.prefs().setString(ai::AiModels::kKeyCatalog, QStringLiteral("[]"));
  EXPECT_TRUE(d.serverBilling());
}
