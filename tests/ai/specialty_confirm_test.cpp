// The specialty confirmation before an import, driven offscreen.
#include "ai/ui/specialty_confirm_dialog.h"
#include "base/await.h"
#include "kit/kit_test_host.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_dropdown.h"
#include "kit/ui/glass_menu_parts.h"
#include "kit/ui/kit_paint.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace hz::ai;
using namespace hz::kit;
using hz::kit::test::Host;
using hz::kit::test::action;
using hz::kit::test::Running;
using hz::kit::test::routeOpen;
using hz::test::waitUntil;

// The specialty passed in is used as it stands, so the classifier, which would answer differently,
// must not run.
TEST(SpecialtyConfirmTest, PresetSkipsClassificationAndAChangedChoiceIsConfirmed) {
  Host host;
  int classified = 0;
  SpecialtyClassifier classifier = [&classified](QString) -> hz::base::Task<QString> {
    ++classified;
    co_return QStringLiteral("生理学");
  };
  Running<std::optional<QString>> run(confirmImportSpecialty(&host, QStringLiteral("文本"), QStringLiteral("病理学"), classifier));
  // Looked up without waiting: the dialog must already exist when the constructor of run returns.
  GlassRoute* route = GlassRoute::topRoute(&host);
  ASSERT_TRUE(routeOpen(route));
  EXPECT_EQ(classified, 0);
  EXPECT_EQ(GlassRoute::routesOf(&host).size(), 1) << "no progress dialog";
  EXPECT_EQ(route->findChild<QLabel*>(QStringLiteral("specialtyFirstLine"))->text(),
            QStringLiteral("将按所在科目「病理学」生成知识树，并据此匹配课本骨架和教材资料。"));
  auto* confirm = route->findChild<AppGlassDialogAction*>(QStringLiteral("specialtyConfirm"));
  EXPECT_EQ(confirm->text(), QStringLiteral("继续"));
  auto* dropdown = route->findChild<GlassDropdownButton*>(QStringLiteral("specialtyDropdown"));
  EXPECT_EQ(dropdown->items().size(), 60);
  GlassMenuRoute* menu = dropdown->openMenu();
  ASSERT_TRUE(routeOpen(menu));
  EXPECT_LE(menu->card()->height(), 320);
  // A position in specialtyChoices() serves as the menu position, so the menu has to list the
  // choices in that same order.
  const int pharmacology = static_cast<int>(specialtyChoices().indexOf(QStringLiteral("药理学")));
  menu->choose(pharmacology);
  EXPECT_EQ(confirm->text(), QStringLiteral("改为「药理学」并继续"));
  // The open menu is a route above the confirmation; the click waits until the menu has gone.
  ASSERT_TRUE(waitUntil([&] { return GlassRoute::topRoute(&host) == route; }));
  QTest::mouseClick(confirm, Qt::LeftButton);
  ASSERT_TRUE(run.wait());
  EXPECT_EQ(run.result(), QStringLiteral("药理学"));
}

// The folder name is no specialty, so the classifier is asked; its answer is not in the list
// either and becomes 综合医学.
TEST(SpecialtyConfirmTest, ClassifierAnswersAreCheckedAndAGoneCallerGetsNothing) {
  Host host;
  QString seen;
  SpecialtyClassifier odd = [&seen](QString text) -> hz::base::Task<QString> {
    seen = text;
    co_return QStringLiteral("天文学");
  };
  Running<std::optional<QString>> run(
      confirmImportSpecialty(&host, QString(1000, QLatin1Char('x')), QStringLiteral("我的文件夹"), odd));
  // Waits for the label and not just for a route, since a progress dialog can be on top while the
  // classifier works.
  ASSERT_TRUE(waitUntil([&] {
    auto* r = GlassRoute::topRoute(&host);
    return r && r->findChild<QLabel*>(QStringLiteral("specialtyFirstLine"));
  }));
  // Of the 1000 characters passed in, the classifier sees the first-stage excerpt of 500, as in a
  // direct classification.
  EXPECT_EQ(seen.size(), 500);
  GlassRoute* route = GlassRoute::topRoute(&host);
  EXPECT_EQ(route->findChild<QLabel*>(QStringLiteral("specialtyFirstLine"))->text(),
            QStringLiteral("AI 识别该文档属于「综合医学」，将据此匹配课本骨架和教材资料。"));
  ASSERT_TRUE(routeOpen(route));
  QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(3, 3));
  // Gives a close started by the click time to show; checked at once, the flag could be false too
  // early.
  QTest::qWait(350);
  EXPECT_FALSE(route->isClosing()) << "a tap outside does not close the confirmation";
  QTest::mouseClick(action(route, QStringLiteral("取消")), Qt::LeftButton);
  ASSERT_TRUE(run.wait());
  // Cancelling gives an empty optional, which a caller can tell from any chosen specialty.
  EXPECT_FALSE(run.result().has_value());

  // The calling page goes away while the classifier works.
  auto* page = new Host;
  // The 100 ms keep the classifier busy long enough for the page to be deleted under it.
  SpecialtyClassifier slow = [](QString) -> hz::base::Task<QString> {
    co_await hz::base::sleepFor(std::chrono::milliseconds(100));
    co_return QStringLiteral("生理学");
  };
  // With no specialty at all the classifier is asked too, and the spinner checked below shows that
  // it is still at work.
  Running<std::optional<QString>> gone(confirmImportSpecialty(page, QStringLiteral("t"), std::nullopt, slow));
  ASSERT_TRUE(waitUntil([&] { return GlassRoute::topRoute(page) != nullptr; }));
  EXPECT_TRUE(GlassRoute::topRoute(page)->findChild<GlassSpinner*>() != nullptr);
  // The task is still suspended here. It has to finish without the page and return no value,
  // although the classifier goes on to give a valid answer.
  delete page;
  ASSERT_TRUE(gone.wait());
  EXPECT_FALSE(gone.result().has_value());
}
