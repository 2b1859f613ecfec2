// The study materials as a signed-in student opens them, with the stand-in's data made as the
// start script makes it (the official packs' tool, which also draws the materials' teaching
// PDFs): every summary table of 各学科总结大表 opens from its subject in the page editor, every
// note of 精选笔记专栏 and of the handwritten notes opens, and a file the stand-in does not have
// is said to be missing, not blamed on the network.
#include "engine/ui/area_registries.h"
#include "engine/ui/navigator.h"
#include "materials/core/materials_area.h"
#include "materials/core/notes_catalog_service.h"
#include "materials/core/valuable_pdf_item.h"
#include "materials/ui/notes_catalog_page.h"
#include "materials/ui/valuable_subject_pages.h"
#include "notes/core/content_cloud_service.h"
#include "pdf/page_editor/pdf_page_editor_page.h"
#include "pdf/reader/pdf_reader_page.h"
#include "pdf/reader/pdf_reader_view.h"
#include "support/test_env.h"
#include "two_computers_windows.h"

#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace hz;
using test::waitUntil;

namespace {

// Fills the server's data folder with the official packs before each test, then works the window
// through its navigator. A module page is pushed by its toolbox id, clicks on its tiles, buttons
// or rows put further pages on top, opened() waits for such a page by type, and popTo() goes back
// down the stack. opened() takes whatever page of that type it finds below the root, so a closed
// page must be gone from the widget tree before another of its type is opened.
class StudyMaterialsFromTheStandIn : public test::TwoComputersWindows {
 protected:
  void SetUp() override {
    TwoComputersWindows::SetUp();
    QProcess tool;
    tool.start(QStringLiteral(HZ_OFFICIAL_PACKS_BIN), {server->dataPath() + QStringLiteral("/official")});
    // False also when the tool could not be started, so the exit code below is read only from a
    // run that ended within two minutes.
    ASSERT_TRUE(tool.waitForFinished(120000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
  }

  // Null for an id that is not registered or a page that was not made. The callers' qobject_cast
  // passes null on and also gives null for another page type, so their one ASSERT_NE covers all
  // three cases.
  QWidget* pushModule(const char* id) {
    const auto* entry = a->windowUi().registries().toolboxModules.find(QString::fromLatin1(id));
    if (!entry) return nullptr;
    QWidget* page = a->windowUi().createPage(entry->pageName, entry->args).release();
    if (page) a->root->navigator()->push(page);
    return page;
  }

  // The page an opening put over the window, once it is there.
  template <class Page>
  Page* opened() {
    // The result of the wait is dropped on purpose: after ten seconds without a match this still
    // holds null, and the callers assert on that.
    Page* page = nullptr;
    waitUntil([&] { return (page = a->root->findChild<Page*>()) != nullptr; }, 10000);
    return page;
  }

  // The depth check ends the loop at the bottom page when the wanted page is not on the stack.
  void popTo(QWidget* page) {
    while (a->root->navigator()->top() != page && a->root->navigator()->depth() > 1) a->root->navigator()->pop();
    QCoreApplication::processEvents();
  }

  // Opens every note of a catalog page's subjects and checks what it opened as.
  void openEveryNote(materials::NotesCatalogPage* page, materials::NotesCollection collection) {
    // A fatal assertion in this helper returns from the helper alone; the calling test goes on
    // with its next statement.
    ASSERT_TRUE(waitUntil([&] { return !page->isLoading(); }, 10000));
    const auto catalog = a->e().get<materials::FeaturedNotesService>().loadCatalog();
    std::vector<materials::NoteCategoryGroup> groups =
        collection == materials::NotesCollection::featured ? catalog
                                                           : a->e().get<materials::HandwrittenNotesService>().loadCatalog();
    int opened = 0;
    for (const materials::NoteSubjectGroup* subject : materials::allSubjects(groups)) {
      page->setSubjectExpanded(subject->name, true);
      for (const materials::NoteFileItem& note : subject->files) {
        SCOPED_TRACE(note.relPath.toStdString());
        ASSERT_NE(page->row(note.relPath), nullptr);
        QTest::mouseClick(page->row(note.relPath), Qt::LeftButton);
        // Handwritten notes are all expected in the page editor, featured ones only when they
        // count as a large table; the rest go to the reader.
        const bool inEditor = collection == materials::NotesCollection::handwritten || materials::isLargeTable(note);
        if (inEditor) {
          // The local counter hides the member template of the same name, hence `this->`.
          auto* editor = this->opened<pdf::PdfPageEditorPage>();
          ASSERT_NE(editor, nullptr) << a->toasts.join(QLatin1Char('\n')).toStdString();
          ASSERT_TRUE(waitUntil([&] { return !editor->isLoading(); }, 20000));
          // Loading also ends when it fails, so the end of loading proves nothing without the
          // empty message and the page count.
          EXPECT_EQ(editor->errorMessage(), QString());
          EXPECT_EQ(editor->pageCount(), 1);
        } else {
          auto* reader = this->opened<pdf::PdfReaderPage>();
          ASSERT_NE(reader, nullptr) << a->toasts.join(QLatin1Char('\n')).toStdString();
          EXPECT_TRUE(waitUntil([&] { return reader->view().pageCount() == 1; }, 20000));
        }
        ++opened;
        popTo(page);
        // Otherwise the next findChild could return the page just closed, and the previous note
        // would be checked twice.
        ASSERT_TRUE(waitUntil([&] { return !a->root->findChild<pdf::PdfPageEditorPage*>() && !a->root->findChild<pdf::PdfReaderPage*>(); }));
      }
    }
    // An empty catalog would skip both loops and pass without this.
    EXPECT_GT(opened, 0);
  }
};

}  // namespace

TEST_F(StudyMaterialsFromTheStandIn, EverySummaryTableOpensFromItsSubject) {
  auto* hierarchy = qobject_cast<materials::ValuableSubjectHierarchyPage*>(pushModule("subject_summary"));
  ASSERT_NE(hierarchy, nullptr);
  int tables = 0;
  for (const QString& subject : materials::valuableSubjects()) {
    SCOPED_TRACE(subject.toStdString());
    ASSERT_NE(hierarchy->subjectTile(subject), nullptr);
    QTest::mouseClick(hierarchy->subjectTile(subject), Qt::LeftButton);
    // Read straight after the click, with no wait: the detail page has to be pushed while the
    // click is handled.
    auto* detail = qobject_cast<materials::ValuableSubjectDetailPage*>(a->root->navigator()->top());
    ASSERT_NE(detail, nullptr);
    for (const materials::ValuablePdfItem& item : materials::valuableItemsOf(subject)) {
      SCOPED_TRACE(item.id.toStdString());
      // 研读批注
      ASSERT_NE(detail->openButton(item.id), nullptr);
      detail->openButton(item.id)->click();
      auto* editor = opened<pdf::PdfPageEditorPage>();
      ASSERT_NE(editor, nullptr);
      ASSERT_TRUE(waitUntil([&] { return !editor->isLoading(); }, 20000));
      EXPECT_EQ(editor->errorMessage(), QString());
      EXPECT_EQ(editor->pageCount(), 1);
      ++tables;
      // Back to the detail page only, since the next item's button is on it.
      popTo(detail);
      ASSERT_TRUE(waitUntil([&] { return !a->root->findChild<pdf::PdfPageEditorPage*>(); }));
    }
    popTo(hierarchy);
  }
  // Catches a table whose subject is not in valuableSubjects(): the loops would pass it by,
  // leaving the count one short.
  EXPECT_EQ(tables, static_cast<int>(materials::valuablePdfCatalog().size()));
}

TEST_F(StudyMaterialsFromTheStandIn, EveryFeaturedAndHandwrittenNoteOpens) {
  auto* featured = qobject_cast<materials::NotesCatalogPage*>(pushModule("featured_notes"));
  ASSERT_NE(featured, nullptr);
  openEveryNote(featured, materials::NotesCollection::featured);
  // The helper leaves the featured page on top; it goes before the handwritten one is pushed.
  a->root->navigator()->pop();
  auto* handwritten = qobject_cast<materials::NotesCatalogPage*>(pushModule("handwritten_notes"));
  ASSERT_NE(handwritten, nullptr);
  openEveryNote(handwritten, materials::NotesCollection::handwritten);
}

// A file the stand-in does not hold: the table's editor and the note's catalog say so.
TEST_F(StudyMaterialsFromTheStandIn, AMissingFileIsSaidToBeMissing) {
  const materials::ValuablePdfItem table = materials::valuablePdfCatalog()[1];
  // remove() fails on a file that is not there, so this also proves that the tool had made the
  // table under this name.
  ASSERT_TRUE(QFile::remove(server->dataPath() + QStringLiteral("/official/valuable/") + table.id + QStringLiteral(".pdf")));
  auto* hierarchy = qobject_cast<materials::ValuableSubjectHierarchyPage*>(pushModule("subject_summary"));
  ASSERT_NE(hierarchy, nullptr);
  QTest::mouseClick(hierarchy->subjectTile(table.subject), Qt::LeftButton);
  auto* detail = qobject_cast<materials::ValuableSubjectDetailPage*>(a->root->navigator()->top());
  ASSERT_NE(detail, nullptr);
  detail->openButton(table.id)->click();
  auto* editor = opened<pdf::PdfPageEditorPage>();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(waitUntil([&] { return !editor->isLoading(); }, 20000));
  // The editor page stays open for a missing table and carries the message itself, whereas the
  // missing note below gives a toast and no reader.
  EXPECT_EQ(editor->errorMessage(), QStringLiteral("加载大表失败: ") + notes::kNoteMissingMessage);
  // Takes off two pages, the editor and the detail page; the pop after it removes the hierarchy.
  popTo(hierarchy);
  a->root->navigator()->pop();

  const QString rel = QStringLiteral("外科学/无菌术与围手术期.pdf");
  // The same relative path names the file on disk and the row in the catalog, so it must match the
  // note's relPath exactly.
  ASSERT_TRUE(QFile::remove(server->dataPath() + QStringLiteral("/official/featured/") + rel));
  auto* featured = qobject_cast<materials::NotesCatalogPage*>(pushModule("featured_notes"));
  ASSERT_NE(featured, nullptr);
  ASSERT_TRUE(waitUntil([&] { return !featured->isLoading(); }, 10000));
  featured->setSubjectExpanded(QStringLiteral("外科学"), true);
  // A toast left from the table's part would end the wait below before the click had any effect.
  a->toasts.clear();
  QTest::mouseClick(featured->row(rel), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !a->toasts.isEmpty(); }, 10000));
  EXPECT_EQ(a->toasts.last(), notes::kNoteMissingMessage);
  // Checked after the toast, when the opening has already reported its failure.
  EXPECT_EQ(a->root->findChild<pdf::PdfReaderPage*>(), nullptr);
}
