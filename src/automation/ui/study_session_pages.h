#pragma once

// A run of an automation in front of the user: the session page runs it (or continues a
// stored run) while it says which block is being prepared, then presents each study task on
// a task page; every rated card, answered question, AI answer and finished task is saved into
// the run's record at once, so the user can stop anywhere and continue from the run history.
#include "automation/core/workflow_engine.h"
#include "base/async_scope.h"
#include "base/task.h"
#include "extensions/core/extension_item.h"
#include "practice/core/practice_run.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace hz::engine { class CommandRegistry; class CommandScope; }
namespace hz::practice { class PlayerShell; }

namespace hz::automation {

class WorkflowRunStore;

namespace ui {

using RecordPtr = std::shared_ptr<WorkflowExecutionRecord>;
// Awaited after each rated card or answered question was stored; a throw is a failed save.
using ItemSaved = std::function<base::Task<>(QString itemId)>;
using BusyChanged = std::function<void(bool busy)>;

struct StudyPageDeps {
  WorkflowEngine* engine = nullptr;
  WorkflowRunStore* runs = nullptr;
  // Pushes `page` over `from`.
  std::function<void(QWidget* from, QWidget* page)> push;
  // Open the card review on exactly these cards (stored card maps) or the question player on
  // these questions over `from`; the page, or nullptr when it is not available.
  std::function<QWidget*(QWidget* from, std::vector<Json> cards, ItemSaved saved, BusyChanged busy)> openCards;
  std::function<QWidget*(QWidget* from, std::vector<Json> questions, QString title, ItemSaved saved, BusyChanged busy)>
      openQuiz;
  // The window's commands (required): a task page's buttons run through them.
  engine::CommandRegistry* commands = nullptr;
};

class WorkflowStudyTaskPage : public QWidget {
  Q_OBJECT
 public:
  WorkflowStudyTaskPage(std::shared_ptr<WorkflowStudyTask> task, SaveProgress save, StudyPageDeps deps,
                        QWidget* parent = nullptr);
  ~WorkflowStudyTaskPage() override;

  static inline const QString kOpen = QStringLiteral("study_task_open");
  static inline const QString kFinish = QStringLiteral("study_task_finish");
  static inline const QString kLater = QStringLiteral("study_task_later");
  static inline const QString kSend = QStringLiteral("study_task_send");

  const WorkflowStudyTask& task() const { return *task_; }
  // The frame's run over the task's items: one result for each item rated or answered.
  const practice::PracticeRun& run() const { return run_; }
  engine::CommandScope& commands();
  QString bodyText() const;
  QString progressText() const;
  QString errorText() const;
  bool canFinish() const;
  bool canPause() const;
  bool isAsking() const { return asking_; }
  int busy() const { return busy_; }
  // Opens the card review or the question player on what is left.
  void openPlayer();
  void finish();
  void pause();
  void ask(const QString& question);
  QPlainTextEdit* questionField() const { return questionField_; }

  // The hooks the embedded review and player call.
  base::Task<> itemSaved(QString itemId);
  void busyChanged(bool busy);

 Q_SIGNALS:
  void ended(hz::automation::WorkflowStudyOutcome outcome);
  void stateChanged();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  class RecordKeeper;
  // Keeps one item in the run's record: the run's records port.
  base::Task<> keepItem(QString itemId);
  void buildCommands();
  bool ready() const;
  void refresh();
  void buildReading();
  void close(WorkflowStudyOutcome outcome);
  base::Task<> loadCards();
  base::Task<> runFinish();
  base::Task<> runAsk(QString question);

  std::shared_ptr<WorkflowStudyTask> task_;
  SaveProgress save_;
  StudyPageDeps deps_;
  std::vector<Json> remaining_;
  std::optional<std::vector<Json>> cards_;  // none while loading
  bool cardsFailed_ = false;
  int busy_ = 0;
  bool finishing_ = false;
  bool done_ = false;
  bool asking_ = false;
  bool autoOpened_ = false;
  QString error_;
  QLabel* body_ = nullptr;
  QLabel* progress_ = nullptr;
  QLabel* error_label_ = nullptr;
  QPushButton* finish_ = nullptr;
  QPushButton* later_ = nullptr;
  QPushButton* open_ = nullptr;
  QPushButton* send_ = nullptr;
  QPlainTextEdit* questionField_ = nullptr;
  QVBoxLayout* conversation_ = nullptr;
  std::unique_ptr<practice::PracticeRecords> records_;
  practice::PracticeRun run_;
  // Why the last item could not be kept.
  std::exception_ptr keepFailure_;
  base::AsyncScope scope_;
  // Last: its commands use everything above.
  std::unique_ptr<practice::PlayerShell> shell_;
};

class WorkflowStudySessionPage : public QWidget {
  Q_OBJECT
 public:
  struct Callbacks {
    std::function<void(const WorkflowActionItem&)> onStepStart;
    std::function<void(const WorkflowActionItem&, const ActionResult&)> onStepDone;
  };
  WorkflowStudySessionPage(std::optional<extensions::ExtensionItem> item, RecordPtr record, Callbacks callbacks,
                           StudyPageDeps deps, QWidget* parent = nullptr);
  ~WorkflowStudySessionPage() override;

  QString statusText() const;
  bool isDone() const { return done_; }
  bool stopRequested() const { return stop_; }
  void requestStop();
  // The run's result once the page closed with one.
  const std::optional<ActionResult>& result() const { return result_; }
  // The task page shown now, if any.
  WorkflowStudyTaskPage* currentTask() const { return current_; }
  // Starts the run (the first show does this too).
  void start();

 Q_SIGNALS:
  void stateChanged();
  void ended();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  base::Task<> runSession();
  base::Task<WorkflowStudyOutcome> present(std::shared_ptr<WorkflowStudyTask> task, SaveProgress save);
  void refresh();

  std::optional<extensions::ExtensionItem> item_;
  RecordPtr record_;
  Callbacks callbacks_;
  StudyPageDeps deps_;
  QString status_ = QStringLiteral("正在准备学习内容…");
  QString message_;
  bool stop_ = false;
  bool done_ = false;
  bool started_ = false;
  std::optional<ActionResult> result_;
  QPointer<WorkflowStudyTaskPage> current_;
  QWidget* spinner_ = nullptr;
  QLabel* text_ = nullptr;
  QPushButton* later_ = nullptr;
  QWidget* back_ = nullptr;
  base::AsyncScope scope_;
};

// The window's study sessions: at most one page per automation at a time.
class StudySessions {
 public:
  explicit StudySessions(StudyPageDeps deps) : deps_(std::move(deps)) {}
  // The run's result (its record as data when the engine completed the run), or none: the
  // automation already has a page, the page was left, or the run was refused or failed.
  base::Task<std::optional<ActionResult>> run(QWidget* from, extensions::ExtensionItem item,
                                              WorkflowStudySessionPage::Callbacks callbacks = {});
  base::Task<> resume(QWidget* from, RecordPtr record);
  bool isActive(const QString& workflowId) const { return active_.contains(workflowId); }
  const StudyPageDeps& deps() const { return deps_; }

 private:
  base::Task<std::optional<ActionResult>> open(QWidget* from, QString id, WorkflowStudySessionPage* page);
  StudyPageDeps deps_;
  QSet<QString> active_;
};

}  // namespace ui
}  // namespace hz::automation
