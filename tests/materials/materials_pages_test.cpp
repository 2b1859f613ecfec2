// The study-material pages driven offscreen: the summary-table catalog, the note catalogs
// with their downloads, and the confirmations, with recorded openers in place of the editor
// and the reader.
#include "base/await.h"
#include "base/lanes.h"
#include "kit/ui/glass_dialog.h"
#include "materials/core/catalog_paths.h"
#include "materials/core/material_files.h"
#include "materials/core/valuable_pdf_service.h"
#include "materials/sample_pdfs.h"
#include "materials/ui/materials_widgets.h"
#include "materials/ui/notes_catalog_page.h"
#include "materials/ui/valuable_subject_pages.h"
#include "support/await_task.h"
#include "support/test_env.h"
#include "support/widget_input.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace hz::materials;
using hz::test::click;
using hz::test::waitUntil;

namespace {

// A download the test lets go: it reports half of the file, then waits for release(), then
// writes the whole body (or fails when told to).
class HeldDownload {
 public:
  // Read again when the wait is over, not just at the start, so a test that swaps the body while a
  // download is held gets the new bytes written.
  QByteArray body;
  bool fail = false;
  bool reportHalf = true;  // half of the file before the wait
  int started = 0;
  bool waiting = false;

  // The returned callable keeps a pointer to this object, and its coroutine reads the captures
  // through the callable itself, so both must outlive every download still waiting.
  DownloadToFile port() {
    return [this](QString, QString file, ByteProgress progress) -> hz::base::Task<> {
      ++started;
      // The caller may pass no progress callback, so both reports test it first. Integer division
      // rounds the half down: a body of 1001 bytes reports 500 of 1001.
      if (progress && reportHalf) progress(body.size() / 2, body.size());
      // Set after the half report, so a test that has seen waiting become true knows the progress
      // call has already been made.
      waiting = true;
      // Once release() has been called the gate stays open: later downloads run straight through
      // until hold() closes it again.
      if (!released_) {
        auto opening = hz::base::nextSignal(&gate_, &QObject::objectNameChanged);
        co_await std::move(opening);
      }
      waiting = false;
      // The failure comes before the write, so a failed download leaves no file of its own and
      // never reports the full size.
      if (fail) throw DownloadError("cut");
      hz::test::writeFile(file, body);
      if (progress) progress(body.size(), body.size());
    };
  }
  // Opens the gate for the download now waiting and for those that follow. QObject emits
  // objectNameChanged only when the name really changes, hence the counter: the names run "1",
  // "2", "3", and each call wakes the waiter.
  void release() {
    released_ = true;
    gate_.setObjectName(QString::number(++opened_));
  }
  // Affects only downloads that have not yet reached the gate; one that has passed it runs on to
  // its end.
  void hold() { released_ = false; }

 private:
  bool released_ = false;
  int opened_ = 0;
  QObject gate_;
};

// What one opener call was given. reader tells openReader from openEditor, and path is empty when
// the opened page has to prepare the file itself.
struct Opened {
  QString itemId;
  QString path;
  bool reader = false;
  hz::base::Json source;
};

// Records everything the pages ask of their surroundings, so a test can check toasts, opened and
// pushed pages and reports without a real window around them.
class PagesTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  HeldDownload download;
  hz::base::AsyncScope scope;
  std::vector<std::pair<QString, hz::kit::ToastKind>> toasts;
  std::vector<Opened> opened;
  // Owns the widgets whose raw pointers the openers return. Resetting an entry destroys that
  // widget, which is how a test closes an editor or reader.
  std::vector<std::unique_ptr<QWidget>> openedPages;
  std::vector<std::unique_ptr<QWidget>> pushed;
  std::vector<std::pair<QString, QString>> reports;
  std::unique_ptr<ValuablePdfService> valuable;
  hz::base::Lane lane{QStringLiteral("io"), 2};  // the scans the pages start off the window's thread

