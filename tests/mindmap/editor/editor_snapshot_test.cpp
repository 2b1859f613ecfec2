#include "mindmap/editor/editor_snapshot.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace hz::mindmap
