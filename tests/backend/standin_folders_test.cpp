// The library's folder routes and note-index deletion on the stand-in, as two users: each
// one reaches only their own folders and entries.
#include "standin_fixture.h"

using namespace hz;
using namespace hz::test;

namespace {

using FolderRoutes = StandInTest;

QStringList folderNames(const Reply& r) {
  QStringList out;
  const auto json = r.json();
  if (!json || !json->is_array()) return out;
  for (const auto& f : *json) out << QString::fromStdString(f.value("name", std::string()));
  return out;
}

}  // namespace

TEST_F(FolderRoutes, CreateRenameAndDeleteAsTwoUsers) {
  const Account ann = signUp(QStringLiteral("ann@example.com"));
  const Account bob = signUp(QStringLiteral("bob@example.com"));
  const QString list = QStringLiteral("/api/folders?module=learning");
  ASSERT_EQ(call("POST", QStringLiteral("/api/folders"), Json{{"folderName", "解剖"}, {"module", "learning"}}, as(ann)).status, 200);
  ASSERT_EQ(call("POST", QStringLiteral("/api/folders"), Json{{"folderName", "生理"}, {"module", "learning"}}, as(bob)).status, 200);
  EXPECT_EQ(folderNames(call("GET", list, Json(), as(ann))), QStringList{"解剖"});
  EXPECT_EQ(folderNames(call("GET", list, Json(), as(bob))), QStringList{"生理"});
  const auto annFolders = call("GET", list, Json(), as(ann)).json();
  ASSERT_TRUE(annFolders && annFolders->size() == 1);
  const QString annId = QString::fromStdString((*annFolders)[0].value("id", std::string()));
  ASSERT_FALSE(annId.isEmpty());

  // Bob renames and deletes by Ann's name and id: Ann's folder stays as it was.
  EXPECT_EQ(call("POST", QStringLiteral("/api/rename_folder"), Json{{"old_folder", "解剖"}, {"new_folder", "偷"}}, as(bob)).status, 200);
  EXPECT_EQ(call("DELETE", QStringLiteral("/api/folders?folderName=%E8%A7%A3%E5%89%96&folderId=") + annId, Json(), as(bob)).status, 200);
  EXPECT_EQ(folderNames(call("GET", list, Json(), as(ann))), QStringList{"解剖"});

  // Ann renames and deletes her own.
  EXPECT_EQ(call("POST", QStringLiteral("/api/rename_folder"), Json{{"old_folder", "解剖"}, {"new_folder", "系统解剖"}}, as(ann)).status, 200);
  EXPECT_EQ(folderNames(call("GET", list, Json(), as(ann))), QStringList{"系统解剖"});
  EXPECT_EQ(call("DELETE", QStringLiteral("/api/folders?folderName=%E7%B3%BB%E7%BB%9F%E8%A7%A3%E5%89%96&folderId=") + annId,
                 Json(), as(ann)).status, 200);
  EXPECT_TRUE(folderNames(call("GET", list, Json(), as(ann))).isEmpty());
  EXPECT_EQ(folderNames(call("GET", list, Json(), as(bob))), QStringList{"生理"});

  // Without a session nothing is reached.
  EXPECT_EQ(call("GET", list, Json(), anon()).status, 401);
  EXPECT_EQ(call("POST", QStringLiteral("/api/rename_folder"), Json{{"old_folder", "生理"}, {"new_folder", "x"}}, anon()).status, 401);
}

TEST_F(FolderRoutes, DeletingANoteEntryTouchesOnlyTheCallersOwn) {
  const Account ann = signUp(QStringLiteral("ann2@example.com"));
  const Account bob = signUp(QStringLiteral("bob2@example.com"));
  const Json entry = {{"source", "我的笔记 - 内科/心衰"}, {"content", "text"}};
  ASSERT_EQ(call("POST", QStringLiteral("/api/save_note"), entry, as(ann)).status, 200);
  ASSERT_EQ(call("POST", QStringLiteral("/api/save_note"), entry, as(bob)).status, 200);
  const auto gone = call("POST", QStringLiteral("/api/delete_note"), Json{{"source", "我的笔记 - 内科/心衰"}}, as(bob));
  EXPECT_EQ(gone.status, 200);
  EXPECT_EQ(rowsOf(bob.id).at("note_vectors"), 0);
  EXPECT_EQ(rowsOf(ann.id).at("note_vectors"), 1);
  EXPECT_EQ(call("POST", QStringLiteral("/api/delete_note"), Json{{"source", ""}}, as(ann)).status, 400);
  EXPECT_EQ(call("POST", QStringLiteral("/api/delete_note"), Json{{"source", "x"}}, anon()).status, 401);
  EXPECT_EQ(rowsOf(ann.id).at("note_vectors"), 1);
}
