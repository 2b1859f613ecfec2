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

TEST(FolderFiles, RegeneratedCardsKeepWhatWasLearned) {
  const Json stored = Json::array({
      Json{{"id", "c1"}, {"front", "心衰病因"}, {"back", "旧"}, {"interval", 6}, {"easeFactor", 2.2}, {"repetitions", 3},
           {"nextReviewTime", 1700}},
      Json{{"id", "c2"}, {"front", "心衰分级"}, {"interval", 1}},
      Json{{"id", "c3"}, {"front", "不再生成"}, {"repetitions", 5}},
  });
  const QString generated = QStringLiteral(
      R"([{"front":"心衰病因","back":"新"},{"front":"心衰分级"},{"front":"新卡"},"不是卡片"])");
  struct Case {
    const char* name;
    Json stored;
  };
  // The card part is kept as JSON text by some writers and as a list by others.
  const Case cases[] = {{"list", stored}, {"text", Json(stored.dump())}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Json merged = mergeGeneratedCards(c.stored, generated, 99);
    ASSERT_EQ(merged.size(), 5u);
    EXPECT_EQ(merged[0], (Json{{"front", "心衰病因"}, {"back", "新"}, {"id", "c1"}, {"interval", 6}, {"easeFactor", 2.2},
                               {"repetitions", 3}, {"nextReviewTime", 1700}}));
    EXPECT_EQ(merged[1], (Json{{"front", "心衰分级"}, {"id", "c2"}, {"interval", 1}, {"easeFactor", 2.5},
                               {"repetitions", 0}, {"nextReviewTime", 99}}));
    EXPECT_EQ(merged[2], (Json{{"front", "新卡"}})) << "a new card gets no schedule";
    EXPECT_EQ(merged[3], Json("不是卡片"));
    EXPECT_EQ(merged[4], stored[2]) << "an earlier card the new list does not name stays, review state and all";
  }
  EXPECT_THROW(mergeGeneratedCards(stored, QStringLiteral("{\"front\":1}"), 0), std::runtime_error);
}

TEST(FolderFiles, GeneratedCardsAreStoredWithTheNoteKept) {
  hz::test::NotesFixture f;
  hz::notes::NoteContent c;
  c.ravel = "{\"rootNode\":{\"text\":\"n\"}}";
  c.hasRavel = true;
  c.kivrel = "[{\"question\":\"q\"}]";
  c.tesk = Json::array({Json{{"id", "old"}, {"front", "F"}, {"interval", 4}}});
  c.isPinned = true;
  awaitTask(f.store().saveContent("B", "", "n", c));
  EXPECT_EQ(awaitTask(saveGeneratedCards(f.store(), {"B", "", "n"}, QStringLiteral(R"([{"front":"F","back":"b"}])"))),
            std::nullopt);
  const Json r = *awaitTask(f.store().loadContent("B", "", "n"));
  const Json cards = *hz::base::parseJson(hz::base::toQt(r["tesk"].get<std::string>()));
  EXPECT_EQ(cards[0]["id"], "old");
  EXPECT_EQ(cards[0]["interval"], 4);
  EXPECT_EQ(r["kivrel"], "[{\"question\":\"q\"}]") << "the other parts stay";
  EXPECT_EQ(r["is_pinned"], true);
  EXPECT_TRUE(awaitTask(saveGeneratedCards(f.store(), {"B", "", "n"}, QStringLiteral("nope"))).has_value());
}
