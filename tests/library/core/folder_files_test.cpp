// The folder page's list: which notes it holds, its five orders, a manual reorder and pins.
#include "library/core/folder_files.h"

#include "notes/core/storage_service.h"
#include "notes/notes_fixture.h"
#include "support/await_task.h"

#include <gtest/gtest.h>

using namespace hz::library;
using hz::base::Json;
using hz::test::awaitTask;

namespace {

FolderFile file(const QString& node, const QString& updated, bool pinned = false, std::optional<qint64> order = {}) {
  FolderFile f;
  f.address = {"B", "", node};
  f.updatedAt = updated;
  f.isPinned = pinned;
  f.orderIndex = order;
  return f;
}

QStringList titles(const std::vector<FolderFile>& files) {
  QStringList out;
  for (const auto& f : files) out << f.address.nodeTitle;
  return out;
}

}  // namespace

TEST(FolderFiles, SortModes) {
  const std::vector<FolderFile> files = {file("b", "2024-03"), file("A", "2024-01", false, 2), file("c", "2024-02", true),
                                         file("d", "2024-04", false, 1), file("e", "", true, 0)};
  const std::vector<std::pair<QString, QStringList>> cases = {
      {kFolderSortTimeDesc, {"c", "e", "d", "b", "A"}},
      {kFolderSortTimeAsc, {"e", "c", "A", "b", "d"}},
      {kFolderSortNameAsc, {"c", "e", "A", "b", "d"}},
      {kFolderSortNameDesc, {"e", "c", "d", "b", "A"}},
      // Within each pin group: by index, no index last (then newest first).
      {kFolderSortManual, {"e", "c", "d", "A", "b"}},
  };
  for (const auto& [mode, expect] : cases) {
    auto sorted = files;
    sortFolderFiles(sorted, mode);
    EXPECT_EQ(titles(sorted), expect) << mode.toStdString();
  }
}

TEST(FolderFiles, ListReorderAndPin) {
  hz::test::NotesFixture f;
  auto& s = f.store();
  for (const char* node : {"one", "two", "three"}) {
    hz::notes::NoteContent c;
    c.ravel = R"({"rootNode":{"text":"x"}})";
    c.hasRavel = true;
    c.vok = "kept";
    awaitTask(s.saveContent("Book", "", node, c));
  }
  hz::notes::NoteContent other;
  awaitTask(s.saveContent("Book", "智能测验", "quiz", other));
  awaitTask(s.saveContent("Book", "", "问答小测", other));
  awaitTask(s.saveContent("Other", "", "x", other));
  awaitTask(s.saveContent("Book", "", "gone", other));
  awaitTask(s.deleteContent("Book", "", "gone"));

  auto files = awaitTask(loadFolderFiles(s, "Book", kFolderSortTimeDesc));
  EXPECT_EQ(titles(files), (QStringList{"three", "two", "one"}));

  // The third entry dragged onto the first place: every entry stores its new position.
  moveFolderFile(files, 2, 0);
  EXPECT_EQ(titles(files), (QStringList{"one", "three", "two"}));
  awaitTask(storeManualOrder(s, files));
  EXPECT_EQ(titles(awaitTask(loadFolderFiles(s, "Book", kFolderSortManual))), (QStringList{"one", "three", "two"}));
  // Written in list order, so newest first follows the last write.
  EXPECT_EQ(titles(awaitTask(loadFolderFiles(s, "Book", kFolderSortTimeDesc))), (QStringList{"two", "three", "one"}));

  // A pin changes the pin, the bookmark the rest of the application reads, and the favourite.
  ASSERT_TRUE(awaitTask(toggleNotePin(s, "Book", "", "three")));
  const auto rec = awaitTask(s.loadContent("Book", "", "three"));
  ASSERT_TRUE(rec);
  EXPECT_EQ((*rec)["is_pinned"], true);
  EXPECT_EQ((*rec)["vok"], "kept");
  EXPECT_EQ((*rec)["orderIndex"], 1);
  EXPECT_TRUE(awaitTask(s.isBookmarked("Book||three")));
  EXPECT_EQ(titles(awaitTask(loadFolderFiles(s, "Book", kFolderSortManual))), (QStringList{"three", "one", "two"}));
  ASSERT_TRUE(awaitTask(toggleNotePin(s, "Book", "", "three")));
  EXPECT_FALSE(awaitTask(s.isBookmarked("Book||three")));
  EXPECT_FALSE(awaitTask(toggleNotePin(s, "Book", "", "missing")));
}

