#include "kit/ui/box_look.h"
#include "kit/ui/widget_style.h"
#include "kit_test_host.h"
#include "support/pixel_contrast.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace hz::kit {
namespace {

using test::Host;

QColor centreOf(QWidget* w) {
  const QImage shot = w->window()->grab().toImage();
  return QColor::fromRgb(shot.pixel(hz::test::inWindow(w, w->rect()).center()));
}

TEST(BoxLook, AFrameTakesItsFillInEachThemeAndLeavesItsChildrenAlone) {
  Host host(false, QSize(320, 240));
  ASSERT_TRUE(host.exposed);
  auto* frame = new QFrame(&host);
  frame->setGeometry(20, 20, 280, 200);
  BoxLook look;
  look.fill = [](const KitStyle& st) { return st.colors.card; };
  look.radius = 12;
  useBoxLook(frame, look);
  // A child that fills itself: a look that reached it would paint it in the frame's fill.
  auto* child = new QWidget(frame);
  child->setGeometry(12, 12, 40, 30);
  child->setAutoFillBackground(true);
  QPalette red = child->palette();
  red.setColor(QPalette::Window, Qt::red);
  child->setPalette(red);
  auto* label = new QLabel(QStringLiteral("text"), frame);
  label->move(12, 150);
  frame->show();
  child->show();

  const QColor lightCard = styleFor(&host).colors.card;
  EXPECT_TRUE(hz::test::waitUntil([&] { return hz::test::nearColor(lightCard, centreOf(frame).rgb()); }))
      << "the frame shows " << qPrintable(centreOf(frame).name());
  EXPECT_TRUE(hz::test::nearColor(Qt::red, centreOf(child).rgb()));

  host.setDark(true);
  const QColor darkCard = styleFor(&host).colors.card;
  ASSERT_FALSE(hz::test::nearColor(lightCard, darkCard.rgb()));
  EXPECT_TRUE(hz::test::waitUntil([&] { return hz::test::nearColor(darkCard, centreOf(frame).rgb()); }))
      << "the frame still shows " << qPrintable(centreOf(frame).name());
  EXPECT_TRUE(hz::test::nearColor(Qt::red, centreOf(child).rgb()));
  // Qt hands no palette down past a widget with a sheet: the look hands it on itself.
  EXPECT_EQ(label->palette().color(QPalette::WindowText), host.palette().color(QPalette::WindowText));
}

TEST(BoxLook, ATintedChipsTextReadsInBothThemes) {
  for (bool dark : {false, true}) {
    Host host(dark, QSize(320, 120));
    ASSERT_TRUE(host.exposed);
    auto* chip = new QLabel(QStringLiteral("标签 Tag ████"), &host);
    chip->setFont(kitFont(FontSpec{16, 700}));
    // A middle grey: too faint on white and on the dark card as it is.
    useTintedChip(chip, fixedColor(QColor(0x9E, 0x9E, 0x9E)), 8, QMargins(10, 4, 10, 4));
    chip->move(20, 30);
    chip->adjustSize();
    chip->show();
    QCoreApplication::processEvents();
    const QImage shot = host.grab().toImage();
    EXPECT_GE(hz::test::textContrast(shot, hz::test::inWindow(chip, chip->rect().adjusted(10, 4, -10, -4))), 4.5)
        << (dark ? "dark" : "light");
  }
}

// A plain push button in the theme's palette: its primary-coloured text reads on the fill the
// style draws for it, lighter than the palette's button colour in the dark theme.
TEST(ThemePalette, APlainButtonsTextReadsOnItsDrawnFillInBothThemes) {
  for (bool dark : {false, true}) {
    Host host(dark, QSize(320, 120));
    ASSERT_TRUE(host.exposed);
    auto* button = new QPushButton(QStringLiteral("▶ 开始做题 ████"), &host);
    button->setFont(kitFont(FontSpec{14, 400}));
    button->move(20, 30);
    button->resize(260, 44);
    button->show();
    QCoreApplication::processEvents();
    const QImage shot = host.grab().toImage();
    EXPECT_GE(hz::test::textContrast(shot, hz::test::inWindow(button, button->rect().adjusted(12, 8, -12, -8))), 4.5)
        << (dark ? "dark" : "light");
  }
}

}  // namespace
}  // namespace hz::kit
