/*
 * Runs the backups page and the backup settings against a real backup service in a temporary
 * directory, with the app around them replaced by lambdas that record their calls. Versions are
 * saved first, then the page lists them for the current account and previews or restores them
 * through the recorded editors, copies and toasts. The account is a field of the fixture that is
 * read on each call, so changing it acts as a switch of account. Listing and restoring are
 * asynchronous, so the tests wait for a state or await the task before they check.
 */
#include "kit/kit_test_host.h"
#include "mindmap/store/mind_map_backup_service.h"
#include "kit/ui/glass_dropdown.h"
#include "kit/ui/styled_list_item.h"
#include "mindmap/dialogs/mind_map_backup_settings.h"
#include "mindmap/dialogs/mind_map_backups_page.h"
#include "platform/preference_store.h"
#include "support/await_task.h"
#include "support/test_env.h"
#include "editing/core/document_store.h"

#include <QLabel>
#include <memory>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace hz::mindmap;
using hz::base::Json;
using hz::test::waitUntil;

namespace {

// The map is stored as JSON text inside the outer JSON. The root text is pasted into it without
// escaping, so it must not contain quotes or backslashes.
Json note(const QString& book, const QString& chapter, const QString& node, const QString& rootText) {
  const std::string ravel = R"({"rootNode":{"id":"[#00001]","text":")" + rootText.toStdString() + R"("}})";
  return Json{{"bookTitle", book.toStdString()}, {"chapterTitle", chapter.toStdString()},
              {"nodeTitle", node.toStdString()}, {"ravel", ravel}, {"hasRavel", true}, {"vok", "v"},
              {"quiz", "q"}, {"favorites", {{"n1", true}}}, {"is_deleted", false}};
}

// Members are built from top to bottom and destroyed in reverse, and the order matters: the
// directory comes before the preferences inside it, and the lane and the preferences before the
// service that takes them.
class BackupsPageTest : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  hz::platform::PreferenceStore prefs{tmp.filePath(QStringLiteral("p.sqlite"))};
  hz::base::Lane lane{QStringLiteral("backups"), 1};
  MindMapBackupService backups{lane, tmp.filePath(QStringLiteral("mind_map_backups")), prefs};
  hz::kit::test::Host host{false, QSize(700, 800)};
  // Read anew by each callback, so assigning it switches the account also for a page that is
  // already open.
  QString scope = QStringLiteral("u1");
  std::vector<MindMapBackupCopy> saved;
  QList<hz::seams::MindMapEditorParams> editors;
  QList<QPair<QString, bool>> toasts;
  // Read by open(), so a test has to clear it before opening the page.
  bool noteStore = true;
  QWidget* lastEditor = nullptr;
  // QPointer turns null when its widget is deleted, so the destructor does not delete a page again
  // that a test already closed.
  QList<QPointer<QWidget>> pushed;

  ~BackupsPageTest() override {
    for (const QPointer<QWidget>& page : pushed) delete page.data();
  }

  void saveVersion(const Json& content) {
    // Waits for each save before returning, so versions are written in the order of the calls.
    QFuture<MindMapBackupStore::SaveResult> f = backups.save(content, scope);
    f.waitForFinished();
    EXPECT_EQ(f.result(), MindMapBackupStore::SaveResult::written);
  }

  // Opens a page on the recording callbacks and returns once its first listing is done. The
  // callbacks hold a pointer to the fixture, so the page must be gone before the fixture is.
  std::unique_ptr<MindMapBackupsPage> open() {
    MindMapBackupsPage::Deps d;
    d.backups = &backups;
    d.currentScope = [this] { return scope; };
    // Without a note store the callback stays empty, which the page reports as storage that is not
    // available.
    if (noteStore) {
      d.saveCopy = [this](MindMapBackupCopy c) -> hz::base::Task<> {
        saved.push_back(std::move(c));
        co_return;
      };
    }
    d.createEditor = [this](hz::seams::MindMapEditorParams p) -> std::unique_ptr<QWidget> {
      editors << p;
      auto editor = std::make_unique<QLabel>(QStringLiteral("editor"));
      // Kept as a plain pointer, since ownership passes to the caller; deleting it later acts as
      // closing the editor.
      lastEditor = editor.get();
      return editor;
    };
    // The window's navigator would own the pushed page: the test does.
    d.push = [this](QWidget* page) { pushed << page; };
    d.toast = [this](const QString& t, bool ok) { toasts << qMakePair(t, ok); };
    // A fixed clock, so the title of a restored copy is known in advance.
    d.nowMicros = [] { return qint64(1700000000123456); };
    auto page = std::make_unique<MindMapBackupsPage>(std::move(d), &host);
    // The layout is created at the first open only; a test that opens a second page adds it to the
    // same one.
    host.layout() ? void() : void(new QVBoxLayout(&host));
    host.layout()->addWidget(page.get());
    page->show();
    // The listing runs on a worker: a sanitizer build on a busy machine can take seconds.
    EXPECT_TRUE(waitUntil([&] { return page->state() != MindMapBackupsPage::State::loading; }, 20000));
    return page;
  }
};

TEST_F(BackupsPageTest, ListsEveryVersionOfTheAccountNewestFirst) {
  auto empty = open();
  EXPECT_EQ(empty->state(), MindMapBackupsPage::State::empty);
  EXPECT_EQ(empty->stateText(), QStringLiteral("暂无本地备份"));
  // The empty page is destroyed before versions are saved, so the next listing comes from a new
  // page.
  empty.reset();

  saveVersion(note(QStringLiteral("内科"), QStringLiteral("循环"), QStringLiteral("Heart"), QStringLiteral("A")));
  saveVersion(note(QStringLiteral("外科"), QString(), QStringLiteral("Heart"), QStringLiteral("B")));
  // A version of another account goes into the same service; the listing for u1 must not include
  // it.
  scope = QStringLiteral("u2");
  saveVersion(note(QStringLiteral("其他"), QString(), QStringLiteral("Other"), QStringLiteral("C")));
  scope = QStringLiteral("u1");
  auto page = open();
  ASSERT_EQ(page->state(), MindMapBackupsPage::State::listed);
  ASSERT_EQ(page->entries().size(), 2u);
  EXPECT_EQ(page->rows().size(), 2);
  // Revisions may be equal; only a newer version below an older one would fail.
  EXPECT_GE(page->entries()[0].revision, page->entries()[1].revision);
  // An empty chapter leaves no separator behind: the book stands alone here, while the next entry
  // joins both with a slash.
  EXPECT_EQ(MindMapBackupsPage::subtitleText(page->entries()[0]), QStringLiteral("外科"));
  EXPECT_EQ(MindMapBackupsPage::subtitleText(page->entries()[1]), QStringLiteral("内科 / 循环"));
  // The time is the local text cut to its first 19 characters; the check below makes sure it was
  // not shorter.
  EXPECT_EQ(MindMapBackupsPage::timeText(page->entries()[0]),
            page->entries()[0].savedAt().toLocalText().left(19));
  EXPECT_EQ(MindMapBackupsPage::timeText(page->entries()[0]).size(), 19);

  // A tap previews the version read-only.
  QTest::mouseClick(page->rows()[1], Qt::LeftButton, {}, QPoint(30, 20));
  // The preview is opened asynchronously, so the recorded editor has to be awaited.
  ASSERT_TRUE(waitUntil([&] { return !editors.isEmpty(); }));
  EXPECT_TRUE(editors[0].readOnly);
  EXPECT_TRUE(editors[0].isLocalFile);
  EXPECT_EQ(editors[0].title, QStringLiteral("Heart"));
  // The quotes are part of the search: the root text A as a JSON string, from the older of the two
  // versions.
  EXPECT_TRUE(editors[0].content->contains(QStringLiteral("\"A\"")));
}

TEST_F(BackupsPageTest, RestoreStoresACopyBesideTheOriginalAndOpensIt) {
  saveVersion(note(QString(), QString(), QStringLiteral("Heart"), QStringLiteral("A")));
  auto page = open();
  ASSERT_EQ(page->restoreButtons().size(), 1);
  QTest::mouseClick(page->restoreButtons()[0], Qt::LeftButton);
  // Waiting for the copy alone would be too early: the toast and the editor are checked too, so
  // the page must also have finished.
  ASSERT_TRUE(waitUntil([&] { return !saved.empty() && !page->isBusy(); }));
  // A copy, not a reference: saving from the editor appends to the vector below and may move its
  // elements.
  const MindMapBackupCopy c = saved[0];
  EXPECT_EQ(c.book, QStringLiteral("本地恢复"));
  // The number in the title is the fixed clock's value.
  EXPECT_EQ(c.title, QStringLiteral("Heart（本地恢复 1700000000123456）"));
  // Besides the map itself, the other parts of the note are carried over to the copy.
  EXPECT_EQ(c.parts.value("vok", ""), "v");
  EXPECT_EQ(c.parts.value("quiz", ""), "q");
  EXPECT_TRUE(c.parts["favorites"].is_object());
  EXPECT_EQ(toasts.value(0), qMakePair(QStringLiteral("已恢复为本地副本，原笔记保留"), true));
  ASSERT_EQ(editors.size(), 1);
  EXPECT_FALSE(editors[0].readOnly);
  EXPECT_EQ(editors[0].bookTitle, QStringLiteral("本地恢复"));
  // Saving from the editor stores the same note again, unless the account changed.
  EXPECT_EQ(hz::test::awaitTask(editors[0].store->save(QStringLiteral(R"({"rootNode":{"id":"r","text":"改"}})"))), std::nullopt);
  ASSERT_EQ(saved.size(), 2u);
  // The same title shows that the editor writes to the restored note and does not create another
  // copy.
  EXPECT_EQ(saved[1].title, c.title);
  EXPECT_TRUE(saved[1].ravel.contains(QStringLiteral("改")));
  scope = QStringLiteral("u2");
  // The store answers with an error text when it refuses and with nullopt when it saved. Here the
  // account differs from the one the copy was made for, so nothing may be added to saved.
  EXPECT_EQ(hz::test::awaitTask(editors[0].store->save(QStringLiteral("{}"))), QStringLiteral("账号已切换，请重新打开笔记"));
  EXPECT_EQ(saved.size(), 2u);
  // With another account signed in, restoring does nothing.
  hz::test::awaitTask(page->restore(0));
  EXPECT_EQ(saved.size(), 2u);
  // Closing the copy's editor lists again (now for nobody: the account changed).
  delete lastEditor;
  // u2 has no versions in this test, so the state turns to empty only if the page really listed
  // again.
  ASSERT_TRUE(waitUntil([&] { return page->state() == MindMapBackupsPage::State::empty; }));
}

TEST_F(BackupsPageTest, RestoreWithoutTheNoteStoreSaysWhy) {
  noteStore = false;
  saveVersion(note(QStringLiteral("内科"), QString(), QStringLiteral("Lung"), QStringLiteral("A")));
  auto page = open();
  // Restore is called directly and awaited, so the checks after it see the finished state.
  hz::test::awaitTask(page->restore(0));
  EXPECT_EQ(toasts.value(0), qMakePair(QStringLiteral("恢复失败：笔记存储不可用"), false));
  EXPECT_FALSE(page->isBusy());
  // After a failure the button must be usable again, not left disabled from the attempt.
  EXPECT_TRUE(page->restoreButtons()[0]->isEnabled());
}

// Reuses the service, preferences and account of the page's fixture and adds recorders for what
// the settings block asks of the app.
class BackupSettingsTest : public BackupsPageTest {
 protected:
  QStringList errors;
  QStringList opened;
  int pagesOpened = 0;
  // What the folder callback answers; false plays a system that could not open the folder.
  bool folderOpens = true;
  std::unique_ptr<MindMapBackupSettings> block() {
    MindMapBackupSettings::Deps d;
    d.backups = &backups;
    d.currentScope = [this] { return scope; };
    d.openBackupsPage = [this] { ++pagesOpened; };
    d.openFolder = [this](const QString& path) {
      opened << path;
      return folderOpens;
    };
    d.toastError = [this](const QString& t) { errors << t; };
    return std::make_unique<MindMapBackupSettings>(std::move(d), &host);
  }
  // Counts the versions of one title that the service lists for the current account, read from the
  // store and not from the block under test.
  size_t versionsOf(const QString& node) {
    QFuture<std::vector<MindMapBackupEntry>> f = backups.list(scope);
    f.waitForFinished();
    size_t n = 0;
    for (const auto& e : f.result()) n += e.nodeTitle == node ? 1 : 0;
    return n;
  }
};

TEST_F(BackupSettingsTest, LoweringTheCountKeepsOnlyTheNewestVersionsRaisingDeletesNothing) {
  for (const char* text : {"A", "B", "C"}) saveVersion(note(QStringLiteral("内科"), QString(), QStringLiteral("Heart"), QString::fromLatin1(text)));
  // Three versions were saved, so the oldest has already been dropped.
  ASSERT_EQ(versionsOf(QStringLiteral("Heart")), 2u);  // the default keeps two
  auto b = block();
  ASSERT_TRUE(b->preferences().has_value());
  EXPECT_EQ(b->listRow()->subtitleLabel()->text(), QStringLiteral("每张导图保留 2 份 · .qmind 格式"));
  EXPECT_EQ(b->countDropdown()->items().size(), 6);
  EXPECT_EQ(b->countDropdown()->items()[5].label, QStringLiteral("50 份"));
  hz::test::awaitTask(b->update(1));
  EXPECT_EQ(b->preferences()->count, 1);
  EXPECT_EQ(b->listRow()->subtitleLabel()->text(), QStringLiteral("每张导图保留 1 份 · .qmind 格式"));
  // Loaded afresh from the preferences: the new count has to be stored, not only shown.
  EXPECT_EQ(MindMapBackupPreferences::load(prefs, scope).count, 1);
  // Asserted, because the first entry is read just below.
  ASSERT_EQ(versionsOf(QStringLiteral("Heart")), 1u);
  QFuture<std::vector<MindMapBackupEntry>> left = backups.list(scope);
  left.waitForFinished();
  QFuture<std::optional<MindMapBackup>> newest = backups.read(left.result()[0]);
  newest.waitForFinished();
  // C was saved last, so it is the version that must survive.
  EXPECT_TRUE(newest.result()->ravel().contains(QStringLiteral("\"C\"")));
  // A higher count only allows more versions from now on; the one that is left stays the only one.
  hz::test::awaitTask(b->update(10));
  EXPECT_EQ(versionsOf(QStringLiteral("Heart")), 1u);
  EXPECT_FALSE(b->isBusy());
  // A count outside the list is refused and the stored value shows again.
  hz::test::awaitTask(b->update(3));
  // The refused 3 leaves the 10 from the update before it.
  EXPECT_EQ(b->preferences()->count, 10);
  EXPECT_EQ(errors.value(0), QStringLiteral("备份设置更新未完成：无效的备份频率或数量"));
  // The rows: the list page, and the folder (whose failure is told).
  Q_EMIT b->listRow()->tapped();
  EXPECT_EQ(pagesOpened, 1);
  folderOpens = false;
  b->openFolder();
  EXPECT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0], backups.directoryPath(scope));
  // The second error, after the one for the refused count.
  EXPECT_EQ(errors.value(1), QStringLiteral("打开备份文件夹失败：无法打开备份文件夹"));
}

TEST_F(BackupSettingsTest, AnUnreadableSettingShowsOnlyTheError) {
  // Written straight to the preferences under the key of account u1, past the block's own checks,
  // as a value that is no number.
  ASSERT_TRUE(prefs.setString(QStringLiteral("mind_map_backup_count_u1"), QStringLiteral("five")));
  auto b = block();
  EXPECT_FALSE(b->preferences().has_value());
  EXPECT_TRUE(b->errorText().startsWith(QStringLiteral("备份设置读取失败：")));
  // While the setting cannot be read, an update must not overwrite it: the stored text is still
  // "five" afterwards.
  hz::test::awaitTask(b->update(1));
  EXPECT_EQ(prefs.getString(QStringLiteral("mind_map_backup_count_u1")), QStringLiteral("five"));
}

}  // namespace
