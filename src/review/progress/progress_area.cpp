/*
 * Hands the engine a factory for each progress service and fills the start-up slots that set them
 * going. The factories look up their dependencies when they run, not at registration, and pass
 * them on as small functions, so the services do not depend on the engine's wiring. Many of these
 * functions hold raw pointers to other services or to the engine, which must therefore outlive the
 * service that calls them.
 */
#include "review/progress/progress_area.h"

#include "accounts/core/account_scope.h"
#include "base/json.h"
#include "engine/engine.h"
#include "net/backend_client.h"
#include "net/client_info.h"
#include "notes/core/note_record.h"
#include "notes/core/storage_service.h"
#include "notify/core/in_app_top_notification.h"
#include "notify/core/notification_service.h"
#include "notify/core/push_registration_service.h"
#include "review/progress/app_review_service.h"
#include "review/progress/reward_notification_service.h"
#include "review/progress/study_activity_tracker.h"
#include "review/progress/study_archives_service.h"
#include "review/progress/study_celebration_queue.h"
#include "seams/core/card_review_plan_seam.h"
#include "seams/core/handwritten_notes_seam.h"
#include "seams/core/study_archive_seam.h"

#include <set>

namespace hz::review {

namespace {

// The copy of the archive in the signed-in user's account metadata.
class BackendArchiveCloud : public StudyArchiveCloud {
 public:
  explicit BackendArchiveCloud(net::BackendClient& client) : client_(client) {}
  bool hasSession() const override { return client_.currentSession().has_value(); }
  base::Task<base::Json> fetchArchiveValue() override {
    net::AuthUser user;
    try {
      // C++ does not allow co_await inside a catch handler, so the fallback there has to be the
      // synchronous currentUser().
      base::Task<net::AuthUser> asking = client_.getUser();
      user = co_await std::move(asking);
    } catch (...) {
      // Offline: the metadata as of the last sign-in or refresh.
      const auto held = client_.currentUser();
      // Rethrowing keeps "could not be read" apart from the null value returned below, which means
      // that the account holds no archive.
      if (!held) throw;
      user = *held;
    }
    auto it = user.userMetadata.find("study_archives");
    co_return it == user.userMetadata.end() ? base::Json() : *it;
  }
  base::Task<> pushArchiveValue(base::Json archive) override {
    net::UserAttributes change;
    change.data = base::Json{{"study_archives", std::move(archive)}};
    base::Task<net::AuthUser> updating = client_.updateUser(std::move(change));
    co_await std::move(updating);
  }

