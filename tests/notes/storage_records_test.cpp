// The note store's records: what a save writes, what it keeps, what it refuses, and how a
// note is found again.
#include "notes/core/note_alias_service.h"
#include "notes/core/storage_service.h"
#include "notes/notes_fixture.h"
#include "platform/preference_store.h"
#include "seams/core/note_store_seam.h"
#include "notes/core/note_document_store.h"
#include "base/async_scope.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

using namespace hz::notes;
using hz::base::Json;
using hz::test::awaitTask;

namespace {

// Lists the keys in the order the object iterates them, so comparing two results checks the order
// of a record's keys as well as which keys it has.
std::vector<std::string> keysOf(const Json& obj) {
  std::vector<std::string> keys;
  for (auto it = obj.begin(); it != obj.end(); ++it) keys.push_back(it.key());
  return keys;
}

// A record that is not found comes back as a null Json, so the empty result is not dereferenced
// here.
Json raw(StorageService& s, const QString& b, const QString& c, const QString& n) {
  auto r = awaitTask(s.loadRawContent(b, c, n));
  return r ? *r : Json(nullptr);
}

}  // namespace

TEST(StorageRecords, WholeSaveRebuildsTheRecordAndCarriesTheCloudKeys) {
  hz::test::NotesFixture f;  // guest: uploads end at once for want of a session
  StorageService& s = f.store();
  // Seeds both kinds of key: orderIndex and cloud_etag have to survive the whole save below, while
  // vok, favorites and images have to be reset or dropped, because the NoteContent that follows
  // sets nothing but the map.
  awaitTask(s.saveRawContent("B", "C", "N",
                             Json{{"vok", "v"}, {"orderIndex", 3}, {"cloud_etag", "E9"}, {"favorites", {{"ravel", true}}},
                                  {"images", Json::array({"a.png"})}}));
  NoteContent only;
  only.ravel = R"({"rootNode":{"text":"N"}})";
  awaitTask(s.saveContent("B", "C", "N", only));
  Json r = raw(s, "B", "C", "N");
  // An exact list, so it also proves absences: images is gone, and no cloud_base_fp was written,
  // since this record already has an etag to compare by.
  EXPECT_EQ(keysOf(r), (std::vector<std::string>{"bookTitle", "chapterTitle", "nodeTitle", "vok", "tesk", "kivrel", "ravel",
                                                 "flashcards", "quiz", "hasRavel", "favorites", "is_deleted", "is_pinned",
                                                 "orderIndex", "sync_status", "updated_at", "timestamp", "cloud_etag"}));
  EXPECT_TRUE(r["vok"].is_null());
  EXPECT_EQ(r["favorites"], Json::object());
  EXPECT_EQ(r["orderIndex"], 3);
  EXPECT_EQ(r["cloud_etag"], "E9");
  // 1 marks a change that waits for its upload. It stays 1 here because a guest's upload cannot
  // succeed and set it to 0.
  EXPECT_EQ(r["sync_status"], 1);
  EXPECT_EQ(r["updated_at"], r["timestamp"]);

  // Over a synced record without an etag, the base fingerprint is that record's content, and
  // it stays the same until the record is uploaded.
  awaitTask(s.saveRawContent("B", "C", "M", Json{{"vok", "old"}}));
  NoteContent edit;
  edit.vok = "new";
  awaitTask(s.saveContent("B", "C", "M", edit));
  // The fingerprint is a JSON array of seven slots. The old record held nothing but vok, so "old"
  // stands in the second slot and the other six are null.
  EXPECT_EQ(raw(s, "B", "C", "M")["cloud_base_fp"], R"([null,"old",null,null,null,null,null])");
  edit.vok = "newer";
  awaitTask(s.saveContent("B", "C", "M", edit));
  // The second save runs over a record that is already pending. Taking the base anew would put
  // "new" here, a text the cloud has not seen, and a later conflict would be judged against the
  // wrong version.
  EXPECT_EQ(raw(s, "B", "C", "M")["cloud_base_fp"], R"([null,"old",null,null,null,null,null])");
}

