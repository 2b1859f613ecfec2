#pragma once

#include "automation/core/custom_block_runner.h"
#include "automation/core/workflow_run_record.h"
#include "base/task.h"
#include "extensions/core/extension_item.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class QLockFile;

namespace hz::engine { class OperationRegistry; }
namespace hz::platform { class PreferenceStore; }

namespace hz::automation {

class WorkflowRunStore;

// What showing a notice came to. Notices the user switched off are a choice, not a failure.
// What became of a desktop notice: shown, switched off by the user, or not taken by this
// computer's notification service (none runs, or it did not answer).
enum class NoticeOutcome { shown, offByChoice, unavailable };

using AiCaller = std::function<base::Task<QString>(QString prompt, std::optional<QString> systemPrompt)>;
using QuizCaller =
    std::function<base::Task<std::vector<Json>>(QString content, int count, QString customPrompt, QString nodeTitle)>;
using NotificationSender = std::function<base::Task<NoticeOutcome>(QString title, QString body, QString payload)>;

// An AI call that did not answer in time; the call itself has been abandoned.
class AiTimeoutError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Everything the engine and its blocks reach: the areas through their named operations, the
// window's preferences and run store, the clock, the AI and the notices.
struct WorkflowServices {
  engine::OperationRegistry* operations = nullptr;
  platform::PreferenceStore* prefs = nullptr;
  WorkflowRunStore* runs = nullptr;
  std::function<QDateTime()> now;
  AiCaller aiCaller;
  QuizCaller quizCaller;
  NotificationSender notificationSender;
  std::chrono::milliseconds aiTimeout{180000};
  // What one data source of a custom block may take.
  std::chrono::milliseconds slotTimeout{25000};
  // The account's folder of run locks, shared by every window; empty: this engine only.
  QString lockDir;
};

enum class WorkflowStudyOutcome { completed, paused };
using SaveProgress = std::function<base::Task<>()>;
using PresentStudy =
    std::function<base::Task<WorkflowStudyOutcome>(std::shared_ptr<WorkflowStudyTask> task, SaveProgress save)>;

struct WorkflowRunOptions {
  std::function<void(const WorkflowActionItem&)> onStepStart;
  std::function<void(const WorkflowActionItem&, const ActionResult&)> onStepDone;
  PresentStudy presentStudy;  // none: the tasks stay pending in the record
  std::shared_ptr<WorkflowExecutionRecord> resumeFrom;
  Json triggerExtras = Json::object();
  QString triggerLabel = QStringLiteral("手动运行");
};

struct WorkflowRunResult {
  ActionResult result;  // success, summary; data empty
  std::shared_ptr<WorkflowExecutionRecord> record;  // none when the run could not start
};

// Runs automations of one window: orders the graph, executes each step through its block,
// writes the run's record after every step and presents the study tasks. Runs are tasks of
// the caller's scope: closing it ends the run, and the record written last can be continued.
class WorkflowEngine : public QObject {
  Q_OBJECT
 public:
  using Executor = std::function<base::Task<ActionResult>(WorkflowEngine& engine, Json params)>;

  explicit WorkflowEngine(WorkflowServices services, QObject* parent = nullptr);
  ~WorkflowEngine() override;

  // The block types with an executor, in registration order.
  QStringList registeredTypes() const;
  base::Task<ActionResult> executeAction(WorkflowActionItem step);
  base::Task<WorkflowRunResult> runWorkflow(extensions::ExtensionItem item, WorkflowRunOptions options);
  bool isRunning(const QString& workflowId) const { return running_.contains(workflowId); }

  static Json triggerContextOf(const WorkflowDefinition& definition, const QDate& today);
  static bool usesAi(const WorkflowDefinition& definition);
  static QString busyText() { return QStringLiteral("此流程正在执行，请等待当前流程结束"); }

  // ---- What the blocks share ----
  const WorkflowServices& services() const { return services_; }
  QDateTime now() const;
  base::Task<Json> call(QString operation, Json arguments);
  // The AI's trimmed reply under the time limit; throws on an empty reply.
  base::Task<QString> generate(QString prompt, QString systemPrompt);
  base::Task<std::vector<Json>> generateQuestions(QString content, int count, QString customPrompt,
                                                  QString nodeTitle);
  base::Task<ActionResult> saveGeneratedQuiz(std::vector<Json> questions, QString name, QString customPrompt,
                                             QString nodeTitle, QString bookTitle);
  // In-review cards due within three days whose retention lies below the threshold,
  // riskiest first: (card map, retention).
  base::Task<std::vector<std::pair<Json, double>>> forgettingRiskCards(double threshold);
  static QString preparedNoticeKey(const QString& workflowId) {
    return QStringLiteral("wf_prepared_notice_") + workflowId;
  }
  static QString todayTodoKey() { return QStringLiteral("automation_today_todo"); }
  static QString dateLabel(const QDateTime& at);
  // The one runner of custom steps, also used by the custom block editor's trial and preview.
  const CustomBlockRunner& customBlockRunner() const { return runner_; }

 Q_SIGNALS:
  // After every finished run.
  void changed();

 private:
  struct RunState;
  base::Task<WorkflowRunResult> run(extensions::ExtensionItem item, WorkflowRunOptions options);
  base::Task<> saveProgress(RunState& state);
  bool acquire(const QString& workflowId);
  void release(const QString& workflowId);

  WorkflowServices services_;
  std::vector<std::pair<QString, Executor>> executors_;
  CustomBlockRunner runner_;
  QSet<QString> running_;
  std::map<QString, std::unique_ptr<QLockFile>> locks_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// Awaits `task` for at most `limit`; on time-out the task is destroyed (its network call
// aborted) and AiTimeoutError is thrown.
base::Task<QString> awaitTextWithin(base::Task<QString> task, std::chrono::milliseconds limit);
base::Task<std::vector<Json>> awaitListWithin(base::Task<std::vector<Json>> task, std::chrono::milliseconds limit);

// The executors of the fourteen standard blocks, in registration order.
std::vector<std::pair<QString, WorkflowEngine::Executor>> standardExecutors();

// Layout problems of a teaching-case reply (empty when right).
QStringList caseFormatProblems(const QString& text);

// A stored question's options: its list, or the list its text holds (a table row keeps them as
// JSON text); empty otherwise.
Json questionOptions(const Json& question);

namespace detail {
// Ends a wait with a result or a time-out, whichever comes first.
class TimeoutRace : public QObject {
  Q_OBJECT
 Q_SIGNALS:
  void finished();
};
}  // namespace detail

}  // namespace hz::automation
