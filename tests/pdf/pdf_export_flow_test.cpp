// The reader's export driven offscreen: nobody signed in, a missing file, the agreement gate
// (the full text must be read to its end before the box can be ticked), the watermarked file
// the user picked, an existing agreement confirmed, and exports that are given up.
#include "engine/command_registry.h"
#include "base/json.h"
#include "kit/ui/glass_dialog.h"
#include "pdf/core/pdf_scroll_annotation_store.h"
#include "pdf/export/pdf_export_agreement.h"
#include "pdf/view/pdf_export_agreement_dialog.h"
#include "pdf/view/pdf_export_controller.h"
#include "base/async_scope.h"
#include "pdf/reader/pdf_reader_page.h"
#include "pdf/reader/pdf_reader_view.h"
#include "notes/notes_fixture.h"
#include "platform/preference_store.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QProcess>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QProgressBar>
#include <QTextBrowser>
#include <QThread>

#include <atomic>

#include <gtest/gtest.h>

namespace hz::pdf {
namespace {

// Members are built in the order written and destroyed in reverse, and several depend on it: prefs
// and store keep their files under dir, store uses lane and prefs, and agreements points at prefs
// and notes. Move one only with its users in mind.
class ReaderExport : public ::testing::Test {
 protected:
  engine::CommandRegistry windowCommands;  // the window's registry, which the pages take
  QTemporaryDir dir;
  platform::PreferenceStore prefs{dir.filePath(QStringLiteral("prefs.sqlite"))};
  hz::base::Lane lane{QStringLiteral("pdf tiles"), 2};
  PdfScrollAnnotationStore store{lane, dir.filePath(QStringLiteral("pdf_scroll_annotations")), &prefs};
  test::NotesFixture notes;  // the cloud copies go to its content API, as user "u1"
  PdfExportAgreementService agreements{{&prefs, &notes.cloud(), {}}};
  // Signs in the cloud side. The user the reader page sees is the separate member below, which
  // starts out empty.
  void SetUp() override { notes.signIn(); }
  // Counts the log entries that have reached the content API. Uploads may arrive after the export
  // is done, so a test that expects one has to wait for it.
  int logs() const {
    int n = 0;
    for (const auto& [address, note] : notes.api.notes) n += std::get<0>(address) == QLatin1String("__export_logs__");
    return n;
  }
  QString pdf = dir.filePath(QStringLiteral("sample.pdf"));
  const QString key = QStringLiteral("fn_sample.pdf");
  // Read through a lambda at the time of the call, so a test can sign a user in or change exportTo
  // while a page is already open.
  QString user;
  QString exportTo;
  // How often the file picker was asked; unchanged means that the export stopped before that step.
  int picks = 0;

