// Renames and their aliases, folders, favourites, listings, lookups and the side records.
#include "base/time.h"
#include "net/network_connectivity_service.h"
#include "notes/core/note_alias_service.h"
#include "notes/core/storage_service.h"
#include "notes/notes_fixture.h"
#include "platform/preference_store.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QTemporaryDir>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include <gtest/gtest.h>

using namespace hz::notes;
using hz::base::Json;
using hz::test::awaitTask;

namespace {

// Member order matters: prefs needs the folder and service needs prefs, and they are torn down in
// reverse. The service asks for the account on each use through the lambda, so changing scope is
// enough to switch.
struct Aliases {
  QTemporaryDir dir;
  hz::platform::PreferenceStore prefs{dir.filePath(QStringLiteral("p.sqlite"))};
  QString scope = QStringLiteral("u1");
  NoteAliasService service{prefs, [this] { return scope; }};
  QString resolve(const QString& folder, const QString& title) {
    return awaitTask(service.resolvePath(folder, title)).toString();
  }
  // Reads the preferences directly and not through the service, so it shows what was really
  // stored. An account without aliases gives an empty object.
  Json stored() { return Json::parse(prefs.getString(NoteAliasService::keyFor(scope)).value_or("{}").toStdString()); }
};

}  // namespace

TEST(NoteAliases, RenamesChainAndFolderRenamesCarryThemAlong) {
  Aliases a;
  // The new place comes first and the old one second: this records that F/A became F/B.
  awaitTask(a.service.recordRenameNode("F", "B", "F", "A"));
  awaitTask(a.service.recordRenameNode("F", "C", "F", "B"));
  // The second rename also redirects the entry for A, so A leads to C in one step instead of by
  // way of B. Each old name is kept twice, with its folder and bare.
  EXPECT_EQ(a.stored(), Json::parse(R"({"F/A":"F/C","A":"F/C","F/B":"F/C","B":"F/C"})"));
  EXPECT_EQ(a.resolve("F", "A"), QStringLiteral("F//C"));
  EXPECT_EQ(a.resolve(" F ", " A "), QStringLiteral("F//C"));  // trimmed names match

  // New name first here as well: folder F became G.
  awaitTask(a.service.recordRenameFolder("G", "F"));
  // X was never renamed itself; it follows the "folder:F" entry alone.
  EXPECT_EQ(a.resolve("F", "X"), QStringLiteral("G//X"));
  const Json map = a.stored();
  // The folder rename adds G/A next to F/A and points both at G/C, so links from before either
  // rename still arrive.
  EXPECT_EQ(map["G/A"], "G/C");
  EXPECT_EQ(map["F/A"], "G/C");
  EXPECT_EQ(map["folder:F"], "G");

  // Renaming to the same place writes nothing.
  const QString before = *a.prefs.getString(NoteAliasService::keyFor(a.scope));
  awaitTask(a.service.recordRenameNode("G", "C", "G", "C"));
  EXPECT_EQ(*a.prefs.getString(NoteAliasService::keyFor(a.scope)), before);

  // Another account sees none of it.
  a.scope = QStringLiteral("u2");
  // Without an alias the path comes back as it was asked for.
  EXPECT_EQ(a.resolve("F", "A"), QStringLiteral("F//A"));
}

TEST(NoteAliases, BareTitlesHopsAndClearing) {
  Aliases a;
  a.prefs.setString(NoteAliasService::keyFor(a.scope), QStringLiteral(R"({"A":"H/B","X/P":"X/Q","X/Q":"X/P"})"));
  EXPECT_EQ(a.resolve("F", "A"), QStringLiteral("F//A"));  // a bare title never leads into another folder
  // With no folder given there is nothing to contradict, so the bare title may lead anywhere.
  EXPECT_EQ(a.resolve("", "A"), QStringLiteral("H//B"));
  // The hops go Q, P, Q, P, Q, so an odd limit of five ends on Q. Without a limit this lookup
  // would never return.
  EXPECT_EQ(a.resolve("X", "P"), QStringLiteral("X//Q"));  // a cycle stops after five hops

  a.prefs.setString(NoteAliasService::keyFor(a.scope), QStringLiteral(R"({"F/B":"F/C","B":"F/C"})"));
  // The preferences were changed behind the service's back, so its cached map has to be dropped
  // before the next call.
  a.service.forgetCache();
  // Clearing F/B takes the bare "B" with it, because that entry also points into folder F.
  awaitTask(a.service.clearAliasesFor("F", "B"));
  EXPECT_EQ(a.stored(), Json::object());
  a.prefs.setString(NoteAliasService::keyFor(a.scope), QStringLiteral(R"({"B":"H/C"})"));
  a.service.forgetCache();
  awaitTask(a.service.clearAliasesFor("F", "B"));
  // Here the bare "B" points into folder H, so it belongs to another note and has to stay.
  EXPECT_EQ(a.stored(), Json::parse(R"({"B":"H/C"})"));
}

