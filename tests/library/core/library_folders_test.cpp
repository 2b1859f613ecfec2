// The library's folder list: the merge of the backend's folders with the local books, and
// the order and filter it is shown in.
#include "library/core/library_folders.h"

#include "net/http_transport.h"
#include "notes/core/storage_service.h"
#include "notes/notes_fixture.h"
#include "platform/preference_store.h"
#include "support/await_task.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace hz::library;
using hz::base::Json;
using hz::test::awaitTask;

namespace {

// The node title is the constant n, so two calls with the same book give the same address. The
// merge cases below rely on this: 病理 is passed twice and must still give one folder.
hz::notes::MetaEntry localNote(const QString& book, bool deleted = false) {
  hz::notes::MetaEntry m;
  m.address = {book, QString(), QStringLiteral("n")};
  m.isDeleted = deleted;
  return m;
}

QStringList names(const std::vector<Json>& folders) {
  QStringList out;
  for (const Json& f : folders) out << folderName(f);
  return out;
}

}  // namespace

TEST(LibraryFolders, MergeTable) {
  struct Case {
    const char* what;
    // No value stands for having no backend list at all, while an empty array is a backend that
    // answered with no folders. Local books become folders in both cases.
    std::optional<Json> backend;
    std::vector<hz::notes::MetaEntry> local;
    // Names whose deletion was asked for but not confirmed. A folder listed by the backend under
    // such a name is dropped from the result, as 生理学 is in the last case.
    QStringList pending;
    QStringList expectNames;
    // The local books the backend does not list, in the order they were added. With 解剖学 listed and
    // 解剖学 and 内科 local, 内科 alone is offered.
    QStringList expectOffered;
  };
  const Json anat = {{"id", "f1"}, {"name", "解剖学"}, {"created_at", "2024-01-01T00:00:00"}};
  const Json phys = {{"id", "f2"}, {"name", "生理学"}};
  const std::vector<Case> cases = {
      {"backend only", Json::array({anat, phys}), {}, {}, {"解剖学", "生理学"}, {}},
      {"nobody signed in: local books only", std::nullopt, {localNote("病理"), localNote("病理"), localNote("药理")}, {},
       {"病理", "药理"}, {"病理", "药理"}},
      {"local book the backend lists is not repeated", Json::array({anat}), {localNote("解剖学"), localNote("内科")}, {},
       {"解剖学", "内科"}, {"内科"}},
      {"hidden names", Json::array({Json{{"name", " temp "}}, Json{{"name", "_x"}}, Json{{"name", "PDF"}}, anat}),
       {localNote("a/b"), localNote("智能问答"), localNote("闪卡笔记"), localNote("")}, {}, {"解剖学"}, {}},
      {"a deleted note makes no folder", Json::array(), {localNote("外科", true)}, {}, {}, {}},
      {"a deletion the backend has not confirmed stays hidden", Json::array({anat, phys}), {}, {"生理学"}, {"解剖学"}, {}},
  };
  for (const Case& c : cases) {
    // The time is passed in rather than read from a clock, so the created_at of a folder made from
    // a local book can be compared exactly further down.
    const FolderMerge m = mergeFolders(c.backend, c.local, QStringLiteral("2025-01-01T00:00:00"), c.pending);
    EXPECT_EQ(names(m.folders), c.expectNames) << c.what;
    EXPECT_EQ(m.offerToBackend, c.expectOffered) << c.what;
  }
  // The table compares names alone, so this checks the whole object made for a local book: the id
  // is the name behind "local_", and created_at is the time handed in.
  const FolderMerge local = mergeFolders(std::nullopt, {localNote("病理")}, QStringLiteral("2025-01-01T00:00:00"));
  EXPECT_EQ(local.folders.at(0), (Json{{"id", "local_病理"}, {"name", "病理"}, {"is_local", true},
                                       {"created_at", "2025-01-01T00:00:00"}}));
}

