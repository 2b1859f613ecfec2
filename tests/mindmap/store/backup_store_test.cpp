/*
 * Exercises versioned mind-map backups through real files in a temporary directory, checking both
 * what the store reports and what lies on disk. Content goes in through two small helpers; a test
 * then lists versions, reads one back by its listing entry, or alters the files directly to see
 * how the store reacts. Expected file names and revisions follow from a fake clock, so the order
 * of clock changes and saves matters. The last test leaves the store aside and checks the
 * per-account preferences in a database of its own.
 */
#include "base/hash.h"
#include "mindmap/store/mind_map_backup_store.h"
#include "platform/preference_store.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace hz::mindmap;
using hz::base::Json;
using hz::base::Timestamp;

namespace {

// The root id is fixed, so two notes built with the same titles have maps that differ in nothing
// but rootText. That lets a test decide whether a save counts as a change by varying one argument.
Json note(const QString& book, const QString& chapter, const QString& node, const QString& rootText,
          const QString& vok = QStringLiteral("v")) {
  // rootText is spliced in without escaping, so a quote or backslash in it would make the map
  // invalid JSON.
  const std::string ravel = R"({"rootNode":{"id":"[#00001]","text":")" + rootText.toStdString() + R"("}})";
  return Json{{"bookTitle", book.toStdString()}, {"chapterTitle", chapter.toStdString()},
              {"nodeTitle", node.toStdString()}, {"ravel", ravel},
              {"hasRavel", true}, {"vok", vok.toStdString()}, {"is_deleted", false}};
}

int mode(const QString& path) {
  // Zeroed first, so a path that stat cannot find yields mode 0, which matches neither 0700 nor
  // 0600 and fails the expectation.
  struct stat st {};
  ::stat(QFile::encodeName(path).constData(), &st);
  return st.st_mode & 0777;
}

// Paths come back relative to dir, which must be given without a trailing slash because one extra
// character is cut off. Hidden files are included, so the store's .listing-index shows up once a
// listing has written it; tests that compare the full set do so before they call list.
QStringList filesUnder(const QString& dir) {
  QStringList out;
  QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) out << it.next().mid(dir.size() + 1);
  // Directory iteration has no fixed order. After sorting, "Heart-2025-03-07-14…" comes before
  // "Heart-2025-03-07.qmind", because '-' sorts before '.'.
  out.sort();
  return out;
}

// Member order matters here: root is computed from tmp and store is built from root, so each must
// be declared after the one it uses.
class BackupStore : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  QString root = tmp.filePath(QStringLiteral("mind_map_backups"));
  // Built from local time, and the expected names also show local time, so 14-05-09 appears in
  // whatever time zone the test runs. The value counts microseconds: adding 1000000 moves the
  // clock by one second.
  qint64 now = Timestamp::fromLocal(2025, 3, 7, 14, 5, 9, 123456).micros();
  // The lambda captures the fixture and reads now at each call, so a test moves the store's clock
  // by assigning to now, without rebuilding the store.
  MindMapBackupStore store{root, [this] { return now; }};
  MindMapBackupPreferences prefs;
  const QString scope = QStringLiteral("u1");
  QString scopeDir() const { return root + QLatin1Char('/') + hz::base::sha256Hex("u1"); }

  // Saves under the fixture's scope with whatever prefs holds at that moment. A mismatch is
  // recorded but does not stop the test, and it is reported at the line inside this helper, not at
  // the caller's.
  void save(const Json& content, MindMapBackupStore::SaveResult expected = MindMapBackupStore::SaveResult::written) {
    EXPECT_EQ(store.save(content, scope, prefs), expected);
  }
};

