// The model gateway against the stand-in: its gates, statuses, retries and time limits, the
// repair ladder and the generators built on it.
#include "ai_stand_in.h"

#include "base/async_scope.h"
#include "support/test_env.h"


namespace hz::ai::test {
namespace {

using hz::test::awaitTask;

class Gateway : public AiStandIn {};

// What a call ended with: the reply, or the kind and text of what it threw.
QString outcome(base::Task<QString> task) {
  // Folding replies and errors into one tagged string lets a table compare them alike. The handler
  // order matters: std::exception would also take a logic_error, so it has to come last.
  try {
    return QStringLiteral("ok:") + awaitTask(std::move(task));
  } catch (const AiQuotaException& e) {
    return QStringLiteral("quota:") + e.error();
  } catch (const AiPrivacyNotAllowedException& e) {
    return QStringLiteral("privacy:") + QString::fromUtf8(e.what());
  } catch (const std::logic_error& e) {
    return QStringLiteral("state:") + QString::fromUtf8(e.what());
  } catch (const std::exception& e) {
    return QStringLiteral("error:") + QString::fromUtf8(e.what());
  }
}

TEST_F(Gateway, CallAiOutcomes) {
  MedicalAiParserService gateway(gatewayDeps());
  // The counter joins the time in the tag so that repeating the test in one process, even within
  // the same second, gives a new tag. A reused one might no longer be slow the first time.
  static int once = 0;
  const QString onceTag = QStringLiteral("#STANDIN:SLOWONCE=gw%1-%2").arg(net::nowSeconds()).arg(++once);
  struct Case {
    QString prompt;
    QString want;
    int llmRequests;
  };
  // Empty and null replies are both an empty success, not an error. A 429 passes on the service's
  // own text if it can be read and the fixed notice if the body is HTML. Of the failures here only
  // a timeout is sent again, so 429 and 500 show one request and the slow rows two.
  const Case cases[] = {
      {QStringLiteral("你好"), QStringLiteral("ok:收到：你好"), 1},
      {QStringLiteral("x #STANDIN:EMPTY"), QStringLiteral("ok:"), 1},
      {QStringLiteral("x #STANDIN:NULL"), QStringLiteral("ok:"), 1},
      {QStringLiteral("x #STANDIN:429"), QStringLiteral("quota:stand-in quota exceeded"), 1},
      {QStringLiteral("x #STANDIN:429HTML"), QStringLiteral("quota:") + AiQuotaException::fixedNotice(), 1},
      {QStringLiteral("x #STANDIN:500"), QStringLiteral("error:AI 解析失败"), 1},
      // Too slow twice: the second timeout reaches the caller.
      {QStringLiteral("x #STANDIN:SLOW"), QStringLiteral("error:请求超时 (700 ms)"), 2},
      // Too slow once: the retry answers.
      {QStringLiteral("y ") + onceTag, QStringLiteral("ok:收到：y"), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prompt.toStdString());
    // The log is cleared for each row, so the counts below belong to one call alone.
    clearLog();
    EXPECT_EQ(outcome(gateway.callAi(c.prompt, std::nullopt)), c.want);
    EXPECT_EQ(requestCount("/api/llm/chat"), c.llmRequests);
  }
}

TEST_F(Gateway, NothingLeavesWithoutConsentOrSession) {
  MedicalAiParserService gateway(gatewayDeps());
  privacy->setAiDataUploadAllowed(false);
  // The same missing consent surfaces differently by entry point: callAi ends in a general error,
  // while the repair throws the privacy exception that callers can tell apart.
  EXPECT_EQ(outcome(gateway.callAi(QStringLiteral("p"), std::nullopt)),
            QStringLiteral("error:") + MedicalAiParserService::consentMissingText());
  EXPECT_EQ(outcome(gateway.fixJsonFormat(QStringLiteral("{\"a\":"))),
            QStringLiteral("privacy:") + AiPrivacyNotAllowedException::defaultText());
  EXPECT_THROW(awaitTask(gateway.generateQuizQuestions(QStringLiteral("t"), QStringLiteral("c"))), std::exception);
  privacy->setAiDataUploadAllowed(true);
  awaitTask(client->signOut());
  // The guest's own consent is asked after a sign-out: grant it to reach the session check.
  privacy->setAiDataUploadAllowed(true);
  // A missing session is a logic_error, hence the "state:" tag; it is checked only once consent is
  // given.
  EXPECT_EQ(outcome(gateway.callAi(QStringLiteral("p"), std::nullopt)), QStringLiteral("state:未登录：请先登录后再使用 AI 功能"));
  EXPECT_EQ(requests().size(), 0u);
  // The stand-in itself refuses model calls and guest repairs without a user.
  EXPECT_EQ(server->post(QStringLiteral("/api/llm/chat"), R"({"messages":[{},{}]})", {{"Content-Type", "application/json"}}).status, 401);
  EXPECT_EQ(server->post(QStringLiteral("/api/fix_json_cloud_patch"), R"({"brokenJson":"{"})", {{"Content-Type", "application/json"}}).status, 401);
}

TEST_F(Gateway, RequestBodyAndHeaders) {
  MedicalAiParserService gateway(gatewayDeps());
  awaitTask(gateway.callAi(QStringLiteral("p"), std::nullopt));
  AiCallOptions o;
  // An empty model name falls back to the default: the second body below still says "qwen-plus".
  o.model = QString();
  o.maxTokens = 100;
  o.jsonMode = true;
  o.temperature = 0.2;
  // An empty system prompt is not the same as none. This call sends "content":"" while the first,
  // given nullopt, sends the default system text.
  awaitTask(gateway.callAi(QStringLiteral("q"), QString(), o));
  o.model = QStringLiteral("deepseek-chat");
  // The options object is reused, so only what changes here differs in the third body: max_tokens
  // and response_format disappear altogether, and the temperature stays at 0.2.
  o.maxTokens.reset();
  o.jsonMode = false;
  awaitTask(gateway.callAi(QStringLiteral("r"), QStringLiteral("sys"), o));
  const base::Json log = requests();
  ASSERT_EQ(log.size(), 3u);
  // The bodies are compared as exact text, so the order of the keys counts as well as their
  // values. Without options the temperature is 0.3 and no token limit is sent.
  EXPECT_EQ(log[0]["body"], R"({"model":"qwen-plus","messages":[{"role":"system","content":"你是一个专业的医学知识结构化助手。"},)"
                            R"({"role":"user","content":"p"}],"temperature":0.3})");
  EXPECT_EQ(log[1]["body"], R"({"model":"qwen-plus","messages":[{"role":"system","content":""},{"role":"user","content":"q"}],)"
                            R"("temperature":0.2,"max_tokens":100,"response_format":{"type":"json_object"}})");
  EXPECT_EQ(log[2]["body"], R"({"model":"deepseek-chat","messages":[{"role":"system","content":"sys"},)"
                            R"({"role":"user","content":"r"}],"temperature":0.2})");
  const base::Json& h = log[0]["headers"];
  EXPECT_EQ(h["Content-Type"], "application/json");
  EXPECT_EQ(h["Connection"], "close");
  // The token is read from the session at check time, so it must not have been renewed since the
  // call.
  EXPECT_EQ(h["Authorization"], "Bearer " + auth->accessToken()->toStdString());
  EXPECT_EQ(h["X-App-Version"], "1.2.3+45");
  EXPECT_TRUE(h.contains("X-App-Platform"));
  EXPECT_TRUE(h.contains("X-OS-Version"));
}

TEST_F(Gateway, ATimeoutIsNotRepostedWhenTheCallerSaysSo) {
  MedicalAiParserService gateway(gatewayDeps());
  const QByteArray body = R"({"model":"m","messages":[{"role":"system","content":"s"},{"role":"user","content":"x #STANDIN:SLOW"}]})";
  net::HeaderList headers = *auth->jsonHeaders();
  // The final false forbids a second post after a timeout. The same slow marker sent through
  // callAi gives two requests, so the single one counted below is the effect of that argument.
  EXPECT_THROW(awaitTask(gateway.postWithRetry(QStringLiteral("/api/llm/chat"), body, headers, 2, 300, false)),
               std::runtime_error);
  EXPECT_EQ(requestCount("/api/llm/chat"), 1);
}

TEST_F(Gateway, AClosedScopeDropsItsCall) {
  MedicalAiParserService gateway(gatewayDeps());
  // Declared outside the block so that the coroutine's reference to it stays valid for as long as
  // the scope lives, and it can still be read afterwards.
  bool resumed = false;
  {
    base::AsyncScope scope;
    // The lambda captures nothing and takes its references as parameters. A coroutine keeps its
    // parameters in its own frame but not the closure's captures, and this temporary closure is
    // gone once the statement ends.
    scope.spawn([](MedicalAiParserService& g, bool& flag) -> base::Task<> {
      co_await g.callAi(QStringLiteral("x #STANDIN:SLOW"), std::nullopt);
      flag = true;
    }(gateway, resumed));
    // The stand-in has the call (and answers it only after a while).
    ASSERT_TRUE(hz::test::waitUntil([this] { return requestCount("/api/llm/chat") == 1; }));
    // Both counts are checked before closing, so that the zeros afterwards prove a drop and not a
    // call that never started.
    EXPECT_EQ(scope.pendingCount(), 1);
    EXPECT_EQ(transport.callsInFlight(), 1);
    // Closing takes effect at once: the counts are zero straight after, with no wait in between.
    scope.close();
    EXPECT_EQ(scope.pendingCount(), 0);
    // Dropped: its answer can reach no one.
    EXPECT_EQ(transport.callsInFlight(), 0);
  }
  // The line after the co_await must never run, neither with a reply nor after the close.
  EXPECT_FALSE(resumed);
}

TEST_F(Gateway, RepairLadder) {
  MedicalAiParserService gateway(gatewayDeps());
  struct Case {
    const char* broken;
    const char* want;
    int patchCalls;
    int modelCalls;
  };
  // Each row needs the cloud patch once, and the model is asked only if the patch fails, returns
  // nothing or is too slow. A patch that arrives but does not parse ends the ladder with the input
  // unchanged, marker included. In the first row the cloud alone turns {"a": [1, 2 into {"a": [1,
  // 2]}, so the model count is 0.
  const Case cases[] = {
      {R"({"a": [1, 2)", R"({"a": [1, 2]})", 1, 0},
      // The cloud's answer does not parse: the input comes back, the model is not asked.
      {R"({"a": 1 #STANDIN:PATCHNOTJSON)", R"({"a": 1 #STANDIN:PATCHNOTJSON)", 1, 0},
      // The cloud fails or gives nothing: the model repairs.
      {R"({"b": "x #STANDIN:PATCH500)", R"({"b": "x"})", 1, 1},
      {R"({"c": 3, #STANDIN:PATCHNULL)", R"({"c": 3})", 1, 1},
      // The cloud is too slow: its time limit hands over to the model.
      {R"([1, 2 #STANDIN:PATCHSLOW)", R"([1, 2])", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.broken);
    clearLog();
    // The result is compared as text, not as parsed JSON, because the row with an unusable patch
    // must return a string that is itself not valid JSON.
    EXPECT_EQ(awaitTask(gateway.fixJsonFormat(QString::fromUtf8(c.broken))), QString::fromUtf8(c.want));
    EXPECT_EQ(requestCount("/api/fix_json_cloud_patch"), c.patchCalls);
    EXPECT_EQ(requestCount("/api/llm/chat"), c.modelCalls);
  }
}

TEST_F(Gateway, QuizRepliesThroughTheLadder) {
  MedicalAiParserService gateway(gatewayDeps());
  struct Case {
    const char* marker;
    int patchCalls;
  };
  // Fenced, wrapped in prose or reasoning, bare quotes: local tools suffice. Cut off: the cloud.
  const Case cases[] = {{"", 0}, {"#STANDIN:FENCED #STANDIN:PROSE", 0}, {"#STANDIN:THINK #STANDIN:FENCED", 0},
                        {"#STANDIN:BADQUOTES", 0}, {"#STANDIN:BROKENJSON", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marker);
    clearLog();
    const auto qs = awaitTask(gateway.generateQuizQuestions(QStringLiteral("心衰"), QString::fromUtf8(c.marker), 3));
    // Fatal on a wrong size, as the lines below index into the list.
    ASSERT_EQ(qs.size(), 3u);
    // Index 1 holds the question numbered 2, so the order of the reply is kept.
    EXPECT_EQ(qs[1]["question"], "心衰的第2题");
    EXPECT_EQ(qs[0]["options"].size(), 4u);
    EXPECT_EQ(requestCount("/api/fix_json_cloud_patch"), c.patchCalls);
  }
  // One question object is not a list of questions: its options never become questions.
  clearLog();
  try {
    const auto qs = awaitTask(gateway.generateQuizQuestions(QStringLiteral("心衰"), QStringLiteral("#STANDIN:OBJECT"), 3));
    ADD_FAILURE() << "an object reply gave " << qs.size() << " questions";
  } catch (const std::exception& e) {
    // The caller sees one fixed text asking to try again, not the parser's own complaint.
    EXPECT_STREQ(e.what(), "解析生成的题目失败，请重试");
  }
  // The object reply still costs one cloud repair before the generator gives up.
  EXPECT_EQ(requestCount("/api/fix_json_cloud_patch"), 1);
  // Entry 0 is the model call, since the log was cleared just before and the repair comes after
  // it. The log holds the body as a string, so it is parsed a second time here.
  const base::Json sent = *base::parseJson(QString::fromStdString(requests()[0]["body"].get<std::string>()));
  // Quiz generation sets its own temperature instead of the 0.3 that callAi uses without options.
  EXPECT_EQ(sent["temperature"], 0.5);
  EXPECT_EQ(sent["messages"][1]["content"], quizPrompt(QStringLiteral("心衰"), QStringLiteral("#STANDIN:OBJECT"), 3, std::nullopt).toStdString());
}

TEST_F(Gateway, Flashcards) {
  MedicalAiParserService gateway(gatewayDeps());
  // The map goes as the editor writes its central topic: JSON with the topics' texts, notes
  // and children; the cards name the topics, never the JSON.
  const QString map = QStringLiteral(
      R"({"id":"r","text":"心力衰竭","isExpanded":true,"children":[)"
      R"({"id":"a","text":"临床表现","content":"呼吸困难","children":[{"id":"a1","text":"水肿","children":[]}]},)"
      R"({"id":"b","text":"治疗","children":[]}]})");
  // The first argument is the custom requirement; left empty, it makes the prompt use its default
  // wording, as checked near the end.
  const QString text = awaitTask(gateway.generateFlashcards(QString(), map));
  const auto cards = base::parseJson(text);
  ASSERT_TRUE(cards && cards->is_array());
  QStringList fronts, backs, paths;
  for (const base::Json& c : *cards) {
    fronts << base::jsonString(c, "front");
    backs << base::jsonString(c, "back");
    paths << base::jsonString(c, "path_context");
  }
  // Four topics give three cards: the central one gets none and serves only as the start of each
  // path. The order is depth first, so 水肿 comes right after its parent 临床表现 and before 治疗.
  EXPECT_EQ(fronts, (QStringList{QStringLiteral("【心力衰竭 › 临床表现】临床表现的要点是什么？"),
                                 QStringLiteral("【心力衰竭 › 临床表现 › 水肿】水肿的要点是什么？"),
                                 QStringLiteral("【心力衰竭 › 治疗】治疗的要点是什么？")}));
  // A topic's note becomes the back of its card, as with 呼吸困难. Topics without a note get a text
  // built from their name.
  EXPECT_EQ(backs, (QStringList{QStringLiteral("呼吸困难"), QStringLiteral("水肿的要点"), QStringLiteral("治疗的要点")}));
  EXPECT_EQ(paths.last(), QStringLiteral("心力衰竭 › 治疗"));
  // The map goes into the prompt verbatim, JSON and all; turning it into topics is left to the
  // answering side.
  EXPECT_TRUE(flashcardPrompt(QString(), map).contains(QStringLiteral("【思维导图内容】：\n") + map + QStringLiteral("\n\n")));
  EXPECT_TRUE(flashcardPrompt(QString(), QStringLiteral("x")).contains(QStringLiteral("无特殊要求，请提取核心考点、易混淆点生成闪卡。")));
  // An empty requirement adds no section to the quiz prompt, where the flashcard prompt puts in a
  // default sentence.
  EXPECT_FALSE(quizPrompt(QStringLiteral("t"), QStringLiteral("c"), 5, QString()).contains(QStringLiteral("附加自定义要求")));
  EXPECT_TRUE(quizPrompt(QStringLiteral("t"), QStringLiteral("c"), 5, QStringLiteral("难")).contains(QStringLiteral("附加自定义要求：难\n\n要求：")));
}

TEST_F(Gateway, ExamPaperInBatches) {
  MedicalAiParserService gateway(gatewayDeps());
  struct Case {
    int count;
    QStringList labels;
  };
  // Papers are made in groups of at most ten: 25 becomes 10, 10 and 5, and the last label states
  // the smaller size. Exactly 10 gives one group, with no empty one after it.
  const Case cases[] = {
      {25, {"1/3 AI 考官正在命制「内科学」第 1/3 组全真考题 (10 题)...", "2/3 AI 考官正在命制「内科学」第 2/3 组全真考题 (10 题)...",
            "3/3 AI 考官正在命制「内科学」第 3/3 组全真考题 (5 题)..."}},
      {10, {"1/1 AI 考官正在命制「内科学」第 1/1 组全真考题 (10 题)..."}},
  };
  for (const Case& c : cases) {
    QStringList seen;
    // The progress callback gets a number counted from 1 and the total; both are put before the
    // label so that one string checks all three.
    const auto paper = awaitTask(gateway.generateMedicalExamPaper(
        c.count, [&seen](int i, int n, const QString& label) { seen << QStringLiteral("%1/%2 ").arg(i).arg(n) + label; },
        QStringLiteral("内科学")));
    EXPECT_EQ(static_cast<int>(paper.size()), c.count);
    EXPECT_EQ(seen, c.labels);
    // Exam questions carry five options, unlike the four of the quiz generator.
    EXPECT_EQ(paper[0]["options"].size(), 5u);
    EXPECT_EQ(paper[0]["system"], "内科学");
  }
  // The very first batch failing twice fails the paper.
  privacy->setAiDataUploadAllowed(false);
  try {
    // Without consent every call fails before it is sent, so no marker is needed. Five questions
    // make a single group, and the empty callback shows that progress reporting is optional.
    awaitTask(gateway.generateMedicalExamPaper(5, {}, QStringLiteral("内科学")));
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    // Only the beginning is compared, because the cause of the failure follows the colon.
    EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("AI 命制试卷失败，请检查网络或稍后重试: ")));
  }
}

TEST_F(Gateway, Classification) {
  MedicalAiParserService gateway(gatewayDeps());
  EXPECT_EQ(awaitTask(gateway.classifyMedicalContent(QStringLiteral("本章讲生理学的血液循环"))), QStringLiteral("生理学"));
  // Text that fits no subject gets the general one instead of an error.
  EXPECT_EQ(awaitTask(gateway.classifyMedicalContent(QStringLiteral("与医学无关的文字"))), QStringLiteral("综合医学"));
  EXPECT_TRUE(classifyPrompt(QStringLiteral("t")).contains(QStringLiteral("可选学科列表：系统解剖学, 组织胚胎学, ")));
}

// What the stand-in's generator answers for the system prompts of other features, so that
// they run offline too.
TEST_F(Gateway, StandInAnswersEveryPromptKind) {
  MedicalAiParserService gateway(gatewayDeps());
  // The %1 takes the component's name, and that name decides the form of the answer: bullets, a
  // table, a mnemonic or a tree.
  const QString companion = QStringLiteral("你是一位资深的医学名师及医学知识图谱构建专家。\n当前医学专业：内科学\n生成高度凝练、直击考点的【%1】（思维导图外挂伴随组件）");
  struct Case {
    QString system;
    QString user;
    QString want;
  };
  // The document row shows how headings become a tree: "# 心脏" and "# 血管" are top nodes, "## 结构"
  // hangs under the first, the plain line below it becomes its content, and the first heading
  // gives root_title. The last row keeps its <think> block, since callAi returns the reply as it
  // came and leaves such clean-up to the generators.
  const Case cases[] = {
      {companion.arg(QStringLiteral("衍生关联")), QStringLiteral("请为医学节点「心衰」生成【衍生关联】。\n"),
       QStringLiteral("• 核心定位：心衰\n• 关键鉴别：心衰的对照")},
      {companion.arg(QStringLiteral("衍生关联")), QStringLiteral("请为医学节点「心衰」生成【衍生关联】。\n#STANDIN:HEADING"),
       QStringLiteral("【衍生关联】• 核心定位：心衰\n• 关键鉴别：心衰的对照")},
      {companion.arg(QStringLiteral("要点汇整")), QStringLiteral("请为医学节点「心衰」生成【要点汇整】。\n"),
       QStringLiteral("| 维度 | 心衰 |\n| --- | --- |\n| 特点 | 示例 |")},
      {companion.arg(QStringLiteral("要点汇整")), QStringLiteral("请为医学节点「心衰」生成【要点汇整】。\n#STANDIN:PLAIN"),
       QStringLiteral("• 心衰要点一\n• 心衰要点二")},
      {companion.arg(QStringLiteral("发散构想")), QStringLiteral("请为医学节点「心衰」生成【发散构想】。\n"), QStringLiteral("口诀：心衰一二三")},
      {companion.arg(QStringLiteral("推理链条")), QStringLiteral("请为医学节点「心衰」生成【推理链条】。\n#STANDIN:ARROW"),
       QStringLiteral("心衰起因 → 路径A → 结果A")},
      {companion.arg(QStringLiteral("推理链条")), QStringLiteral("请为医学节点「心衰」生成【推理链条】。\n"),
       QStringLiteral(R"({"text":"心衰起因","children":[{"text":"路径A","children":[{"text":"结果A","children":[]}]},{"text":"路径B","children":[]}]})")},
      {QStringLiteral("你是医学考研与执考助记名师，擅长总结高度押韵好记的口诀。"), QStringLiteral("请为「肝硬化」编口诀"),
       QStringLiteral("口诀：肝硬化，一记就牢")},
      {QStringLiteral("你是严谨的医学教材思维导图主编，只输出无表情符号的合法JSON知识树。"),
       QStringLiteral("文档：\n\"\"\"\n# 心脏\n## 结构\n四个腔\n# 血管\n\"\"\""),
       QStringLiteral(R"({"root_title":"心脏","nodes":[{"title":"心脏","content":"","children":[{"title":"结构","content":"四个腔","children":[]}]},)"
                      R"({"title":"血管","content":"","children":[]}]})")},
      {QStringLiteral("sys"), QStringLiteral("随便 #STANDIN:THINK"), QStringLiteral("<think>\n先分析题意。\n</think>\n收到：随便")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user.toStdString());
    // The argument order is the reverse of the struct's: user text first, then the system prompt.
    EXPECT_EQ(awaitTask(gateway.callAi(c.user, c.system)), c.want);
  }
  // The count in the user text sets the length of the array, so asking for 2 must give 2.
  const auto multi = base::parseJson(awaitTask(gateway.callAi(QStringLiteral("请生成 2 道多选题"),
                                                               QStringLiteral("你是一名资深医学命题专家，请仅输出标准 JSON 数组，不带 markdown 代码块。"))));
  ASSERT_TRUE(multi && multi->is_array());
  EXPECT_EQ(multi->size(), 2u);
  // A question with several right answers gives them as one string of letters, not as a list.
  EXPECT_EQ((*multi)[0]["answer"], "ABC");
  const auto clinical = base::parseJson(awaitTask(gateway.callAi(QStringLiteral("请生成 1 道病例题"),
                                                                  QStringLiteral("你是一名资深临床医学主考官，请严格返回标准 JSON 数组。"))));
  ASSERT_TRUE(clinical && clinical->is_array());
  // A case question must open with its summary heading, which sets it apart from the other
  // question kinds.
  EXPECT_TRUE(QString::fromStdString((*clinical)[0]["question"].get<std::string>()).startsWith(QStringLiteral("【病例摘要】")));
}

}  // namespace
}  // namespace hz::ai::test
