// The assistant's chat request, the saved conversations and the model catalogue's refresh,
// against the stand-in.
#include "ai_stand_in.h"

namespace hz::ai::test {
namespace {

using hz::test::awaitTask;

class Services : public AiStandIn {};

// Gives the whole message array, not a single message, which is the form both sendMessage() and
// saveSession() take.
base::Json userTurn(const char* text) { return base::Json::array({base::Json{{"role", "user"}, {"content", text}}}); }

// Makes a consent asker that notes each action it is asked about and gives a fixed answer. The
// captures live in the lambda object, not in the coroutine's frame, so that object must last until
// the task ends, and so must the list behind `asked`.
AiService::ConsentAsker answering(bool yes, QStringList* asked) {
  return [yes, asked](QString action) -> base::Task<bool> {
    asked->append(action);
    co_return yes;
  };
}

// What the consent texts tell a user here: no other platform's rules, and the way to the
// switch as this application has it (the personal centre's "设置", then its row "隐私与安全").
TEST(ConsentTexts, NameNoOtherPlatformAndTheWayThatExists) {
  struct Case {
    const char* name;
    QString text;
    bool namesTheWay;
  } cases[] = {
      {"dialog lead", accounts::PrivacyService::leadText(), false},
      {"disclosure", accounts::PrivacyService::disclosureText(), true},
      {"chat, screen gone", AiService::goneConsentText(), true},
      {"chat, refused", AiService::refusedConsentText(), true},
      {"gateway", MedicalAiParserService::consentMissingText(), true},
      {"refusal", AiPrivacyNotAllowedException::defaultText(), true},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.text.contains(QStringLiteral("Apple"), Qt::CaseInsensitive)) << c.name;
    // The dialog's lead text is checked for the first rule alone, as it does not have to name the
    // way.
    if (c.namesTheWay) {
      const qsizetype settings = c.text.indexOf(QStringLiteral("设置"));
      EXPECT_GE(settings, 0) << c.name;
      // The search for the row starts at the position of "设置", so the two names must appear in the
      // order a user follows. A row that is not found gives -1, which fails as well.
      EXPECT_GT(c.text.indexOf(QStringLiteral("隐私与安全"), settings), settings) << c.name;
    }
  }
}

TEST_F(Services, ChatRequestBodies) {
  AiService chat = chatService();
  struct Case {
    AiChatOptions options;
    bool knowledgeBase = false;
    std::string tail;  // the body after user_id
  };
  Case cases[4];
  // A plain subject is sent as it is, and the knowledge base flag shows up in searchMode, not in
  // the tail.
  cases[0].options.subject = QStringLiteral("生理学");
  cases[0].knowledgeBase = true;
  cases[0].tail = R"(,"subject":"生理学"})";
  // With isAllSubjects set, the subject is left out even though it is filled in.
  cases[1].options.subject = QStringLiteral("生理学");
  cases[1].options.isAllSubjects = true;
  cases[1].tail = R"(,"is_all_subjects":true})";
  // A null subject is left out, but a title list that is present and empty is still sent as [].
  // The last case sets no subject and no notebook, and neither key appears.
  cases[2].options.subject = QString();
  cases[2].options.selectedSourceTitles = QStringList();
  cases[2].options.notebookId = QStringLiteral("nb1");
  cases[2].tail = R"(,"notebook_id":"nb1","selected_source_titles":[]})";
  cases[3].options.selectedSourceTitles = QStringList{QStringLiteral("甲")};
  cases[3].tail = R"(,"selected_source_titles":["甲"]})";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    // Without this, requests()[0] would still be the first case's request.
    clearLog();
    const base::Json r = awaitTask(chat.sendMessage({}, userTurn("问题"), QStringLiteral("qwen-plus"), c.knowledgeBase, c.options));
    EXPECT_EQ(r["content"], "【演示回答】问题");
    // The log keeps the body as a string, so the comparison pins key order and rules out extra
    // keys. For the first case it ends with "searchMode":"knowledge_base", then the user id, then
    // the subject.
    const std::string body = requests()[0]["body"].get<std::string>();
    const std::string head = std::string(R"({"messages":[{"role":"user","content":"问题"}],"modelId":"qwen-plus","searchMode":")") +
                             (c.knowledgeBase ? "knowledge_base" : "web_search") + R"(","user_id":")" +
                             client->currentUserId().toStdString() + "\"";
    EXPECT_EQ(body, head + c.tail);
    // Content-Type and Authorization, without the client headers of the gateway.
    const base::Json h = requests()[0]["headers"];
    EXPECT_EQ(h["Authorization"], "Bearer " + auth->accessToken()->toStdString());
    EXPECT_FALSE(h.contains("X-App-Platform"));
    EXPECT_FALSE(h.contains("X-App-Version"));
  }
}

