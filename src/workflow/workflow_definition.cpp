/*
 * Converts workflow records to and from JSON and flattens a node graph into a list of steps.
 * Reading is lenient about missing fields but strict about types: the definition reader calls the
 * node, connection and action readers, so a single bad field makes the whole read throw and no
 * partial definition comes back. Links are not checked against nodes while loading;
 * resolveExecutableActions does that, so a definition can load and still fail when it is resolved.
 * Resolving changes nothing in the definition.
 */
#include "workflow/workflow_definition.h"

#include <QHash>

#include <deque>

namespace hz::automation {

namespace {

// Builds the exception and leaves the throw to the caller. For "x" and "a number" the text is "x"
// is not a number, with the key in quotes; it does not tell which node or action held the key.
WorkflowTypeError typeError(const char* key, const char* expected) {
  return WorkflowTypeError(std::string("\"") + key + "\" is not " + expected);
}

// Integers pass as well, so 3 reads as 3.0, while the string "3" throws. The default is fixed at
// 0.0, the same as a fresh node's position.
double readNumber(const Json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return 0.0;
  if (!it->is_number()) throw typeError(key, "a number");
  return it->get<double>();
}

}  // namespace

// The stored spelling. It must match categoryFromName: a category added here but not there would
// be saved under its name and come back as `learning`.
QString categoryName(WorkflowNodeCategory category) {
  switch (category) {
    case WorkflowNodeCategory::trigger: return QStringLiteral("trigger");
    case WorkflowNodeCategory::learning: return QStringLiteral("learning");
    case WorkflowNodeCategory::logic: return QStringLiteral("logic");
    case WorkflowNodeCategory::output: return QStringLiteral("output");
  }
  // Reached only by a value outside the enum; the same default as categoryFromName.
  return QStringLiteral("learning");
}

QString categoryLabel(WorkflowNodeCategory category) {
  switch (category) {
    case WorkflowNodeCategory::trigger: return QStringLiteral("触发条件");
    case WorkflowNodeCategory::learning: return QStringLiteral("核心学习");
    case WorkflowNodeCategory::logic: return QStringLiteral("智能分析");
    case WorkflowNodeCategory::output: return QStringLiteral("输出交付");
  }
  return {};
}

// "learning" itself has no test and arrives through the last line. An unknown name is therefore
// saved back as "learning", and a misspelt "trigger" becomes a node that resolveExecutableActions
// runs as a step.
WorkflowNodeCategory categoryFromName(const QString& name) {
  if (name == QLatin1String("trigger")) return WorkflowNodeCategory::trigger;
  if (name == QLatin1String("logic")) return WorkflowNodeCategory::logic;
  if (name == QLatin1String("output")) return WorkflowNodeCategory::output;
  return WorkflowNodeCategory::learning;
}

// A stored empty string counts as present: "triggerType": "" stays empty and does not become
// "manual".
QString readText(const Json& obj, const char* key, const QString& fallback) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return fallback;
  if (!it->is_string()) throw typeError(key, "text");
  return QString::fromStdString(it->get<std::string>());
}

bool readBool(const Json& obj, const char* key, bool fallback) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return fallback;
  // 0 and 1 are numbers in JSON and throw here.
  if (!it->is_boolean()) throw typeError(key, "a bool");
  return it->get<bool>();
}

Json readObject(const Json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return Json::object();
  if (!it->is_object()) throw typeError(key, "an object");
  return *it;
}

Json readArray(const Json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return Json::array();
  if (!it->is_array()) throw typeError(key, "an array");
  return *it;
}

// Returns its own argument by reference, so the result is valid only as long as `value` is. `what`
// opens the message, as in "node is not an object".
const Json& requireObject(const Json& value, const char* what) {
  if (!value.is_object()) throw WorkflowTypeError(std::string(what) + " is not an object");
  return value;
}

WorkflowNode WorkflowNode::fromJson(const Json& json) {
  // Looking up a key in an array or a number finds nothing, so without this check such a value
  // would load as a node full of defaults.
  requireObject(json, "node");
  WorkflowNode n;
  // A missing id loads as an empty string. One such node still resolves, but two of them are
  // duplicates and make resolveExecutableActions throw.
  n.id = readText(json, "id");
  n.type = readText(json, "type");
  n.name = readText(json, "name");
  n.description = readText(json, "description");
  n.category = categoryFromName(readText(json, "category"));
  n.params = readObject(json, "params");
  n.x = readNumber(json, "x");
  n.y = readNumber(json, "y");
  return n;
}

// Writes the fields even when they hold defaults, so a sparse record comes back from a load and
// save with its keys filled in.
Json WorkflowNode::toJson() const {
  Json j = Json::object();
  j["id"] = id.toStdString();
  j["type"] = type.toStdString();
  j["name"] = name.toStdString();
  j["description"] = description.toStdString();
  j["category"] = categoryName(category).toStdString();
  j["params"] = params;
  j["x"] = x;
  j["y"] = y;
  return j;
}

// An unset field keeps the old value, while a field set to an empty string really clears it.
// `params` is replaced as a whole, not merged key by key.
WorkflowNode WorkflowNode::copyWith(const Changes& c) const {
  WorkflowNode n = *this;  // Json copies deeply
  if (c.id) n.id = *c.id;
  if (c.name) n.name = *c.name;
  if (c.description) n.description = *c.description;
  if (c.category) n.category = *c.category;
  if (c.params) n.params = *c.params;
  if (c.x) n.x = *c.x;
  if (c.y) n.y = *c.y;
  return n;
}

