// The kit wired into an engine, and the root application over it.
#include "app/composition.h"
#include "app/kit_wiring.h"
#include "app/net_wiring.h"
#include "automation/area/automation_area.h"
#include "automation/canvas/automation_canvas_page.h"
#include "document/ui/docx_editor_page.h"
#include "automation/canvas/canvas_ui.h"
#include "seams/ui/document_editor_seam.h"
#include "automation/core/custom_block.h"
#include "automation/core/custom_block_runner.h"
#include "automation/ui/automation_run_pages.h"
#include "automation/ui/automation_ui.h"
#include "automation/ui/study_session_pages.h"
#include "banks/core/bank_library.h"
#include "banks/core/vision_recognition.h"
#include "base/hash.h"
#include "channel/messenger.h"
#include "docimport/core/ai_parsing_task_manager.h"
#include "docimport/ui/docimport_ui.h"
#include "docimport/ui/sticky_banner.h"
#include "engine/command_registry.h"
#include "engine/engine.h"
#include "engine/operation_registry.h"
#include "engine/process.h"
#include "engine/ui/document_types.h"
#include "engine/ui/navigator.h"
#include "engine/ui/root_application.h"
#include "engine/ui/window_ui.h"
#include "extensions/area/extensions_area.h"
#include "extensions/core/content_pack_installer.h"
#include "extensions/core/extension_manager.h"
#include "extensions/ui/extension_store_page.h"
#include "kit/core/app_colors.h"
#include "kit/core/kit_layout.h"
#include "kit/core/theme_color_source.h"
#include "kit/core/theme_provider.h"
#include "kit/kit_test_host.h"
#include "kit/ui/app_toast.h"
#include "kit/ui/kit_paint.h"
#include "library/ui/learning_page.h"
#include "library/ui/library_ui.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "quiz/ui/quiz_player_page.h"
#include "library/ui/review_node_list_page.h"
#include "library/ui/review_subject_list_page.h"
#include "mindmap/settings/mind_map_preferences.h"
#include "neurolab/core/neurolab_service.h"
#include "notes/core/storage_service.h"
#include "officialpacks/official_packs.h"
#include "package/package_signature.h"
#include "pdf/reader/pdf_reader_page.h"
#include "pdf/reader/pdf_reader_view.h"
#include "platform/app_paths.h"
#include "platform/preference_store.h"
#include "quiz/ui/mistake_book_page.h"
#include "quiz/ui/quiz_sheet_page.h"
#include "review/progress/study_activity_tracker.h"
#include "review/progress/study_archives_service.h"
#include "review/progress_ui/progress_ui.h"
#include "review/progress_ui/study_archives_page.h"
#include "runner/test_packages.h"
#include "seams/core/core_seams.h"
#include "seams/core/extension_seam.h"
#include "seams/core/shell_pages.h"
#include "seams/core/study_archive_seam.h"
#include "seams/ui/trainer_mistake_seams.h"
#include "shell/ui/file_open_service.h"
#include "support/await_task.h"
#include "support/await_task.h"
#include "support/forward_messenger.h"
#include "trainers/area/trainers_area.h"
#include "trainers/core/abg_training_service.h"
#include "trainers/ui/trainers_ui.h"

#include <QMenu>
#include <QApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTcpServer>
#include <QPushButton>
#include <QToolButton>

#include <QTemporaryDir>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace hz::kit;
using hz::kit::test::Running;
using hz::test::waitUntil;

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
  // No backend answers: a closed port fails every call at once.
  static void pointBackendAtAClosedPort() {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    qputenv("HZ_BACKEND_URL", QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort()).toUtf8());
    probe.close();
  }
  // Official content packs unpacked where the extension centre would leave them.
  static void unpackOfficialPacks(const QStringList& ids) {
    for (const QString& id : ids) {
      const QDir folder(QDir(hz::platform::AppPaths::dataDir()).filePath(QStringLiteral("extensions/") + id));
      QDir().mkpath(folder.path());
      for (const auto& entry : hz::officialpacks::officialPack(id).entries) {
        QFile out(folder.filePath(entry.name));
        QDir().mkpath(QFileInfo(out.fileName()).path());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(entry.bytes);
      }
    }
  }
  // A window's engine composed as the application composes it; `before` runs on the engine
  // before its window is composed.
  struct ComposedWindow {
    hz::channel::MessengerPair pair;
    std::unique_ptr<hz::engine::Engine> engine;
    std::unique_ptr<hz::engine::ui::WindowUi> ui;
    ComposedWindow(hz::engine::Process& process, const QStringList& args,
           const std::function<void(hz::engine::Engine&)>& before = {})
        : engine(std::make_unique<hz::engine::Engine>(process, hz::engine::parseLaunchArguments(args),
                                                      std::make_unique<hz::test::ForwardMessenger>(pair.second()))) {
      if (before) before(*engine);
      ui = std::make_unique<hz::engine::ui::WindowUi>(*engine);
      hz::app::composeEngine(*engine, *ui);
    }
    // Starts the engine and waits until it says it is ready.
    bool start() {
      bool ready = false;
      QObject::connect(engine.get(), &hz::engine::Engine::ready, [&ready] { ready = true; });
      engine->start();
      return waitUntil([&] { return ready; }, 10000);
    }
  };
};

}  // namespace

TEST_F(RootFixture, RegistrationFillsStartupSlotsAndMakesToastsReal) {
  auto engine = makeEngine();
  hz::engine::ui::WindowUi ui(*engine);
  hz::app::wireKit(*engine, ui);
  using hz::engine::StartupStep;
  EXPECT_TRUE(engine->startup().has(StartupStep::GlassInit));
  EXPECT_TRUE(engine->startup().has(StartupStep::DeviceHelperInit));
  Running<bool> step([](hz::engine::Engine* e) -> hz::base::Task<bool> {
    co_await e->startup().get(StartupStep::DeviceHelperInit)(*e);
    co_return true;
  }(engine.get()));
  ASSERT_TRUE(step.wait());
  EXPECT_TRUE(engine->get<DeviceHelper>().isInitialized());

  // As in the host: the root sits inside the window the host owns.
  QWidget view;
  auto* root = new hz::engine::ui::RootApplication(*engine, ui, &view);
  view.resize(700, 500);
  root->resize(700, 500);
  view.show();
  ASSERT_TRUE(waitUntil([&] { return root->isBuilt(); }));
  ui.showToast(QStringLiteral("已保存"), hz::kit::ToastKind::Error);
  ToastCard* card = ToastHost::of(root)->current();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->parentWidget(), root) << "toasts live inside the root and its theme";
  EXPECT_EQ(isDark(card), root->isDarkTheme());
  EXPECT_EQ(card->message(), QStringLiteral("已保存"));
  EXPECT_EQ(card->type(), ToastKind::Error);
  EXPECT_EQ(card->durationMs(), 2600);
}

