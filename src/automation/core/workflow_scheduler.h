#pragma once

#include "automation/core/workflow_engine.h"
#include "automation/core/workflow_schedule.h"
#include "base/async_scope.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace hz::platform { class PreferenceStore; }

namespace hz::automation {

// Runs a window's enabled automations by themselves while the program runs: on time (one
// catch-up run for all missed times), after wrong answers, and once a day when cards are at
// risk. Runs go through the engine without a study page; their tasks wait in the run record.
class WorkflowScheduler : public QObject {
  Q_OBJECT
 public:
  struct Deps {
    WorkflowEngine* engine = nullptr;
    platform::PreferenceStore* prefs = nullptr;
    // The enabled automation items of the account.
    std::function<std::vector<extensions::ExtensionItem>()> enabledAutomations;
    std::function<QDateTime()> now;
    // The account whose automations these are ("guest" when nobody is signed in): official
    // automations have the same ids in every account, so each account keeps its own marks.
    QString account = QStringLiteral("guest");
  };
  static constexpr int kLeadSeconds = 300;
  static constexpr int kMistakeDebounceMs = 90000;
  static constexpr qint64 kMistakeGapMs = 1800000;
  // How often a failing run is tried again for the same occurrence.
  static constexpr int kAttemptsPerOccurrence = 3;

  explicit WorkflowScheduler(Deps deps, QObject* parent = nullptr);
  ~WorkflowScheduler() override;

  // Starts the 60-second passes and the first pass; later calls do nothing.
  void start();
  bool isStarted() const { return started_; }
  // One pass over timed and forgetting-risk automations; a pass already running makes this
  // one do nothing.
  base::Task<> runDue();
  base::Task<> runMistakeTriggered();
  // A wrong answer was stored: the mistake pass comes 90 seconds after the last one.
  void noteWrongAnswer();

  // The marks of one account's automation. The unscoped key (`scoped` with an empty
  // account) is where they were kept before accounts had their own.
  static QString lastRunKey(const QString& account, const QString& id) { return scoped(QStringLiteral("wf_schedule_last_run_"), account, id); }
  static QString mistakeKey(const QString& account, const QString& id) { return scoped(QStringLiteral("wf_mistake_last_run_"), account, id); }
  static QString forgettingKey(const QString& account, const QString& id) { return scoped(QStringLiteral("wf_forgetting_checked_"), account, id); }
  // {"occurrence": ms since the epoch, "failed": count}: the failed tries of the occurrence
  // being served, kept so that a restart does not start the tries over.
  static QString attemptsKey(const QString& account, const QString& id) { return scoped(QStringLiteral("wf_schedule_attempts_"), account, id); }
  static QString scoped(const QString& prefix, const QString& account, const QString& id) {
    if (account.isEmpty()) return prefix + id;
    return prefix + account + QLatin1Char('_') + id;
  }

 Q_SIGNALS:
  void passFinished();

 private:
  base::Task<> forgettingPass(QDateTime now);
  // True when the run started and succeeded.
  base::Task<bool> runOne(extensions::ExtensionItem item, QString label, Json extras);
  QDateTime now() const;
  // The account's key of `unscoped(id)`, taking over a value left under the unscoped key.
  QString adopted(QString (*key)(const QString&, const QString&), const QString& id);
  int failedAttempts(const QString& id, qint64 occurrence) const;
  void setFailedAttempts(const QString& id, qint64 occurrence, int failed);

  Deps deps_;
  bool started_ = false;
  bool inPass_ = false;
  QTimer tick_;
  QTimer mistakeDebounce_;
  base::AsyncScope work_;
};

}  // namespace hz::automation
