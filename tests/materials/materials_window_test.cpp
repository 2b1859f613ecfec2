// The study materials in a composed window, light and dark: the toolbox's three entries open
// their pages, every text reads against what is painted under it, and the report dialog
// other areas open through their seam is this area's. With HZ_SHOTS_DIR set the shots are kept.
#include "app/composition.h"
#include "channel/messenger.h"
#include "engine/engine.h"
#include "engine/process.h"
#include "engine/ui/area_registries.h"
#include "engine/ui/navigator.h"
#include "engine/ui/root_application.h"
#include "engine/ui/window_ui.h"
#include "kit/core/theme_provider.h"
#include "kit/ui/glass_dialog.h"
#include "materials/core/materials_area.h"
#include "materials/core/valuable_pdf_item.h"
#include "materials/core/valuable_pdf_service.h"
#include "materials/sample_pdfs.h"
#include "materials/ui/issue_report_dialog.h"
#include "materials/ui/notes_catalog_page.h"
#include "materials/ui/valuable_subject_pages.h"
#include "pdf/page_editor/pdf_page_editor_page.h"
#include "pdf/page_editor/pdf_page_editor_ribbon.h"
#include "pdf/page_editor/pdf_page_editor_states.h"
#include "seams/core/featured_notes_update_seam.h"
#include "seams/core/handwritten_notes_seam.h"
#include "seams/ui/content_issue_report_seam.h"
#include "support/await_task.h"
#include "support/forward_messenger.h"
#include "support/pixel_contrast.h"
#include "support/test_env.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QLabel>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using hz::test::waitUntil;

namespace {

// Builds a complete window's engine on a temporary folder and an unreachable backend. Later
// members refer to earlier ones, so the declaration order matters when they are destroyed.
class MaterialsWindow : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  hz::channel::MessengerPair pair;
  std::unique_ptr<hz::engine::Process> process;
  std::unique_ptr<hz::engine::Engine> e;
  std::unique_ptr<hz::engine::ui::WindowUi> ui;

  void SetUp() override {
    QTcpServer probe;  // a closed port: every backend call fails at once
    // With no port given the system picks a free one. Closing the socket afterwards leaves a port
    // number on which nothing listens, so connections are refused instead of running into a
    // timeout.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    qputenv("HZ_BACKEND_URL", QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort()).toUtf8());
    probe.close();
    hz::engine::Process::Options o;
    o.preferenceStorePath = dir.filePath(QStringLiteral("prefs.sqlite"));
    o.crashLogPath = dir.filePath(QStringLiteral("crash.txt"));
    process = std::make_unique<hz::engine::Process>(o);
    // The engine's messenger is built on one end of pair, and the engine itself on process. Both
    // are declared above it and so outlive it.
    e = std::make_unique<hz::engine::Engine>(*process, hz::engine::parseLaunchArguments({}),
                                             std::make_unique<hz::test::ForwardMessenger>(pair.second()));
    ui = std::make_unique<hz::engine::ui::WindowUi>(*e);
    // Registers the areas' services and pages with the engine and the window; without it the
    // lookups of modules, pages and seams in the tests would find nothing.
    hz::app::composeEngine(*e, *ui);
    // Toasts are swallowed, so none can lie over the page while its texts are being measured.
    ui->setToastPresenter([](const QString&, hz::kit::ToastKind) {});
  }
  void TearDown() override {
    // The window part holds a reference to the engine and has to go first. The variable is cleared
    // at the end so that later tests in the same process do not inherit the dead address.
    ui.reset();
    e.reset();
    qunsetenv("HZ_BACKEND_URL");
  }
};

// A label can be visible in itself and still not be seen: a hidden ancestor below top rules it
// out, and so does an empty visible region, as when it is scrolled out of view.
bool onScreen(const QWidget* w, const QWidget* top) {
  for (const QWidget* p = w; p && p != top; p = p->parentWidget())
    if (!p->isVisible()) return false;
  return !w->visibleRegion().isEmpty();
}