TEST_F(RootFixture, RootWaitsForTheThemeModeThenSwitchesAndRemembers) {
  process->preferences().setString(ThemeProvider::kKey, QStringLiteral("dark"));
  auto engine = makeEngine();
  hz::engine::ui::WindowUi ui(*engine);
  hz::app::wireKit(*engine, ui);
  int splashBuilt = 0;
  ui.registerPage(hz::engine::ui::pages::kSplash, [&](hz::engine::Engine&, hz::engine::ui::WindowUi&, const hz::base::Json&) -> std::unique_ptr<QWidget> {
    ++splashBuilt;
    return std::make_unique<QWidget>();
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

// Every kind of window composed as the application does starts without a wiring mistake
// (in this strict build a mistake stops the process).
TEST_F(RootFixture, ComposedEnginesOfEveryWindowKindStart) {
  const QList<QStringList> kinds = {
      {},
      {QStringLiteral("multi_window"), QStringLiteral("2"), QStringLiteral(R"({"type":"main","readOnly":true})")},
      {QStringLiteral("multi_window"), QStringLiteral("3"), QStringLiteral(R"({"type":"mind_map","title":"t"})")}};
  for (const QStringList& args : kinds) {
    SCOPED_TRACE(args.join(' ').toStdString());
    ComposedWindow w(*process, args);
    auto& e = w.engine;
    ASSERT_TRUE(w.start());
    e.reset();
  }
}

// Main and mind-map windows load the mind-map preferences during start-up, each engine its own
// service over the one store.
TEST_F(RootFixture, StartUpLoadsTheMindMapPreferencesOfEveryWindow) {
  const QList<QStringList> kinds = {
      {}, {QStringLiteral("multi_window"), QStringLiteral("3"), QStringLiteral(R"({"type":"mind_map","title":"t"})")}};
  double angle = 30.0;
  for (const QStringList& args : kinds) {
    SCOPED_TRACE(args.join(' ').toStdString());
    ComposedWindow w(*process, args, [&](hz::engine::Engine& en) { EXPECT_TRUE(en.preferences().setDouble(QStringLiteral("mind_map_gradient_angle"), angle)); });
    auto& e = w.engine;
    ASSERT_TRUE(w.start());
    auto& prefs = e->get<hz::mindmap::MindMapPreferencesService>();
    EXPECT_TRUE(prefs.isInitialized());
    EXPECT_DOUBLE_EQ(prefs.gradientAngle(), angle);
    e.reset();
    angle += 15.0;
  }
}

// Each main window has its own import tasks, its import command and its sticky banner; an
// import whose steps are not there yet fails honestly and the banner says so.
TEST_F(RootFixture, EveryMainWindowHasItsOwnImportTasksCommandAndBanner) {
  hz::channel::MessengerPair firstPair;
  hz::channel::MessengerPair secondPair;
  auto composed = [this](hz::channel::MessengerPair& pair) {
    return std::make_unique<hz::engine::Engine>(*process, hz::engine::parseLaunchArguments({}),
                                                std::make_unique<hz::test::ForwardMessenger>(pair.second()));
  };
  auto first = composed(firstPair);
  hz::engine::ui::WindowUi firstUi(*first);
  hz::app::composeEngine(*first, firstUi);
  auto second = composed(secondPair);
  hz::engine::ui::WindowUi secondUi(*second);
  hz::app::composeEngine(*second, secondUi);

  auto& commands = first->get<hz::engine::CommandRegistry>();
  const hz::engine::Command* command =
      commands.find(hz::engine::CommandRegistry::kWindowScope, QString::fromLatin1(hz::docimport::kAiImportCommand));
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->label, QStringLiteral("AI 导入文档"));
  auto& tasks = first->get<hz::docimport::AiParsingTaskManager>();
  EXPECT_NE(&tasks, &second->get<hz::docimport::AiParsingTaskManager>());

  QWidget view;
  auto* root = new hz::engine::ui::RootApplication(*first, firstUi, &view);
  view.resize(800, 600);
  root->resize(800, 600);
  view.show();
  ASSERT_TRUE(waitUntil([&] { return root->isBuilt(); }));
  auto* banner = root->findChild<hz::docimport::GlobalStickyNotificationBanner*>();
  ASSERT_NE(banner, nullptr);
  EXPECT_FALSE(banner->isVisible());

  tasks.startParsingTask(QStringLiteral("qwen-plus"), QStringLiteral("内科学"), QString(), QStringLiteral("讲义.pdf"),
                         dir.filePath(QStringLiteral("讲义.pdf")), QStringLiteral("ppt"), QStringLiteral("正文"),
                         std::nullopt);
  EXPECT_TRUE(second->get<hz::docimport::AiParsingTaskManager>().tasks().empty());
  ASSERT_TRUE(waitUntil([&] { return !tasks.unviewedFailedTasks().empty(); }, 10000));
  EXPECT_EQ(banner->form(), hz::docimport::GlobalStickyNotificationBanner::Form::failed);
  EXPECT_TRUE(banner->isVisible());
  EXPECT_EQ(banner->title()->text(), QStringLiteral("「讲义.pdf」解析未完成"));
}

// Each window has its own picture banks and recognition, over the one preference store.
TEST_F(RootFixture, EveryWindowHasItsOwnPictureBanks) {
  hz::channel::MessengerPair firstPair;
  hz::channel::MessengerPair secondPair;
  auto first = std::make_unique<hz::engine::Engine>(*process, hz::engine::parseLaunchArguments({}),
                                                    std::make_unique<hz::test::ForwardMessenger>(firstPair.second()));
  hz::engine::ui::WindowUi firstUi(*first);
  hz::app::composeEngine(*first, firstUi);
  auto second = std::make_unique<hz::engine::Engine>(*process, hz::engine::parseLaunchArguments({}),
                                                     std::make_unique<hz::test::ForwardMessenger>(secondPair.second()));
  hz::engine::ui::WindowUi secondUi(*second);
  hz::app::composeEngine(*second, secondUi);
  auto& banks = first->get<hz::banks::BankLibrary>();
  EXPECT_NE(&banks, &second->get<hz::banks::BankLibrary>());
  EXPECT_FALSE(banks.service(hz::banks::BankKind::Ecg).loadCatalog()->systems.empty());
  banks.service(hz::banks::BankKind::Ecg).toggleFavorite(QStringLiteral("ecg_001"));
  second->get<hz::banks::BankLibrary>().service(hz::banks::BankKind::Ecg).loadCatalog();
  EXPECT_TRUE(second->get<hz::banks::BankLibrary>().service(hz::banks::BankKind::Ecg).isFavorite(QStringLiteral("ecg_001")));
  EXPECT_NE(&first->get<hz::banks::VisionRecognition>(), &second->get<hz::banks::VisionRecognition>());

  // The toolbox's ECG card opens the ECG catalog; the mistake book's ECG folder lists the
  // bank's wrong answers by chapter and topic.
  const auto* module = firstUi.registries().toolboxModules.find(QStringLiteral("ecg_recognition"));
  ASSERT_NE(module, nullptr);
  EXPECT_TRUE(firstUi.hasPage(module->pageName));
  banks.service(hz::banks::BankKind::Ecg).recordAnswer(QStringLiteral("ecg_043"), false);
  const auto* folder = firstUi.registries().trainerFolders.find(QStringLiteral("ecg_recognition"));
  ASSERT_NE(folder, nullptr);
  const auto groups = hz::test::awaitTask(folder->wrongGroups());
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].title, QStringLiteral("心律失常与传导异常 · 心房颤动"));
  EXPECT_EQ(groups[0].questionIds, std::vector<QString>{QStringLiteral("ecg_043")});
  EXPECT_NE(firstUi.registries().trainerFolders.find(QStringLiteral("pathology_recognition")), nullptr);
}

