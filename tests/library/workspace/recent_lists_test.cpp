// The workspace's recent lists: how they are gathered, sorted and capped, their snapshot,
// and the refresh that replaces them (newest refresh wins, time limit, discarded scans).
#include "library/workspace/learning_modules.h"
#include "library/workspace/recent_lists.h"
#include "library/workspace/workspace_recents.h"
#include "platform/preference_store.h"
#include "support/await_task.h"
#include "support/prefs_fixture.h"

#include "base/await.h"

#include <QDateTime>
#include <QTimeZone>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hz::library;
using hz::base::Json;
using hz::test::awaitTask;

namespace {

// Builds a note that passes as a map unless a test clears hasRavel and validMap. The updated text
// is stored as given, so it can be a date or milliseconds written as digits.
hz::notes::NoteMeta note(const QString& book, const QString& chapter, const QString& node, const QString& updated,
                         bool deleted = false) {
  hz::notes::NoteMeta m;
  m.address = {book, chapter, node};
  m.updatedAt = updated;
  m.isDeleted = deleted;
  m.hasRavel = true;
  m.validMap = true;
  return m;
}

// Keeps the order of the items, so one comparison checks both the selection and the sorting.
QStringList names(const std::vector<RecentMapItem>& items) {
  QStringList out;
  for (const RecentMapItem& i : items) out << i.name();
  return out;
}

TEST(RecentTimestamps, NumbersIntegerTextsAndDatesReadAsMilliseconds) {
  // A date without an offset is read as local time. The expected value is built in local time too,
  // so the test holds in any time zone, while the text ending in Z is compared with UTC.
  const qint64 local = QDateTime(QDate(2024, 5, 1), QTime(9, 30)).toMSecsSinceEpoch();
  const struct {
    Json value;
    qint64 ms;
  } cases[] = {
      {Json(), 0},
      {Json(1700000000123), 1700000000123},
      {Json(12.9), 12},
      {Json("1700000000123"), 1700000000123},
      {Json("2024-05-01T09:30:00"), local},
      {Json("2024-05-01T01:30:00Z"), QDateTime(QDate(2024, 5, 1), QTime(1, 30), QTimeZone::utc()).toMSecsSinceEpoch()},
      {Json("昨天"), 0},
      {Json(""), 0},
      {Json(true), 0},
      {Json::array(), 0},
  };
  // Whatever cannot be read as a time gives 0 instead of an error: null, plain words, an empty
  // text, a boolean or an array. A fraction is cut off, so 12.9 gives 12.
  for (const auto& c : cases) EXPECT_EQ(parseTimestamp(c.value), c.ms) << c.value.dump();
  EXPECT_EQ(recentTimeText(local), QStringLiteral("2024-05-01 09:30"));
  // Since 0 stands for an unreadable time, it is shown as unknown and not as a date in 1970.
  EXPECT_EQ(recentTimeText(0), QStringLiteral("未知时间"));
}

TEST(RecentDocumentTypes, FirstMatchingEndingDecides) {
  const struct {
    const char* path;
    const char* type;
    const char* label;
  } cases[] = {
      {"/a/讲义.DOCX", "docx", "Word"}, {"/a/old.doc", "docx", "Word"},      {"/a/n.md", "markdown", "Markdown"},
      {"/a/n.markdown", "markdown", "Markdown"}, {"/a/t.txt", "txt", "纯文本"}, {"/a/s.pdf", "doc", "文档"},
  };
  // Endings match in any letter case, and an ending without a type of its own, such as pdf, falls
  // back to the general document type.
  for (const auto& c : cases) {
    const auto t = documentTypeFor(QString::fromUtf8(c.path));
    ASSERT_TRUE(t) << c.path;
    EXPECT_EQ(t->first, QString::fromUtf8(c.type)) << c.path;
    EXPECT_EQ(t->second, QString::fromUtf8(c.label)) << c.path;
  }
  // A map file has no document type, whatever its letter case, which is how a caller can tell maps
  // from documents.
  EXPECT_FALSE(documentTypeFor(QStringLiteral("/a/m.QMind")));
}

TEST(RecentMaps, LeavesOutWhatIsNotAMapOfTheUser) {
  RecentMapSources s;
  // The first note is the one that must survive. The others differ from it in the deleted flag,
  // the book, the chapter or the node title, so each shows a reason for leaving a note out.
  s.notes = {note("生理", "", "心脏", "2024-01-02T00:00:00"),
             note("生理", "", "已删", "2024-01-02T00:00:00", true),
             note("Word笔记", "", "讲义", "2024-01-02T00:00:00"),
             note("闪卡笔记", "c", "卡", "2024-01-02T00:00:00"),
             note("folders", "", "f", "2024-01-02T00:00:00"),
             note("生理", "芮可问答", "q", "2024-01-02T00:00:00"),
             note("生理", "智能测验", "q", "2024-01-02T00:00:00"),
             note("生理", "", "问答小测", "2024-01-02T00:00:00"),
             note("生理", "", "meta", "2024-01-02T00:00:00")};
  // The notes a quiz or a card set keeps under a subject hold no map.
  for (const char* name : {"专项练习", "核心考点闪卡"}) {
    hz::notes::NoteMeta set = note("生理", "默认章节", QString::fromUtf8(name), "2024-01-02T00:00:00");
    // Book and chapter are ordinary here, so the note has to be recognised by what it holds: no
    // map, but quiz and card data.
    set.hasRavel = false;
    set.validMap = false;
    set.quizData = true;
    set.cardData = true;
    s.notes.push_back(set);
  }
  EXPECT_EQ(names(buildRecentMaps(s, SortType::newToOld)), QStringList{QStringLiteral("心脏")});
}

TEST(RecentMaps, AHiddenMapComesBackOnlyOnceChangedAfterHiding) {
  // The notes carry the same midnight without an offset, so t has to be local time as well for the
  // one millisecond steps to mean anything.
  const qint64 t = QDateTime(QDate(2024, 1, 2), QTime(0, 0)).toMSecsSinceEpoch();
  RecentMapSources s;
  s.notes = {note("B", "", "hidden later", "2024-01-02T00:00:00"), note("B", "", "hidden same time", "2024-01-02T00:00:00"),
             note("B", "", "hidden earlier", "2024-01-02T00:00:00")};
  // Keys are book, chapter and node joined by bars, and an empty chapter leaves two bars together.
  // A map returns when its update is later than the hiding; at equal times it stays hidden.
  s.hidden = {{QStringLiteral("B||hidden later"), t + 1}, {QStringLiteral("B||hidden same time"), t},
              {QStringLiteral("B||hidden earlier"), t - 1}};
  EXPECT_EQ(names(buildRecentMaps(s, SortType::newToOld)), QStringList{QStringLiteral("hidden earlier")});
}

TEST(RecentMaps, LocalMapFilesComeFromTheRecentFilesAndBookmarksMark) {
  RecentMapSources s;
  // The Markdown file is the newest entry of all at 6000, yet it must not appear, because only map
  // files are taken from the recent files.
  s.files = {{QStringLiteral("/d/a.qmind"), QStringLiteral("a"), 5000, 12}, {QStringLiteral("/d/b.md"), QStringLiteral("b.md"), 6000, 1}};
  hz::notes::NoteMeta pinned = note("B", "C", "pinned", "1000");
  // Pinned but not in the bookmarks, this note is still reported as bookmarked at the end.
  pinned.isPinned = true;
  s.notes = {note("B", "C", "marked", "2000"), pinned, note("B", "C", "plain", "3000")};
  s.bookmarks = {QStringLiteral("B|C|marked")};
  const std::vector<RecentMapItem> items = buildRecentMaps(s, SortType::newToOld);
  // Times run 5000, 3000, 2000, 1000, so neither a pin nor a bookmark moves an item up.
  ASSERT_EQ(names(items), (QStringList{"a", "plain", "marked", "pinned"}));
  EXPECT_TRUE(items[0].isLocal);
  EXPECT_EQ(items[0].bookTitle, QStringLiteral("本地磁盘"));
  // A local file has no chapter, so that field carries its path.
  EXPECT_EQ(items[0].chapterTitle, QStringLiteral("/d/a.qmind"));
  EXPECT_EQ(items[0].content["size_bytes"], 12);
  EXPECT_FALSE(items[1].isBookmarked);
  EXPECT_TRUE(items[2].isBookmarked);
  EXPECT_TRUE(items[3].isBookmarked);
}

TEST(RecentMaps, EachSortOrderAndTheCap) {
  RecentMapSources s;
  // The times mix digits and a date to show that they are compared as milliseconds. Compared as
  // text, the date would fall between 2000 and 3000. The note with an empty node title goes by its
  // book's name, Z.
  s.notes = {note("B", "", "乙", "2000"), note("B", "", "甲", "1000"), note("Z", "", "", "3000"), note("B", "", "丙", "2024-01-01T00:00:00")};
  const struct {
    SortType sort;
    QStringList order;
  } cases[] = {
      {SortType::newToOld, {"丙", "Z", "乙", "甲"}},
      {SortType::oldToNew, {"甲", "乙", "Z", "丙"}},
      {SortType::nameAsc, {"Z", "丙", "乙", "甲"}},
      {SortType::nameDesc, {"甲", "乙", "丙", "Z"}},
  };
  // Names sort by character code, not by pronunciation: Z comes first, then 丙 (4E19), 乙 (4E59) and
  // 甲 (7532).
  for (const auto& c : cases) EXPECT_EQ(names(buildRecentMaps(s, c.sort)), c.order) << sortPreferenceValue(c.sort).toStdString();
  s.notes.clear();
  // Times 0 to 44 are added oldest first. If the cap came before the sort, the front item would be
  // 29 and not 44.
  for (int i = 0; i < 45; ++i) s.notes.push_back(note("B", "", QString::number(i), QString::number(i)));
  const std::vector<RecentMapItem> capped = buildRecentMaps(s, SortType::newToOld);
  ASSERT_EQ(capped.size(), 30u);
  EXPECT_EQ(capped.front().nodeTitle, QStringLiteral("44"));
}

TEST(RecentSort, PreferenceTextsRoundTripAndUnknownIsNewest) {
  for (SortType t : {SortType::newToOld, SortType::oldToNew, SortType::nameAsc, SortType::nameDesc})
    EXPECT_EQ(sortTypeFromPreference(sortPreferenceValue(t)), t);
  // A stored text that matches no order, like a missing one, falls back to newest first instead of
  // failing.
  EXPECT_EQ(sortTypeFromPreference(QStringLiteral("byColour")), SortType::newToOld);
  EXPECT_EQ(sortTypeFromPreference(std::nullopt), SortType::newToOld);
}

class RecentSnapshotTest : public hz::test::PrefsFixture {};

TEST_F(RecentSnapshotTest, KeepsThirtyOfEachWithDisplayFieldsOnly) {
  std::vector<RecentMapItem> maps(35);
  for (int i = 0; i < 35; ++i) {
    maps[i].nodeTitle = QString::number(i);
    // The content has one field the snapshot drops, is_pinned, and lacks one it writes,
    // size_bytes, which comes back as null below.
    maps[i].content = Json{{"updated_at", "2024-01-01T00:00:00"}, {"is_local", false}, {"is_pinned", true}};
  }
  std::vector<RecentDocItem> docs(40);
  for (int i = 0; i < 40; ++i) {
    docs[i].kind = RecentDocKind::wordNote;
    docs[i].title = QString::number(i);
    docs[i].docType = QStringLiteral("word_cloud");
    docs[i].cardCount = i;
    // Each document gets a note address here so that its absence after reading shows it was not
    // stored.
    docs[i].note = hz::notes::NoteAddress{QStringLiteral("Word笔记"), QString(), docs[i].title};
  }
  RecentSnapshot::write(*prefs, maps, docs);
  const RecentSnapshot s = RecentSnapshot::read(*prefs);
  ASSERT_TRUE(s.maps && s.documents);
  ASSERT_EQ(s.maps->size(), 30u);
  ASSERT_EQ(s.documents->size(), 30u);
  // Index 29 still holds title 29, so the cut keeps the first thirty in the order given and does
  // not sort again.
  EXPECT_EQ((*s.maps)[29].nodeTitle, QStringLiteral("29"));
  EXPECT_EQ((*s.maps)[0].content, (Json{{"updated_at", "2024-01-01T00:00:00"}, {"size_bytes", nullptr}, {"is_local", false}}));
  EXPECT_EQ((*s.documents)[7].cardCount, 7);
  EXPECT_EQ((*s.documents)[7].kind, RecentDocKind::wordNote);
  // A document read from the snapshot has no note address, so code that needs one must wait for
  // the refreshed list.
  EXPECT_FALSE((*s.documents)[7].note);
  const Json stored = *hz::base::parseJson(*prefs->getString(RecentSnapshot::mapsKey()));
  // A map without a local path is written with the key present and null, not with an empty text.
  EXPECT_TRUE(stored[0]["localFilePath"].is_null());
}

TEST_F(RecentSnapshotTest, AnUnreadableSnapshotIsAbsent) {
  // One text is no JSON at all, the other is valid JSON but an object where a list is expected.
  // Both must read as absent, which differs from a stored list that is empty.
  prefs->setString(RecentSnapshot::mapsKey(), QStringLiteral("{broken"));
  prefs->setString(RecentSnapshot::documentsKey(), QStringLiteral("{\"a\":1}"));
  const RecentSnapshot s = RecentSnapshot::read(*prefs);
  EXPECT_FALSE(s.maps);
  EXPECT_FALSE(s.documents);
}

// ---- The refresh ----

// A loader whose result the test hands over when it likes.
struct Pending {
  // The loader looks at the other fields once this is true, so set them first.
  bool done = false;
  std::optional<std::vector<RecentMapItem>> maps;
  bool fail = false;
};

// Polls every millisecond until the test marks the result done. The shared pointer is taken by
// value, so the coroutine keeps the state alive while it is suspended.
hz::base::Task<std::vector<RecentMapItem>> awaitPending(std::shared_ptr<Pending> p) {
  while (!p->done) co_await hz::base::sleepFor(std::chrono::milliseconds(1));
  // Stands in for a store read that fails; the refresh has to turn the exception into its failure
  // text.
  if (p->fail) throw std::runtime_error("store read failed");
  co_return p->maps.value_or(std::vector<RecentMapItem>());
}

std::vector<RecentMapItem> mapsNamed(const QStringList& titles) {
  std::vector<RecentMapItem> out;
  for (const QString& t : titles) {
    RecentMapItem i;
    i.nodeTitle = t;
    i.bookTitle = QStringLiteral("B");
    out.push_back(i);
  }
  return out;
}

// Fixture that puts the test in charge of time and results. Each refresh adds an entry to loads,
// sorts and timers, so index i means the same refresh in all three. Nothing finishes or times out
// until the test says so.
class RefreshTest : public hz::test::PrefsFixture {
 protected:
  RecentsCache cache;
  std::vector<std::shared_ptr<Pending>> loads;  // one per refresh, in order
  std::vector<SortType> sorts;
  std::vector<std::function<void()>> timers;
  qint64 clock = 100000;

