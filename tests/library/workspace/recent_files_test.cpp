// The account's recent local files: what a record keeps, how the list is capped and
// filtered, and how the list from before account scopes moves to the first signed-in account.
#include "library/workspace/recent_files.h"
#include "platform/preference_store.h"
#include "support/prefs_fixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hz::library;

namespace {

// Fixture for the service tests. The service reads the account and the time through callbacks on
// this fixture, so a test can change scope or clock halfway and a service it already holds sees
// the new value.
class RecentFilesTest : public hz::test::PrefsFixture {
 protected:
  QTemporaryDir files;
  QString scope = QStringLiteral("u1");
  qint64 clock = 1000;

  // The callbacks capture this and the store is passed as a bare pointer, so the returned service
  // must not outlive the fixture.
  RecentFilesService service() {
    RecentFilesService::Deps d;
    d.prefs = prefs.get();
    d.scope = [this] { return scope; };
    d.nowMs = [this] { return clock; };
    return RecentFilesService(std::move(d));
  }
  // Makes a real file, because records of missing files are refused or filtered out. The local
  // QFile closes on return, so the bytes are on disk before the path is recorded.
  QString file(const QString& name, int bytes = 3) {
    const QString path = files.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(bytes, 'x'));
    return path;
  }
  // An absent list reads as empty here, so a test that must tell the two apart asks containsKey
  // instead.
  QStringList stored(const QString& key) { return prefs->getStringList(key).value_or(QStringList()); }
  // Builds an entry through the record's own toJson, so seeded lists have the format the service
  // reads. Title and size are fixed and need not match the file.
  static QString recordText(const QString& path, qint64 at) {
    return hz::base::dumpJsonText(LocalFileRecord{path, QStringLiteral("t"), at, 1}.toJson());
  }
};

TEST_F(RecentFilesTest, RecordingKeepsOneRecordPerPathNewestFirst) {
  RecentFilesService s = service();
  const QString a = file(QStringLiteral("a.qmind"));
  const QString b = file(QStringLiteral("b.md"), 5);
  s.record(a);
  clock = 2000;
  s.record(b);
  clock = 3000;
  {
    // The braces close the file before b is recorded again, so the size read from disk is 5 + 4 =
    // 9.
    QFile f(b);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("more");
  }
  s.record(b);
  const std::vector<LocalFileRecord> list = s.loadRecentFiles();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].path, b);
  EXPECT_EQ(list[0].lastOpened, 3000);
  EXPECT_EQ(list[0].sizeBytes, 9);
  EXPECT_EQ(list[1].path, a);
  EXPECT_EQ(list[1].title, QStringLiteral("a"));
  EXPECT_EQ(s.current(), list);
  // Three calls for two paths leave two entries: the second record of b replaced its first.
  EXPECT_EQ(stored(RecentFilesService::scopedKey(QStringLiteral("u1"))).size(), 2);
}

TEST_F(RecentFilesTest, RecordingAMissingPathChangesNothing) {
  RecentFilesService s = service();
  s.record(file(QStringLiteral("a.qmind")));
  const QStringList before = stored(RecentFilesService::scopedKey(scope));
  s.record(files.filePath(QStringLiteral("gone.qmind")));
  s.record(QString());
  EXPECT_EQ(stored(RecentFilesService::scopedKey(scope)), before);
}

TEST_F(RecentFilesTest, TheOldestFallsAwayAfterFiftyOthers) {
  RecentFilesService s = service();
  const QString first = file(QStringLiteral("first.qmind"));
  s.record(first);
  // The clock moves with each file, so first stays at 1000 while the others get 1001 to 1050. The
  // fiftieth of them pushes it out.
  for (int i = 0; i < RecentFilesService::kMaxRecords; ++i) {
    ++clock;
    s.record(file(QStringLiteral("f%1.txt").arg(i)));
  }
  const std::vector<LocalFileRecord> list = s.loadRecentFiles();
  // The literal 50 pins the cap itself; the loop above would follow a changed constant.
  ASSERT_EQ(list.size(), 50u);
  for (const LocalFileRecord& r : list) EXPECT_NE(r.path, first);
}

