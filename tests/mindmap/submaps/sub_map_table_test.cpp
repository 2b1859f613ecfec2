// The sub-map table: ids that may become store keys, entries put and taken back from the
// nested editor's saves, and what a loaded document's sub-maps may write into the store.
#include "mindmap/submaps/sub_map_table.h"
#include "support/await_task.h"

#include <QMap>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace hz::mindmap;
using hz::test::awaitTask;

namespace {

const QString kIdA = QStringLiteral("0f8e4c1a-2b3d-4e5f-8a9b-0c1d2e3f4a5b");
const QString kIdB = QStringLiteral("11111111-2222-4333-8444-555555555555");
const QString kIdC = QStringLiteral("aaaaaaaa-bbbb-4ccc-9ddd-eeeeeeeeeeee");

TEST(SubMapIds, OnlyTheFormOfAUuidIsAnId) {
  EXPECT_TRUE(isSubMapId(kIdA));
  EXPECT_TRUE(isSubMapId(newSubMapId()));
  for (const QString& bad : QStringList{QString(), QStringLiteral("m1"), QStringLiteral("../../prefs"), kIdA.toUpper(),
                            kIdA + QLatin1Char('0'), QString(kIdA).replace(8, 1, QLatin1Char('x')),
                            QString(kIdA).replace(0, 1, QLatin1Char('-')), QString(kIdA).replace(3, 1, QLatin1Char('_'))}) {
    EXPECT_FALSE(isSubMapId(bad)) << bad.toStdString();
  }
  QeltAnnotation a(QStringLiteral("q"), QeltType::ravel, QString());
  EXPECT_TRUE(isSubMapId(subMapIdFor(a)));
  a.subMapId = kIdA;
  EXPECT_EQ(subMapIdFor(a), kIdA);
  a.subMapId = QStringLiteral("qelt_submap_other");
  EXPECT_TRUE(isSubMapId(subMapIdFor(a)));
  EXPECT_NE(subMapIdFor(a), *a.subMapId);
}

// A save of the nested editor: the table, the annotation's outline of the first chain only,
// its id; a JSON that does not read keeps the text and is stored all the same.
TEST(SubMapTable, SavesComeBackIntoTheTableAndTheAnnotation) {
  SubMaps maps{{kIdB, QStringLiteral("{}")}, {kIdA, QStringLiteral("old")}};
  QeltAnnotation a(QStringLiteral("q"), QeltType::ravel, QStringLiteral("A -> B"));
  const QString doc = QStringLiteral(
      R"({"rootNode":{"id":"r","text":"机制推导: T","children":[{"id":"a","text":"A","children":[{"id":"b","text":"B"}]},{"id":"z","text":"Z"}]},"layout":"logicDown"})");
  takeSavedSubMap(maps, a, kIdA, doc);
  ASSERT_EQ(maps.size(), 2u);
  EXPECT_EQ(maps[1], std::make_pair(kIdA, doc));  // replaced in place
  EXPECT_EQ(a.content, QStringLiteral("A\n  B"));
  EXPECT_EQ(a.subMapId, kIdA);

  // A bare node is read as well.
  takeSavedSubMap(maps, a, kIdC, QStringLiteral(R"({"id":"r","text":"R","children":[{"id":"x","text":"X"}]})"));
  EXPECT_EQ(a.content, QStringLiteral("X"));
  EXPECT_EQ(a.subMapId, kIdC);
  ASSERT_EQ(maps.size(), 3u);

  for (const QString& unreadable : QStringList{QStringLiteral("not json"), QStringLiteral(R"({"rootNode":{"text":7}})"),
                                   QStringLiteral(R"({"id":"r","text":"只有根"})")}) {
    takeSavedSubMap(maps, a, kIdC, unreadable);
    EXPECT_EQ(a.content, QStringLiteral("X")) << unreadable.toStdString();
    EXPECT_EQ(*findSubMap(maps, kIdC), unreadable);
  }
  EXPECT_TRUE(removeSubMap(maps, kIdC));
  EXPECT_FALSE(removeSubMap(maps, kIdC));
  EXPECT_EQ(findSubMap(maps, kIdC), nullptr);
}

TEST(SubMapTable, FindsAnnotationsInEveryTreeOfTheDocument) {
  MindMapDocument doc;
  doc.rootNode = RavelNode(QStringLiteral("r"), QStringLiteral("根"));
  doc.rootNode.children.emplace_back(QStringLiteral("c"), QStringLiteral("子"));
  doc.rootNode.children[0].qeltAnnotations.emplace_back(QStringLiteral("q1"), QeltType::ravel, QString());
  doc.floatingNodes.emplace_back(QStringLiteral("f"), QStringLiteral("浮动"));
  doc.floatingNodes[0].qeltAnnotations.emplace_back(QStringLiteral("q2"), QeltType::ravel, QString());
  RavelSummary summary;
  summary.summaryNode = RavelNode(QStringLiteral("s"), QStringLiteral("概要"));
  summary.summaryNode.qeltAnnotations.emplace_back(QStringLiteral("q3"), QeltType::ravel, QString());
  doc.summaries.push_back(summary);
  for (const auto& [annotation, node] : {std::pair{"q1", "c"}, std::pair{"q2", "f"}, std::pair{"q3", "s"}}) {
    const FoundAnnotation found = findAnnotation(doc, QString::fromLatin1(annotation));
    ASSERT_TRUE(found) << annotation;
    EXPECT_EQ(found.node->id, QString::fromLatin1(node));
  }
  EXPECT_FALSE(findAnnotation(doc, QStringLiteral("missing")));
}

// The store as a map; one id whose read fails.
struct FakeStore {
  QMap<QString, QString> held;
  QStringList writes;
  QString failing;
  SubMapStore store() {
    SubMapStore s;
    s.save = [this](QString id, QString json) -> hz::base::Task<> {
      writes << id;
      held[id] = json;
      co_return;
    };
    s.load = [this](QString id) -> hz::base::Task<std::optional<QString>> {
      if (id == failing) throw std::runtime_error("read failed");
      if (held.contains(id)) co_return held[id];
      co_return std::nullopt;
    };
    return s;
  }
};

// A loaded file writes only new sub-maps under ids of the right form: an existing different
// sub-map is kept, an equal one is not written again.
TEST(SubMapLoading, NeverOverwritesAnotherSubMapAndRefusesIdsThatAreNoIds) {
  FakeStore f;
  f.held[kIdA] = QStringLiteral("mine");
  f.held[kIdB] = QStringLiteral("same");
  const QString failing = QStringLiteral("22222222-3333-4444-8555-666666666666");
  f.failing = failing;
  const SubMaps loaded{{kIdA, QStringLiteral("theirs")},
                       {kIdB, QStringLiteral("same")},
                       {kIdC, QStringLiteral("new")},
                       {QStringLiteral("../escape"), QStringLiteral("x")},
                       {QStringLiteral("qelt_bookmarks_guest"), QStringLiteral("x")},
                       {failing, QStringLiteral("y")}};
  const LoadedSubMaps r = awaitTask(storeLoadedSubMaps(loaded, f.store()));
  EXPECT_EQ(r.written, QStringList{kIdC});
  EXPECT_EQ(r.same, QStringList{kIdB});
  EXPECT_EQ(r.kept, (QStringList{kIdA, failing}));
  EXPECT_EQ(r.refused, (QStringList{QStringLiteral("../escape"), QStringLiteral("qelt_bookmarks_guest")}));
  EXPECT_EQ(f.writes, QStringList{kIdC});
  EXPECT_EQ(f.held[kIdA], QStringLiteral("mine"));
  EXPECT_EQ(f.held[kIdC], QStringLiteral("new"));
  EXPECT_EQ(f.held.size(), 3);
}

}  // namespace
