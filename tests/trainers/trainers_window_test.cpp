// The blood-gas trainer in a window: its flag reaches the window's content issue report when
// an area provides it, and says that it is not there yet otherwise.
#include "engine/engine.h"
#include "engine/process.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "extensions/core/content_pack_installer.h"
#include "kit/kit_test_host.h"
#include "platform/app_paths.h"
#include "seams/ui/content_issue_report_seam.h"
#include "seams/ui/ui_seams.h"
#include "support/forward_messenger.h"
#include "support/unwired_kit.h"
#include "trainers/area/trainers_area.h"
#include "trainers/core/abg_training_service.h"
#include "trainers/core/sample_packs.h"
#include "trainers/ui/abg_quiz_page.h"
#include "trainers/ui/trainers_ui.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace hz;

namespace {

// Stands in for the issue report and notes what it was asked to open. A null context is recorded
// as its own text, so a call without a widget fails the comparison.
struct Reports : seams::ContentIssueReportSeam {
  QStringList opened;
  void open(QWidget* context, QString module, QString itemTitle) override {
    opened << (context ? module + QStringLiteral(" | ") + itemTitle : QStringLiteral("no context"));
  }
};

// A whole engine with one window, built for one round of the test. Members are destroyed in
// reverse order, and that order matters: the host widget goes first with the navigator and its
// pages, then the window UI, the engine, and last the process the engine was built on.
struct Window {
  QTemporaryDir dir;
  std::unique_ptr<engine::Process> process;
  channel::MessengerPair pair;
  std::unique_ptr<engine::Engine> e;
  std::unique_ptr<engine::ui::WindowUi> ui;
  QWidget host;
  engine::ui::Navigator* nav = nullptr;
  // Owned by the engine's services. It stays null until the factory in the constructor has run.
  Reports* reports = nullptr;

  explicit Window(bool withReports) {
    engine::Process::Options o;
    // Preferences and crash log go to the temporary folder, so rounds do not share settings.
    o.preferenceStorePath = dir.filePath(QStringLiteral("prefs.sqlite"));
    o.crashLogPath = dir.filePath(QStringLiteral("crash.txt"));
    process = std::make_unique<engine::Process>(o);
    e = std::make_unique<engine::Engine>(*process, engine::parseLaunchArguments({}),
                                         std::make_unique<hz::test::ForwardMessenger>(pair.second()));
    seams::declareUiSeams(e->services());
    hz::test::declareKitUnwired(e->services());
    // The packs are on disk already; nothing is downloaded here.
    e->services().provide<extensions::ContentPackInstaller>([](engine::Engine&) {
      // Has to be the same extensions folder that installAbgPack() fills, or the page finds no
      // questions. The ports are left empty since no download takes place.
      return std::make_unique<extensions::ContentPackInstaller>(QDir(platform::AppPaths::dataDir()).filePath(QStringLiteral("extensions")),
                                                                extensions::ContentPackInstaller::Ports{});
    });
    // Without this the seam is declared but nobody provides it, which is the second round of the
    // test.
    if (withReports)
      e->services().provide<seams::ContentIssueReportSeam>([this](engine::Engine&) {
        auto r = std::make_unique<Reports>();
        // The plain pointer is taken before the object is handed over, because the test reads the
        // recorded calls later.
        reports = r.get();
        return r;
      });
    ui = std::make_unique<engine::ui::WindowUi>(*e);
    trainers::registerCore(*e);
    trainers::registerUi(*e, *ui);
    // The host widget owns the navigator as its child, so nothing deletes it by hand.
    nav = new engine::ui::Navigator(&host);
    auto* l = new QVBoxLayout(&host);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(nav);
    ui->setRootNavigator(nav);
    // The page needs a size and a shown window before a mouse click can land on one of its
    // buttons.
    host.resize(800, 1000);
    host.show();
  }
};

// Writes the sample pack where the installer in Window looks for it, so it has to run before the
// page is created. Just the pack's own folder is made, so the file paths must not need further
// subfolders.
void installAbgPack() {
  const QString folder = QDir(platform::AppPaths::dataDir()).filePath(QStringLiteral("extensions/") + trainers::kAbgPackId);
  QDir().mkpath(folder);
  for (const auto& f : trainers::abgPackFiles()) {
    QFile out(QDir(folder).filePath(f.path));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(f.bytes);
  }
}

TEST(TrainersWindow, TheBloodGasFlagOpensTheWindowsIssueReport) {
  installAbgPack();
  // Both rounds build a new Window, since the seam is wired in its constructor.
  for (const bool provided : {true, false}) {
    SCOPED_TRACE(provided ? "provided" : "not provided");
    Window w(provided);
    QStringList toasts;
    // Collects toast texts in place of showing them.
    w.ui->setToastPresenter([&](const QString& t, kit::ToastKind) { toasts << t; });
    // release() gives up the smart pointer because the plain pointer goes to the navigator below.
    auto* page = qobject_cast<trainers::AbgQuizPage*>(w.ui->createPage(QString::fromLatin1(trainers::kAbgQuizPage), base::Json::object()).release());
    ASSERT_NE(page, nullptr);
    w.nav->resetTo(page);
    // Lets waiting events run, so that the page has settled before its state is read.
    QApplication::processEvents();
    const trainers::AbgQuestion* c = page->state().currentCase();
    // A null case would mean that the page got no questions from the installed pack.
    ASSERT_NE(c, nullptr);
    // Found by object name, so renaming the button breaks this test and not the build.
    QWidget* flag = page->findChild<QWidget*>(QStringLiteral("abgReport"));
    ASSERT_NE(flag, nullptr);
    QTest::mouseClick(flag, Qt::LeftButton);
    if (provided) {
      ASSERT_NE(w.reports, nullptr);
      // The expected title is put together from the case on screen, so the test does not depend on
      // which case comes first. Comparing the whole list also shows that one click opens one
      // report.
      EXPECT_EQ(w.reports->opened, QStringList{QStringLiteral("血气和电解质紊乱专练 | 病例: ") + c->case_id + QStringLiteral(" (") +
                                               c->diagnosis_name + QStringLiteral(")")});
      EXPECT_TRUE(toasts.isEmpty());
    } else {
      // The other half of the contract: without a provider the click tells the user that the
      // function is not open yet.
      EXPECT_EQ(toasts, QStringList{QStringLiteral("「报告问题」暂未开放，敬请期待")});
    }
  }
}

}  // namespace