  // The object gets pointers into this fixture, so it has to be destroyed first; the tests hold it
  // in a local variable.
  std::unique_ptr<WorkspaceRecents> make() {
    WorkspaceRecents::Deps d;
    d.prefs = prefs.get();
    d.cache = &cache;
    // A plain function that hands its state to awaitPending. If this lambda were itself a
    // coroutine, its captures would be reached through the lambda object, which might be gone when
    // it resumes.
    d.loadMaps = [this](SortType sort) {
      sorts.push_back(sort);
      loads.push_back(std::make_shared<Pending>());
      return awaitPending(loads.back());
    };
    // Documents are ready at once and empty, so the map loader alone decides when a refresh ends.
    // With no captures, this coroutine does not depend on the lambda object staying alive.
    d.loadDocuments = [](SortType, std::function<bool()>) -> hz::base::Task<std::vector<RecentDocItem>> { co_return std::vector<RecentDocItem>(); };
    // Checks the eight second limit but keeps the callback instead of starting a timer, so a test
    // triggers the limit by calling it.
    d.after = [this](int ms, std::function<void()> fn) {
      EXPECT_EQ(ms, 8000);
      timers.push_back(std::move(fn));
    };
    d.nowMs = [this] { return clock; };
    return std::make_unique<WorkspaceRecents>(std::move(d));
  }
  // Sets the lists before the flag, as awaitPending expects.
  void finish(size_t i, QStringList titles) {
    loads[i]->maps = mapsNamed(titles);
    loads[i]->done = true;
  }
};

TEST_F(RefreshTest, TheSnapshotShowsAtOnceAndTheForcedRefreshInTheStoredOrderReplacesIt) {
  // The snapshot and the stored order must both be in the preferences before start, which reads
  // them.
  RecentSnapshot::write(*prefs, mapsNamed({"旧"}), {});
  prefs->setString(kSortPreferenceKey, QStringLiteral("nameAsc"));
  auto r = make();
  r->start();
  EXPECT_EQ(names(r->maps()), QStringList{"旧"});
  EXPECT_TRUE(r->isRefreshing());
  ASSERT_EQ(loads.size(), 2u);
  // Start runs two refreshes: one at once in the default order, then a forced one in the order
  // read from the preferences. The second overtakes the first.
  EXPECT_EQ(sorts, (std::vector<SortType>{SortType::newToOld, SortType::nameAsc}));
  // The start's unforced refresh ends first: it was overtaken, so it shows nothing.
  finish(0, {"无序"});
  // The condition is never met, so this just waits 20 ms, long enough for the polling loader to
  // finish. It is needed wherever a test checks that nothing happened.
  hz::test::waitUntil([] { return false; }, 20);
  EXPECT_EQ(names(r->maps()), QStringList{"旧"});
  // The end of an overtaken refresh must not clear the busy state, which now belongs to the newer
  // one.
  EXPECT_TRUE(r->isFetching());
  finish(1, {"甲", "乙"});
  ASSERT_TRUE(hz::test::waitUntil([&] { return !r->isFetching(); }));
  EXPECT_EQ(names(r->maps()), (QStringList{"甲", "乙"}));
  EXPECT_FALSE(r->isRefreshing());
  EXPECT_FALSE(r->loadFailed());
  // A successful refresh also goes to the shared cache with its time, and to the snapshot that the
  // next start shows.
  EXPECT_EQ(names(*cache.maps), (QStringList{"甲", "乙"}));
  EXPECT_EQ(cache.refreshedAtMs, clock);
  EXPECT_EQ(names(*RecentSnapshot::read(*prefs).maps), (QStringList{"甲", "乙"}));
}

TEST_F(RefreshTest, TheTimeLimitKeepsTheListsAndSaysSo) {
  // The cache is filled before the object is made, so it opens with lists to show and is not in
  // its initial loading state.
  cache.maps = mapsNamed({"缓存"});
  auto r = make();
  EXPECT_FALSE(r->isInitialLoading());
  r->fetch(true);
  ASSERT_EQ(timers.size(), 1u);
  // The limit strikes while the loader is still pending. It ends the refresh for the user,
  // although the loader itself goes on.
  timers[0]();
  EXPECT_TRUE(r->loadFailed());
  EXPECT_EQ(r->loadErrorText(), WorkspaceRecents::timeoutText());
  EXPECT_EQ(names(r->maps()), QStringList{"缓存"});
  EXPECT_FALSE(r->isFetching());
  EXPECT_FALSE(r->isRefreshing());
  // The loader ending after the limit changes nothing any more.
  finish(0, {"迟到"});
  hz::test::waitUntil([] { return false; }, 20);
  EXPECT_EQ(names(r->maps()), QStringList{"缓存"});
  EXPECT_TRUE(r->loadFailed());
}

TEST_F(RefreshTest, AFailedReadSaysSoAndAFailedOverTakenOneDoesNot) {
  auto r = make();
  r->fetch(false);
  r->fetch(false);  // one is running: nothing new
  ASSERT_EQ(loads.size(), 1u);
  // Force starts a second refresh although one is running, and from here on the first one's
  // outcome no longer counts, failure included.
  r->fetch(true);
  ASSERT_EQ(loads.size(), 2u);
  loads[0]->fail = loads[0]->done = true;
  hz::test::waitUntil([] { return false; }, 20);
  EXPECT_FALSE(r->loadFailed());
  loads[1]->fail = loads[1]->done = true;
  ASSERT_TRUE(hz::test::waitUntil([&] { return r->loadFailed(); }));
  EXPECT_EQ(r->loadErrorText(), WorkspaceRecents::failureText());
  // A failure also ends the initial loading state, so the error can take the place of the loading
  // display.
  EXPECT_FALSE(r->isInitialLoading());
  // The limit of the refresh that failed fires later and changes nothing.
  timers[1]();
  // Without a check that the refresh is already over, the timeout text would replace the failure
  // text here.
  EXPECT_EQ(r->loadErrorText(), WorkspaceRecents::failureText());
}

TEST_F(RefreshTest, ARefreshFromOutsideWithinFiveSecondsIsSkippedUnlessForced) {
  auto r = make();
  r->fetch(true);
  finish(0, {"甲"});
  ASSERT_TRUE(hz::test::waitUntil([&] { return !r->isFetching(); }));
  // The last refresh ended at 100000 and the clock is now 103000, which is inside the five
  // seconds, so the unforced call starts no load.
  clock += 3000;
  r->refreshRecentMindMaps(false);
  EXPECT_EQ(loads.size(), 1u);
  r->refreshRecentMindMaps(true);
  EXPECT_EQ(loads.size(), 2u);
  finish(1, {"甲"});
  ASSERT_TRUE(hz::test::waitUntil([&] { return !r->isFetching(); }));
  // The forced refresh ended at 103000, so this makes 108000. Exactly five seconds later is no
  // longer within the limit, and a third load starts.
  clock += 5000;
  r->refreshRecentMindMaps(false);
  EXPECT_EQ(loads.size(), 3u);
}

TEST_F(RefreshTest, ChangingTheOrderStoresItAndRefreshes) {
  auto r = make();
  // Called without start, so the single load recorded comes from the change of order, and it must
  // already use the new order.
  r->setSortType(SortType::nameDesc);
  EXPECT_EQ(prefs->getString(kSortPreferenceKey), QStringLiteral("nameDesc"));
  ASSERT_EQ(sorts.size(), 1u);
  EXPECT_EQ(sorts[0], SortType::nameDesc);
}

// ---- Card counts of documents ----

class FakeCards : public DocumentCardsSeam {
 public:
  // Card counts already stored, by document id. An id that is not in the table counts as 0, which
  // makes the loader scan the file.
  QHash<QString, int> counts;
  // Counts parser calls, so a test can tell a file that was turned down early from one that was
  // parsed and held no card.
  int parsed = 0;
  // Keeps the id and the number of cards of each write, to show both that a scan stored its result
  // and that a discarded one did not.
  QList<QPair<QString, int>> synced;
  hz::base::Task<int> countCards(QString id) override { co_return counts.value(id); }
  // One card for each line with a double colon, a simple rule that lets a test read the expected
  // count off its text.
  Json parseDocument(const QString& text, const QString&, const QString&, const QString&) override {
    ++parsed;
    Json cards = Json::array();
    for (const QString& line : text.split(QLatin1Char('\n')))
      if (line.contains(QLatin1String("::"))) cards.push_back(Json{{"front", hz::base::toStd(line)}});
    return cards;
  }
  hz::base::Task<> syncDocCards(QString id, Json cards) override {
    synced.append({id, static_cast<int>(cards.size())});
    co_return;
  }
  // One card set that has no file on disk, so the list has to combine two sources.
  hz::base::Task<std::vector<CardDocument>> allDocuments() override {
    co_return std::vector<CardDocument>{{QStringLiteral("d1"), QStringLiteral("卡组"), QStringLiteral(" "), 7, 3, 40}};
  }
  hz::base::Task<QString> wordFileText(QString) override { co_return QString(); }
  QString wordNoteText(const QString& stored) override { return stored; }
};

class DocumentCardsTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  FakeCards cards;
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  // The record list is copied into the callback, but the fake cards are passed by pointer and must
  // outlive the loader, as they do in this fixture.
  RecentDocumentLoader loader(std::vector<LocalFileRecord> files) {
    RecentDocumentLoader::Deps d;
    d.recentFiles = [files] { return files; };
    d.cards = &cards;
    return RecentDocumentLoader(std::move(d));
  }
};

