/*
 * Opens, closes and reopens one window's automations for the account in use, and registers this
 * with the program. The accessors go through open(), which picks the account's files, then builds
 * the run store, the engine and the scheduler in that order and wires them to the AI, quiz and
 * notification services. Later parts hold raw pointers to earlier ones, so teardown runs
 * backwards. The backend's auth signal and the account switch hook both end in followAccount().
 * The wish for a running scheduler outlives a close.
 */
#include "automation/area/automation_area.h"

#include "accounts/core/account_hooks.h"
#include "accounts/core/account_scope.h"
#include "ai/core/ai_gateway.h"
#include "automation/core/custom_block.h"
#include "automation/core/workflow_engine.h"
#include "automation/core/workflow_run_store.h"
#include "automation/core/workflow_scheduler.h"
#include "base/log.h"
#include "engine/engine.h"
#include "engine/operation_registry.h"
#include "engine/startup_sequence.h"
#include "net/backend_client.h"
#include "extensions/core/extension_manager.h"
#include "extensions/core/official_catalogue.h"
#include "automation/core/official_automations.h"
#include "notify/core/notification_service.h"
#include "quiz/core/quiz_service.h"

#include <QDir>
#include <QElapsedTimer>
#include <QUrl>

#include <map>

namespace hz::automation {

namespace {

// The run file of an account is written by one store, shared by the account's windows: two
// stores over one file would each write their own list and drop the other's runs.
std::shared_ptr<WorkflowRunStore> sharedRunStore(const QString& path, std::function<QDateTime()> clock) {
  // The map holds weak pointers, so it keeps no store alive: when the last window using a path
  // lets go, the store dies and its entry is swept out on the next call. A window that joins a
  // live store also gets the clock its creator passed in.
  static std::map<QString, std::weak_ptr<WorkflowRunStore>> stores;
  std::erase_if(stores, [](const auto& entry) { return entry.second.expired(); });
  if (auto held = stores[path].lock()) return held;
  auto store = std::make_shared<WorkflowRunStore>(path, [clock] { return clock().toMSecsSinceEpoch(); });
  stores[path] = store;
  return store;
}

base::Task<QString> askAi(ai::MedicalAiParserService* gateway, QString prompt, std::optional<QString> system) {
  ai::AiCallOptions options;
  options.temperature = 0.5;
  auto call = gateway->callAi(std::move(prompt), std::move(system), options);
  QString reply = co_await std::move(call);
  co_return reply;
}

base::Task<std::vector<Json>> askQuestions(ai::MedicalAiParserService* gateway, QString content, int count,
                                           QString customPrompt, QString nodeTitle) {
  auto call = gateway->generateQuizQuestions(std::move(nodeTitle), std::move(content), count, std::move(customPrompt));
  std::vector<Json> questions = co_await std::move(call);
  co_return questions;
}

base::Task<NoticeOutcome> showNotice(notify::NotificationService* notices, QString title, QString body, QString payload) {
  if (!notices->isCategoryEnabled(notify::NotificationCategory::DailyReview)) co_return NoticeOutcome::offByChoice;
  auto show = notices->showNotification(std::move(body), notify::NotificationCategory::DailyReview, std::move(title),
                                        std::move(payload));
  const bool shown = co_await std::move(show);
  co_return shown ? NoticeOutcome::shown : NoticeOutcome::unavailable;
}

}  // namespace

// Given --automation-clock=2026-12-21T06:58:00 and a backend on this computer, a call 90 seconds
// after the start returns 06:59:30. The first argument with the flag decides: if it is refused,
// later ones are not looked at and the computer's time is used.
std::function<QDateTime()> automationClock(const QStringList& arguments, bool loopbackBackend) {
  static const QString kFlag = QStringLiteral("--automation-clock=");
  for (const QString& a : arguments) {
    if (!a.startsWith(kFlag)) continue;
    const QDateTime start = QDateTime::fromString(a.mid(kFlag.size()).trimmed(), Qt::ISODate);
    if (!loopbackBackend || !start.isValid()) {
      base::logLine(QStringLiteral("[Automation] clock argument ignored: ") +
                    (start.isValid() ? QStringLiteral("the backend is not on this computer") : QStringLiteral("not a date and time")));
      break;
    }
    base::logLine(QStringLiteral("[Automation] clock starts at ") + start.toString(Qt::ISODate));
    // The timer does not follow changes to the computer's clock, and it is shared so that copies
    // of the returned function, such as those held by the engine and the scheduler, agree on the
    // time.
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    return [start, since] { return start.addMSecs(since->elapsed()); };
  }
  return [] { return QDateTime::currentDateTime(); };
}

AutomationArea::AutomationArea(engine::Engine& engine) : window_(engine) {}

// The order matters: the scheduler holds a raw pointer to the engine, and the engine holds one to
// the run store, so each goes before what it points to.
AutomationArea::~AutomationArea() {
  customBlocks_.reset();
  scheduler_.reset();
  engine_.reset();
  runs_.reset();
}

void AutomationArea::open() {
  if (engine_) return;
  auto& scope = window_.get<accounts::AccountScopedDb>();
  scope_ = scope.currentScope();
  // A sign-in runs no switch hooks: opened before it (the scheduler starts on the sign-in
  // page), the area would keep the guest's runs and write the user's there.
  if (!authFollower_ && window_.services().isProvided<net::BackendClient>()) {
    // The area is no QObject, so this empty one serves as the connection's context and cuts it
    // when the area dies. It is kept over account switches, hence the connection is made once.
    authFollower_ = std::make_unique<QObject>();
    QObject::connect(&window_.get<net::BackendClient>(), &net::BackendClient::authStateChanged, authFollower_.get(),
                     [this] { followAccount(); });
  }
  const QDir folder(scope.getSafeDatabasesPath());
  // The clock survives a close. Building it anew would set a clock given at launch back to its
  // starting time at an account switch.
  if (!clock_) {
    const net::BackendClient* backend = window_.find<net::BackendClient>();
    const bool loopback = backend && net::isLoopbackHost(QUrl(backend->config().baseUrl).host());
    clock_ = automationClock(window_.launch().arguments, loopback);
  }
  runs_ = sharedRunStore(folder.filePath(scope.fileNameFor(QStringLiteral("automation_runs.json"))), clock_);
  runs_->load();
  WorkflowServices s;
  s.operations = &window_.get<engine::OperationRegistry>();
  s.prefs = &window_.preferences();
  s.runs = runs_.get();
  s.now = clock_;
  ai::MedicalAiParserService* gateway = &window_.get<ai::MedicalAiParserService>();
  s.aiCaller = [gateway](QString prompt, std::optional<QString> system) {
    return askAi(gateway, std::move(prompt), std::move(system));
  };
  s.quizCaller = [gateway](QString content, int count, QString customPrompt, QString nodeTitle) {
    return askQuestions(gateway, std::move(content), count, std::move(customPrompt), std::move(nodeTitle));
  };
  notify::NotificationService* notices = &window_.get<notify::NotificationService>();
  s.notificationSender = [notices](QString title, QString body, QString payload) {
    return showNotice(notices, std::move(title), std::move(body), std::move(payload));
  };
  // Shared by the windows of one account, so two never run the same automation at once.
  s.lockDir = folder.filePath(scope.fileNameFor(QStringLiteral("automation_locks")));
  engine_ = std::make_unique<WorkflowEngine>(std::move(s));

  WorkflowScheduler::Deps d;
  d.engine = engine_.get();
  d.prefs = &window_.preferences();
  engine::Engine* window = &window_;
  d.enabledAutomations = [window] {
    std::vector<extensions::ExtensionItem> out;
    // The extension registry arrives with the extension centre; until then nothing is enabled.
    if (auto* registry = window->find<extensions::ExtensionManager>())
      for (extensions::ExtensionItem& item : registry->allInstalledAndCustom())
        if (item.category == extensions::ExtensionCategory::automation && registry->isEnabled(item.id))
          out.push_back(std::move(item));
    return out;
  };
  d.now = clock_;
  d.account = scope_;
  scheduler_ = std::make_unique<WorkflowScheduler>(d);
  WorkflowScheduler* scheduler = scheduler_.get();
  // The scheduler is the context object, so the connection goes with it and a reopened area does
  // not report a wrong answer to an old scheduler.
  QObject::connect(&window_.get<quiz::QuizService>(), &quiz::QuizService::wrongAnswer, scheduler,
                   [scheduler](const quiz::QuizRecord&) { scheduler->noteWrongAnswer(); });
  if (schedulerWanted_) scheduler_->start();
}

WorkflowRunStore& AutomationArea::runs() {
  open();
  return *runs_;
}

WorkflowEngine& AutomationArea::engine() {
  open();
  return *engine_;
}

QDateTime AutomationArea::now() {
  open();
  return clock_();
}

WorkflowScheduler& AutomationArea::scheduler() {
  open();
  return *scheduler_;
}

void AutomationArea::startScheduler() {
  // The flag is set first so that open() can restore the scheduler after a switch. When this call
  // is what opens the area, open() starts the scheduler and the next line does so again, so
  // start() has to accept a repeat.
  schedulerWanted_ = true;
  scheduler().start();
}

CustomBlockService& AutomationArea::customBlocks() {
  open();
  if (!customBlocks_) {
    customBlocks_ = std::make_unique<CustomBlockService>(window_.preferences());
    customBlocks_->init();
  }
  return *customBlocks_;
}

// References handed out by the accessors must not be kept past this call. The clock, the auth
// connection and schedulerWanted_ stay, ready for the next open().
void AutomationArea::closeForAccountSwitch() {
  customBlocks_.reset();
  scheduler_.reset();
  engine_.reset();
  runs_.reset();
}

void AutomationArea::followAccount() {
  // The signal can come without a change of account. An area already open for the right one is
  // left alone, so its runs go on.
  if (engine_ && window_.get<accounts::AccountScopedDb>().currentScope() == scope_) return;
  closeForAccountSwitch();
  if (schedulerWanted_) open();
}

void registerCore(engine::Engine& engine) {
  auto& services = engine.services();
  if (!services.isProvided<extensions::ExtensionManager>()) services.declareOptional<extensions::ExtensionManager>();
  services.provide<AutomationArea>([](engine::Engine& e) { return std::make_unique<AutomationArea>(e); });
  // The extension centre lists and refreshes the official automations from here.
  services.provide<extensions::OfficialAutomationSource>([](engine::Engine&) {
    auto source = std::make_unique<extensions::OfficialAutomationSource>();
    source->all = [] { return OfficialAutomations::all(); };
    return source;
  });
  engine.startup().set(engine::StartupStep::WorkflowSchedulerStart, [](engine::Engine& e) -> base::Task<> {
    // The scheduler starts before the cloud merge, so a slow merge does not hold it up, and a
    // failed one is logged without failing the startup step.
    e.get<AutomationArea>().startScheduler();
    // The user's own automations and skills follow the account between computers.
    if (auto* manager = e.find<extensions::ExtensionManager>()) {
      try {
        auto merging = manager->syncUserCustomWithCloud();
        co_await merging;
      } catch (const std::exception& error) {
        base::logLine(QStringLiteral("[WorkflowScheduler] 同步云端自动化失败: ") + QString::fromUtf8(error.what()));
      }
    }
  });
  engine::Engine* e = &engine;
  engine.get<accounts::AccountHooks>().addAccountSwitchHook([e]() -> base::Task<> {
    if (auto* area = e->find<AutomationArea>()) {
      // Closing first empties engine_, so followAccount() cannot take its early return. It reopens
      // at once if the scheduler was wanted; otherwise the next accessor does.
      area->closeForAccountSwitch();
      area->followAccount();
    }
    co_return;
  });

}

}  // namespace hz::automation
