/*
 * Starts automations without the user: a 60-second timer drives runDue, and a restartable timer
 * drives runMistakeTriggered once wrong answers stop coming. runDue gets the rule from
 * WorkflowSchedule and the verdict from decideRun, sends due items through runOne to the engine,
 * and ends with forgettingPass. What has been served is kept as marks in the preference store
 * under account keys. The marks are written before the engine is awaited; a timed run that fails
 * puts the old mark back, the other two kinds do not.
 */
#include "automation/core/workflow_scheduler.h"

#include "base/describe_exception.h"
#include "base/json.h"
#include "base/log.h"
#include "platform/preference_store.h"

#include <QTimeZone>

#include <cmath>

namespace hz::automation {

namespace {

void log(const QString& text) { base::logLine(QStringLiteral("[WorkflowScheduler] ") + text); }

QString dayKey(const QDate& d) { return QStringLiteral("%1-%2-%3").arg(d.year()).arg(d.month()).arg(d.day()); }

}  // namespace

WorkflowScheduler::WorkflowScheduler(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), work_(base::AsyncScope::loggingAs(QStringLiteral("[WorkflowScheduler] "))) {
  tick_.setInterval(60000);
  connect(&tick_, &QTimer::timeout, this, [this]() { work_.spawn(runDue()); });
  mistakeDebounce_.setSingleShot(true);
  mistakeDebounce_.setInterval(kMistakeDebounceMs);
  connect(&mistakeDebounce_, &QTimer::timeout, this, [this]() { work_.spawn(runMistakeTriggered()); });
}

// Closes the scope while the other members still exist, since the spawned passes reach them
// through this.
WorkflowScheduler::~WorkflowScheduler() { work_.close(); }

QDateTime WorkflowScheduler::now() const { return deps_.now ? deps_.now() : QDateTime::currentDateTime(); }

QString WorkflowScheduler::adopted(QString (*key)(const QString&, const QString&), const QString& id) {
  const QString own = key(deps_.account, id);
  const QString old = key(QString(), id);
  if (own == old || deps_.prefs->containsKey(own) || !deps_.prefs->containsKey(old)) return own;
  // Kept from before accounts had their own marks. A guest takes a copy; the first signed-in
  // account takes it over, so a second account does not find it marked.
  bool copied = false;
  // Timed and mistake marks are integers, forgetting marks are text. A value of another type is
  // not copied and stays under the old key.
  switch (deps_.prefs->typeOf(old).value_or(platform::PreferenceStore::Type::Bool)) {
    case platform::PreferenceStore::Type::Int:
      copied = deps_.prefs->setInt(own, *deps_.prefs->getInt(old));
      break;
    case platform::PreferenceStore::Type::String:
      copied = deps_.prefs->setString(own, *deps_.prefs->getString(old));
      break;
    default:
      break;
  }
  // Removal waits for a successful copy, so a failed write does not lose the mark.
  if (copied && deps_.account != QStringLiteral("guest")) {
    deps_.prefs->remove(old);
    log(QStringLiteral("已把「%1」的旧记录转给账号 %2").arg(old, deps_.account));
  }
  return own;
}

// Missing or unreadable data counts as no failures. So does a count stored for another occurrence,
// which gives a new occurrence its full number of tries without a reset.
int WorkflowScheduler::failedAttempts(const QString& id, qint64 occurrence) const {
  const auto text = deps_.prefs->getString(attemptsKey(deps_.account, id));
  if (!text) return 0;
  const auto stored = base::parseJson(*text);
  if (!stored || !stored->is_object()) return 0;
  const Json& o = *stored;
  if (!o.contains("occurrence") || !o["occurrence"].is_number_integer() || o["occurrence"].get<qint64>() != occurrence)
    return 0;
  return o.contains("failed") && o["failed"].is_number_integer() ? o["failed"].get<int>() : 0;
}

void WorkflowScheduler::setFailedAttempts(const QString& id, qint64 occurrence, int failed) {
  const QString key = attemptsKey(deps_.account, id);
  if (failed <= 0) {
    deps_.prefs->remove(key);
    return;
  }
  Json o = Json::object();
  o["occurrence"] = occurrence;
  o["failed"] = failed;
  deps_.prefs->setString(key, base::dumpJsonText(o));
}

void WorkflowScheduler::start() {
  if (started_) return;
  started_ = true;
  tick_.start();
  // The timer first fires after a minute; this pass catches up on missed runs at once.
  work_.spawn(runDue());
}

void WorkflowScheduler::noteWrongAnswer() {
  // Starting a running timer again restarts it: wrong answers at 0 and 60 seconds give one pass at
  // 150.
  if (started_) mistakeDebounce_.start();
}

// Takes its arguments by value because the coroutine can suspend and must not depend on the
// caller's temporaries. Exceptions from the engine pass through to the calling loop.
base::Task<bool> WorkflowScheduler::runOne(extensions::ExtensionItem item, QString label, Json extras) {
  WorkflowRunOptions options;
  options.triggerLabel = std::move(label);
  options.triggerExtras = std::move(extras);
  auto running = deps_.engine->runWorkflow(std::move(item), std::move(options));
  WorkflowRunResult result = co_await std::move(running);
  // Refused (already running here or in another window) or failed: not served yet.
  co_return result.record != nullptr && result.result.isSuccess;
}

base::Task<> WorkflowScheduler::runDue() {
  // A run can last longer than the 60 seconds between ticks; without the flag a second pass could
  // start in the middle of the first.
  if (!started_ || inPass_ || !deps_.engine || !deps_.prefs) co_return;
  inPass_ = true;
  struct Clear {
    WorkflowScheduler* self;
    // Runs on normal and exceptional exit alike. The flag is cleared before the signal so that a
    // slot can begin a new pass; a call turned away above emits nothing.
    ~Clear() {
      self->inPass_ = false;
      Q_EMIT self->passFinished();
    }
  } clear{this};
  const QDateTime at = now();
  std::vector<extensions::ExtensionItem> items = deps_.enabledAutomations ? deps_.enabledAutomations()
                                                                          : std::vector<extensions::ExtensionItem>{};
  for (const extensions::ExtensionItem& item : items) {
    if (item.category != extensions::ExtensionCategory::automation || !item.workflowDefinition) continue;
    // One automation whose stored time rule does not read fails alone.
    std::optional<WorkflowSchedule> schedule;
    try {
      schedule = WorkflowSchedule::of(*item.workflowDefinition, at.date());
    } catch (const std::exception& e) {
      log(QStringLiteral("自动化「%1」的定时设置无法读取，已跳过: ").arg(item.name) + QString::fromUtf8(e.what()));
      continue;
    }
    if (!schedule) continue;
    // Adoption comes before the read; otherwise an old mark would go unseen and the automation
    // would look new.
    const QString key = adopted(&WorkflowScheduler::lastRunKey, item.id);
    const int lead = WorkflowEngine::usesAi(*item.workflowDefinition) ? kLeadSeconds : 0;
    const std::optional<qint64> stored = deps_.prefs->getInt(key);
    std::optional<QDateTime> lastServed;
    if (stored) lastServed = QDateTime::fromMSecsSinceEpoch(*stored).toTimeZone(at.timeZone());
    const ScheduleDecision decision = decideRun(*schedule, lastServed, at, lead);
    if (decision.kind == ScheduleDecision::Kind::firstSight) {
      deps_.prefs->setInt(key, decision.moment.toMSecsSinceEpoch());
      continue;
    }
    if (decision.kind != ScheduleDecision::Kind::due) continue;
    const qint64 occurrence = decision.moment.toMSecsSinceEpoch();
    const int failed = failedAttempts(item.id, occurrence);
    // After three failures the decision stays due on later passes but is skipped here, until the
    // next occurrence brings a fresh count.
    if (failed >= kAttemptsPerOccurrence) continue;
    // Marked before the await, so the occurrence reads as served while it runs. The pass time is
    // enough even for an early run: decideRun compares with the occurrence less the lead, and
    // 07:55 meets 08:00 less 300 seconds.
    deps_.prefs->setInt(key, at.toMSecsSinceEpoch());
    log(QStringLiteral("执行到点的自动化：") + item.name + (decision.early ? QStringLiteral("（提前准备）") : QString()));
    const QString label = decision.early ? QStringLiteral("按时触发（%1，提前 %2 分钟准备）").arg(schedule->describe()).arg(lead / 60)
                                         : QStringLiteral("按时触发（%1）").arg(schedule->describe());
    Json extras = Json::object();
    if (decision.early) extras["deliverAt"] = occurrence;
    bool served = false;
    try {
      auto run = runOne(item, label, extras);
      served = co_await std::move(run);
    } catch (...) {
      // served stays false after an exception, so a throw counts as a failed try and the loop goes
      // on.
      log(QStringLiteral("补跑定时自动化失败: ") + base::describeException(std::current_exception(), QStringLiteral("未知错误")));
    }
    if (!served) {
      // Not run for this occurrence: the next pass tries again, a few times at most.
      setFailedAttempts(item.id, occurrence, failed + 1);
      // Puts the old mark back, which makes the occurrence due again in the next pass.
      if (stored) deps_.prefs->setInt(key, *stored);
    } else {
      setFailedAttempts(item.id, occurrence, 0);
    }
  }
  auto forgetting = forgettingPass(at);
  co_await std::move(forgetting);
}

base::Task<> WorkflowScheduler::forgettingPass(QDateTime at) {
  const QString day = dayKey(at.date());
  std::vector<extensions::ExtensionItem> items = deps_.enabledAutomations ? deps_.enabledAutomations()
                                                                          : std::vector<extensions::ExtensionItem>{};
  for (const extensions::ExtensionItem& item : items) {
    if (!item.workflowDefinition) continue;
    const auto node = WorkflowSchedule::triggerNodeOf(*item.workflowDefinition);
    if (!node || node->type != QStringLiteral("trigger_forgetting_alert")) continue;
    const QString key = adopted(&WorkflowScheduler::forgettingKey, item.id);
    if (deps_.prefs->getString(key).value_or(QString()) == day) continue;
    // Set before the check, so the day is used up also when no card is at risk or the run fails.
    deps_.prefs->setString(key, day);
    const double threshold = node->params.contains("threshold") && node->params["threshold"].is_number()
                                 ? node->params["threshold"].get<double>()
                                 : 0.4;
    try {
      auto risky = deps_.engine->forgettingRiskCards(threshold);
      auto cards = co_await std::move(risky);
      if (cards.empty()) continue;
      log(QStringLiteral("遗忘高危触发自动化：%1（%2 张）").arg(item.name).arg(cards.size()));
      // Rounding keeps the label right: 0.29 times 100 falls just below 29 in binary, and a plain
      // cast would print 28.
      auto run = runOne(item,
                        QStringLiteral("遗忘高危触发（%1 张低于 %2%）").arg(cards.size()).arg(qint64(std::round(threshold * 100.0))),
                        Json::object());
      co_await std::move(run);
    } catch (...) {
      log(QStringLiteral("遗忘高危检查失败: ") + base::describeException(std::current_exception(), QStringLiteral("未知错误")));
    }
  }
}

base::Task<> WorkflowScheduler::runMistakeTriggered() {
  if (!started_ || !deps_.engine || !deps_.prefs) co_return;
  const QDateTime at = now();
  std::vector<extensions::ExtensionItem> items = deps_.enabledAutomations ? deps_.enabledAutomations()
                                                                          : std::vector<extensions::ExtensionItem>{};
  for (const extensions::ExtensionItem& item : items) {
    if (!item.workflowDefinition) continue;
    const auto node = WorkflowSchedule::triggerNodeOf(*item.workflowDefinition);
    if (!node || node->type != QStringLiteral("trigger_mistake_event")) continue;
    const QString key = adopted(&WorkflowScheduler::mistakeKey, item.id);
    const auto last = deps_.prefs->getInt(key);
    // For an automation that ran at 10:00, a pass at 10:20 is skipped and not kept for later; one
    // at 10:30 runs.
    if (last && at.toMSecsSinceEpoch() - *last < kMistakeGapMs) continue;
    // The gap counts from the start of the try, and a failed run uses it up too.
    deps_.prefs->setInt(key, at.toMSecsSinceEpoch());
    log(QStringLiteral("错题触发自动化：") + item.name);
    try {
      auto run = runOne(item, QStringLiteral("做错题后触发"), Json::object());
      co_await std::move(run);
    } catch (...) {
      log(QStringLiteral("错题触发失败: ") + base::describeException(std::current_exception(), QStringLiteral("未知错误")));
    }
  }
}

}  // namespace hz::automation
