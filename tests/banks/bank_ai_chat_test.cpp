// The player's AI talk: the tilde clean-up, the prompts (their "answered correctly" from the
// grading), and the conversations per question with held replies: cached explanations,
// follow-ups with the whole history, retries, and a second explanation request that would
// have dropped a follow-up.
#include "banks/core/bank_ai_chat.h"
#include "banks/core/bank_grading.h"
#include "base/await.h"
#include "support/test_env.h"

#include <QPromise>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace hz::banks;
using hz::test::waitUntil;

namespace {

BankQuestion question(BankKind kind, const QString& id) {
  BankQuestion q;
  q.kind = kind;
  q.id = id;
  q.question = QStringLiteral("最可能的诊断是？");
  q.featureName = QStringLiteral("心房颤动");
  q.correctAnswerText = QStringLiteral("心房颤动");
  q.features = QStringLiteral("P波消失，RR绝对不齐");
  q.options = {{QStringLiteral("A"), QStringLiteral("心房扑动")}, {QStringLiteral("B"), QStringLiteral(" 心房颤动 ")}};
  return q;
}

// Every AI call waits until the test answers it.
struct HeldAi {
  struct Call {
    hz::base::Json messages;
    QString model;
    std::unique_ptr<QPromise<hz::base::Json>> reply;
  };
  std::vector<std::unique_ptr<Call>> calls;
  int settled = 0;

  BankAiChats::Send send() {
    return [this](hz::base::Json messages, QString model) -> hz::base::Task<hz::base::Json> {
      auto call = std::make_unique<Call>();
      call->messages = std::move(messages);
      call->model = std::move(model);
      call->reply = std::make_unique<QPromise<hz::base::Json>>();
      call->reply->start();
      QFuture<hz::base::Json> future = call->reply->future();
      calls.push_back(std::move(call));
      hz::base::Json result = co_await hz::base::waitFor(std::move(future));
      ++settled;
      if (result.is_string() && result.get<std::string>() == "throw") throw std::runtime_error("连接中断");
      co_return result;
    };
  }
  void answer(size_t i, const QString& content) {
    calls.at(i)->reply->addResult(hz::base::Json{{"content", content.toStdString()}});
    calls.at(i)->reply->finish();
  }
  void answerRaw(size_t i, hz::base::Json result) {
    calls.at(i)->reply->addResult(std::move(result));
    calls.at(i)->reply->finish();
  }
};

QStringList contents(const std::vector<AiMessage>& chat) {
  QStringList out;
  for (const AiMessage& m : chat) out << m.role + QLatin1Char(':') + m.content;
  return out;
}

}  // namespace

