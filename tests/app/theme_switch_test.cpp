// Every tab of a composed main window while the theme changes under it: light, dark, light
// again. Colours are read from what the window paints; every text must stand out from what
// lies under it by at least 4.5:1 (WCAG contrast).
#include "app/composition.h"
#include "channel/messenger.h"
#include "engine/engine.h"
#include "engine/process.h"
#include "engine/ui/navigator.h"
#include "engine/ui/root_application.h"
#include "engine/ui/window_ui.h"
#include "kit/core/theme_provider.h"
#include "kit/ui/app_toast.h"
#include "platform/preference_store.h"
#include "seams/ui/phone_binding_seam.h"
#include "shell/ui/home_page.h"
#include "support/forward_messenger.h"
#include "support/pixel_contrast.h"
#include "support/test_env.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using hz::test::waitUntil;

namespace {

// A text a reader reads: letters or digits, not an emoji or a symbol drawn in its own colours.
bool readableText(const QString& text) {
  for (QChar c : text)
    if (c.isLetterOrNumber()) return true;
  return false;
}

QString shownText(const QWidget* w) {
  if (auto* l = qobject_cast<const QLabel*>(w)) return l->pixmap().isNull() ? l->text() : QString();
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
  return {};
}

// Whether `w` and every parent up to `top` is shown and `w` is not clipped away.
bool onScreen(const QWidget* w, const QWidget* top) {
  for (const QWidget* p = w; p && p != top; p = p->parentWidget())
    if (!p->isVisible()) return false;
  return !w->visibleRegion().isEmpty();
}

struct Finding {
  QString text;
  double ratio;
};

// Every label and button with text on the page, and its contrast as painted in `shot`.
std::vector<Finding> textsOf(const QWidget* page, const QImage& shot) {
  std::vector<Finding> out;
  for (const QWidget* w : page->findChildren<QWidget*>()) {
    const QString text = shownText(w);
    if (!readableText(text) || !onScreen(w, page)) continue;
    const QRect r = hz::test::inWindow(w, w->visibleRegion().boundingRect());
    if (r.width() < 4 || r.height() < 4) continue;
    out.push_back({text.left(30), hz::test::textContrast(shot, r)});
  }
  return out;
}

bool toastShown(QWidget* window) {
  for (auto* card : window->findChildren<hz::kit::ToastCard*>())
    if (card->isVisible()) return true;
  return false;
}

class BoundPhone : public hz::seams::PhoneBindingSeam {
 public:
  bool isPhoneBound() override { return true; }
  hz::base::Task<bool> shouldPromptBindPhone() override { co_return false; }
  hz::base::Task<bool> show(QWidget*) override { co_return true; }
};

class ThemeSwitch : public ::testing::Test {
 protected:
  void SetUp() override {
    // No backend answers here: a closed port fails every call at once.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    qputenv("HZ_BACKEND_URL", QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort()).toUtf8());
    probe.close();
    hz::engine::Process::Options o;
    o.preferenceStorePath = dir.filePath(QStringLiteral("prefs.sqlite"));
    o.crashLogPath = dir.filePath(QStringLiteral("crash.txt"));
    process = std::make_unique<hz::engine::Process>(o);
    process->preferences().setString(hz::kit::ThemeProvider::kKey, QStringLiteral("light"));
    e = std::make_unique<hz::engine::Engine>(*process, hz::engine::parseLaunchArguments({}),
                                             std::make_unique<hz::test::ForwardMessenger>(pair.second()));
    ui = std::make_unique<hz::engine::ui::WindowUi>(*e);
    hz::app::composeEngine(*e, *ui);
    // A bound phone: the assistant's tab opens without the binding prompt.
    e->services().provide<hz::seams::PhoneBindingSeam>([](hz::engine::Engine&) { return std::make_unique<BoundPhone>(); });
  }
  void TearDown() override {
    root.reset();
    ui.reset();
    e.reset();
    qunsetenv("HZ_BACKEND_URL");
  }

  // Sets the mode and waits until the fade of the old look is over.
  void setDark(bool dark) {
    e->get<hz::kit::ThemeProvider>().setThemeMode(dark ? hz::kit::ThemeMode::Dark : hz::kit::ThemeMode::Light);
    ASSERT_EQ(root->isDarkTheme(), dark);
    ASSERT_TRUE(waitUntil([&] { return root->findChild<QWidget*>(QStringLiteral("themeFade")) == nullptr; }, 3000));
  }

  QTemporaryDir dir;
  hz::channel::MessengerPair pair;
  std::unique_ptr<hz::engine::Process> process;
  std::unique_ptr<hz::engine::Engine> e;
  std::unique_ptr<hz::engine::ui::WindowUi> ui;
  std::unique_ptr<hz::engine::ui::RootApplication> root;
};

}  // namespace

// Each tab is shown, then the theme turns to the other one and back while it stays shown;
// every text on it reads each time. The window starts light, or dark.
class EveryTab : public ThemeSwitch, public ::testing::WithParamInterface<bool> {};

TEST_P(EveryTab, ReadsInBothThemesWhileTheThemeChanges) {
  const bool startDark = GetParam();
  root = std::make_unique<hz::engine::ui::RootApplication>(*e, *ui);
  root->resize(1280, 840);
  root->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
  ASSERT_TRUE(waitUntil([&] { return root->isBuilt(); }));
  setDark(startDark);
  root->navigator()->resetTo(
      ui->createPage(hz::engine::ui::pages::kHome, hz::base::Json{{"nickname", "同学"}, {"major", "临床医学"}}));
  auto* frame = qobject_cast<hz::shell::HomePage*>(root->navigator()->top());
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(waitUntil([&] { return frame->firstFrameJobDone(); }, 10000));

  const char* const tabs[] = {"学习", "复习", "工作台", "芮可", "我的"};
  const QString shots = qEnvironmentVariable("HZ_SHOTS_DIR");
  for (int tab = 0; tab < 5; ++tab) {
    SCOPED_TRACE(tabs[tab]);
    frame->switchToTab(tab);
    QWidget* page = frame->tabNavigator(tab);
    ASSERT_TRUE(page && page->isVisible());
    int step = 0;
    for (bool dark : {startDark, !startDark, startDark}) {
      SCOPED_TRACE(dark ? "dark" : "light");
      setDark(dark);
      // A toast that covers the page goes, and lists that load settle: two grabs alike.
      ASSERT_TRUE(waitUntil([&] { return !toastShown(root.get()); }, 8000));
      QImage shot = root->grab().toImage();
      ASSERT_TRUE(waitUntil([&] {
        const QImage again = root->grab().toImage();
        const bool same = again == shot;
        shot = again;
        return same;
      }, 5000));
      if (!shots.isEmpty())
        shot.save(QStringLiteral("%1/%2tab%3_%4_%5.png")
                      .arg(shots, startDark ? QStringLiteral("d") : QStringLiteral("l"))
                      .arg(tab)
                      .arg(step)
                      .arg(dark ? "dark" : "light"));
      ++step;
      const std::vector<Finding> texts = textsOf(page, shot);
      EXPECT_GE(texts.size(), 2u);
      for (const Finding& f : texts) EXPECT_GE(f.ratio, 4.5) << f.text.toStdString();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ThemeSwitch, EveryTab, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "StartingDark" : "StartingLight"; });