  // The reader of a file with a stroke of the student's on it (`marks`), one of ours or the
  // student's own file (`ownFile`).
  std::unique_ptr<PdfReaderPage> open(bool marks = true, bool ownFile = false) {
    {
      // The braces matter: leaving them destroys the painter and then the writer, which completes
      // the PDF before the page opens it. At 72 dots per inch without margins, one painter unit is
      // one point.
      QPdfWriter writer(pdf);
      writer.setResolution(72);
      writer.setPageMargins(QMarginsF(0, 0, 0, 0));
      writer.setPageSize(QPageSize(QSizeF(595, 842), QPageSize::Point, QString(), QPageSize::ExactMatch));
      QPainter p(&writer);
      p.drawText(QPointF(40, 60), QStringLiteral("Teaching sample page one"));
      writer.newPage();
      p.drawText(QPointF(40, 60), QStringLiteral("Teaching sample page two"));
    }
    // A thick blue stroke of the reader on page 1 through (300, 300) .. (380, 300).
    const base::Json payload = base::Json::parse(R"({"version":2,"strokes":[{"id":"s","pageNumber":1,
      "points":[[300,300,1,0],[380,300,1,0]],"color":4278190335,"strokeWidth":14,"isHighlighter":false}],
      "masks":[],"notes":[],"images":[]})");
    EXPECT_TRUE(QDir().mkpath(store.folder()));
    // Clears strokes left by an earlier open in the same test, so that marks = false really means
    // an unmarked file.
    QFile::remove(store.filePath(key));
    if (marks) {
      QFile f(store.filePath(key));
      EXPECT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(base::dumpJson(payload));
      f.close();
    }
    PdfReaderPage::Deps d;
    d.commands = &windowCommands;
    d.documentKey = key;
    d.title = QStringLiteral("病理/总论:第1章");
    d.pdfFilePath = pdf;
    d.store = &store;
    d.saveDelayMs = 60000;
    d.ownFile = ownFile;
    d.agreements = &agreements;
    d.userId = [this] { return user; };
    d.accountNumber = [] { return QStringLiteral("12345678"); };
    // The title holds a slash and a colon, which cannot stay in a file name. The suggestion must
    // have both replaced by underscores and .pdf added: 病理/总论:第1章 becomes 病理_总论_第1章.pdf.
    d.pickExportPath = [this](QWidget*, const QString& name) {
      ++picks;
      EXPECT_EQ(name, QStringLiteral("病理_总论_第1章.pdf"));
      return exportTo;
    };
    auto page = std::make_unique<PdfReaderPage>(d);
    page->resize(900, 900);
    page->show();
    // The document is loaded asynchronously; both pages must be there before a test presses
    // anything.
    EXPECT_TRUE(test::waitUntil([&] { return page->view().pageCount() == 2; }));
    return page;
  }
  // Searches from the page's window and not from the page, because dialogs are placed beside it.
  // Hidden widgets are passed over, and without a name the first visible one of the type is
  // returned, or null.
  template <class T>
  static T* find(QWidget& page, const char* name = nullptr) {
    for (T* w : page.window()->findChildren<T*>())
      if (w->isVisible() && (!name || w->objectName() == QLatin1String(name))) return w;
    return nullptr;
  }
  // Polls for up to ten seconds. A timeout records a failure but returns null and lets the test go
  // on, so callers assert the pointer before using it.
  template <class T>
  static T* waitFor(QWidget& page, const char* name = nullptr) {
    T* found = nullptr;
    EXPECT_TRUE(test::waitUntil([&] { return (found = find<T>(page, name)) != nullptr; }, 10000)) << (name ? name : "");
    return found;
  }
  // Stricter than find returning null: a widget that is merely hidden still counts as present, so
  // this waits until it has been deleted or taken out of the window.
  static bool gone(QWidget& page, const char* name) {
    return test::waitUntil([&] { return page.window()->findChild<QWidget*>(QLatin1String(name)) == nullptr; }, 10000);
  }
  // Needs the pdftotext tool on the search path; without it the process cannot finish and the
  // expectation fails. The last argument, "-", sends the text to standard output.
  static QString text(const QString& file) {
    QProcess run;
    run.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")), {QStringLiteral("-raw"), file, QStringLiteral("-")});
    EXPECT_TRUE(run.waitForFinished(30000));
    return QString::fromUtf8(run.readAllStandardOutput());
  }
};

TEST_F(ReaderExport, NobodySignedInOrAMissingFileStopsBeforeTheAgreement) {
  auto page = open();
  // The user is still empty here. With a user set but the file removed, the second click gets
  // further and stops at the file check instead.
  find<QPushButton>(*page, "pdfExport")->click();
  EXPECT_EQ(page->lastMessage(), QStringLiteral("请先登录衡知册账号后再进行导出"));
  user = QStringLiteral("3f2a9c1b-7d4e");
  ASSERT_TRUE(QFile::remove(pdf));
  find<QPushButton>(*page, "pdfExport")->click();
  EXPECT_EQ(page->lastMessage(), QStringLiteral("未找到本地 PDF 原始文件"));
  // Gives a dialog that might have been queued the chance to appear, so that the null below is no
  // accident of timing.
  QCoreApplication::processEvents();
  EXPECT_EQ(page->window()->findChild<PdfExportAgreementDialog*>(), nullptr);
  EXPECT_EQ(picks, 0);
}

