// What the ribbon offers with a topic and without one: the table button's size picker and
// its AI choice, 概要 telling how to choose topics, the painter and numbering waiting for a
// topic, captions that follow the map, and 语音朗读 reading the topic through the speech
// service (scripted here).
#include "engine/command_registry.h"
#include "mindmap/page_modules/map_commands_module.h"
#include "kit/kit_test_host.h"
#include "kit/ui/glass_route.h"
#include "mindmap/chrome_ui/mind_map_ribbon.h"
#include "mindmap/page_modules/map_style_side.h"
#include "mindmap/page_modules/mind_map_editor_toolbar.h"
#include "mindmap/editor_page/opened_page.h"
#include "mindmap/page_modules/map_annotation_cards.h"
#include "mindmap/page_modules/map_ribbon_part.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "mindmap/speech/topic_speech.h"
#include "mindmap/tables/annotation_table.h"
#include "kit/ui/context_menu.h"
#include "richtext/ui/table_grid_picker_dialog.h"
#include "support/test_env.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

using namespace hz::mindmap;
using hz::test::waitUntil;

namespace {

// r 心脏: a 左心 (a1 左心房), b <b>右心</b>, c 血管.
const QString kTopicsMap = QStringLiteral(
    R"({"rootNode":{"id":"r","text":"心脏","children":[)"
    R"({"id":"a","text":"左心","children":[{"id":"a1","text":"左心房"}]},)"
    R"({"id":"b","text":"<b>右心</b>"},{"id":"c","text":"血管"}]},"title":"心脏"})");

// A speech service that records what it was asked to read, or has no service behind it.
class ScriptedSpeech : public TopicSpeech {
 public:
  QString speak(const QString& text, std::function<void(const QString&)> failed) override {
    if (!available) return noSpeechServiceMessage();
    spoken << text;
    failLater = std::move(failed);
    return {};
  }
  void stop() override { ++stops; }
  bool available = true;
  QStringList spoken;
  int stops = 0;
  std::function<void(const QString&)> failLater;
};

struct TopicsPage {
  explicit TopicsPage(TopicSpeech* speech = nullptr)
      : host(false, QSize(1280, 760)),
        page(hz::mindmap::test::openMapPage(host, kTopicsMap, false, &toasts, {}, [speech](EditorPageServices& s) {
          s.speech = speech;
        })) {}
  MindMapRibbon& ribbon() { return *page->ribbonPart().ribbon(); }
  RavelNode& node(const char* id) { return *page->document().findNode(QString::fromLatin1(id)); }
  void select(const QString& id) {
    if (id.isEmpty()) page->canvas()->selection().clear();
    else page->canvas()->selectSingleNode(id);
    QCoreApplication::processEvents();
  }
  void openTab(const char* label) {
    QWidget* tab = ribbon().tabWidget(QString::fromUtf8(label));
    ASSERT_TRUE(tab) << label;
    QTest::mouseClick(tab, Qt::LeftButton, {}, tab->rect().center());
    QCoreApplication::processEvents();
  }
  bool enabled(const char* label) {
    hz::kit::RibbonToolbarButton* b = ribbon().button(QString::fromUtf8(label));
    return b && b->isEnabledButton();
  }
  bool click(const char* label) {
    hz::kit::RibbonToolbarButton* b = ribbon().button(QString::fromUtf8(label));
    if (!b || !b->isEnabledButton()) return false;
    QTest::mouseClick(b, Qt::LeftButton, {}, b->mainZone().center());
    QCoreApplication::processEvents();
    return true;
  }
  bool styleEnabled(const char* label) {
    hz::kit::RibbonToolbarButton* b = page->styleSide().styleToolbar()->button(QString::fromUtf8(label));
    return b && b->isEnabledButton();
  }
  QStringList enabledButtons() {
    QStringList out;
    for (hz::kit::RibbonToolbarButton* b : ribbon().buttons())
      if (b->isEnabledButton()) out << b->spec().label;
    return out;
  }
  hz::richtext::TableGridPickerDialog* picker() {
    hz::richtext::TableGridPickerDialog* found = nullptr;
    waitUntil([&] {
      QWidget* route = hz::kit::GlassRoute::topRoute(page.get());
      found = route ? route->findChild<hz::richtext::TableGridPickerDialog*>() : nullptr;
      return found != nullptr;
    });
    return found;
  }
  bool dialogsClosed() {
    return waitUntil([&] { return hz::kit::GlassRoute::topRoute(page.get()) == nullptr; });
  }
  int steps() { return page->state().undoCount(); }