TEST(LibraryFolders, VisibleOrderPinsRenamesAndFilter) {
  // Gamma and Delta carry no created_at, which exercises the place of folders without a time. The
  // entry temp has a hidden name and no id, and must be absent from every expected list.
  const std::vector<Json> folders = {
      Json{{"id", "a"}, {"name", "Beta"}, {"created_at", "2024-02"}},
      Json{{"id", "b"}, {"name", "alpha"}, {"created_at", "2024-03"}},
      Json{{"id", "c"}, {"name", "Gamma"}},
      Json{{"id", "d"}, {"name", "Delta"}},
      Json{{"name", "temp"}},
  };
  struct Case {
    const char* what;
    SortType sort;
    // Folder ids here, not names: c is Gamma and b is alpha. Both come before the unpinned Beta
    // and Delta although the order is by name.
    QStringList pinned;
    // Display names keyed by folder id. With d mapped to Aardvark, Delta sorts first under its new
    // name and a filter sees the new name too.
    QHash<QString, QString> names;
    QString filter;
    QStringList expect;
  };
  // Names compare by code unit, so capitals come before small letters and alpha follows Gamma.
  // Without times the tie is broken by ascending name in both time orders: Delta stays before
  // Gamma whether the two stand last or first.
  const std::vector<Case> cases = {
      {"new to old; two without a time by name", SortType::newToOld, {}, {}, "", {"alpha", "Beta", "Delta", "Gamma"}},
      {"old to new; no time first", SortType::oldToNew, {}, {}, "", {"Delta", "Gamma", "Beta", "alpha"}},
      {"name ascending by code unit", SortType::nameAsc, {}, {}, "", {"Beta", "Delta", "Gamma", "alpha"}},
      {"name descending", SortType::nameDesc, {}, {}, "", {"alpha", "Gamma", "Delta", "Beta"}},
      {"pinned first in every order", SortType::nameAsc, {"c", "b"}, {}, "", {"Gamma", "alpha", "Beta", "Delta"}},
      {"renamed folder shows and sorts by its display name", SortType::nameAsc, {}, {{"d", "Aardvark"}}, "",
       {"Aardvark", "Beta", "Gamma", "alpha"}},
      {"filter ignores case, not spaces", SortType::nameAsc, {}, {}, "A", {"Beta", "Delta", "Gamma", "alpha"}},
      {"filter on the display name", SortType::nameAsc, {}, {{"d", "Zed"}}, "ze", {"Zed"}},
      {"filter keeps a leading space", SortType::nameAsc, {}, {}, " a", {}},
  };
  for (const Case& c : cases) {
    QStringList shown;
    for (const Json& f : visibleFolders(folders, c.pinned, c.names, c.sort, c.filter)) shown << displayNameOf(f, c.names);
    EXPECT_EQ(shown, c.expect) << c.what;
  }
}

TEST(LibraryFolders, SortPreferenceValues) {
  // An unset preference and the value "manual", which has no SortType of its own, both fall back
  // to newToOld.
  const std::vector<std::pair<std::optional<QString>, SortType>> cases = {
      {std::nullopt, SortType::newToOld}, {QStringLiteral("timeDesc"), SortType::newToOld},
      {QStringLiteral("manual"), SortType::newToOld}, {QStringLiteral("timeAsc"), SortType::oldToNew},
      {QStringLiteral("nameAsc"), SortType::nameAsc}, {QStringLiteral("nameDesc"), SortType::nameDesc}};
  for (const auto& [value, sort] : cases) EXPECT_EQ(sortTypeFromPreference(value), sort) << value.value_or("none").toStdString();
  // Every sort type must survive being written and read back. A written value the reader did not
  // know would come back as newToOld, so the three other types would expose a mismatch.
  for (SortType s : {SortType::newToOld, SortType::oldToNew, SortType::nameAsc, SortType::nameDesc})
    EXPECT_EQ(sortTypeFromPreference(sortPreferenceValue(s)), s);
}

namespace {

// Folder calls answered by the test; everything else goes to the fake content API.
struct FolderBackend {
  // Declared before folders, so it is destroyed after it. LibraryFolders is given raw pointers to
  // this fixture's store, cloud and preferences.
  hz::test::NotesFixture f;
  // Read anew for each request, so a test can let a call fail and then succeed on the same
  // backend.
  int deleteStatus = 200;
  int renameStatus = 200;
  Json listed = Json::array();
  QStringList deletes;  // folder names asked to be deleted
  std::unique_ptr<LibraryFolders> folders;