  void SetUp() override {
    download.body = hz::test::samplePdf(QStringLiteral("示例大表"));
    ValuablePdfService::Deps d;
    d.supportDir = dir.filePath(QStringLiteral("support"));
    // The address is only composed, never contacted: the held download ignores its address
    // argument.
    d.noteUrl = [](QString c, QString rel) -> hz::base::Task<QString> { co_return QStringLiteral("http://127.0.0.1:9/") + c + '/' + rel; };
    d.download = download.port();
    d.createFolder = [](QString) -> hz::base::Task<bool> { co_return true; };
    d.saveNote = [](QString, QString, QString, QString, QString) -> hz::base::Task<> { co_return; };
    valuable = std::make_unique<ValuablePdfService>(std::move(d));
  }
  void TearDown() override {
    // Pages first, then the scans they started off the window's thread, then the services.
    pushed.clear();
    openedPages.clear();
    // Both calls come before the members are destroyed, and valuable is one of them, so a task or
    // scan that is still finishing finds its service alive.
    scope.close();
    lane.drain();
  }
  // Every callback writes into this fixture, and valuable is passed as a raw pointer taken now. A
  // test that replaces the service must therefore do so before it calls context().
  MaterialsContext context() {
    MaterialsContext c;
    c.valuable = valuable.get();
    c.lane = &lane;
    c.toast = [this](const QString& t, hz::kit::ToastKind k) { toasts.emplace_back(t, k); };
    // The fixture takes ownership of the pushed page, so a pointer a test takes from pushed stays
    // good until TearDown clears the list.
    c.push = [this](QWidget*, QWidget* page) { pushed.emplace_back(page); };
    c.openEditor = [this](QWidget*, const ValuablePdfItem& item, const QString& path, const hz::base::Json& source) -> QWidget* {
      opened.push_back({item.id, path, false, source});
      openedPages.push_back(std::make_unique<QWidget>());
      return openedPages.back().get();
    };
    c.openReader = [this](QWidget*, const ValuablePdfItem& item, const QString& path, const hz::base::Json& source) -> QWidget* {
      opened.push_back({item.id, path, true, source});
      openedPages.push_back(std::make_unique<QWidget>());
      return openedPages.back().get();
    };
    c.report = [this](QWidget*, const QString& module, const QString& title) { reports.emplace_back(module, title); };
    // Tasks run in the fixture's scope with the page as their owner, which lets TearDown end them
    // all by closing the scope.
    c.spawn = [this](hz::base::Task<> t, QObject* owner) { scope.spawn(std::move(t), owner); };
    return c;
  }
  QString lastToast() const { return toasts.empty() ? QString() : toasts.back().first; }
  // Answers the open glass dialog with its confirm or cancel action.
  static bool answerDialog(QWidget* window, bool confirm) {
    hz::kit::GlassDialogRoute* route = nullptr;
    // The route may appear only some turns of the event loop after the click, so it is polled for.
    // If none turns up the helper returns false, which the caller's ASSERT reports as a failed
    // step.
    if (!waitUntil([&] { return (route = window->findChild<hz::kit::GlassDialogRoute*>()) != nullptr; })) return false;
    auto* action = route->findChild<QWidget*>(confirm ? QStringLiteral("dialogConfirm") : QStringLiteral("dialogCancel"));
    if (!action) return false;
    click(action);
    return true;
  }
};

}  // namespace