// The suffix counts only at the very end of the name, and a path without a file name gets a
// fallback title.
TEST(RecentFileTitles, OnlyALowerCaseMapSuffixIsDropped) {
  const struct {
    const char* path;
    const char* title;
  } cases[] = {
      {"/x/心脏.qmind", "心脏"},
      {"/x/Heart.QMIND", "Heart.QMIND"},
      {"/x/讲义.docx", "讲义.docx"},
      {"/x/a.qmind.md", "a.qmind.md"},
      {"/x/", "未命名"},
  };
  for (const auto& c : cases) EXPECT_EQ(RecentFilesService::titleFor(QString::fromUtf8(c.path)), QString::fromUtf8(c.title)) << c.path;
}

TEST_F(RecentFilesTest, LoadingSkipsBrokenEntriesAndMissingFilesAndSortsByTime) {
  const QString a = file(QStringLiteral("a.qmind"));
  const QString b = file(QStringLiteral("b.qmind"));
  // Five entries, two usable. The missing file has the newest time, 99, so it would lead the list
  // if it were not filtered, and a is stored before b to show that loading sorts.
  prefs->setStringList(RecentFilesService::scopedKey(scope),
                       {recordText(a, 10), QStringLiteral("not json"), QStringLiteral("[1,2]"),
                        recordText(files.filePath(QStringLiteral("gone.qmind")), 99), recordText(b, 20)});
  RecentFilesService s = service();
  const std::vector<LocalFileRecord> list = s.loadRecentFiles();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].path, b);
  EXPECT_EQ(list[1].path, a);
  // Loading never writes: the missing file's record stays until the next write.
  EXPECT_EQ(stored(RecentFilesService::scopedKey(scope)).size(), 5);
  s.removeRecord(a);
  // A removal writes back the cleaned list: the two broken entries, the missing file and a all go,
  // which leaves b.
  EXPECT_EQ(stored(RecentFilesService::scopedKey(scope)).size(), 1);
  EXPECT_TRUE(QFile::exists(a));
}

TEST_F(RecentFilesTest, TheLegacyListMovesOnceToTheFirstSignedInAccount) {
  const QString a = file(QStringLiteral("a.qmind"));
  const QString legacy = RecentFilesService::legacyKey();
  const struct {
    const char* scope;
    // A scoped list that exists but is empty still counts as the account's own, so nothing is
    // moved into it.
    bool scopedPresentButEmpty;
    size_t loaded;
    bool legacyKept;
  } cases[] = {
      {"u1", false, 1, false},
      {"guest", false, 0, true},
      {"u1", true, 0, true},
  };
  for (const auto& c : cases) {
    // The cases share one store and two of them use u1, so what an earlier round moved must go
    // before the legacy list is seeded again.
    prefs->remove(RecentFilesService::scopedKey(QString::fromLatin1(c.scope)));
    prefs->setStringList(legacy, {recordText(a, 5), recordText(files.filePath(QStringLiteral("gone")), 6)});
    if (c.scopedPresentButEmpty) prefs->setStringList(RecentFilesService::scopedKey(QString::fromLatin1(c.scope)), {});
    scope = QString::fromLatin1(c.scope);
    RecentFilesService s = service();
    EXPECT_EQ(s.loadRecentFiles().size(), c.loaded) << c.scope;
    EXPECT_EQ(prefs->containsKey(legacy), c.legacyKept) << c.scope;
    if (!c.legacyKept) {
      // The move carries over both entries, including the one whose file is gone; loading then
      // shows just one.
      EXPECT_EQ(stored(RecentFilesService::scopedKey(scope)).size(), 2) << c.scope;
    }
  }
}

TEST_F(RecentFilesTest, EachAccountSeesItsOwnList) {
  RecentFilesService s = service();
  s.record(file(QStringLiteral("mine.qmind")));
  scope = QStringLiteral("u2");
  // The service holds the list of the previous account until it is told to switch, so this call
  // must follow the change of scope.
  s.switchAccountScope();
  EXPECT_TRUE(s.current().empty());
  s.record(file(QStringLiteral("theirs.qmind")));
  scope = QStringLiteral("u1");
  s.switchAccountScope();
  ASSERT_EQ(s.current().size(), 1u);
  EXPECT_EQ(s.current()[0].title, QStringLiteral("mine"));
}

TEST_F(RecentFilesTest, AStoredValueOfAnotherTypeLoadsNothingAndIsKept) {
  prefs->setString(RecentFilesService::scopedKey(scope), QStringLiteral("oops"));
  RecentFilesService s = service();
  EXPECT_TRUE(s.loadRecentFiles().empty());
  // Loading must not replace a value it cannot read with an empty list.
  EXPECT_EQ(prefs->getString(RecentFilesService::scopedKey(scope)), QStringLiteral("oops"));
}

}  // namespace
