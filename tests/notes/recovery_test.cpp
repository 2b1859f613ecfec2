// Drafts of open documents: debounced crash-safe files, per account, flushed on the
// window's lifecycle, and proven on disk before an update is installed.
#include "notes/core/document_recovery_service.h"
#include "seams/core/mind_map_backup_seam.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hz::notes;
using hz::base::Json;
using hz::test::awaitTask;
using hz::test::waitUntil;

namespace {

// Stands in for an open document's editor. The callbacks from session() capture `this`, not copies
// of the fields, so a test may change content, base or hangOnSave after registering and the next
// call sees it. It also means that a copied Editor is not followed and that the original must stay
// alive while the service can call it.
struct Editor {
  QString content = QStringLiteral("{\"rootNode\":{\"text\":\"心衰\"}}");
  std::optional<QString> base;
  QStringList saved;
  QStringList written;
  bool hangOnSave = false;
  ActiveEditingSession session(const QString& id) {
    ActiveEditingSession s;
    s.sessionId = id;
    s.docType = QStringLiteral("mind_map");
    s.title = QStringLiteral("心衰");
    s.getContent = [this]() -> hz::base::Task<QString> { co_return content; };
    s.save = [this](QString c) -> hz::base::Task<bool> {
      // One hour is far longer than any limit the tests set, so a hanging save never reaches
      // `saved` and an empty list shows that it was abandoned.
      if (hangOnSave) co_await hz::base::sleepFor(std::chrono::hours(1));
      saved << c;
      co_return true;
    };
    s.metadata = Json{{"bookTitle", "内科"}, {"chapterTitle", ""}};
    s.getBaseVersion = [this] { return base; };
    s.onSnapshotWritten = [this](const QString& c) { written << c; };
    return s;
  }
};

// Only counts, so a test can tell whether a flush went as far as the backup seam.
struct Backups : hz::seams::MindMapBackupSeam {
  int flushes = 0;
  hz::base::Task<> flushPending() override {
    ++flushes;
    co_return;
  }
};

class Drafts : public ::testing::Test {
 protected:
  // The order of these members matters: service is built from dir, scope and backups, and is
  // destroyed before them. The account is read through a lambda, so assigning scope switches
  // accounts without building a new service.
  QTemporaryDir dir;
  QString scope = QStringLiteral("u1");
  Backups backups;
  DocumentRecoveryService service{dir.path(), [this] { return scope; }, [this] { return &backups; }};
  // A missing file reads as empty bytes, which Json::parse rejects with an exception, so a draft
  // that was never written fails the test.
  QByteArray fileOf(const QString& id) {
    QFile f(service.snapshotPath(id));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};

}  // namespace

TEST_F(Drafts, TenChangesGiveOneWriteAfterTheDebounce) {
  Editor editor;
  editor.base = DocumentRecoveryService::contentVersion(QStringLiteral("older"));
  service.registerSession(editor.session(QStringLiteral("aa")));
  // An id without a session must be ignored; if it were counted, pendingDrafts() below would be 2.
  service.markDirty(QStringLiteral("not registered"));
  for (int i = 0; i < 10; ++i) service.markDirty(QStringLiteral("aa"));
  // Within the debounce nothing is written and one draft waits.
  QCoreApplication::processEvents();
  EXPECT_TRUE(editor.written.isEmpty());
  // Ten marks of one id are a single waiting draft, because the count is per document and not per
  // change.
  EXPECT_EQ(service.pendingDrafts(), 1);

  // The same ten changes with the debounce run out: one write, nothing left waiting.
  service.setDebounceMs(0);
  for (int i = 0; i < 10; ++i) service.markDirty(QStringLiteral("aa"));
  // Both conditions are needed: the callback shows that a write happened, the zero that no further
  // one is queued, so the size checked below is final.
  ASSERT_TRUE(waitUntil([&] { return !editor.written.isEmpty() && service.pendingDrafts() == 0; }, 5000));
  ASSERT_TRUE(waitUntil([&] { return QFile::exists(service.snapshotPath("aa")); }, 5000));
  EXPECT_EQ(editor.written.size(), 1);

  EXPECT_TRUE(service.snapshotPath("aa").endsWith(QStringLiteral("/auto_recover_snapshots/u1/recovery_89c4307b54596b7.json")));
  const Json file = Json::parse(fileOf("aa").toStdString());
  std::vector<std::string> keys;
  for (auto it = file.begin(); it != file.end(); ++it) keys.push_back(it.key());
  // The order is checked as well as the names. Sorted keys would begin with baseVersion, so this
  // relies on a Json type that keeps insertion order.
  EXPECT_EQ(keys, (std::vector<std::string>{"sessionId", "docType", "title", "updatedAt", "content", "metadata", "baseVersion"}));
  EXPECT_TRUE(file["updatedAt"].is_number_integer());
  const auto snapshot = awaitTask(service.checkRecoverySnapshot("aa"));
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->content, editor.content);
  // The version belongs to the text the edits started from ("older"), not to the draft's own
  // content.
  EXPECT_TRUE(snapshot->isBasedOn(*editor.base));
  EXPECT_FALSE(QFile::exists(service.snapshotPath("aa") + ".tmp"));