// The 复习 tab's question review in a composed window: the subject whose note keeps
// questions is listed, its note below it, and the note opens as its question sheet.
TEST_F(RootFixture, TheQuestionReviewLeadsFromTheSubjectToTheNotesSheet) {
  ASSERT_NO_FATAL_FAILURE(pointBackendAtAClosedPort());
  ComposedWindow w(*process, {});
  auto& e = w.engine;
  auto& ui = *w.ui;
  ASSERT_TRUE(w.start());

  hz::notes::NoteContent note;
  note.quiz = hz::base::Json(R"([{"question":"心衰最常见的诱因是？","options":["感染","劳累"],"answer":"A"}])");
  hz::test::awaitTask(e->get<hz::notes::StorageService>().saveContent(QStringLiteral("内科学"), QStringLiteral("第三章"),
                                                                     QStringLiteral("心力衰竭"), std::move(note)));
  auto navigator = std::make_unique<hz::engine::ui::Navigator>();
  hz::engine::ui::Navigator& nav = *navigator;
  nav.resize(900, 700);
  auto* subjects = qobject_cast<hz::library::ReviewSubjectListPage*>(
      ui.createPage(hz::seams::pages::kReviewSubjectList, hz::base::Json{{"kind", "quiz"}}).release());
  ASSERT_TRUE(subjects);
  nav.push(subjects);
  ASSERT_TRUE(waitUntil([&] { return !subjects->isLoading(); }));
  ASSERT_EQ(subjects->subjects().size(), 1u);
  EXPECT_EQ(subjects->subjects().front().name, QStringLiteral("内科学"));

  subjects->openSubject(QStringLiteral("内科学"));
  auto* nodes = qobject_cast<hz::library::ReviewNodeListPage*>(nav.top());
  ASSERT_TRUE(nodes);
  ASSERT_TRUE(waitUntil([&] { return !nodes->isLoading(); }));
  ASSERT_EQ(nodes->nodes().size(), 1u);
  EXPECT_EQ(nodes->nodes().front().name, QStringLiteral("心力衰竭"));
  hz::test::awaitTask(nodes->open(nodes->nodes().front()));
  EXPECT_TRUE(qobject_cast<hz::quiz::QuizSheetPage*>(nav.top()));
  // Back on the list it loads again, then its back arrow leads to the subjects.
  ASSERT_TRUE(nav.pop());
  ASSERT_TRUE(waitUntil([&] { return nav.top() == nodes && !nodes->isLoading(); }));
  auto* back = nodes->findChild<QToolButton*>(QStringLiteral("reviewBack"));
  ASSERT_TRUE(back);
  back->click();
  ASSERT_TRUE(waitUntil([&] { return nav.top() == subjects && !subjects->isLoading(); }));

  // The cards' drill-down: a note with cards is put into the review plan from its menu.
  hz::notes::NoteContent cards;
  cards.flashcards = hz::base::Json(R"([{"front":"洋地黄中毒","back":"停药"},{"front":"利尿剂","back":"呋塞米"}])");
  hz::test::awaitTask(e->get<hz::notes::StorageService>().saveContent(QStringLiteral("药理学"), QStringLiteral("第二章"),
                                                                     QStringLiteral("强心药"), std::move(cards)));
  auto* cardNodes = qobject_cast<hz::library::ReviewNodeListPage*>(
      ui.createPage(QStringLiteral("review_node_list_probe"), {}).release());
  EXPECT_FALSE(cardNodes) << "no such page";
  auto* cardSubjects = qobject_cast<hz::library::ReviewSubjectListPage*>(
      ui.createPage(hz::seams::pages::kReviewSubjectList, hz::base::Json{{"kind", "flashcard"}}).release());
  ASSERT_TRUE(cardSubjects);
  nav.push(cardSubjects);
  ASSERT_TRUE(waitUntil([&] { return !cardSubjects->isLoading() && !cardSubjects->subjects().empty(); }));
  cardSubjects->openSubject(QStringLiteral("药理学"));
  cardNodes = qobject_cast<hz::library::ReviewNodeListPage*>(nav.top());
  ASSERT_TRUE(cardNodes);
  ASSERT_TRUE(waitUntil([&] { return !cardNodes->isLoading() && !cardNodes->nodes().empty(); }));
  EXPECT_FALSE(cardNodes->isInReview(cardNodes->nodes().front()));
  // Through the note's menu, a command of the page in the window's registry.
  QMenu* more = cardNodes->nodeMenu(cardNodes->nodes().front());
  ASSERT_NE(more, nullptr);
  QAction* add = more->findChild<QAction*>(QStringLiteral("review_node_add_review"));
  ASSERT_NE(add, nullptr);
  add->trigger();
  ASSERT_TRUE(waitUntil([&] { return !cardNodes->isLoading() && cardNodes->isInReview(cardNodes->nodes().front()); }));
  navigator.reset();
  e.reset();
  qunsetenv("HZ_BACKEND_URL");
}

