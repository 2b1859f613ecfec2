#pragma once

#include "workflow/workflow_definition.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace hz::automation {

// Reading material made by a step.
struct WorkflowOutput {
  QString title;
  QString content;  // Markdown

  static WorkflowOutput fromJson(const Json& json);
  Json toJson() const;
  friend bool operator==(const WorkflowOutput&, const WorkflowOutput&) = default;
};

// The outcome of one step.
struct ActionResult {
  bool isSuccess = false;
  QString message;
  Json data;  // null: none; for a step, an object of its findings
  bool isSkipped = false;
  std::optional<WorkflowOutput> output;

  // The value under `key` when `data` is an object, else null.
  Json field(const char* key) const;

  static ActionResult fromJson(const Json& json);
  Json toJson() const;
  friend bool operator==(const ActionResult&, const ActionResult&) = default;
};

// One unit of study made from a step's result; changed in place by the pages of its run.
struct WorkflowStudyTask {
  QString id;
  QString title;
  QString kind;  // "flashcards", "quiz" or "content"
  std::vector<Json> items;
  QString content;
  QStringList completedIds;  // a set, kept in the order the items were finished
  bool completed = false;
  std::vector<std::map<QString, QString>> conversation;

  static WorkflowStudyTask fromJson(const Json& json);
  Json toJson() const;
  friend bool operator==(const WorkflowStudyTask&, const WorkflowStudyTask&) = default;
};

// One run of an automation, rewritten after every step and every presented task.
struct WorkflowExecutionRecord {
  QString id;  // start time in microseconds since the epoch, as decimal text
  QString workflowId;
  QString workflowName;
  QDateTime executedAt;
  bool isSuccess = false;
  QString summary;
  std::chrono::milliseconds elapsed{0};
  QStringList stepLogs;
  QString triggerLabel = QStringLiteral("手动运行");
  std::vector<WorkflowOutput> outputs;
  std::vector<std::shared_ptr<WorkflowStudyTask>> studyTasks;
  std::optional<WorkflowDefinition> definition;
  qint64 nextActionIndex = 0;
  bool preparationFinished = true;
  std::vector<ActionResult> actionResults;

  bool hasPendingStudy() const;

  // Throws WorkflowTypeError for a value of the wrong type.
  static WorkflowExecutionRecord fromJson(const Json& json);
  Json toJson() const;
};

}  // namespace hz::automation
