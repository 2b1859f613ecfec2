/*
 * Opens real glass pickers over a test host window and drives them with mouse and key events.
 * Running holds the picker's task while the test finds the top route, waits until it is open, acts
 * on it and then waits for the answer. Each picker must be closed and awaited before the next
 * step, because the lookup takes whichever route is on top.
 */
#include "base/await.h"
#include "engine/engine.h"
#include "engine/process.h"
#include "engine/ui/root_application.h"
#include "engine/ui/window_ui.h"
#include "kit/core/app_colors.h"
#include "shell/core/editor_preferences_service.h"
#include "kit/core/theme_provider.h"
#include "kit/ui/app_toast.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_dropdown.h"
#include "kit/ui/glass_menu_parts.h"
#include "kit/ui/glass_pickers.h"
#include "app/kit_wiring.h"
#include "kit/ui/kit_paint.h"
#include "ai/ui/specialty_confirm_dialog.h"
#include "kit_test_host.h"
#include "platform/preference_store.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace hz::kit;
using hz::kit::test::Host;
using hz::kit::test::action;
using hz::kit::test::Running;
using hz::kit::test::routeOpen;
using hz::test::waitUntil;

// --- Routes --------------------------------------------------------------------------------

// An open route keeps the window behind it only as the blur it paints: a window's worth of
// pixels held for as long as a dialog stays open was most of the memory the idle home frame
// grew by with a dialog or two up.
TEST(GlassRouteTest, KeepsTheWindowBehindOnlyAsItsBlur) {
  Host host(false, QSize(1600, 1000));
  // Covers part of the host with one flat colour. Without auto-fill the widget would not paint its
  // palette's window colour, and the blur would have nothing to show.
  const auto half = [&host](const QRect& r, const QColor& c) {
    auto* w = new QWidget(&host);
    w->setGeometry(r);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, c);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
    w->show();
  };
  half(QRect(0, 0, 800, 1000), QColor(220, 20, 20));
  half(QRect(800, 0, 800, 1000), QColor(20, 20, 220));
  Running<std::optional<QTime>> picked(showGlassTimePicker(&host, QTime(9, 15)));
  GlassRoute* route = GlassRoute::topRoute(&host);
  ASSERT_TRUE(routeOpen(route));
  const QSize window = host.size() * host.devicePixelRatio();
  // Four bytes per pixel of the whole window. At a pixel ratio of 1 that is 1600 * 1000 * 4 =
  // 6,400,000, so the route may hold 800,000 at most.
  const qint64 windowBytes = qint64(window.width()) * window.height() * 4;
  EXPECT_LE(route->heldBackdropBytes(), windowBytes / 8);

  const QImage blur = route->blurredBackdrop(12).toImage();
  EXPECT_EQ(blur.size(), window / 12.0);
  // The samples sit at one fifth and four fifths of the width, well away from the middle where red
  // and blue run together.
  const QColor left = blur.pixelColor(blur.width() / 5, blur.height() / 2);
  const QColor right = blur.pixelColor(blur.width() * 4 / 5, blur.height() / 2);
  EXPECT_GT(left.red(), 150);
  EXPECT_LT(left.blue(), 80);
  EXPECT_GT(right.blue(), 150);
  EXPECT_LT(right.red(), 80);
  // Measured again, since asking for the blur could have made the route keep a larger copy.
  EXPECT_LE(route->heldBackdropBytes(), windowBytes / 8);

  // A click in the corner, outside the panel, dismisses the picker and lets its task finish.
  QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(3, 3));
  ASSERT_TRUE(picked.wait());
}

// --- Pickers -------------------------------------------------------------------------------

TEST(GlassPickersTest, DateStartsInsideItsRangeAndTimeFollowsTheWheels) {
  Host host;
  const QDate first(2025, 1, 10), last(2025, 3, 5);
  Running<std::optional<QDate>> date(showGlassDatePicker(&host, first, QDate(2026, 8, 1), last));
  GlassRoute* route = GlassRoute::topRoute(&host);
  ASSERT_TRUE(routeOpen(route));
  auto* picker = route->findChild<DateWheelPicker*>();
  ASSERT_NE(picker, nullptr);
  // The requested start, August 2026, lies after the range, so the picker starts on the last
  // allowed day.
  EXPECT_EQ(picker->date(), last);
  EXPECT_EQ(route->findChild<QLabel*>()->text(), QStringLiteral("选择日期"));
  // The day wheel of the first month starts at the first allowed day.
  picker->months()->setCurrentIndex(0);
  EXPECT_EQ(picker->date().month(), 1);
  EXPECT_GE(picker->date().day(), 10);
  // Back in March the day carried over from January, 10 or later, is past the end of the range and
  // must drop to 5.
  picker->months()->setCurrentIndex(2);
  QTest::mouseClick(action(route, QStringLiteral("确定")), Qt::LeftButton);
  ASSERT_TRUE(date.wait());
  ASSERT_TRUE(date.result().has_value());
  EXPECT_EQ(*date.result(), last);

  Running<std::optional<QTime>> time(showGlassTimePicker(&host, QTime(9, 15)));
  GlassRoute* t = GlassRoute::topRoute(&host);
  ASSERT_TRUE(routeOpen(t));
  auto* tp = t->findChild<TimeWheelPicker*>();
  QTest::keyClick(tp->hours(), Qt::Key_Down);
  QTest::keyClick(tp->minutes(), Qt::Key_Up);
  // Down moves a wheel to the next value and Up to the previous one: 9 becomes 10, 15 becomes 14.
  EXPECT_EQ(tp->time(), QTime(10, 14));
  QTest::mouseClick(action(t, QStringLiteral("确定")), Qt::LeftButton);
  ASSERT_TRUE(time.wait());
  EXPECT_EQ(time.result(), QTime(10, 14));

  Running<std::optional<QTime>> cancelled(showGlassTimePicker(&host, QTime(9, 15)));
  GlassRoute* c = GlassRoute::topRoute(&host);
  ASSERT_TRUE(routeOpen(c));
  QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(3, 3));
  ASSERT_TRUE(cancelled.wait());
  // Dismissal gives an empty answer, not the starting time, so callers can tell it from a
  // confirmed choice.
  EXPECT_FALSE(cancelled.result().has_value());
}