TEST_F(ReaderExport, TheAgreementIsReadToItsEndSignedOnceAndTheFileIsTheStoredPdfWatermarked) {
  auto page = open();
  user = QStringLiteral("u1");
  exportTo = dir.filePath(QStringLiteral("exported.pdf"));
  ASSERT_TRUE(page->commands().run(PdfReaderPage::commandExport()));
  auto* dialog = waitFor<PdfExportAgreementDialog>(*page);
  ASSERT_TRUE(dialog);
  // The dialog first looks for a stored agreement; hasExisting means nothing until that has ended.
  ASSERT_TRUE(test::waitUntil([&] { return !dialog->isLoading(); }));
  EXPECT_FALSE(dialog->hasExisting());
  EXPECT_EQ(dialog->userNumber(), QStringLiteral("12345678"));

  // Agreeing before reading opens the text instead.
  find<QPushButton>(*page, "pdfAgreementSubmit")->click();
  EXPECT_EQ(page->lastMessage(), QStringLiteral("请先点击协议并滑到最底部阅读"));
  auto* reader = waitFor<PdfAgreementFullReader>(*page);
  ASSERT_TRUE(reader);
  reader->closeButton()->click();  // before the end: false, nothing changes
  ASSERT_TRUE(gone(*page, "pdfAgreementReader"));
  EXPECT_FALSE(dialog->readToEnd());
  EXPECT_FALSE(dialog->agreed());
  // Ticking the box is no shortcut either: it springs back and opens the reader a second time.
  find<QCheckBox>(*page, "pdfAgreementCheck")->click();
  EXPECT_FALSE(find<QCheckBox>(*page, "pdfAgreementCheck")->isChecked());
  EXPECT_EQ(page->lastMessage(), QStringLiteral("请先点击上方协议并滑至最底部阅读完毕"));
  reader = waitFor<PdfAgreementFullReader>(*page);
  ASSERT_TRUE(reader);
  // Escape before the end only says why it stays.
  QTest::keyClick(reader->body(), Qt::Key_Escape);
  EXPECT_EQ(page->lastMessage(), QStringLiteral("请向下滑动至协议最底部，方可完成确认"));
  QCoreApplication::processEvents();
  EXPECT_EQ(find<PdfAgreementFullReader>(*page), reader);
  QScrollBar* bar = reader->body()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  // Half of the range must read as 0.5 and not as the end, while 30 units short of the maximum
  // already counts as having reached it.
  bar->setValue(bar->maximum() / 2);
  EXPECT_FALSE(reader->reachedEnd());
  EXPECT_NEAR(reader->progress(), 0.5, 0.01);
  bar->setValue(bar->maximum() - 30);
  EXPECT_TRUE(reader->reachedEnd());
  bar->setValue(0);
  EXPECT_TRUE(reader->reachedEnd());  // once reached, it stays
  // Leaving through the footer button after reaching the end is what counts as consent: it sets
  // both readToEnd and agreed, whereas the close button earlier set neither.
  reader->footerButton()->click();
  ASSERT_TRUE(test::waitUntil([&] { return dialog->readToEnd(); }));
  EXPECT_TRUE(dialog->agreed());
  EXPECT_TRUE(find<QCheckBox>(*page, "pdfAgreementCheck")->isChecked());
  find<QPushButton>(*page, "pdfAgreementSubmit")->click();

  // The watermark runs on a worker and the file is written after it, so the path appears late; the
  // last message is printed if it does not come.
  ASSERT_TRUE(test::waitUntil([&] { return !page->lastExportPath().isEmpty(); }, 20000)) << page->lastMessage().toStdString();
  EXPECT_EQ(page->lastExportPath(), exportTo);
  EXPECT_EQ(page->lastMessage(), QStringLiteral("已导出 PDF：exported.pdf"));
  // Readable by its owner only, as every file the program writes.
  EXPECT_EQ(QFile::permissions(exportTo) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  ASSERT_TRUE(prefs.getString(PdfExportAgreementService::payloadKey(user)));
  const QString out = text(exportTo);
  EXPECT_TRUE(out.contains(QStringLiteral("Teaching sample page two")));
  // The sample has two pages, so two stamps mean one on each page. The token ends in the user id
  // in capitals, u1 becoming -U1.
  EXPECT_EQ(out.count(QStringLiteral("SOLVANE LAW PROTECTED | UID: 12345678 | TOKEN: EXP-")), 2) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("-U1 | ALL RIGHTS RESERVED")));
  // The acknowledgement and the export's log reach the cloud.
  ASSERT_TRUE(test::waitUntil([&] { return logs() == 1 && notes.api.get(QStringLiteral("__legal_agreements__"), user, QStringLiteral("agreement_KV-IP-1.0")); }));
  const auto agreementCopy = notes.api.get(QStringLiteral("__legal_agreements__"), user, QStringLiteral("agreement_KV-IP-1.0"));
  EXPECT_EQ(base::jsonString(agreementCopy->content, "agreement_version"), QStringLiteral("KV-IP-1.0"));
  // The address is a folder, a user and a note name. The log has to lead back to the document and
  // to the agreement, and its token has to be the one printed in the PDF, or a file could not be
  // matched to its export.
  for (const auto& [address, note] : notes.api.notes) {
    if (std::get<0>(address) != QLatin1String("__export_logs__")) continue;
    EXPECT_EQ(std::get<1>(address), user);
    EXPECT_TRUE(std::get<2>(address).startsWith(QStringLiteral("log_")));
    EXPECT_EQ(base::jsonString(note.content, "document_id"), key);
    EXPECT_EQ(base::jsonString(note.content, "agreement_id"), base::jsonString(agreementCopy->content, "id"));
    EXPECT_TRUE(out.contains(base::jsonString(note.content, "export_token")));
  }
  // The PDF as stored: the reader's blue stroke is not in it.
  QPdfDocument doc;
  ASSERT_EQ(doc.load(exportTo), QPdfDocument::Error::None);
  // Rendered at 595 by 842, one pixel equals one point, so the stroke's coordinates can be used as
  // they are.
  const QImage render = doc.render(0, QSize(595, 842));
  // The rendered page may have a transparent background, whose pixels would read as black;
  // painting it over white makes the colour test below meaningful.
  QImage rendered(render.size(), QImage::Format_RGB32);
  rendered.fill(Qt::white);
  QPainter(&rendered).drawImage(0, 0, render);
  // All three points lie on the stroke from x = 300 to 380 at y = 300. Opaque blue would leave red
  // and green near 0, bare paper leaves them near 255.
  for (int x : {310, 340, 370}) {
    const QColor c = rendered.pixelColor(x, 300);
    EXPECT_GT(c.red(), 200) << x;
    EXPECT_GT(c.green(), 200) << x;
  }

  // The next export confirms the stored agreement; giving up writes nothing.
  ASSERT_TRUE(QFile::remove(exportTo));
  // Kept aside because exportTo is cleared further down, while the check that no file came back
  // still needs the path.
  const QString firstPath = page->lastExportPath();
  ASSERT_TRUE(page->commands().run(PdfReaderPage::commandExport()));
  ASSERT_TRUE(waitFor<QWidget>(*page, "pdfAgreementExisting"));
  auto* date = find<QLabel>(*page, "pdfAgreementSignedDate");
  ASSERT_TRUE(date);
  // The date is shown in UTC, so the expected text has to be built from the UTC date and not from
  // the local one.
  EXPECT_EQ(date->text(), QStringLiteral("协议签署存证日: %1 (版本 KV-IP-1.0)")
                              .arg(QDateTime::currentDateTimeUtc().date().toString(QStringLiteral("yyyy-MM-dd"))));
  find<QPushButton>(*page, "pdfAgreementGiveUp")->click();
  ASSERT_TRUE(gone(*page, "pdfAgreementDialog"));
  // Still the one pick of the first export: giving up comes before the file question.
  EXPECT_EQ(picks, 1);
  // Confirmed, but no file chosen: nothing is written and nothing counts as exported.
  exportTo.clear();
  ASSERT_TRUE(page->commands().run(PdfReaderPage::commandExport()));
  ASSERT_TRUE(waitFor<QWidget>(*page, "pdfAgreementExisting"));
  find<QPushButton>(*page, "pdfAgreementExport")->click();
  ASSERT_TRUE(test::waitUntil([&] { return page->lastMessage() == QStringLiteral("已取消导出"); }, 20000))
      << page->lastMessage().toStdString();
  EXPECT_EQ(picks, 2);
  EXPECT_FALSE(QFile::exists(firstPath));
  // Neither export that wrote nothing was logged.
  QCoreApplication::processEvents();
  EXPECT_EQ(logs(), 1);
}