namespace {

class Maintenance : public ::testing::Test {
 protected:
  hz::test::NotesFixture f;
  void SetUp() override { f.signIn(); }
  StorageService& s() { return f.store(); }
  // A record that doesn't exist comes back as JSON null, so a test can tell it from a tombstone,
  // which is still an object.
  Json local(const QString& b, const QString& c, const QString& n) {
    auto r = awaitTask(s().loadRawContent(b, c, n));
    return r ? *r : Json(nullptr);
  }
  // Writes the address into the record as well as passing it as the key, so the two can't
  // disagree. Tests give only the fields they care about.
  void note(const QString& b, const QString& c, const QString& n, Json record) {
    record["bookTitle"] = hz::base::toStd(b);
    record["chapterTitle"] = hz::base::toStd(c);
    record["nodeTitle"] = hz::base::toStd(n);
    awaitTask(s().saveRawContent(b, c, n, std::move(record)));
  }
};

}  // namespace

TEST_F(Maintenance, FolderOperationsKeepToTheirOwnBook) {
  note("A", "", "n1", Json{{"vok", "a"}});
  note("A", "C", "n2", Json{{"vok", "a"}});
  note("A_B", "", "n3", Json{{"vok", "ab"}});
  note("A", "B_", "x", Json{{"vok", "a"}});  // "A_B__x": a key that starts like book "A_B"
  // Takes the old name first, unlike the alias service's recordRenameFolder.
  awaitTask(s().renameFolderLocally("A", "Z"));
  // The book title inside the record has to change along with the address it is stored under.
  EXPECT_EQ(local("Z", "", "n1")["bookTitle"], "Z");
  EXPECT_TRUE(local("Z", "C", "n2").is_object());
  EXPECT_TRUE(local("Z", "B_", "x").is_object());
  EXPECT_TRUE(local("A_B", "", "n3").is_object());
  EXPECT_TRUE(local("A", "", "n1").is_null());
  // The rename leaves an alias too, so links to the old folder still reach the note.
  EXPECT_EQ(awaitTask(f.engine().get<NoteAliasService>().resolvePath("A", "n1")).bookTitle, QStringLiteral("Z"));

  awaitTask(s().deleteFolderLocally("Z"));
  EXPECT_TRUE(local("Z", "", "n1").is_null());
  EXPECT_TRUE(local("A_B", "", "n3").is_object());
}