// The first version of a day takes the short day name, and a later one on that day adds its time
// down to the microsecond: 14:05:09.123456 plus one second gives 14-05-10-123456.
TEST_F(BackupStore, VersionsAreNamedByDayThenByTimeInOwnerOnlyFolders) {
  save(note(QStringLiteral("内科"), QStringLiteral("循环"), QStringLiteral("Heart"), QStringLiteral("A")));
  now += 1000000;
  save(note(QStringLiteral("内科"), QStringLiteral("循环"), QStringLiteral("Heart"), QStringLiteral("B")));
  now += 1000000;
  // A chapter of blanks adds no folder level, so Lung sits directly below the book.
  save(note(QStringLiteral("内科"), QStringLiteral(" "), QStringLiteral("Lung"), QStringLiteral("C")));
  EXPECT_EQ(filesUnder(scopeDir()), (QStringList{QStringLiteral("内科/Lung/Lung-2025-03-07.qmind"),
                                                 QStringLiteral("内科/循环/Heart/Heart-2025-03-07-14-05-10-123456.qmind"),
                                                 QStringLiteral("内科/循环/Heart/Heart-2025-03-07.qmind")}));
  EXPECT_EQ(mode(root), 0700);
  EXPECT_EQ(mode(scopeDir() + QStringLiteral("/内科/循环")), 0700);
  EXPECT_EQ(mode(scopeDir() + QStringLiteral("/内科/Lung/Lung-2025-03-07.qmind")), 0600);

  const auto all = store.list(scope);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].nodeTitle, QStringLiteral("Lung"));
  // The list runs newest first across notes: Lung, then Heart "B", then Heart "A". Revisions are
  // clock values in microseconds, so the two Heart versions, saved one second apart, differ by
  // exactly 1000000.
  EXPECT_EQ(all[1].revision, all[2].revision + 1000000);
  const auto version = store.read(all[1]);
  ASSERT_TRUE(version);
  EXPECT_EQ(version->ravel(), QStringLiteral(R"({"rootNode":{"id":"[#00001]","text":"B"}})"));
  EXPECT_EQ(version->documentId,
            MindMapBackupStore::documentId(QStringLiteral("内科"), QStringLiteral("循环"), QStringLiteral("Heart")));

  // The file is a .qmind map with the extra members, written compactly.
  QFile f(all[1].filePath);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray text = f.readAll();
  EXPECT_FALSE(text.contains('\n'));
  const Json j = Json::parse(text.toStdString());
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  // Compared as a sequence, so this also fixes the order of the members in the file; an
  // alphabetical order would begin with appName.
  EXPECT_EQ(keys, (std::vector<std::string>{"format", "version", "appName", "generator", "exportedAt", "meta", "qelt",
                                            "mindMap", "backup"}));
  EXPECT_EQ(j["exportedAt"], "2025-03-07T14:05:10.123456");
  EXPECT_EQ(j["meta"]["chapterTitle"], "循环");
  // The note carried neither tesk nor kivrel. Each is still written, with its flag false and an
  // explicit null, so a reader finds the same six members whichever parts exist.
  EXPECT_EQ(j["qelt"], Json::parse(R"({"hasVok":true,"vok":"v","hasTesk":false,"tesk":null,"hasKivrel":false,"kivrel":null})"));
  EXPECT_EQ(j["mindMap"]["rootNode"]["text"], "B");
}

// Whether a version is new depends on the map text alone, not on the time or on the note's other
// parts. Input that cannot be backed up is answered with invalid and leaves the list as it was.
TEST_F(BackupStore, AnUnchangedMapMakesNoNewVersion) {
  const Json heart = note(QStringLiteral("B"), QString(), QStringLiteral("Heart"), QStringLiteral("A"));
  save(heart);
  // Moving the clock shows that a later time by itself is no reason for a new version.
  now += 5000000;
  save(heart, MindMapBackupStore::SaveResult::unchanged);
  // Other parts of the note alone do not count.
  save(note(QStringLiteral("B"), QString(), QStringLiteral("Heart"), QStringLiteral("A"), QStringLiteral("other vok")),
       MindMapBackupStore::SaveResult::unchanged);
  EXPECT_EQ(store.list(scope).size(), 1u);

  Json deleted = heart;
  deleted["is_deleted"] = true;
  // The map is changed as well, so comparing it with the stored version could not by itself
  // explain the refusal.
  deleted["ravel"] = R"({"rootNode":{"id":"x","text":"changed"}})";
  save(deleted, MindMapBackupStore::SaveResult::invalid);
  Json noRoot = heart;
  // Well-formed JSON, but without a rootNode there is no map to keep.
  noRoot["ravel"] = R"({"layout":"down"})";
  save(noRoot, MindMapBackupStore::SaveResult::invalid);
  Json notText = heart;
  // The map must arrive as JSON text; an object in its place is refused even though it is valid
  // JSON.
  notText["ravel"] = Json::object();
  save(notText, MindMapBackupStore::SaveResult::invalid);
  EXPECT_EQ(store.list(scope).size(), 1u);
}

// The default preferences keep two versions, so of the saves "1", "2" and "3" the first is gone by
// the time of the listing.
TEST_F(BackupStore, RetentionKeepsTheNewestAndClockSetBackStillSortsFirst) {
  for (const char* text : {"1", "2", "3"}) {
    now += 1000000;
    save(note(QStringLiteral("B"), QString(), QStringLiteral("N"), QString::fromLatin1(text)));
  }
  auto versions = store.list(scope);
  ASSERT_EQ(versions.size(), 2u);
  EXPECT_EQ(store.read(versions[0])->ravel(), QStringLiteral(R"({"rootNode":{"id":"[#00001]","text":"3"}})"));
  EXPECT_EQ(store.read(versions[1])->ravel(), QStringLiteral(R"({"rootNode":{"id":"[#00001]","text":"2"}})"));

  const qint64 newest = versions[0].revision;
  // The LL suffix is needed: 3600 * 1000000 is 3.6 billion, too large for a 32-bit int.
  now -= 3600LL * 1000000;  // the clock went back an hour
  save(note(QStringLiteral("B"), QString(), QStringLiteral("N"), QStringLiteral("4")));
  versions = store.list(scope);
  // The clock now reads far below the stored revision, so the new one is the previous newest plus
  // one. Taking the clock value would have sorted "4" behind "3" and "2", and made it the first
  // candidate for pruning.
  EXPECT_EQ(versions[0].revision, newest + 1);
  EXPECT_EQ(store.read(versions[0])->ravel(), QStringLiteral(R"({"rootNode":{"id":"[#00001]","text":"4"}})"));

  prefs.count = 1;
  // A lowered count takes effect here without a save. The survivor is the version with the highest
  // revision, although the clock stood earlier when it was saved.
  store.maintain(scope, prefs);
  versions = store.list(scope);
  ASSERT_EQ(versions.size(), 1u);
  EXPECT_EQ(versions[0].revision, newest + 1);
}

// Folders come from the cleaned titles but document ids from the original ones, so a/b and a:b
// share the folder a_b and remain two documents.
TEST_F(BackupStore, NotesSharingAFolderNeverReplaceEachOthersVersions) {
  // Leaves room for every version saved here, so a missing file would mean one was overwritten,
  // not pruned.
  prefs.count = 5;
  save(note(QStringLiteral("B"), QString(), QStringLiteral("a/b"), QStringLiteral("x1")));
  // One millisecond, which turns the fraction 123456 into 124456 in the second file's name.
  now += 1000;
  save(note(QStringLiteral("B"), QString(), QStringLiteral("a/b"), QStringLiteral("x2")));
  // a:b has the same safe name and saves at the very same moment: both names are taken.
  save(note(QStringLiteral("B"), QString(), QStringLiteral("a:b"), QStringLiteral("y1")));
  EXPECT_EQ(filesUnder(scopeDir()), (QStringList{QStringLiteral("B/a_b/a_b-2025-03-07-14-05-09-124456-2.qmind"),
                                                 QStringLiteral("B/a_b/a_b-2025-03-07-14-05-09-124456.qmind"),
                                                 QStringLiteral("B/a_b/a_b-2025-03-07.qmind")}));
  const QString slash = MindMapBackupStore::documentId(QStringLiteral("B"), QString(), QStringLiteral("a/b"));
  const QString colon = MindMapBackupStore::documentId(QStringLiteral("B"), QString(), QStringLiteral("a:b"));
  // Two versions, not three: the listing goes by document id, and the neighbour's file in the same
  // folder is left out.
  EXPECT_EQ(store.listDocument(scope, slash, note(QStringLiteral("B"), QString(), QStringLiteral("a/b"), {})).size(), 2u);
  const auto other = store.listDocument(scope, colon, note(QStringLiteral("B"), QString(), QStringLiteral("a:b"), {}));
  ASSERT_EQ(other.size(), 1u);
  EXPECT_TRUE(other[0].filePath.endsWith(QStringLiteral("-2.qmind")));
}

TEST_F(BackupStore, SafeNamesNeverLeaveTheirFolder) {
  struct Case {
    QString in;
    QString out;
  };
  // Separators and control characters become underscores, and trailing dots and blanks are cut. A
  // name left with nothing, or equal to a Windows device name in upper or lower case, becomes the
  // placeholder. Device numbers stop at 9, so COM10 passes unchanged. Long names end after 64
  // characters.
  const Case cases[] = {
      {QStringLiteral("a/b:c"), QStringLiteral("a_b_c")},
      {QStringLiteral("..."), QStringLiteral("未命名")},
      {QStringLiteral(".."), QStringLiteral("未命名")},
      {QStringLiteral("con"), QStringLiteral("未命名")},
      {QStringLiteral("Lpt9"), QStringLiteral("未命名")},
      {QStringLiteral("COM10"), QStringLiteral("COM10")},
      {QStringLiteral("x. "), QStringLiteral("x")},
      {QStringLiteral(" a\tb\x01 "), QStringLiteral("a_b_")},
      {QString(70, QLatin1Char('z')), QString(64, QLatin1Char('z'))},
      {QString(70, QChar(0x5FC3)), QString(64, QChar(0x5FC3))},
  };
  for (const auto& c : cases) EXPECT_EQ(MindMapBackupStore::safeName(c.in), c.out) << c.in.toStdString();
  QString emoji;
  // Each emoji is a surrogate pair, so the input has 140 UTF-16 units. A limit counted in units
  // would give 64 here.
  for (int i = 0; i < 70; ++i) emoji += QStringLiteral("😀");
  EXPECT_EQ(MindMapBackupStore::safeName(emoji).size(), 128);  // 64 code points, 128 UTF-16 units
}

TEST_F(BackupStore, AFileEditedByHandOrCopiedFromAnotherAccountNoLongerCounts) {
  save(note(QStringLiteral("B"), QString(), QStringLiteral("N"), QStringLiteral("A")));
  auto versions = store.list(scope);
  ASSERT_EQ(versions.size(), 1u);
  const QString path = versions[0].filePath;
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QByteArray text = f.readAll();
  // Closed so that the same QFile can be opened again below for writing; opening a file object
  // that is already open fails.
  f.close();

  // Into another account's folder: its scope does not match there.
  const QString otherDir = root + QLatin1Char('/') + hz::base::sha256Hex("u2");
  QDir().mkpath(otherDir);
  QFile::copy(path, otherDir + QStringLiteral("/copy.qmind"));
  EXPECT_TRUE(store.list(QStringLiteral("u2")).empty());

  // The map edited by hand: it no longer agrees with the payload.
  text.replace(R"("mindMap":{"rootNode":{"id":"[#00001]","text":"A"}})", R"("mindMap":{"rootNode":{"id":"[#00001]","text":"Z"}})");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text);
  f.close();
  EXPECT_TRUE(store.list(scope).empty());
  // ... and a later version does not overwrite it.
  now += 1000000;
  // The edited file no longer counts as a version, yet it still occupies the day's short name. The
  // new version has to take another name, so the hand-edited bytes survive.
  save(note(QStringLiteral("B"), QString(), QStringLiteral("N"), QStringLiteral("B")));
  QFile again(path);
  ASSERT_TRUE(again.open(QIODevice::ReadOnly));
  EXPECT_EQ(again.readAll(), text);
  EXPECT_EQ(store.list(scope).size(), 1u);
}

TEST_F(BackupStore, OlderLayoutsAreMovedIntoPlace) {
  // A blank chapter used to be filed under "未命名".
  save(note(QStringLiteral("B"), QString(), QStringLiteral("N"), QStringLiteral("A")));
  const QString current = scopeDir() + QStringLiteral("/B/N/N-2025-03-07.qmind");
  const QString legacy = scopeDir() + QStringLiteral("/B/未命名/N/N-2025-03-07.qmind");
  // QFile::rename does not create missing folders, so the target folder must exist first.
  QDir().mkpath(QFileInfo(legacy).absolutePath());
  ASSERT_TRUE(QFile::rename(current, legacy));
  // A flat envelope of the oldest layout: payload and digest only.
  const Json flatContent = note(QStringLiteral("B"), QString(), QStringLiteral("N"), QStringLiteral("old"));
  const QString id = MindMapBackupStore::documentId(QStringLiteral("B"), QString(), QStringLiteral("N"));
  // Exactly one day earlier in microseconds, which is why the moved file is expected under
  // 2025-03-06.
  const qint64 oldRevision = now - 86400LL * 1000000;
  const Json payload = {{"scope", "u1"}, {"documentId", id.toStdString()}, {"revision", oldRevision}, {"content", flatContent}};
  // The digest is taken over this exact text, and the envelope stores the payload as a string.
  // Dumping it a second time could change bytes and break the match.
  const std::string payloadText = payload.dump();
  const QString flat = scopeDir() + QLatin1Char('/') + id + QLatin1Char('_') + QString::number(oldRevision) + QStringLiteral(".json");
  QFile out(flat);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(QByteArray::fromStdString(
      Json{{"payload", payloadText}, {"sha256", hz::base::sha256Hex(QByteArray::fromStdString(payloadText)).toStdString()}}.dump()));
  out.close();

  // Both old forms are already readable in a listing, before maintain has moved anything.
  EXPECT_EQ(store.list(scope).size(), 2u);
  prefs.count = 5;
  store.maintain(scope, prefs);
  // The filter drops the hidden index that the listing above may have left in the folder.
  EXPECT_EQ(filesUnder(scopeDir()).filter(QStringLiteral(".qmind")),
            (QStringList{QStringLiteral("B/N/N-2025-03-06.qmind"), QStringLiteral("B/N/N-2025-03-07.qmind")}));
  EXPECT_FALSE(QFileInfo::exists(flat));
  // The placeholder folder is removed too once its only version has moved out.
  EXPECT_FALSE(QFileInfo::exists(scopeDir() + QStringLiteral("/B/未命名")));
  const auto versions = store.list(scope);
  ASSERT_EQ(versions.size(), 2u);
  EXPECT_EQ(store.read(versions[1])->ravel(), QStringLiteral(R"({"rootNode":{"id":"[#00001]","text":"old"}})"));
}

TEST_F(BackupStore, ListingsTrustTheirIndexOnlyForFilesThatDidNotChange) {
  save(note(QStringLiteral("B"), QString(), QStringLiteral("N"), QStringLiteral("A")));
  ASSERT_EQ(store.list(scope).size(), 1u);
  const QString indexPath = scopeDir() + QStringLiteral("/.listing-index");
  QFile index(indexPath);
  ASSERT_TRUE(index.open(QIODevice::ReadOnly));
  QByteArray text = index.readAll();
  index.close();
  // Makes sure the replacement below has something to act on; otherwise the test could pass or
  // fail for the wrong reason.
  ASSERT_TRUE(text.contains("\"N\""));
  // A new store reads the index, not the files: a title changed in the index shows.
  text.replace("\"N\"", "\"from the index\"");
  ASSERT_TRUE(index.open(QIODevice::WriteOnly | QIODevice::Truncate));
  index.write(text);
  index.close();
  MindMapBackupStore fresh(root);
  EXPECT_EQ(fresh.list(scope).at(0).nodeTitle, QStringLiteral("from the index"));
  // Touching the file makes the listing read it again.
  const QString file = fresh.list(scope).at(0).filePath;
  QFile touched(file);
  ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
  // The content and size stay the same, so the modification time is the only sign of change. Five
  // seconds ahead differs from the recorded time even where file times are coarse. The file has to
  // be open for setFileTime to work.
  touched.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
  touched.close();
  EXPECT_EQ(fresh.list(scope).at(0).nodeTitle, QStringLiteral("N"));
}

TEST_F(BackupStore, AnAccountsVersionsGoAsAWhole) {
  save(note(QStringLiteral("B"), QString(), QStringLiteral("N"), QStringLiteral("A")));
  MindMapBackupStore other(root);
  EXPECT_EQ(other.list(scope).size(), 1u);
  store.deleteForScope(scope);
  EXPECT_FALSE(QFileInfo::exists(scopeDir()));
  EXPECT_TRUE(store.list(scope).empty());
  EXPECT_EQ(store.directoryPath(scope), scopeDir());
  // The folder was gone after the deletion, so a mode of 0700 shows it exists again with
  // owner-only rights; a missing folder would give 0.
  EXPECT_EQ(mode(scopeDir()), 0700);
}

// An empty book is replaced by a fixed name while a present chapter is kept. The number passed in
// goes into the title, so the result can be predicted.
TEST_F(BackupStore, ARestoredCopyIsANewNoteWithItsOwnTitle) {
  Json content = note(QString(), QStringLiteral("章"), QStringLiteral("心脏"), QStringLiteral("A"));
  content["quiz"] = "q";
  content["flashcards"] = Json::array();  // not a text: left out
  content["favorites"] = {{"n1", true}};
  save(content);
  const auto version = store.read(store.list(scope).at(0));
  ASSERT_TRUE(version);
  const MindMapBackupCopy copy = restoredCopy(*version, 1741327509123456);
  EXPECT_EQ(copy.book, QStringLiteral("本地恢复"));
  EXPECT_EQ(copy.chapter, QStringLiteral("章"));
  EXPECT_EQ(copy.title, QStringLiteral("心脏（本地恢复 1741327509123456）"));
  const Json doc = Json::parse(copy.ravel.toStdString());
  // The title is stored twice, on the document and on its root node, and both must match the
  // copy's own title.
  EXPECT_EQ(doc["appBarTitle"], copy.title.toStdString());
  EXPECT_EQ(doc["rootNode"]["appBarTitle"], copy.title.toStdString());
  // An object such as favorites is carried over as it is, while the flashcards array is dropped
  // and leaves no empty member behind.
  EXPECT_EQ(copy.parts, Json::parse(R"({"vok":"v","quiz":"q","favorites":{"n1":true}})"));
}

TEST(BackupPreferences, LoadValidatesAndPersistRefusesOtherValues) {
  QTemporaryDir dir;
  hz::platform::PreferenceStore prefs(dir.filePath(QStringLiteral("p.sqlite")));
  MindMapBackupPreferences p = MindMapBackupPreferences::load(prefs, QStringLiteral("u1"));
  EXPECT_EQ(p.interval, 0);
  EXPECT_EQ(p.count, 2);
  p.count = 20;
  p.interval = 300;
  p.persist(prefs, QStringLiteral("u1"));
  EXPECT_EQ(prefs.getInt(QStringLiteral("mind_map_backup_count_u1")), 20);
  EXPECT_EQ(MindMapBackupPreferences::load(prefs, QStringLiteral("u1")).count, 20);
  EXPECT_EQ(MindMapBackupPreferences::load(prefs, QStringLiteral("u2")).count, 2);

  // Written directly, past the check in persist: an integer outside the accepted values falls back
  // to the default 2.
  prefs.setInt(QStringLiteral("mind_map_backup_count_u1"), 7);
  EXPECT_EQ(MindMapBackupPreferences::load(prefs, QStringLiteral("u1")).count, 2);
  // A value of the wrong type is treated differently from a wrong number: load throws, even though
  // the text "5" looks like a number.
  prefs.setString(QStringLiteral("mind_map_backup_count_u1"), QStringLiteral("5"));
  EXPECT_THROW(MindMapBackupPreferences::load(prefs, QStringLiteral("u1")), std::runtime_error);

  MindMapBackupPreferences bad;
  bad.count = 3;
  try {
    bad.persist(prefs, QStringLiteral("u1"));
    // Reached only if persist accepted the value 3; without it a missing exception would pass
    // unnoticed.
    ADD_FAILURE();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "无效的备份频率或数量");
  }
}

}  // namespace
