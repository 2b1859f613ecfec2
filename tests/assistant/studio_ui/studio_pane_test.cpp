// The studio pane driven offscreen over an in-memory notebook list and the AI stand-in: the
// heading and placeholder, the rows newest first with their marks, opening (read mark
// saved, the right opener), removing a link, and a run through the buttons with its banner.
#include "ai/ai_stand_in.h"
#include "engine/command_registry.h"
#include "assistant/chat/assistant_chat.h"
#include "assistant/memory_notebook_store.h"
#include "assistant/sources/studio_content.h"
#include "assistant/studio_ui/artifact_viewers.h"
#include "assistant/studio_ui/studio_pane.h"
#include "kit/kit_test_host.h"
#include "kit/ui/fit_text.h"
#include "richtext/ui/rich_text_views.h"
#include "base/await.h"
#include "support/test_env.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace hz::assistant::test {
namespace {

using hz::test::waitUntil;

NotebookStudioArtifact artifact(const QString& id, const QString& type, bool unread, qint64 ageSecs,
                                const QString& content = QStringLiteral("# 标题\n\n正文")) {
  NotebookStudioArtifact a;
  a.id = id;
  a.title = QStringLiteral("内科学 · ") + id;
  a.type = type;
  a.content = content;
  a.sourceCount = 2;
  a.isUnread = unread;
  a.createdAt = QDateTime::currentDateTime().addSecs(-ageSecs);
  return a;
}

// The services are pointers because they can be built only after the base SetUp() has run. They
// refer to one another by raw pointer, so the order of building and of tearing down matters.
class StudioPaneUi : public ai::test::AiStandIn {
 protected:
  engine::CommandRegistry windowCommands;  // the window's registry, which the pages take
  QTemporaryDir files;
  std::unique_ptr<ai::AiService> aiService;
  std::unique_ptr<ai::ChatHistoryService> chatHistory;
  std::unique_ptr<MemoryNotebookStore> store;
  std::unique_ptr<ai::MedicalAiParserService> gateway;
  std::unique_ptr<StudioContent> content;
  std::unique_ptr<AssistantChat> chat;
  std::unique_ptr<kit::test::Host> host;
  // The host owns the pane as its parent, and a test may delete it early. The QPointer then turns
  // null, which makes the delete in TearDown() harmless.
  QPointer<StudioPane> pane;
  QStringList toasts;
  // Filled by the openers given in makePane(), for example "quiz:q" for the quiz artifact with id
  // q.
  QStringList opened;  // "<opener>:<id>"
  int quizStarts = 0, cardStarts = 0;
  bool holdConsent = false;

  // The base comes first since the services below are made from what it provides. The store
  // precedes the content service, and the AI and history services precede the chat, because each
  // is handed over as a raw pointer.
  void SetUp() override {
    AiStandIn::SetUp();
    aiService = std::make_unique<ai::AiService>(chatService());
    chatHistory = std::make_unique<ai::ChatHistoryService>(history());
    store = std::make_unique<MemoryNotebookStore>(files.filePath(QStringLiteral("tmp")));
    gateway = std::make_unique<ai::MedicalAiParserService>(gatewayDeps());
    StudioContentDeps c;
    c.store = store.get();
    // Asked again at each call, so the answer follows the current privacy setting.
    c.consentAllowed = [this] { return privacy->isAiDataUploadAllowed(); };
    c.textAiCaller = [this](QString p, QString s) { return gateway->callAi(p, s); };
    content = std::make_unique<StudioContent>(c);
    AssistantChat::Deps d;
    d.ai = aiService.get();
    d.history = chatHistory.get();
    d.prefs = prefs.get();
    chat = std::make_unique<AssistantChat>(std::move(d));
    host = std::make_unique<kit::test::Host>(false, QSize(320, 760));
    // The layout makes the pane follow the host's size; the width tests depend on it, as they
    // resize only the host.
    new QVBoxLayout(host.get());
  }

