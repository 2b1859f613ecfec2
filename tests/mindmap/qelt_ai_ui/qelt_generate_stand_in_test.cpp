// AI-written annotations on an editor page against the backend stand-in: every kind, every
// reading of a logic chain, and the failures a user meets (a refused call, an empty reply,
// a broken tree, no consent). Each stored result is one undo step; a failure changes nothing.
#include "ai/ai_stand_in.h"
#include "support/window_registry.h"
#include "kit/kit_test_host.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "mindmap/qelt_ai/qelt_ai_prompts.h"
#include "mindmap/qelt_ai_ui/qelt_ai_page.h"
#include "mindmap/settings/qelt_mnemonic.h"

#include <QTest>
#include <QVBoxLayout>

namespace hz::mindmap {
namespace {

using hz::test::awaitTask;

const QString kHeartMap = QStringLiteral(
    R"({"rootNode":{"id":"r","text":"心脏","children":[{"id":"n","text":"<b>心衰</b>","qeltAnnotations":[]}]},"title":"心脏"})");

class QeltGenerate : public ai::test::AiStandIn {
 protected:
  std::unique_ptr<kit::test::Host> host;
  std::unique_ptr<ai::MedicalAiParserService> gateway;
  std::unique_ptr<QeltMnemonicService> mnemonics;
  std::unique_ptr<RavelMindMapEditor> page;
  QeltAiPage* ai = nullptr;
  QStringList toasts;
  QStringList opened;
  std::vector<std::pair<QString, QString>> stored;

  void SetUp() override {
    AiStandIn::SetUp();
    host = std::make_unique<kit::test::Host>(false, QSize(1000, 700));
    gateway = std::make_unique<ai::MedicalAiParserService>(gatewayDeps());
    mnemonics = std::make_unique<QeltMnemonicService>(*prefs, [] { return QStringLiteral("u1"); }, dir.path(),
                                                      dir.filePath(QStringLiteral("none.json")));
    EditorPageServices s;
    s.commands = &hz::test::windowRegistryOf(*host);
    s.toast = [this](const QString& t, kit::ToastKind) { toasts << t; };
    s.close = [](QWidget*) {};
    seams::MindMapEditorParams p;
    p.content = kHeartMap;
    p.title = QStringLiteral("心脏");
    p.bookTitle = QStringLiteral("内科学");
    page = std::make_unique<RavelMindMapEditor>(std::move(p), std::move(s), host.get());
    new QVBoxLayout(host.get());
    host->layout()->addWidget(page.get());
    QeltAiServices q;
    q.gateway = gateway.get();
    q.mnemonics = mnemonics.get();
    q.toast = [this](const QString& t, kit::ToastKind) { toasts << t; };
    q.openSubMap = [this](const QString& id) { opened << id; };
    q.saveSubMap = [this](QString id, QString json) -> base::Task<> {
      stored.emplace_back(id, json);
      co_return;
    };
    ai = attachQeltAi(*page, std::move(q));
  }
  void TearDown() override {
    page.reset();
    host.reset();
  }