 private:
  net::BackendClient& client_;
};

// Each source is optional: when the engine has no such service, its counts keep their defaults.
// The engine pointer is used again after each wait, so the engine must outlive the task.
base::Task<StudyAssetCounts> countAssets(engine::Engine* e) {
  StudyAssetCounts counts;
  if (auto* store = e->find<notes::StorageService>()) {
    base::Task<MapAssetCounts> counting = countMapAssets(*store);
    const MapAssetCounts maps = co_await std::move(counting);
    counts.mindMaps = maps.mindMaps;
    counts.subjects = maps.subjects;
  }
  if (auto* cards = e->find<seams::CardReviewPlanSeam>()) counts.flashcards = cards->totalCardCount();
  if (auto* handwritten = e->find<seams::HandwrittenNotesSeam>()) {
    base::Task<std::optional<int>> counting = handwritten->cachedNoteCount();
    counts.handwrittenNotes = co_await std::move(counting);
  }
  co_return counts;
}

}  // namespace

// A map without a book counts as a map but adds no subject: two maps in "Biology" and one without
// a book give 3 maps and 1 subject. Book names are compared exactly, so a difference in case makes
// two subjects. An error while loading reaches the caller.
base::Task<MapAssetCounts> countMapAssets(notes::StorageService& store) {
  base::Task<std::vector<base::Json>> loading = store.loadAllValidNotes();
  const std::vector<base::Json> notes = co_await std::move(loading);
  MapAssetCounts counts;
  std::set<QString> subjects;
  for (const base::Json& n : notes) {
    const QString book = n.is_object() && n.contains("bookTitle") ? base::jsonValueText(n["bookTitle"]) : QString();
    if (!notes::isMindMapNote(book, n)) continue;
    ++counts.mindMaps;
    if (!book.isEmpty()) subjects.insert(book);
  }
  counts.subjects = static_cast<int>(subjects.size());
  co_return counts;
}

void registerProgressCore(engine::Engine& engine) {
  auto& services = engine.services();
  services.provide<BackendArchiveCloud>([](engine::Engine& e) { return std::make_unique<BackendArchiveCloud>(e.get<net::BackendClient>()); });
  services.provide<StudyArchivesService>([](engine::Engine& e) {
    accounts::AccountScopedDb* scoped = &e.get<accounts::AccountScopedDb>();
    // The scope is passed as a function, not a value, so the service sees the account current at
    // each call, even after a switch.
    auto service = std::make_unique<StudyArchivesService>(e.preferences(), [scoped] { return scoped->currentScope(); },
                                                          &e.get<BackendArchiveCloud>());
    engine::Engine* owner = &e;
    // The engine runs the push task, so the service can start one without waiting for it.
    service->spawnPush = [owner](base::Task<> t) { owner->spawn(std::move(t)); };
    return service;
  });
  services.provideAs<seams::StudyArchiveSeam, StudyArchivesService>();
  services.provide<StudyCelebrationQueue>([](engine::Engine&) { return std::make_unique<StudyCelebrationQueue>(); });
  services.provide<StudyActivityTracker>([](engine::Engine& e) {
    net::BackendClient* client = &e.get<net::BackendClient>();
    net::ApiAuth* auth = &e.get<net::ApiAuth>();
    StudyCelebrationQueue* queue = &e.get<StudyCelebrationQueue>();
    engine::Engine* owner = &e;
    StudyActivityTracker::Deps d;
    d.transport = &e.get<net::HttpTransport>();
    // The address and the headers are functions too, so each call gets the current values instead
    // of those at construction.
    d.baseUrl = [client] { return client->config().baseUrl; };
    d.headers = [auth] { return auth->jsonHeaders(); };
    d.countAssets = [owner] { return countAssets(owner); };
    d.celebrate = [queue](const StudyEvents& events) { queue->enqueue(events); };
    d.forgetCelebrations = [queue] { queue->clear(); };
    auto tracker = std::make_unique<StudyActivityTracker>(e.get<StudyArchivesService>(), std::move(d));
    // The tracker is also the context object, so Qt drops both connections when it is destroyed
    // and the raw pointer in the lambdas is not used after that.
    QObject::connect(client, &net::BackendClient::authStateChanged, tracker.get(),
                     [t = tracker.get()](const net::AuthChange&) { t->accountChanged(); });
    QObject::connect(&e, &engine::Engine::lifecycleChanged, tracker.get(),
                     [t = tracker.get()](engine::AppLifecycleState s) { t->onLifecycle(s); });
    return tracker;
  });
  services.provide<RewardNotificationService>([](engine::Engine& e) {
    net::BackendClient* client = &e.get<net::BackendClient>();
    net::ApiAuth* auth = &e.get<net::ApiAuth>();
    notify::InAppTopNotificationManager* top = &e.get<notify::InAppTopNotificationManager>();
    notify::NotificationService* notices = &e.get<notify::NotificationService>();
    // Push is the one optional dependency here. Without it deliveredBroadcasts stays empty, which
    // checkUnreadNotifications tests for, and no broadcast handler is set.
    notify::PushRegistrationService* push = e.find<notify::PushRegistrationService>();
    engine::Engine* owner = &e;
    RewardNotificationService::Deps d;
    d.transport = &e.get<net::HttpTransport>();
    d.baseUrl = [client] { return client->config().baseUrl; };
    d.hasUser = [client] { return client->currentUser().has_value(); };
    d.headers = [auth] { return auth->jsonHeaders(); };
    if (push) d.deliveredBroadcasts = [push] { return push->deliveredBroadcastIds(); };
    d.banner = [top](RewardNotificationService::Icon icon, const QString& message, const QString& title) {
      // The banner manager is given no gift card icon: whatever is not Campaign is shown as
      // Celebration.
      top->show(icon == RewardNotificationService::Icon::Campaign ? notify::TopNoticeIcon::Campaign
                                                                  : notify::TopNoticeIcon::Celebration,
                message, title);
    };
    d.systemNotice = [notices, owner](const QString& message, const QString& title) {
      // The coroutine lambda captures nothing and takes its values as parameters, because
      // parameters are copied into the coroutine's frame. Captures would live in the temporary
      // lambda object, which is gone once the coroutine resumes after a wait, and message and
      // title are only references to the caller's strings.
      owner->spawn([](notify::NotificationService* n, QString m, QString t) -> base::Task<> {
        base::Task<bool> showing = n->showNotification(std::move(m), notify::NotificationCategory::System, std::move(t));
        co_await std::move(showing);
      }(notices, message, title));
    };
    d.onSignIn = [client](QObject* context, std::function<void()> changed) {
      client->onAuthStateChange(context, [changed = std::move(changed)](const net::AuthChange& c) {
        // Other events, such as a sign-out, do not lead to a check.
        if (c.event == net::AuthEvent::SignedIn || c.event == net::AuthEvent::InitialSession ||
            c.event == net::AuthEvent::TokenRefreshed)
          changed();
      });
    };
    auto service = std::make_unique<RewardNotificationService>(std::move(d));
    if (push) {
      // Moving the unique_ptr out on return leaves the object where it is, so the pointer stays
      // valid. Unlike the signal connections this handler has no context object, so it must not be
      // called once the service is gone.
      RewardNotificationService* s = service.get();
      push->broadcastHandler = [s](qint64 key, const QString& title, const QString& body) { s->showBroadcastNow(key, title, body); };
    }
    QObject::connect(&e, &engine::Engine::lifecycleChanged, service.get(),
                     [s = service.get()](engine::AppLifecycleState state) { s->onLifecycle(state); });
    return service;
  });
  services.provide<AppReviewService>(
      [](engine::Engine& e) { return std::make_unique<AppReviewService>(e.preferences(), makeDesktopRatingPrompt()); });

  // The co_return in these slots makes the lambda a coroutine, which its Task return type needs
  // here; the work itself runs without waiting.
  engine.startup().set(engine::StartupStep::RecordAppLaunch, [](engine::Engine& e) -> base::Task<> {
    e.get<AppReviewService>().recordAppLaunch();
    co_return;
  });
  engine.startup().set(engine::StartupStep::StudyActivityTracker, [](engine::Engine& e) -> base::Task<> {
    e.get<StudyActivityTracker>().start();
    co_return;
  });
  // Creating the service starts no polling; that begins with init().
  engine.startup().set(engine::StartupStep::RewardNotifications, [](engine::Engine& e) -> base::Task<> {
    e.get<RewardNotificationService>().init();
    co_return;
  });
}

}  // namespace hz::review