  // Another account never sees the draft.
  scope = QStringLiteral("u2");
  // The session for "aa" is still registered and its file still exists under u1; only the folder
  // searched has changed.
  EXPECT_FALSE(awaitTask(service.checkRecoverySnapshot("aa")));
}

TEST_F(Drafts, EmptyContentWritesNothingAndOddFilesReadAsNone) {
  Editor editor;
  editor.content.clear();
  service.registerSession(editor.session("empty"));
  awaitTask(service.writeSnapshot("empty"));
  EXPECT_FALSE(QFile::exists(service.snapshotPath("empty")));
  EXPECT_TRUE(editor.written.isEmpty());

  Editor other;
  service.registerSession(other.session("x"));
  awaitTask(service.writeSnapshot("x"));  // makes the folder
  struct Case {
    const char* text;
    bool readable;
  };
  // One field of the wrong type, such as the number 3 as title, rejects the whole file, and empty
  // content counts as no draft. Content is the one field that must be there.
  const Case cases[] = {
      {R"({"sessionId":"x","title":3,"content":"c"})", false},
      {R"({"sessionId":"x","content":""})", false},
      {"   ", false},
      {"not json", false},
      {R"({"content":"c"})", true},  // everything else may be missing
  };
  for (const Case& c : cases) {
    QFile f(service.snapshotPath("x"));
    // Truncate keeps the tail of a longer earlier case from surviving behind a shorter one.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.text);
    f.close();
    const auto s = awaitTask(service.checkRecoverySnapshot("x"));
    EXPECT_EQ(s.has_value(), c.readable) << c.text;
    if (s) {
      EXPECT_EQ(s->updatedAt.millis(), 0);
      EXPECT_FALSE(s->baseVersion);
    }
  }
  // A null base version leaves the key out.
  other.base.reset();
  awaitTask(service.writeSnapshot("x"));
  EXPECT_FALSE(Json::parse(fileOf("x").toStdString()).contains("baseVersion"));
}

TEST_F(Drafts, ClearingWaitsForAWriteInProgress) {
  Editor editor;
  auto session = editor.session("s");
  // The 100 ms pause keeps the write unfinished while both clears below are started.
  session.getContent = [&editor]() -> hz::base::Task<QString> {
    co_await hz::base::sleepFor(std::chrono::milliseconds(100));
    co_return editor.content;
  };
  service.registerSession(session);
  // Hides the fixture's account string of the same name. Declared after editor, it is destroyed
  // first, while the content its tasks read still exists.
  hz::base::AsyncScope scope;
  scope.spawn(service.writeSnapshot("s"));
  bool firstDone = false;
  bool secondDone = false;
  // Captures nothing and takes pointers as parameters on purpose: a coroutine copies its
  // parameters into its frame, but captures live in the closure, a temporary that is gone after
  // this statement.
  scope.spawn([](DocumentRecoveryService* s, bool* done) -> hz::base::Task<> {
    co_await s->clearRecoverySnapshot("s");
    *done = true;
  }(&service, &firstDone));
  scope.spawn([](DocumentRecoveryService* s, bool* done) -> hz::base::Task<> {
    co_await s->clearRecoverySnapshot("s");
    *done = true;
  }(&service, &secondDone));
  ASSERT_TRUE(waitUntil([&] { return firstDone && secondDone; }));
  EXPECT_EQ(editor.written.size(), 1);  // the write landed first ...
  EXPECT_FALSE(QFile::exists(service.snapshotPath("s")));  // ... and went with the deletion
}

