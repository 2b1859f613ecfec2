// The learning tab's tools on a page, driven from the ribbon and the canvas: recitation
// covering and revealing topics, the pomodoro at a fixed clock with its capsule and dialog.
#include "kit/kit_test_host.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_route.h"
#include "mindmap/canvas/canvas_parts.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/chrome_ui/mind_map_ribbon.h"
#include "mindmap/editor_page/opened_page.h"
#include "mindmap/page_modules/map_learning_commands.h"
#include "mindmap/page_modules/map_annotation_cards.h"
#include "mindmap/page_modules/map_ribbon_part.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "mindmap/study/pomodoro.h"
#include "mindmap/study_ui/pomodoro_capsule.h"
#include "support/test_env.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

using namespace hz::mindmap;
using hz::test::waitUntil;

namespace {

// r 心脏: a 左心 (a1 左心房, folded), b 右心; a floating tree f 附注 (f1 注一).
const QString kLearningMap = QStringLiteral(
    R"({"rootNode":{"id":"r","text":"心脏","children":[)"
    R"({"id":"a","text":"左心","isExpanded":false,"children":[{"id":"a1","text":"左心房"}]},{"id":"b","text":"右心"}]},)"
    R"("floatingNodes":[{"id":"f","text":"附注","x":600,"y":400,"children":[{"id":"f1","text":"注一"}]}],"title":"心脏"})");

struct LearningPage {
  LearningPage() : host(false, QSize(1280, 760)), page(hz::mindmap::test::openMapPage(host, kLearningMap, false, &toasts)) {
    QWidget* tab = page->ribbonPart().ribbon()->tabWidget(QStringLiteral("学习"));
    QTest::mouseClick(tab, Qt::LeftButton, {}, tab->rect().center());
    QCoreApplication::processEvents();
    page->canvas()->setClock([this] { return nowUs; });
  }
  bool click(const QString& label) {
    hz::kit::RibbonToolbarButton* b = page->ribbonPart().ribbon()->button(label);
    if (!b || !b->isEnabledButton()) return false;
    QTest::mouseClick(b, Qt::LeftButton, {}, b->mainZone().center());
    QCoreApplication::processEvents();
    return true;
  }
  bool offered(const QString& label) { return page->ribbonPart().ribbon()->button(label) != nullptr; }
  void tapTopic(const QString& id) {
    MindMapCanvas* c = page->canvas();
    nowUs += 450'000;  // out of reach of the double tap
    const QRectF r = c->viewTransform().mapRect(*c->nodeSceneRect(id));
    QTest::mouseClick(c, Qt::LeftButton, {}, r.center().toPoint());
  }
  QSet<QString> revealed() { return page->canvas()->revealedIds(); }
  bool reciting() { return static_cast<const CanvasPaintSource*>(page->canvas())->isReciting(); }