  // The pane goes first because it holds raw pointers to the chat and the store and callbacks into
  // this fixture. The chat follows while the services it points to still exist, and the base is
  // taken down last.
  void TearDown() override {
    delete pane;
    host.reset();
    chat.reset();
    AiStandIn::TearDown();
  }

  void makePane(bool withViewer = false) {
    StudioPaneDeps d;
    d.commands = &windowCommands;
    d.chat = chat.get();
    d.store = store.get();
    d.prepare = [this](Notebook n, std::function<void(int, int)> p) { return content->prepareStudioContent(n, p); };
    d.requestConsent = [this](QString) -> base::Task<bool> {
      // The consent dialog stays open while the test holds it.
      while (holdConsent) co_await base::sleepFor(std::chrono::milliseconds(10));
      co_return true;
    };
    d.textAi = [this](QString p, QString s, QString) { return gateway->callAi(p, s); };
    // Quiz and flashcards are only counted, so pressing them starts no run and raises no banner.
    d.startQuiz = [this](StudioRuns&) { ++quizStarts; };
    d.startFlashcards = [this](StudioRuns&) { ++cardStarts; };
    d.openQuiz = [this](const NotebookStudioArtifact& a) { opened << "quiz:" + a.id; };
    d.openFlashcards = [this](const NotebookStudioArtifact& a) { opened << "cards:" + a.id; };
    // When left unset, the pane opens its own ArtifactViewer, which is what the glass viewer test
    // needs.
    if (!withViewer) d.openViewer = [this](const NotebookStudioArtifact& a) { opened << "viewer:" + a.id; };
    d.toast = [this](kit::ToastKind, const QString& t) { toasts << t; };
    pane = new StudioPane(d, host.get());
    host->layout()->addWidget(pane);
    pane->show();
  }

