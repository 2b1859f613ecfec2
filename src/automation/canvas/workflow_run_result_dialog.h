#pragma once

#include "automation/core/workflow_run_record.h"

#include <QDialog>

#include <memory>

namespace hz::automation::canvas {

// The record of a test run: success, duration, each step's log line, and the way on to the
// run's outputs or to its pending study (`openDetail`).
class WorkflowRunResultDialog : public QDialog {
  Q_OBJECT
 public:
  static QString titleFor(const WorkflowExecutionRecord& record);
  // The label of the way-on button; empty when there is none.
  static QString detailLabelFor(const WorkflowExecutionRecord& record);

  explicit WorkflowRunResultDialog(std::shared_ptr<WorkflowExecutionRecord> record, QWidget* parent = nullptr);

 Q_SIGNALS:
  // After the dialog closed.
  void openDetail(std::shared_ptr<hz::automation::WorkflowExecutionRecord> record);

 private:
  std::shared_ptr<WorkflowExecutionRecord> record_;
};

}  // namespace hz::automation::canvas