TEST(StorageRecords, SavingOnlyTheMapKeepsEverythingElse) {
  hz::test::NotesFixture f;
  StorageService& s = f.store();
  awaitTask(s.saveRawContent("药理", "", "抗生素",
                             Json{{"vok", "v"}, {"tesk", "t"}, {"kivrel", "k"}, {"flashcards", "[1]"}, {"quiz", "q"},
                                  {"favorites", {{"ravel", true}}}, {"is_pinned", true}, {"orderIndex", 7},
                                  {"images", Json::array({"x.png"})}, {"cloud_etag", "E1"}}));
  auto* seam = f.engine().find<hz::seams::NoteStoreSeam>();
  ASSERT_NE(seam, nullptr);
  // A map saves through its note document.
  auto doc = f.engine().get<hz::notes::NoteDocuments>().open(hz::notes::NoteAddress{"药理", "", "抗生素"});
  // The save yields an empty result on success, hence EXPECT_FALSE. The stored map is read back
  // below to confirm that it was written.
  EXPECT_FALSE(awaitTask(doc->save(QStringLiteral(R"({"rootNode":{"text":"抗生素"}})"))));

  const Json r = raw(s, "药理", "", "抗生素");
  EXPECT_EQ(r["ravel"], R"({"rootNode":{"text":"抗生素"}})");
  EXPECT_EQ(r["hasRavel"], true);
  for (const char* k : {"vok", "tesk", "kivrel", "flashcards", "quiz"}) EXPECT_FALSE(r[k].is_null()) << k;
  // Favorites and images are what a whole save resets or drops. A map save goes through a merge,
  // so both must come out as they were seeded.
  EXPECT_EQ(r["favorites"], Json({{"ravel", true}}));
  EXPECT_EQ(r["is_pinned"], true);
  EXPECT_EQ(r["orderIndex"], 7);
  EXPECT_EQ(r["images"], Json::array({"x.png"}));
  EXPECT_EQ(r["cloud_etag"], "E1");
  EXPECT_EQ(r["sync_status"], 1);
  // The seam reads the same record the note document wrote, so both ways to a map must agree on
  // its text.
  EXPECT_EQ(awaitTask(seam->loadRavel("药理", "", "抗生素")), QStringLiteral(R"({"rootNode":{"text":"抗生素"}})"));

  // A deleted note comes back with the new map only.
  awaitTask(s.saveRawContent("药理", "", "旧", Json{{"vok", "stale"}, {"is_deleted", true}}));
  awaitTask(seam->saveRavel("药理", "", "旧", QStringLiteral("{\"rootNode\":{}}")));
  const Json revived = raw(s, "药理", "", "旧");
  EXPECT_EQ(revived["is_deleted"], false);
  // The merge must not start from the deleted record's fields. If it did, "stale" would reappear
  // in a note the user had thrown away.
  EXPECT_TRUE(revived["vok"].is_null());
}

TEST(StorageRecords, ANoteIsNeverOverwrittenByAnotherWhoseTitlesGiveTheSameKey) {
  hz::test::NotesFixture f;
  StorageService& s = f.store();
  NoteContent first;
  first.vok = "first";
  // Joined with underscores, the titles a_b, c, d and a, b_c, d both read a_b_c_d. The two notes
  // therefore meet at one key, and the titles have to tell them apart.
  awaitTask(s.saveContent("a_b", "c", "d", first));
  NoteContent second;
  second.vok = "second";
  try {
    awaitTask(s.saveContent("a", "b_c", "d", second));
    FAIL() << "the second note overwrote the first";
  } catch (const NoteKeyConflictError& e) {
    // The message has to name the note that already holds the key, not the one being refused, so
    // that the user can find what is in the way.
    EXPECT_TRUE(e.message().contains(QStringLiteral("a_b / c / d"))) << e.message().toStdString();
  }
  EXPECT_EQ(raw(s, "a_b", "c", "d")["vok"], "first");
  // The note's own titles save again as always.
  first.vok = "again";
  // The key is taken this time too, but by the same titles. The refusal must depend on differing
  // titles, not on the key being present, or no note could be saved twice.
  awaitTask(s.saveContent("a_b", "c", "d", first));
  EXPECT_EQ(raw(s, "a_b", "c", "d")["vok"], "again");
  // Listings give the titles as stored, underscores and all.
  const auto list = awaitTask(s.getAllLocalContentMeta());
  // Stops the test before list[0] is read from an empty list. A size of one also shows that the
  // refused note left no record.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].address, (NoteAddress{"a_b", "c", "d"}));
}