  // The space "内科学" with its artifacts, made active.
  void activate(std::vector<NotebookStudioArtifact> artifacts, bool selectedSource = false) {
    store->notebooks.clear();
    Notebook& nb = store->add(QStringLiteral("nb1"), QStringLiteral("内科学"));
    nb.artifacts = std::move(artifacts);
    if (selectedSource) {
      // A real file is written because the source is read through localPath. Its title, without
      // ".pdf", later shows up in the name of the generated report.
      const QString path = QDir(store->localFolder(QStringLiteral("nb1"))).filePath(QStringLiteral("a.txt"));
      QFile f(path);
      EXPECT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(QStringLiteral("心衰资料").toUtf8());
      f.close();
      NotebookSourceItem s;
      s.id = QStringLiteral("s1");
      s.title = QStringLiteral("心力衰竭.pdf");
      s.localPath = path;
      nb.sources.push_back(s);
    }
    chat->setNotebooks(store->notebooks);
    chat->setActiveNotebook(store->notebooks.front());
  }
  // Asking for row(i) builds that row if it isn't there yet, so this call builds the entire list.
  // Check builtRowCount() before using it.
  QStringList rowIds() const {
    QStringList out;
    for (int i = 0; i < pane->rowCount(); ++i) out << pane->row(i)->artifactId();
    return out;
  }
};

TEST_F(StudioPaneUi, WithoutASpaceTheHeadingCountsNothingAndButtonsStillWarn) {
  // activate() is not called, so the chat has no active space.
  makePane();
  EXPECT_EQ(pane->heading()->text(), QStringLiteral("🔗 当前科目成果超链接 (0)"));
  EXPECT_TRUE(pane->placeholder()->isVisible());
  EXPECT_EQ(pane->rowCount(), 0);
  QStringList labels;
  for (const StudioKind& k : studioActionKinds()) labels << pane->kindButton(k.type)->text();
  EXPECT_EQ(labels, QStringList({"📝 测验  存题库", "🗂 闪卡  存闪卡", "🧩 报告", "📊 数据表格", "🖥 演示文稿", "📈 信息图"}));
  // The data table needs a selected source, and without one the click ends in a toast that names
  // the kind. The toast may come later than the click, hence the wait.
  pane->kindButton(QStringLiteral("datatable"))->click();
  ASSERT_TRUE(waitUntil([this] { return !toasts.isEmpty(); }));
  EXPECT_EQ(toasts.first(), QStringLiteral("请先在左下角勾选至少 1 份资料再生成数据表格"));
  // These two go straight to their own starters with no check for sources in the pane, so each
  // counter moves even without a space.
  pane->kindButton(QStringLiteral("quiz"))->click();
  pane->kindButton(QStringLiteral("flashcard"))->click();
  EXPECT_EQ(quizStarts, 1);
  EXPECT_EQ(cardStarts, 1);
  EXPECT_FALSE(pane->banner()->isVisible());
}

TEST_F(StudioPaneUi, RowsOpenWhereTheirKindOpensAndTheFirstOpeningIsSaved) {
  makePane();
  activate({artifact("r", "report", true, 120), artifact("q", "quiz", true, 3600, "[1,2]"),
            artifact("f", "flashcard", false, 86400), artifact("n", "note", true, 10)});
  EXPECT_EQ(pane->heading()->text(), QStringLiteral("🔗 内科学成果超链接 (4)"));
  EXPECT_FALSE(pane->placeholder()->isVisible());
  // The rows keep the order of the store and aren't sorted by time: "n" is only 10 seconds old and
  // still comes last. Newest first holds because new artifacts are put at the front.
  ASSERT_EQ(rowIds(), QStringList({"r", "q", "f", "n"}));
  // An age of 120 seconds reads as 2 分钟前; the count of sources is the 2 set by artifact().
  EXPECT_EQ(pane->row(0)->subtitle()->chosenFor(1000), QStringLiteral("2 个来源 · 2 分钟前"));
  EXPECT_EQ(pane->row(0)->subtitle()->chosenFor(20), std::nullopt);  // too narrow: hidden
  EXPECT_TRUE(pane->row(0)->unreadDot()->isVisible());
  EXPECT_FALSE(pane->row(2)->unreadDot()->isVisible());
  // A type of none of the six (a note) gets the sticky note.
  EXPECT_EQ(pane->row(3)->findChild<QLabel*>(QStringLiteral("studioArtifactTile"))->text(), studioKindGlyph(QStringLiteral("memo")));

  const std::pair<QString, QString> cases[] = {
      {"r", "viewer:r"}, {"q", "quiz:q"}, {"f", "cards:f"}, {"n", "viewer:n"}};
  for (const auto& [id, want] : cases) {
    opened.clear();
    // The store is checked right after the opener was called, without another wait, so the read
    // mark has to be saved by the time the opener runs. "f" was read from the start and must
    // simply stay so.
    pane->openRow(id);
    ASSERT_TRUE(waitUntil([this] { return !opened.isEmpty(); })) << id.toStdString();
    EXPECT_EQ(opened, QStringList({want}));
    for (const auto& a : store->find(QStringLiteral("nb1"))->artifacts) {
      if (a.id == id) {
        EXPECT_FALSE(a.isUnread) << id.toStdString();
      }
    }
  }
  ASSERT_EQ(pane->rowCount(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(pane->row(i)->unreadDot()->isVisible()) << i;
  // Saving the read marks must not drop or double an artifact.
  EXPECT_EQ(store->find(QStringLiteral("nb1"))->artifacts.size(), 4u);
}

TEST_F(StudioPaneUi, ALongListMakesItsRowsAsTheyScrollIntoView) {
  makePane();
  std::vector<NotebookStudioArtifact> many;
  for (int i = 0; i < 80; ++i) many.push_back(artifact(QStringLiteral("a%1").arg(i), QStringLiteral("report"), false, 60));
  activate(many);
  EXPECT_EQ(pane->heading()->text(), QStringLiteral("🔗 内科学成果超链接 (80)"));
  // rowCount() counts the artifacts, builtRowCount() the row widgets that exist. Only the second
  // grows with scrolling.
  EXPECT_EQ(pane->rowCount(), 80);
  const int first = pane->builtRowCount();
  EXPECT_GT(first, 0);
  EXPECT_LT(first, 80);
  // Scrolling to the end makes the rest, in order.
  auto* list = pane->findChild<QScrollArea*>(QStringLiteral("studioList"));
  ASSERT_TRUE(list);
  // Each new batch of rows can push the scroll bar's maximum further down, so the jump is repeated
  // after events were processed. The limit of 80 passes ends the loop if no more rows appear.
  for (int i = 0; i < 80 && pane->builtRowCount() < 80; ++i) {
    QCoreApplication::processEvents();
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
  }
  EXPECT_EQ(pane->builtRowCount(), 80);
  EXPECT_EQ(rowIds(), [] {
    QStringList ids;
    for (int i = 0; i < 80; ++i) ids << QStringLiteral("a%1").arg(i);
    return ids;
  }());
  // A new list seen from the top makes its first rows again; a row asked for is made at once.
  list->verticalScrollBar()->setValue(0);
  activate(many);
  EXPECT_LT(pane->builtRowCount(), 80);
  // Rows are built in order without gaps, so asking for index 70 builds 0 to 70, which makes 71.
  EXPECT_EQ(pane->row(70)->artifactId(), QStringLiteral("a70"));
  EXPECT_EQ(pane->builtRowCount(), 71);
}

// The titles keep their measured heights: after a rename and at every new width, a row's
// title is as high as a fresh label of the same text would be, never a kept older answer.
TEST_F(StudioPaneUi, RowTitlesAreMeasuredAgainAfterARenameAndAtEveryWidth) {
  makePane();
  NotebookStudioArtifact a = artifact("t", "report", false, 60);
  a.title = QStringLiteral("内科学 · 心力衰竭的病因、机制、临床表现与诊断治疗要点 报告");
  activate({a, artifact("s", "quiz", false, 60)});
  // The reference is a new label with the same text and font, so it can't carry a height
  // remembered from before.
  const auto freshHeight = [](const QLabel* title, int width) {
    QLabel fresh(title->text());
    fresh.setWordWrap(true);
    fresh.setFont(title->font());
    return fresh.heightForWidth(width);
  };
  const auto expectMeasured = [&](const char* step) {
    // Lets the layout apply the last resize or rename; until then the title still has its old
    // width and height.
    QCoreApplication::processEvents();
    for (int i = 0; i < pane->rowCount(); ++i) {
      const QLabel* title = pane->row(i)->title();
      EXPECT_EQ(title->heightForWidth(title->width()), freshHeight(title, title->width())) << step << " row " << i;
      // The layout may give a title more room than it needs, but less would cut off its last line.
      EXPECT_GE(title->height(), freshHeight(title, title->width())) << step << " row " << i;
    }
  };
  // Narrow, wide and back: the long title wraps to more lines when the pane is narrower.
  const int widths[] = {320, 220, 320, 180, 420, 220};
  int narrowLines = 0, wideLines = 0;
  for (const int w : widths) {
    host->resize(w, 760);
    expectMeasured(qPrintable(QStringLiteral("width %1").arg(w)));
    const QLabel* title = pane->row(0)->title();
    // Height divided by line spacing gives the number of lines, enough to compare 180 with 420.
    const int lines = title->heightForWidth(title->width()) / title->fontMetrics().lineSpacing();
    if (w == 180) narrowLines = lines;
    if (w == 420) wideLines = lines;
  }
  EXPECT_GT(narrowLines, wideLines);

  // The artifact renamed in the store: its row shows and measures the new title.
  host->resize(220, 760);
  QCoreApplication::processEvents();
  const int longHeight = pane->row(0)->title()->height();
  // The rename is made on a copy of the list and reaches the pane through the chat. The row's text
  // is compared straight after setSpaces(), so the update has to happen within that call.
  std::vector<Notebook> list = store->notebooks;
  list.front().artifacts.front().title = QStringLiteral("短名");
  chat->setSpaces(list, QStringLiteral("nb1"));
  EXPECT_EQ(pane->row(0)->title()->text(), QStringLiteral("短名"));
  expectMeasured("renamed");
  EXPECT_LT(pane->row(0)->title()->height(), longHeight);

  // A title whose text or font changes in place is measured again, at a width asked before.
  QLabel* title = pane->row(1)->title();
  const int width = title->width();
  const int before = title->heightForWidth(width);
  title->setText(a.title + a.title);
  EXPECT_EQ(title->heightForWidth(width), freshHeight(title, width));
  EXPECT_GT(title->heightForWidth(width), before);
  QFont larger = title->font();
  larger.setPixelSize(24);
  title->setFont(larger);
  EXPECT_EQ(title->heightForWidth(width), freshHeight(title, width));
}

// A title answers every size question as a fresh word-wrapped label of its text and font:
// its size hints and its height at widths asked in any order, for texts of every kind (one
// line, many lines, a long unbroken word, breaks and tabs, an emoji, one that reads as markup,
// none), and again after its text, font or margins changed in place.
TEST_F(StudioPaneUi, RowTitlesSizeAsAFreshLabelAtEveryWidth) {
  makePane();
  const QString titles[] = {
      QStringLiteral("短名"),
      QStringLiteral("内科学 · 心力衰竭的病因、机制、临床表现与诊断治疗要点以及常见并发症的处理原则 报告"),
      QStringLiteral("Pathophysiology-of-heart-failure-with-preserved-ejection-fraction report"),
      QStringLiteral("第一行\n第二行\t带制表符 report"),
      QStringLiteral("📈 信息图 · 心肌梗死 infographic"),
      QStringLiteral("<b>粗体</b> 标题"),
      QString(),
  };
  std::vector<NotebookStudioArtifact> list;
  for (int i = 0; i < static_cast<int>(std::size(titles)); ++i) {
    // Only row 1 is unread, so titles are measured both with and without a visible dot in their
    // row.
    NotebookStudioArtifact a = artifact(QStringLiteral("t%1").arg(i), "report", i == 1, 60);
    a.title = titles[i];
    list.push_back(a);
  }
  activate(list);
  // Covers no width, one pixel, the largest widget size and common values. 240 and 120 are asked
  // twice, with others in between, so a remembered answer is compared as well as a first one.
  const int widths[] = {240, 0, 1, 37, 120, 201, 215, 240, 500, QWIDGETSIZE_MAX, 120};
  const auto expectLikeFresh = [&](QLabel* title, const QString& step) {
    QLabel fresh(title->text());
    fresh.setWordWrap(true);
    fresh.setFont(title->font());
    // Margins and indent are part of a label's size, so the reference copies them too; without
    // this the last step below would compare unlike labels.
    fresh.setContentsMargins(title->contentsMargins());
    fresh.setIndent(title->indent());
    fresh.setMargin(title->margin());
    EXPECT_EQ(title->sizeHint(), fresh.sizeHint()) << qPrintable(step);
    EXPECT_EQ(title->minimumSizeHint(), fresh.minimumSizeHint()) << qPrintable(step);
    for (const int w : widths) EXPECT_EQ(title->heightForWidth(w), fresh.heightForWidth(w)) << qPrintable(step) << " at " << w;
  };
  ASSERT_EQ(pane->rowCount(), static_cast<int>(std::size(titles)));
  for (int i = 0; i < pane->rowCount(); ++i) expectLikeFresh(pane->row(i)->title(), QStringLiteral("row %1").arg(i));

  // Changed in place after it was measured: each change is measured again.
  QLabel* title = pane->row(1)->title();
  // Row 1 holds the long title. Its height at 120 is the mark for the next steps: the short text
  // must be lower, and the same long text in a larger font must be higher.
  const int wideHeight = title->heightForWidth(120);
  title->setText(titles[0]);
  expectLikeFresh(title, QStringLiteral("shorter text"));
  EXPECT_LT(title->heightForWidth(120), wideHeight);
  // The long text is put back first so that only the font differs from the height taken above.
  title->setText(titles[1]);
  QFont larger = title->font();
  larger.setPixelSize(22);
  title->setFont(larger);
  expectLikeFresh(title, QStringLiteral("larger font"));
  EXPECT_GT(title->heightForWidth(120), wideHeight);
  title->setMargin(3);
  title->setContentsMargins(2, 1, 5, 4);
  title->setIndent(6);
  expectLikeFresh(title, QStringLiteral("margins"));
}

TEST_F(StudioPaneUi, RemovingALinkTakesOnlyThatLink) {
  makePane();
  activate({artifact("a", "report", false, 1), artifact("b", "quiz", false, 1), artifact("c", "datatable", false, 1)});
  EXPECT_EQ(StudioArtifactRow::menuEntries().front().first, QStringLiteral("open"));
  pane->removeRow(QStringLiteral("b"));
  // The removal finishes later than the call, so the row count is awaited before the ids are
  // compared. Pane, store and heading must then agree on the two that are left.
  ASSERT_TRUE(waitUntil([this] { return pane->rowCount() == 2; }));
  EXPECT_EQ(rowIds(), QStringList({"a", "c"}));
  QStringList stored;
  for (const auto& a : store->find(QStringLiteral("nb1"))->artifacts) stored << a.id;
  EXPECT_EQ(stored, QStringList({"a", "c"}));
  EXPECT_EQ(pane->heading()->text(), QStringLiteral("🔗 内科学成果超链接 (2)"));
}

TEST_F(StudioPaneUi, ARunShowsItsBannerBlocksTheButtonsAndOpensItsArtifact) {
  makePane();
  activate({artifact("old", "report", false, 60)}, true);
  // Held consent stops the run at a known point, so the banner and the disabled buttons can be
  // checked without racing the generation.
  holdConsent = true;
  pane->kindButton(QStringLiteral("report"))->click();
  ASSERT_TRUE(waitUntil([this] { return pane->banner()->isVisible(); }));
  EXPECT_EQ(pane->banner()->text(), QStringLiteral("⏳ 正在生成 报告 并同步至「内科学」..."));
  for (const StudioKind& k : studioActionKinds()) EXPECT_FALSE(pane->kindButton(k.type)->isEnabled()) << k.type.toStdString();
  // tapKind() doesn't go through the disabled button, so this shows that the pane itself refuses a
  // second start while a run is going.
  pane->tapKind(QStringLiteral("flashcard"));
  EXPECT_EQ(cardStarts, 0);
  holdConsent = false;
  // The longer limit covers the whole generation. The opener is called at the end of a run, so
  // once it was recorded the banner must be gone and the artifact stored.
  ASSERT_TRUE(waitUntil([this] { return !opened.isEmpty(); }, 15000)) << toasts.join(u'|').toStdString();
  EXPECT_FALSE(pane->banner()->isVisible());
  ASSERT_EQ(pane->rowCount(), 2);
  // The new artifact went in at the front, which moved "old" from row 0 to row 1.
  EXPECT_EQ(pane->row(1)->artifactId(), QStringLiteral("old"));
  const NotebookStudioArtifact made = store->find(QStringLiteral("nb1"))->artifacts.front();
  EXPECT_EQ(opened, QStringList({"viewer:" + made.id}));
  // Made up of the space, the source's title without its extension, and the kind.
  EXPECT_EQ(made.title, QStringLiteral("内科学 · 心力衰竭 报告"));
  // A finished run opens its artifact at once, and that counts as the first reading, so no dot
  // appears.
  EXPECT_FALSE(made.isUnread);
  EXPECT_FALSE(pane->row(0)->unreadDot()->isVisible());
  EXPECT_TRUE(pane->kindButton(QStringLiteral("report"))->isEnabled());
  EXPECT_TRUE(toasts.contains(QStringLiteral("✅ 已生成「内科学 · 心力衰竭 报告」并存入右下角超链接")));
}

TEST_F(StudioPaneUi, ClosingThePaneCancelsItsRun) {
  makePane();
  activate({}, true);
  holdConsent = true;
  pane->tapKind(QStringLiteral("presentation"));
  // The run has to be under way before the pane is deleted; otherwise there would be nothing to
  // cancel.
  ASSERT_TRUE(waitUntil([this] { return pane->runs().running(); }));
  delete pane;
  // Consent is granted only after the pane is gone. The 300 ms are many times the 10 ms poll, so a
  // run that was still alive would have time to go on and leave an artifact or an opening behind.
  holdConsent = false;
  QTest::qWait(300);
  EXPECT_TRUE(store->find(QStringLiteral("nb1"))->artifacts.empty());
  EXPECT_TRUE(opened.isEmpty());
}

TEST_F(StudioPaneUi, AReportOpensInTheGlassViewerOverTheWindow) {
  // No opener is recorded here, so opened stays empty and the viewer widget itself has to be
  // found.
  makePane(true);
  activate({artifact("r", "report", true, 5, QStringLiteral("# 心衰\n\n- 利尿"))});
  pane->openRow(QStringLiteral("r"));
  ArtifactViewer* viewer = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    // The search starts at the host's window because the viewer lies over the window and not
    // inside the pane.
    viewer = host->window()->findChild<ArtifactViewer*>();
    return viewer != nullptr;
  }));
  EXPECT_EQ(viewer->body()->content(), QStringLiteral("# 心衰\n\n- 利尿"));
  EXPECT_LE(viewer->width(), 680);
  viewer->copyButton()->click();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("# 心衰\n\n- 利尿"));
  EXPECT_TRUE(toasts.contains(QStringLiteral("已复制内容到剪贴板")));
  // Closing deletes the viewer, perhaps after the click has returned. The guarded pointer lets the
  // test wait for that without touching a dead object.
  QPointer<ArtifactViewer> alive(viewer);
  viewer->footerClose()->click();
  EXPECT_TRUE(waitUntil([&] { return alive.isNull(); }));
  EXPECT_FALSE(store->find(QStringLiteral("nb1"))->artifacts.front().isUnread);
}

