/*
 * Checks how workflow definitions pass to and from JSON, and how a graph of nodes and links turns
 * into an ordered list of actions. Nodes, action items and whole definitions are read from short
 * JSON texts and compared by field or by their exact dump. The graph() helper then builds
 * definitions for resolveExecutableActions(). Values of the wrong JSON type are expected to throw
 * WorkflowTypeError, while a graph that cannot be ordered throws WorkflowFormatError with a
 * message for the user.
 */
#include "workflow/workflow_definition.h"

#include "base/json.h"

#include <gtest/gtest.h>

using namespace hz::automation;
using hz::base::Json;

namespace {

Json parse(const char* text) { return Json::parse(text); }

TEST(WorkflowDefinition, ReadsWithDefaultsAndWritesEveryKey) {
  const WorkflowDefinition d = WorkflowDefinition::fromJson(Json::object());
  EXPECT_EQ(d.triggerType, QStringLiteral("manual"));
  EXPECT_TRUE(d.triggerConfig.is_object() && d.triggerConfig.empty());
  EXPECT_TRUE(d.actions.empty() && d.nodes.empty() && d.connections.empty());
  EXPECT_FALSE(d.requiresCloudExecution);
  // Compared as text, so the order of the keys counts as well as their values, and empty lists and
  // an empty scope must be written out.
  EXPECT_EQ(hz::base::dumpJson(d.toJson()),
            QByteArray(R"({"triggerType":"manual","triggerConfig":{},"actions":[],"targetScope":"",)"
                       R"("requiresCloudExecution":false,"nodes":[],"connections":[]})"));
}

// The category is read leniently and falls back to learning, even for "Trigger" with a capital
// letter. A wrong type in id, params or x throws instead, though a null params still reads as an
// empty object.
TEST(WorkflowDefinition, NodeFieldsAreCoercedOrRejected) {
  struct Case {
    const char* name;
    const char* json;
    bool fails;
    WorkflowNodeCategory category;
  };
  const std::vector<Case> cases = {
      {"category in another case", R"({"category":"Trigger"})", false, WorkflowNodeCategory::learning},
      {"unknown category", R"({"category":"unknown"})", false, WorkflowNodeCategory::learning},
      {"no category", R"({})", false, WorkflowNodeCategory::learning},
      {"output", R"({"category":"output","params":null})", false, WorkflowNodeCategory::output},
      {"numeric id", R"({"id":5})", true, {}},
      {"params as a list", R"({"params":[]})", true, {}},
      {"position as text", R"({"x":"60"})", true, {}},
  };
  for (const Case& c : cases) {
    if (c.fails) {
      EXPECT_THROW(WorkflowNode::fromJson(parse(c.json)), WorkflowTypeError) << c.name;
      continue;
    }
    const WorkflowNode n = WorkflowNode::fromJson(parse(c.json));
    EXPECT_EQ(n.category, c.category) << c.name;
    EXPECT_TRUE(n.params.is_object() && n.params.empty()) << c.name;
  }
  // One bad element in the list fails the whole definition; it is not skipped.
  EXPECT_THROW(WorkflowDefinition::fromJson(parse(R"({"nodes":["node"]})")), WorkflowTypeError);
  EXPECT_THROW(WorkflowDefinition::fromJson(parse(R"({"triggerType":1})")), WorkflowTypeError);
}

TEST(WorkflowDefinition, IntegerPositionsComeBackAsRealsAndActionsDropTheirNode) {
  const WorkflowNode n = WorkflowNode::fromJson(parse(R"({"id":"a","x":60,"y":180})"));
  // Positions are held as reals, so the integer 60 is written back as 60.0: equal in value,
  // different as text.
  EXPECT_EQ(hz::base::dumpJson(n.toJson()),
            QByteArray(R"({"id":"a","type":"","name":"","description":"","category":"learning",)"
                       R"("params":{},"x":60.0,"y":180.0})"));
  WorkflowActionItem a = WorkflowActionItem::fromJson(parse(R"({"actionId":"x","params":{"k":1},"extra":2})"));
  // toJson() writes just actionId and params, so neither this node id nor the unknown key "extra"
  // comes through.
  a.nodeId = QStringLiteral("n1");
  EXPECT_EQ(hz::base::dumpJson(a.toJson()), QByteArray(R"({"actionId":"x","params":{"k":1}})"));
}

TEST(WorkflowDefinition, CopyKeepsIdentityAndDoesNotShareParameters) {
  WorkflowNode source = WorkflowNode::fromJson(
      parse(R"({"id":"n","type":"learning_flashcard","name":"卡","description":"d","category":"learning","params":{"count":6}})"));
  WorkflowNode copy = source.copyWith({.x = 10.0, .y = 20.0});
  EXPECT_EQ(copy.id, source.id);
  EXPECT_EQ(copy.name, source.name);
  EXPECT_EQ(copy.description, source.description);
  EXPECT_EQ(copy.category, source.category);
  EXPECT_EQ(copy.x, 10.0);
  // Would show up in the source if both nodes held one and the same JSON object.
  copy.params["extra"] = true;
  EXPECT_FALSE(source.params.contains("extra"));
}

// Puts a "legacy" action beside the nodes in each graph, so a result that contains it shows that
// the fallback list was used instead of the nodes.
WorkflowDefinition graph(const char* nodes, const char* links) {
  Json j = Json::object();
  j["nodes"] = parse(nodes);
  j["connections"] = parse(links);
  j["actions"] = parse(R"([{"actionId":"legacy"}])");
  return WorkflowDefinition::fromJson(j);
}

TEST(WorkflowDefinition, ResolvesStepsInQueueOrderOrFailsWithItsMessage) {
  struct Case {
    const char* name;
    const char* nodes;
    const char* links;
    QStringList steps;  // action ids in order; empty when it fails
    QString error;
  };
  // The trigger is a node but not a step: with the links t→c→a→b the result is C, A, B, and with
  // no links the other three keep their order here.
  const char* three = R"([{"id":"t","type":"trigger_manual","category":"trigger"},
                          {"id":"a","type":"A"},{"id":"b","type":"B"},{"id":"c","type":"C"}])";
  // In the double link row b has three incoming links, two from a and one from c. A resolver that
  // counts them must take off two after a and one after c; if the two sides differ, b comes too
  // early or looks like part of a cycle.
  const std::vector<Case> cases = {
      {"roots in node order", three, "[]", {"A", "B", "C"}, {}},
      {"links decide", three,
       R"([{"fromNodeId":"t","toNodeId":"c"},{"fromNodeId":"c","toNodeId":"a"},{"fromNodeId":"a","toNodeId":"b"}])",
       {"C", "A", "B"}, {}},
      {"a double link counts twice", three,
       R"([{"fromNodeId":"a","toNodeId":"b"},{"fromNodeId":"a","toNodeId":"b"},{"fromNodeId":"c","toNodeId":"b"}])",
       {"A", "C", "B"}, {}},
      {"trigger only gives the legacy list", R"([{"id":"t","type":"trigger_manual","category":"trigger"}])", "[]",
       {"legacy"}, {}},
      {"duplicate ids", R"([{"id":"a","type":"A"},{"id":"a","type":"B"}])", "[]", {}, "存在重复节点，请修改后再运行"},
      {"dangling link", three, R"([{"fromNodeId":"a","toNodeId":"zz"}])", {}, "连线引用了不存在的节点，请重新连接"},
      {"cycle", three, R"([{"fromNodeId":"a","toNodeId":"b"},{"fromNodeId":"b","toNodeId":"a"}])", {},
       "存在循环连线，无法确定执行顺序，请移除循环"},
      {"self link", three, R"([{"fromNodeId":"c","toNodeId":"c"}])", {}, "存在循环连线，无法确定执行顺序，请移除循环"},
  };
  for (const Case& c : cases) {
    const WorkflowDefinition d = graph(c.nodes, c.links);
    if (!c.error.isEmpty()) {
      // Caught by hand because the message is compared too; the line after the call is reached
      // when nothing was thrown.
      try {
        d.resolveExecutableActions();
        ADD_FAILURE() << c.name << ": resolved";
      } catch (const WorkflowFormatError& e) {
        EXPECT_EQ(e.message(), c.error) << c.name;
      }
      continue;
    }
    QStringList got;
    for (const WorkflowActionItem& s : d.resolveExecutableActions()) got << s.actionId;
    EXPECT_EQ(got, c.steps) << c.name;
  }
  // A resolved step carries its node's id, and the node's name joins the parameters as "_nodeName"
  // after the node's own keys.
  const auto steps = graph(R"([{"id":"a","type":"A","name":"甲","params":{"k":1}}])", "[]").resolveExecutableActions();
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].nodeId, QStringLiteral("a"));
  EXPECT_EQ(hz::base::dumpJson(steps[0].params), QByteArray(R"({"k":1,"_nodeName":"甲"})"));
}

}  // namespace