TEST(StorageRecords, LoadingFindsTheNoteThroughItsFallbacks) {
  hz::test::NotesFixture f;
  // Needed for the last part of this test: a signed-in account takes over legacy records, while a
  // guest leaves them where they are.
  f.signIn();
  StorageService& s = f.store();
  awaitTask(s.saveRawContent("B", "", "N1", Json{{"vok", "empty chapter"}}));
  awaitTask(s.saveRawContent("B", "默认章节", "N2", Json{{"vok", "named default"}}));
  awaitTask(s.saveRawContent("B", "C1", "N3", Json{{"vok", "c1"}}));
  // The title B_X begins with "B_", so a search of book B that merely compared the start of a key
  // would wrongly pick up this note.
  awaitTask(s.saveRawContent("B_X", "C1", "N4", Json{{"vok", "other book"}}));
  awaitTask(s.saveRawContent("B", "", "gone", Json{{"vok", "x"}, {"is_deleted", true}}));

  auto vok = [&](const QString& c, const QString& n, bool includeDeleted = false) {
    const auto r = awaitTask(s.loadContent("B", c, n, includeDeleted));
    return r ? hz::base::jsonValueText((*r)["vok"]) : QStringLiteral("<none>");
  };
  EXPECT_EQ(vok("C9", "N1"), QStringLiteral("empty chapter"));  // a named chapter finds the default one
  EXPECT_EQ(vok("", "N2"), QStringLiteral("named default"));
  EXPECT_EQ(vok("C2", "N3"), QStringLiteral("c1"));             // any chapter of the book
  EXPECT_EQ(vok("C1", "N4"), QStringLiteral("<none>"));          // never another book
  EXPECT_EQ(vok("", "gone"), QStringLiteral("<none>"));
  EXPECT_EQ(vok("", "gone", true), QStringLiteral("x"));

  // A record from before account scopes moves to the account that reads it.
  f.prefs().setString(legacyKey("L", "", "old"), QStringLiteral(R"({"vok":"legacy"})"));
  // The load itself performs the move: it finds nothing in the account's store, takes the
  // preference entry, and leaves the record in the store with the old entry removed.
  EXPECT_TRUE(awaitTask(s.loadContent("L", "", "old")));
  EXPECT_FALSE(f.prefs().containsKey(legacyKey("L", "", "old")));
  EXPECT_EQ(raw(s, "L", "", "old")["vok"], "legacy");
}

TEST(StorageRecords, AGuestDoesNotAdoptLegacyRecordsAndTheRegistryCountsEditors) {
  hz::test::NotesFixture f;
  StorageService& s = f.store();
  f.prefs().setString(legacyKey("L", "", "old"), QStringLiteral(R"({"vok":"legacy"})"));
  EXPECT_FALSE(awaitTask(s.loadContent("L", "", "old")));
  // The entry must stay, so that an account signing in later can still take it over.
  EXPECT_TRUE(f.prefs().containsKey(legacyKey("L", "", "old")));

  const QString key = s.generateKey("B", "", "N");
  // The return value is the number of editors now holding the note. Two editors may show the same
  // one, so closing the first must not mark it closed; the pull relies on this mark before it
  // applies a deletion.
  EXPECT_EQ(s.markOpenInEditor(key), 1);
  EXPECT_EQ(s.markOpenInEditor(key), 2);
  s.unmarkOpenInEditor(key);
  EXPECT_TRUE(s.isOpenInEditor(key));
  s.unmarkOpenInEditor(key);
  EXPECT_FALSE(s.isOpenInEditor(key));
  s.unmarkOpenInEditor(QStringLiteral("never"));
  EXPECT_FALSE(s.isOpenInEditor(QStringLiteral("never")));
}

TEST(StorageRecords, TheDatabaseIsPerAccountOwnerOnlyAndSwitchesWithTheAccount) {
  hz::test::NotesFixture f;
  StorageService& s = f.store();
  awaitTask(s.saveRawContent("B", "", "guest note", Json{{"vok", "g"}}));
  f.signIn();
  EXPECT_FALSE(awaitTask(s.loadContent("B", "", "guest note")));
  awaitTask(s.saveRawContent("B", "", "mine", Json{{"vok", "m"}}));
  const QString path = s.database().pathFor(QStringLiteral("u1"));
  // Masks out all but the read and write bits of group and others, which must be clear. The
  // owner's own bits are not looked at.
  EXPECT_EQ(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
            QFile::Permissions());
  f.signOut();
  // The database follows the account change with a delay, and an empty scope is the guest's.
  // Loading before the switch could still read u1's records.
  ASSERT_TRUE(hz::test::waitUntil([&] { return s.database().openScope().isEmpty(); }));
  EXPECT_TRUE(awaitTask(s.loadContent("B", "", "guest note")));
  EXPECT_FALSE(awaitTask(s.loadContent("B", "", "mine")));
}

