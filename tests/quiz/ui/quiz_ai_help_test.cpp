// The examiner's review and the follow-up chat of a question, driven as a user would against
// the stand-in's chat endpoint (which echoes the last user message).
#include "ai/ai_stand_in.h"
#include "kit/kit_test_host.h"
#include "kit/ui/glass_dropdown.h"
#include "quiz/ui/quiz_ai_help.h"
#include "richtext/ui/rich_text_views.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace hz::quiz {
namespace {

using hz::test::waitUntil;

// Options, key and explanation are the same for every question. A test varies the id, which
// reports and chats are kept under, and the stem, which can carry a #STANDIN marker for the
// endpoint.
QuizQuestion aiQuestion(const QString& id, const QString& stem) {
  QuizQuestion q;
  q.id = id;
  q.questionText = stem;
  q.options = {{QStringLiteral("A"), QStringLiteral("呋塞米")}, {QStringLiteral("B"), QStringLiteral("地高辛")}};
  q.correctAnswer = QStringLiteral("A");
  q.aiExplanation = QStringLiteral("袢利尿剂**首选**");
  return q;
}

// Joins a chat service to a QuestionAiHelp whose questions to the outside are answered from
// members: a test sets consentAnswer beforehand and reads consentAsked and toasts afterwards.
class QuizAiHelpTest : public ai::test::AiStandIn {
 protected:
  void SetUp() override {
    AiStandIn::SetUp();
    chat = std::make_unique<ai::AiService>(chatService());
    QuestionAiHelp::Deps d;
    d.ai = chat.get();
    d.askConsent = [this](QString action) -> base::Task<bool> {
      consentAsked << action;
      co_return consentAnswer;
    };
    d.modelName = [this](const QString& id) { return models->displayName(id); };
    // Text and duration are joined so that one comparison checks both: a notice shown for 1000 ms
    // ends in "|1000".
    d.toast = [this](const QString& text, kit::ToastKind, int ms) { toasts << QStringLiteral("%1|%2").arg(text).arg(ms); };
    // No Qt parent, so the unique_ptr is the sole owner and a test can end the aids early with
    // reset().
    help = std::make_unique<QuestionAiHelp>(std::move(d), nullptr);
    layout = new QVBoxLayout(&host);
  }
  void TearDown() override {
    // help goes first because it holds a raw pointer to chat and callbacks into this fixture; only
    // then is the base class taken down.
    help.reset();
    AiStandIn::TearDown();
  }

  // Each call adds one more section to the host and leaves the earlier ones in place. Parts are
  // therefore looked up inside the returned section, since the host can hold several of the same
  // name.
  QWidget* show(const QuizQuestion& q) {
    QWidget* section = help->sectionFor(q, &host);
    layout->addWidget(section);
    QCoreApplication::processEvents();
    return section;
  }
  // Null when the part is missing. Tests use that to ask what state a section is in: aiArbitrate
  // before a run, aiArbitrationRunning during it, aiArbitrationReport after it.
  template <class T = QWidget>
  static T* part(QWidget* in, const char* name) {
    return in->findChild<T*>(QString::fromLatin1(name));
  }
  // One entry per bubble. content() gives the markdown source with its asterisks, not the rendered
  // text, so entries compare directly with what was sent or received.
  static QStringList texts(QWidget* in, const char* bubble) {
    QStringList out;
    for (QWidget* b : in->findChildren<QWidget*>(QString::fromLatin1(bubble)))
      out << b->findChild<richtext::ColoredMarkdownBody*>()->content();
    return out;
  }
  static void send(QWidget* section, const QString& text) {
    part<QLineEdit>(section, "aiChatInput")->setText(text);
    QTest::mouseClick(part<QPushButton>(section, "aiChatSend"), Qt::LeftButton);
  }
  // Needs at least one request to have arrived, so callers wait for the reply before they look at
  // the body.
  base::Json lastBody() { return base::Json::parse(requests().back()["body"].get<std::string>()); }