WorkflowConnection WorkflowConnection::fromJson(const Json& json) {
  requireObject(json, "connection");
  // Positional: the order must follow the members of WorkflowConnection, or links would load
  // reversed.
  return {readText(json, "fromNodeId"), readText(json, "toNodeId")};
}

Json WorkflowConnection::toJson() const {
  Json j = Json::object();
  j["fromNodeId"] = fromNodeId.toStdString();
  j["toNodeId"] = toNodeId.toStdString();
  return j;
}

// `nodeId` stays unset. Equality compares it too, so a resolved step that is saved and loaded
// again no longer equals the original.
WorkflowActionItem WorkflowActionItem::fromJson(const Json& json) {
  requireObject(json, "action");
  WorkflowActionItem a;
  a.actionId = readText(json, "actionId");
  a.params = readObject(json, "params");
  return a;
}

Json WorkflowActionItem::toJson() const {
  Json j = Json::object();
  j["actionId"] = actionId.toStdString();
  j["params"] = params;
  return j;
}

WorkflowDefinition WorkflowDefinition::fromJson(const Json& json) {
  requireObject(json, "workflow definition");
  WorkflowDefinition d;
  d.triggerType = readText(json, "triggerType", QStringLiteral("manual"));
  d.triggerConfig = readObject(json, "triggerConfig");
  for (const Json& a : readArray(json, "actions")) d.actions.push_back(WorkflowActionItem::fromJson(a));
  d.targetScope = readText(json, "targetScope");
  d.requiresCloudExecution = readBool(json, "requiresCloudExecution");
  // The array order is kept and has a meaning: it decides which of several root nodes runs first.
  for (const Json& n : readArray(json, "nodes")) d.nodes.push_back(WorkflowNode::fromJson(n));
  for (const Json& c : readArray(json, "connections")) d.connections.push_back(WorkflowConnection::fromJson(c));
  return d;
}

Json WorkflowDefinition::toJson() const {
  Json j = Json::object();
  j["triggerType"] = triggerType.toStdString();
  j["triggerConfig"] = triggerConfig;
  Json acts = Json::array();
  for (const auto& a : actions) acts.push_back(a.toJson());
  j["actions"] = std::move(acts);
  j["targetScope"] = targetScope.toStdString();
  j["requiresCloudExecution"] = requiresCloudExecution;
  Json ns = Json::array();
  for (const auto& n : nodes) ns.push_back(n.toJson());
  j["nodes"] = std::move(ns);
  Json cs = Json::array();
  for (const auto& c : connections) cs.push_back(c.toJson());
  j["connections"] = std::move(cs);
  return j;
}

std::vector<WorkflowActionItem> WorkflowDefinition::resolveExecutableActions() const {
  // Without nodes the connections are not looked at, so even dangling ones raise no error here.
  if (nodes.empty()) return actions;
  QHash<QString, int> index;
  index.reserve(static_cast<int>(nodes.size()));
  for (int i = 0; i < static_cast<int>(nodes.size()); ++i) {
    // Must come before the insert, which would silently replace the earlier node's position.
    if (index.contains(nodes[i].id)) throw WorkflowFormatError(QStringLiteral("存在重复节点，请修改后再运行"));
    index.insert(nodes[i].id, i);
  }
  std::vector<int> inDegree(nodes.size(), 0);
  std::vector<std::vector<int>> successors(nodes.size());
  for (const auto& c : connections) {
    auto from = index.constFind(c.fromNodeId);
    auto to = index.constFind(c.toNodeId);
    // Both iterators are checked before they are dereferenced below.
    if (from == index.constEnd() || to == index.constEnd())
      throw WorkflowFormatError(QStringLiteral("连线引用了不存在的节点，请重新连接"));
    successors[*from].push_back(*to);
    // A link stored twice counts twice here and appears twice in `successors`, so the two
    // decrements still bring the target to zero exactly once.
    ++inDegree[*to];
  }
  std::deque<int> queue;
  for (int i = 0; i < static_cast<int>(nodes.size()); ++i)
    if (inDegree[i] == 0) queue.push_back(i);
  std::vector<int> order;
  order.reserve(nodes.size());
  // With T->A, T->B, A->C and B->C the counts are T 0, A 1, B 1, C 2. T releases A and B, A lowers
  // C to 1, B lowers it to 0, and the order is T, A, B, C.
  while (!queue.empty()) {
    const int at = queue.front();
    queue.pop_front();
    order.push_back(at);
    for (int next : successors[at])
      if (--inDegree[next] == 0) queue.push_back(next);
  }
  // Nodes on a cycle, and those behind one, never reach zero. A->B->A leaves the queue empty from
  // the start, so 0 of 2 are ordered; a node linked to itself ends the same way.
  if (order.size() < nodes.size())
    throw WorkflowFormatError(QStringLiteral("存在循环连线，无法确定执行顺序，请移除循环"));
  std::vector<WorkflowActionItem> steps;
  for (int i : order) {
    const WorkflowNode& n = nodes[i];
    // Triggers are dropped only now, because they had to take part in the ordering to release
    // their successors.
    if (n.category == WorkflowNodeCategory::trigger) continue;
    WorkflowActionItem step;
    step.actionId = n.type;
    step.params = n.params;
    // Written to the step's copy, so the node keeps its own parameters. An entry already stored
    // under this key is overwritten.
    step.params["_nodeName"] = n.name.toStdString();
    step.nodeId = n.id;
    steps.push_back(std::move(step));
  }
  // A graph made of triggers alone gets here, but only after it passed the duplicate, link and
  // cycle checks.
  if (steps.empty()) return actions;
  return steps;
}

}  // namespace hz::automation