TEST_F(PagesTest, TheTableCatalogHomeCountsAndOpensSubjects) {
  ValuableSubjectHierarchyPage page(context());
  EXPECT_EQ(page.topBar()->titleLabel()->text(), QStringLiteral("各学科总结大表 · 学科矩阵"));
  EXPECT_EQ(page.topBar()->subtitleLabel()->text(), QStringLiteral("8 大医学学科 · 14 份独家考点大表"));
  EXPECT_EQ(page.countChip(page.allTile())->text(), QStringLiteral("14 份大表"));
  // The per-subject counts are parts of the 14 on the tile for all subjects: 4 here, 1 for the
  // next subject and 2 for the one opened below.
  EXPECT_EQ(page.countChip(page.subjectTile(QStringLiteral("中医学")))->text(), QStringLiteral("4 份大表"));
  EXPECT_EQ(page.countChip(page.subjectTile(QStringLiteral("核医学")))->text(), QStringLiteral("1 份大表"));
  page.resize(480, 800);
  page.show();
  click(page.subjectTile(QStringLiteral("药理学")));
  // Checked without waiting, so the push has to happen within the click itself. The size is
  // asserted because the next line indexes the list.
  ASSERT_EQ(pushed.size(), 1u);
  auto* detail = qobject_cast<ValuableSubjectDetailPage*>(pushed[0].get());
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->topBar()->subtitleLabel()->text(), QStringLiteral("共 2 份总结大表 · 支持涂写批注与另存副本"));
  click(page.topBar()->reportButton());
  ASSERT_EQ(reports.size(), 1u);
  // The title is empty because the report comes from the catalog as a whole and not from one
  // table.
  EXPECT_EQ(reports[0], std::make_pair(QStringLiteral("总结大表"), QString()));
}

TEST_F(PagesTest, OpeningATableHandsItAloneToTheEditorWhoseDownloadMarksTheCard) {
  const ValuablePdfItem item = valuablePdfCatalog()[0];
  ValuableSubjectDetailPage page(context(), item.subject, valuableItemsOf(item.subject));
  page.resize(480, 900);
  page.show();
  EXPECT_FALSE(page.deleteButton(item.id)->isVisible());

  // The editor opens at once, with the table and no file: it prepares the file itself.
  click(page.openButton(item.id));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].itemId, item.id);
  EXPECT_TRUE(opened[0].path.isEmpty());
  // Opening starts no download. The count stays at 0 until prepare() is called below, which shows
  // that the work belongs to the opened page.
  EXPECT_EQ(download.started, 0);
  // What it is given prepares the table through its service, with the download's progress,
  // and afresh when asked.
  NotesCatalogService noNotes{NotesCatalogService::Deps{}};
  // Both note services are built from empty dependencies: the source handed to the editor is a
  // table's, so only the table service has work to do here.
  MaterialFiles files(*valuable, noNotes, noNotes);
  std::vector<std::pair<qint64, qint64>> progress;
  download.body = hz::test::samplePdf(QStringLiteral("示例大表"), QSizeF(595, 842), 2);
  // Released before prepare() is awaited; with the gate still closed the awaited task could not
  // finish, as nothing else would open it.
  download.release();
  const auto file = hz::test::awaitTask(files.prepare(opened[0].source, false, [&](qint64 r, qint64 t) { progress.emplace_back(r, t); }));
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(*file, valuable->localFile(item));
  EXPECT_TRUE(isValidPdfFile(*file));
  ASSERT_FALSE(progress.empty());
  // The first report is the held download's half: a body of 3000 bytes gives 1500 of 3000.
  EXPECT_EQ(progress.front(), std::make_pair(qint64(download.body.size() / 2), qint64(download.body.size())));
  EXPECT_EQ(download.started, 1);
  EXPECT_TRUE(hz::test::awaitTask(files.prepare(opened[0].source, false, {})).has_value());
  EXPECT_EQ(download.started, 1);  // the cached copy serves
  // The second argument asks for a fresh copy, so the valid file on disk is passed over and the
  // count goes from 1 to 2.
  EXPECT_TRUE(hz::test::awaitTask(files.prepare(opened[0].source, true, {})).has_value());
  EXPECT_EQ(download.started, 2);
  // Once the editor is closed the card says the table is here.
  openedPages.back().reset();
  // Waited for, not read at once, because the page looks for local copies off the window's thread.
  ASSERT_TRUE(waitUntil([&] { return page.downloadedIds().contains(item.id); }));
  EXPECT_EQ(page.sizeLabel(item.id)->text(), item.sizeText + QStringLiteral(" · 已下载"));
  EXPECT_TRUE(page.deleteButton(item.id)->isVisible());

  // Deleting asks first; cancelling keeps the file.
  click(page.deleteButton(item.id));
  ASSERT_TRUE(answerDialog(&page, false));
  // The cancelled dialog has to be gone before the next click on delete, or answerDialog could
  // find the closing route and press a button on that one.
  ASSERT_TRUE(waitUntil([&] { return !page.findChild<hz::kit::GlassDialogRoute*>(); }));
  EXPECT_TRUE(valuable->hasDownloadedCopy(item));
  click(page.deleteButton(item.id));
  ASSERT_TRUE(answerDialog(&page, true));
  ASSERT_TRUE(waitUntil([&] { return !page.downloadedIds().contains(item.id); }));
  EXPECT_FALSE(valuable->hasDownloadedCopy(item));
  EXPECT_EQ(lastToast(), QStringLiteral("已删除本地下载"));
  EXPECT_FALSE(page.deleteButton(item.id)->isVisible());
}

