// The catalog pages in a composed window, light and dark: every text reads against what is
// painted under it, and starting without a player says so. With HZ_SHOTS_DIR set the shots
// are kept.
#include "app/composition.h"
#include "banks/ui/bank_catalog_page.h"
#include "banks/ui/banks_ui.h"
#include "channel/messenger.h"
#include "engine/engine.h"
#include "engine/process.h"
#include "engine/ui/navigator.h"
#include "engine/ui/root_application.h"
#include "engine/ui/window_ui.h"
#include "kit/core/theme_provider.h"
#include "support/forward_messenger.h"
#include "support/pixel_contrast.h"
#include "support/test_env.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using hz::test::waitUntil;

namespace {

class BankCatalogWindow : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  hz::channel::MessengerPair pair;
  std::unique_ptr<hz::engine::Process> process;
  std::unique_ptr<hz::engine::Engine> e;
  std::unique_ptr<hz::engine::ui::WindowUi> ui;
  QStringList toasts;

  void SetUp() override {
    QTcpServer probe;  // a closed port: every backend call fails at once
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    qputenv("HZ_BACKEND_URL", QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort()).toUtf8());
    probe.close();
    hz::engine::Process::Options o;
    o.preferenceStorePath = dir.filePath(QStringLiteral("prefs.sqlite"));
    o.crashLogPath = dir.filePath(QStringLiteral("crash.txt"));
    process = std::make_unique<hz::engine::Process>(o);
    e = std::make_unique<hz::engine::Engine>(*process, hz::engine::parseLaunchArguments({}),
                                             std::make_unique<hz::test::ForwardMessenger>(pair.second()));
    ui = std::make_unique<hz::engine::ui::WindowUi>(*e);
    hz::app::composeEngine(*e, *ui);
    ui->setToastPresenter([this](const QString& t, hz::kit::ToastKind) { toasts << t; });
  }
  void TearDown() override {
    ui.reset();
    e.reset();
    qunsetenv("HZ_BACKEND_URL");
  }
};

bool onScreen(const QWidget* w, const QWidget* top) {
  for (const QWidget* p = w; p && p != top; p = p->parentWidget())
    if (!p->isVisible()) return false;
  return !w->visibleRegion().isEmpty();
}

}  // namespace

TEST_F(BankCatalogWindow, EveryBanksCatalogReadsInBothThemes) {
  auto root = std::make_unique<hz::engine::ui::RootApplication>(*e, *ui);
  root->resize(520, 960);
  root->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
  ASSERT_TRUE(waitUntil([&] { return root->isBuilt(); }));
  const QString shots = qEnvironmentVariable("HZ_SHOTS_DIR");
  for (bool dark : {false, true}) {
    e->get<hz::kit::ThemeProvider>().setThemeMode(dark ? hz::kit::ThemeMode::Dark : hz::kit::ThemeMode::Light);
    ASSERT_TRUE(waitUntil([&] { return root->findChild<QWidget*>(QStringLiteral("themeFade")) == nullptr; }, 3000));
    for (hz::banks::BankKind kind : hz::banks::kAllBanks) {
      SCOPED_TRACE(QString(hz::banks::traitsOf(kind).word + QLatin1String(dark ? " dark" : " light")).toStdString());
      auto* page = qobject_cast<hz::banks::BankCatalogPage*>(ui->createPage(hz::banks::catalogPageName(kind)));
      ASSERT_NE(page, nullptr);
      root->navigator()->resetTo(page);
      ASSERT_TRUE(waitUntil([&] { return page->isVisible() && !page->isLoading(); }));
      // Open the first card and tick its first topic, so rows, chips and the start button show.
      const auto& first = page->selection().systems().front();
      QTest::mouseClick(page->cardSubtitle(first.systemDisplayName), Qt::LeftButton);
      page->topicCheck(first.topics.front().topicId)->click();
      page->setFocus();  // no blinking caret in the shot
      QImage shot = root->grab().toImage();
      QImage previous;
      const bool settled = waitUntil([&] {
        const QImage again = root->grab().toImage();
        const bool same = again == shot;
        previous = shot;
        shot = again;
        return same;
      }, 5000);
      if (!settled && !shots.isEmpty()) {
        previous.save(shots + "/unsettled_a.png");
        shot.save(shots + "/unsettled_b.png");
      }
      ASSERT_TRUE(settled);
      if (!shots.isEmpty()) shot.save(QStringLiteral("%1/%2_%3.png").arg(shots, hz::banks::traitsOf(kind).word, dark ? "dark" : "light"));
      int texts = 0;
      for (const QLabel* l : page->findChildren<QLabel*>()) {
        if (l->text().trimmed().isEmpty() || !onScreen(l, page)) continue;
        const QRect r = hz::test::inWindow(l, l->visibleRegion().boundingRect());
        if (r.width() < 4 || r.height() < 4) continue;
        ++texts;
        EXPECT_GE(hz::test::textContrast(shot, r), 4.5) << l->text().left(20).toStdString();
      }
      EXPECT_GT(texts, 10);

      // No player yet: starting says so instead of doing nothing.
      toasts.clear();
      page->startButton()->click();
      ASSERT_EQ(toasts.size(), 1);
      EXPECT_TRUE(toasts[0].contains(QStringLiteral("看图练习")));
    }
  }
}