TEST_F(Services, ChatReplies) {
  AiService chat = chatService();
  base::Json r = awaitTask(chat.sendMessage({}, userTurn("问"), QStringLiteral("m1"), false, {}));
  // With no options given, the reply still has its full set of keys, and model_id repeats the id
  // that was passed in.
  EXPECT_EQ(base::dumpJson(r), QByteArray(R"({"content":"【演示回答】问","reasoning_content":"","subject":"智能问答","sources":[],"model_id":"m1"})"));
  struct Case {
    const char* text;
    QString want;
  };
  // The word after "#STANDIN:" in the question picks the reply. A failure is not thrown: it comes
  // back as a normal reply whose one key is "content", so the chat can show it as an answer. JSON
  // that is not an object is shown as its own text.
  const Case cases[] = {
      {"x #STANDIN:500", QStringLiteral("服务器通信失败: 状态码 500")},
      {"x #STANDIN:ARRAY", QStringLiteral("[\"演示\",1]")},
  };
  for (const Case& c : cases) {
    r = awaitTask(chat.sendMessage({}, userTurn(c.text), QStringLiteral("m1"), false, {}));
    EXPECT_EQ(base::dumpJson(r), base::dumpJson(base::Json{{"content", c.want.toStdString()}})) << c.text;
  }
  r = awaitTask(chat.sendMessage({}, userTurn("x #STANDIN:NOTJSON"), QStringLiteral("m1"), false, {}));
  // Only the prefix is compared, and the detail after the colon is left open.
  EXPECT_TRUE(QString::fromStdString(r["content"].get<std::string>()).startsWith(QStringLiteral("网络链接异常: ")));
}

TEST_F(Services, ChatConsentAndSession) {
  AiService chat = chatService();
  privacy->setAiDataUploadAllowed(false);
  QStringList asked;
  // With consent off and no asker there is nobody to ask, so the call ends with the error key and
  // the text for a closed screen.
  base::Json r = awaitTask(chat.sendMessage({}, userTurn("q"), QStringLiteral("m"), false, {}));
  EXPECT_EQ(r["error"], "ai_not_authorized");
  EXPECT_EQ(r["content"], AiService::goneConsentText().toStdString());
  r = awaitTask(chat.sendMessage(answering(false, &asked), userTurn("q"), QStringLiteral("m"), false, {}));
  EXPECT_EQ(r["content"], AiService::refusedConsentText().toStdString());
  // One entry, because the first call had no asker and the second asked once.
  EXPECT_EQ(asked, QStringList{QStringLiteral("使用芮可 AI 智能问答")});
  // SetUp() cleared the log, so zero shows that both calls stopped before anything was sent.
  EXPECT_EQ(requests().size(), 0u);
  r = awaitTask(chat.sendMessage(answering(true, &asked), userTurn("q"), QStringLiteral("m"), false, {}));
  EXPECT_EQ(r["content"], "【演示回答】q");
  privacy->setAiDataUploadAllowed(true);
  awaitTask(client->signOut());
  // Consent is granted again after signing out, so that the missing session is what decides the
  // answer. That reply has the text alone, without an error key.
  privacy->setAiDataUploadAllowed(true);
  r = awaitTask(chat.sendMessage({}, userTurn("q"), QStringLiteral("m"), false, {}));
  EXPECT_EQ(base::dumpJson(r), base::dumpJson(base::Json{{"content", AiService::notSignedInText().toStdString()}}));
}