namespace {

// A map text large enough that merging it takes a while off the UI thread.
std::string largeMap(const char* tag, int topics = 150000) {
  std::string text = R"({"rootNode":{"text":")" + std::string(tag) + R"(","children":[)";
  for (int i = 0; i < topics; ++i) text += (i ? "," : "") + std::string(R"({"text":"主题 )") + std::to_string(i) + "\"}";
  return text + "]}}";
}

// Sets just the map and its flag. Fields left unset in a patch are kept by the merge, which is why
// vok and images can be checked afterwards.
NotePatch mapPatch(const std::string& text) {
  NotePatch p;
  p.ravel = text;
  p.hasRavel = true;
  return p;
}

}  // namespace

// While a save of a large map is being merged, other work on the note goes on: later saves
// wait their turn, and a write that lands meanwhile is merged with, never overwritten.
TEST(StorageRecords, ASaveInProgressKeepsOrderAndWhatWasWrittenMeanwhile) {
  struct Case {
    const char* name;
    bool laterSave;  // else a direct write of the record lands meanwhile
  };
  for (const Case c : {Case{"later save", true}, Case{"write meanwhile", false}}) {
    SCOPED_TRACE(c.name);
    hz::test::NotesFixture f;
    StorageService& s = f.store();
    awaitTask(s.saveRawContent("B", "", "N", Json{{"vok", "v0"}}));
    const std::string big = largeMap("大");
    int finished = 0;
    // Declared after the fixture and the counter, so it is destroyed before them, and the tasks it
    // runs hold references to both.
    hz::base::AsyncScope scope;
    // The lambda captures nothing and takes what it needs as parameters. Parameters live in the
    // coroutine's frame, while captures would die with the temporary lambda although the task
    // still runs.
    scope.spawn([](StorageService& st, NotePatch p, int& done) -> hz::base::Task<> {
      co_await st.mergeSaveContent("B", "", "N", std::move(p));
      ++done;
    }(s, mapPatch(big), finished));
    int expected = 1;
    if (c.laterSave) {
      // This small map merges far faster than the large one ahead of it. It must still be written
      // last, because the order of the calls decides, not how long a merge takes.
      scope.spawn([](StorageService& st, int& done) -> hz::base::Task<> {
        co_await st.mergeSaveContent("B", "", "N", mapPatch(R"({"rootNode":{"text":"小"}})"));
        ++done;
      }(s, finished));
      expected = 2;
    } else {
      awaitTask(s.saveRawContent("B", "", "N", Json{{"vok", "v1"}, {"images", Json::array({"a.png"})}}));
    }
    ASSERT_TRUE(hz::test::waitUntil([&] { return finished == expected; }, 60000));
    const Json r = raw(s, "B", "", "N");
    if (c.laterSave) {
      EXPECT_EQ(r["ravel"], R"({"rootNode":{"text":"小"}})");
      EXPECT_EQ(r["vok"], "v0");
    } else {
      // The merge started when vok was "v0" and there were no images. Writing back that early
      // reading would lose both later values, so the patch has to be applied to the record as it
      // stands at the end.
      EXPECT_EQ(r["ravel"], big);
      EXPECT_EQ(r["vok"], "v1");
      EXPECT_EQ(r["images"], Json::array({"a.png"}));
    }
    EXPECT_EQ(r["sync_status"], 1);
  }
}

// An account that signs in while a save is being merged gets nothing of it, and the save
// reports that it failed.
TEST(StorageRecords, ASaveOverlappingAnAccountSwitchWritesNothingAndFails) {
  hz::test::NotesFixture f;
  StorageService& s = f.store();
  bool failed = false;
  bool done = false;
  hz::base::AsyncScope scope;
  scope.spawn([](StorageService& st, bool& fail, bool& end) -> hz::base::Task<> {
    try {
      // Uses 400000 topics in place of the default 150000, since the save has to be under way
      // still when signIn below changes the account.
      co_await st.mergeSaveContent("B", "", "N", mapPatch(largeMap("切换", 400000)));
    } catch (const NoteWriteError&) {
      fail = true;
    }
    // Set whether or not the save threw, so the wait below ends in both cases and the separate
    // flag tells which it was.
    end = true;
  }(s, failed, done));
  f.signIn();
  ASSERT_TRUE(hz::test::waitUntil([&] { return done; }, 60000));
  EXPECT_TRUE(failed);
  EXPECT_FALSE(awaitTask(s.loadRawContent("B", "", "N")));
  f.signOut();
  ASSERT_TRUE(hz::test::waitUntil([&] { return s.database().openScope().isEmpty(); }));
  // The save began as a guest, so the guest's store is checked as well: the refused write must not
  // land on either side of the switch.
  EXPECT_FALSE(awaitTask(s.loadRawContent("B", "", "N")));
}