// Holds one save halfway and checks that the lock covers the copy buttons of all the subject's
// tables, while opening a table stays possible.
TEST_F(PagesTest, WhileACopyIsSavedEveryCopyButtonWaits) {
  QObject gate;
  bool saving = false;
  ValuablePdfService::Deps d;
  d.supportDir = dir.filePath(QStringLiteral("support2"));
  // Suspends inside the folder step, which keeps the save under way for as long as the test likes.
  // gate and saving are captured by reference and are declared before the page that starts the
  // save.
  d.createFolder = [&gate, &saving](QString) -> hz::base::Task<bool> {
    saving = true;
    auto held = hz::base::nextSignal(&gate, &QObject::objectNameChanged);
    co_await std::move(held);
    co_return true;
  };
  d.saveNote = [](QString, QString, QString, QString, QString) -> hz::base::Task<> { co_return; };
  // Replaced before context() is called, since the context keeps the raw pointer to whichever
  // service is there at that moment.
  valuable = std::make_unique<ValuablePdfService>(std::move(d));
  const std::vector<ValuablePdfItem> items = valuableItemsOf(QStringLiteral("中医学"));
  ValuableSubjectDetailPage page(context(), QStringLiteral("中医学"), items);
  page.resize(480, 900);
  page.show();
  click(page.saveCopyButton(items[1].id));
  ASSERT_TRUE(answerDialog(&page, true));
  // Being inside createFolder proves that the save has really begun; checked earlier, the buttons
  // might not be locked yet.
  ASSERT_TRUE(waitUntil([&] { return saving; }));
  for (const ValuablePdfItem& item : items) {
    EXPECT_FALSE(page.saveCopyButton(item.id)->isEnabled()) << item.id.toStdString();
    EXPECT_TRUE(page.openButton(item.id)->isEnabled());
  }
  // The gate has no name until now, so this counts as a change and emits the signal that resumes
  // the save.
  gate.setObjectName(QStringLiteral("go"));
  ASSERT_TRUE(waitUntil([&] { return !page.isSaving(); }));
  EXPECT_EQ(lastToast(), QStringLiteral("已成功将副本存入【中医学】文件夹"));
  EXPECT_TRUE(page.saveCopyButton(items[0].id)->isEnabled());
}

namespace {

// Two subjects with three notes, the totals the page's subtitle shows. The first note is a large
// table and opens in the editor, while the second opens in the reader.
const char* kFeatured = R"({"subjects":[
  {"name":"内科学","files":[
    {"title":"心血管大表格","fileName":"心血管大表格.pdf","relPath":"内科学/心血管大表格.pdf","sizeMB":1.5},
    {"title":"呼吸","fileName":"呼吸.pdf","relPath":"内科学/呼吸.pdf","sizeMB":2}]},
  {"name":"外科学","files":[{"title":"无菌术","fileName":"无菌术.pdf","relPath":"外科学/无菌术.pdf","sizeMB":0.5}]}]})";

