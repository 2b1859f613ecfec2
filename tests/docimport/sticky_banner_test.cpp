// The sticky import banner, driven offscreen over a manager with scripted steps.
#include "ai/core/import_progress.h"
#include "docimport/fake_import_steps.h"
#include "docimport/ui/sticky_banner.h"
#include "kit/kit_test_host.h"
#include "kit/ui/medical_disclaimer_banner.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

using namespace hz::docimport;
using hz::docimport::test::FakeImportSteps;
using hz::docimport::test::tree;
using hz::kit::test::Host;
using hz::test::waitUntil;

namespace {

const QString kTree = QStringLiteral(R"({"root_title":"心力衰竭","nodes":[{"title":"病因"}]})");

// Members are built in the order declared: steps comes first because the manager is made from it,
// and the host exists before the banner that gets it as parent. On the way out the host goes
// before the manager, which the banner refers to.
struct BannerFixture {
  explicit BannerFixture(QSize size = QSize(800, 600)) : host(false, size) {
    banner = new GlobalStickyNotificationBanner(
        manager, [this](const AiParsingTask& t) { opened << t.id; }, &host);
  }
  // Each task goes in as "ppt" with the same body text, whatever its extension; only the name and
  // the path made from it vary, a.pdf giving /docs/a.pdf.
  QString start(const QString& fileName) {
    return manager
        .startParsingTask(QStringLiteral("qwen-plus"), QStringLiteral("内科学"), QString(), fileName,
                          QStringLiteral("/docs/") + fileName, QStringLiteral("ppt"), QStringLiteral("正文"), std::nullopt)
        .id;
  }
  // A copy of the task as it is now, so call again to see a later status. The id must be one that
  // start returned, since the result is dereferenced directly.
  AiParsingTask get(const QString& id) const { return *manager.task(id); }
  void drag(QWidget* w, QPoint from, QPoint to) {
    // Both global points are worked out before the first event: the widget can move during the
    // drag, and mapToGlobal would then give a shifted end point.
    const QPointF g0 = w->mapToGlobal(QPointF(from));
    const QPointF g1 = w->mapToGlobal(QPointF(to));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(from), g0, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), g1, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    // In Qt the buttons state of a release leaves out the button just let go, hence NoButton here,
    // while the move above still carries LeftButton.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(to), g1, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
  }

  std::shared_ptr<FakeImportSteps> steps = std::make_shared<FakeImportSteps>();
  AiParsingTaskManager manager{steps};
  Host host;
  GlobalStickyNotificationBanner* banner = nullptr;
  QStringList opened;
};

}  // namespace

TEST(StickyBannerTest, RunningImportsShowTheNewestWithTheCountOfTheOthers) {
  BannerFixture f;
  EXPECT_EQ(f.banner->form(), GlobalStickyNotificationBanner::Form::none);
  EXPECT_FALSE(f.banner->isVisible()) << "nothing to report, nothing shown";
  f.steps->buildGate.closed = true;
  f.start(QStringLiteral("a.pdf"));
  f.start(QStringLiteral("b.pdf"));
  const QString newest = f.start(QStringLiteral("c.pptx"));
  // The shut gate keeps all three builds pending, so the title below has 3 - 1 = 2 others to
  // count.
  ASSERT_TRUE(waitUntil([&] { return f.steps->buildRequests.size() == 3; }));
  EXPECT_TRUE(f.banner->isVisible());
  EXPECT_EQ(f.banner->form(), GlobalStickyNotificationBanner::Form::progress);
  EXPECT_EQ(f.banner->shownTaskId(), newest);
  EXPECT_EQ(f.banner->title()->text(), QStringLiteral("后台解析「c.pptx」（另有 2 个）"));
  EXPECT_FALSE(f.banner->closeButton()->isVisible());

  // Nearly done: a running import never shows 100; the step label in the PPT wording.
  hz::ai::ImportProgress* progress = f.get(newest).importProgress;
  progress->enter(hz::ai::ImportPhase::Convert, std::chrono::seconds(2), QStringLiteral("正在核对课本骨架…"));
  progress->report(std::nullopt, 0.99);
  // Above 0.999 plain rounding would print 100%, so this makes sure that the 99% below shows the
  // cap at work.
  ASSERT_GT(f.get(newest).progress, 0.999);
  EXPECT_EQ(f.banner->percent()->text(), QStringLiteral("99%"));
  EXPECT_EQ(f.banner->detail()->text(), QStringLiteral("正在核对PPT结构…"));
  // The bar aims at the task's own progress; the cap at 99 applies to the text.
  EXPECT_NEAR(f.banner->bar()->target(), f.get(newest).progress, 1e-9);
  EXPECT_TRUE(waitUntil([&] { return f.banner->bar()->shown() > 0.99; }, 2000)) << "the bar eases to the value";

  // A click on a running import does nothing.
  QTest::mouseClick(f.banner->card(), Qt::LeftButton, {}, QPoint(40, 10));
  EXPECT_TRUE(f.opened.isEmpty());
  // The held builds look at the queue only after passing the gate, so their trees can be scripted
  // this late, one for each of the three.
  f.steps->buildGate.closed = false;
  f.steps->builds = {tree(kTree), tree(kTree), tree(kTree)};
}

