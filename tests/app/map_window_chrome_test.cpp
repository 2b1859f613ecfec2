// The mind-map window composed as the application composes it, with its editor page: the
// docked panel's save-as page on a narrow window, and the chrome around the canvas.
#include "composed_window.h"
#include "map_window.h"

#include "base/json.h"
#include "channel/method_channel.h"
#include "engine/ui/root_application.h"
#include "mindmap/chrome_ui/compact_dock.h"
#include "editing/ui/save_status_chip.h"
#include "media/audio/audio_player.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/page_modules/map_canvas_overlays.h"
#include "mindmap/page_modules/map_compact_part.h"
#include "mindmap/page_modules/map_frame_part.h"
#include "mindmap/page_modules/map_style_side.h"
#include "mindmap/page_modules/mind_map_editor_toolbar.h"
#include "mindmap/widgets/mind_map_selection_toolbar.h"
#include "platform/preference_store.h"
#include "kit/ui/ribbon_toolbar_button.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "mindmap/host/mind_map_save_panel.h"

#include <QAbstractButton>
#include <QCborMap>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using hz::test::MapWindow;
using hz::test::waitUntil;

namespace {

const char* const kAnnotatedMap =
    R"({"rootNode":{"id":"r","text":"心力衰竭","qeltAnnotations":[{"id":"a1","type":"vok","content":"联想"}],)"
    R"("children":[{"id":"c","text":"利尿剂","qeltAnnotations":[{"id":"a2","type":"tesk","content":"要点"}],)"
    R"("children":[{"id":"g","text":"呋塞米"}]}]},)"
    R"("floatingNodes":[{"id":"f","text":"浮动主题","qeltAnnotations":[{"id":"a3","type":"kivrel","content":"发散"}]}]})";


}  // namespace

// The docked panel's 另存为 leads to its save-as page; choosing the structure alone writes
// every topic of the root's tree without its study annotations, floating topics with theirs.
TEST(MapWindowChrome, TheDockedPanelsSaveAsPageWritesTheStructureAlone) {
  hz::test::ClosedBackend backend;
  hz::test::ComposedProcess process;
  MapWindow window(*process.process, QString::fromUtf8(kAnnotatedMap));
  const QString path = process.dir.filePath(QStringLiteral("心力衰竭.qmind"));
  // The host's save panel answers with the file the user chose.
  hz::channel::MethodChannel(window.w.host(), hz::mindmap::kDesktopSavePanelChannel)
      .setMethodCallHandler([path](const hz::channel::MethodCall&, hz::channel::MethodReply reply) {
        reply(hz::channel::MethodResult::success(
            QCborMap{{QStringLiteral("path"), path}, {QStringLiteral("format"), QStringLiteral("qmind")}}));
      });
  ASSERT_TRUE(window.open(QSize(520, 820)));
  hz::mindmap::MindMapCompactChrome* dock = window.editor->compact().chrome();
  ASSERT_NE(dock, nullptr);
  ASSERT_TRUE(waitUntil([&] { return dock->isVisible(); })) << "a narrow window has the docked panel";

  ASSERT_NE(dock->toolbarButton(QStringLiteral("布局")), nullptr);
  dock->toolbarButton(QStringLiteral("布局"))->click();
  ASSERT_NE(dock->panelTabButton(QStringLiteral("文件")), nullptr);
  dock->panelTabButton(QStringLiteral("文件"))->click();
  ASSERT_NE(dock->panelButton(QStringLiteral("另存为")), nullptr);
  dock->panelButton(QStringLiteral("另存为"))->click();
  ASSERT_EQ(dock->saveAsOptions().size(), 2);
  auto* save = dock->panel()->findChild<QAbstractButton*>(QStringLiteral("CompactSaveAsButton"));
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(save->text(), QStringLiteral("另存为完整工程 (.qmind)")) << "all study content is kept unless chosen otherwise";
  EXPECT_EQ(dock->saveAsOptions()[0]->accessibleName(), QStringLiteral("包含所有智能学习内容（推荐）"));
  dock->saveAsOptions()[1]->click();
  ASSERT_TRUE(waitUntil([&] {
    auto* b = dock->panel()->findChild<QAbstractButton*>(QStringLiteral("CompactSaveAsButton"));
    return b && b->isVisible() && b->text() == QStringLiteral("另存为纯导图工程 (.qmind)");
  }));
  dock->panel()->findChild<QAbstractButton*>(QStringLiteral("CompactSaveAsButton"))->click();
  ASSERT_TRUE(waitUntil([&] { return QFile::exists(path); }, 10000));
  ASSERT_TRUE(waitUntil([&] { return window.w.toasts.contains(QStringLiteral("已成功存储: 心力衰竭.qmind")); }))
      << window.w.toasts.join(QStringLiteral(" | ")).toStdString();

  QFile written(path);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  const hz::base::Json file = hz::base::Json::parse(written.readAll().toStdString());
  const hz::base::Json& map = file["mindMap"];
  EXPECT_EQ(map["rootNode"]["qeltAnnotations"], hz::base::Json::array());
  EXPECT_EQ(map["rootNode"]["children"][0]["qeltAnnotations"], hz::base::Json::array());
  EXPECT_EQ(map["rootNode"]["children"][0]["children"][0]["qeltAnnotations"], hz::base::Json::array());
  EXPECT_EQ(map["rootNode"]["children"][0]["children"][0]["text"], "呋塞米");
  ASSERT_EQ(map["floatingNodes"][0]["qeltAnnotations"].size(), 1u) << "floating topics keep their annotations";
  EXPECT_EQ(map["floatingNodes"][0]["qeltAnnotations"][0]["content"], "发散");
  // The map itself keeps everything.
  EXPECT_EQ(window.editor->document().rootNode.qeltAnnotations.size(), 1u);

  // The page's back link leads to the file tab's sections again.
  QAbstractButton* back = nullptr;
  for (auto* b : dock->panel()->findChildren<QAbstractButton*>())
    if (b->accessibleName() == QStringLiteral("返回") && b->isVisible()) back = b;
  ASSERT_NE(back, nullptr);
  back->click();
  ASSERT_TRUE(waitUntil([&] { return dock->saveAsOptions().isEmpty() && dock->panelButton(QStringLiteral("另存为")); }));
}

