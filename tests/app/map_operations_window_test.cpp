// The map's edits as operations of a composed mind-map window's registry: they act on the map
// open in its editor page, each one undo step of it, and refuse what the map cannot take.
#include "map_window.h"

#include "base/json.h"
#include "engine/operation_registry.h"
#include "mindmap/editor/map_document_editing.h"
#include "support/await_task.h"

#include <gtest/gtest.h>

#include <string>

using hz::base::Json;
using hz::test::awaitTask;
using hz::test::MapWindow;

namespace {

// The map is one chain, r over c over g, so the root and c start with one child each and any added
// or removed topic shows in a child count. The id "r" also serves as the document argument of the
// calls.
const char* const kMap =
    R"({"rootNode":{"id":"r","text":"心力衰竭","children":[{"id":"c","text":"利尿剂","children":[{"id":"g","text":"呋塞米"}]}]}})";

// The window is declared last because it is built from the process, and members are destroyed in
// reverse order, so it goes before the process and the backend.
struct OperationsOnAMap : ::testing::Test {
  hz::test::ClosedBackend backend;
  hz::test::ComposedProcess process;
  MapWindow window{*process.process, QString::fromUtf8(kMap)};

  // A fatal failure here keeps the test body from running, so the tests may use window.editor
  // without a null check.
  void SetUp() override { ASSERT_TRUE(window.open(QSize(1100, 800))); }
  hz::engine::OperationRegistry& operations() { return window.w.e().get<hz::engine::OperationRegistry>(); }
  // Waits for the operation to finish, so the map can be checked on the next line. A refusal comes
  // out of this call as an exception, which the refusal test catches.
  Json call(const char* id, Json arguments) { return awaitTask(operations().call(QString::fromLatin1(id), std::move(arguments))); }
  hz::mindmap::MindMapDocument& doc() { return window.editor->document(); }
  QString textOf(const char* id) {
    const hz::mindmap::RavelNode* n = doc().findNode(QString::fromLatin1(id));
    return n ? n->text : QStringLiteral("(gone)");
  }
};

}  // namespace

TEST_F(OperationsOnAMap, EachEditChangesTheOpenMapInOneUndoStep) {
  const Json listed = call("mindmap.openDocuments", Json::object());
  ASSERT_EQ(listed["documents"].size(), 1u);
  EXPECT_EQ(listed["documents"][0]["document"], "r");
  EXPECT_EQ(listed["documents"][0]["title"], "心力衰竭");

  const Json made = call("mindmap.addChild", {{"document", "r"}, {"node", "c"}, {"text", "托拉塞米"}});
  const std::string child = made["id"].get<std::string>();
  const hz::mindmap::RavelNode* c = doc().findNode(QStringLiteral("c"));
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->children.size(), 2u);
  EXPECT_EQ(c->children[1].id.toStdString(), child);
  EXPECT_EQ(c->children[1].text, QStringLiteral("托拉塞米"));
  EXPECT_TRUE(window.editor->isModified());

  const Json atRoot = call("mindmap.addChild", {{"document", "r"}});
  ASSERT_EQ(doc().rootNode.children.size(), 2u) << "without a topic the root takes the child";
  EXPECT_EQ(doc().rootNode.children[1].id.toStdString(), atRoot["id"].get<std::string>());

  // The new topic must land between the two children already there: g stays at index 0, the
  // sibling takes 1 and 托拉塞米 moves from 1 to 2. Appending it at the end would also give three
  // children, so the index is checked too.
  call("mindmap.addSibling", {{"document", "r"}, {"node", "g"}, {"text", "氢氯噻嗪"}});
  ASSERT_EQ(doc().findNode(QStringLiteral("c"))->children.size(), 3u);
  EXPECT_EQ(doc().findNode(QStringLiteral("c"))->children[1].text, QStringLiteral("氢氯噻嗪")) << "the next sibling of 呋塞米";

  // The topic is renamed and then deleted, so the first undo has to bring it back with the renamed
  // text and the second has to restore 呋塞米.
  call("mindmap.setTopicText", {{"document", "r"}, {"node", "g"}, {"text", "呋塞米片"}});
  EXPECT_EQ(textOf("g"), QStringLiteral("呋塞米片"));
  call("mindmap.deleteTopic", {{"document", "r"}, {"node", "g"}});
  EXPECT_EQ(textOf("g"), QStringLiteral("(gone)"));

  // Back through the history one operation at a time.
  window.editor->undo();
  EXPECT_EQ(textOf("g"), QStringLiteral("呋塞米片"));
  window.editor->undo();
  EXPECT_EQ(textOf("g"), QStringLiteral("呋塞米"));
  window.editor->undo();
  EXPECT_EQ(doc().findNode(QStringLiteral("c"))->children.size(), 2u);
  window.editor->undo();
  EXPECT_EQ(doc().rootNode.children.size(), 1u);
  window.editor->undo();
  EXPECT_EQ(doc().findNode(QStringLiteral("c"))->children.size(), 1u);
  // Five edits were made and five undos taken, and nothing is left to undo. An edit that recorded
  // two steps would fail here or in one of the checks above.
  EXPECT_FALSE(window.editor->canUndo());
}

TEST_F(OperationsOnAMap, WhatTheMapCannotTakeIsRefusedAndChangesNothing) {
  // Each row has a single thing wrong. The row with the text 3 names no node, which is allowed
  // because the root then takes the child, so only the type of the text can be refused.
  const struct {
    const char* id;
    Json arguments;
    const char* why;
  } refused[] = {
      {"mindmap.addChild", {{"document", "elsewhere"}}, "no map open in this window has the id elsewhere"},
      {"mindmap.addChild", Json::object(), "the argument document is missing"},
      {"mindmap.addChild", {{"document", "r"}, {"node", "nowhere"}}, "the map has no topic nowhere"},
      {"mindmap.addChild", {{"document", "r"}, {"text", 3}}, "the argument text is not a text"},
      {"mindmap.addSibling", {{"document", "r"}}, "the argument node is missing"},
      {"mindmap.setTopicText", {{"document", "r"}, {"node", "g"}}, "the argument text is missing"},
      {"mindmap.deleteTopic", {{"document", "r"}, {"node", "r"}}, "the root topic is never removed"},
  };
  for (const auto& c : refused) {
    try {
      call(c.id, c.arguments);
      // This failure is not fatal, so the remaining rows still run.
      ADD_FAILURE() << c.id << " " << c.arguments.dump() << " was taken";
    } catch (const hz::engine::OperationError& e) {
      EXPECT_EQ(std::string(e.what()), c.why) << c.id << " " << c.arguments.dump();
    }
  }
  // The rows share one window, so a change made by any refused call would still show here.
  EXPECT_FALSE(window.editor->isModified());
  EXPECT_FALSE(window.editor->canUndo());
}