// A PDF handed to a composed main window (the file given at start, a file from the desktop)
// opens in the PDF reader, not as a mind map.
TEST_F(RootFixture, APdfHandedToTheWindowOpensInTheReader) {
  const QString pdf = dir.filePath(QStringLiteral("讲义.pdf"));
  {
    QPdfWriter writer(pdf);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QSizeF(595, 842), QPageSize::Point));
    QPainter p(&writer);
    for (int i = 0; i < 3; ++i) {
      if (i) writer.newPage();
      p.drawText(QPointF(50, 50), QStringLiteral("教学样例 %1").arg(i + 1));
    }
  }
  ComposedWindow w(*process, {});
  auto& e = w.engine;
  auto& ui = *w.ui;
  ASSERT_TRUE(w.start());
  auto navigator = std::make_unique<hz::engine::ui::Navigator>();
  navigator->resize(900, 700);
  ui.setRootNavigator(navigator.get());
  ASSERT_TRUE(hz::test::awaitTask(e->get<hz::shell::FileOpenService>().openLocalFile(pdf)));
  auto* reader = qobject_cast<hz::pdf::PdfReaderPage*>(navigator->top());
  ASSERT_NE(reader, nullptr);
  ASSERT_TRUE(waitUntil([&] { return reader->view().pageCount() == 3; }));
  navigator.reset();
  e.reset();
}

// An automation opens a stored note in a composed window without any page: its map at the
// topic, or its questions at the one named; an unknown note or arguments it cannot take
// answer an error, and nothing opens.
TEST_F(RootFixture, TheOpenNoteOperationOpensAStoredNoteInTheWindow) {
  ASSERT_NO_FATAL_FAILURE(pointBackendAtAClosedPort());
  ComposedWindow w(*process, {});
  auto& e = w.engine;
  auto& ui = *w.ui;
  ASSERT_TRUE(w.start());
  auto& notes = e->get<hz::notes::StorageService>();
  hz::notes::NoteContent map;
  map.ravel = R"({"rootNode":{"id":"r","text":"心力衰竭","children":[{"id":"t","text":"诱因"}]}})";
  map.hasRavel = true;
  hz::test::awaitTask(notes.saveContent(QStringLiteral("内科学"), QStringLiteral("第三章"), QStringLiteral("心力衰竭"), map));
  hz::notes::NoteContent questions;
  questions.kivrel = hz::base::Json::array({hz::base::Json{{"id", "q1"}, {"questionText", "心输出量由什么决定？"}},
                                            hz::base::Json{{"id", "q2"}, {"questionText", "前负荷指什么？"}}})
                         .dump();
  hz::test::awaitTask(notes.saveContent(QStringLiteral("生理学"), QString(), QStringLiteral("心输出量"), questions));
  auto navigator = std::make_unique<hz::engine::ui::Navigator>();
  navigator->resize(900, 700);
  ui.setRootNavigator(navigator.get());
  auto& ops = e->get<hz::engine::OperationRegistry>();
  ASSERT_TRUE(ops.contains(hz::library::kOpenNoteOperation));

  const hz::base::Json opened = hz::test::awaitTask(ops.call(
      hz::library::kOpenNoteOperation,
      hz::base::Json{{"bookTitle", "内科学"}, {"chapterTitle", "第三章"}, {"nodeTitle", "心力衰竭"}, {"topic", "诱因"}}));
  EXPECT_EQ(opened.value("opened", std::string()), hz::base::toStd(hz::engine::ui::note_kinds::kMindMap));
  EXPECT_EQ(opened.value("nodeTitle", std::string()), "心力衰竭");
  ASSERT_EQ(navigator->depth(), 1);
  auto* editor = qobject_cast<hz::mindmap::RavelMindMapEditor*>(navigator->top());
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->isReadOnly());

  const hz::base::Json played = hz::test::awaitTask(ops.call(
      hz::library::kOpenNoteOperation, hz::base::Json{{"bookTitle", "生理学"}, {"nodeTitle", "心输出量"}, {"question", 1}}));
  EXPECT_EQ(played.value("opened", std::string()), hz::base::toStd(hz::engine::ui::note_kinds::kQuizPlayer));
  ASSERT_EQ(navigator->depth(), 2);
  auto* player = qobject_cast<hz::quiz::QuizPlayerPage*>(navigator->top());
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->questions().size(), 2u);
  EXPECT_EQ(player->currentIndex(), 1);

  const hz::base::Json refused[] = {
      hz::base::Json{{"bookTitle", "内科学"}, {"nodeTitle", "不存在的笔记"}},
      hz::base::Json{{"nodeTitle", "心力衰竭"}},
      hz::base::Json{{"bookTitle", "生理学"}, {"nodeTitle", "心输出量"}, {"question", "第一题"}},
      hz::base::Json{{"bookTitle", "生理学"}, {"nodeTitle", "心输出量"}, {"question", -1}},
      hz::base::Json::array(),
  };
  for (const hz::base::Json& arguments : refused) {
    SCOPED_TRACE(arguments.dump());
    EXPECT_THROW(hz::test::awaitTask(ops.call(hz::library::kOpenNoteOperation, arguments)), hz::engine::OperationError);
  }
  EXPECT_EQ(navigator->depth(), 2);
  navigator.reset();
  e.reset();
  qunsetenv("HZ_BACKEND_URL");
}

// Study progress in every main window: its own archive service and tracker, the start-up
// slots of the primary window, the archives page and the command the 我的 tab's row runs.
TEST_F(RootFixture, EveryMainWindowHasItsOwnStudyProgress) {
  hz::channel::MessengerPair firstPair;
  hz::channel::MessengerPair secondPair;
  auto composed = [this](hz::channel::MessengerPair& pair) {
    return std::make_unique<hz::engine::Engine>(*process, hz::engine::parseLaunchArguments({}),
                                                std::make_unique<hz::test::ForwardMessenger>(pair.second()));
  };
  auto first = composed(firstPair);
  hz::engine::ui::WindowUi firstUi(*first);
  hz::app::composeEngine(*first, firstUi);
  auto second = composed(secondPair);
  hz::engine::ui::WindowUi secondUi(*second);
  hz::app::composeEngine(*second, secondUi);
  using hz::engine::StartupStep;
  for (StartupStep step : {StartupStep::RecordAppLaunch, StartupStep::StudyActivityTracker, StartupStep::RewardNotifications})
    EXPECT_TRUE(first->startup().has(step));
  EXPECT_NE(&first->get<hz::review::StudyArchivesService>(), &second->get<hz::review::StudyArchivesService>());
  EXPECT_NE(&first->get<hz::review::StudyActivityTracker>(), &second->get<hz::review::StudyActivityTracker>());
  // The note store's full sync reaches the archive through its seam.
  EXPECT_EQ(first->find<hz::seams::StudyArchiveSeam>(),
            static_cast<hz::seams::StudyArchiveSeam*>(&first->get<hz::review::StudyArchivesService>()));
  EXPECT_TRUE(firstUi.hasPage(hz::review::kStudyArchivesPage));
  const hz::engine::Command* open = first->get<hz::engine::CommandRegistry>().find(
      hz::engine::CommandRegistry::kWindowScope, hz::review::kOpenStudyArchivesCommand);
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->label, QStringLiteral("学习档案"));
  std::unique_ptr<QWidget> page(firstUi.createPage(hz::review::kStudyArchivesPage));
  ASSERT_NE(qobject_cast<hz::review::ui::StudyArchivesPage*>(page.get()), nullptr);
}

