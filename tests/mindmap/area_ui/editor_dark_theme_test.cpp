// The editor page and the learning list in the dark theme, as the application builds them:
// made first, then placed in a dark window. Colours are read from what is painted; text must
// stand out from what lies under it by at least 4.5:1 (WCAG contrast).
#include "kit/kit_test_host.h"
#include "support/window_registry.h"
#include "kit/ui/app_toast.h"
#include "kit/ui/kit_paint.h"
#include "mindmap/area_ui/learning_notes_page.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/page_modules/map_frame_part.h"
#include "mindmap/page_modules/mind_map_editor_toolbar.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "kit/ui/ribbon_toolbar_button.h"
#include "scene/ui/zoom_bar.h"
#include "support/pixel_contrast.h"
#include "support/test_env.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace hz::mindmap;
using hz::test::waitUntil;

namespace {

const QString kMap = QStringLiteral(
    R"({"rootNode":{"id":"r","text":"心脏","children":[{"id":"a","text":"左心"},{"id":"b","text":"右心"}]},"title":"心脏"})");

using hz::test::background;
using hz::test::contrast;
using hz::test::inkOf;
using hz::test::inWindow;
using hz::test::luminance;

bool near(const QColor& a, QRgb b, int tolerance = 3) { return hz::test::nearColor(a, b, tolerance); }

// A tab's frame as the home frame paints it: the page background under the tab's page.
class Frame : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), hz::kit::pageBackground(this));
  }
};

bool toastShown(QWidget* window) {
  for (auto* card : window->findChildren<hz::kit::ToastCard*>())
    if (card->isVisible()) return true;
  return false;
}

// The editor on the sample map, made without a window (as the pages service makes it), then
// placed in `host` and shown.
std::unique_ptr<RavelMindMapEditor> placedEditor(hz::kit::test::Host& host) {
  auto* layout = new QVBoxLayout(&host);
  layout->setContentsMargins(0, 0, 0, 0);
  EditorPageServices services;
  services.commands = &hz::test::windowRegistryOf(host);
  services.close = [](QWidget*) {};
  hz::seams::MindMapEditorParams params;
  params.content = kMap;
  params.title = QStringLiteral("心脏");
  auto page = std::make_unique<RavelMindMapEditor>(std::move(params), std::move(services));
  layout->addWidget(page.get());
  page->show();
  return page;
}

void saveShot(const QImage& shot, const char* name) {
  if (const QByteArray dir = qgetenv("HZ_SHOTS_DIR"); !dir.isEmpty())
    shot.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name));
}

}  // namespace

// The canvas, its zoom bar and the style toolbar follow the dark window the page is put in,
// and again when the window turns light.
TEST(DarkEditor, CanvasZoomBarAndToolbarAreDarkWithReadableText) {
  hz::kit::test::Host host(true, QSize(1100, 720));
  auto page = placedEditor(host);
  QTest::qWait(300);
  // A toast would cover the zoom bar for a while.
  EXPECT_TRUE(waitUntil([&] { return !toastShown(&host); }, 6000));

  MindMapCanvas* canvas = page->canvas();
  ASSERT_TRUE(canvas);
  EXPECT_TRUE(canvas->theme().dark);
  QImage shot = host.grab().toImage();
  saveShot(shot, "editor_dark.png");

  // The canvas: the dark background, away from the topics.
  const QRect canvasRect = inWindow(canvas, canvas->rect());
  const QPoint empty = canvasRect.topLeft() + QPoint(12, 12);
  EXPECT_TRUE(near(QColor::fromRgb(shot.pixel(empty)), 0xFF1E1E24)) << QColor::fromRgb(shot.pixel(empty)).name().toStdString();

  // The zoom bar: 0xEE252526 over the canvas, its percentage readable.
  hz::scene::ZoomBar* bar = canvas->zoomBar();
  ASSERT_TRUE(bar && bar->isVisible());
  const QRect label = inWindow(bar, bar->partRect(hz::scene::ZoomBar::Part::label).toAlignedRect());
  const QColor barBg = background(shot, label);
  EXPECT_TRUE(near(barBg, 0xFF252526, 4)) << barBg.name().toStdString();
  EXPECT_GE(contrast(inkOf(shot, label, barBg), barBg), 4.5) << "zoom label";

  // The style toolbar: a dark strip, and every caption (and icon) readable on it.
  auto* toolbar = page->findChild<MindMapEditorToolbar*>();
  ASSERT_TRUE(toolbar);
  const QRect strip = inWindow(toolbar, toolbar->rect());
  const QColor stripBg = background(shot, strip);
  EXPECT_LT(luminance(stripBg), 0.05) << stripBg.name().toStdString();
  int captions = 0;
  for (hz::kit::RibbonToolbarButton* b : toolbar->findChildren<hz::kit::RibbonToolbarButton*>()) {
    if (!b->isVisible() || b->spec().label.isEmpty()) continue;
    const QRect r = inWindow(b, b->rect().adjusted(2, 2, -2, -2));
    const QColor bg = background(shot, r);
    const double ratio = contrast(inkOf(shot, r, bg), bg);
    EXPECT_GE(ratio, 4.5) << b->spec().label.toStdString() << " " << ratio;
    ++captions;
  }
  EXPECT_GE(captions, 8);
  // The title bar's text too.
  const QRect title = inWindow(page->frame().titleLabel(), page->frame().titleLabel()->rect());
  const QColor titleBg = background(shot, title);
  EXPECT_GE(contrast(inkOf(shot, title, titleBg), titleBg), 4.5) << "title";

  // Back to light: the canvas follows at once.
  host.setDark(false);
  QTest::qWait(100);
  EXPECT_FALSE(canvas->theme().dark);
  shot = host.grab().toImage();
  EXPECT_TRUE(near(QColor::fromRgb(shot.pixel(empty)), 0xFFF8FAFC)) << QColor::fromRgb(shot.pixel(empty)).name().toStdString();
  page.reset();
}

