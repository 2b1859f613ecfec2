#include "base/await.h"
#include "engine/engine.h"
#include "engine/process.h"
#include "engine/ui/root_application.h"
#include "engine/ui/window_ui.h"
#include "kit/core/app_colors.h"
#include "kit/core/editor_preferences_service.h"
#include "kit/core/theme_provider.h"
#include "kit/ui/app_toast.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_dropdown.h"
#include "kit/ui/glass_menu_parts.h"
#include "kit/ui/glass_pickers.h"
#include "kit/ui/kit_area.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/specialty_confirm_dialog.h"
#include "kit_test_host.h"
#include "platform/preference_store.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace hz::kit;
using hz::kit::test::Host;
using hz::kit::test::Running;
using hz::kit::test::routeOpen;
using hz::test::waitUntil;

namespace {

AppGlassDialogAction* action(QWidget* in, const QString& text) {
  for (auto* a : in->findChildren<AppGlassDialogAction*>()) {
    if (a->text() == text) return a;
  }
  return nullptr;
}

}  // namespace

// --- Pickers -------------------------------------------------------------------------------

TEST(GlassPickersTest, DateStartsInsideItsRangeAndTimeFollowsTheWheels) {
  Host host;
  const QDate first(2025, 1, 10), last(2025, 3, 5);
  Running<std::optional<QDate>> date(showGlassDatePicker(&host, first, QDate(2026, 8, 1), last));
  GlassRoute* route = GlassRoute::topRoute(&host);
  ASSERT_TRUE(routeOpen(route));
  auto* picker = route->findChild<DateWheelPicker*>();
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->date(), last);
  EXPECT_EQ(route->findChild<QLabel*>()->text(), QStringLiteral("选择日期"));
  // The day wheel of the first month starts at the first allowed day.
  picker->months()->setCurrentIndex(0);
  EXPECT_EQ(picker->date().month(), 1);
  EXPECT_GE(picker->date().day(), 10);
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
  EXPECT_EQ(tp->time(), QTime(10, 14));
  QTest::mouseClick(action(t, QStringLiteral("确定")), Qt::LeftButton);
  ASSERT_TRUE(time.wait());
  EXPECT_EQ(time.result(), QTime(10, 14));

  Running<std::optional<QTime>> cancelled(showGlassTimePicker(&host, QTime(9, 15)));
  GlassRoute* c = GlassRoute::topRoute(&host);
  ASSERT_TRUE(routeOpen(c));
  QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(3, 3));
  ASSERT_TRUE(cancelled.wait());
  EXPECT_FALSE(cancelled.result().has_value());
}

// --- Specialty confirmation ----------------------------------------------------------------

TEST(SpecialtyConfirmTest, PresetSkipsClassificationAndAChangedChoiceIsConfirmed) {
  Host host;
  int classified = 0;
  SpecialtyClassifier classifier = [&classified](QString) -> hz::base::Task<QString> {
    ++classified;
    co_return QStringLiteral("生理学");
  };
  Running<std::optional<QString>> run(confirmImportSpecialty(&host, QStringLiteral("文本"), QStringLiteral("病理学"), classifier));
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
  const int pharmacology = static_cast<int>(specialtyChoices().indexOf(QStringLiteral("药理学")));
  menu->choose(pharmacology);
  EXPECT_EQ(confirm->text(), QStringLiteral("改为「药理学」并继续"));
  ASSERT_TRUE(waitUntil([&] { return GlassRoute::topRoute(&host) == route; }));
  QTest::mouseClick(confirm, Qt::LeftButton);
  ASSERT_TRUE(run.wait());
  EXPECT_EQ(run.result(), QStringLiteral("药理学"));
}

TEST(SpecialtyConfirmTest, ClassifierAnswersAreCheckedAndAGoneCallerGetsNothing) {
  Host host;
  QString seen;
  SpecialtyClassifier odd = [&seen](QString text) -> hz::base::Task<QString> {
    seen = text;
    co_return QStringLiteral("天文学");
  };
  Running<std::optional<QString>> run(
      confirmImportSpecialty(&host, QString(1000, QLatin1Char('x')), QStringLiteral("我的文件夹"), odd));
  ASSERT_TRUE(waitUntil([&] {
    auto* r = GlassRoute::topRoute(&host);
    return r && r->findChild<QLabel*>(QStringLiteral("specialtyFirstLine"));
  }));
  EXPECT_EQ(seen.size(), 500);
  GlassRoute* route = GlassRoute::topRoute(&host);
  EXPECT_EQ(route->findChild<QLabel*>(QStringLiteral("specialtyFirstLine"))->text(),
            QStringLiteral("AI 识别该文档属于「综合医学」，将据此匹配课本骨架和教材资料。"));
  ASSERT_TRUE(routeOpen(route));
  QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(3, 3));
  QTest::qWait(350);
  EXPECT_FALSE(route->isClosing()) << "a tap outside does not close the confirmation";
  QTest::mouseClick(action(route, QStringLiteral("取消")), Qt::LeftButton);
  ASSERT_TRUE(run.wait());
  EXPECT_FALSE(run.result().has_value());

  // The calling page goes away while the classifier works.
  auto* page = new Host;
  SpecialtyClassifier slow = [](QString) -> hz::base::Task<QString> {
    co_await hz::base::sleepFor(std::chrono::milliseconds(100));
    co_return QStringLiteral("生理学");
  };
  Running<std::optional<QString>> gone(confirmImportSpecialty(page, QStringLiteral("t"), std::nullopt, slow));
  ASSERT_TRUE(waitUntil([&] { return GlassRoute::topRoute(page) != nullptr; }));
  EXPECT_TRUE(GlassRoute::topRoute(page)->findChild<GlassSpinner*>() != nullptr);
  delete page;
  ASSERT_TRUE(gone.wait());
  EXPECT_FALSE(gone.result().has_value());
}