// The extension centre in a composed window: the blood-gas trainer's button and the learning
// toolbox's card lead to it on its plugin tab, and it lists the registry's official skills.
TEST_F(RootFixture, TheTrainersButtonAndTheToolboxCardLeadToTheExtensionCentre) {
  ComposedWindow w(*process, {});
  auto& ui = *w.ui;
  const auto* module = ui.registries().toolboxModules.find(QStringLiteral("extension_center"));
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->pageName, hz::engine::ui::pages::kExtensionStore);
  auto* fromCard = qobject_cast<hz::extensions::ExtensionStorePage*>(ui.createPage(module->pageName, module->args).release());
  ASSERT_NE(fromCard, nullptr);
  EXPECT_EQ(fromCard->currentTab(), 1);
  fromCard->setTab(3);
  EXPECT_FALSE(fromCard->shownIds().isEmpty());
  delete fromCard;

  hz::engine::ui::Navigator nav;
  nav.resize(800, 600);
  QWidget* abg = ui.createPage(QString::fromLatin1(hz::trainers::kAbgQuizPage)).release();
  ASSERT_NE(abg, nullptr);
  nav.push(abg);
  auto* centre = abg->findChild<QPushButton*>(QStringLiteral("abgExtensionCentre"));
  ASSERT_NE(centre, nullptr);
  centre->click();
  auto* store = qobject_cast<hz::extensions::ExtensionStorePage*>(nav.top());
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->currentTab(), 1);
}

// An installer whose every pack is the package at `served`, signed with `release`.
void provideServedInstaller(hz::engine::Engine& e, const QString& served, const hz::test::TestKeys& release, const QString& root) {
  e.services().provide<hz::extensions::ContentPackInstaller>([served, release, root](hz::engine::Engine&) {
    hz::extensions::ContentPackInstaller::Ports ports;
    ports.fetchTicket = [served, release](QString id) -> hz::base::Task<std::optional<hz::extensions::ContentPackTicket>> {
      hz::extensions::ContentPackTicket t{QStringLiteral("1.0.0"), "https://packs.example/" + id, hz::base::sha256FileHex(served),
                                          QStringLiteral("free"), {}};
      t.signature = QString::fromLatin1(release.signature(hz::package::packTicketMessage(id, t.tier, t.version, *t.sha256)).toBase64());
      co_return t;
    };
    ports.download = [served](QString, QString file, std::function<void(qint64, qint64)>) -> hz::base::Task<int> {
      QFile::remove(file);
      if (!QFile::copy(served, file)) throw std::runtime_error("copy failed");
      co_return 200;
    };
    ports.trustedKey = release.publicKey;
    return std::make_unique<hz::extensions::ContentPackInstaller>(root, ports);
  });
}

// A window's engine whose installer serves every pack as one package, signed with a key of
// its own, and unpacks it under `root`.
struct ServedPackEngine {
  ServedPackEngine(hz::engine::Process& process, const QTemporaryDir& dir)
      : served(dir.filePath(QStringLiteral("served.pext"))), root(dir.filePath(QStringLiteral("extensions"))) {
    written = hz::test::writePackage(served, {hz::test::PackageEntry::file("manifest.json", R"({"id":"heart"})")});
    e = std::make_unique<hz::engine::Engine>(process, hz::engine::parseLaunchArguments({}),
                                             std::make_unique<hz::test::ForwardMessenger>(pair.second()));
    provideServedInstaller(*e, served, release, root);
  }
  hz::test::TestKeys release = hz::test::TestKeys::generate();
  QString served;
  QString root;
  bool written = false;
  hz::channel::MessengerPair pair;
  std::unique_ptr<hz::engine::Engine> e;
};

// A content pack installed from a trainer goes through the extension centre's registry: the
// seam the toolbox, the archiver and the deep links ask answers installed, and the centre
// lists the plugin as installed.
TEST_F(RootFixture, AContentPackInstalledFromATrainerIsRecordedByTheExtensionRegistry) {
  ServedPackEngine w(*process, dir);
  ASSERT_TRUE(w.written);
  auto& e = w.e;
  const QString& root = w.root;
  hz::engine::ui::WindowUi ui(*e);
  hz::app::composeEngine(*e, ui);
  const QString heart = QStringLiteral("official.plugin.heart_sound");
  ASSERT_TRUE(e->services().isProvided<hz::seams::ExtensionSeam>());
  auto* seam = e->find<hz::seams::ExtensionSeam>();
  ASSERT_NE(seam, nullptr);
  EXPECT_FALSE(seam->isOfficialPluginInstalled(heart));
  hz::test::awaitTask(hz::trainers::installContentPack(*e, heart));
  EXPECT_TRUE(seam->isOfficialPluginInstalled(heart));
  auto& registry = e->get<hz::extensions::ExtensionManager>();
  EXPECT_TRUE(registry.isInstalled(heart));
  EXPECT_TRUE(QFileInfo(QDir(root).filePath(heart + "/manifest.json")).isFile());
  // An id that is no official plugin is refused, and nothing is recorded for it.
  EXPECT_THROW(hz::test::awaitTask(seam->installOfficialPlugin(QStringLiteral("user.skill.1"), {})), std::exception);
  EXPECT_FALSE(registry.isInstalled(QStringLiteral("user.skill.1")));
}