  qint64 nowUs = 1'000'000'000;  // the canvas's gesture clock
  hz::kit::test::Host host;
  QStringList toasts;
  std::unique_ptr<RavelMindMapEditor> page;
};

TEST(EditorLearning, RecitationCoversAndReveals) {
  LearningPage s;
  const QByteArray before = s.page->currentText();
  EXPECT_FALSE(s.offered(QStringLiteral("全部重新遮挡")));
  ASSERT_TRUE(s.click(QStringLiteral("背诵自测")));
  EXPECT_TRUE(s.reciting());
  EXPECT_TRUE(s.toasts.contains(QStringLiteral("已开启背诵自测模式：考点已遮挡，点击节点卡片揭晓")));
  // The button reads as its way out, and the two recitation buttons are offered.
  EXPECT_TRUE(s.offered(QStringLiteral("退出背诵")));
  EXPECT_TRUE(s.offered(QStringLiteral("全部重新遮挡")));
  EXPECT_TRUE(s.offered(QStringLiteral("一键全部显现")));

  // A tap reveals a covered topic instead of selecting it; a second tap covers it again.
  s.tapTopic(QStringLiteral("b"));
  EXPECT_EQ(s.revealed(), QSet<QString>{QStringLiteral("b")});
  s.tapTopic(QStringLiteral("b"));
  EXPECT_TRUE(s.revealed().isEmpty());
  // The central topic is selected as usual.
  s.tapTopic(QStringLiteral("r"));
  EXPECT_TRUE(s.revealed().isEmpty());
  EXPECT_EQ(s.page->canvas()->primaryId(), QStringLiteral("r"));

  // Reveal all: main and floating trees, folded branches included.
  ASSERT_TRUE(s.click(QStringLiteral("一键全部显现")));
  EXPECT_EQ(s.revealed(), (QSet<QString>{"r", "a", "a1", "b", "f", "f1"}));
  // Then a tap covers that one topic again.
  s.tapTopic(QStringLiteral("b"));
  EXPECT_FALSE(s.revealed().contains(QStringLiteral("b")));
  ASSERT_TRUE(s.click(QStringLiteral("全部重新遮挡")));
  EXPECT_TRUE(s.revealed().isEmpty());

  // Off and on again covers every topic, those revealed before included.
  s.tapTopic(QStringLiteral("b"));
  ASSERT_TRUE(s.click(QStringLiteral("退出背诵")));
  EXPECT_FALSE(s.reciting());
  EXPECT_TRUE(s.toasts.contains(QStringLiteral("已退出背诵模式，恢复正常浏览编辑")));
  EXPECT_FALSE(s.offered(QStringLiteral("一键全部显现")));
  ASSERT_TRUE(s.click(QStringLiteral("背诵自测")));
  EXPECT_TRUE(s.revealed().isEmpty());
  // Covering and revealing never change the document.
  EXPECT_EQ(s.page->currentText(), before);
  EXPECT_FALSE(s.page->isModified());
}

// The recitation button stays under the pointer as recitation starts and ends: the row keeps
// the room of the buttons that come and go beside it.
TEST(EditorLearning, TheRecitationButtonStaysUnderThePointer) {
  LearningPage s;
  auto placeOf = [&](const QString& label) {
    hz::kit::RibbonToolbarButton* b = s.page->ribbonPart().ribbon()->button(label);
    return b ? QRect(b->mapTo(s.page->ribbonPart().ribbon(), QPoint(0, 0)), b->size()) : QRect();
  };
  const QRect off = placeOf(QStringLiteral("背诵自测"));
  const QRect lesson = placeOf(QStringLiteral("考点精讲"));
  ASSERT_FALSE(off.isNull());
  for (const char* label : {"背诵自测", "退出背诵", "背诵自测", "退出背诵"}) {
    SCOPED_TRACE(label);
    ASSERT_TRUE(s.click(QString::fromUtf8(label)));
    QCoreApplication::processEvents();
    const bool on = s.reciting();
    const QRect now = placeOf(on ? QStringLiteral("退出背诵") : QStringLiteral("背诵自测"));
    EXPECT_EQ(now.topLeft(), off.topLeft());
    EXPECT_EQ(placeOf(QStringLiteral("考点精讲")).topLeft(), lesson.topLeft());
    EXPECT_EQ(s.offered(QStringLiteral("一键全部显现")), on);
  }
}

// Recitation covers a topic's study cards with the topic; a tap on a covered card reveals the
// topic and its cards instead of opening the card.
TEST(EditorLearning, RecitationCoversTheStudyCardsOfACoveredTopic) {
  const QString map = QStringLiteral(
      R"({"rootNode":{"id":"r","text":"心脏","children":[{"id":"b","text":"右心","qeltAnnotations":)"
      R"([{"id":"v1","type":"vok","content":"三尖瓣 关闭不全 收缩期杂音 吸气时增强"}]}]},"title":"心脏"})");
  hz::kit::test::Host host(false, QSize(1280, 760));
  QStringList toasts;
  std::unique_ptr<RavelMindMapEditor> page = hz::mindmap::test::openMapPage(host, map, false, &toasts);
  MindMapCanvas* c = page->canvas();
  ASSERT_TRUE(waitUntil([&] { return c->annotationSceneRect(QStringLiteral("b"), QStringLiteral("v1")).has_value(); }, 3000));
  c->setRecitation(true, {});
  // The share of the card's pixels in the cover's colour.
  auto coveredShare = [&] {
    const QRect card = c->viewTransform().mapRect(*c->annotationSceneRect(QStringLiteral("b"), QStringLiteral("v1"))).toRect();
    const QImage shot = c->grab().toImage();
    const QRect inner = card.adjusted(3, 3, -3, -3) & shot.rect();
    int cover = 0;
    for (int y = inner.top(); y <= inner.bottom(); ++y)
      for (int x = inner.left(); x <= inner.right(); ++x) {
        const QColor px = shot.pixelColor(x, y);
        if (std::abs(px.red() - 0xF1) <= 3 && std::abs(px.green() - 0xF5) <= 3 && std::abs(px.blue() - 0xF9) <= 3) ++cover;
      }
    return inner.isEmpty() ? 0.0 : double(cover) / (inner.width() * inner.height());
  };
  EXPECT_GT(coveredShare(), 0.9);
  const QRect card = c->viewTransform().mapRect(*c->annotationSceneRect(QStringLiteral("b"), QStringLiteral("v1"))).toRect();
  QTest::mouseClick(c, Qt::LeftButton, {}, card.center());
  EXPECT_TRUE(c->revealedIds().contains(QStringLiteral("b")));
  EXPECT_TRUE(page->cards().editingAnnotationId().isEmpty());
  EXPECT_LT(coveredShare(), 0.5);
}

TEST(EditorLearning, PomodoroFromTheRibbonAndTheCapsule) {
  LearningPage s;
  Pomodoro& p = s.page->learning().pomodoro();
  PomodoroCapsule* capsule = s.page->learning().pomodoroCapsule();
  ASSERT_TRUE(capsule);
  EXPECT_FALSE(capsule->isVisible());

  ASSERT_TRUE(s.click(QStringLiteral("番茄专注")));
  EXPECT_TRUE(p.isActive());
  EXPECT_TRUE(capsule->isVisible());
  for (int i = 0; i < 600; ++i) p.tick();
  EXPECT_EQ(capsule->timeLabel()->text(), QStringLiteral("15:00"));
  hz::kit::RibbonToolbarButton* running = s.page->ribbonPart().ribbon()->button(QStringLiteral("专注中 15:00"));
  ASSERT_TRUE(running);
  EXPECT_EQ(running->spec().tooltip, QStringLiteral("点击管理番茄钟"));
  EXPECT_TRUE(running->spec().isSelected);

  // A second press of the ribbon button pauses; the capsule says how to resume.
  ASSERT_TRUE(s.click(QStringLiteral("专注中 15:00")));
  EXPECT_TRUE(p.isPaused());
  EXPECT_EQ(capsule->pauseButton()->toolTip(), QStringLiteral("继续计时"));
  for (int i = 0; i < 60; ++i) p.tick();
  EXPECT_EQ(capsule->timeLabel()->text(), QStringLiteral("15:00"));
  // The capsule's reset runs again from 25:00, unpaused.
  QTest::mouseClick(capsule->resetButton(), Qt::LeftButton);
  EXPECT_FALSE(p.isPaused());
  EXPECT_EQ(capsule->timeLabel()->text(), QStringLiteral("25:00"));
  EXPECT_EQ(capsule->pauseButton()->toolTip(), QStringLiteral("暂停计时"));
  // Stop hides the capsule without the completion dialog.
  QTest::mouseClick(capsule->stopButton(), Qt::LeftButton);
  EXPECT_FALSE(p.isActive());
  EXPECT_FALSE(capsule->isVisible());
  EXPECT_TRUE(s.offered(QStringLiteral("番茄专注")));
  EXPECT_EQ(hz::kit::GlassRoute::topRoute(s.page.get()), nullptr);

  // A run to its end: the dialog on the 1501st second, closed by its button.
  ASSERT_TRUE(s.click(QStringLiteral("番茄专注")));
  for (int i = 0; i < 1500; ++i) p.tick();
  EXPECT_EQ(hz::kit::GlassRoute::topRoute(s.page.get()), nullptr);
  p.tick();
  EXPECT_FALSE(p.isActive());
  QPushButton* ok = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    auto* route = qobject_cast<hz::kit::GlassDialogRoute*>(hz::kit::GlassRoute::topRoute(s.page.get()));
    ok = route ? route->findChild<QPushButton*>(QStringLiteral("PomodoroDoneButton")) : nullptr;
    return ok != nullptr;
  }));
  EXPECT_EQ(ok->text(), QStringLiteral("好的，休息一下"));
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_TRUE(waitUntil([&] { return hz::kit::GlassRoute::topRoute(s.page.get()) == nullptr; }));
}

}  // namespace
