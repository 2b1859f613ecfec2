// NeuroLab in a window: the toolbox card's page, and a wrong practice answer found again in the
// mistake book's NeuroLab folder and played from there.
#include "engine/engine.h"
#include "engine/process.h"
#include "engine/ui/area_registries.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "kit/kit_test_host.h"
#include "neurolab/core/neurolab_area.h"
#include "neurolab/core/neurolab_service.h"
#include "base/json.h"
#include "neurolab/core/sample_pack.h"
#include "neurolab/ui/neurolab_page.h"
#include "neurolab/ui/neurolab_ui.h"
#include "neurolab/ui/practice_pages.h"
#include "platform/app_paths.h"
#include "seams/ui/trainer_mistake_seams.h"
#include "seams/ui/ui_seams.h"
#include "support/forward_messenger.h"
#include "support/unwired_kit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace hz;

namespace {

// Members are destroyed in reverse order of declaration, so the host widget and the pages under it
// go first, then the ui, the engine, the process and last the temporary directory. Reordering them
// would let an object outlive one it was built from.
struct Window {
  QTemporaryDir dir;
  std::unique_ptr<engine::Process> process;
  channel::MessengerPair pair;
  std::unique_ptr<engine::Engine> e;
  std::unique_ptr<engine::ui::WindowUi> ui;
  QWidget host;
  // Not owned here: it is created as a child of host, and Qt deletes it along with its parent.
  engine::ui::Navigator* nav = nullptr;

  Window() {
    engine::Process::Options o;
    // Both paths lie in the temporary directory, so each Window has preferences of its own and
    // leaves none behind.
    o.preferenceStorePath = dir.filePath(QStringLiteral("prefs.sqlite"));
    o.crashLogPath = dir.filePath(QStringLiteral("crash.txt"));
    process = std::make_unique<engine::Process>(o);
    e = std::make_unique<engine::Engine>(*process, engine::parseLaunchArguments({}),
                                         std::make_unique<hz::test::ForwardMessenger>(pair.second()));
    seams::declareUiSeams(e->services());
    hz::test::declareKitUnwired(e->services());
    ui = std::make_unique<engine::ui::WindowUi>(*e);
    neurolab::registerCore(*e);
    neurolab::registerUi(*e, *ui);
    nav = new engine::ui::Navigator(&host);
    auto* l = new QVBoxLayout(&host);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(nav);
    ui->setRootNavigator(nav);
    host.resize(900, 900);
    host.show();
  }
  // The destructor's body runs before any member is destroyed, so the window is hidden while the
  // ui and engine still exist.
  ~Window() { host.hide(); }
};

// Writes under the application's data directory, not the Window's temporary one, so the test calls
// it before it builds a Window. It returns void because the ASSERT macros leave the function with
// a plain return.
void installSamplePack() {
  const QString folder = QDir(platform::AppPaths::dataDir()).filePath(QStringLiteral("extensions/official.plugin.neurolab"));
  QDir().mkpath(folder);
  for (const auto& [name, bytes] : neurolab::samplePackFiles()) {
    QFile f(QDir(folder).filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
}

TEST(NeuroLabWindow, TheToolboxCardOpensThePageAndAWrongAnswerReachesTheMistakeBook) {
  installSamplePack();
  Window w;
  const engine::ui::ToolboxModuleEntry* entry = w.ui->registries().toolboxModules.find(QStringLiteral("neurolab_training"));
  ASSERT_NE(entry, nullptr);
  // release() leaves the page without a smart pointer to delete it; the raw pointer goes on to the
  // navigator through resetTo.
  QWidget* page = w.ui->createPage(entry->pageName, entry->args).release();
  auto* lab = qobject_cast<neurolab::ui::NeuroLabPage*>(page);
  ASSERT_NE(lab, nullptr);
  w.nav->resetTo(page);
  QApplication::processEvents();

  // 练一练 pushes the selection page over the lab.
  auto* selection = qobject_cast<neurolab::ui::PracticeSelectionPage*>(lab->openPractice());
  ASSERT_NE(selection, nullptr);
  EXPECT_EQ(w.nav->top(), selection);
  EXPECT_EQ(selection->selection().poolSize(), static_cast<int>(neurolab::samplePracticeBank().at("questions").size()));
  neurolab::ui::PracticePlayerPage* player = selection->start();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(w.nav->top(), player);
  // A copy, because the question's id, group and correct index are still compared after this
  // player has been closed.
  const neurolab::NeuroLabPracticeQuestion asked = player->currentQuestion();
  // The next option round is a wrong one as long as there are at least two: with four options and
  // correctIndex 3, (3 + 1) % 4 gives 0.
  player->selectOption((asked.correctIndex + 1) % asked.options.size());
  Q_EMIT player->closeRequested();
  QApplication::processEvents();
  EXPECT_EQ(w.nav->top(), selection);

  const engine::ui::TrainerFolderEntry* folder = w.ui->registries().trainerFolders.find(seams::trainer_modules::kNeuroLab);
  ASSERT_NE(folder, nullptr);
  // The groups arrive asynchronously, so wait() has to succeed before result() is read.
  kit::test::Running<std::vector<engine::ui::TrainerMistakeGroup>> groups(folder->wrongGroups());
  ASSERT_TRUE(groups.wait());
  ASSERT_EQ(groups.result().size(), 1u);
  EXPECT_EQ(groups.result()[0].title, asked.groupName);
  EXPECT_EQ(groups.result()[0].questionIds, std::vector<QString>{asked.id});

  QWidget* replay = folder->openPractice(selection, QStringLiteral("错题本 · 神经系统"), groups.result()[0].questionIds);
  auto* again = qobject_cast<neurolab::ui::PracticePlayerPage*>(replay);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(w.nav->top(), again);
  EXPECT_EQ(again->count(), 1);
  EXPECT_EQ(again->currentQuestion().id, asked.id);
  // Reuses the index from the first run, which holds only if the replay keeps the question's
  // options in the same order.
  again->selectOption(asked.correctIndex);
  // Asks the folder again, since the earlier result was fetched before the right answer was given.
  kit::test::Running<std::vector<engine::ui::TrainerMistakeGroup>> after(folder->wrongGroups());
  ASSERT_TRUE(after.wait());
  EXPECT_TRUE(after.result().empty()) << "answered right, it leaves the folder";
}

}  // namespace