TEST(StickyBannerTest, AFinishedImportIsShownUntilOpenedThenTheRunningOne) {
  BannerFixture f;
  f.steps->builds = {tree(kTree)};
  const QString done = f.start(QStringLiteral("心衰.pdf"));
  ASSERT_TRUE(waitUntil([&] { return f.get(done).status == AiParsingStatus::completed; }));
  f.steps->buildGate.closed = true;
  const QString running = f.start(QStringLiteral("肺炎.pdf"));
  // Two requests in all, the first from the import already finished. The held one is newer, yet
  // the finished one keeps the banner until it is viewed.
  ASSERT_TRUE(waitUntil([&] { return f.steps->buildRequests.size() == 2; }));

  EXPECT_EQ(f.banner->form(), GlobalStickyNotificationBanner::Form::finished);
  EXPECT_EQ(f.banner->shownTaskId(), done);
  EXPECT_EQ(f.banner->title()->text(), QStringLiteral("「心衰.pdf」已解析完成"));
  EXPECT_EQ(f.banner->detail()->text(), QStringLiteral("知识树与记忆锚点已构建完毕，点击查看思维导图"));
  EXPECT_TRUE(f.banner->viewPill()->isVisible());
  // Read once, so that both bounds are checked against the same moment of the pulse.
  const double s0 = f.banner->pulseScale();
  EXPECT_GE(s0, 0.95);
  EXPECT_LE(s0, 1.05);

  QTest::mouseClick(f.banner->card(), Qt::LeftButton, {}, QPoint(60, 12));
  EXPECT_EQ(f.opened, QStringList{done});
  EXPECT_TRUE(f.get(done).isViewed);
  EXPECT_EQ(f.banner->form(), GlobalStickyNotificationBanner::Form::progress);
  EXPECT_EQ(f.banner->shownTaskId(), running);
  // Once viewed, the finished import is not counted either: with a single import running the title
  // carries no count of others.
  EXPECT_EQ(f.banner->title()->text(), QStringLiteral("后台解析「肺炎.pdf」"));
  f.steps->builds = {tree(kTree)};
  f.steps->buildGate.closed = false;
}

