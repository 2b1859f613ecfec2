#pragma once

#include "base/json.h"

#include <QString>

#include <optional>
#include <stdexcept>
#include <vector>

namespace hz::automation {

using base::Json;

// A stored value of the wrong JSON type; the readers never repair a field.
class WorkflowTypeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A graph that cannot be ordered: duplicate ids, a dangling link or a cycle.
class WorkflowFormatError : public std::runtime_error {
 public:
  explicit WorkflowFormatError(const QString& message)
      : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

enum class WorkflowNodeCategory { trigger, learning, logic, output };

QString categoryName(WorkflowNodeCategory category);
// Never stored; what the palette, the cards and the inspector show.
QString categoryLabel(WorkflowNodeCategory category);
// Unknown names (also in another case) read as `learning`.
WorkflowNodeCategory categoryFromName(const QString& name);

// Readers shared by the automation and extension records: absent or null give the fallback,
// another JSON type throws WorkflowTypeError.
QString readText(const Json& obj, const char* key, const QString& fallback = {});
bool readBool(const Json& obj, const char* key, bool fallback = false);
// An object copied as it is; absent or null give an empty object.
Json readObject(const Json& obj, const char* key);
// An array; absent or null give an empty array.
Json readArray(const Json& obj, const char* key);
// Throws unless `value` is an object.
const Json& requireObject(const Json& value, const char* what);

struct WorkflowNode {
  QString id;
  QString type;
  QString name;
  QString description;
  WorkflowNodeCategory category = WorkflowNodeCategory::learning;
  Json params = Json::object();
  double x = 0.0;
  double y = 0.0;

  static WorkflowNode fromJson(const Json& json);
  Json toJson() const;

  // `type` stays; the parameters are copied, so editing the copy never touches this node.
  struct Changes {
    std::optional<QString> id, name, description;
    std::optional<WorkflowNodeCategory> category;
    std::optional<Json> params;
    std::optional<double> x, y;
  };
  WorkflowNode copyWith(const Changes& changes) const;

  friend bool operator==(const WorkflowNode&, const WorkflowNode&) = default;
};

struct WorkflowConnection {
  QString fromNodeId;
  QString toNodeId;

  static WorkflowConnection fromJson(const Json& json);
  Json toJson() const;
  friend bool operator==(const WorkflowConnection&, const WorkflowConnection&) = default;
};

struct WorkflowActionItem {
  QString actionId;
  Json params = Json::object();
  std::optional<QString> nodeId;  // never stored

  static WorkflowActionItem fromJson(const Json& json);
  Json toJson() const;
  friend bool operator==(const WorkflowActionItem&, const WorkflowActionItem&) = default;
};

struct WorkflowDefinition {
  QString triggerType = QStringLiteral("manual");
  Json triggerConfig = Json::object();
  std::vector<WorkflowActionItem> actions;
  QString targetScope;
  bool requiresCloudExecution = false;
  std::vector<WorkflowNode> nodes;
  std::vector<WorkflowConnection> connections;

  // Throws WorkflowTypeError on a value of the wrong type.
  static WorkflowDefinition fromJson(const Json& json);
  Json toJson() const;

  // The steps in execution order: Kahn's order with a first-in first-out queue, roots in node
  // order, trigger nodes left out; the legacy list when the graph yields no step. Throws
  // WorkflowFormatError.
  std::vector<WorkflowActionItem> resolveExecutableActions() const;

  friend bool operator==(const WorkflowDefinition&, const WorkflowDefinition&) = default;
};

}  // namespace hz::automation