class NotesPageTest : public PagesTest {
 protected:
  std::unique_ptr<NotesCatalogService> notes;
  // Call this before building a page, as the page takes the service's raw pointer. The collection
  // also fixes the shape of the JSON: featured has subjects at the top, handwritten groups them
  // under categories.
  void makeNotes(NotesCollection collection, const char* catalog) {
    hz::test::writeFile(dir.filePath("catalog.json"), catalog);
    NotesCatalogService::Deps d;
    d.collection = collection;
    d.supportDir = dir.filePath(QStringLiteral("support"));
    d.assetPath = dir.filePath("catalog.json");
    d.noteUrl = [](QString c, QString rel) -> hz::base::Task<QString> { co_return QStringLiteral("http://127.0.0.1:9/") + c + '/' + rel; };
    d.download = download.port();
    notes = std::make_unique<NotesCatalogService>(std::move(d));
  }
};

}  // namespace

TEST_F(NotesPageTest, AFailedLocalCopyScanStillShowsTheCatalog) {
  makeNotes(NotesCollection::featured, kFeatured);
  // The third argument takes the place of the scan for local copies. Its exception must end the
  // loading state and count as nothing downloaded, not leave the spinner running.
  NotesCatalogPage page(context(), notes.get(), [](std::vector<NoteCategoryGroup>) -> QSet<QString> {
    throw std::runtime_error("disk gone");
  });
  page.resize(480, 900);
  page.show();
  ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
  EXPECT_FALSE(page.spinner()->isVisible());
  EXPECT_NE(page.subjectCard(QStringLiteral("内科学")), nullptr);
  EXPECT_EQ(page.topBar()->subtitleLabel()->text(), QStringLiteral("共 2 门学科 · 3 篇精选笔记"));
  EXPECT_TRUE(page.downloaded().isEmpty());
}

TEST_F(NotesPageTest, FeaturedNotesDownloadWithProgressAndOpenInTheRightPage) {
  makeNotes(NotesCollection::featured, kFeatured);
  NotesCatalogPage page(context(), notes.get());
  page.resize(480, 900);
  page.show();
  ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
  EXPECT_EQ(page.row(QStringLiteral("内科学/呼吸.pdf")), nullptr);  // rows come with their open card
  page.setSubjectExpanded(QStringLiteral("内科学"), true);
  const QString table = QStringLiteral("内科学/心血管大表格.pdf");
  const QString plain = QStringLiteral("内科学/呼吸.pdf");
  ASSERT_NE(page.row(plain), nullptr);
  EXPECT_EQ(page.rowSubtitle(plain)->text(), QStringLiteral("2.0 MB · 未下载"));
  EXPECT_NE(page.subjectCard(QStringLiteral("内科学"))->findChild<QLabel*>(QStringLiteral("notesBadge")), nullptr);

  click(page.row(plain));
  // The download is now parked at the gate with half reported, so the row's state in the following
  // checks cannot move on.
  ASSERT_TRUE(waitUntil([&] { return download.waiting; }));
  EXPECT_EQ(page.downloadingPath(), plain);
  EXPECT_TRUE(page.rowBar(plain)->isVisible());
  EXPECT_EQ(page.rowSubtitle(plain)->text(), QStringLiteral("正在下载 50%"));
  EXPECT_EQ(page.rowTrailing(plain)->text(), QStringLiteral("50%"));
  // The second click must start nothing and leave the running download alone; the toast is the
  // only answer it gets.
  click(page.row(table));  // one download at a time
  EXPECT_EQ(lastToast(), QStringLiteral("正在下载其他手稿，请稍候..."));
  download.release();
  ASSERT_TRUE(waitUntil([&] { return opened.size() == 1; }));
  EXPECT_TRUE(opened[0].reader);
  // The id is the collection's prefix and the relative path with its slash turned into an
  // underscore: 内科学/呼吸.pdf becomes fn_内科学_呼吸.pdf.
  EXPECT_EQ(opened[0].itemId, QStringLiteral("fn_内科学_呼吸.pdf"));
  // An item holding nothing but the relative path yields the same cache file, so title and file
  // name play no part in where a note is kept.
  EXPECT_EQ(opened[0].path, *notes->cacheFile(NoteFileItem{{}, {}, plain}));
  EXPECT_EQ(page.rowSubtitle(plain)->text(), QStringLiteral("2.0 MB · 已下载"));
  EXPECT_TRUE(page.rowDelete(plain)->isVisible());

  // The earlier release() left the gate open. Without closing it the second download would run
  // straight through, and the wait for waiting below could miss it.
  download.hold();
  click(page.row(table));
  ASSERT_TRUE(waitUntil([&] { return download.waiting; }));
  download.release();
  ASSERT_TRUE(waitUntil([&] { return opened.size() == 2; }));
  EXPECT_FALSE(opened[1].reader);  // a large table opens in the page editor
  EXPECT_EQ(opened[1].itemId, QStringLiteral("fn_内科学_心血管大表格.pdf"));
  // Both carry the note as their catalog names it, for a fresh download from the page.
  EXPECT_EQ(opened[0].source, noteSource(NotesCollection::featured, NoteFileItem{{}, {}, plain}));
  EXPECT_EQ(opened[1].source, noteSource(NotesCollection::featured, NoteFileItem{{}, {}, table}));
  NotesCatalogService noNotes{NotesCatalogService::Deps{}};
  MaterialFiles files(*valuable, noNotes, *notes);
  download.release();
  // Prepares from the source exactly as the page received it, asking for a fresh copy; the result
  // must be the same cache path as before.
  const auto again = hz::test::awaitTask(files.prepare(opened[1].source, true, {}));
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, *notes->cacheFile(NoteFileItem{{}, {}, table}));
}