// The agreement told a student that the rights in their own lecture were ours, and the export
// left their marks out without a word. It says whose the file is and that the marks stay out;
// the student's own file is not labelled as one of our featured notes.
TEST_F(ReaderExport, TheAgreementSaysWhoseTheFileIsAndThatTheMarksStayOut) {
  user = QStringLiteral("u1");
  struct Case {
    bool own;
    bool marks;
  };
  // Two separate questions are crossed here: whose file it is decides the wording on rights, and
  // whether there are marks decides the note that they are left out. The unmarked case shows that
  // the note is not simply permanent.
  for (const Case c : {Case{true, true}, Case{false, false}, Case{false, true}}) {
    SCOPED_TRACE(std::string(c.own ? "own" : "ours") + (c.marks ? ", marked" : ""));
    auto page = open(c.marks, c.own);
    EXPECT_EQ(find<QLabel>(*page, "pdfSubject")->text(), c.own ? QStringLiteral("我的文件") : QStringLiteral("精选笔记"));
    ASSERT_TRUE(page->commands().run(PdfReaderPage::commandExport()));
    auto* dialog = waitFor<PdfExportAgreementDialog>(*page);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(test::waitUntil([&] { return !dialog->isLoading(); }));
    QString shown;
    // All labels are joined, hidden ones included, so the wrong owner's sentence must not exist in
    // the dialog at all.
    for (QLabel* l : dialog->findChildren<QLabel*>()) shown += l->text() + QLatin1Char('\n');
    EXPECT_EQ(shown.contains(QStringLiteral("文档内容的权利归其原作者所有")), c.own) << shown.toStdString();
    EXPECT_EQ(shown.contains(QStringLiteral("知识产权归属于上海澜岳数联科技有限公司")), !c.own);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("pdfAgreementLeftOut")) != nullptr, c.marks);
    // The dialog is closed and gone before the page is destroyed at the end of the round and the
    // next one is opened.
    find<QPushButton>(*page, "pdfAgreementClose")->click();
    ASSERT_TRUE(test::waitUntil([&] { return find<PdfExportAgreementDialog>(*page) == nullptr; }));
  }
}