// The extension area's core registers the installer, the registry and the seam by itself, with
// nothing of the centre's page: a pack installed by the one road is recorded in the registry.
TEST_F(RootFixture, TheExtensionCoreAloneInstallsAPackAndRecordsIt) {
  ServedPackEngine w(*process, dir);
  ASSERT_TRUE(w.written);
  auto& e = w.e;
  const QString& root = w.root;
  hz::seams::declareCoreSeams(e->services());
  hz::app::wireNet(*e);
  hz::extensions::registerCore(*e);
  hz::trainers::registerCore(*e);
  ASSERT_TRUE(e->services().isProvided<hz::extensions::ExtensionManager>());
  ASSERT_TRUE(e->services().isProvided<hz::seams::ExtensionSeam>());
  auto& registry = e->get<hz::extensions::ExtensionManager>();
  const QString heart = QStringLiteral("official.plugin.heart_sound");
  EXPECT_FALSE(registry.isInstalled(heart));
  hz::test::awaitTask(hz::trainers::installContentPack(*e, heart));
  EXPECT_TRUE(registry.isInstalled(heart));
  EXPECT_TRUE(e->get<hz::seams::ExtensionSeam>().isOfficialPluginInstalled(heart));
  EXPECT_TRUE(QFileInfo(QDir(root).filePath(heart + "/manifest.json")).isFile());
}

// A stored Word note opens as the kind the Word editor registered: its editor over the
// document the record keeps, as a cloud note, and the page it came from hears when it closed.
TEST_F(RootFixture, AStoredWordNoteOpensAsItsKindInTheWordEditor) {
  ComposedWindow w(*process, {});
  auto& e = w.engine;
  auto& ui = *w.ui;
  ASSERT_TRUE(w.start());
  auto navigator = std::make_unique<hz::engine::ui::Navigator>();
  navigator->resize(1100, 760);
  ui.setRootNavigator(navigator.get());
  auto* start = new QWidget;
  navigator->resetTo(start);
  const auto* open = e->get<hz::engine::ui::DocumentTypeRegistry>().noteOpener(hz::engine::ui::note_kinds::kWordNote);
  ASSERT_NE(open, nullptr);
  const hz::document::DocxDocument doc(QStringLiteral("心衰讲义"),
                                       {hz::document::DocxBlock(QStringLiteral("左心衰以肺淤血为主"), hz::document::DocxBlockType::paragraph)});
  hz::engine::ui::NoteOpenRequest r;
  r.bookTitle = hz::document::kWordNotesBook;
  r.nodeTitle = QStringLiteral("心衰讲义");
  r.record = hz::base::Json{{"ravel", doc.toJson().dump()}};
  r.from = start;
  int closed = 0;
  r.closed = [&closed] { ++closed; };
  ASSERT_TRUE((*open)(r));
  auto* page = qobject_cast<hz::document::DocxEditorPage*>(navigator->top());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->document().title, QStringLiteral("心衰讲义"));
  EXPECT_FALSE(page->document().isLocal);
  EXPECT_TRUE(page->plainText().contains(QStringLiteral("左心衰以肺淤血为主")));
  EXPECT_EQ(closed, 0);
  delete page;
  EXPECT_EQ(closed, 1);
  navigator.reset();
  e.reset();
}

// The pages of a composed window have no registry of their own: each shown page's keys are
// found through the window's registry and run its commands, and a custom key set on the
// window's registry reaches them. A page given no registry is refused.
TEST_F(RootFixture, APagesKeysAreInTheWindowsRegistry) {
  ComposedWindow w(*process, {});
  auto& engine = w.engine;
  auto& ui = *w.ui;
  auto& registry = engine->get<hz::engine::CommandRegistry>();
  struct Case {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
    QKeyCombination key;
    QString command;
  };
  const Case cases[] = {
      {"mistake book", [&] { return std::unique_ptr<QWidget>(ui.createPage(hz::seams::pages::kMistakeBook)); },
       QKeyCombination(Qt::Key_F5), QStringLiteral("mistake_book_refresh")},
      {"automation canvas",
       [&] { return std::unique_ptr<QWidget>(ui.createPage(QLatin1String(hz::automation::canvas::kCanvasPage))); },
       QKeyCombination(Qt::CTRL | Qt::Key_Slash), QStringLiteral("automation_shortcuts")},
      {"Word editor",
       [&] {
         hz::seams::DocumentEditorParams p;
         p.title = QStringLiteral("键位");
         p.text = QStringLiteral("正文");
         return engine->get<hz::seams::DocumentEditorSeam>().createEditor(std::move(p));
       },
       QKeyCombination(Qt::CTRL | Qt::Key_B), QStringLiteral("docx_bold")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<QWidget> page = c.make();
    ASSERT_NE(page, nullptr);
    page->resize(1000, 700);
    page->show();
    ASSERT_TRUE(waitUntil([&] { return registry.commandForKey(c.key) == c.command; }));
    const hz::engine::CommandRegistry::ScopeId pageScope = registry.activeScope();
    EXPECT_NE(pageScope, hz::engine::CommandRegistry::kWindowScope);
    EXPECT_NE(registry.findIn(pageScope, c.command), nullptr);
    // The user's key for the command is the one the window's registry finds.
    registry.setCustomShortcuts({{c.command, {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_J)}}});
    EXPECT_EQ(registry.commandForKey(QKeyCombination(Qt::CTRL | Qt::ALT | Qt::Key_J)), c.command);
    EXPECT_TRUE(registry.commandForKey(c.key).isEmpty());
    registry.setCustomShortcuts({});
    page.reset();
    EXPECT_EQ(registry.findIn(pageScope, c.command), nullptr) << "the page's scope goes with it";
  }
  hz::quiz::MistakeBookDeps none;
  EXPECT_THROW(hz::quiz::MistakeBookPage{std::move(none)}, std::invalid_argument);
}

// Every kind a library hit opens as and every entry of the new-document wizard is a document
// kind some area of a composed window registered.
TEST_F(RootFixture, EveryHitKindAndWizardEntryOfAMainWindowIsRegistered) {
  ComposedWindow w(*process, {});
  auto& engine = w.engine;
  const auto& types = engine->get<hz::engine::ui::DocumentTypeRegistry>();
  ASSERT_FALSE(hz::library::hitKinds().empty());
  for (const hz::library::HitKind& kind : hz::library::hitKinds())
    EXPECT_NE(types.noteOpener(kind.kind), nullptr) << kind.kind.toStdString();
  EXPECT_NE(types.newDocumentMaker(hz::engine::ui::new_document_kinds::kWordNote), nullptr);
  EXPECT_NE(types.newDocumentMaker(hz::engine::ui::new_document_kinds::kMindMap), nullptr);
  // Nothing is registered that no page asks for.
  QStringList asked;
  for (const hz::library::HitKind& kind : hz::library::hitKinds()) asked << kind.kind;
  asked << hz::engine::ui::note_kinds::kWordNote;  // the workspace's Word notes
  EXPECT_NE(types.noteOpener(hz::engine::ui::note_kinds::kWordNote), nullptr);
  for (const QString& kind : types.noteKinds()) EXPECT_TRUE(asked.contains(kind)) << kind.toStdString();
  // The wizard's two entries (a folder page and the learning notes make maps too).
  EXPECT_EQ(types.newDocumentKinds(), (QStringList{hz::engine::ui::new_document_kinds::kMindMap,
                                                   hz::engine::ui::new_document_kinds::kWordNote}));
}