// The action pill stands 6 above its topic as a 180 × 28 bar centred on the topic's top edge,
// below the topic where that leaves less than 10 at the top, and 8 inside either side edge.
TEST(MapWindowChrome, TheActionPillIsPlacedAtItsTopicAsItsGeometrySays) {
  hz::test::ClosedBackend backend;
  hz::test::ComposedProcess process;
  ASSERT_TRUE(process.process->preferences().setBool(QStringLiteral("mind_map_show_action_pill"), true));
  MapWindow window(*process.process, QString::fromUtf8(kAnnotatedMap));
  ASSERT_TRUE(window.open(QSize(1100, 800)));
  hz::mindmap::MindMapCanvas* canvas = window.editor->canvas();
  canvas->selectSingleNode(QStringLiteral("c"));
  hz::mindmap::MindMapSelectionToolbar* pill = window.editor->overlays().actionPill();
  ASSERT_TRUE(waitUntil([&] { return pill && pill->isVisible(); }));
  EXPECT_EQ(pill->height(), 28);
  const auto card = canvas->nodeSceneRect(QStringLiteral("c"));
  ASSERT_TRUE(card.has_value());
  // The view is moved so that the middle of the topic's top edge shows where each case wants.
  const double w = canvas->width();
  const struct {
    const char* name;
    QPointF topEdge;   // the middle of the topic's top edge on the canvas
    QPoint expected;   // the pill's place
  } cases[] = {
      {"above, centred", QPointF(400, 300), QPoint(400 - 90, 300 - 28 - 6)},
      {"too near the top: below", QPointF(400, 20), QPoint(400 - 90, qRound(20 + card->height() + 6))},
      {"near the left edge", QPointF(40, 300), QPoint(8, 300 - 34)},
      {"near the right edge", QPointF(w - 30, 300), QPoint(qRound(w - 188), 300 - 34)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QPointF move = c.topEdge - canvas->viewTransform().map(QPointF(card->center().x(), card->top()));
    canvas->setViewTransform(canvas->viewTransform().translated(move));
    ASSERT_TRUE(waitUntil([&] { return pill->isVisible() && pill->pos() == c.expected; }))
        << pill->x() << "," << pill->y() << " instead of " << c.expected.x() << "," << c.expected.y();
  }
}

// With nothing selected the colours, the format painter and numbering are not offered; the
// shapes, connectors and style presets, which style the whole map then, and the property pane,
// which says to select a topic, still are.
TEST(MapWindowChrome, TheStyleRowOffersWhatNeedsATopicOnlyWithOne) {
  hz::test::ClosedBackend backend;
  hz::test::ComposedProcess process;
  MapWindow window(*process.process, QString::fromUtf8(kAnnotatedMap));
  ASSERT_TRUE(window.open(QSize(1200, 800)));
  hz::mindmap::MindMapEditorToolbar* row = window.editor->styleSide().styleToolbar();
  ASSERT_NE(row, nullptr);
  const QStringList needTopic = {QStringLiteral("颜色"), QStringLiteral("格式刷"), QStringLiteral("编号")};
  const QStringList always = {QStringLiteral("形状"), QStringLiteral("连线"), QStringLiteral("风格"), QStringLiteral("属性")};
  const auto enabled = [&](const QString& label) {
    hz::kit::RibbonToolbarButton* b = row->button(label);
    return b && b->isEnabledButton();
  };
  window.editor->selection().clear();
  for (const QString& label : needTopic) EXPECT_TRUE(waitUntil([&] { return !enabled(label); })) << label.toStdString();
  for (const QString& label : always) EXPECT_TRUE(enabled(label)) << label.toStdString();
  window.editor->canvas()->selectSingleNode(QStringLiteral("c"));
  for (const QString& label : needTopic + always) EXPECT_TRUE(waitUntil([&] { return enabled(label); })) << label.toStdString();
}

// The bar shows the title only where at least 150 are left for it: a page narrower than its
// wide window, whose bar has less room, shows none (and no row under the bar either).
TEST(MapWindowChrome, TheTitleShowsOnlyWhereTheBarLeavesItRoom) {
  hz::test::ClosedBackend backend;
  hz::test::ComposedProcess process;
  MapWindow window(*process.process, QString::fromUtf8(kAnnotatedMap));
  ASSERT_TRUE(window.open(QSize(760, 700)));
  hz::mindmap::MapFramePart& frame = window.editor->frame();
  ASSERT_TRUE(waitUntil([&] { return frame.titleLabel()->isVisible(); }));
  EXPECT_GE(frame.titleSpace(), hz::mindmap::MapFramePart::kTitleMinimumSpace);
  // The page keeps less of the window's width than the bar's buttons and 150 need.
  window.editor->setMaximumWidth(window.editor->width() - frame.titleSpace() + 140);
  ASSERT_TRUE(waitUntil([&] { return frame.titleSpace() < hz::mindmap::MapFramePart::kTitleMinimumSpace; }));
  EXPECT_TRUE(waitUntil([&] { return !frame.titleLabel()->isVisible(); }));
  EXPECT_FALSE(frame.statusChip()->isVisible());
  auto* narrowRow = window.editor->findChild<QWidget*>(QStringLiteral("EditorNarrowTitleRow"));
  ASSERT_NE(narrowRow, nullptr);
  EXPECT_FALSE(narrowRow->isVisible()) << "the window is wide: no row under the bar";
  window.editor->setMaximumWidth(QWIDGETSIZE_MAX);
  EXPECT_TRUE(waitUntil([&] { return frame.titleLabel()->isVisible(); }));
}

// The composed mind-map window's canvas plays voice memos through the window's one audio
// player, the one every other page plays through.
TEST(MapWindowChrome, VoiceMemosPlayThroughTheWindowsAudioPlayer) {
  hz::test::ClosedBackend backend;
  hz::test::ComposedProcess process;
  MapWindow window(*process.process, QString::fromUtf8(kAnnotatedMap));
  ASSERT_TRUE(window.open(QSize(1100, 800)));
  auto* audio = window.w.e().tryGet<hz::media::AudioPlayer>();
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(window.editor->canvas()->audioPlayer(), audio);
}