  std::unique_ptr<ai::AiService> chat;
  std::unique_ptr<QuestionAiHelp> help;
  kit::test::Host host{false, QSize(700, 900)};
  QVBoxLayout* layout = nullptr;
  QStringList consentAsked;
  bool consentAnswer = true;
  QStringList toasts;
};

TEST_F(QuizAiHelpTest, ArbitrationRunsOnceAndShowsItsReport) {
  const QuizQuestion q = aiQuestion(QStringLiteral("q1"), QStringLiteral("心衰急性发作首选？"));
  QWidget* section = show(q);
  ASSERT_TRUE(part(section, "aiArbitrate"));
  QTest::mouseClick(part<QPushButton>(section, "aiArbitrate"), Qt::LeftButton);
  EXPECT_TRUE(part(section, "aiArbitrationRunning"));
  // Called directly, past the button. The request count of 1 below shows that this second call
  // sent nothing.
  help->callArbitration(q);  // refused while one runs
  ASSERT_TRUE(waitUntil([&] { return part(section, "aiArbitrationReport") != nullptr; }, 5000));
  EXPECT_FALSE(part(section, "aiArbitrate"));
  EXPECT_EQ(requestCount("/api/ai_chat"), 1);

  // One user message, the prompt, with the page's model and the knowledge base.
  const base::Json body = lastBody();
  EXPECT_EQ(body["modelId"], "qwen-plus");
  EXPECT_EQ(body["searchMode"], "knowledge_base");
  ASSERT_EQ(body["messages"].size(), 1u);
  EXPECT_EQ(body["messages"][0]["role"], "user");
  const QString prompt = base::toQt(body["messages"][0]["content"].get<std::string>());
  const QStringList lines = prompt.split(QLatin1Char('\n'));
  // Index 0 is the opening line, 1 to 6 hold the question, and 10 and 11 are two of the numbered
  // points. The prompt ends in a line break, so split() yields an empty fourteenth item.
  ASSERT_EQ(lines.size(), 14);
  EXPECT_EQ(lines.mid(1, 6), (QStringList{QStringLiteral("【题目】心衰急性发作首选？"), QStringLiteral("【选项】"),
                                         QStringLiteral("A. 呋塞米"), QStringLiteral("B. 地高辛"),
                                         QStringLiteral("【官方参考答案】A"), QStringLiteral("【原拟解析】袢利尿剂**首选**")}));
  EXPECT_TRUE(lines[10].startsWith(QString::fromUtf8("2. \U0001F441\uFE0F【题眼与临床思维】")));
  EXPECT_TRUE(lines[11].startsWith(QString::fromUtf8("3. \u2696\uFE0F【争议与干扰项剖析】")));
  EXPECT_TRUE(lines.last().isEmpty());  // a line break after the last line

  // The endpoint puts its prefix before the last user message, which here is the whole prompt, so
  // the report is known to the letter.
  const QString report = QStringLiteral("【演示回答】") + prompt;
  EXPECT_EQ(part<richtext::ColoredMarkdownBody>(section, "aiArbitrationText")->content(), report);
  QTest::mouseClick(part<QPushButton>(section, "aiCopyArbitration"), Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), report);
  EXPECT_EQ(toasts.back(), QStringLiteral("已复制仲裁报告到剪贴板|2200"));

  // The report belongs to its question: a new section shows it again, another question the button.
  EXPECT_TRUE(part(show(q), "aiArbitrationReport"));
  EXPECT_TRUE(part(show(aiQuestion(QStringLiteral("q2"), QStringLiteral("另一题"))), "aiArbitrate"));
}

TEST_F(QuizAiHelpTest, FollowUpChatCarriesTheQuestionAndTheWholeConversation) {
  const QuizQuestion q = aiQuestion(QStringLiteral("q1"), QStringLiteral("心衰急性发作首选？"));
  QWidget* section = show(q);
  // Both inputs are blank once trimmed. Neither may enter the chat or reach the endpoint, hence
  // the request count of 0 after the loop.
  for (const char* blank : {"", "   "}) {
    send(section, QString::fromUtf8(blank));
    EXPECT_TRUE(help->chat(q.id).empty()) << blank;
  }
  EXPECT_EQ(requestCount("/api/ai_chat"), 0);

  // The spaces at both ends are gone from the bubble and, as the echoed reply shows, from the
  // message sent. The input is emptied at once, not when the reply comes.
  send(section, QStringLiteral("  为什么不选B？ "));
  EXPECT_TRUE(part<QLineEdit>(section, "aiChatInput")->text().isEmpty());
  EXPECT_EQ(texts(section, "aiChatUser"), QStringList{QStringLiteral("为什么不选B？")});
  EXPECT_TRUE(part(section, "aiChatThinking"));
  ASSERT_TRUE(waitUntil([&] { return !help->isChatting(q.id); }, 5000));
  EXPECT_FALSE(part(section, "aiChatThinking"));
  EXPECT_EQ(texts(section, "aiChatAssistant"), QStringList{QStringLiteral("【演示回答】为什么不选B？")});
  base::Json body = lastBody();
  EXPECT_EQ(body["messages"][0]["role"], "system");
  // The first option follows its heading on the same line here, unlike in the arbitration prompt,
  // where the options start on a line of their own.
  EXPECT_EQ(body["messages"][0]["content"],
            "你是一个专业的医学助手。用户正在做题，题目如下：\n【题目】心衰急性发作首选？\n【选项】A. 呋塞米\nB. 地高辛\n"
            "【正确答案】A\n【解析】袢利尿剂**首选**\n请基于上述题目上下文回答用户的追问。");

  // Another model through the picker: the chat stays, the next turn carries all of it.
  auto* picker = part<kit::GlassDropdownButton>(section, "aiModelPicker");
  kit::GlassMenuRoute* menu = picker->openMenu();
  ASSERT_TRUE(kit::test::routeOpen(menu));
  // Menu entries count from 0, so this is the second model. The request later carries its id,
  // while the label shows its display name.
  menu->choose(1);
  ASSERT_TRUE(waitUntil([&] { return help->selectedModel() == QStringLiteral("deepseek-chat"); }));
  EXPECT_EQ(part<QLabel>(section, "aiModelName")->text(), QStringLiteral("DeepSeek-V4.1-Flash ▾"));
  send(section, QStringLiteral("再讲讲"));
  // Four entries are two questions and two replies. The last request went out before the second
  // reply, so it carried three of them plus the system message, which makes the four roles below.
  ASSERT_TRUE(waitUntil([&] { return help->chat(q.id).size() == 4; }, 5000));
  body = lastBody();
  EXPECT_EQ(body["modelId"], "deepseek-chat");
  std::vector<std::string> roles;
  for (const base::Json& m : body["messages"]) roles.push_back(m["role"].get<std::string>());
  EXPECT_EQ(roles, (std::vector<std::string>{"system", "user", "assistant", "user"}));

  // Copying a reply copies it as received, with a one-second notice.
  QTest::mouseClick(part<QPushButton>(section, "aiCopyMessage"), Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("【演示回答】为什么不选B？"));
  EXPECT_EQ(toasts.back(), QStringLiteral("已复制 AI 答案到剪贴板|1000"));
  // Another question has its own, empty chat; the draft typed there stays with it.
  QWidget* other = show(aiQuestion(QStringLiteral("q2"), QStringLiteral("另一题")));
  EXPECT_TRUE(texts(other, "aiChatUser").isEmpty());
  part<QLineEdit>(other, "aiChatInput")->setText(QStringLiteral("未发出"));
  EXPECT_EQ(part<QLineEdit>(show(aiQuestion(QStringLiteral("q2"), QStringLiteral("另一题"))), "aiChatInput")->text(),
            QStringLiteral("未发出"));
}