TEST_F(Maintenance, RenamingANoteMovesItsRecordBookmarksAndRoot) {
  // The local etag equals the one on the cloud copy, so the note starts out in step with the
  // cloud.
  note("B", "默认章节", "Old", Json{{"vok", "v"}, {"ravel", R"({"rootNode":{"text":"Old"}})"}, {"cloud_etag", "OLD"}});
  f.api.put("B", "默认章节", "Old", Json{{"vok", "v"}}, QStringLiteral("OLD"));
  // These bookmarks cover both id shapes, with "||" and with "|null|". The third has the same
  // title in another book and must not be touched.
  awaitTask(s().toggleBookmark(QStringLiteral("B||默认章节||Old"), true, QStringLiteral("Old"), QStringLiteral("main")));
  awaitTask(s().toggleBookmark(QStringLiteral("B|null|Old"), true, QStringLiteral("label"), QStringLiteral("main")));
  awaitTask(s().toggleBookmark(QStringLiteral("C||默认章节||Old"), true, QStringLiteral("Old"), QStringLiteral("main")));

  // The new title comes before the old one. A blank new title fails, renaming to the same title
  // succeeds without doing anything, and an unknown old title is reported as not found.
  EXPECT_EQ(awaitTask(s().renameContent("B", "", "  ", "Old")), RenameContentResult::failed);
  EXPECT_EQ(awaitTask(s().renameContent("B", "", "Old", "Old")), RenameContentResult::success);
  EXPECT_EQ(awaitTask(s().renameContent("B", "", "X", "Missing")), RenameContentResult::notFound);
  note("B", "", "Taken", Json{{"vok", "t"}});
  // An existing note is never overwritten by a rename.
  EXPECT_EQ(awaitTask(s().renameContent("B", "", "Taken", "Old")), RenameContentResult::conflict);

  // The spaces around the new title are trimmed, and the new record gets an empty chapter in place
  // of "默认章节".
  EXPECT_EQ(awaitTask(s().renameContent("B", "默认章节", " New ", "Old")), RenameContentResult::success);
  const Json renamed = local("B", "", "New");
  EXPECT_EQ(renamed["vok"], "v");
  EXPECT_EQ(renamed["chapterTitle"], "");
  EXPECT_NE(renamed["cloud_etag"], "OLD");  // the old note's etag stays behind
  // The root topic had the note's old title as its text, so it is renamed along with the note.
  EXPECT_EQ(Json::parse(renamed["ravel"].get<std::string>())["rootNode"]["text"], "New");
  // The old record stays as a tombstone, so that the deletion can be synced and the cloud copy
  // doesn't bring the note back.
  EXPECT_EQ(local("B", "默认章节", "Old")["is_deleted"], true);
  const Json bookmarks = awaitTask(s().getBookmarks());
  EXPECT_EQ(bookmarks[0]["id"], "B||默认章节||New");
  // This bookmark was labelled with the old title, so its label follows. The next one has a label
  // of its own, "label", and only its id changes.
  EXPECT_EQ(bookmarks[0]["title"], "New");
  EXPECT_EQ(bookmarks[1]["id"], "B|null|New");
  EXPECT_EQ(bookmarks[1]["title"], "label");
  EXPECT_EQ(bookmarks[2]["id"], "C||默认章节||Old");
  // Both reached the cloud: the new note and the old one's tombstone.
  EXPECT_EQ(f.api.get("B", "", "New")->content["vok"], "v");
  ASSERT_TRUE(f.api.get("B", "默认章节", "Old"));  // the tombstone went where the note lives
  EXPECT_EQ(f.api.get("B", "默认章节", "Old")->content["is_deleted"], true);
}

TEST_F(Maintenance, FavouritesNeedARecordAndListingsNeverWrite) {
  // Marking a note that doesn't exist reports false and must not create an empty record on the
  // way.
  EXPECT_FALSE(awaitTask(s().toggleFavorite("B", "", true, "nothing")));
  EXPECT_TRUE(local("B", "", "nothing").is_null());
  note("B", "", "N", Json{{"tesk", "t"}});
  EXPECT_TRUE(awaitTask(s().toggleFavorite("B", "", true, "N")));
  EXPECT_EQ(local("B", "", "N")["favorites"], Json({{"ravel", true}}));
  // The change is marked for syncing, as a favourite is part of the record.
  EXPECT_EQ(local("B", "", "N")["sync_status"], 1);
  awaitTask(s().toggleFavorite("B", "", false, "N"));
  // Taking the mark away removes the key; it does not leave a false behind.
  EXPECT_EQ(local("B", "", "N")["favorites"], Json::object());

  note("", "", "示例思维导图", Json{{"tesk", "t"}, {"updated_at", "2024-01-01T00:00:00.000"}});
  // Keeps the exact stored text, so even a rewrite with equal values in another order would be
  // noticed.
  const QByteArray before = s().database().get(s().generateKey("", "", "示例思维导图"))->recordText;
  const auto subjects = awaitTask(s().loadSubjectsWithFlashcards());
  // The example map sits in an unnamed book and has card text, yet it must not appear as a
  // subject.
  ASSERT_EQ(subjects.size(), 1u);
  EXPECT_EQ(subjects[0].name, QStringLiteral("B"));
  EXPECT_EQ(s().database().get(s().generateKey("", "", "示例思维导图"))->recordText, before);

  awaitTask(s().cleanOrphanExampleMindMaps());  // removing it is the clean-up's job
  EXPECT_TRUE(local("", "", "示例思维导图").is_null());
}