TEST(StickyBannerTest, AFailedImportShowsItsErrorUntilClosed) {
  struct Case {
    QString error;
    QString shown;
  };
  // The second case throws an error without text, for which the banner has to put up a general
  // message.
  const Case cases[] = {
      {QStringLiteral("服务繁忙"), QStringLiteral("服务繁忙")},
      {QString(), QStringLiteral("服务暂时繁忙或网络波动，请稍后重试")},
  };
  for (const Case& c : cases) {
    BannerFixture f;
    // Up to three buildTree calls fail with the case's text; a fourth would find the queue empty
    // and throw "no build scripted", which would not match c.shown.
    f.steps->builds = {c.error, c.error, c.error};
    const QString id = f.start(QStringLiteral("坏文件.pdf"));
    ASSERT_TRUE(waitUntil([&] { return f.get(id).status == AiParsingStatus::failed; }));
    EXPECT_EQ(f.banner->form(), GlobalStickyNotificationBanner::Form::failed);
    EXPECT_EQ(f.banner->title()->text(), QStringLiteral("「坏文件.pdf」解析未完成"));
    EXPECT_EQ(f.banner->detail()->text(), c.shown);
    ASSERT_TRUE(f.banner->closeButton()->isVisible());
    EXPECT_EQ(f.banner->closeButton()->text(), QStringLiteral("关闭"));
    QTest::mouseClick(f.banner->card(), Qt::LeftButton, {}, QPoint(60, 12));
    EXPECT_TRUE(f.opened.isEmpty()) << "a failure opens nothing";
    // Closing marks the only task as viewed, so nothing is left to report and the banner hides.
    QTest::mouseClick(f.banner->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(f.get(id).isViewed);
    EXPECT_EQ(f.banner->form(), GlobalStickyNotificationBanner::Form::none);
    EXPECT_FALSE(f.banner->isVisible());
  }
}

TEST(StickyBannerTest, PlacementClampsToTheWindowAndTheHandleMovesIt) {
  {
    // A 320 wide banner centred in 300 would start at (300 - 320) / 2 = -10; it is expected at 8,
    // keeping its width and running past the right edge.
    BannerFixture f(QSize(300, 600));
    f.steps->buildGate.closed = true;
    f.start(QStringLiteral("a.pdf"));
    ASSERT_TRUE(f.banner->isVisible());
    EXPECT_EQ(f.banner->width(), 320);
    EXPECT_EQ(f.banner->x(), 8);
    EXPECT_EQ(f.banner->y(), 10);
    f.steps->buildGate.closed = false;
    f.steps->builds = {tree(kTree)};
  }
  BannerFixture f(QSize(900, 600));
  f.steps->buildGate.closed = true;
  f.start(QStringLiteral("a.pdf"));
  ASSERT_TRUE(f.banner->isVisible());
  EXPECT_EQ(f.banner->width(), 580);
  // Centred: (900 - 580) / 2 = 160.
  EXPECT_EQ(f.banner->x(), 160);
  QWidget* handle = f.banner->handle();
  EXPECT_EQ(handle->cursor().shape(), Qt::OpenHandCursor);
  // QRect::right() is x + width - 1, so one more is taken off to get the true distance between
  // handle and card.
  EXPECT_EQ(f.banner->card()->x() - handle->geometry().right() - 1, GlobalStickyNotificationBanner::kGap);

  // Dragged far beyond the right edge: stopped 8 from it; the drag's sum is kept.
  f.drag(handle, QPoint(10, 10), QPoint(1010, 30));
  EXPECT_FALSE(f.banner->isDragging());
  // The drag adds 1000 and 20 to the start at 160, 10. That asks for x = 1160, which is held at
  // 312, and y = 30, which fits. The stored offset below stays at 1160.
  EXPECT_EQ(f.banner->x(), 900 - 580 - 8);
  EXPECT_EQ(f.banner->y(), 30);
  ASSERT_TRUE(f.banner->customOffset().has_value());
  EXPECT_DOUBLE_EQ(f.banner->customOffset()->x(), 160 + 1000);
  // Dragged up past the top: held at 8.
  f.drag(handle, QPoint(10, 10), QPoint(10, -200));
  // The pointer goes up by 210 from y = 30, which would be -180 without the clamp.
  EXPECT_EQ(f.banner->y(), 8);

  QTest::mouseDClick(handle, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_FALSE(f.banner->customOffset().has_value());
  EXPECT_EQ(f.banner->x(), 160);
  EXPECT_EQ(f.banner->y(), 10);

  // The window narrows: the position follows.
  f.host.resize(500, 600);
  // 500 - 468 leaves 32, split into 16 on each side. The double click has dropped the custom
  // offset, so the banner is centred again at the new size.
  EXPECT_EQ(f.banner->width(), 468);
  EXPECT_EQ(f.banner->x(), 16);
  f.steps->buildGate.closed = false;
  f.steps->builds = {tree(kTree)};
}

TEST(StickyBannerTest, LongTitlesTakeTwoLinesAndEndWithAnEllipsis) {
  BannerFixture f(QSize(360, 600));
  f.steps->buildGate.closed = true;
  // 120 full-width characters are far more than two lines hold in a 360 wide window, so the text
  // has to be cut, and the last line must end in U+2026.
  f.start(QString(120, QChar(0x75C5)) + QStringLiteral(".pdf"));
  ASSERT_TRUE(f.banner->isVisible());
  const QStringList lines = f.banner->title()->shownLines();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
  f.steps->buildGate.closed = false;
  f.steps->builds = {tree(kTree)};
}

TEST(MedicalDisclaimerBannerTest, AmberStripInsideItsMarginInBothThemes) {
  Host light(false, QSize(400, 200));
  auto* strip = new hz::kit::MedicalDisclaimerBanner(hz::kit::MedicalDisclaimerBanner::learningText(),
                                                     QMargins(12, 8, 12, 8), &light);
  // The height follows from the width because the text wraps, so it is asked for at the same 400
  // that the strip is given.
  strip->setGeometry(0, 0, 400, strip->heightForWidth(400));
  strip->show();
  EXPECT_EQ(strip->fillColor(), QColor::fromRgba(0xFFFFFBEB));
  EXPECT_EQ(strip->borderColor(), QColor::fromRgba(0xFFFDE68A));
  EXPECT_EQ(strip->iconColor(), QColor::fromRgba(0xFFB45309));
  EXPECT_EQ(strip->textColor(), QColor::fromRgba(0xFF92400E));
  // The margins take 12 + 12 from the width, 400 - 24 = 376, and 8 + 8 from the height.
  EXPECT_EQ(strip->stripRect(), QRect(12, 8, 376, strip->height() - 16));
  // The long text wraps: a narrower strip is taller.
  EXPECT_GT(strip->heightForWidth(200), strip->heightForWidth(400));
  // The sample at x = 14 lies 2 pixels inside the left margin of 12. The light fill is opaque, so
  // the pixel must equal the fill colour exactly.
  const QImage shot = strip->grab().toImage();
  EXPECT_EQ(shot.pixelColor(14, strip->height() / 2).rgb(), QColor::fromRgba(0xFFFFFBEB).rgb())
      << "the fill starts inside the margin";

  Host dark(true, QSize(400, 200));
  // On the stack with a parent, so it must be declared after dark: it is then destroyed first and
  // leaves its parent's child list, before dark would delete its remaining children.
  hz::kit::MedicalDisclaimerBanner night(hz::kit::MedicalDisclaimerBanner::imageRecognitionText(), {}, &dark);
  EXPECT_NE(night.textColor(), QColor::fromRgba(0xFF92400E));
  EXPECT_LT(night.fillColor().alpha(), 255) << "a translucent amber fill in the dark theme";
}
