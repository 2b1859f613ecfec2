// The mind-map backups inside a window with the note store: a restored version becomes a
// real note of the signed-in account.
#include "accounts/core/account_scope.h"
#include "kit/kit_test_host.h"
#include "mindmap/area/mindmap_area.h"
#include "mindmap/area_ui/mindmap_ui.h"
#include "mindmap/dialogs/mind_map_backups_page.h"
#include "mindmap/store/mind_map_backup_service.h"
#include "notes/core/document_recovery_service.h"
#include "notes/core/storage_service.h"
#include "notes/notes_fixture.h"
#include "seams/core/mind_map_backup_seam.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace hz::mindmap;
using hz::base::Json;
using hz::test::awaitTask;
using hz::test::waitUntil;

namespace {

// The page under test works on this fixture's own members through pointers and lambdas, so a page
// from open() must be destroyed before the fixture is.
class BackupNoteStoreTest : public ::testing::Test {
 protected:
  // Declared first because members are built in this order and destroyed in reverse: the backup
  // service takes its executor, directory and preferences from here and must go before them.
  hz::test::NotesFixture f;
  MindMapBackupService backups{f.engine().executor().backups(), f.dir.filePath(QStringLiteral("mind_map_backups")), f.prefs()};
  hz::kit::test::Host host{false, QSize(700, 800)};
  QList<QPair<QString, bool>> toasts;

  QString scope() { return f.engine().get<hz::accounts::AccountScopedDb>().currentScope(); }

  std::unique_ptr<MindMapBackupsPage> open() {
    MindMapBackupsPage::Deps d;
    d.backups = &backups;
    d.currentScope = [this] { return scope(); };
    d.saveCopy = noteStoreCopySaver(f.engine());
    d.toast = [this](const QString& t, bool ok) { toasts << qMakePair(t, ok); };
    // A fixed clock makes the restored note's title predictable. The trailing 42 microseconds
    // would be lost if the time were cut to milliseconds, and the title lookup would then fail.
    d.nowMicros = [] { return qint64(1700000000000042); };
    auto page = std::make_unique<MindMapBackupsPage>(std::move(d), &host);
    // A widget holds one layout, so a second call adds its page to the layout made by the first.
    if (!host.layout()) new QVBoxLayout(&host);
    host.layout()->addWidget(page.get());
    page->show();
    // The list loads asynchronously. EXPECT is used because ASSERT returns no value and does not
    // compile in a function that returns the page.
    EXPECT_TRUE(waitUntil([&] { return page->state() != MindMapBackupsPage::State::loading; }));
    return page;
  }
};

TEST_F(BackupNoteStoreTest, RestoredVersionIsANewNoteWithItsMapAndParts) {
  f.signIn();
  ASSERT_EQ(scope(), QStringLiteral("u1"));
  const std::string ravel = R"({"rootNode":{"id":"[#00001]","text":"心脏根"}})";
  const Json version{{"bookTitle", "内科"}, {"chapterTitle", "循环"}, {"nodeTitle", "Heart"},
                     {"ravel", ravel}, {"hasRavel", true}, {"vok", "词汇"}, {"tesk", "要点"},
                     {"quiz", "题目"}, {"favorites", {{"n1", true}}}, {"is_deleted", false}};
  // Saved under the same scope the page asks for, and waited for, so that the version is on disk
  // before the page lists it.
  QFuture<MindMapBackupStore::SaveResult> saved = backups.save(version, scope());
  saved.waitForFinished();
  ASSERT_EQ(saved.result(), MindMapBackupStore::SaveResult::written);

  auto page = open();
  ASSERT_EQ(page->state(), MindMapBackupsPage::State::listed);
  awaitTask(page->restore(0));
  // With no toast recorded, value(0) gives an empty pair, so the check fails instead of reading
  // out of range.
  ASSERT_EQ(toasts.value(0), qMakePair(QStringLiteral("已恢复为本地副本，原笔记保留"), true));

  const QString title = QStringLiteral("Heart（本地恢复 1700000000000042）");
  const std::optional<Json> note = awaitTask(f.store().loadContent(QStringLiteral("内科"), QStringLiteral("循环"), title));
  ASSERT_TRUE(note.has_value());
  EXPECT_EQ(note->value("hasRavel", false), true);
  ASSERT_TRUE((*note)["ravel"].is_string());
  const QString map = QString::fromStdString((*note)["ravel"].get<std::string>());
  EXPECT_TRUE(map.contains(QStringLiteral("心脏根")));
  // The saved map holds no such title, so finding it here shows that the restore wrote the new
  // name into the map too.
  EXPECT_TRUE(map.contains(title));
  EXPECT_EQ(note->value("vok", ""), "词汇");
  EXPECT_EQ(note->value("tesk", ""), "要点");
  EXPECT_EQ(note->value("quiz", ""), "题目");
  // The outer parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ((*note)["favorites"], (Json{{"n1", true}}));
  // The original title is not written over.
  EXPECT_FALSE(awaitTask(f.store().loadContent(QStringLiteral("内科"), QStringLiteral("循环"), QStringLiteral("Heart"))));
}

}  // namespace

namespace {

// The drafts' preparation for an update (which the update installer awaits) ends only after
// every backup already asked for is on disk.
TEST(BackupFlushSeam, TheDraftsWaitForQueuedBackupsBeforeAnUpdate) {
  hz::test::NotesFixture f;
  hz::mindmap::registerCore(f.engine());
  ASSERT_NE(f.engine().find<hz::seams::MindMapBackupSeam>(), nullptr);
  MindMapBackupService& backups = f.engine().get<MindMapBackupService>();
  QList<QFuture<MindMapBackupStore::SaveResult>> queued;
  for (int i = 0; i < 40; ++i) {
    // The number goes between two raw strings: for i = 7 the root's text is "根7". Title and map
    // both differ in each save.
    const std::string ravel = R"({"rootNode":{"id":"[#00001]","text":"根)" + std::to_string(i) + R"("}})";
    queued << backups.save(Json{{"bookTitle", "内科"}, {"chapterTitle", ""}, {"nodeTitle", "N" + std::to_string(i)},
                                {"ravel", ravel}, {"hasRavel", true}, {"is_deleted", false}},
                           QStringLiteral("guest"));
  }
  awaitTask(f.recovery().prepareForAppUpdate());
  for (const auto& q : queued) {
    // Checked before result(), which would itself block until the save ended and so hide a
    // preparation that returned too early.
    ASSERT_TRUE(q.isFinished());
    EXPECT_EQ(q.result(), MindMapBackupStore::SaveResult::written);
  }
}

}  // namespace