// The automations of a composed window: the areas answer every data source of the custom
// blocks, the picture banks' questions reach them, and the run history is the page of the
// automation notices' link.
TEST_F(RootFixture, EveryMainWindowAnswersTheCustomBlockSourcesAndShowsItsRuns) {
  ComposedWindow w(*process, {});
  auto& engine = w.engine;
  auto& ui = *w.ui;
  auto& ops = engine->get<hz::engine::OperationRegistry>();
  for (const char* id : {"quiz.wrongQuestions", "flashcards.dueCardsBefore", "quiz.wrongCountByPoint", "quiz.answerStats",
                         "ai.chatSessions", "ai.chatSession", "assistant.retrieve", "assistant.retrieveTextbook",
                         "mindmap.mnemonics", "banks.pool", "banks.wrongItems", "trainers.soundPool",
                         "trainers.soundWrongItems"})
    EXPECT_TRUE(ops.contains(QString::fromLatin1(id))) << id;
  const hz::base::Json ecg = hz::test::awaitTask(ops.call(QStringLiteral("banks.pool"), hz::base::Json{{"bank", "ecg"}}));
  ASSERT_FALSE(ecg["items"].empty());
  EXPECT_FALSE(ecg["items"][0].value("featureName", std::string()).empty());
  const hz::base::Json heart = hz::test::awaitTask(ops.call(QStringLiteral("banks.pool"), hz::base::Json{{"bank", "heartSound"}}));
  EXPECT_TRUE(heart["items"].empty());
  EXPECT_THROW(hz::test::awaitTask(ops.call(QStringLiteral("banks.pool"), hz::base::Json::object())), hz::engine::OperationError);
  EXPECT_TRUE(hz::test::awaitTask(ops.call(QStringLiteral("trainers.soundWrongItems"), hz::base::Json{{"bank", "lung"}}))["items"].is_array());
  EXPECT_THROW(hz::test::awaitTask(ops.call(QStringLiteral("trainers.soundPool"), hz::base::Json{{"bank", "ecg"}})),
               hz::engine::OperationError);
  EXPECT_EQ(hz::test::awaitTask(ops.call(QStringLiteral("mindmap.mnemonics"), hz::base::Json::object()))["mnemonics"].is_array(), true);

  ASSERT_TRUE(ui.hasPage(hz::seams::pages::kAutomationRunHistory));
  std::unique_ptr<QWidget> page(ui.createPage(hz::seams::pages::kAutomationRunHistory));
  ASSERT_NE(qobject_cast<hz::automation::ui::AutomationRunHistoryPage*>(page.get()), nullptr);
  EXPECT_NE(engine->find<hz::automation::ui::AutomationWindow>(), nullptr);
  EXPECT_TRUE(engine->get<hz::automation::AutomationArea>().customBlocks().blocks().empty());

  // A second window of the account writes its runs through the same store, never a list of its own.
  hz::channel::MessengerPair otherPair;
  auto other = std::make_unique<hz::engine::Engine>(*process, hz::engine::parseLaunchArguments({}),
                                                    std::make_unique<hz::test::ForwardMessenger>(otherPair.second()));
  hz::engine::ui::WindowUi otherUi(*other);
  hz::app::composeEngine(*other, otherUi);
  auto& area = engine->get<hz::automation::AutomationArea>();
  auto& otherArea = other->get<hz::automation::AutomationArea>();
  EXPECT_NE(&area.engine(), &otherArea.engine());
  EXPECT_EQ(&area.runs(), &otherArea.runs());
}

// The extension centre of a composed window opens the canvas editor, whose test run goes
// through the window's study session.
TEST_F(RootFixture, TheExtensionCentreOpensTheCanvasAndItsTestRunIsAStudySession) {
  ComposedWindow w(*process, {});
  auto& ui = *w.ui;
  hz::engine::ui::Navigator nav;
  nav.resize(1200, 800);
  QWidget* store = ui.createPage(hz::engine::ui::pages::kExtensionStore, hz::base::Json{{"category", "automation"}}).release();
  ASSERT_NE(store, nullptr);
  nav.push(store);
  nav.show();
  auto* add = store->findChild<QPushButton*>(QStringLiteral("extensionNewAutomation"));
  ASSERT_NE(add, nullptr);
  add->click();
  auto* canvas = qobject_cast<hz::automation::canvas::AutomationCanvasPage*>(nav.top());
  ASSERT_NE(canvas, nullptr);
  EXPECT_FALSE(canvas->graph().nodes().empty());
  ASSERT_TRUE(canvas->commands().run(QStringLiteral("automation_run")));
  EXPECT_TRUE(canvas->isRunning());
  EXPECT_NE(qobject_cast<hz::automation::ui::WorkflowStudySessionPage*>(nav.top()), nullptr)
      << "the session page covers the canvas during the run";
}

// The mistake book of a composed window: each trainer registers its folder under the id the
// book looks for, so a heart sound and blood-gas cases answered wrong are there, the cases
// grouped by their category.
TEST_F(RootFixture, TheTrainersWrongAnswersReachTheMistakeBook) {
  unpackOfficialPacks({QStringLiteral("official.plugin.heart_sound"), QStringLiteral("official.plugin.abg_training")});
  ComposedWindow w(*process, {});
  auto& e = w.engine;
  auto& ui = *w.ui;
  for (const QString& module : {hz::seams::trainer_modules::kNeuroLab, hz::seams::trainer_modules::kAtlas,
                                hz::seams::trainer_modules::kPathology, hz::seams::trainer_modules::kEcg,
                                hz::seams::trainer_modules::kBloodGas, hz::seams::trainer_modules::kHeartSound,
                                hz::seams::trainer_modules::kLungSound})
    EXPECT_NE(ui.registries().trainerFolders.find(module), nullptr) << module.toStdString();

  auto& heart = e->get<hz::trainers::HeartSoundService>();
  const auto systems = heart.loadCatalog();
  ASSERT_FALSE(systems.empty());
  heart.recordAnswer(systems[0].topics[0].questions[0].id, false);
  auto& abg = e->get<hz::trainers::AbgTrainingService>();
  ASSERT_FALSE(abg.loadQuestions().empty());
  abg.recordAnswer(QStringLiteral("abg_008"), false);  // a dehydration
  abg.recordAnswer(QStringLiteral("abg_010"), false);  // a hyperkalaemia

  hz::quiz::MistakeBookDeps deps;
  deps.quizMistakes = []() -> hz::base::Task<hz::quiz::MistakesBySource> { co_return hz::quiz::MistakesBySource{}; };
  deps.trainers = &ui.registries().trainerFolders;
  const auto folders = hz::test::awaitTask(hz::quiz::loadMistakeFolders(deps));
  const auto folderNamed = [&folders](const QString& title) -> const hz::quiz::MistakeFolder* {
    for (const auto& f : folders)
      if (f.title == title) return &f;
    return nullptr;
  };
  const hz::quiz::MistakeFolder* sounds = folderNamed(QStringLiteral("心音听诊"));
  ASSERT_NE(sounds, nullptr);
  EXPECT_EQ(sounds->count(), 1);
  const hz::quiz::MistakeFolder* gases = folderNamed(QStringLiteral("血气分析"));
  ASSERT_NE(gases, nullptr);
  EXPECT_TRUE(gases->unavailableReason.isEmpty()) << gases->unavailableReason.toStdString();
  QStringList groups;
  for (const auto& g : gases->groups) groups << g.title;
  groups.sort();
  EXPECT_EQ(groups, (QStringList{QStringLiteral("水钠代谢"), QStringLiteral("钾代谢紊乱")}));
}