TEST_F(ReaderExport, AnotherComputerFindsTheCloudCopyAndKeepsItWithoutTheSignedFlag) {
  const PdfExportAgreement signedHere = test::awaitTask(agreements.recordAgreementAck(QStringLiteral("u1")));
  // The acknowledgement returns before its cloud copy has necessarily arrived; without the wait
  // the second service could look too early and find nothing.
  ASSERT_TRUE(test::waitUntil([&] { return notes.api.get(QStringLiteral("__legal_agreements__"), QStringLiteral("u1"), QStringLiteral("agreement_KV-IP-1.0")).has_value(); }));
  // A second preference store with the same cloud plays the other computer: nothing is known
  // locally, so the agreement can come only from the cloud.
  platform::PreferenceStore otherPrefs(dir.filePath(QStringLiteral("other.sqlite")));
  PdfExportAgreementService elsewhere({&otherPrefs, &notes.cloud(), {}});
  const auto found = test::awaitTask(elsewhere.getSignedAgreement(QStringLiteral("u1")));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->id, signedHere.id);
  EXPECT_EQ(found->agreementHash, signedHere.agreementHash);
  EXPECT_TRUE(otherPrefs.getString(PdfExportAgreementService::payloadKey(QStringLiteral("u1"))));
  // The agreement's content is kept locally, but the flag stays unset, since the signing did not
  // happen on this computer.
  EXPECT_FALSE(otherPrefs.getBool(PdfExportAgreementService::signedKey(QStringLiteral("u1"))));
  // Found on the computer now: no second read of the cloud.
  const auto calls = notes.api.log.size();
  EXPECT_TRUE(test::awaitTask(elsewhere.getSignedAgreement(QStringLiteral("u1"))));
  EXPECT_EQ(notes.api.log.size(), calls);
}