TEST(BankAiText, TildesNeverReachTheRendererAsStrikeThrough) {
  const std::vector<std::pair<QString, QString>> cases = {
      {QString(), QString()},
      {QStringLiteral("无波浪号"), QStringLiteral("无波浪号")},
      {QStringLiteral("120~200 ms"), QStringLiteral("120～200 ms")},
      {QStringLiteral("a~~b"), QStringLiteral("a～b")},
      {QStringLiteral("a~~~b"), QStringLiteral("a～～b")},
      {QStringLiteral("a~~~~b"), QStringLiteral("a～～b")},
      {QStringLiteral("a～~b"), QStringLiteral("a～b")},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(sanitizeBankMarkdown(in), out) << in.toStdString();
}

TEST(BankAiText, ThePromptsFollowTheGradingAndLeaveOutEmptyLines) {
  BankQuestion q = question(BankKind::Ecg, QStringLiteral("q1"));
  // No option's text is the answer: the grading says wrong for every label, and so does the
  // prompt, though the first option stands as the "correct" label.
  q.options = {{QStringLiteral("A"), QStringLiteral("心房扑动")}, {QStringLiteral("B"), QStringLiteral("室速")}};
  const bool graded = isCorrectAnswer(q, QStringLiteral("A"));
  EXPECT_FALSE(graded);
  const QString quiz = quizExplanationPrompt(q, QStringLiteral("A"), graded);
  EXPECT_TRUE(quiz.contains(QStringLiteral("\n选项列表：\nA. 心房扑动\nB. 室速\n正确答案：A (心房颤动)\n用户选择：A (作答错误)\n\n【解析规范】")));
  EXPECT_TRUE(quiz.endsWith(QStringLiteral("正确答案是 A，结合该心电图的特征性波形改变进行剖析。\n2. 【干扰项鉴别与错因剖析】：逐一简明分析其他选项为什么不符合该心电图特征（指出其他选项常见于哪些心律失常或波形改变，帮助考生辨析混淆点）。\n3. 【临床秒杀技巧/鉴别口诀】：提供一条简明扼要的临床记忆点或鉴别口诀。\n")));

  // The answer equals the name and the findings are empty: neither line, both breaks.
  q.features.clear();
  const QString browse = browseExplanationPrompt(q);
  EXPECT_TRUE(browse.contains(QStringLiteral("标准临床心电诊断：心房颤动\n\n\n\n请严格按照以下心电 5 步顺推法")));
  q.correctAnswerText = QStringLiteral("房颤");
  q.features = QStringLiteral("f波");
  EXPECT_TRUE(browseExplanationPrompt(q).contains(QStringLiteral("心房颤动\n参考答案项：房颤\n核心心电改变：f波\n\n请严格")));
  EXPECT_EQ(followUpSystemPrompt(q),
            QStringLiteral("你是一个资深的心电图与心电生理学专家导师。当前心电诊断为：心房颤动，核心改变为：f波。请基于严谨的临床心电学知识，以专业、客观、精辟的口吻解答用户的追问。严禁使用英文半角波浪号 ~ 表示范围，统一使用 ～。"));
}

TEST(BankAiChatsTest, ExplainsOnceThenFollowsUpWithTheWholeHistory) {
  HeldAi ai;
  BankAiChats chats(ai.send());
  const BankQuestion q = question(BankKind::Ecg, QStringLiteral("q1"));
  chats.explain(q, ExplanationKind::Quiz, QStringLiteral("B"), true);
  ASSERT_EQ(ai.calls.size(), 1u);
  EXPECT_TRUE(chats.isLoading(q.id));
  EXPECT_EQ(ai.calls[0]->model, QStringLiteral("qwen-plus"));
  ASSERT_EQ(ai.calls[0]->messages.size(), 1u);
  EXPECT_EQ(ai.calls[0]->messages[0]["role"], "user");
  ai.answer(0, QStringLiteral("房颤~~要点"));
  ASSERT_TRUE(waitUntil([&] { return !chats.isLoading(q.id); }));
  EXPECT_EQ(contents(chats.chat(q.id)), QStringList{QStringLiteral("assistant:房颤～要点")});

  // Asked again (answered again after moving away): the stored one stays, nothing is sent.
  chats.explain(q, ExplanationKind::Quiz, QStringLiteral("B"), true);
  EXPECT_EQ(ai.calls.size(), 1u);
  EXPECT_FALSE(chats.followUp(q, QStringLiteral("   ")));
  EXPECT_EQ(ai.calls.size(), 1u);

  chats.setModel(QStringLiteral("deepseek-chat"));
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(chats.followUp(q, QStringLiteral(" 问题%1 ").arg(i)));
    ASSERT_EQ(ai.calls.size(), size_t(i + 1));
    EXPECT_FALSE(chats.followUp(q, QStringLiteral("再问")));  // one request per question at a time
    ai.answer(size_t(i), QStringLiteral("回答%1").arg(i));
    ASSERT_TRUE(waitUntil([&] { return !chats.isLoading(q.id); }));
  }
  // The third question's request: system, explanation, two rounds, the question.
  const hz::base::Json& third = ai.calls[3]->messages;
  ASSERT_EQ(third.size(), 7u);
  EXPECT_EQ(third[0]["role"], "system");
  EXPECT_EQ(third[0]["content"], followUpSystemPrompt(q).toStdString());
  EXPECT_EQ(third[6], (hz::base::Json{{"role", "user"}, {"content", "问题3"}}));
  EXPECT_EQ(ai.calls[3]->model, QStringLiteral("deepseek-chat"));
  EXPECT_EQ(chats.chat(q.id).size(), 7u);

  // A retry drops the conversation for a fresh explanation.
  chats.explain(q, ExplanationKind::Quiz, QStringLiteral("B"), true, true);
  EXPECT_TRUE(chats.chat(q.id).empty());
  ai.answer(4, QStringLiteral("新解析"));
  ASSERT_TRUE(waitUntil([&] { return !chats.isLoading(q.id); }));
  EXPECT_EQ(contents(chats.chat(q.id)), QStringList{QStringLiteral("assistant:新解析")});
}