TEST_F(Drafts, FlushesAreBoundedAndSaveOnlyWhenAsked) {
  awaitTask(service.emergencyFlushAll());  // nothing open: not even the backups
  EXPECT_EQ(backups.flushes, 0);

  Editor a;
  Editor b;
  b.hangOnSave = true;
  service.registerSession(a.session("a"));
  service.registerSession(b.session("b"));
  // Inactive writes drafts only; saving and the backup flush are kept for Paused.
  awaitTask(service.handleLifecycleChange(hz::engine::AppLifecycleState::Inactive));
  EXPECT_TRUE(a.saved.isEmpty());
  EXPECT_TRUE(QFile::exists(service.snapshotPath("a")));
  EXPECT_EQ(backups.flushes, 0);

  // A save that never ends holds the flush only for its limit.
  service.setFlushLimitMs(20);
  awaitTask(service.handleLifecycleChange(hz::engine::AppLifecycleState::Paused));
  EXPECT_TRUE(b.saved.isEmpty());
  // Exactly one save over both lifecycle changes, and b's hanging save did not keep a's from
  // finishing.
  EXPECT_EQ(a.saved, QStringList{a.content});
  EXPECT_EQ(backups.flushes, 1);
}

TEST_F(Drafts, AnUpdateWaitsUntilEveryDraftIsOnDisk) {
  Editor a;
  Editor empty;
  empty.content.clear();
  service.registerSession(a.session("a"));
  service.registerSession(empty.session("empty"));  // an empty document never blocks the install
  awaitTask(service.prepareForAppUpdate());
  EXPECT_EQ(backups.flushes, 1);

  // The content changes between the write and the read-back.
  auto session = a.session("a");
  int calls = 0;
  // Each read gives a different text, ending in 1, then 2, so what is read back for comparison
  // can't match what was written.
  session.getContent = [&a, &calls]() -> hz::base::Task<QString> {
    co_return a.content + QString::number(++calls);
  };
  service.registerSession(session);
  try {
    awaitTask(service.prepareForAppUpdate());
    // FAIL() returns from the test and doesn't throw, so the handler below runs only for the
    // service's own error.
    FAIL() << "a draft that is not on disk let the update through";
  } catch (const DraftNotSavedError& e) {
    // The message names the document by its session title, so the user knows which draft is
    // holding up the install.
    EXPECT_EQ(e.message(), QStringLiteral("《心衰》的本地草稿尚未保存完成，请稍后重试安装"));
  }
}

TEST_F(Drafts, TheAccountsPurgeRemovesItsDraftsOnly) {
  Editor editor;
  service.registerSession(editor.session("d"));
  awaitTask(service.writeSnapshot("d"));
  scope = QStringLiteral("u2");
  service.registerSession(editor.session("d2"));
  awaitTask(service.writeSnapshot("d2"));
  // The account is passed explicitly: u2 is the current one here, yet u1's folder must be the one
  // to go.
  EXPECT_TRUE(service.deleteForScope(QStringLiteral("u1")));
  EXPECT_FALSE(QDir(service.folderFor(QStringLiteral("u1"))).exists());
  EXPECT_TRUE(awaitTask(service.checkRecoverySnapshot("d2")));
  // The mask leaves only the group and other bits for reading and entering the folder; none may be
  // set, since drafts are private to the user.
  EXPECT_EQ(QFile::permissions(service.folderFor(QStringLiteral("u2"))) &
                (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther),
            QFile::Permissions());
}
