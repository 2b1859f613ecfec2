/*
 * Checks how undo stacks are kept per account and document, first as JSON files in a folder and
 * then, with no folder given, in the preference store. A save only records the stack; the write
 * follows after a quiet time, on a flush, or when the store closes. The operations return futures,
 * so the tests wait on each one before looking at its effect. Several of them flush first, because
 * they go on to examine or change the file itself.
 */
#include "base/json.h"
#include "mindmap/store/mind_map_history_store.h"
#include "platform/preference_store.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hz::mindmap;
using hz::base::Json;

namespace {

// Blocks until the future is done. It needs a value to return, so futures without one are waited
// on directly with waitForFinished.
template <class T>
T result(QFuture<T> f) {
  f.waitForFinished();
  return f.result();
}

// Members are destroyed in reverse order, so the store goes before the lane and the temporary
// folder. Closing it writes what is pending, which still needs both.
class HistoryStore : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  QString folder = tmp.filePath(QStringLiteral("mindmap_history"));
  hz::base::Lane lane{QStringLiteral("history"), 2};
  MindMapHistoryStore store{lane, folder, nullptr, nullptr, 50};
  const MindMapHistoryKey heart = MindMapHistoryKey::forNote(QStringLiteral("u1"), QStringLiteral("内科"),
                                                             QStringLiteral("循环"), QStringLiteral("心脏"));
};