  QStringList toasts;
  hz::kit::test::Host host;
  std::unique_ptr<RavelMindMapEditor> page;
};

}  // namespace

// 插入 → 表格 asks for the size: a picked block adds a table of that many rows and columns
// and opens it; a topic with a table opens that one; the AI choice hands the topic to the AI
// and adds nothing itself; without a topic the button is off.
TEST(EditorRibbonTopics, TheTableButtonPicksASizeOrLeavesTheTableToTheAi) {
  TopicsPage s;
  QStringList aiAskedFor;
  hz::engine::Command ai;
  ai.id = QStringLiteral("qelt_ai_generate_tesk");
  ai.enabled = [] { return true; };
  ai.run = [&] { aiAskedFor << s.page->commandsModule().target(); };
  s.page->commandsModule().scope().add(std::move(ai));
  s.openTab("插入");
  s.select({});
  EXPECT_FALSE(s.enabled("表格"));

  s.select(QStringLiteral("c"));
  const int steps = s.steps();
  ASSERT_TRUE(s.click("表格"));
  hz::richtext::TableGridPickerDialog* d = s.picker();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->title(), QStringLiteral("插入表格"));
  EXPECT_TRUE(s.node("c").qeltAnnotations.empty()) << "nothing is added before a size is picked";
  QTest::mouseClick(d->squares(), Qt::LeftButton, {}, d->squares()->squareCentre(2, 3));
  ASSERT_TRUE(waitUntil([&] { return s.page->canvas()->isEditingAnnotationTable(); }));
  ASSERT_EQ(s.node("c").qeltAnnotations.size(), 1u);
  const QeltAnnotation card = s.node("c").qeltAnnotations.front();
  EXPECT_EQ(card.type, QeltType::tesk);
  EXPECT_TRUE(card.content.isEmpty());
  const std::optional<AnnotationTable> table = AnnotationTable::parse(card);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->rowCount(), 2);
  EXPECT_EQ(table->columnCount(), 3);
  EXPECT_EQ(s.steps(), steps + 1);
  EXPECT_EQ(s.page->cards().editingAnnotationId(), card.id);

  // Asked again for a topic with a table, the button opens that table: no picker, no step.
  s.page->cards().finishEditingAnnotation();
  ASSERT_TRUE(waitUntil([&] { return !s.page->canvas()->isEditingAnnotationTable(); }));
  s.openTab("插入");
  s.select(QStringLiteral("c"));
  const int afterTable = s.steps();
  ASSERT_TRUE(s.click("表格"));
  ASSERT_TRUE(waitUntil([&] { return s.page->canvas()->isEditingAnnotationTable(); }));
  EXPECT_EQ(s.page->cards().editingAnnotationId(), card.id);
  EXPECT_EQ(s.node("c").qeltAnnotations.size(), 1u);
  EXPECT_EQ(s.steps(), afterTable);
  s.page->cards().finishEditingAnnotation();
  ASSERT_TRUE(waitUntil([&] { return !s.page->canvas()->isEditingAnnotationTable(); }));

  // The AI choice: the picker closes, the AI is asked for the topic's table, nothing is added.
  s.openTab("插入");
  s.select(QStringLiteral("a1"));
  const int beforeAi = s.steps();
  ASSERT_TRUE(s.click("表格"));
  d = s.picker();
  ASSERT_NE(d, nullptr);
  QTest::mouseClick(d->aiChip(), Qt::LeftButton);
  ASSERT_TRUE(s.dialogsClosed());
  EXPECT_EQ(aiAskedFor, QStringList{QStringLiteral("a1")});
  EXPECT_TRUE(s.node("a1").qeltAnnotations.empty());
  EXPECT_EQ(s.steps(), beforeAi);

  // A tap outside the picker adds nothing either.
  ASSERT_TRUE(s.click("表格"));
  ASSERT_NE(s.picker(), nullptr);
  hz::kit::GlassRoute::topRoute(s.page.get())->barrierTapped();
  ASSERT_TRUE(s.dialogsClosed());
  EXPECT_TRUE(s.node("a1").qeltAnnotations.empty());
  EXPECT_EQ(s.steps(), beforeAi);
}