TEST_F(DocumentCardsTest, AScanWhoseListWasDiscardedWritesNothing) {
  const QString md = write(QStringLiteral("n.md"), "心输出量::每搏量×心率\n前负荷::舒张末容积\n");
  RecentDocumentLoader l = loader({});
  // The callback tells whether the list is still wanted. With false, the result is 0 and nothing
  // is stored, although the file holds two cards.
  EXPECT_EQ(awaitTask(l.scanLocalFile(md, QStringLiteral("n.md"), [] { return false; })), 0);
  EXPECT_TRUE(cards.synced.isEmpty());
  EXPECT_EQ(awaitTask(l.scanLocalFile(md, QStringLiteral("n.md"), [] { return true; })), 2);
  ASSERT_EQ(cards.synced.size(), 1);
  // The cards of a local file are stored under its path, so the path is also the id to look the
  // count up by.
  EXPECT_EQ(cards.synced[0], qMakePair(md, 2));
}

TEST_F(DocumentCardsTest, WhatIsNotScanned) {
  // The big file and the old Word file both contain a valid card line, so it is the size or the
  // ending that rules them out, not the text.
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"big.md", QByteArray(16 * 1024 * 1024, 'a') + "\nA::B"},  // over 15 MiB: not even read
      {"plain.txt", "没有任何标记"},                                 // no marker
      {"marker.txt", "a == b 但没有卡片"},                           // a marker, no card
      {"w.doc", "A::B"},                                              // old Word: no text
  };
  RecentDocumentLoader l = loader({});
  for (const auto& c : cases) {
    const int parsedBefore = cards.parsed;
    EXPECT_EQ(awaitTask(l.scanLocalFile(write(QString::fromLatin1(c.name), c.bytes), QString(), [] { return true; })), 0) << c.name;
    // The marker file is the one that reaches the parser, since its text looks promising; the
    // others must be turned down before that. The name is wrapped because comparing bare character
    // pointers would compare addresses.
    if (QByteArray(c.name) != "marker.txt") {
      EXPECT_EQ(cards.parsed, parsedBefore) << c.name;
    }
  }
  EXPECT_TRUE(cards.synced.isEmpty());
}