  FolderBackend() {
    f.signIn();
    // The lambda captures this, so the object has to stay at the address where it was constructed.
    f.transport->intercept = [this](const hz::net::HttpRequest& r) -> std::optional<hz::net::HttpResponse> {
      const QString path = r.url.path();
      if (!path.endsWith(QLatin1String("/folders")) && !path.endsWith(QLatin1String("/rename_folder"))) return std::nullopt;
      hz::net::HttpResponse res;
      res.status = 200;
      if (r.method == "DELETE") {
        // The folder name travels encoded in the query, so it is decoded before being compared
        // with Chinese text. It is recorded before the status is applied, which makes refused
        // deletions count as well.
        deletes << QUrlQuery(r.url).queryItemValue(QStringLiteral("folderName"), QUrl::FullyDecoded);
        res.status = deleteStatus;
      } else if (path.endsWith(QLatin1String("/rename_folder"))) {
        res.status = renameStatus;
      } else if (r.method == "GET") {
        // A POST that creates a folder matches none of the branches and is answered with status
        // 200 and an empty body.
        res.body = QByteArray::fromStdString(listed.dump());
      }
      return res;
    };
    LibraryFolders::Deps d;
    d.store = &f.store();
    d.cloud = &f.cloud();
    d.prefs = &f.prefs();
    d.scope = [] { return QStringLiteral("u1"); };
    folders = std::make_unique<LibraryFolders>(d);
  }
  void note(const QString& book, const QString& node) {
    hz::notes::NoteContent c;
    c.vok = "v";
    awaitTask(f.store().saveContent(book, QString(), node, c));
  }
  // A deleted note and one that never existed both load as no value, so this tells whether a note
  // can still be read at that address.
  bool live(const QString& book, const QString& node) {
    return awaitTask(f.store().loadContent(book, QString(), node)).has_value();
  }
};

}  // namespace

TEST(LibraryFolders, ADisplayNameEqualToAnotherFolderNeverTouchesThatFolder) {
  FolderBackend b;
  b.note("解剖", "a");
  b.note("生理", "p");
  const std::vector<Json> known = {Json{{"id", "f1"}, {"name", "解剖"}}, Json{{"id", "f2"}, {"name", "生理"}}};
  // Folder f1 shows as "生理", the name of folder f2.
  ASSERT_TRUE(awaitTask(b.folders->rename("生理", "f1", "解剖", "新解剖", known)));
  // The move goes by the stored name 解剖, not by the shown name 生理: note a changes folder and note
  // p stays where it was.
  EXPECT_TRUE(b.live("生理", "p"));
  EXPECT_TRUE(b.live("新解剖", "a"));
  EXPECT_FALSE(b.live("新解剖", "p"));

  const std::vector<Json> after = {Json{{"id", "f1"}, {"name", "新解剖"}}, Json{{"id", "f2"}, {"name", "生理"}}};
  EXPECT_EQ(awaitTask(b.folders->remove("f1", "生理", "新解剖", after)), LibraryFolders::DeleteOutcome::deleted);
  EXPECT_FALSE(b.live("新解剖", "a"));
  EXPECT_TRUE(b.live("生理", "p"));
  // The backend is asked once, under the stored name. Using the shown name would have deleted
  // folder f2.
  EXPECT_EQ(b.deletes, QStringList{"新解剖"});
}

