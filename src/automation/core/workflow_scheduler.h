#pragma once

#include "automation/core/workflow_engine.h"
#include "automation/core/workflow_schedule.h"
#include "base/async_scope.h"

#include <QHash>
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

  static QString lastRunKey(const QString& id) { return QStringLiteral("wf_schedule_last_run_") + id; }
  static QString mistakeKey(const QString& id) { return QStringLiteral("wf_mistake_last_run_") + id; }
  static QString forgettingKey(const QString& id) { return QStringLiteral("wf_forgetting_checked_") + id; }

 Q_SIGNALS:
  void passFinished();

 private:
  base::Task<> forgettingPass(QDateTime now);
  // True when the run started and succeeded.
  base::Task<bool> runOne(extensions::ExtensionItem item, QString label, Json extras);
  QDateTime now() const;

  Deps deps_;
  bool started_ = false;
  bool inPass_ = false;
  QTimer tick_;
  QTimer mistakeDebounce_;
  // Failed attempts of the occurrence a run was for, by automation id.
  QHash<QString, std::pair<qint64, int>> attempts_;
  base::AsyncScope work_;
};

}  // namespace hz::automation