// The property pane's hint (shown while no topic is selected) reads on the pane in the look
// the window has when the page is placed in it, and again after each switch of the theme.
TEST(DarkEditor, ThePropertyPanesHintReadsInEitherThemeAndAfterASwitch) {
  hz::kit::test::Host host(true, QSize(1100, 720));
  auto page = placedEditor(host);
  QLabel* hint = nullptr;
  for (QLabel* l : page->findChildren<QLabel*>())
    if (l->text() == QStringLiteral("请选择节点以编辑属性")) hint = l;
  ASSERT_TRUE(hint);
  // Nothing selected: a click on the empty canvas beside the map.
  MindMapCanvas* canvas = page->canvas();
  ASSERT_TRUE(canvas);
  QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(30, canvas->height() / 2));
  ASSERT_TRUE(waitUntil([&] { return hint->isVisible(); }, 3000));
  for (const bool dark : {true, false, true}) {
    host.setDark(dark);
    QCoreApplication::processEvents();
    const QImage shot = host.grab().toImage();
    saveShot(shot, dark ? "editor_pane_hint_dark.png" : "editor_pane_hint_light.png");
    const QRect r = inWindow(hint, hint->rect());
    const QColor bg = background(shot, r);
    EXPECT_GE(contrast(inkOf(shot, r, bg), bg), 4.5) << (dark ? "dark" : "light") << " on " << bg.name().toStdString();
  }
  page.reset();
}

// The learning tab's list of notes in the dark theme: its background is the page's, not a
// black box, and every row reads.
TEST(DarkLearningList, RowsReadOnThePageBackground) {
  hz::kit::test::Host host(true, QSize(700, 500));
  auto* layout = new QVBoxLayout(&host);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* frame = new Frame(&host);
  layout->addWidget(frame);
  auto* inFrame = new QVBoxLayout(frame);
  inFrame->setContentsMargins(0, 0, 0, 0);
  LearningNotesPage::Deps d;
  d.listNotes = []() -> hz::base::Task<std::vector<LearningNoteEntry>> {
    co_return std::vector<LearningNoteEntry>{{QStringLiteral("内科"), QString(), QStringLiteral("心脏")},
                                             {QStringLiteral("外科"), QString(), QStringLiteral("骨折")}};
  };
  auto page = std::make_unique<LearningNotesPage>(std::move(d));
  inFrame->addWidget(page.get());
  page->show();
  ASSERT_TRUE(waitUntil([&] { return page->rows().size() == 2; }));
  QTest::qWait(100);
  const QImage shot = host.grab().toImage();
  saveShot(shot, "learning_list_dark.png");
  const QColor pageBg = hz::kit::pageBackground(frame);
  // The area under the rows, below the last one: the page's own colour.
  QAbstractButton* last = page->rows().last();
  const QRect below = inWindow(last, QRect(0, last->height() + 20, last->width(), 40));
  const QColor listBg = background(shot, below);
  EXPECT_TRUE(near(listBg, pageBg.rgb(), 6)) << listBg.name().toStdString() << " vs " << pageBg.name().toStdString();
  QList<QAbstractButton*> buttons = page->rows();
  buttons << page->newButton();
  for (QAbstractButton* row : buttons) {
    const QRect r = inWindow(row, row->rect());
    const QColor bg = background(shot, r);
    EXPECT_GE(contrast(inkOf(shot, r, bg), bg), 4.5) << row->text().toStdString();
  }
}