// Grabs the window until two shots in a row are identical, which means that fades and other
// animations have ended. If that does not happen within 5000 ms, the latest shot is returned and
// no failure is raised.
QImage settledShot(QWidget* root) {
  QImage shot = root->grab().toImage();
  waitUntil([&] {
    const QImage again = root->grab().toImage();
    const bool same = again == shot;
    shot = again;
    return same;
  }, 5000);
  return shot;
}

// Measures each readable label against the pixels around it and returns how many were measured.
// Callers check that number, because a page with no labels at all would otherwise pass.
int checkTexts(const QImage& shot, QWidget* within) {
  int texts = 0;
  for (const QLabel* l : within->findChildren<QLabel*>()) {
    if (l->text().trimmed().isEmpty() || !onScreen(l, within->window())) continue;
    // The shot covers the whole window, so the label's seen part is converted to window
    // coordinates. Only that part counts: pixels of a clipped half would belong to another widget.
    const QRect r = hz::test::inWindow(l, l->visibleRegion().boundingRect());
    // Slivers are left out: a label scrolled until 3 pixels of its height remain shows too little
    // of its letters to measure.
    if (r.width() < 4 || r.height() < 4) continue;
    ++texts;
    // A label below the ratio is reported by its first 20 characters and the loop goes on, so one
    // run lists all the unreadable texts of a page.
    EXPECT_GE(hz::test::textContrast(shot, r), 4.5) << l->text().left(20).toStdString();
  }
  return texts;
}

}  // namespace

TEST_F(MaterialsWindow, TheToolboxEntriesOpenPagesThatReadInBothThemes) {
  auto root = std::make_unique<hz::engine::ui::RootApplication>(*e, *ui);
  root->resize(520, 960);
  root->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
  ASSERT_TRUE(waitUntil([&] { return root->isBuilt(); }));
  const QString shots = qEnvironmentVariable("HZ_SHOTS_DIR");
  for (bool dark : {false, true}) {
    e->get<hz::kit::ThemeProvider>().setThemeMode(dark ? hz::kit::ThemeMode::Dark : hz::kit::ThemeMode::Light);
    // While the fade widget exists the window shows a blend of both themes, and contrast measured
    // then would belong to neither.
    ASSERT_TRUE(waitUntil([&] { return root->findChild<QWidget*>(QStringLiteral("themeFade")) == nullptr; }, 3000));
    for (const char* id : {"subject_summary", "handwritten_notes", "featured_notes"}) {
      SCOPED_TRACE(std::string(id) + (dark ? " dark" : " light"));
      // Looked up by module id, then created by the page name and arguments stored there, so a
      // wrong registration fails here just as it would from the toolbox.
      const auto* entry = ui->registries().toolboxModules.find(QString::fromLatin1(id));
      ASSERT_NE(entry, nullptr);
      QWidget* page = ui->createPage(entry->pageName, entry->args).release();
      ASSERT_NE(page, nullptr);
      // createPage's result was released just above, so from this call on the navigator is
      // responsible for the page.
      root->navigator()->resetTo(page);
      if (auto* notes = qobject_cast<hz::materials::NotesCatalogPage*>(page)) {
        ASSERT_TRUE(waitUntil([&] { return !notes->isLoading(); }));
        const auto* card = notes->findChild<QWidget*>(QStringLiteral("notesSubjectCard"));
        ASSERT_NE(card, nullptr);
        // The card's first label is taken for the subject's name, and the expansion below relies
        // on that. value(0) gives null for an empty list instead of reading past its end.
        QLabel* name = card->findChildren<QLabel*>().value(0);
        ASSERT_NE(name, nullptr);
        // Rows exist only in an open card, so without this the notes' own texts would never be
        // measured.
        notes->setSubjectExpanded(name->text(), true);
      }
      const QImage shot = settledShot(root.get());
      if (!shots.isEmpty()) shot.save(QStringLiteral("%1/materials_%2_%3.png").arg(shots, id, dark ? "dark" : "light"));
      EXPECT_GT(checkTexts(shot, page), 5);
    }
    // A subject's tables.
    auto* home = qobject_cast<hz::materials::ValuableSubjectHierarchyPage*>(ui->createPage(QStringLiteral("valuable_subject_hierarchy")).release());
    ASSERT_NE(home, nullptr);
    root->navigator()->resetTo(home);
    QTest::mouseClick(home->subjectTile(QStringLiteral("中医学")), Qt::LeftButton);
    // Read straight after the click: the push must already have made the subject's page the top
    // one.
    auto* detail = qobject_cast<hz::materials::ValuableSubjectDetailPage*>(root->navigator()->top());
    ASSERT_NE(detail, nullptr);
    const QImage shot = settledShot(root.get());
    if (!shots.isEmpty()) shot.save(QStringLiteral("%1/materials_subject_%2.png").arg(shots, dark ? "dark" : "light"));
    EXPECT_GT(checkTexts(shot, detail), 10);

    // The report dialog, opened as the trainers open it.
    ASSERT_TRUE(e->services().isProvided<hz::seams::ContentIssueReportSeam>());
    // Goes through the seam alone, as another area would, and the search below then proves that
    // the dialog behind it is the one from the study materials.
    e->get<hz::seams::ContentIssueReportSeam>().open(detail, QStringLiteral("血气和电解质紊乱专练"), QStringLiteral("病例 1"));
    hz::materials::IssueReportDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = root->findChild<hz::materials::IssueReportDialog*>()) != nullptr; }));
    EXPECT_EQ(dialog->headerLine()->text(), QStringLiteral("血气和电解质紊乱专练 · 病例 1"));
    ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); }));  // shown once its entrance has run
    const QImage dialogShot = settledShot(root.get());
    if (!shots.isEmpty()) dialogShot.save(QStringLiteral("%1/materials_report_%2.png").arg(shots, dark ? "dark" : "light"));
    EXPECT_GT(checkTexts(dialogShot, dialog), 5);
    dialog->cancelButton()->click();
    // Waiting for the route to vanish keeps this dialog out of the next theme's pass, where the
    // search for a dialog could otherwise find the old one.
    ASSERT_TRUE(waitUntil([&] { return !root->findChild<hz::kit::GlassDialogRoute*>(); }));
  }
}