  void run(QeltType kind, const QString& request) {
    awaitTask(ai->generate(QStringLiteral("n"), QeltDialogChoice{QeltDialogChoice::Action::start, kind, request}));
  }
  RavelNode& node() { return *page->document().findNode(QStringLiteral("n")); }
  std::vector<QeltAnnotation> cardsOf(QeltType kind) {
    std::vector<QeltAnnotation> out;
    for (const QeltAnnotation& a : node().qeltAnnotations)
      if (a.type == kind) out.push_back(a);
    return out;
  }
  // The sub-map stored for the topic's ravel card, as its outline of texts.
  QString subMapOutline() {
    const auto cards = cardsOf(QeltType::ravel);
    if (cards.empty() || !cards[0].subMapId) return {};
    for (const auto& [id, json] : page->document().subMaps)
      if (id == *cards[0].subMapId) return outline(RavelNode::fromJson(*base::parseJson(json)));
    return {};
  }
  static QString outline(const RavelNode& n) {
    QString out = n.text;
    if (!n.children.empty()) {
      QStringList kids;
      for (const RavelNode& c : n.children) kids << outline(c);
      out += QStringLiteral("(") + kids.join(u',') + QStringLiteral(")");
    }
    return out;
  }
  base::Json lastChatBody() {
    base::Json last;
    for (const base::Json& r : requests())
      if (r["path"] == "/api/llm/chat") last = *base::parseJson(QString::fromStdString(r["body"].get<std::string>()));
    return last;
  }
};

TEST_F(QeltGenerate, TextKindsAreStoredAsOneStepEach) {
  struct Case {
    QeltType kind;
    QString request;
    QString content;
    bool table;
    int newSteps;
  };
  const Case cases[] = {
      {QeltType::vok, QString(), QStringLiteral("• 核心定位：心衰\n• 关键鉴别：心衰的对照"), false, 1},
      // A heading the model was told not to write is dropped: the same card, no new step.
      {QeltType::vok, QStringLiteral("#STANDIN:HEADING"), QStringLiteral("• 核心定位：心衰\n• 关键鉴别：心衰的对照"), false, 0},
      {QeltType::tesk, QString(), QStringLiteral("| 维度 | 心衰 |\n| --- | --- |\n| 特点 | 示例 |"), true, 1},
      {QeltType::kivrel, QStringLiteral("押韵"), QStringLiteral("口诀：心衰一二三"), false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.toStdString() + " " + qeltTypeName(c.kind).toStdString());
    const int steps = page->state().undoCount();
    toasts.clear();
    run(c.kind, c.request);
    const auto cards = cardsOf(c.kind);
    ASSERT_EQ(cards.size(), 1u);  // a second run overwrites the first card of the kind
    EXPECT_EQ(cards[0].content, c.content);
    EXPECT_EQ(cards[0].tableData.has_value(), c.table);
    EXPECT_TRUE(cards[0].isAutoGenerated);
    EXPECT_EQ(page->state().undoCount(), steps + c.newSteps);
    const QString label = qeltKindInfo(c.kind).label;
    EXPECT_EQ(toasts, (QStringList{QStringLiteral("芮可 AI 正在为您生成") + label + QStringLiteral("，请稍候..."),
                                   QStringLiteral("「心衰」的") + label + QStringLiteral("已成功生成！")}));
    // The prompts name the book, the plain topic text and the kind; JSON mode is for chains only.
    const base::Json body = lastChatBody();
    EXPECT_FALSE(body.contains("response_format"));
    EXPECT_NE(body["messages"][0]["content"].get<std::string>().find("当前医学专业：内科学\n当前章节/导图：\n当前节点：心衰"),
              std::string::npos);
  }
  // A summary that is not a table, over a table card, keeps the card's table.
  run(QeltType::tesk, QStringLiteral("#STANDIN:PLAIN"));
  ASSERT_EQ(cardsOf(QeltType::tesk).size(), 1u);
  EXPECT_EQ(cardsOf(QeltType::tesk)[0].content, QStringLiteral("• 心衰要点一\n• 心衰要点二"));
  EXPECT_TRUE(cardsOf(QeltType::tesk)[0].tableData.has_value());
}

TEST_F(QeltGenerate, ChainsBecomeStoredSubMaps) {
  struct Case {
    QString request;
    QString outline;
  };
  const QString tree = QStringLiteral("机制推导: 心衰(心衰起因(路径A(结果A),路径B))");
  const QString straight = QStringLiteral("机制推导: 心衰(心衰起因(路径A(结果A)))");
  const Case cases[] = {
      {QString(), tree},
      {QStringLiteral("#STANDIN:FENCED"), tree},
      {QStringLiteral("#STANDIN:THINK"), tree},
      {QStringLiteral("#STANDIN:NUMBERED"), straight},
      {QStringLiteral("#STANDIN:ARROW"), straight},
      // An array is not a tree: its text is the one step.
      {QStringLiteral("#STANDIN:JSONARRAY"), QStringLiteral("机制推导: 心衰([\"心衰\"])")},
  };
  std::optional<QString> subMapId;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.toStdString());
    const int steps = page->state().undoCount();
    opened.clear();
    run(QeltType::ravel, c.request);
    EXPECT_EQ(subMapOutline(), c.outline);
    const auto cards = cardsOf(QeltType::ravel);
    ASSERT_EQ(cards.size(), 1u);
    // Regenerating replaces the same sub-map.
    if (!subMapId) subMapId = cards[0].subMapId;
    EXPECT_EQ(cards[0].subMapId, subMapId);
    EXPECT_EQ(page->document().subMaps.size(), 1u);
    EXPECT_EQ(page->state().undoCount(), steps + 1);
    EXPECT_EQ(opened, QStringList{cards[0].id});
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.back().first, *subMapId);
    EXPECT_EQ(lastChatBody()["response_format"], (base::Json{{"type", "json_object"}}));
  }
  EXPECT_EQ(cardsOf(QeltType::ravel)[0].content, QStringLiteral("[\"心衰\"]"));
  run(QeltType::ravel, QString());
  EXPECT_EQ(cardsOf(QeltType::ravel)[0].content, QStringLiteral("心衰起因\n  路径A\n    结果A\n  路径B"));
  EXPECT_EQ(toasts.back(), QStringLiteral("「心衰」的推理链条已成功生成！"));
}