// Without a topic 开始 keeps 概要, which says how to choose the topics, while the painter and
// numbering wait for a topic; with one they all act.
TEST(EditorRibbonTopics, WithoutATopicSummaryExplainsAndThePainterAndNumberingWait) {
  TopicsPage s;
  s.select({});
  const QByteArray before = s.page->currentText();
  EXPECT_EQ(s.enabledButtons(), (QStringList{QStringLiteral("AI 改写"), QStringLiteral("浮动主题"), QStringLiteral("概要")}));
  EXPECT_FALSE(s.styleEnabled("格式刷"));
  EXPECT_FALSE(s.styleEnabled("编号"));
  EXPECT_TRUE(s.styleEnabled("查找"));
  EXPECT_TRUE(s.styleEnabled("标签"));
  ASSERT_TRUE(s.click("概要"));
  EXPECT_EQ(s.toasts, QStringList{QStringLiteral("请先按住 Shift 多选或单选需要添加概要的主题")});
  EXPECT_EQ(s.page->currentText(), before);

  s.select(QStringLiteral("a"));
  EXPECT_TRUE(s.styleEnabled("格式刷"));
  EXPECT_TRUE(s.styleEnabled("编号"));
  ASSERT_TRUE(s.click("概要"));
  EXPECT_TRUE(waitUntil([&] { return s.page->document().summaries.size() == 1; }));
}

// The grid button and the canvas colour button name what the map has now.
TEST(EditorRibbonTopics, ViewCaptionsFollowTheMap) {
  TopicsPage s;
  s.openTab("视图");
  for (const char* next : {"细密方格", "宽松方格", "点阵网格", "背景:纯净"}) {
    SCOPED_TRACE(next);
    hz::kit::RibbonToolbarButton* grid = s.ribbon().buttons()[0];
    for (hz::kit::RibbonToolbarButton* b : s.ribbon().buttons())
      if (b->property("command").toString() == QStringLiteral("cycle_canvas_grid")) grid = b;
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->mainZone().center());
    EXPECT_TRUE(waitUntil([&] { return s.ribbon().button(QString::fromUtf8(next)) != nullptr; }));
  }
  ASSERT_TRUE(s.click("画布纯色"));
  hz::kit::ContextMenu* menu = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (menu = qobject_cast<hz::kit::ContextMenu*>(hz::kit::GlassRoute::topRoute(s.page.get()))) != nullptr; }));
  const QList<hz::kit::ContextMenuItem> tiles = menu->entriesAt(0);
  int basalt = -1;
  for (int i = 0; i < tiles.size(); ++i)
    if (tiles[i].label == QStringLiteral("玄武岩")) basalt = i;
  ASSERT_GE(basalt, 0);
  menu->tapEntry(0, basalt);
  EXPECT_TRUE(waitUntil([&] { return s.ribbon().button(QStringLiteral("自选背景")) != nullptr; }));
  EXPECT_EQ(s.ribbon().button(QStringLiteral("画布纯色")), nullptr);
  EXPECT_EQ(s.page->document().canvasCustomBgColor, std::optional<Argb>(0xFF1E293B));
}