// The watermark runs on a worker: its progress reaches the panel, and the panel's cancel stops
// it; nothing is asked for, written or logged then.
TEST_F(ReaderExport, AWatermarkUnderWayShowsItsProgressAndCanBeCancelled) {
  // Signed beforehand, so that the dialog comes up in its confirming form and its export button
  // can be pressed without reading the text first.
  const PdfExportAgreement a = test::awaitTask(agreements.recordAgreementAck(QStringLiteral("u1")));
  QWidget host;
  host.resize(800, 700);
  host.show();
  // Set on the worker and read on the test's thread, hence atomic.
  std::atomic<bool> started{false};
  QString lastShown;
  // The controller is driven directly on a bare widget, without a reader page, so that the
  // watermark step can be replaced by one the test controls.
  PdfExportController::Deps d;
  d.lane = &lane;
  d.agreements = &agreements;
  d.userId = [] { return QStringLiteral("u1"); };
  d.pickSavePath = [this](QWidget*, const QString&) {
    ++picks;
    return dir.filePath(QStringLiteral("never.pdf"));
  };
  d.shown = [&](const QString& text, int) { lastShown = text; };
  // Reports a quarter done, then holds until the run is cancelled.
  d.watermark = [&started](const WatermarkInput&, const WatermarkControl& control) -> QByteArray {
    control.progress(1, 4);
    started = true;
    while (!control.cancelled->load()) QThread::yieldCurrentThread();
    throw WatermarkCancelled();
  };
  PdfExportController::BytesProvider bytes = [](PdfExportAgreement) -> base::Task<QByteArray> { co_return QByteArray("%PDF-1.4 sample"); };
  std::optional<PdfExportController::Outcome> outcome;
  // Declared after outcome and host, so it is destroyed before the objects that the running
  // coroutine points to.
  base::AsyncScope scope;
  // The lambda captures nothing on purpose: its closure is a temporary that is gone while the
  // coroutine is still suspended. Parameters are copied into the coroutine's frame and stay valid;
  // outcome is passed as a pointer and has to outlive the run.
  scope.spawn([](QWidget* host, PdfExportController::Deps d, PdfExportController::BytesProvider bytes,
                 std::optional<PdfExportController::Outcome>* out) -> base::Task<> {
    base::Task<PdfExportController::Outcome> exporting =
        PdfExportController::handleExportPdf(QPointer<QWidget>(host), std::move(d), QStringLiteral("fn_a.pdf"), QStringLiteral("生理学"), std::move(bytes));
    PdfExportController::Outcome o = co_await std::move(exporting);
    *out = o;
  }(&host, d, bytes, &outcome));
  QPushButton* go = nullptr;
  ASSERT_TRUE(test::waitUntil([&] { return (go = find<QPushButton>(host, "pdfAgreementExport")) != nullptr; }));
  go->click();
  PdfExportProgressPanel* panel = nullptr;
  // Seeing the value 1 on the bar proves that the report crossed from the worker to the panel;
  // started alone would only show that the worker had begun.
  ASSERT_TRUE(test::waitUntil([&] { return (panel = find<PdfExportProgressPanel>(host)) && started && panel->bar()->value() == 1; }));
  EXPECT_EQ(panel->bar()->maximum(), 4);
  kit::AppGlassDialogAction* cancel = nullptr;
  ASSERT_TRUE(test::waitUntil([&] { return (cancel = find<kit::AppGlassDialogAction>(host, "pdfExportCancel")) != nullptr; }));
  cancel->click();
  // Cancelling ends the waiting loop, which throws WatermarkCancelled; the controller turns that
  // into an ordinary outcome with written false and a message, not an exception for the caller.
  ASSERT_TRUE(test::waitUntil([&] { return outcome.has_value(); }));
  EXPECT_FALSE(outcome->written);
  EXPECT_EQ(lastShown, QStringLiteral("已取消导出"));
  EXPECT_EQ(picks, 0);
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("never.pdf"))));
  // Lets late work run before the count, so that a log sent by mistake would be seen.
  QCoreApplication::processEvents();
  EXPECT_EQ(logs(), 0);
  EXPECT_FALSE(a.id.isEmpty());

  // A file that is no PDF fails with what the watermark said, and nothing is asked for.
  d.watermark = {};
  // Must be emptied before the second run, or the wait for has_value would succeed at once with
  // the result of the first.
  outcome.reset();
  bytes = [](PdfExportAgreement) -> base::Task<QByteArray> { co_return QByteArray("these are some words, not a PDF"); };
  scope.spawn([](QWidget* host, PdfExportController::Deps d, PdfExportController::BytesProvider bytes,
                 std::optional<PdfExportController::Outcome>* out) -> base::Task<> {
    base::Task<PdfExportController::Outcome> exporting =
        PdfExportController::handleExportPdf(QPointer<QWidget>(host), std::move(d), QStringLiteral("fn_a.pdf"), QStringLiteral("生理学"), std::move(bytes));
    PdfExportController::Outcome o = co_await std::move(exporting);
    *out = o;
  }(&host, d, bytes, &outcome));
  ASSERT_TRUE(test::waitUntil([&] { return (go = find<QPushButton>(host, "pdfAgreementExport")) != nullptr; }));
  go->click();
  ASSERT_TRUE(test::waitUntil([&] { return outcome.has_value(); }, 20000));
  EXPECT_FALSE(outcome->written);
  // Only the beginning is compared: the general failure text followed by the reason, which leaves
  // room for further detail after it.
  EXPECT_TRUE(lastShown.startsWith(QStringLiteral("导出 PDF 失败: PDF 无法读取"))) << lastShown.toStdString();
  EXPECT_EQ(picks, 0);
  EXPECT_EQ(logs(), 0);
}

}  // namespace
}  // namespace hz::pdf