// The study archive's count of handwritten notes kept here: a cached copy over 1024 bytes
// counts, a shorter one does not.
TEST_F(MaterialsWindow, TheArchiveCountsTheHandwrittenNotesKeptHere) {
  auto& notes = e->get<hz::materials::HandwrittenNotesService>();
  const auto catalog = notes.loadCatalog();
  const auto subjects = hz::materials::allSubjects(catalog);
  ASSERT_GE(subjects.size(), 2u);
  // first and second refer into catalog, which must stay alive while they are used. at(0) throws
  // if a subject has no files.
  const auto& first = subjects[0]->files.at(0);
  const auto& second = subjects[1]->files.at(0);
  // Nine bytes of header and 2000 spaces make 2009 bytes, over the limit of 1024. The second
  // note's file is the nine-byte header alone and must not be counted.
  hz::test::writeFile(*notes.cacheFile(first), QByteArray("%PDF-1.4\n") + QByteArray(2000, ' '));
  hz::test::writeFile(*notes.cacheFile(second), QByteArray("%PDF-1.4\n"));
  ASSERT_TRUE(e->services().isProvided<hz::seams::HandwrittenNotesSeam>());
  const std::optional<int> count = hz::test::awaitTask(e->get<hz::seams::HandwrittenNotesSeam>().cachedNoteCount());
  // The result is optional, and an empty one never equals 1, so an unavailable count fails here
  // too.
  EXPECT_EQ(count, 1);
}

// A content update's featured-notes part replaces the window's featured catalog.
TEST_F(MaterialsWindow, AContentUpdateReplacesTheFeaturedCatalog) {
  ASSERT_TRUE(e->services().isProvided<hz::seams::FeaturedNotesUpdateSeam>());
  // The note comes without a file name or size, which the catalog must accept.
  const hz::base::Json update = hz::base::Json::parse(
      R"({"subjects":[{"name":"儿科学","files":[{"title":"教学示例 · 生长发育","relPath":"儿科学/生长发育.pdf"}]}],"urls":{}})");
  EXPECT_EQ(e->get<hz::seams::FeaturedNotesUpdateSeam>().applyRemoteHotUpdateCatalog(update), 1);
  const auto catalog = e->get<hz::materials::FeaturedNotesService>().loadCatalog();
  const auto subjects = hz::materials::allSubjects(catalog);
  // Exactly one subject is left: the update takes the place of the catalog that was there before
  // and is not merged into it. The catalog is loaded through the service, so the change is seen
  // outside the seam too.
  ASSERT_EQ(subjects.size(), 1u);
  EXPECT_EQ(subjects[0]->name, QStringLiteral("儿科学"));
}

