/*
 * Runs a workflow's steps in order, turns their results into study tasks and hands those to a
 * presenter, saving progress so that an interrupted run can be continued. runWorkflow takes the
 * lock for the workflow id and passes control to run, which feeds each step through executeAction
 * to a registered executor or to the custom block runner. Executors get the engine itself, so they
 * can come back to its helpers for operations, AI text and quiz saving. One RunState carries the
 * whole run, and saveProgress writes snapshots of it to the run store.
 */
#include "automation/core/workflow_engine.h"

#include "automation/core/official_automations.h"
#include "automation/core/workflow_run_store.h"
#include "base/async_scope.h"
#include "base/await.h"
#include "base/describe_exception.h"
#include "base/hash.h"
#include "base/json.h"
#include "base/log.h"
#include "engine/operation_registry.h"
#include "platform/preference_store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLockFile>
#include <QTimer>

#include <cmath>

namespace hz::automation {

namespace {

// Rethrows the exception to find its type again: a WorkflowFormatError supplies its own message,
// and everything else goes through the general description with a fallback text. Callers take a
// non-empty result as the sign that something failed, so the text must not be empty.
QString errorText(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const WorkflowFormatError& f) {
    return f.message();
  } catch (...) {
  }
  return base::describeException(e, QStringLiteral("未知错误"));
}

// Outcome of one call raced against its time limit. It is shared by the wrapped call, the timer
// and the waiting frame, so whichever of them lives longest can still read it.
template <class T>
struct RaceState {
  std::optional<T> value;
  std::exception_ptr error;
  bool done = false;
  bool timedOut = false;
};

// Runs the task in a scope of its own and waits until either the task or the timer raises the
// finished signal. The flags in the shared state, not the signal, tell which one came first.
template <class T>
base::Task<T> awaitWithin(base::Task<T> task, std::chrono::milliseconds limit) {
  auto state = std::make_shared<RaceState<T>>();
  auto race = std::make_unique<detail::TimeoutRace>();
  detail::TimeoutRace* racePtr = race.get();
  // The inner scope owns the call: leaving this frame (time-out or cancellation) destroys it.
  base::AsyncScope inner;
  auto body = [](base::Task<T> t, std::shared_ptr<RaceState<T>> s, detail::TimeoutRace* r) -> base::Task<> {
    try {
      s->value.emplace(co_await std::move(t));
    } catch (...) {
      // The error is stored instead of leaving the spawned body, so that it can be rethrown to the
      // caller who is waiting.
      s->error = std::current_exception();
    }
    s->done = true;
    Q_EMIT r->finished();
  };
  inner.spawn(body(std::move(task), state, racePtr));
  // With racePtr as its context object, the timer callback is dropped if the race object is
  // destroyed before the limit is reached.
  QTimer::singleShot(limit, racePtr, [state, racePtr]() {
    if (state->done) return;
    state->timedOut = true;
    Q_EMIT racePtr->finished();
  });
  auto ready = [state]() { return state->done || state->timedOut; };
  auto wait = base::nextSignal(racePtr, &detail::TimeoutRace::finished, ready);
  co_await std::move(wait);
  // A call that finished counts even if the limit has passed since. Otherwise the scope is closed
  // to end the call before the error is thrown. The message shows whole seconds, so a limit of
  // 1500 ms reads as 1.
  if (!state->done) {
    inner.close();
    throw AiTimeoutError(QStringLiteral("AI 在 %1 秒内没有答复，已停止等待").arg(limit.count() / 1000).toStdString());
  }
  if (state->error) std::rethrow_exception(state->error);
  co_return std::move(*state->value);
}

// The flag counts only as a JSON boolean; a string such as "true" does not make a step custom.
bool isCustomStep(const WorkflowActionItem& step) {
  if (step.actionId.startsWith(QStringLiteral("custom_"))) return true;
  auto it = step.params.find("isCustom");
  return it != step.params.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

base::Task<QString> awaitTextWithin(base::Task<QString> task, std::chrono::milliseconds limit) {
  return awaitWithin<QString>(std::move(task), limit);
}

base::Task<std::vector<Json>> awaitListWithin(base::Task<std::vector<Json>> task, std::chrono::milliseconds limit) {
  return awaitWithin<std::vector<Json>>(std::move(task), limit);
}

// Everything one run accumulates. It lives in the coroutine frame of run, and a resumed run fills
// it from the earlier record before going on.
struct WorkflowEngine::RunState {
  extensions::ExtensionItem item;
  WorkflowDefinition definition;
  QStringList messages;
  QStringList stepLogs;
  std::vector<ActionResult> results;
  std::vector<WorkflowOutput> outputs;
  bool success = true;
  std::vector<std::shared_ptr<WorkflowStudyTask>> tasks;
  QString runId;
  QDateTime runTime;
  // Index of the first step that has not finished yet. It goes up before the save that follows a
  // step, so a resumed run starts with the step after it.
  qint64 next = 0;
  QString triggerLabel;
  bool prepared = false;
  // Time already spent according to the record being resumed; zero for a new run.
  std::chrono::milliseconds priorElapsed{0};
  QElapsedTimer watch;
  // Running time of the steps, frozen when they end. Once watching is false, snapshots use this
  // value, so time spent studying is not counted.
  std::chrono::milliseconds stepTime{0};
  bool watching = true;

  // Builds a record of the current state. The study tasks are handed over as shared pointers, so a
  // later change to a task's completed flag also shows in records built earlier. For the elapsed
  // time, 4000 ms from before a resume plus 1500 ms on the watch gives 5500 ms.
  std::shared_ptr<WorkflowExecutionRecord> snapshot() const {
    auto r = std::make_shared<WorkflowExecutionRecord>();
    r->id = runId;
    r->workflowId = item.id;
    r->workflowName = item.name;
    r->executedAt = runTime;
    r->isSuccess = success;
    r->summary = messages.join(QLatin1Char('\n'));
    r->elapsed = priorElapsed + (watching ? std::chrono::milliseconds(watch.elapsed()) : stepTime);
    r->stepLogs = stepLogs;
    r->triggerLabel = triggerLabel;
    r->outputs = outputs;
    r->studyTasks = tasks;
    r->definition = definition;
    r->nextActionIndex = next;
    r->preparationFinished = prepared;
    r->actionResults = results;
    return r;
  }
};

WorkflowEngine::WorkflowEngine(WorkflowServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)), executors_(standardExecutors()) {}

WorkflowEngine::~WorkflowEngine() = default;

QStringList WorkflowEngine::registeredTypes() const {
  QStringList types;
  for (const auto& [type, executor] : executors_) types << type;
  return types;
}

// Uses the clock supplied with the services if there is one, so run ids, due dates and days left
// all follow the same source of time.
QDateTime WorkflowEngine::now() const { return services_.now ? services_.now() : QDateTime::currentDateTime(); }

// Month and day are padded to two digits, so the seventh of March ends in 03-07 and labels from
// the same year sort by date as text.
QString WorkflowEngine::dateLabel(const QDateTime& at) {
  const QDate d = at.date();
  return QStringLiteral("%1-%2-%3").arg(d.year()).arg(d.month(), 2, 10, QLatin1Char('0')).arg(d.day(), 2, 10, QLatin1Char('0'));
}

// Throws if the services have no operation registry. saveGeneratedQuiz turns that into a failed
// result, while forgettingRiskCards lets it pass to its own caller.
base::Task<Json> WorkflowEngine::call(QString operation, Json arguments) {
  if (!services_.operations) throw engine::OperationError("no operations in this window");
  auto pending = services_.operations->call(operation, std::move(arguments));
  Json reply = co_await std::move(pending);
  co_return reply;
}

// Asks the AI for text within the configured time limit. A reply of nothing but white space is
// treated as a failure, so callers get either usable text or an exception.
base::Task<QString> WorkflowEngine::generate(QString prompt, QString systemPrompt) {
  if (!services_.aiCaller) throw std::runtime_error("AI 服务不可用");
  auto callTask = services_.aiCaller(std::move(prompt), std::optional<QString>(std::move(systemPrompt)));
  auto limited = awaitTextWithin(std::move(callTask), services_.aiTimeout);
  QString reply = co_await std::move(limited);
  reply = reply.trimmed();
  if (reply.isEmpty()) throw std::runtime_error("AI 没有返回内容");
  co_return reply;
}

// Unlike generate, this accepts an empty answer; saveGeneratedQuiz reports that case once it sees
// a saved count of zero.
base::Task<std::vector<Json>> WorkflowEngine::generateQuestions(QString content, int count, QString customPrompt,
                                                                QString nodeTitle) {
  if (!services_.quizCaller) throw std::runtime_error("AI 出题服务不可用");
  auto callTask = services_.quizCaller(std::move(content), count, std::move(customPrompt), std::move(nodeTitle));
  auto limited = awaitListWithin(std::move(callTask), services_.aiTimeout);
  std::vector<Json> questions = co_await std::move(limited);
  co_return questions;
}

// Stores the questions through the quiz operation. Failures come back as a result with a message
// and are not thrown, so the calling step can pass them on as its own outcome.
base::Task<ActionResult> WorkflowEngine::saveGeneratedQuiz(std::vector<Json> questions, QString name,
                                                           QString customPrompt, QString nodeTitle, QString bookTitle) {
  Json list = Json::array();
  for (Json& q : questions) list.push_back(std::move(q));
  Json arguments{{"questions", std::move(list)},
                 {"name", base::toStd(name)},
                 {"customPrompt", base::toStd(customPrompt)},
                 {"nodeTitle", base::toStd(nodeTitle)},
                 {"bookTitle", base::toStd(bookTitle)},
                 {"createdAt", now().toMSecsSinceEpoch()}};
  ActionResult r;
  Json saved;
  QString failure;
  try {
    auto save = call(QStringLiteral("quiz.saveGeneratedQuestions"), std::move(arguments));
    saved = co_await std::move(save);
  } catch (...) {
    failure = errorText(std::current_exception());
  }
  if (!failure.isEmpty()) {
    r.message = QStringLiteral("题目写入题库失败：") + failure;
    co_return r;
  }
  // The count comes from the reply, not from the list that was sent: if 10 questions go out and
  // the reply says 7, the message says 7. A missing count reads as zero and is reported as nothing
  // saved.
  const int n = int(base::jsonInt(saved, "count", 0));
  if (n == 0) {
    r.message = QStringLiteral("AI 没有返回可用的题目，未写入题库");
    co_return r;
  }
  r.isSuccess = true;
  r.message = QStringLiteral("已存入 %1 道题").arg(n);
  r.data = std::move(saved);
  co_return r;
}

// Estimates how well each card is still remembered as exp(-t / interval), with t the days since
// its last review, and returns those below the threshold, weakest first. Only cards due within the
// next three days are requested.
base::Task<std::vector<std::pair<Json, double>>> WorkflowEngine::forgettingRiskCards(double threshold) {
  const QDateTime at = now();
  auto read = call(QStringLiteral("flashcards.dueCardsBefore"),
                   Json{{"before", at.addDays(3).toMSecsSinceEpoch()}});
  Json reply = co_await std::move(read);
  std::vector<std::pair<Json, double>> kept;
  for (const Json& card : reply.value("cards", Json::array())) {
    // At least one day, because the interval is a divisor below and a card without one would read
    // as zero.
    const double interval = std::max<double>(1.0, double(base::jsonInt(card, "interval", 0)));
    const QDateTime next = QDateTime::fromString(base::jsonString(card, "next_review"), Qt::ISODate);
    // Whole hours until the next review, negative when overdue. An unreadable date counts as due
    // now, which gives t equal to the interval and a retention of about 0.37.
    const qint64 hours = next.isValid() ? at.secsTo(next) / 3600 : 0;
    // Works back from the due date: with an interval of 10 days and 48 hours to go, t is 8 and
    // retention is exp(-0.8), about 0.45. One day overdue gives t = 11 and about 0.33. A due date
    // further away than the interval is held at t = 0.
    const double t = std::max(0.0, interval - double(hours) / 24.0);
    const double retention = std::exp(-t / interval);
    if (retention < threshold) kept.emplace_back(card, retention);
  }
  // The stable sort keeps cards of equal retention in the order the reply gave them.
  std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  co_return kept;
}

// Describes the first trigger node and ignores later ones; without a trigger the result is an
// empty object. The parameters are copied after the type, so a parameter named "type" replaces it.
Json WorkflowEngine::triggerContextOf(const WorkflowDefinition& definition, const QDate& today) {
  for (const WorkflowNode& node : definition.nodes) {
    if (node.category != WorkflowNodeCategory::trigger) continue;
    Json context = Json::object();
    context["type"] = base::toStd(node.type);
    if (node.params.is_object())
      for (auto it = node.params.begin(); it != node.params.end(); ++it) context[it.key()] = it.value();
    if (auto it = node.params.find("examDate"); it != node.params.end() && !it->is_null()) {
      const QString text = base::jsonValueText(*it).trimmed();
      QDate exam = QDate::fromString(text, Qt::ISODate);
      // Text that does not read as a plain date gets a second try as a date with a time, of which
      // only the day is kept. If both fail, daysLeft is left out.
      if (!exam.isValid()) exam = QDateTime::fromString(text, Qt::ISODate).date();
      // Calendar days, so a daylight-saving change never makes a day short.
      if (exam.isValid()) context["daysLeft"] = today.daysTo(exam);
    }
    return context;
  }
  return Json::object();
}

// One matching node is enough. It looks at all nodes of the definition, not at the resolved steps,
// and applies the same two custom tests as isCustomStep.
bool WorkflowEngine::usesAi(const WorkflowDefinition& definition) {
  static const QSet<QString> aiTypes{QStringLiteral("learning_quiz_generate"), QStringLiteral("learning_mistake_review"),
                                     QStringLiteral("learning_case_thinker"), QStringLiteral("learning_knowledge_breakdown")};
  for (const WorkflowNode& node : definition.nodes) {
    if (aiTypes.contains(node.type) || node.type.startsWith(QStringLiteral("custom_"))) return true;
    auto it = node.params.find("isCustom");
    if (it != node.params.end() && it->is_boolean() && it->get<bool>()) return true;
  }
  return false;
}

// Registered executors are tried first, so a step whose id matches one goes there even if it is
// also marked custom. An exception from an executor becomes a failed result, which lets the run
// record it and continue. The step is taken by value so that its parameters stay alive in this
// frame while the executor is awaited.
base::Task<ActionResult> WorkflowEngine::executeAction(WorkflowActionItem step) {
  for (const auto& [type, executor] : executors_) {
    if (type != step.actionId) continue;
    ActionResult result;
    QString failure;
    try {
      auto pending = executor(*this, step.params);
      result = co_await std::move(pending);
    } catch (...) {
      failure = errorText(std::current_exception());
    }
    if (!failure.isEmpty()) {
      ActionResult r;
      r.message = QStringLiteral("执行异常: ") + failure;
      co_return r;
    }
    co_return result;
  }
  if (isCustomStep(step)) {
    // Settings that do not read fail this step only, so the run can go on past it.
    std::optional<CustomBlockRequest> request;
    QString failure;
    try {
      request = CustomBlockRequest::fromParams(step.params);
    } catch (...) {
      failure = errorText(std::current_exception());
    }
    if (!request) {
      ActionResult r;
      r.message = QStringLiteral("执行异常: ") + failure;
      co_return r;
    }
    auto run = runner_.run(*this, std::move(*request));
    ActionResult result = co_await std::move(run);
    co_return result;
  }
  ActionResult r;
  r.message = QStringLiteral("未注册动作执行器: ") + step.actionId;
  co_return r;
}

// Guards a workflow id twice: the set stops a second run in this engine, and the lock file stops
// one in another engine or process using the same directory. The id enters the set only after the
// lock is held, so a refused attempt leaves nothing to undo.
bool WorkflowEngine::acquire(const QString& workflowId) {
  if (running_.contains(workflowId)) return false;
  if (!services_.lockDir.isEmpty()) {
    QDir().mkpath(services_.lockDir);
    // The id comes from stored or downloaded manifests: the file name is its digest.
    const QString name = base::sha256Hex(workflowId.toUtf8()).left(32) + QStringLiteral(".lock");
    auto lock = std::make_unique<QLockFile>(QDir(services_.lockDir).filePath(name));
    // With zero, age alone does not make a lock stale, so a long run keeps its lock.
    lock->setStaleLockTime(0);
    // Does not wait: a lock that cannot be taken at once is reported as busy.
    if (!lock->tryLock(0)) return false;
    locks_[workflowId] = std::move(lock);
  }
  running_.insert(workflowId);
  return true;
}

void WorkflowEngine::release(const QString& workflowId) {
  running_.remove(workflowId);
  // Destroying the QLockFile unlocks it. If no lock directory was set there is no entry, and the
  // erase does nothing.
  locks_.erase(workflowId);
}

base::Task<WorkflowRunResult> WorkflowEngine::runWorkflow(extensions::ExtensionItem item, WorkflowRunOptions options) {
  // Copied here because item is moved into run further down, while the release still needs the id.
  const QString id = item.id;
  // A refusal returns before the release guard exists; otherwise it would free the lock held by
  // the run already in progress.
  if (!acquire(id)) {
    WorkflowRunResult refused;
    refused.result.message = busyText();
    co_return refused;
  }
  // Released however the run ends: returned, thrown or destroyed with its scope.
  // A run ended by its caller's scope after the engine was closed (an account switch) finds
  // nothing to release.
  struct Release {
    WorkflowEngine* engine;
    std::weak_ptr<int> alive;
    QString id;
    ~Release() {
      if (!alive.expired()) engine->release(id);
    }
  } release{this, alive_, id};
  auto body = run(std::move(item), std::move(options));
  WorkflowRunResult result = co_await std::move(body);
  co_return result;
}

// Refreshes the completion flag of each result that produced study tasks, then stores a snapshot
// if there is a run store. The state is held by reference, so it must outlive the await.
base::Task<> WorkflowEngine::saveProgress(RunState& state) {
  for (ActionResult& r : state.results) {
    if (!r.data.is_object()) continue;
    auto it = r.data.find("_studyTaskIds");
    if (it == r.data.end() || !it->is_array() || it->empty()) continue;
    bool all = true;
    for (const Json& tid : *it) {
      const QString wanted = base::jsonValueText(tid);
      // An id with no matching task counts as not completed. With tasks A done and B open, the
      // result's flag is false; it turns true at the first save after B is done.
      bool done = false;
      for (const auto& t : state.tasks)
        if (t->id == wanted) done = t->completed;
      all = all && done;
    }
    r.data["_studyCompleted"] = all;
  }
  if (!services_.runs) co_return;
  auto write = base::waitFor(services_.runs->add(state.snapshot()));
  co_await std::move(write);
}

// Executes the steps from the start or from a resumed record, then presents the study tasks. If
// the workflow has no definition, cannot be resolved or has no steps, it returns a message without
// creating a record.
base::Task<WorkflowRunResult> WorkflowEngine::run(extensions::ExtensionItem item, WorkflowRunOptions options) {
  WorkflowRunResult out;
  // A resumed run prefers the definition kept in its record, so that the saved step index still
  // refers to the same list of steps even if the workflow has been edited since.
  const auto& resume = options.resumeFrom;
  std::optional<WorkflowDefinition> definition =
      resume && resume->definition ? resume->definition : item.workflowDefinition;
  if (!definition) {
    out.result.message = QStringLiteral("工作流未定义有效内容");
    co_return out;
  }
  std::vector<WorkflowActionItem> steps;
  try {
    steps = definition->resolveExecutableActions();
  } catch (const WorkflowFormatError& e) {
    out.result.message = QStringLiteral("编排无法执行：") + e.message();
    co_return out;
  }
  if (steps.empty()) {
    out.result.message = QStringLiteral("工作流未包含任何可执行组块");
    co_return out;
  }
  const QDateTime started = now();
  Json trigger = triggerContextOf(*definition, started.date());
  trigger["workflowId"] = base::toStd(item.id);
  // Extras are merged last, so they replace trigger parameters and the workflow id when the keys
  // are the same.
  if (options.triggerExtras.is_object())
    for (auto it = options.triggerExtras.begin(); it != options.triggerExtras.end(); ++it) trigger[it.key()] = it.value();

  RunState state;
  state.item = item;
  state.definition = *definition;
  state.watch.start();
  if (resume) {
    // The old summary goes in as a single message. New messages are joined after it, so the
    // summary continues where the earlier part ended.
    if (!resume->summary.isEmpty()) state.messages << resume->summary;
    state.stepLogs = resume->stepLogs;
    state.results = resume->actionResults;
    state.outputs = resume->outputs;
    state.success = resume->isSuccess;
    state.tasks = resume->studyTasks;
    state.runId = resume->id;
    state.runTime = resume->executedAt;
    state.next = resume->nextActionIndex;
    state.triggerLabel = resume->triggerLabel;
    state.priorElapsed = resume->elapsed;
  } else {
    // Two runs started within one millisecond must not share a record.
    qint64 micros = started.toMSecsSinceEpoch() * 1000;
    if (services_.runs) {
      QSet<QString> taken;
      for (const auto& r : services_.runs->records()) taken.insert(r->id);
      while (taken.contains(QString::number(micros))) ++micros;
    }
    state.runId = QString::number(micros);
    state.runTime = started;
    state.triggerLabel = options.triggerLabel;
  }
  // Without a presenter the tasks stay open in the record, and a later resume can show them.
  bool presenting = bool(options.presentStudy);

  // Saved before the first step, so a run that is cut short during that step already has a record
  // to resume from.
  auto first = saveProgress(state);
  co_await std::move(first);

  const qint64 total = qint64(steps.size());
  // If the last recorded step stopped the flow, the remaining steps must stay skipped on resume,
  // so the index jumps to the end. The clamp then covers an index outside the list: 7 with 5 steps
  // becomes 5, and the loop is not entered.
  if (!state.results.empty() && state.results.back().field("stopFlow") == Json(true)) state.next = total;
  state.next = std::clamp<qint64>(state.next, 0, total);

  while (state.next < total) {
    const WorkflowActionItem& planned = steps[size_t(state.next)];
    // Works on a copy, so the two keys added below do not end up in the planned steps. The earlier
    // results include those from before a resume.
    WorkflowActionItem step = planned;
    Json previous = Json::array();
    for (const ActionResult& r : state.results) previous.push_back(r.toJson());
    step.params["_previousResults"] = std::move(previous);
    step.params["_trigger"] = trigger;
    if (options.onStepStart) options.onStepStart(step);
    auto exec = executeAction(step);
    ActionResult result = co_await std::move(exec);
    state.results.push_back(result);
    // This reference points into the vector and holds until the next push_back, which happens in
    // the following pass.
    ActionResult& stored = state.results.back();
    ++state.next;
    if (stored.output) state.outputs.push_back(*stored.output);
    state.messages << stored.message;
    if (stored.isSkipped) state.stepLogs << QStringLiteral("⏭️ ") + stored.message;
    else if (stored.isSuccess) state.stepLogs << QStringLiteral("✅ ") + stored.message;
    else state.stepLogs << QStringLiteral("❌ ") + stored.message;
    // A failed step marks the whole run as failed but does not end it; only stopFlow leaves the
    // loop early.
    if (!stored.isSuccess) state.success = false;

    if (stored.isSuccess && !stored.isSkipped) {
      // Base for the task ids: the node id, or else the step's position counted from 1. A third
      // result without a node id gives "3_cards" for its flashcards.
      const QString base = step.nodeId ? *step.nodeId : QString::number(state.results.size());
      QString title = base::jsonString(step.params, "_nodeName");
      if (title.isEmpty() && stored.output) title = stored.output->title;
      if (title.isEmpty()) title = QStringLiteral("自动化学习");
      std::vector<std::shared_ptr<WorkflowStudyTask>> made;
      // Makes a task from a list in the result's data. A missing, empty or non-array value makes
      // none.
      auto listTask = [&](const char* key, const char* kind, const char* suffix) {
        const Json list = stored.field(key);
        if (!list.is_array() || list.empty()) return;
        auto t = std::make_shared<WorkflowStudyTask>();
        t->id = base + QLatin1String(suffix);
        t->title = title;
        t->kind = QLatin1String(kind);
        for (const Json& e : list) t->items.push_back(e);
        made.push_back(std::move(t));
      };
      listTask("studyCards", "flashcards", "_cards");
      listTask("studyQuestions", "quiz", "_quiz");
      if (stored.output) {
        auto t = std::make_shared<WorkflowStudyTask>();
        // The presentation part below looks for this suffix to recognise to-do summaries, so the
        // two must stay the same.
        t->id = base + QStringLiteral("_content");
        t->title = stored.output->title;
        t->kind = QStringLiteral("content");
        t->content = stored.output->content;
        made.push_back(std::move(t));
      }
      if (!made.empty() && stored.data.is_object()) {
        Json ids = Json::array();
        for (const auto& t : made) ids.push_back(base::toStd(t->id));
        // Links the result to its tasks; saveProgress uses these ids to work out whether the
        // result's study is complete.
        stored.data["_studyTaskIds"] = std::move(ids);
      }
      for (auto& t : made) state.tasks.push_back(std::move(t));
    }
    const ActionResult done = stored;
    // The step is saved before onStepDone is called, so it is already recorded when the callback
    // runs.
    auto save = saveProgress(state);
    co_await std::move(save);
    if (options.onStepDone) options.onStepDone(step, done);
    // Only a JSON true stops the flow. When step 2 of 5 does so, the log says that 3 steps are not
    // run.
    if (done.field("stopFlow") == Json(true)) {
      if (state.next < total)
        state.stepLogs << QStringLiteral("⏹️ 条件不满足，后面 %1 个步骤本次不运行").arg(total - state.next);
      break;
    }
  }
  // Freezes the time and marks the steps as finished before any study begins, so a record paused
  // during study shows that preparation was done.
  state.stepTime = std::chrono::milliseconds(state.watch.elapsed());
  state.watching = false;
  state.prepared = true;
  auto afterSteps = saveProgress(state);
  co_await std::move(afterSteps);

  // Presentation: the to-do summary only shows when the run made nothing else to study.
  QSet<QString> todoIds;
  for (const WorkflowActionItem& s : steps)
    if (s.actionId == QStringLiteral("output_daily_todo") && s.nodeId) todoIds.insert(*s.nodeId + QStringLiteral("_content"));
  bool others = false;
  // Completed tasks count here too, so on a resumed run the to-do summary stays hidden even after
  // the other tasks are done.
  for (const auto& t : state.tasks) others = others || !todoIds.contains(t->id);
  for (const auto& task : state.tasks) {
    if (!presenting) break;
    if (task->completed) continue;
    if (others && todoIds.contains(task->id)) {
      // Not saved here; the next task's save or the last one below stores it.
      task->completed = true;
      continue;
    }
    QString failure;
    WorkflowStudyOutcome outcome = WorkflowStudyOutcome::paused;
    try {
      // The callback points into this coroutine's frame, so the presenter may use it only while
      // its own task is still being awaited.
      RunState* statePtr = &state;
      SaveProgress save = [this, statePtr]() { return saveProgress(*statePtr); };
      auto shown = options.presentStudy(task, save);
      outcome = co_await std::move(shown);
    } catch (...) {
      failure = errorText(std::current_exception());
    }
    if (!failure.isEmpty()) {
      state.stepLogs << QStringLiteral("学习界面未完成，可从运行记录继续：") + failure;
      // A failure or a pause ends the presentation. This task and the later ones stay open in the
      // record, and the run's success flag does not change.
      presenting = false;
    } else if (outcome == WorkflowStudyOutcome::completed) {
      task->completed = true;
    } else {
      task->completed = false;
      presenting = false;
    }
    auto save = saveProgress(state);
    co_await std::move(save);
  }
  // presenting is still true here only if no task was paused or failed to show. Together with the
  // check on all tasks, this keeps the stored to-do for as long as something is left to study.
  if (presenting && !todoIds.isEmpty() && services_.prefs) {
    bool all = true;
    for (const auto& t : state.tasks) all = all && t->completed;
    if (all) services_.prefs->remove(todayTodoKey());
  }
  // Stores what changed since the last save, such as a summary completed without being shown,
  // before changed is emitted.
  auto last = saveProgress(state);
  co_await std::move(last);
  Q_EMIT changed();
  out.record = state.snapshot();
  // Covers the steps from before a resume as well, since both the success flag and the messages
  // were carried over.
  out.result.isSuccess = state.success;
  out.result.message = out.record->summary;
  co_return out;
}

}  // namespace hz::automation
