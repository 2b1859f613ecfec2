/*
 * Opens the leave dialog once per button on a shown host widget and checks which choice comes
 * back. A coroutine awaits the dialog and writes its result to a local variable, while the test
 * finds the dialog among the host's children and clicks it.
 */
#include "editing/ui/editor_leave_dialog.h"

#include "base/async_scope.h"
#include "kit/ui/glass_dialog.h"
#include "support/test_env.h"

#include <QLabel>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using hz::editing::LeaveChoice;
using hz::test::waitUntil;

namespace {

TEST(LeaveDialog, EachButtonAnswersAndATapOutsideDoesNot) {
  QWidget host;
  host.resize(700, 600);
  host.show();
  struct Case {
    const char* button;
    LeaveChoice choice;
  };
  const Case cases[] = {{"取消", LeaveChoice::Cancel}, {"不保存", LeaveChoice::Discard}, {"保存并退出", LeaveChoice::Save}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // The outer optional tells whether the dialog has finished at all, the inner one what it
    // returned, so an empty answer would still count as an answer.
    std::optional<std::optional<LeaveChoice>> answer;
    hz::base::AsyncScope scope;
    // A name made at run time (a literal's data would hide a lost reference).
    const QString name = QStringLiteral("心") + QString::fromUtf8("脏");
    // The pointers are passed as parameters because those are copied into the coroutine's frame.
    // Captures would live in the temporary lambda, which is gone once this statement ends.
    scope.spawn([](QWidget* h, const QString* n, std::optional<std::optional<LeaveChoice>>* out) -> hz::base::Task<> {
      out->emplace(co_await hz::editing::showLeaveDialog(h, *n));
    }(&host, &name, &answer));
    hz::kit::GlassDialogRoute* route = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (route = host.findChild<hz::kit::GlassDialogRoute*>()) != nullptr; }));
    QTest::qWait(350);
    bool bodyShown = false;
    for (auto* l : route->findChildren<QLabel*>()) bodyShown |= l->text() == hz::editing::leaveDialogText(QStringLiteral("心脏"));
    EXPECT_TRUE(bodyShown);
    // A point near the corner, away from the dialog's body.
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::qWait(50);
    EXPECT_FALSE(answer);
    hz::kit::AppGlassDialogAction* button = nullptr;
    for (auto* a : route->findChildren<hz::kit::AppGlassDialogAction*>())
      if (a->text() == QString::fromUtf8(c.button)) button = a;
    ASSERT_TRUE(button);
    EXPECT_EQ(button->isDestructiveAction(), c.choice == LeaveChoice::Discard);
    EXPECT_EQ(button->isDefaultAction(), c.choice == LeaveChoice::Save);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, c.choice);
    // The next round looks up the route by type and could pick up this one if it were still there.
    waitUntil([&] { return !host.findChild<hz::kit::GlassDialogRoute*>(); }, 1500);
  }
  EXPECT_EQ(hz::editing::leaveDialogText(QStringLiteral("心脏")),
            QStringLiteral("是否将更改保存到「心脏」？\n如果不保存，您所做的修改将会丢失。"));
}

}  // namespace