// The page editor opened by name with a document and no file prepares it through the study
// materials: nothing arrives from a closed network, a copy found on the retry opens, and a
// note's path that its catalog does not list prepares nothing.
TEST_F(MaterialsWindow, TheEditorOpenedWithADocumentAloneFindsItsFileThroughTheStudyMaterials) {
  using hz::materials::ValuablePdfItem;
  const ValuablePdfItem item = hz::materials::valuablePdfCatalog()[0];
  // No path is passed. The item's own JSON is what lets the editor find the table through the
  // study materials.
  const hz::base::Json args{{"itemId", item.id.toStdString()}, {"title", item.title.toStdString()},
                            {"subject", item.subject.toStdString()}, {"item", item.toJson()}};
  std::unique_ptr<QWidget> widget(ui->createPage(QStringLiteral("pdf_page_editor"), args));
  auto* page = qobject_cast<hz::pdf::PdfPageEditorPage*>(widget.get());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(waitUntil([&] { return !page->isLoading(); }, 20000));
  // Either message is accepted, since the failure may reach the editor as an error or as no file
  // at all.
  EXPECT_TRUE(page->errorMessage().startsWith(QStringLiteral("加载大表失败: ")) ||
              page->errorMessage() == QStringLiteral("暂未在本地找到对应笔记/大表文件，请确认网络状态后重试。"))
      << page->errorMessage().toStdString();

  const QString cached = e->get<hz::materials::ValuablePdfService>().localFile(item);
  // The failed attempt may not have created the folder, so it is made before the file is written.
  ASSERT_TRUE(QDir().mkpath(QFileInfo(cached).absolutePath()));
  hz::test::writeFile(cached, hz::test::samplePdf(QStringLiteral("中药学 教学样例大表"), QSizeF(595, 842), 2));
  page->show();
  // The file now lies where the service looks for its local copy, so the retry can succeed
  // although the network is still closed.
  QTest::mouseClick(page->errorView().retryButton(), Qt::LeftButton);
  // Not loading is already true in the error state, before the retry has done anything. The page
  // count of 2, which matches the sample, is what shows that the new document is open.
  ASSERT_TRUE(waitUntil([&] { return !page->isLoading() && page->pageCount() == 2; }, 20000)) << page->errorMessage().toStdString();
  EXPECT_TRUE(page->errorMessage().isEmpty());
  EXPECT_EQ(page->pdfFile(), cached);
  EXPECT_TRUE(page->ribbon().isVisible());
  // The page is destroyed before the file is removed, so nothing still has it open. A copy left
  // behind could satisfy a later test that expects the download to fail.
  widget.reset();
  QFile::remove(cached);

  // A path that climbs out of the folder, an absolute one, and a plain name the catalog does not
  // have. All three must end in the same message as a missing file.
  for (const char* relPath : {"../../valuable_pdfs/zy_zhongyao.pdf", "/etc/hosts", "不存在的手稿.pdf"}) {
    SCOPED_TRACE(relPath);
    // A note is named by collection and relative path instead of an item, so this takes the other
    // way through the preparation than the table above.
    const hz::base::Json noteArgs{{"itemId", "hw_x"}, {"title", "x"},
                                  {"source", {{"collection", "handwritten_notes"}, {"relPath", relPath}}}};
    std::unique_ptr<QWidget> note(ui->createPage(QStringLiteral("pdf_page_editor"), noteArgs));
    auto* notePage = qobject_cast<hz::pdf::PdfPageEditorPage*>(note.get());
    ASSERT_NE(notePage, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !notePage->isLoading(); }, 20000));
    EXPECT_EQ(notePage->errorMessage(), QStringLiteral("暂未在本地找到对应笔记/大表文件，请确认网络状态后重试。"));
  }
}