TEST_F(Maintenance, ListingsSortAndSkipOtherFeatures) {
  note("B", "", "old", Json{{"kivrel", "k"}, {"updated_at", "2024-01-01T00:00:00.000"}});
  note("B", "", "new", Json{{"quiz", "q"}, {"updated_at", "2024-02-01T00:00:00.000"}});
  note("B", "", "pinned", Json{{"quiz", "q"}, {"is_pinned", true}, {"updated_at", "2023-01-01T00:00:00.000"}});
  note("A", "", "a", Json{{"quiz", "q"}});
  // The two local flags disagree on purpose: isLocalDiskFile alone is enough for the entry to
  // count as local.
  note("Z", "", "z", Json{{"quiz", "q"}, {"isLocalDiskFile", true}, {"is_local", false}});
  note("_settings", "_schedules", "_data", Json{{"ravel", R"({"rootNode":{}})"}});
  f.prefs().setBool(QStringLiteral("pinned_folder_Z"), true);

  const auto nodes = awaitTask(s().loadNodesWithQuizzes("B"));
  ASSERT_EQ(nodes.size(), 3u);
  // The pin outranks the date: this note is the oldest of the three.
  EXPECT_EQ(nodes[0].name, QStringLiteral("pinned"));
  EXPECT_EQ(nodes[1].name, QStringLiteral("new"));
  EXPECT_EQ(nodes[2].name, QStringLiteral("old"));
  const auto subjects = awaitTask(s().loadSubjectsWithQuizzes());
  ASSERT_EQ(subjects.size(), 3u);
  // Z comes first only because its folder is pinned in the preferences.
  EXPECT_EQ(subjects[0].name, QStringLiteral("Z"));
  EXPECT_EQ(subjects[1].name, QStringLiteral("A"));

  const auto meta = awaitTask(s().getAllLocalContentMeta());
  // Three notes in B and one each in A and Z.
  EXPECT_EQ(meta.size(), 5u);  // "_settings" is another feature's book
  const auto z = std::find_if(meta.begin(), meta.end(), [](const MetaEntry& m) { return m.address.bookTitle == "Z"; });
  EXPECT_TRUE(z->isLocal);
  // A record without a time is listed with none instead of being given a made-up one.
  EXPECT_FALSE(z->updatedAt);
  EXPECT_EQ(awaitTask(s().loadAllValidNotes()).size(), 1u);  // its map still counts there
}

TEST_F(Maintenance, NoteTimesNameTheSameInstantInEveryZone) {
  // A note edited abroad (Pacific time) after the local "new": newer by the instant, older by the text.
  note("B", "", "new", Json{{"quiz", "q"}, {"updated_at", "2024-02-01T00:00:00.000"}});
  // 20:00 at -08:00 is 04:00 UTC on 1 February. "new" has no offset and is read as local time: in
  // a UTC+8 zone that is 16:00 UTC on 31 January, twelve hours earlier.
  note("B", "", "abroad", Json{{"quiz", "q"}, {"updated_at", "2024-01-31T20:00:00.000-08:00"}});
  note("B", "", "old", Json{{"quiz", "q"}, {"updated_at", "2024-01-31T23:00:00.000"}});
  QStringList order;
  for (const NodeEntry& n : awaitTask(s().loadNodesWithQuizzes("B"))) order << n.name;
  // Sorting by the text would give new, old, abroad, so this order proves that instants are
  // compared.
  EXPECT_EQ(order, (QStringList{"abroad", "new", "old"}));

  // What this device writes reads back as the same instant on a device in another zone.
  const char* tz = getenv("TZ");
  // Copied into a string because setenv may invalidate the pointer from getenv. An empty optional
  // remembers that the variable was not set at all.
  const std::optional<std::string> before = tz ? std::optional<std::string>(tz) : std::nullopt;
  const auto start = hz::base::Timestamp::now();
  NoteContent c;
  c.vok = "x";
  awaitTask(s().saveContent("B", "", "written here", c));
  const std::string written = local("B", "", "written here")["updated_at"].get<std::string>();
  setenv("TZ", "America/New_York", 1);
  // tzset makes the C library take up the changed TZ. Text without an offset would now be read as
  // New York time and name a different instant.
  tzset();
  const auto there = hz::base::Timestamp::parse(hz::base::toQt(written));
  // Restored before the assertions: ASSERT_TRUE leaves the test on failure, and the foreign zone
  // would then carry over into later tests.
  if (before) setenv("TZ", before->c_str(), 1); else unsetenv("TZ");
  tzset();
  ASSERT_TRUE(there) << written;
  EXPECT_LE(std::abs((*there - start).count()), 5'000'000) << written;
}

