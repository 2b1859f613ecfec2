// The map's operations on a page that may not be edited: a read-only map refuses them and
// stays as it was; a page that went leaves the window's open maps.
#include "opened_page.h"

#include "base/json.h"
#include "engine/operation_registry.h"
#include "mindmap/area/map_operations.h"
#include "mindmap/editor/map_open_documents.h"
#include "support/await_task.h"

#include <gtest/gtest.h>

#include <string>

using hz::base::Json;

namespace {

// Root r has a single child a. The calls below name the document "r", the same as the root's id,
// and the child counts of 1 and 2 start from this text.
const char* const kPageOperationsMap = R"({"rootNode":{"id":"r","text":"心脏","children":[{"id":"a","text":"左心"}]}})";

// The page and the operations meet in `open`: the page is given its address and the registry is
// filled with operations bound to it. Each test holds its page as a local, so the page is
// destroyed before these members are.
struct MapOperationsOnAPage : ::testing::Test {
  hz::kit::test::Host host{false, QSize(900, 600)};
  hz::mindmap::MapOpenDocuments open;
  hz::engine::OperationRegistry operations;
  MapOperationsOnAPage() { hz::mindmap::registerMapOperations(operations, open); }

  std::unique_ptr<hz::mindmap::RavelMindMapEditor> openPage(bool readOnly) {
    return hz::mindmap::test::openMapPage(host, QString::fromUtf8(kPageOperationsMap), readOnly, nullptr, {},
                                          [this](hz::mindmap::EditorPageServices& s) { s.openDocuments = &open; });
  }
  // An operation's failure comes out of this call as an exception, which is what the tests catch.
  Json call(const char* id, Json arguments) {
    return hz::test::awaitTask(operations.call(QString::fromLatin1(id), std::move(arguments)));
  }
};

}  // namespace

TEST_F(MapOperationsOnAPage, AReadOnlyMapRefusesEveryEdit) {
  auto page = openPage(true);
  EXPECT_EQ(call("mindmap.openDocuments", Json::object())["documents"].size(), 1u) << "a read-only map is still listed";
  const std::pair<const char*, Json> edits[] = {
      {"mindmap.addChild", {{"document", "r"}}},
      {"mindmap.addSibling", {{"document", "r"}, {"node", "a"}}},
      {"mindmap.setTopicText", {{"document", "r"}, {"node", "a"}, {"text", "右心"}}},
      {"mindmap.deleteTopic", {{"document", "r"}, {"node", "a"}}},
  };
  for (const auto& [id, arguments] : edits) {
    try {
      // A refusal must throw. When the call returns, the next line records the failure and the
      // loop still tries the remaining edits.
      call(id, arguments);
      ADD_FAILURE() << id << " was taken on a read-only map";
    } catch (const hz::engine::OperationError& e) {
      EXPECT_EQ(std::string(e.what()), "the map r is open read-only") << id;
    }
  }
  ASSERT_EQ(page->document().rootNode.children.size(), 1u);
  // The text is checked as well as the count, because setTopicText would leave the count at 1.
  EXPECT_EQ(page->document().rootNode.children[0].text, QStringLiteral("左心"));
  EXPECT_FALSE(page->isModified());
}

TEST_F(MapOperationsOnAPage, APageThatWentLeavesTheOpenMaps) {
  auto page = openPage(false);
  ASSERT_EQ(call("mindmap.openDocuments", Json::object())["documents"].size(), 1u);
  call("mindmap.addChild", {{"document", "r"}, {"text", "右心"}});
  EXPECT_EQ(page->document().rootNode.children.size(), 2u);
  // Destroying the page is the only step between the addChild that worked and the one that must
  // throw.
  page.reset();
  EXPECT_EQ(call("mindmap.openDocuments", Json::object())["documents"], Json::array());
  EXPECT_THROW(call("mindmap.addChild", {{"document", "r"}}), hz::engine::OperationError);
}