TEST_F(QeltGenerate, FailuresChangeNothing) {
  struct Case {
    QeltType kind;
    QString request;
    QString toast;
  };
  const Case cases[] = {
      {QeltType::vok, QStringLiteral("#STANDIN:500"), QStringLiteral("生成失败: AI 解析失败")},
      {QeltType::ravel, QStringLiteral("#STANDIN:429"), QStringLiteral("生成失败: stand-in quota exceeded")},
      {QeltType::tesk, QStringLiteral("#STANDIN:EMPTY"), QStringLiteral("生成结果为空，请重试")},
      {QeltType::ravel, QStringLiteral("#STANDIN:EMPTY"), QStringLiteral("生成结果为空，请重试")},
  };
  const QByteArray before = page->state().currentText();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.toStdString());
    toasts.clear();
    run(c.kind, c.request);
    EXPECT_EQ(toasts.size(), 2);
    EXPECT_EQ(toasts.value(1), c.toast);
  }
  privacy->setAiDataUploadAllowed(false);
  toasts.clear();
  run(QeltType::kivrel, QStringLiteral("押韵"));
  EXPECT_EQ(toasts.value(1), QStringLiteral("生成失败: ") + ai::MedicalAiParserService::consentMissingText());
  EXPECT_EQ(page->state().currentText(), before);
  EXPECT_EQ(page->state().undoCount(), 1);
  EXPECT_TRUE(stored.empty());
}

TEST_F(QeltGenerate, BrokenTreeIsRepairedBeforeItIsRead) {
  // A tree cut off at its end goes through the gateway's repair and keeps every branch.
  run(QeltType::ravel, QStringLiteral("#STANDIN:CUTTREE"));
  EXPECT_EQ(requestCount("/api/fix_json_cloud_patch"), 1);
  EXPECT_EQ(subMapOutline(), QStringLiteral("机制推导: 心衰(心衰起因(路径A(结果A),路径B))"));
  // One that no repair can read is no chain: its brackets never become a topic.
  const int steps = page->state().undoCount();
  run(QeltType::ravel, QStringLiteral("#STANDIN:BROKENJSON"));
  EXPECT_EQ(toasts.back(), QStringLiteral("生成结果为空，请重试"));
  EXPECT_EQ(page->state().undoCount(), steps);
  EXPECT_EQ(subMapOutline(), QStringLiteral("机制推导: 心衰(心衰起因(路径A(结果A),路径B))"));
}

TEST_F(QeltGenerate, MnemonicLibraryAnswersAnEmptyCreativeRequest) {
  QeltMnemonic m;
  m.id = QStringLiteral("m1");
  m.keyword = QStringLiteral("心衰");
  m.content = QStringLiteral("心衰三联：喘肿累");
  m.specialty = QStringLiteral("内科");
  mnemonics->saveMnemonic(m);
  run(QeltType::kivrel, QString());
  ASSERT_EQ(cardsOf(QeltType::kivrel).size(), 1u);
  EXPECT_EQ(cardsOf(QeltType::kivrel)[0].content, QStringLiteral("【人工口诀库·内科】心衰\n心衰三联：喘肿累"));
  EXPECT_FALSE(cardsOf(QeltType::kivrel)[0].isAutoGenerated);
  EXPECT_EQ(toasts, QStringList{QStringLiteral("已匹配到人工口诀库中的记忆法！")});
  EXPECT_EQ(requestCount("/api/llm/chat"), 0);
  // With a request of its own the library is not asked.
  run(QeltType::kivrel, QStringLiteral("谐音"));
  EXPECT_EQ(cardsOf(QeltType::kivrel)[0].content, QStringLiteral("口诀：心衰一二三"));
  EXPECT_EQ(page->state().undoCount(), 3);
}

TEST_F(QeltGenerate, ClosingThePageEndsTheCallSilently) {
  ai->startGeneration(QStringLiteral("n"), {QeltDialogChoice::Action::start, QeltType::vok, QStringLiteral("#STANDIN:SLOW")});
  ASSERT_EQ(toasts.size(), 1);  // the call is under way
  ASSERT_TRUE(hz::test::waitUntil([this] { return requestCount("/api/llm/chat") == 1; }));
  ASSERT_EQ(transport.callsInFlight(), 1);
  page.reset();
  // The call is dropped: its answer can reach no one.
  EXPECT_EQ(transport.callsInFlight(), 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(toasts.size(), 1);
}

}  // namespace
}  // namespace hz::mindmap