TEST_F(Maintenance, FindingANoteByOutdatedTitles) {
  // The stored title ends in a space, which the lookup below leaves out.
  note("内科", "", "心衰 ", Json{{"ravel", R"({"rootNode":{"text":"x"}})"}});
  note("内科", "", "慢性心肌炎", Json{{"ravel", R"({"rootNode":{"text":"y"}})"}});
  note("外科", "", "阑尾炎", Json{{"ravel", R"({"rootNode":{"text":"z"}})"}});
  auto nodeOf = [&](const QString& b, const QString& n) {
    const auto r = awaitTask(s().findNoteSmart(b, QString(), n));
    return r ? hz::base::jsonValueText((*r)["nodeTitle"]) : QStringLiteral("<none>");
  };
  EXPECT_EQ(nodeOf("内科", "心衰"), QStringLiteral("心衰 "));      // trimmed titles match
  EXPECT_EQ(nodeOf("内科", "心肌炎"), QStringLiteral("慢性心肌炎"));  // similar title in the book
  // ... and remembered: the next lookup resolves straight to it.
  EXPECT_EQ(awaitTask(f.engine().get<NoteAliasService>().resolvePath("内科", "心肌炎")).nodeTitle, QStringLiteral("慢性心肌炎"));
  // A book with one note does not answer any title with it.
  EXPECT_EQ(nodeOf("外科", "骨折"), QStringLiteral("<none>"));

  // Last, the cloud copy of the book, stored here for next time.
  f.api.put("儿科", "章", "肺炎", Json{{"nodeTitle", "肺炎"}, {"chapterTitle", "章"}, {"vok", "v"},
                                      {"ravel", Json{{"rootNode", {{"text", "肺炎"}}}}}});
  // The lookup names no chapter, yet the copy is stored under its own chapter "章", as read back
  // below.
  EXPECT_EQ(nodeOf("儿科", "肺炎"), QStringLiteral("肺炎"));
  const Json stored = local("儿科", "章", "肺炎");
  // The cloud sent the map as an object. It is stored as JSON text with hasRavel set, the form in
  // which the other tests save their maps.
  EXPECT_TRUE(stored["ravel"].is_string());
  EXPECT_EQ(stored["hasRavel"], true);
  EXPECT_EQ(stored["vok"], "v");
}

TEST_F(Maintenance, SubMapsAndBookmarksAdoptOlderCopies) {
  f.prefs().setString(QStringLiteral("qelt_submap_guest_m1"), QStringLiteral("{\"text\":\"机制\"}"));
  // Signed in as u1, the load falls back to the guest's copy and moves it under the account's key,
  // so the guest key is gone afterwards.
  EXPECT_EQ(awaitTask(s().loadSubMap("m1")), QStringLiteral("{\"text\":\"机制\"}"));
  EXPECT_FALSE(f.prefs().containsKey(QStringLiteral("qelt_submap_guest_m1")));
  EXPECT_TRUE(f.prefs().containsKey(QStringLiteral("qelt_submap_u1_m1")));

  awaitTask(s().toggleBookmark("m1", true, "机制", "submap"));
  // Setting a bookmark that is already set must not add a second entry.
  awaitTask(s().toggleBookmark("m1", true, "机制", "submap"));
  EXPECT_EQ(awaitTask(s().getBookmarks()).size(), 1u);
  awaitTask(s().deleteSubMap("m1"));
  // Deleting the sub-map takes its bookmark along, so no bookmark points at nothing.
  EXPECT_FALSE(awaitTask(s().isBookmarked("m1")));
  EXPECT_FALSE(awaitTask(s().loadSubMap("m1")));

  f.prefs().setString(QStringLiteral("qelt_bookmarks_u1"), QStringLiteral("[1,2]"));
  // The text is valid JSON, but its entries are numbers and not objects. The read fails loudly
  // instead of passing for an empty list.
  EXPECT_THROW(awaitTask(s().getBookmarks()), std::runtime_error);
}