// Each case runs both aids, the arbitration and the chat, and expects the same notice in the place
// where an answer would stand.
TEST_F(QuizAiHelpTest, FailuresComeBackAsTheServicesNotice) {
  struct Case {
    const char* what;
    const char* stem;
    bool consent;
    QString notice;
  };
  // The marker in the first stem reaches the endpoint inside the arbitration prompt and makes it
  // answer with status 500. In the second case the refusal is the notice, even though the
  // follow-up carries the marker too.
  const Case cases[] = {
      {"server error", "题干 #STANDIN:500", true, QStringLiteral("服务器通信失败: 状态码 500")},
      {"consent refused", "题干", false, ai::AiService::refusedConsentText()},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    privacy->setAiDataUploadAllowed(c.consent);
    // Any question for consent is answered with no. In the first case the privacy setting already
    // allows the upload, so the question is not put at all.
    consentAnswer = false;
    consentAsked.clear();
    // A new id per case, f1 then f2. Reports and chats are kept by id, so with a shared one the
    // first case's report would stand where the second expects the button.
    const QuizQuestion q = aiQuestion(QStringLiteral("f%1").arg(++n), QString::fromUtf8(c.stem));
    QWidget* section = show(q);
    QTest::mouseClick(part<QPushButton>(section, "aiArbitrate"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !help->isArbitrating(q.id); }, 5000));
    EXPECT_EQ(help->arbitrationReport(q.id), c.notice);
    // The follow-up brings its own marker because in a chat the stem is part of the system
    // message, not of the user's.
    send(section, QStringLiteral("追问 #STANDIN:500"));
    ASSERT_TRUE(waitUntil([&] { return !help->isChatting(q.id); }, 5000));
    EXPECT_EQ(texts(section, "aiChatAssistant"), QStringList{c.notice});
    // Two when consent is off: once for the arbitration and once for the chat, so a refusal is not
    // remembered between them.
    EXPECT_EQ(consentAsked.size(), c.consent ? 0 : 2);
  }
}

TEST_F(QuizAiHelpTest, ARepliesAfterThePageWentAreDropped) {
  const QuizQuestion q = aiQuestion(QStringLiteral("q1"), QStringLiteral("题干 #STANDIN:SLOW"));
  // The section is a child of host, not of help, so it outlives the reset below. The QPointer
  // would turn null if it were deleted along with the aids.
  QPointer<QWidget> section = show(q);
  QTest::mouseClick(part<QPushButton>(section, "aiArbitrate"), Qt::LeftButton);
  ASSERT_TRUE(help->isArbitrating(q.id));
  // The stand-in has the call (and answers it only after a while).
  ASSERT_TRUE(waitUntil([this] { return transport.callsInFlight() == 1 && !requests().empty(); }));
  help.reset();  // the player page closes, its aids with it
  EXPECT_FALSE(section.isNull());
  // The call is dropped: no late reply can reach the section.
  EXPECT_EQ(transport.callsInFlight(), 0);
  EXPECT_TRUE(part(section, "aiArbitrationRunning"));  // never updated by a late reply
  EXPECT_TRUE(toasts.isEmpty());
}

}  // namespace
}  // namespace hz::quiz
