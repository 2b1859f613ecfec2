// The rules of the workspace's source pane and its adding flows.
#include "assistant/panes/source_adding.h"

#include <QTime>

#include <gtest/gtest.h>

namespace hz::assistant::test {
namespace {

namespace sa = source_adding;
namespace wp = workspace_panes;

// A null pointer leaves the key out altogether, while "" stores an empty string, so the two are
// different inputs. extra is stored in each record; the merge test reads it to tell which copy of
// a note survived.
base::Json note(const char* book, const char* chapter, const char* node, const char* extra = "") {
  base::Json r = base::Json::object();
  if (book) r["bookTitle"] = book;
  if (chapter) r["chapterTitle"] = chapter;
  if (node) r["nodeTitle"] = node;
  r["extra"] = extra;
  return r;
}

// With u = 300 a split of 0.05 asks for 15 and is raised to 110, and 0.95 asks for 285 and is
// lowered to 190, which leaves 110 for the other section. With u = 200 two minimums of 110 cannot
// both fit, so the plain product stands: 0.9 × 200 = 180. A pane of 10 is smaller than the
// splitter, and the height is 0, not negative.
TEST(WorkspaceSplit, HistoryHeightKeepsBothSectionsAboveTheirMinimum) {
  struct Case {
    double pane, split, history;
  };
  // Usable height is the pane less the 14-pixel splitter.
  const Case cases[] = {
      {314, 0.05, 110}, {314, 0.95, 190}, {314, 0.5, 150},  // u = 300: [110, 190]
      {214, 0.3, 60},   {214, 0.9, 180},                    // u = 200: split × u, no clamp
      {10, 0.5, 0},                                          // no room at all
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(wp::historyHeight(c.pane, c.split), c.history) << c.pane << " " << c.split;
}

TEST(WorkspaceSplit, DragClampsAndStoredValueIsBounded) {
  // u = 300: bounds [110/300, 190/300].
  EXPECT_DOUBLE_EQ(wp::dragSplit(314, 0.5, -1000), 110.0 / 300);
  EXPECT_DOUBLE_EQ(wp::dragSplit(314, 0.5, 1000), 190.0 / 300);
  // The drag is worked out in pixels and turned back into a share: 0.5 × 300 = 150, plus 15 is
  // 165, over 300.
  EXPECT_DOUBLE_EQ(wp::dragSplit(314, 0.5, 15), 165.0 / 300);
  // From a clamped height: the drag starts at what is shown (110), not at split × u.
  EXPECT_DOUBLE_EQ(wp::dragSplit(314, 0.1, 10), 120.0 / 300);
  // u = 200: [0.1, 0.9].
  EXPECT_DOUBLE_EQ(wp::dragSplit(214, 0.5, -500), 0.1);
  EXPECT_DOUBLE_EQ(wp::dragSplit(214, 0.5, 500), 0.9);
  EXPECT_DOUBLE_EQ(wp::dragSplit(214, 0.5, 20), 0.6);
  // A pane of 14 leaves u = 0, where a share cannot be computed, so the old split comes back
  // unchanged.
  EXPECT_DOUBLE_EQ(wp::dragSplit(14, 0.42, 30), 0.42);
  // A stored split is bounded without knowing the pane's height, so the limits are the fixed 0.1
  // and 0.9. The tighter pixel bounds apply later, when a height is worked out. With nothing
  // stored the share is 5/11.
  EXPECT_DOUBLE_EQ(wp::storedSplit(0.95), 0.9);
  EXPECT_DOUBLE_EQ(wp::storedSplit(0.01), 0.1);
  EXPECT_DOUBLE_EQ(wp::storedSplit(std::nullopt), 5.0 / 11);
  EXPECT_DOUBLE_EQ(wp::storedSplit(0.3), 0.3);
}

TEST(WorkspaceSources, TilesHeadersLinksAndMapLinks) {
  // The type is matched without regard to case. "webpdf" contains both "web" and "pdf", equals
  // neither, and has to end up as Pdf. Spreadsheets and plain text share the Notes tile.
  const std::pair<const char*, wp::SourceTile> tiles[] = {
      {"web", wp::SourceTile::Web},       {"VIDEO", wp::SourceTile::Video}, {"mindmap", wp::SourceTile::MindMap},
      {"pdf", wp::SourceTile::Pdf},       {"pptx", wp::SourceTile::Slides}, {"docx", wp::SourceTile::Document},
      {"txt", wp::SourceTile::Notes},     {"xlsx", wp::SourceTile::Notes},  {"text", wp::SourceTile::Notes},
      {"webpdf", wp::SourceTile::Pdf},    // "contains" tests come after the exact ones
  };
  for (const auto& [type, tile] : tiles) EXPECT_EQ(wp::tileFor(QString::fromLatin1(type)), tile) << type;

  EXPECT_EQ(wp::sourcesHeader(std::nullopt), QStringLiteral("当前科目资料 (0)"));
  Notebook n;
  n.title = QStringLiteral("内科学");
  EXPECT_EQ(wp::sourcesHeader(n), QStringLiteral("内科学资料 (0)"));
  // An empty notebook does not count as all selected, although no source in it is unselected.
  EXPECT_FALSE(wp::allSelected(n));
  // The two new entries are default-constructed, so the check for all selected below also relies
  // on a source starting out selected.
  n.sources.resize(2);
  EXPECT_EQ(wp::sourcesHeader(n), QStringLiteral("内科学资料 (2)"));
  EXPECT_TRUE(wp::allSelected(n));
  n.sources[1].isSelected = false;
  EXPECT_FALSE(wp::allSelected(n));

  const std::pair<const char*, bool> links[] = {
      {"https://example.org/a", true}, {"HTTP://example.org", true}, {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},  {"qeltapp://open", false},   {"https:///nohost", false},
      {"", false},                     {"ftp://example.org", false},
  };
  for (const auto& [url, ok] : links) EXPECT_EQ(wp::isBrowsableLink(QString::fromLatin1(url)), ok) << url;

  // Three conditions must hold together: the mind map type, a book title and a node title. Each is
  // broken in turn with the other two in place, so a dropped check shows up as one failing line.
  NotebookSourceItem map;
  map.fileType = QStringLiteral("mindmap");
  map.bookTitle = QStringLiteral("生理学");
  map.nodeTitle = QStringLiteral("心脏");
  EXPECT_TRUE(wp::offersMapLink(map));
  map.nodeTitle = QString();
  EXPECT_FALSE(wp::offersMapLink(map));
  map.nodeTitle = QStringLiteral("心脏");
  map.bookTitle.reset();
  EXPECT_FALSE(wp::offersMapLink(map));
  map.bookTitle = QStringLiteral("生理学");
  map.fileType = QStringLiteral("text");
  EXPECT_FALSE(wp::offersMapLink(map));
}

TEST(SourceAdding, PendingEntryOfAPickedFile) {
  EXPECT_EQ(sa::acceptedExtensions(), (QStringList{"pdf", "pptx", "ppt", "doc", "docx", "xlsx", "xls", "txt", "md"}));
  // The type is what follows the last dot, in lower case: "a.b.Docx" gives "docx". A name with no
  // dot, or with nothing after it, counts as "pdf".
  const std::pair<const char*, const char*> types[] = {
      {"讲义.PDF", "pdf"}, {"a.b.Docx", "docx"}, {"README", "pdf"}, {"trailing.", "pdf"}, {"n.md", "md"}};
  for (const auto& [name, type] : types) EXPECT_EQ(sa::fileTypeForName(QString::fromUtf8(name)), QString::fromLatin1(type));

  const QDateTime at(QDate(2026, 12, 18), QTime(9, 5));
  // The id and the time are passed in, so the entry can be compared exactly. It starts as
  // "processing" yet already selected.
  const NotebookSourceItem s =
      sa::pendingSource({QStringLiteral("心衰.pptx"), QStringLiteral("/x/心衰.pptx"), 1234}, QStringLiteral("内科学"), at,
                        QStringLiteral("id-1"));
  EXPECT_EQ(s.id, QStringLiteral("id-1"));
  EXPECT_EQ(s.title, QStringLiteral("心衰.pptx"));
  EXPECT_EQ(s.localPath, QStringLiteral("/x/心衰.pptx"));
  EXPECT_EQ(s.fileType, QStringLiteral("pptx"));
  EXPECT_EQ(s.fileSize, 1234);
  EXPECT_EQ(s.status, QStringLiteral("processing"));
  EXPECT_TRUE(s.isSelected);
  EXPECT_EQ(s.bookTitle, QStringLiteral("内科学"));
  EXPECT_EQ(s.createdAt, at);
  EXPECT_TRUE(s.suggestedQuestions.isEmpty());
}

TEST(SourceAdding, PastedTitlesNeverCollide) {
  // A typed title is trimmed and used as it is; the time plays no part.
  EXPECT_EQ(sa::pastedTitle(QStringLiteral("  心衰要点 "), QTime(9, 5), {}), QStringLiteral("心衰要点"));
  // 1:15 and 11:05 read apart, and seconds tell two pastes of one minute apart.
  EXPECT_EQ(sa::pastedTitle({}, QTime(1, 15, 0), {}), QStringLiteral("手记资料_11500"));
  EXPECT_EQ(sa::pastedTitle({}, QTime(11, 5, 0), {}), QStringLiteral("手记资料_110500"));
  EXPECT_EQ(sa::pastedTitle({}, QTime(9, 5, 7), {}), QStringLiteral("手记资料_90507"));
  EXPECT_EQ(sa::pastedTitle({}, QTime(9, 5, 7), {QStringLiteral("手记资料_90507")}), QStringLiteral("手记资料_90507_2"));
  // A title of blanks counts as none. The counter starts at 2 and moves on to the first free name,
  // so with the plain name and _2 taken the result is _3.
  EXPECT_EQ(sa::pastedTitle(QStringLiteral("   "), QTime(9, 5, 7),
                            {QStringLiteral("手记资料_90507"), QStringLiteral("手记资料_90507_2")}),
            QStringLiteral("手记资料_90507_3"));
}

TEST(MindMapPicking, KeysSubjectsAndFilter) {
  // A missing chapter still keeps its place as an empty part, hence four colons in a row. The key
  // is not trimmed, unlike the subjects below, so notes that differ only in blanks have different
  // keys.
  EXPECT_EQ(sa::keyOfNote(note("生理学", nullptr, "心脏")), QStringLiteral("生理学::::心脏"));
  EXPECT_EQ(sa::keyOfNote(note(" 生理学", "循环", "心脏 ")), QStringLiteral(" 生理学::循环::心脏 "));

  const std::vector<base::Json> records = {
      note("生理学", "循环", "心脏"),     note("_settings_", "_notebooks_", "meta"), note(" 病理学 ", "默认章节", "炎症"),
      note("闪卡笔记", "x", "卡片"),      note("_settings", "a", "b"),                note("  ", "a", "空科目"),
      note("生理学", "呼吸", "肺通气"),
  };
  // Subjects are trimmed, listed once and kept in order of first appearance after the entry for
  // all. The settings books, the flashcard book and the blank book title are left out.
  EXPECT_EQ(sa::extractSubjects(records), (QStringList{"全部科目", "生理学", "病理学"}));

  auto nodes = [](const std::vector<base::Json>& rs) {
    QStringList out;
    for (const auto& r : rs) out << QString::fromStdString(r["nodeTitle"].get<std::string>());
    return out;
  };
  EXPECT_EQ(nodes(sa::visibleRecords(records, sa::kAllSubjects, {})), (QStringList{"心脏", "炎症", "肺通气"}));
  EXPECT_EQ(nodes(sa::visibleRecords(records, QStringLiteral("病理学"), {})), (QStringList{"炎症"}));
  // The search also looks at the chapter: "呼吸" is found only there, not in the node's title.
  EXPECT_EQ(nodes(sa::visibleRecords(records, sa::kAllSubjects, QStringLiteral("呼吸"))), (QStringList{"肺通气"}));
  EXPECT_EQ(nodes(sa::visibleRecords(records, QStringLiteral("生理学"), QStringLiteral("心"))), (QStringList{"心脏"}));
  // Subject and search must both match. "心" occurs only in a note of the other subject, so nothing
  // is left.
  EXPECT_TRUE(sa::visibleRecords(records, QStringLiteral("病理学"), QStringLiteral("心")).empty());

  // The wanted subject is trimmed before it is looked up. One that has no records falls back to
  // all subjects, so the picker does not open on an empty list.
  EXPECT_EQ(sa::initialFilter(records, QStringLiteral(" 病理学")), QStringLiteral("病理学"));
  EXPECT_EQ(sa::initialFilter(records, QStringLiteral("外科学")), sa::kAllSubjects);
  EXPECT_EQ(sa::initialFilter(records, QString()), sa::kAllSubjects);

  EXPECT_EQ(sa::pickerSubtitle(note("生理学", "循环", "心脏")), QStringLiteral("科目：生理学 · 循环"));
  // The default chapter name is left out of the subtitle, just like a missing chapter.
  EXPECT_EQ(sa::pickerSubtitle(note("生理学", "默认章节", "心脏")), QStringLiteral("科目：生理学"));
  EXPECT_EQ(sa::pickerSubtitle(note(nullptr, nullptr, "心脏")), QStringLiteral("科目："));
}

TEST(MindMapPicking, RefreshMergesCloudRecordsByKeyInPlace) {
  const std::vector<base::Json> local = {note("生理学", "循环", "心脏", "local"), note("病理学", "", "炎症", "local")};
  base::Json cloud = base::Json::array();
  cloud.push_back(note("病理学", "", "炎症", "cloud"));
  cloud.push_back(note("外科学", "", "无效", "invalid"));
  cloud.push_back(note("外科学", "", "休克", "cloud"));
  cloud.push_back("not a record");
  // value() works only on objects, so the plain string in the cloud array has to be dropped before
  // this check is reached.
  const auto valid = [](const base::Json& r) { return r.value("extra", "") != "invalid"; };
  // Two local notes, one replaced by key and one new valid record appended, make three. The
  // invalid record and the string add nothing.
  const std::vector<base::Json> merged = sa::mergeCloudRecords(local, cloud, valid);
  ASSERT_EQ(merged.size(), 3u);
  EXPECT_EQ(merged[0]["extra"], "local");
  EXPECT_EQ(merged[1]["nodeTitle"], "炎症");
  EXPECT_EQ(merged[1]["extra"], "cloud");  // replaced, in its old place
  EXPECT_EQ(merged[2]["nodeTitle"], "休克");
  // A null cloud answer, which is not an array, leaves the local records as they are.
  EXPECT_EQ(sa::mergeCloudRecords(local, base::Json(), valid).size(), 2u);
}

}  // namespace
}  // namespace hz::assistant::test