TEST(BankAiChatsTest, ASecondExplanationRequestInFlightDoesNotLoseAFollowUp) {
  HeldAi ai;
  BankAiChats chats(ai.send());
  const BankQuestion q = question(BankKind::Atlas, QStringLiteral("a1"));
  // The atlas explains on answering: answered, away, back, answered again while in flight.
  chats.explain(q, ExplanationKind::Quiz, QStringLiteral("B"), true);
  chats.explain(q, ExplanationKind::Quiz, QStringLiteral("A"), false);
  ai.answer(0, QStringLiteral("解析"));
  ASSERT_TRUE(waitUntil([&] { return ai.settled == 1 && !chats.isLoading(q.id); }));
  ASSERT_TRUE(chats.followUp(q, QStringLiteral("为什么？")));
  // Whatever else was asked is answered before the follow-up's reply.
  for (size_t i = 1; i + 1 < ai.calls.size(); ++i) ai.answer(i, QStringLiteral("第二份解析"));
  ai.answer(ai.calls.size() - 1, QStringLiteral("因为"));
  ASSERT_TRUE(waitUntil([&] { return ai.settled == int(ai.calls.size()); }));
  EXPECT_EQ(contents(chats.chat(q.id)), (QStringList{QStringLiteral("assistant:解析"), QStringLiteral("user:为什么？"),
                                                     QStringLiteral("assistant:因为")}));
}

TEST(BankAiChatsTest, FailuresAndLateRepliesStayWithTheirQuestion) {
  HeldAi ai;
  BankAiChats chats(ai.send());
  const BankQuestion one = question(BankKind::Pathology, QStringLiteral("p1"));
  const BankQuestion two = question(BankKind::Pathology, QStringLiteral("p2"));
  const BankQuestion three = question(BankKind::Pathology, QStringLiteral("p3"));
  chats.explain(one, ExplanationKind::Browse, {}, false);
  chats.explain(two, ExplanationKind::Browse, {}, false);
  chats.explain(three, ExplanationKind::Browse, {}, false);
  ASSERT_EQ(ai.calls.size(), 3u);
  ai.answerRaw(1, hz::base::Json::object());
  ai.answerRaw(2, hz::base::Json("throw"));
  ai.answer(0, QStringLiteral("第一张"));
  ASSERT_TRUE(waitUntil([&] { return ai.settled == 3; }));
  EXPECT_EQ(contents(chats.chat(one.id)), QStringList{QStringLiteral("assistant:第一张")});
  EXPECT_EQ(contents(chats.chat(two.id)), QStringList{QStringLiteral("assistant:解析生成失败，请稍后重试")});
  EXPECT_EQ(contents(chats.chat(three.id)), QStringList{QStringLiteral("assistant:解析生成异常：连接中断")});
  for (const BankQuestion* q : {&one, &two, &three}) EXPECT_FALSE(chats.isLoading(q->id));
}