TEST_F(Maintenance, AScheduleSavedOfflineOutlivesTheOlderCloudList) {
  f.api.put("_settings", "_schedules", "_data", Json{{"schedules", Json::array({Json{{"id", "c1"}, {"subject", "cloud"}}})}});
  Json list = awaitTask(s().loadExamSchedules());  // online: the cloud list
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["subject"], "cloud");

  // With no network interface listed, the forced check below makes the service see itself as
  // offline.
  f.network->names.clear();
  awaitTask(f.connectivity().checkConnectivity(true));
  awaitTask(s().saveExamSchedule(Json{{"subject", "内科考试"}}));
  list = awaitTask(s().loadExamSchedules());
  // The cloud entry was kept locally by the first load, so the new one is appended behind it even
  // though the cloud can't be asked.
  ASSERT_EQ(list.size(), 2u);
  const QString id = hz::base::jsonValueText(list[1]["id"]);
  EXPECT_FALSE(id.isEmpty());
  // The schedule was saved without an id, so one made of digits was assigned.
  for (QChar ch : id) EXPECT_TRUE(ch.isDigit());

  // Back online: the cloud still has the older list, yet the local one wins and goes up.
  f.network->names = {QStringLiteral("eth0")};
  awaitTask(f.connectivity().checkConnectivity(true));
  list = awaitTask(s().loadExamSchedules());
  EXPECT_EQ(list.size(), 2u);
  // The upload may finish after the load has returned, hence the wait for the cloud copy.
  ASSERT_TRUE(hz::test::waitUntil([&] { return f.api.get("_settings", "_schedules", "_data")->content["schedules"].size() == 2; }));
  // Saving the same id again replaces the entry.
  Json again = list[1];
  again["subject"] = "内科补考";
  awaitTask(s().saveExamSchedule(again));
  list = awaitTask(s().loadExamSchedules());
  ASSERT_TRUE(hz::test::waitUntil([&] {
    // Loads again on each try, since a load right after the save may not show the final state yet.
    // `list` is captured by reference and ends up with the last result.
    list = awaitTask(s().loadExamSchedules());
    return list.size() == 2 && list[1]["subject"] == "内科补考";
  }));
  // The list belongs to this account only.
  f.signOut();
  // Signed out, the account's list must not show, whether from the local copy or the cloud.
  EXPECT_EQ(awaitTask(s().loadExamSchedules()).size(), 0u);
}

TEST_F(Maintenance, LegacyRecordsMoveOnlyIntoAnAccountWithoutNotes) {
  f.prefs().setString(QStringLiteral("mind_map_content_B__N"), QStringLiteral(R"({"bookTitle":"B","chapterTitle":"","nodeTitle":"N"})"));
  note("X", "", "mine", Json{{"vok", "v"}});
  awaitTask(s().migrateLegacyIfNeeded());
  // The account has a note of its own, so the old record is left where it is and not lost.
  EXPECT_TRUE(f.prefs().containsKey(QStringLiteral("mind_map_content_B__N")));
  awaitTask(s().deleteFolderLocally("X"));
  // A refused attempt doesn't count as done: once the account is empty, the same call moves the
  // record.
  awaitTask(s().migrateLegacyIfNeeded());
  // The old key is removed after the move, so the record can't be brought in a second time.
  EXPECT_FALSE(f.prefs().containsKey(QStringLiteral("mind_map_content_B__N")));
  EXPECT_TRUE(local("B", "", "N").is_object());
}
