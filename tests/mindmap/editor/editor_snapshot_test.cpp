#include "mindmap/editor/editor_snapshot.h"

#include "mindmap/map_samples.h"

#include <gtest/gtest.h>

#include <QtConcurrent/QtConcurrentRun>

#include <functional>

namespace hz::mindmap {
namespace {

// root ─ a ─ a1, a2
//      └ b ─ b1
MindMapDocument snapshotMap() {
  MindMapDocument doc;
  doc.rootNode = RavelNode(QStringLiteral("root"), QStringLiteral("根"));
  RavelNode a(QStringLiteral("a"), QStringLiteral("甲"));
  a.children = {RavelNode(QStringLiteral("a1"), QStringLiteral("甲一")), RavelNode(QStringLiteral("a2"), QStringLiteral("甲二"))};
  RavelNode b(QStringLiteral("b"), QStringLiteral("乙"));
  b.children = {RavelNode(QStringLiteral("b1"), QStringLiteral("乙一"))};
  doc.rootNode.children = {a, b};
  return doc;
}

TEST(EditorSnapshot, RecordsShareWhatAStepLeftAlone) {
  struct Case {
    const char* name;
    std::function<void(MindMapDocument&)> edit;
    std::optional<QSet<QString>> named;  // the topics the step names as changed
    bool subtreeBShared;                 // b's record is the previous one
    bool recordsTheEdit;                 // the record reads back as the edited document
  };
  const auto card = [](MindMapDocument& d) {
    d.rootNode.children[0].children[1].qeltAnnotations.emplace_back(QStringLiteral("c"), QeltType::vok,
                                                                    QStringLiteral("卡"));
  };
  const Case cases[] = {
      {"nothing changed", [](MindMapDocument&) {}, std::nullopt, true, true},
      {"nothing changed, none named", [](MindMapDocument&) {}, QSet<QString>{}, true, true},
      {"a card added, found by comparing", card, std::nullopt, true, true},
      {"a card added, its topic named", card, QSet<QString>{QStringLiteral("a2")}, true, true},
      {"a card added, another topic named: taken as recorded", card, QSet<QString>{QStringLiteral("b1")}, true,
       false},
      {"children swapped, none named",
       [](MindMapDocument& d) { std::swap(d.rootNode.children[0].children[0], d.rootNode.children[0].children[1]); },
       QSet<QString>{}, true, true},
      {"a topic added under b",
       [](MindMapDocument& d) { d.rootNode.children[1].children.emplace_back(QStringLiteral("b2"), QStringLiteral("乙二")); },
       QSet<QString>{}, false, true},
      {"b's text rewritten, named",
       [](MindMapDocument& d) { d.rootNode.children[1].text = QStringLiteral("丙"); },
       QSet<QString>{QStringLiteral("b")}, false, true},
  };
  for (const Case& c : cases) {
    MindMapDocument live = snapshotMap();
    const SharedDocument before = shareDocument(live, nullptr);
    c.edit(live);
    const MindMapDocument edited = live;
    const SharedDocument after = shareDocument(live, &before, c.named ? &*c.named : nullptr);
    EXPECT_EQ(live, edited) << c.name;  // read in place, left as it was
    EXPECT_EQ(after.root->children.at(1) == before.root->children.at(1), c.subtreeBShared) << c.name;
    EXPECT_EQ(materialise(after) == edited, c.recordsTheEdit) << c.name;
    const bool unchanged = materialise(after) == materialise(before);
    EXPECT_EQ(sameParts(after, before), unchanged) << c.name;
    EXPECT_EQ(sameDocument(after, before), unchanged) << c.name;
  }
}


// The first record made in two steps (the topics while other threads read the document, then
// the rest) is the record of one step: every field of every kind of topic, and the document
// read in place and left as it was.
TEST(EditorSnapshot, AFirstRecordInTwoStepsIsTheRecordOfOne) {
  struct Case {
    const char* name;
    MindMapDocument doc;
  };
  MindMapDocument full = test::fullDocument();
  full.summaries.push_back(full.summaries.front());
  full.summaries.back().summaryNode = test::fullNode(QStringLiteral("s2n"));
  MindMapDocument deep;
  deep.rootNode = RavelNode(QStringLiteral("r"), QStringLiteral("根"));
  RavelNode* at = &deep.rootNode;
  for (int i = 0; i < 300; ++i) {
    at->children.emplace_back(QStringLiteral("d%1").arg(i), QStringLiteral("层 %1").arg(i));
    at->children.emplace_back(QStringLiteral("e%1").arg(i), QString());
    at = &at->children.front();
  }
  const Case cases[] = {
      {"every field of a topic, floating and summary topics", full},
      {"a plain two-level map", snapshotMap()},
      {"three hundred levels", deep},
      {"an empty document", MindMapDocument()},
  };
  for (const Case& c : cases) {
    MindMapDocument live = c.doc;
    // The topics are recorded on another thread while this one reads the document too.
    const MindMapDocument& reader = live;
    QFuture<SharedTopics> topics = QtConcurrent::run([&reader] { return recordTopics(reader); });
    const QByteArray readMeanwhile = reader.toJsonText();
    const SharedDocument twoSteps = recordWithTopics(live, topics.takeResult());
    EXPECT_EQ(readMeanwhile, c.doc.toJsonText()) << c.name;
    EXPECT_EQ(live, c.doc) << c.name;
    EXPECT_EQ(materialise(twoSteps), c.doc) << c.name;
    MindMapDocument again = c.doc;
    const SharedDocument oneStep = shareDocument(again, nullptr);
    EXPECT_TRUE(sameDocument(twoSteps, oneStep)) << c.name;
    // A later step shares with it as with the one-step record.
    again.rootNode.text = QStringLiteral("改过");
    const SharedDocument next = shareDocument(again, &twoSteps);
    EXPECT_EQ(materialise(next), again) << c.name;
    if (!c.doc.rootNode.children.empty())
      EXPECT_EQ(next.root->children.front(), twoSteps.root->children.front()) << c.name;
    EXPECT_EQ(next.rest, twoSteps.rest) << c.name;
  }
}

}  // namespace
}  // namespace hz::mindmap