// --- Registration and the root application --------------------------------------------------

namespace {

class RootFixture : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  std::unique_ptr<hz::engine::Process> process;
  void SetUp() override {
    hz::engine::Process::Options o;
    o.preferenceStorePath = dir.filePath(QStringLiteral("prefs.sqlite"));
    o.crashLogPath = dir.filePath(QStringLiteral("crash.txt"));
    process = std::make_unique<hz::engine::Process>(o);
  }
  std::unique_ptr<hz::engine::Engine> makeEngine() {
    return std::make_unique<hz::engine::Engine>(*process, hz::engine::parseLaunchArguments({}), nullptr);
  }
};

}  // namespace

TEST_F(RootFixture, RegistrationFillsStartupSlotsAndMakesToastsReal) {
  auto engine = makeEngine();
  hz::engine::ui::WindowUi ui(*engine);
  registerArea(*engine, ui);
  using hz::engine::StartupStep;
  EXPECT_TRUE(engine->startup().has(StartupStep::EditorPreferencesInit));
  EXPECT_TRUE(engine->startup().has(StartupStep::GlassInit));
  EXPECT_TRUE(engine->startup().has(StartupStep::DeviceHelperInit));
  engine->preferences().setInt(EditorPreferencesService::kMindMapKey, 120);
  Running<bool> step([](hz::engine::Engine* e) -> hz::base::Task<bool> {
    co_await e->startup().get(StartupStep::EditorPreferencesInit)(*e);
    co_await e->startup().get(StartupStep::DeviceHelperInit)(*e);
    co_return true;
  }(engine.get()));
  ASSERT_TRUE(step.wait());
  EXPECT_EQ(engine->get<EditorPreferencesService>().mindMapInterval(), 120);
  EXPECT_TRUE(engine->get<DeviceHelper>().isInitialized());

  // As in the host: the root sits inside the window the host owns.
  QWidget view;
  auto* root = new hz::engine::ui::RootApplication(*engine, ui, &view);
  view.resize(700, 500);
  root->resize(700, 500);
  view.show();
  ASSERT_TRUE(waitUntil([&] { return root->isBuilt(); }));
  ui.showToast(QStringLiteral("已保存"), hz::engine::ui::ToastKind::Error);
  ToastCard* card = ToastHost::of(root)->current();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->parentWidget(), root) << "toasts live inside the root and its theme";
  EXPECT_EQ(isDark(card), root->isDarkTheme());
  EXPECT_EQ(card->message(), QStringLiteral("已保存"));
  EXPECT_EQ(card->type(), AppToastType::Error);
  EXPECT_EQ(card->durationMs(), 2600);
}

TEST_F(RootFixture, RootWaitsForTheThemeModeThenSwitchesAndRemembers) {
  process->preferences().setString(ThemeProvider::kKey, QStringLiteral("dark"));
  auto engine = makeEngine();
  hz::engine::ui::WindowUi ui(*engine);
  registerArea(*engine, ui);
  int splashBuilt = 0;
  ui.registerPage(hz::engine::ui::pages::kSplash, [&](hz::engine::Engine&, hz::engine::ui::WindowUi&, const hz::base::Json&) {
    ++splashBuilt;
    return new QWidget;
  });
  hz::engine::ui::RootApplication root(*engine, ui);
  root.resize(600, 400);
  root.show();
  EXPECT_FALSE(root.isBuilt()) << "nothing is shown before the stored mode has loaded";
  EXPECT_EQ(splashBuilt, 0);
  ASSERT_TRUE(waitUntil([&] { return root.isBuilt(); }));
  EXPECT_EQ(splashBuilt, 1);
  EXPECT_TRUE(root.isDarkTheme());
  EXPECT_FALSE(root.glassEnabled());
  auto& source = engine->get<ThemeColorSource>();
  const QColor darkPage = AppColors::pageBackgroundByColor(source.themeColor(), true);
  EXPECT_EQ(root.palette().color(QPalette::Window), darkPage);
  EXPECT_EQ(root.palette().color(QPalette::Base), AppColors::cardBackgroundByColor(source.themeColor(), true));

  auto& provider = engine->get<ThemeProvider>();
  provider.setThemeMode(ThemeMode::Light);
  EXPECT_FALSE(root.isDarkTheme());
  // The old look fades out over the new one for 200 ms.
  EXPECT_NE(root.findChild<QWidget*>(QStringLiteral("themeFade")), nullptr);
  EXPECT_TRUE(waitUntil([&] { return root.findChild<QWidget*>(QStringLiteral("themeFade")) == nullptr; }, 1500));
  EXPECT_EQ(engine->preferences().getString(ThemeProvider::kKey), QStringLiteral("light"));
  // A chosen colour colours the scheme only while the follow switch is on.
  source.setThemeColor(QColor::fromRgba(0xFFE91E63));
  EXPECT_EQ(root.palette().color(QPalette::Highlight).rgba(), 0xFFE91E63u);
  source.setFollowThemeColor(false);
  EXPECT_EQ(root.palette().color(QPalette::Highlight).rgba(), 0xFF4C758Fu);
  provider.setThemeMode(ThemeMode::Dark);
  EXPECT_EQ(root.palette().color(QPalette::Highlight).rgba(), 0xFF6B92ABu);
  EXPECT_EQ(AppColors(&source).primary().rgba(), 0xFFE91E63u) << "the theme colour itself stays the chosen one";
}