TEST_F(Services, ChatHistoryRoundTrip) {
  ChatHistoryService h = history();
  const base::Json messages = userTurn("问");
  // An id with "&" and "#" stays one query value.
  const QString odd = QStringLiteral("a&b=c#d 空");
  // A blank subject is stored as none and comes back as nullopt. The padded one below is trimmed
  // to "药理学".
  EXPECT_TRUE(awaitTask(h.saveSession(QStringLiteral("s1"), QStringLiteral("第一"), messages, QStringLiteral("  "), false)));
  EXPECT_TRUE(awaitTask(h.saveSession(odd, QStringLiteral("第二"), messages, QStringLiteral(" 药理学 "), true)));
  std::vector<ChatSession> list = awaitTask(h.listSessions());
  ASSERT_EQ(list.size(), 2u);
  // Both sessions carry the fixture's fixed timestamp, yet the one saved last is listed first.
  EXPECT_EQ(list[0], (ChatSession{odd, QStringLiteral("第二"), QStringLiteral("2024-05-01T12:34:56.789"), QStringLiteral("药理学"), true}));
  EXPECT_EQ(list[1], (ChatSession{QStringLiteral("s1"), QStringLiteral("第一"), QStringLiteral("2024-05-01T12:34:56.789"), std::nullopt, false}));
  const auto loaded = awaitTask(h.loadSession(odd));
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ((*loaded)["title"], "第二");
  EXPECT_EQ((*loaded)["messages"], messages);
  // "a" is what would be left of the odd id if it were cut at its "&". No session exists under it.
  EXPECT_FALSE(awaitTask(h.loadSession(QStringLiteral("a"))).has_value());
  EXPECT_TRUE(awaitTask(h.deleteSession(odd)));
  // Deleting the same id again reports false, so true means that a session was really removed.
  EXPECT_FALSE(awaitTask(h.deleteSession(odd)));
  EXPECT_EQ(awaitTask(h.listSessions()).size(), 1u);
  // Signed out: nothing is sent and every operation gives its neutral result.
  awaitTask(client->signOut());
  EXPECT_TRUE(awaitTask(h.listSessions()).empty());
  EXPECT_FALSE(awaitTask(h.loadSession(QStringLiteral("s1"))).has_value());
  EXPECT_FALSE(awaitTask(h.saveSession(QStringLiteral("s1"), QStringLiteral("t"), messages, std::nullopt, false)));
  EXPECT_FALSE(awaitTask(h.deleteSession(QStringLiteral("s1"))));
}

TEST_F(Services, CatalogueLoadsAndCaches) {
  // With a session, load() gets two entries from the server in place of the single built-in one.
  awaitTask(models->load());
  EXPECT_EQ(models->catalog().size(), 2u);
  EXPECT_EQ(models->displayName(QStringLiteral("deepseek-chat")), QStringLiteral("DeepSeek-V4.1-Flash"));
  EXPECT_EQ(models->available(), (QStringList{"qwen-plus", "deepseek-chat"}));
  // The cache holds the complete form, with name and vision flag written out, so a later load()
  // needs no other source.
  EXPECT_EQ(prefs->getString(AiModels::kKeyCatalog).value_or(QString()),
            QStringLiteral(R"([{"id":"qwen-plus","name":"Qwen-Plus","supports_vision":false},)"
                           R"({"id":"deepseek-chat","name":"DeepSeek-V4.1-Flash","supports_vision":false}])"));
  // A new window of the same profile starts from the cache without asking when signed out.
  awaitTask(client->signOut());
  // No transport or base URL is given, so the second entry can come only from the store.
  AiModels::Deps d;
  d.prefs = prefs.get();
  d.jsonHeaders = [this] { return auth->jsonHeaders(); };
  AiModels again(d);
  awaitTask(again.load());
  EXPECT_EQ(again.catalog().size(), 2u);
}

}  // namespace
}  // namespace hz::ai::test
