// What a student studies on two computers of one account, each window composed as the
// application composes it: a PDF's sticky notes uploaded on one computer stay in the cloud
// when the other one only views the PDF, and a question answered wrong on both computers is
// one row of the mistake book.
#include "engine/ui/navigator.h"
#include "net/backend_client.h"
#include "pdf/core/annotation_service.h"
#include "pdf/core/pdf_reader_document.h"
#include "pdf/ui/pdf_reader_page.h"
#include "pdf/ui/pdf_ui.h"
#include "support/await_task.h"
#include "support/test_env.h"
#include "two_computers_windows.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hz;
using test::awaitTask;
using test::waitUntil;

namespace {

using Computer = test::TwoComputersWindows::Computer;

class StudyOnTwoComputers : public test::TwoComputersWindows {
 protected:
  // A PDF of two pages (a teaching sample), as each computer keeps its own copy of it.
  static QString writePdf(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("心电图讲义.pdf"));
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QSizeF(595, 842), QPageSize::Point));
    QPainter p(&writer);
    p.drawText(QPointF(60, 80), QStringLiteral("教学样例 心电图讲义 第一页"));
    writer.newPage();
    p.drawText(QPointF(60, 80), QStringLiteral("教学样例 第二页"));
    return path;
  }
  static pdf::PdfReaderPage* openReader(Computer& c, const QString& key, const QString& file) {
    std::unique_ptr<QWidget> made = c.windowUi().createPage(
        pdf::kPdfReaderPage, base::Json{{"documentKey", base::toStd(key)}, {"title", "心电图讲义"}, {"pdfFilePath", base::toStd(file)}});
    auto* page = qobject_cast<pdf::PdfReaderPage*>(made.get());
    EXPECT_NE(page, nullptr);
    if (!page) return nullptr;
    c.root->navigator()->push(made.release());
    EXPECT_TRUE(waitUntil([&] { return page->isVisible() && !page->document().isLoading(); }, 10000));
    return page;
  }
  // The sticky-note lists the stand-in keeps for the account's document.
  QStringList cloudNotes(Computer& c, const QString& key) const {
    return storedColumn("SELECT annotations FROM pdf_annotations WHERE user_id = ? AND pdf_key = ?",
                        {c.e().get<net::BackendClient>().currentUserId(), key});
  }
  static bool uploadsSettled(Computer& c) {
    return waitUntil([&] { return c.e().get<pdf::AnnotationService>().pendingIndexing() == 0; }, 10000);
  }
};

TEST_F(StudyOnTwoComputers, ViewingAPdfOnTheOtherComputerLeavesTheStickyNotesInTheCloud) {
  QTemporaryDir filesA, filesB;
  const QString key = QStringLiteral("featured:ecg_intro");
  pdf::PdfReaderPage* reader = openReader(*a, key, writePdf(filesA));
  ASSERT_NE(reader, nullptr);
  pdf::PdfReaderDocument& doc = reader->document();
  doc.recordSnapshot();
  pdf::PdfStickyNote note;
  note.id = QStringLiteral("n1");
  note.pageNumber = 1;
  note.text = QStringLiteral("房颤：P 波消失");
  doc.edit().notes.push_back(note);
  doc.commit();
  ASSERT_TRUE(reader->commands().run(pdf::PdfReaderPage::commandBack()));
  ASSERT_TRUE(uploadsSettled(*a));
  ASSERT_TRUE(waitUntil([&] { return cloudNotes(*a, key).join(QString()).contains(note.text); }, 10000));

  // B opens the same document, looks, saves and leaves: nothing of it replaces A's notes.
  pdf::PdfReaderPage* viewer = openReader(*b, key, writePdf(filesB));
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(viewer->document().annotations().notes.empty());
  ASSERT_TRUE(viewer->commands().run(pdf::PdfReaderPage::commandSave()));
  ASSERT_TRUE(waitUntil([&] { return !viewer->document().isSaving(); }, 10000));
  ASSERT_TRUE(viewer->commands().run(pdf::PdfReaderPage::commandBack()));
  ASSERT_TRUE(uploadsSettled(*b));
  const QStringList kept = cloudNotes(*b, key);
  ASSERT_EQ(kept.size(), 1);
  EXPECT_TRUE(kept.first().contains(note.text)) << kept.first().toStdString();

  // A change on A goes up again; a deleted note goes up as the shorter list.
  reader = openReader(*a, key, filesA.filePath(QStringLiteral("心电图讲义.pdf")));
  ASSERT_NE(reader, nullptr);
  ASSERT_EQ(reader->document().annotations().notes.size(), 1u);
  reader->document().recordSnapshot();
  reader->document().edit().notes.clear();
  reader->document().commit();
  ASSERT_TRUE(reader->commands().run(pdf::PdfReaderPage::commandBack()));
  ASSERT_TRUE(uploadsSettled(*a));
  EXPECT_TRUE(waitUntil([&] { return cloudNotes(*a, key) == QStringList{QStringLiteral("[]")}; }, 10000))
      << cloudNotes(*a, key).join(u'|').toStdString();
}

}  // namespace