TEST_F(DocumentCardsTest, TheListTakesStoredCountsFirstAndSkipsMaps) {
  const QString md = write(QStringLiteral("n.md"), "A::B\n");
  const QString doc = write(QStringLiteral("讲义.docx"), "x");
  const QString map = write(QStringLiteral("m.qmind"), "{}");
  // A stored count is used as it is. The file holds just an x, so a count of 12 cannot have come
  // from a scan.
  cards.counts.insert(doc, 12);
  // Four records give two documents: the map belongs to the other list, and the missing file is
  // dropped although its time of 40 is the newest.
  RecentDocumentLoader l = loader({{md, QStringLiteral("n.md"), 30, 5}, {doc, QStringLiteral("讲义.docx"), 20, 1},
                                   {map, QStringLiteral("m"), 10, 2}, {dir.filePath("gone.txt"), QStringLiteral("gone.txt"), 40, 1}});
  const std::vector<RecentDocItem> docs = awaitTask(l.load(SortType::newToOld, [] { return true; }));
  ASSERT_EQ(docs.size(), 3u);
  EXPECT_EQ(docs[0].title, QStringLiteral("n.md"));
  // No count is stored for this file, so it was scanned during the load and its single card line
  // found.
  EXPECT_EQ(docs[0].cardCount, 1);
  EXPECT_EQ(docs[1].cardCount, 12);
  EXPECT_EQ(docs[1].docTypeLabel, QStringLiteral("Word"));
  // The third item is the card set, which has no local file and is identified by its document id.
  EXPECT_EQ(docs[2].kind, RecentDocKind::flashcardDoc);
  EXPECT_EQ(docs[2].docTypeLabel, QStringLiteral("闪卡笔记"));
  EXPECT_EQ(docs[2].cardDocumentId(), QStringLiteral("d1"));
}