// 语音朗读 reads the selected topic (else the central one) as plain text and says so; without
// a speech service it says that instead, and a failure while reading is told as well.
TEST(EditorRibbonTopics, ReadingATopicAloud) {
  struct Case {
    const char* name;
    const char* select;
    bool available;
    QStringList spoken;
    QString toast;
  };
  const Case cases[] = {
      {"the selected topic", "b", true, {QStringLiteral("右心")}, QStringLiteral("正在语音朗读考点：「<b>右心</b>」")},
      {"nothing selected: the central topic", "", true, {QStringLiteral("心脏")}, QStringLiteral("正在语音朗读考点：「心脏」")},
      {"no speech service", "a", false, {}, noSpeechServiceMessage()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedSpeech speech;
    speech.available = c.available;
    TopicsPage s(&speech);
    s.openTab("学习");
    s.select(QString::fromUtf8(c.select));
    ASSERT_TRUE(s.click("语音朗读"));
    EXPECT_EQ(speech.spoken, c.spoken);
    EXPECT_EQ(s.toasts, QStringList{c.toast});
    if (!speech.failLater) continue;
    speech.failLater(QStringLiteral("语音朗读失败：声音设备不可用"));
    EXPECT_EQ(s.toasts.back(), QStringLiteral("语音朗读失败：声音设备不可用"));
  }
  // A page without the service says there is none.
  TopicsPage bare;
  bare.openTab("学习");
  ASSERT_TRUE(bare.click("语音朗读"));
  EXPECT_EQ(bare.toasts, QStringList{noSpeechServiceMessage()});
}

// Screenshots of the table picker, 概要's answer without a topic, the narrow window's title
// row and 语音朗读 in light and dark, for looking at them: skipped unless HZ_SHOT_DIR is set.
// With HZ_SPEECH_SINK naming the file the speech service writes its sound to, the reading
// goes through the computer's own service and waits until sound reaches the file.
TEST(EditorRibbonTopicsShots, PickerSummaryNarrowRowAndReading) {
  const QString dir = qEnvironmentVariable("HZ_SHOT_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "HZ_SHOT_DIR not set";
  QDir().mkpath(dir);
  const QString sink = qEnvironmentVariable("HZ_SPEECH_SINK");
  SystemTopicSpeech system;
  ScriptedSpeech scripted;
  TopicSpeech* speech = sink.isEmpty() ? static_cast<TopicSpeech*>(&scripted) : &system;
  for (bool dark : {false, true}) {
    const QString theme = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
    hz::kit::test::Host host(dark, QSize(1280, 760));
    // The kit's own toasts, as a user sees them.
    auto page = hz::mindmap::test::openMapPage(host, kTopicsMap, false, nullptr, {}, [speech](EditorPageServices& s) {
      s.toast = nullptr;
      s.speech = speech;
    });
    auto shot = [&](const QString& name) {
      QTest::qWait(350);  // the dialog's and the toast's fade-in
      ASSERT_TRUE(host.grab().save(QDir(dir).filePath(name + theme + QStringLiteral(".png"))));
    };
    auto tab = [&](const char* label) {
      QWidget* t = page->ribbonPart().ribbon()->tabWidget(QString::fromUtf8(label));
      QTest::mouseClick(t, Qt::LeftButton, {}, t->rect().center());
    };
    auto click = [&](const char* label) {
      hz::kit::RibbonToolbarButton* b = page->ribbonPart().ribbon()->button(QString::fromUtf8(label));
      ASSERT_TRUE(b && b->isEnabledButton()) << label;
      QTest::mouseClick(b, Qt::LeftButton, {}, b->mainZone().center());
    };
    tab("插入");
    page->canvas()->selectSingleNode(QStringLiteral("c"));
    click("表格");
    hz::richtext::TableGridPickerDialog* d = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      QWidget* route = hz::kit::GlassRoute::topRoute(page.get());
      return (d = route ? route->findChild<hz::richtext::TableGridPickerDialog*>() : nullptr) != nullptr;
    }));
    QTest::mouseMove(d->squares(), d->squares()->squareCentre(3, 4));
    shot(QStringLiteral("table_picker"));
    hz::kit::GlassRoute::topRoute(page.get())->barrierTapped();
    ASSERT_TRUE(waitUntil([&] { return hz::kit::GlassRoute::topRoute(page.get()) == nullptr; }));

    tab("开始");
    page->canvas()->selection().clear();
    click("概要");
    shot(QStringLiteral("summary_without_topic"));

    tab("学习");
    page->canvas()->selectSingleNode(QStringLiteral("b"));
    const qint64 before = QFileInfo(sink).size();
    click("语音朗读");
    shot(QStringLiteral("reading_aloud"));
    if (!sink.isEmpty()) EXPECT_TRUE(waitUntil([&] { return QFileInfo(sink).size() > before; }, 20000)) << "no sound reached " << sink.toStdString();

    host.resize(560, 760);
    ASSERT_TRUE(waitUntil([&] { return host.width() < 600; })) << host.width() << " wide at least " << host.minimumWidth();
    shot(QStringLiteral("narrow_title_row"));
  }
}