TEST_F(StudioPaneUi, TheViewerShowsTheMarkdownAndCopiesIt) {
  int copied = 0, closed = 0;
  const auto a = artifact("t", "datatable", false, 1, QStringLiteral("| 病 | 药 |\n| --- | --- |\n| 心衰 | 利尿剂 |"));
  // Made directly on the stack, without a pane. The two callbacks are all it has to report with,
  // so copying and closing are counted through them.
  ArtifactViewer viewer(a, [&] { ++copied; }, [&] { ++closed; });
  EXPECT_EQ(viewer.title()->text(), a.title);
  EXPECT_EQ(viewer.body()->content(), a.content);
  EXPECT_TRUE(viewer.body()->isSelectable());
  EXPECT_EQ(viewer.copyButton()->toolTip(), QStringLiteral("复制全文"));
  viewer.copyButton()->click();
  // The clipboard gets the Markdown source, not the rendered text. It is shared by the whole
  // process, so this content differs from that of the test above and can't be a leftover.
  EXPECT_EQ(QApplication::clipboard()->text(), a.content);
  EXPECT_EQ(copied, 1);
  viewer.footerClose()->click();
  viewer.closeButton()->click();
  // The footer button and the corner button both end in the same callback, and the viewer leaves
  // the actual closing to its owner.
  EXPECT_EQ(closed, 2);
  EXPECT_EQ(viewer.footerClose()->text(), QStringLiteral("关闭"));
}

}  // namespace
}  // namespace hz::assistant::test