// ---- The toolbox's choices ----

class ToolboxPrefsTest : public hz::test::PrefsFixture {};

TEST_F(ToolboxPrefsTest, MissingMeansShownAndAllTwelveAreSaved) {
  // The store is empty here, so all twelve modules have to come from the built-in list, each with
  // true as its default.
  QHash<QString, bool> v = LearningModulesPreferences::allVisibility(*prefs);
  ASSERT_EQ(v.size(), 12);
  for (bool shown : v) EXPECT_TRUE(shown);
  LearningModulesPreferences::setModuleVisible(*prefs, QStringLiteral("ecg_recognition"), false);
  EXPECT_FALSE(LearningModulesPreferences::allVisibility(*prefs).value(QStringLiteral("ecg_recognition")));
  // This changes the map read at the beginning, not the stored values; saveAllVisibility has to
  // write them.
  for (auto it = v.begin(); it != v.end(); ++it) it.value() = false;
  LearningModulesPreferences::saveAllVisibility(*prefs, v);
  // The key is spelled out so that a changed prefix fails here; existing users' choices would
  // otherwise be lost and every module would show again.
  EXPECT_EQ(prefs->getBool(QStringLiteral("pref_learning_module_visible_neurolab_training")), false);
}

TEST(ToolboxGrid, ColumnsByWidth) {
  const struct {
    // The widths sit on both sides of each step: 559 and 560 for two columns, 899 and 900 for
    // three. A much wider window stays at three.
    int width, columns;
  } cases[] = {{559, 1}, {560, 2}, {899, 2}, {900, 3}, {1400, 3}};
  for (const auto& c : cases) EXPECT_EQ(toolboxColumns(c.width), c.columns) << c.width;
}

}  // namespace