TEST(LibraryFolders, ABackendDeleteThatFailsIsReportedAndAskedAgainUntilItHolds) {
  FolderBackend b;
  b.note("病理", "n");
  b.f.prefs().setStringList(kPinnedFoldersKey, {"f9", "x"});
  b.deleteStatus = 500;
  const std::vector<Json> known = {Json{{"id", "f9"}, {"name", "病理"}}};
  EXPECT_EQ(awaitTask(b.folders->remove("f9", "病理", "病理", known)), LibraryFolders::DeleteOutcome::localOnly);
  EXPECT_FALSE(b.live("病理", "n"));
  // The folder's own pin goes even though the backend refused the deletion, while the unrelated
  // pin x stays.
  EXPECT_EQ(b.f.prefs().getStringList(kPinnedFoldersKey), QStringList{"x"});
  // The backend still lists it: hidden, and the deletion is asked again.
  b.listed = Json::array({Json{{"id", "f9"}, {"name", "病理"}}, Json{{"id", "f8"}, {"name", "药理"}}});
  EXPECT_EQ(names(awaitTask(b.folders->fetch())), QStringList{"药理"});
  // One request came from remove and the second from the fetch, which repeats a deletion still
  // pending.
  EXPECT_EQ(b.deletes, (QStringList{"病理", "病理"}));
  b.deleteStatus = 200;
  b.listed = Json::array({Json{{"id", "f8"}, {"name", "药理"}}});
  EXPECT_EQ(names(awaitTask(b.folders->fetch())), QStringList{"药理"});
  // The pending deletion is asked a third time although the list no longer holds the folder. The
  // 200 is what clears it.
  EXPECT_EQ(b.deletes.size(), 3);
  EXPECT_TRUE(b.folders->pendingDeletions().isEmpty());
  // Once confirmed, a folder of that name may exist again.
  EXPECT_TRUE(awaitTask(b.folders->create("病理")));
  b.listed.push_back(Json{{"id", "f10"}, {"name", "病理"}});
  EXPECT_EQ(names(awaitTask(b.folders->fetch())), (QStringList{"药理", "病理"}));
}

TEST(LibraryFolders, ARefusedRenameChangesNothingLocal) {
  FolderBackend b;
  b.note("解剖", "a");
  b.f.prefs().setStringList(kPinnedFoldersKey, {"f1"});
  b.renameStatus = 500;
  // The backend's answer decides first: on a 500 the note must still be found under the old name.
  EXPECT_FALSE(awaitTask(b.folders->rename("解剖", "f1", "解剖", "新", {})));
  EXPECT_TRUE(b.live("解剖", "a"));
  b.renameStatus = 200;
  EXPECT_TRUE(awaitTask(b.folders->rename("解剖", "f1", "解剖", "新", {})));
  EXPECT_TRUE(b.live("新", "a"));
  // The pin follows the new name.
  EXPECT_EQ(b.f.prefs().getStringList(kPinnedFoldersKey), QStringList{"新"});
}

TEST(LibraryFolders, TheListDoesNotWaitForTheBooksOfferedToTheBackend) {
  FolderBackend b;
  b.note("病理", "n");
  b.note("药理", "m");
  b.note("生化", "k");
  QStringList offered;
  // Returning true holds a request back unanswered. The fake backend lists no folders, so all
  // three local books are offered and their creations are held.
  b.f.transport->hold = [&offered](const hz::net::HttpRequest& r) {
    const bool create = r.method == "POST" && r.url.path().endsWith(QLatin1String("/folders"));
    if (create) offered << QString::fromStdString(Json::parse(r.body.toStdString()).value("folderName", std::string()));
    return create;
  };
  // The backend answers none of the three creations while the list is read.
  QStringList listed = names(awaitTask(b.folders->fetch(), 5000));
  // Neither the list nor the offers promise an order here, so both are sorted before comparing. By
  // code unit 生 (U+751F) comes before 病 (U+75C5) and 药 (U+836F).
  listed.sort();
  EXPECT_EQ(listed, (QStringList{"生化", "病理", "药理"}));
  EXPECT_TRUE(hz::test::waitUntil([&] { return b.f.transport->held == 3; }, 5000));
  offered.sort();
  EXPECT_EQ(offered, (QStringList{"生化", "病理", "药理"}));
  b.f.transport->release();
  // Draining the requests before the test ends matters because the hold callback refers to the
  // local list offered.
  EXPECT_TRUE(hz::test::waitUntil([&] { return b.f.transport->inFlight == 0; }, 5000));
}