TEST_F(HistoryStore, ABurstOfChangesIsWrittenOnceWithTheLastStack) {
  store.save(heart, {QStringLiteral("a")});
  store.save(heart, {QStringLiteral("a"), QStringLiteral("b")});
  store.save(heart, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
  const QString path = store.filePath(heart);
  // Before the quiet time ends, a load answers the recorded stack without the disk.
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_EQ(result(store.load(heart)), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
  // The write happens by itself after the quiet time, so the test polls for the file instead of
  // assuming a fixed delay.
  ASSERT_TRUE(hz::test::waitUntil([&] { return QFile::exists(path); }));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const Json j = Json::parse(f.readAll().toStdString());
  EXPECT_EQ(j["stack"], Json::array({"a", "b", "c"}));
  // The document text names the note but not the account, which has to be told apart by other
  // means.
  EXPECT_EQ(j["document"], R"(["cloud","内科","循环","心脏"])");
  EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files).size(), 1);  // no temporary file left
  EXPECT_EQ(result(store.load(heart)), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
}

TEST_F(HistoryStore, HistoriesArePerAccountAndPerNoteNotPerTitle) {
  const auto otherBook = MindMapHistoryKey::forNote(QStringLiteral("u1"), QStringLiteral("外科"), QStringLiteral("循环"),
                                                    QStringLiteral("心脏"));
  const auto otherAccount = MindMapHistoryKey::forNote(QStringLiteral("u2"), QStringLiteral("内科"),
                                                       QStringLiteral("循环"), QStringLiteral("心脏"));
  store.save(heart, {QStringLiteral("mine")});
  // With this write finished, the empty answers below cannot come from a save that is still
  // waiting.
  store.flush(heart).waitForFinished();
  EXPECT_FALSE(result(store.load(otherBook)));
  EXPECT_FALSE(result(store.load(otherAccount)));
  // Both keys have the same document text, and so the same file name; the paths can differ only
  // through their folders.
  EXPECT_NE(store.filePath(heart), store.filePath(otherAccount));
  store.save(otherAccount, {QStringLiteral("theirs")});
  store.flush(otherAccount).waitForFinished();
  EXPECT_EQ(result(store.load(heart)), QStringList{QStringLiteral("mine")});

  // Removing an account's histories leaves the others.
  store.removeAccount(QStringLiteral("u2")).waitForFinished();
  EXPECT_FALSE(result(store.load(otherAccount)));
  EXPECT_EQ(result(store.load(heart)), QStringList{QStringLiteral("mine")});
}

// Flushing with nothing recorded must still give a future that finishes, or a caller waiting on it
// would hang. After a flush the file exists at once, so no polling is needed.
TEST_F(HistoryStore, FlushWritesAtOnceAndWithNothingPendingCompletes) {
  auto idle = store.flush(heart);
  idle.waitForFinished();
  EXPECT_TRUE(idle.isFinished());
  store.save(heart, {QStringLiteral("x")});
  store.flush(heart).waitForFinished();
  EXPECT_TRUE(QFile::exists(store.filePath(heart)));
}

TEST_F(HistoryStore, FileNamesAreTheFnvDigest) {
  // Empty input gives the 64-bit FNV-1a start value unchanged.
  EXPECT_EQ(MindMapHistoryStore::fnv1a64Hex(""), QStringLiteral("cbf29ce484222325"));
  // Only 15 digits: the leading zero is not padded. Padding it would change the file name and lose
  // existing histories.
  EXPECT_EQ(MindMapHistoryStore::fnv1a64Hex("aa"), QStringLiteral("89c4307b54596b7"));
  EXPECT_TRUE(store.filePath(heart).endsWith(
      MindMapHistoryStore::fnv1a64Hex(heart.document.toUtf8()) + QStringLiteral(".json")));
}

TEST_F(HistoryStore, AFileOfAnotherDocumentOrDamagedIsNotRead) {
  store.save(heart, {QStringLiteral("x")});
  store.flush(heart).waitForFinished();
  QFile f(store.filePath(heart));
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  QByteArray text = f.readAll();
  text.replace("心脏", "肺");
  // Empties the file before the new text is written. Leftover bytes would make it damaged JSON,
  // and the mismatch of the document would go untested.
  f.resize(0);
  f.write(text);
  f.close();
  EXPECT_FALSE(result(store.load(heart)));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write("{not json");
  f.close();
  EXPECT_FALSE(result(store.load(heart)));
}

TEST_F(HistoryStore, RenameMovesAStackButNeverOverwritesAnother) {
  const auto renamed = MindMapHistoryKey::forNote(QStringLiteral("u1"), QStringLiteral("内科"), QStringLiteral("循环"),
                                                  QStringLiteral("心脏（新）"));
  store.save(heart, {QStringLiteral("old")});
  // The stack was saved but not flushed, so the rename also has to carry over a change that is
  // still pending. With false, the old key is left without a history.
  store.rename(heart, renamed, false).waitForFinished();
  EXPECT_EQ(result(store.load(renamed)), QStringList{QStringLiteral("old")});
  EXPECT_FALSE(result(store.load(heart)));

  store.save(heart, {QStringLiteral("again")});
  store.flush(heart).waitForFinished();
  // The target already holds "old", so it stays as it is. The true argument leaves the source's
  // stack in place too, and neither history is lost.
  store.rename(heart, renamed, true).waitForFinished();
  EXPECT_EQ(result(store.load(renamed)), QStringList{QStringLiteral("old")});  // kept
  EXPECT_EQ(result(store.load(heart)), QStringList{QStringLiteral("again")});  // asked to stay

  store.remove(renamed).waitForFinished();
  EXPECT_FALSE(result(store.load(renamed)));
}

TEST(HistoryStoreWithoutFolder, StacksLiveInThePreferenceStore) {
  QTemporaryDir dir;
  hz::platform::PreferenceStore prefs(dir.filePath(QStringLiteral("p.sqlite")));
  const auto key = MindMapHistoryKey::forFile(QStringLiteral("guest"), QStringLiteral("/home/u/a.qmind"));
  // Declared outside the inner block because both stores use it, one after the other.
  hz::base::Lane lane(QStringLiteral("history"), 2);
  {
    // The block ends right after the save, before any flush, so the reopened store finds the stack
    // only if closing completed the write.
    MindMapHistoryStore store(lane, QString(), &prefs, nullptr, 50);
    store.save(key, {QStringLiteral("s1"), QStringLiteral("s2")});
  }  // closing writes what is pending
  MindMapHistoryStore reopened(lane, QString(), &prefs, nullptr, 50);
  EXPECT_EQ(result(reopened.load(key)), (QStringList{QStringLiteral("s1"), QStringLiteral("s2")}));
  // The same file path opened under another account has no history.
  EXPECT_FALSE(result(reopened.load(MindMapHistoryKey::forFile(QStringLiteral("u1"), QStringLiteral("/home/u/a.qmind")))));
  reopened.removeAccount(QStringLiteral("guest")).waitForFinished();
  EXPECT_FALSE(result(reopened.load(key)));
}

}  // namespace