TEST_F(NotesPageTest, AFailedHandwrittenDownloadSaysSoAndTheRowGoesBack) {
  // Subjects without files still count: one in the first category and two in the second give 3
  // subjects, with a single note among them.
  makeNotes(NotesCollection::handwritten, R"({"categories":[{"id":"a","name":"基础","subjects":[
      {"name":"生理学","files":[{"title":"细胞","relPath":"生理学/细胞.pdf","sizeMB":3}]}]},
      {"id":"b","name":"临床","subjects":[{"name":"诊断学","files":[]},{"name":"内科","files":[]}]}]})");
  NotesCatalogPage page(context(), notes.get());
  page.resize(480, 900);
  page.show();
  ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
  EXPECT_EQ(page.topBar()->subtitleLabel()->text(), QStringLiteral("共 3 门学科 · 1 篇精读手稿"));
  page.setSubjectExpanded(QStringLiteral("生理学"), true);
  const QString rel = QStringLiteral("生理学/细胞.pdf");
  download.fail = true;
  click(page.row(rel));
  ASSERT_TRUE(waitUntil([&] { return download.waiting; }));
  download.release();
  // downloadingPath() is empty when nothing runs, after a failure as well as after a success, so
  // the row can be tried again.
  ASSERT_TRUE(waitUntil([&] { return !page.downloadingPath(); }));
  EXPECT_EQ(lastToast(), QStringLiteral("加载手稿失败，请检查网络后重试"));
  EXPECT_EQ(page.rowSubtitle(rel)->text(), QStringLiteral("3.0 MB · 未下载"));
  EXPECT_FALSE(page.rowBar(rel)->isVisible());
  EXPECT_TRUE(opened.empty());
  // Nothing downloaded: the delete answers that there is nothing to delete.
  page.deleteNote(NoteFileItem{QStringLiteral("细胞"), {}, rel});
  // Asked of the page directly, since the row has no local copy to offer for deletion. The answer
  // comes later as a toast, so the wait is on its text.
  ASSERT_TRUE(waitUntil([&] { return lastToast() == QStringLiteral("这篇笔记没有可删除的本地下载"); }));
}