// An automation of a composed window reads the mistake book as a whole: the wrong ECG,
// blood-gas, heart-sound and NeuroLab answers reach the daily review's wrong-answer block
// through the one operation the book's folders share, and the custom blocks' mistakes source.
TEST_F(RootFixture, AnAutomationSeesEveryFolderOfTheMistakeBook) {
  unpackOfficialPacks({QStringLiteral("official.plugin.heart_sound"), QStringLiteral("official.plugin.abg_training"),
                       QStringLiteral("official.plugin.neurolab")});
  ComposedWindow w(*process, {});
  auto& e = w.engine;
  auto& ecg = e->get<hz::banks::BankLibrary>().service(hz::banks::BankKind::Ecg);
  const auto catalog = ecg.loadCatalog();
  ASSERT_FALSE(catalog->systems.empty());
  const QString ecgId = catalog->systems[0].topics[0].questions[0].id;
  ecg.recordAnswer(ecgId, false);
  auto& abg = e->get<hz::trainers::AbgTrainingService>();
  ASSERT_FALSE(abg.loadQuestions().empty());
  abg.recordAnswer(QStringLiteral("abg_008"), false);
  auto& heart = e->get<hz::trainers::HeartSoundService>();
  const auto sounds = heart.loadCatalog();
  ASSERT_FALSE(sounds.empty());
  heart.recordAnswer(sounds[0].topics[0].questions[0].id, false);
  auto& neuro = e->get<hz::neurolab::NeuroLabService>();
  neuro.ensureInitialized();
  neuro.loadQuiz(1);
  ASSERT_FALSE(neuro.bank().allQuestions().empty());
  const QString neuroId = neuro.bank().allQuestions()[0].id;
  neuro.recordPracticeAnswer(neuroId, false);

  auto& ops = e->get<hz::engine::OperationRegistry>();
  const hz::base::Json book = hz::test::awaitTask(ops.call(QStringLiteral("mistakes.all"), hz::base::Json::object()));
  QStringList folders;
  for (const auto& a : book["answers"]) folders << QString::fromStdString(a.value("folder", std::string()));
  folders.sort();
  EXPECT_EQ(folders, (QStringList{QStringLiteral("心电图"), QStringLiteral("心音听诊"), QStringLiteral("神经系统"),
                                  QStringLiteral("血气分析")}));

  auto& automations = e->get<hz::automation::AutomationArea>().engine();
  hz::automation::WorkflowActionItem step;
  step.actionId = QStringLiteral("learning_mistake_review");
  step.params = hz::base::Json{{"subject", "全部科目"}, {"count", 10}, {"includeVariant", false}};
  const auto result = hz::test::awaitTask(automations.executeAction(step));
  ASSERT_TRUE(result.isSuccess) << result.message.toStdString();
  EXPECT_FALSE(result.message.contains(QStringLiteral("错题本里没有错题"))) << result.message.toStdString();
  EXPECT_EQ(result.data.value("wrongCount", 0), 4) << result.message.toStdString();
  EXPECT_TRUE(result.message.contains(QStringLiteral("其中 2 道要看图或听音"))) << result.message.toStdString();
  QStringList replayed;
  for (const auto& q : result.data["studyQuestions"]) replayed << QString::fromStdString(q.value("id", std::string()));
  replayed.sort();
  QStringList expected{QStringLiteral("abg_008"), neuroId};
  expected.sort();
  EXPECT_EQ(replayed, expected) << "the picture and the sound stay for their own trainers";

  // The custom blocks' wrong-answer source reads the same book.
  hz::automation::CustomBlockRequest request;
  const auto section = hz::test::awaitTask(
      hz::automation::CustomBlockRunner::defaultFetchers().at(QStringLiteral("bind_mistakes"))(automations, request));
  EXPECT_TRUE(section.text.contains(QStringLiteral("【心电图】"))) << section.text.toStdString();
  EXPECT_TRUE(section.text.contains(QStringLiteral("【神经系统】"))) << section.text.toStdString();
}

// The Word text's edits are operations of the composed window's registry: they reach the
// Word page open in it by its name, and leave it when the page goes.
TEST_F(RootFixture, TheWordTextsEditsAreTheWindowsOperations) {
  ComposedWindow w(*process, {});
  auto& operations = w.engine->get<hz::engine::OperationRegistry>();
  const auto call = [&](const char* id, hz::base::Json arguments) {
    return hz::test::awaitTask(operations.call(QString::fromLatin1(id), std::move(arguments)));
  };
  hz::seams::DocumentEditorParams p;
  p.title = QStringLiteral("药理讲义");
  p.text = QStringLiteral("抑制细胞壁合成");
  std::unique_ptr<QWidget> shown = w.engine->get<hz::seams::DocumentEditorSeam>().createEditor(std::move(p));
  auto* page = qobject_cast<hz::document::DocxEditorPage*>(shown.get());
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(call("document.openDocuments", hz::base::Json::object())["documents"],
            (hz::base::Json{{{"document", "药理讲义"}}}));
  EXPECT_EQ(call("document.toggleCloze", {{"document", "药理讲义"}, {"from", 2}, {"to", 5}})["applied"], true);
  EXPECT_EQ(page->markup().trimmed(), QStringLiteral("抑制{{细胞壁}}合成"));
  shown.reset();
  EXPECT_EQ(call("document.openDocuments", hz::base::Json::object())["documents"], hz::base::Json::array());
}
