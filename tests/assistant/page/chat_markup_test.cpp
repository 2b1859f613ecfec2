// The answer card's citation links and the note and source targets they lead to.
#include "assistant/page/chat_markup.h"
#include "base/json.h"

#include <gtest/gtest.h>

namespace hz::assistant {
namespace {

using base::Json;

QString q(const char* s) { return QString::fromUtf8(s); }

TEST(ChatMarkupTest, CitationNumbersAreRefsElsePositions) {
  // An integer ref wins over the place in the list; otherwise the number is index + 1. The third
  // and fourth entries would read 9 and 3 if their refs were converted, but they give 3 and 4.
  const Json sources = Json::parse(R"([{"ref": 7}, {"source": "a"}, {"ref": "9"}, {"ref": 3.0}, {"ref": 101}])");
  EXPECT_EQ(citationNumberAt(sources, 0), 7);
  EXPECT_EQ(citationNumberAt(sources, 1), 2);
  EXPECT_EQ(citationNumberAt(sources, 2), 3);  // a text ref is no number
  EXPECT_EQ(citationNumberAt(sources, 3), 4);  // nor is a real
  EXPECT_EQ(citationNumberAt(sources, 4), 101);
}

TEST(ChatMarkupTest, MarkersBecomeLinksOfTheirEntries) {
  // The marker of citation 2 twice, a second entry without a ref: two identical links.
  const Json sources = Json::parse(R"([{"ref": 7, "source": "学科大表 - 心衰分级"},
                                       {"source": "我的笔记 - 内科学/心血管/心力衰竭"}])");
  // The number picks the entry, not its place: the first entry has ref 7, so 来源7 becomes its link,
  // while 来源1 matches nothing and stays text. A note path shows just its last part, 心力衰竭.
  const QString shown = citationDisplayText(q("甲[来源2]乙[来源2]丙[来源1]丁[来源7]"), sources);
  const QString second = q(" [ 🗺️ 心力衰竭 ](source://2) ");
  EXPECT_EQ(shown, q("甲") + second + q("乙") + second + q("丙[来源1]丁 [ 📊 心衰分级 ](source://7) "));
  // Without a source list nothing changes.
  EXPECT_EQ(citationDisplayText(q("甲[来源1]"), Json()), q("甲[来源1]"));
}

TEST(ChatMarkupTest, IconAndTitleFollowTheFirstMatchingKind) {
  struct Case {
    const char* entry;
    const char* link;
  };
  // A recognised source prefix is enough to set the icon without any type, and the prefix is cut
  // from the title. A table annotation also loses its "#12" tail, and an entry with neither source
  // nor title falls back to 官方教材.
  const Case cases[] = {
      {R"({"source_type": "valuable_table", "source": "学科大表 - 肺癌"})", " [ 📊 肺癌 ](source://1) "},
      {R"({"source": "我的大表批注 - 肝硬化#12"})", " [ ✍️ 肝硬化 ](source://1) "},
      {R"({"type": "user_material", "source": "笔记本资料 - 讲义.pdf"})", " [ 📁 讲义.pdf ](source://1) "},
      {R"({"source": "对比表格 - 肾炎对比"})", " [ 🔢 肾炎对比 ](source://1) "},
      {R"({"type": "official"})", " [ 📖 官方教材 ](source://1) "},
      {R"({"source": "我的批注 - 生理学.pdf"})", " [ 📝 生理学.pdf ](source://1) "},
      {R"({"source_type": "textbook", "source": "内科学"})", " [ 🗺️ 内科学 ](source://1) "},
      // A stored title wins over the fallback; "source_type" wins over "type".
      {R"({"source_type": "user_material", "type": "official", "source": "x", "source_title": "讲义"})",
       " [ 📁 讲义 ](source://1) "},
  };
  for (const Case& c : cases) {
    const Json sources = Json::array({Json::parse(c.entry)});
    EXPECT_EQ(citationDisplayText(q("[来源1]"), sources), q(c.link)) << c.entry;
  }
}

TEST(ChatMarkupTest, LongTitlesAreCutAtFifty) {
  // U+5FC3 is one UTF-16 unit but three UTF-8 bytes, so a limit counted on the stored bytes would
  // already cut the 50-character title. With 51 characters the result is 50 plus three dots, 53 in
  // all.
  const QString fifty(50, QChar(0x5FC3));
  const QString fiftyOne(51, QChar(0x5FC3));
  EXPECT_EQ(citationTitle(Json{{"source_title", base::toStd(fifty)}}), fifty);
  EXPECT_EQ(citationTitle(Json{{"source_title", base::toStd(fiftyOne)}}), fifty + q("..."));
}

TEST(ChatMarkupTest, TapKindsLookThroughTheNotePrefix) {
  // Once 我的笔记 is taken off, what is left starts with 我的批注 and decides the kind; a bare path leaves
  // it a note.
  EXPECT_EQ(citationKind(Json{{"source", "我的笔记 - 我的批注 - 生理学.pdf"}}), CitationKind::Annotation);
  EXPECT_EQ(citationKind(Json{{"source", "我的笔记 - 内科学/心衰"}}), CitationKind::Note);
  EXPECT_EQ(citationKind(Json{{"type", "official"}}), CitationKind::Official);
  EXPECT_EQ(citationKind(Json{{"source", "笔记本资料 - 讲义"}}), CitationKind::StudyMaterial);
}

TEST(ChatMarkupTest, NotesLoseMarkersAndTheSpaceBeforeThem) {
  // The ideographic space U+3000 goes like a plain one, but the line break stays. A marker needs
  // digits, so [来源x] is kept.
  EXPECT_EQ(withoutCitationMarkers(q("心衰首选利尿剂 [来源1]。\n见下文\u3000[来源201][来源x]")),
            q("心衰首选利尿剂。\n见下文[来源x]"));
}

TEST(ChatMarkupTest, NotePathsSplitIntoBookChapterAndNode) {
  EXPECT_EQ(noteTargetOfPath(q("心衰")), (NoteTarget{{}, {}, q("心衰")}));
  EXPECT_EQ(noteTargetOfPath(q("我的笔记 - 内科学/心衰")), (NoteTarget{q("内科学"), {}, q("心衰")}));
  EXPECT_EQ(noteTargetOfPath(q("内科学/心血管/心衰")), (NoteTarget{q("内科学"), q("心血管"), q("心衰")}));
  // Splitting stops after two slashes, so a node name may itself contain one.
  EXPECT_EQ(noteTargetOfPath(q("A/B/C/D")), (NoteTarget{q("A"), q("B"), q("C/D")}));
}

TEST(ChatMarkupTest, SourceTargetsAndSnippets) {
  EXPECT_EQ(sourceLinkNumber(q("source://102")), 102);
  EXPECT_EQ(sourceLinkNumber(q("source://abc")), -1);
  EXPECT_EQ(sourceLinkNumber(q("note://102")), -1);
  EXPECT_EQ(citationSnippet(Json::parse(R"({"node_title": "  心衰 ", "docs": ["a"]})")), q("心衰"));
  // A blank node title counts as missing, and the docs are then joined by line breaks.
  EXPECT_EQ(citationSnippet(Json::parse(R"({"node_title": " ", "docs": ["a", "b"]})")), q("a\nb"));
  EXPECT_EQ(citationSnippet(Json::parse(R"({"docs": []})")), QString());
}

}  // namespace
}  // namespace hz::assistant
