// The studio's text runs against the AI stand-in: the prompt of each kind, the stored
// artifact, the faults and their toasts, one run at a time and a closed page; and the pure
// rules of the pane (base names, ages, subtitles, removal).
#include "ai/ai_stand_in.h"
#include "assistant/sources/studio_content.h"
#include "assistant/studio/studio_runs.h"
#include "base/async_scope.h"
#include "base/await.h"
#include "assistant/memory_notebook_store.h"
#include "support/await_task.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

namespace hz::assistant::test {
namespace {

using hz::test::awaitTask;

// Tests the pane's plain rules with tables of input and expected text, then drives StudioRuns
// through a fixture whose callbacks record what passes through them. A run asks for consent,
// prepares the selected sources, sends one prompt and stores the reply as an artifact, while
// signals report its label and the stored result. The fixture keeps prompts, labels and toasts in
// lists, so a test clears them before a run it wants to look at alone. The last tests cover
// faults, a cancelled run and material long enough to be condensed first.
TEST(StudioRules, BaseNames) {
  // Only the last extension goes, so a.b.c becomes a.b. The mark is removed only at the start, and
  // spaces inside the name are kept.
  const std::pair<QString, QString> cases[] = {
      {QStringLiteral("心力衰竭.pdf"), QStringLiteral("心力衰竭")},
      {QStringLiteral("【导图】肺炎"), QStringLiteral("肺炎")},
      {QStringLiteral("a.b.c"), QStringLiteral("a.b")},
      {QStringLiteral("notes"), QStringLiteral("notes")},
      {QStringLiteral("【导图】甲【导图】乙.md"), QStringLiteral("甲【导图】乙")},
      {QStringLiteral(" 空格 .txt"), QStringLiteral(" 空格 ")},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(studioBaseName(in), out) << in.toStdString();
}

TEST(StudioRules, RelativeTimes) {
  // The moment is taken once and passed in, so values right at a limit do not depend on how fast
  // the test runs.
  const QDateTime now = QDateTime::currentDateTime();
  // Units are rounded down: 359 seconds are 5 minutes, and 23 hours 59 minutes are 23 hours. Days
  // are the largest unit, so 400 days stay days, and a time in the future reads as just now.
  const std::pair<qint64, QString> cases[] = {
      {59, QStringLiteral("刚刚")},           {5 * 60 + 59, QStringLiteral("5 分钟前")},
      {59 * 60, QStringLiteral("59 分钟前")}, {3600, QStringLiteral("1 小时前")},
      {23 * 3600 + 59 * 60, QStringLiteral("23 小时前")}, {24 * 3600, QStringLiteral("1 天前")},
      {400LL * 86400, QStringLiteral("400 天前")}, {-3600, QStringLiteral("刚刚")},
  };
  for (const auto& [ago, text] : cases) EXPECT_EQ(studioRelativeTime(now.addSecs(-ago), now), text) << ago;
}

TEST(StudioRules, Subtitles) {
  const QDateTime now = QDateTime::currentDateTime();
  // Every artifact is dated 7200 seconds back, which gives the 2 hours at the end of each expected
  // line.
  auto make = [&](QString title, QString type, std::optional<QString> book, QString content, int sources) {
    NotebookStudioArtifact a;
    a.title = std::move(title);
    a.type = std::move(type);
    a.bookTitle = std::move(book);
    a.content = std::move(content);
    a.sourceCount = sources;
    a.createdAt = now.addSecs(-7200);
    return a;
  };
  const QString seven = QStringLiteral("[1,2,3,4,5,6,7]");
  // The set titled 问答小测 shows a running count and falls back to 3 when its content is not
  // readable. Other quizzes leave the count out if the content is no array, and a report ignores
  // it. Without a book, a quiz names the current subject, while the other types show their number
  // of sources.
  const std::pair<NotebookStudioArtifact, QString> cases[] = {
      {make("问答小测", "quiz", QStringLiteral("内科学"), "不是 JSON", 1), "已归入：内科学 · 动态累积 3 题 · 2 小时前"},
      {make("问答小测", "quiz", QStringLiteral("内科学"), seven, 1), "已归入：内科学 · 动态累积 7 题 · 2 小时前"},
      {make("问答小测", "quiz", std::nullopt, seven, 1), "已归入：当前科目 · 动态累积 7 题 · 2 小时前"},
      {make("心衰测验", "quiz", QStringLiteral("内科学"), seven, 1), "已归入：内科学 · 共 7 题 · 2 小时前"},
      {make("心衰测验", "quiz", QStringLiteral("内科学"), "{}", 1), "已归入：内科学 · 2 小时前"},
      {make("报告", "report", QStringLiteral("内科学"), seven, 2), "已归入：内科学 · 2 小时前"},
      {make("报告", "report", QStringLiteral(""), "", 4), "4 个来源 · 2 小时前"},
      {make("速记", "note", std::nullopt, "", 1), "1 个来源 · 2 小时前"},
  };
  for (const auto& [a, text] : cases) EXPECT_EQ(studioArtifactSubtitle(a, now), text) << a.title.toStdString();
}

TEST(StudioRules, RemovalTakesEveryLinkOfThatIdOnly) {
  auto list = [](std::initializer_list<const char*> ids) {
    std::vector<NotebookStudioArtifact> out;
    for (const char* id : ids) {
      NotebookStudioArtifact a;
      a.id = QString::fromUtf8(id);
      out.push_back(a);
    }
    return out;
  };
  // Joins the ids in order, so one comparison covers which links remain and their sequence.
  auto ids = [](const std::vector<NotebookStudioArtifact>& v) {
    QStringList out;
    for (const auto& a : v) out << a.id;
    return out.join(u',');
  };
  struct Case {
    std::vector<NotebookStudioArtifact> before;
    QString id;
    int removed;
    QString after;
  };
  // An id that occurs twice loses both entries and reports 2; an unknown id or an empty list
  // reports 0 and changes nothing.
  const Case cases[] = {
      {list({"a", "b", "c"}), "b", 1, "a,c"},
      {list({"a", "b", "a"}), "a", 2, "b"},
      {list({"a", "b"}), "x", 0, "a,b"},
      {list({}), "a", 0, ""},
  };
  // Taken by value because the removal edits the list in place and the table is const.
  for (Case c : cases) {
    EXPECT_EQ(removeStudioArtifact(c.before, c.id), c.removed) << c.id.toStdString();
    EXPECT_EQ(ids(c.before), c.after) << c.id.toStdString();
  }
}

TEST(StudioRules, WhereQuizzesAndCardSetsOpen) {
  // The title stays fixed, so it can be seen standing in for a missing node title.
  auto make = [](std::optional<QString> book, std::optional<QString> chapter, std::optional<QString> node) {
    NotebookStudioArtifact a;
    a.title = QStringLiteral("心衰测验");
    a.bookTitle = std::move(book);
    a.chapterTitle = std::move(chapter);
    a.nodeTitle = std::move(node);
    return a;
  };
  auto text = [](const StudioOpenPlace& p) -> QString { return p.book + u'/' + p.chapter + u'/' + p.node; };
  const std::optional<QString> space = QStringLiteral("内科学");
  struct Case {
    NotebookStudioArtifact a;
    std::optional<QString> space;
    QString quiz, cards;
  };
  // The link's own fields come first, then the space's title for the book. After that a quiz uses
  // the page's book and chapter, while card sets go straight to the general defaults. Empty
  // strings count as missing, as the third case shows.
  const Case cases[] = {
      {make("外科学", "第一章", "休克"), space, "外科学/第一章/休克", "外科学/第一章/休克"},
      {make(std::nullopt, std::nullopt, std::nullopt), space, "内科学/页章/心衰测验", "内科学/默认章节/心衰测验"},
      {make(QString(), QString(), QString()), std::nullopt, "页书/页章/心衰测验", "医学综合/默认章节/心衰测验"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text(studioQuizPlace(c.a, c.space, QStringLiteral("页书"), QStringLiteral("页章"))), c.quiz);
    EXPECT_EQ(text(studioFlashcardPlace(c.a, c.space)), c.cards);
  }
  // With nothing from the link, the space or the page, a quiz ends at the same defaults as a card
  // set.
  EXPECT_EQ(text(studioQuizPlace(make(std::nullopt, std::nullopt, std::nullopt), std::nullopt, QString(), QString())),
            QStringLiteral("医学综合/默认章节/心衰测验"));
  NotebookStudioArtifact q;
  q.content = QStringLiteral("[{\"q\":1},{\"q\":2}]");
  ASSERT_TRUE(studioQuizContent(q));
  EXPECT_EQ(studioQuizContent(q)->size(), 2u);
  // The last entry is a JSON string whose text looks like an array. It is still a string, so it is
  // turned down like the others.
  for (const char* bad : {"", "{}", "不是 JSON", "\"[]\""}) {
    q.content = QString::fromUtf8(bad);
    EXPECT_FALSE(studioQuizContent(q)) << bad;
  }
  q.content = QStringLiteral("[]");
  EXPECT_EQ(studioQuizContent(q)->size(), 0u);  // empty: the caller tries the note next
}

TEST(StudioRules, KindsTable) {
  QStringList order;
  // A kind without a badge leaves its trailing slash, so the expected text also pins down which
  // kinds have none.
  for (const StudioKind& k : studioActionKinds()) order << k.type + u'/' + k.label + u'/' + k.badge.value_or(QString());
  EXPECT_EQ(order.join(u' '), QStringLiteral("quiz/测验/存题库 flashcard/闪卡/存闪卡 report/报告/ datatable/数据表格/ "
                                             "presentation/演示文稿/ infographic/信息图/"));
  EXPECT_EQ(studioKindColor(QStringLiteral("note")), 0xFF475569u);
  // An unknown type gets the same colour as a note instead of failing.
  EXPECT_EQ(studioKindColor(QStringLiteral("whatever")), 0xFF475569u);
  EXPECT_EQ(studioKindColor(QStringLiteral("datatable")), 0xFF3B82F6u);
  EXPECT_FALSE(isStudioTextKind(QStringLiteral("quiz")));
  EXPECT_TRUE(isStudioTextKind(QStringLiteral("infographic")));
}

// Puts real content preparation and the real gateway service behind recording callbacks. The
// callbacks capture the fixture, and the switches grant and activeId are read at each call, so
// they can be changed between runs.
class StudioRunsStandIn : public ai::test::AiStandIn {
 protected:
  QTemporaryDir files;
  std::unique_ptr<MemoryNotebookStore> store;
  std::unique_ptr<ai::MedicalAiParserService> gateway;
  std::unique_ptr<StudioContent> content;
  // Declared after the store, the gateway and the content service, so it is destroyed before them.
  // Its callbacks reach into all three.
  std::unique_ptr<StudioRuns> runs;
  bool grant = true;
  QStringList consentAsks;
  QStringList prompts;
  QStringList systems;
  QStringList models;
  int prepares = 0;
  QStringList toasts;  // "<kind>:<text>"
  QStringList labels;  // every label change
  std::vector<NotebookStudioArtifact> storedSignals;
  std::optional<QString> activeId = QStringLiteral("nb1");

  void SetUp() override {
    AiStandIn::SetUp();
    store = std::make_unique<MemoryNotebookStore>(files.filePath(QStringLiteral("tmp")));
    Notebook& nb = store->add(QStringLiteral("nb1"), QStringLiteral("内科学"));
    // An artifact that is already there lets the tests see that new ones go in front and that a
    // cancelled run leaves the list alone.
    NotebookStudioArtifact old;
    old.id = QStringLiteral("old");
    old.title = QStringLiteral("旧报告");
    nb.artifacts.push_back(old);
    gateway = std::make_unique<ai::MedicalAiParserService>(gatewayDeps());
    StudioContentDeps c;
    c.store = store.get();
    c.consentAllowed = [this] { return privacy->isAiDataUploadAllowed(); };
    // Calls made while condensing long material go straight to the gateway and are not recorded.
    // The prompts list therefore holds just the final request of each run.
    c.textAiCaller = [this](QString p, QString s) { return gateway->callAi(p, s); };
    content = std::make_unique<StudioContent>(c);
    StudioRunsDeps d;
    d.store = store.get();
    // Counts first and then hands over the task, so prepares also rises when the preparation later
    // fails.
    d.prepare = [this](Notebook n, std::function<void(int, int)> progress) {
      ++prepares;
      return content->prepareStudioContent(std::move(n), std::move(progress));
    };
    d.requestConsent = [this](QString feature) -> base::Task<bool> {
      consentAsks << feature;
      co_return grant;
    };
    // The prompt is recorded before the call goes out, so it is listed even if the call fails or
    // is dropped. The model is only noted here; the gateway call does not take it.
    d.textAi = [this](QString prompt, QString system, QString model) -> base::Task<QString> {
      prompts << prompt;
      systems << system;
      models << model;
      co_return co_await gateway->callAi(prompt, system);
    };
    d.selectedModel = [] { return QStringLiteral("model-x"); };
    // Returns a copy of the notebook, or nothing when no id is active or the id is unknown.
    d.activeNotebook = [this]() -> std::optional<Notebook> {
      if (!activeId) return std::nullopt;
      const Notebook* n = store->find(*activeId);
      return n ? std::optional<Notebook>(*n) : std::nullopt;
    };
    // The kind is stored as the number of its enum value, so expected texts start with a digit and
    // a colon.
    d.toast = [this](StudioToast k, QString t) { toasts << QString::number(static_cast<int>(k)) + u':' + t; };
    runs = std::make_unique<StudioRuns>(d);
    // Gets the empty label at the end of a run as well, which lets a test check the whole
    // sequence.
    QObject::connect(runs.get(), &StudioRuns::labelChanged, [this](const QString& l) { labels << l; });
    QObject::connect(runs.get(), &StudioRuns::artifactStored,
                     [this](const std::vector<Notebook>&, const Notebook&, const NotebookStudioArtifact& a) {
                       storedSignals.push_back(a);
                     });
  }

  // A selected text source inside the notebook's folder.
  void addSource(const QString& title, const QString& text, bool selected = true) {
    const QString folder = store->localFolder(QStringLiteral("nb1"));
    // The random file name keeps sources with equal titles apart on disk.
    const QString path = QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + ".txt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
    // Closed here so the text is written out before a run reads the file.
    f.close();
    NotebookSourceItem s;
    s.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    s.title = title;
    s.localPath = path;
    s.fileType = QStringLiteral("txt");
    s.isSelected = selected;
    // Changes the stored notebook in place. Nothing is added if nb1 is absent, so a test that
    // clears the store has to add it again first.
    for (Notebook& n : store->notebooks)
      if (n.id == u"nb1") n.sources.push_back(s);
  }
  // Refers to the stored notebook itself, unlike a copy, so do not keep the result across a change
  // of the store.
  const Notebook& nb1() { return *store->find(QStringLiteral("nb1")); }
};

TEST_F(StudioRunsStandIn, EachKindSendsItsPromptAndStoresTheReplyFirst) {
  addSource(QStringLiteral("心力衰竭.pdf"), QStringLiteral("心衰的要点"));
  addSource(QStringLiteral("第二份.txt"), QStringLiteral("次要"));
  addSource(QStringLiteral("未选.txt"), QStringLiteral("不应出现"), false);
  const std::pair<QString, QString> kinds[] = {{"report", "报告"},
                                               {"datatable", "数据表格"},
                                               {"presentation", "演示文稿"},
                                               {"infographic", "信息图"}};
  // Each selected source gets a header line, with one blank line between sources and none at the
  // end. The unselected third source must not appear.
  const QString material = QStringLiteral("=== 资料：心力衰竭.pdf ===\n心衰的要点\n\n=== 资料：第二份.txt ===\n次要");
  // The lists cleared here can be compared as a whole. Systems, models and consent requests pile
  // up over the four kinds, so only their last entry is checked.
  for (const auto& [type, label] : kinds) {
    prompts.clear();
    toasts.clear();
    labels.clear();
    const auto made = awaitTask(runs->generateText(type, label));
    ASSERT_TRUE(made) << type.toStdString() << toasts.join(u'|').toStdString();
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0], studioTextPrompt(type) + material);
    EXPECT_TRUE(prompts[0].endsWith(QStringLiteral("资料内容：\n") + material));
    EXPECT_EQ(systems.last(), QStringLiteral("你是一位资深的医学教育专家。"));
    EXPECT_EQ(models.last(), QStringLiteral("model-x"));
    EXPECT_EQ(consentAsks.last(), QStringLiteral("使用芮可生成") + label);
    const NotebookStudioArtifact& first = nb1().artifacts.front();
    EXPECT_EQ(first, *made);
    // The title is built from the notebook, the base name of the first selected source and the
    // label. The second source adds only to the count.
    EXPECT_EQ(first.title, QStringLiteral("内科学 · 心力衰竭 ") + label);
    EXPECT_EQ(first.type, type);
    EXPECT_EQ(first.bookTitle, QStringLiteral("内科学"));
    // Text results live in the artifact's own content, so they point to no bank entry, chapter or
    // node.
    EXPECT_FALSE(first.refId || first.chapterTitle || first.nodeTitle);
    // The stand-in echoes the prompt, or answers the table ask with a table; the stored
    // reply is trimmed.
    if (type == u"datatable")
      EXPECT_EQ(first.content, QStringLiteral("## 资料对比\n\n| 资料 | 段落数 |\n| --- | --- |\n"
                                              "| 心力衰竭.pdf | 1 |\n| 第二份.txt | 1 |"));
    else
      EXPECT_EQ(first.content, QString(QStringLiteral("收到：") + prompts[0]).trimmed());
    EXPECT_EQ(first.sourceCount, 2);
    EXPECT_TRUE(first.isUnread);
    EXPECT_EQ(QUuid::fromString(first.id).version(), QUuid::Random);
    EXPECT_EQ(nb1().artifacts.back().id, QStringLiteral("old"));
    // Short material gives just two changes, the label at the start and an empty one at the end.
    // Condensing would add more between them.
    EXPECT_EQ(labels, QStringList({label, QString()}));
    EXPECT_EQ(toasts, QStringList({"1:✅ 已生成「内科学 · 心力衰竭 " + label + "」并存入右下角超链接"}));
  }
  // The seeded artifact plus one for each of the four kinds makes 5.
  EXPECT_EQ(nb1().artifacts.size(), 5u);
  EXPECT_EQ(storedSignals.size(), 4u);
  EXPECT_FALSE(runs->running());
}

// The expected number of preparations shows how far each run got: 0 when it stops at the selection
// or at consent, 1 when the fault lies in the reply.
TEST_F(StudioRunsStandIn, FaultsEndTheRunWithTheirMessageAndStoreNothing) {
  struct Case {
    const char* name;
    QString sourceText;  // empty: no source at all
    bool grant;
    bool active;
    QString toast;  // "" for none
    int prepares;
  };
  const Case cases[] = {
      {"nothing selected", "", true, true, "2:请先在左下角勾选至少 1 份资料再生成报告", 0},
      {"no active space", "资料", true, false, "2:请先在左下角勾选至少 1 份资料再生成报告", 0},
      {"consent refused, no material read", "资料", false, true, "", 0},
      {"blank reply", "资料 #STANDIN:EMPTY", true, true, "3:生成报告为空，请重试", 1},
      {"gateway failure", "资料 #STANDIN:500", true, true, "3:生成报告失败: ", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case with a fresh notebook, which also removes the seeded artifact. That is why
    // the list can be expected to be empty afterwards.
    store->notebooks.clear();
    store->add(QStringLiteral("nb1"), QStringLiteral("内科学"));
    if (!c.sourceText.isEmpty()) addSource(QStringLiteral("甲.txt"), c.sourceText);
    grant = c.grant;
    // Here the notebook and its source do exist, but the page has no active one. The run reports
    // this with the same toast as an empty selection.
    activeId = c.active ? std::optional<QString>(QStringLiteral("nb1")) : std::nullopt;
    toasts.clear();
    labels.clear();
    prepares = 0;
    EXPECT_FALSE(awaitTask(runs->generateText(QStringLiteral("report"), QStringLiteral("报告"))));
    EXPECT_TRUE(nb1().artifacts.empty());
    EXPECT_FALSE(runs->running());
    EXPECT_EQ(prepares, c.prepares);
    if (c.toast.isEmpty()) {
      EXPECT_TRUE(toasts.isEmpty()) << toasts.join(u'|').toStdString();
    } else {
      ASSERT_EQ(toasts.size(), 1);
      EXPECT_TRUE(toasts[0].startsWith(c.toast)) << toasts[0].toStdString();
    }
    // A run that never started leaves the label untouched.
    if (c.prepares == 0 && c.grant) {
      EXPECT_TRUE(labels.isEmpty());
    }
  }
}

TEST_F(StudioRunsStandIn, OneRunAtATimeAndAClosedScopeCancels) {
  addSource(QStringLiteral("心衰.txt"), QStringLiteral("资料 #STANDIN:SLOW"));
  // The outer optional tells whether the run returned at all, the inner one holds its result. A
  // cancelled run must leave the outer one empty, which a failed run would not.
  std::optional<std::optional<NotebookStudioArtifact>> first;
  {
    base::AsyncScope scope;
    // The pointers are passed as parameters so that they stay in the coroutine frame after the
    // temporary lambda is gone.
    scope.spawn([](StudioRuns* r, std::optional<std::optional<NotebookStudioArtifact>>* out) -> base::Task<> {
      *out = co_await r->generateText(QStringLiteral("report"), QStringLiteral("报告"));
    }(runs.get(), &first));
    // Wait until the AI request is out.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !prompts.isEmpty(); }, 5000));
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(runs->label(), QStringLiteral("报告"));
    // A second run of any kind returns at once and sends nothing.
    EXPECT_FALSE(awaitTask(runs->generateText(QStringLiteral("datatable"), QStringLiteral("数据表格"))));
    EXPECT_EQ(prompts.size(), 1);
    // Runs of other kinds share the same slot through begin. A refused guard must not change the
    // label, which the next check confirms.
    EXPECT_FALSE(runs->begin(QStringLiteral("闪卡")).held());
    EXPECT_EQ(runs->label(), QStringLiteral("报告"));
    // The prompt is recorded just before the gateway call, so this waits until the transport
    // really has the request. Closing earlier would not test dropping a call under way.
    ASSERT_TRUE(hz::test::waitUntil([this] { return transport.callsInFlight() == 1; }));
    scope.close();
  }
  EXPECT_FALSE(first.has_value());
  // Cancelling must give the slot back as well, or the pane would refuse every later run.
  EXPECT_FALSE(runs->running());
  // The call is dropped: the stand-in's answer can reach no one.
  EXPECT_EQ(transport.callsInFlight(), 0);
  EXPECT_TRUE(nb1().artifacts.size() == 1 && nb1().artifacts.front().id == u"old");
  EXPECT_TRUE(toasts.isEmpty());
  // Idle again: the next run goes through.
  EXPECT_TRUE(runs->begin(QStringLiteral("闪卡")).held());
}

TEST_F(StudioRunsStandIn, LongMaterialShowsCondensingThenTheLabelAndTheSize) {
  // Each piece has 15 characters, so the loop ends after 4000 pieces at exactly 60000.
  QString text;
  while (text.size() < 60000) text += QStringLiteral("心衰要点一二三四五六七八九十\n");
  addSource(QStringLiteral("长.txt"), text);
  const auto made = awaitTask(runs->generateText(QStringLiteral("report"), QStringLiteral("报告")), 60000);
  ASSERT_TRUE(made) << toasts.join(u'|').toStdString();
  // At least four changes are expected: the label, one or more condensing steps, the label again,
  // and the empty one. The entries between are not fixed in number, so the end is checked by
  // counting back.
  ASSERT_GE(labels.size(), 4);
  EXPECT_EQ(labels.first(), QStringLiteral("报告"));
  EXPECT_TRUE(labels[1].startsWith(QStringLiteral("整理资料 "))) << labels[1].toStdString();
  EXPECT_EQ(labels[labels.size() - 2], QStringLiteral("报告"));
  EXPECT_EQ(labels.last(), QString());
  // The 2 stands for line breaks counted after the source's text. With a header of 17 characters
  // the sum is 60019, which is shown as 6.0 in units of ten thousand.
  const qsizetype original = QStringLiteral("=== 资料：长.txt ===\n").size() + text.size() + 2;
  EXPECT_EQ(toasts.first(), QStringLiteral("0:所选资料约 %1 万字，已分段整理成要点后生成")
                                .arg(QString::number(original / 10000.0, 'f', 1)));
}

}  // namespace
}  // namespace hz::assistant::test
