#pragma once

// What automations have done: every stored run with today's to-do list on top, and one run
// with its study progress, its step log and the material it made.
#include "automation/core/workflow_run_record.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace hz::platform { class PreferenceStore; }

namespace hz::automation {

class WorkflowRunStore;

namespace ui {

using RecordPtr = std::shared_ptr<WorkflowExecutionRecord>;

// 3月5日 08:07
QString timeLabel(const QDateTime& at);
// The row's second line: when, why, the study part and the output part.
QString runSubtitle(const WorkflowExecutionRecord& record);
// 用时 12.3 秒
QString elapsedLabel(std::chrono::milliseconds elapsed);

class AutomationRunHistoryPage : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    WorkflowRunStore* runs = nullptr;
    platform::PreferenceStore* prefs = nullptr;
    std::function<QDateTime()> now;
    std::function<void(QWidget* from, RecordPtr record)> openDetail;
  };
  explicit AutomationRunHistoryPage(Deps deps, QWidget* parent = nullptr);

  // What the page shows, for the people who test it.
  QString emptyText() const;
  std::optional<QString> todoScope() const;
  QStringList todoItems() const;
  int rowCount() const;
  QString rowTitle(int row) const;
  QString rowSubtitle(int row) const;
  bool rowSucceeded(int row) const;
  void openRow(int row);

 Q_SIGNALS:
  void rebuilt();

 private:
  void loadTodayTodo();
  void rebuild();

  Deps deps_;
  QVBoxLayout* body_ = nullptr;
  std::optional<QString> todoScope_;
  QStringList todoItems_;
  std::vector<RecordPtr> rows_;
  std::vector<QPointer<QWidget>> rowWidgets_;
  QPointer<QLabel> empty_;
};

class AutomationRunDetailPage : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    WorkflowRunStore* runs = nullptr;
    // Continues the run (its preparation or its pending tasks) over `from`.
    std::function<void(QWidget* from, RecordPtr record)> resume;
  };
  AutomationRunDetailPage(RecordPtr record, Deps deps, QWidget* parent = nullptr);

  QString headerText() const;
  QString studyText() const;
  bool canContinue() const;
  void continueStudy();
  QStringList stepLines() const;
  QStringList outputTitles() const;

 Q_SIGNALS:
  void studyChanged();

 private:
  RecordPtr newest() const;
  void rebuildStudy();

  RecordPtr record_;
  Deps deps_;
  QLabel* header_ = nullptr;
  QLabel* study_ = nullptr;
  QPushButton* continue_ = nullptr;
  QStringList steps_;
  QStringList outputs_;
};

}  // namespace ui
}  // namespace hz::automation
