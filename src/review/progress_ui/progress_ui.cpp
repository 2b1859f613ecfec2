/*
 * Connects the study progress services to a window: it registers the archives page, the command
 * that opens it and the presenter for celebrations. The page never sees the services themselves;
 * it gets a set of callbacks that capture them. Celebrations are set up for the primary window
 * only, and two things hold them back: the host callback answers null until the first frame has
 * run, and a hold is installed in the first-frame hook. The hook then resumes the queue, since
 * events queued earlier found no host.
 */
#include "review/progress_ui/progress_ui.h"

#include "base/log.h"
#include "engine/command_registry.h"
#include "engine/engine.h"
#include "engine/ui/window_ui.h"
#include "notes/core/storage_service.h"
#include "review/progress/progress_area.h"
#include "review/progress/study_activity_tracker.h"
#include "review/progress/study_archives_service.h"
#include "review/progress/study_celebration_queue.h"
#include "review/progress_ui/study_archives_page.h"
#include "review/progress_ui/study_celebrations.h"
#include "review/progress_ui/typing_watch.h"
#include "seams/core/card_review_plan_seam.h"
#include "seams/core/first_frame_hooks.h"
#include "seams/core/home_frame.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include <set>

namespace hz::review {

namespace {

// Both sources are optional. A missing one leaves its counts at their initial values and does not
// fail the scan; only the storage part suspends.
base::Task<ui::PageAssetCounts> scanAssets(engine::Engine* e) {
  ui::PageAssetCounts counts;
  if (auto* store = e->find<notes::StorageService>()) {
    base::Task<MapAssetCounts> counting = countMapAssets(*store);
    const MapAssetCounts maps = co_await std::move(counting);
    counts.mindMaps = maps.mindMaps;
    counts.subjects = maps.subjects;
  }
  if (auto* cards = e->find<seams::CardReviewPlanSeam>()) {
    counts.flashcards = cards->totalCardCount();
    counts.todayQueue = cards->todayQueueCount();
  }
  co_return counts;
}

}  // namespace

void registerProgressUi(engine::Engine& engine, engine::ui::WindowUi& ui) {
  ui.registerPage(kStudyArchivesPage, [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json&) -> std::unique_ptr<QWidget> {
    // Checked before the get() calls below, so a window without the archives service gets no page.
    if (!e.services().isProvided<StudyArchivesService>()) return nullptr;
    StudyArchivesService* archives = &e.get<StudyArchivesService>();
    StudyActivityTracker* tracker = &e.get<StudyActivityTracker>();
    engine::Engine* owner = &e;
    ui::StudyArchivesPage::Deps d;
    d.loadLocal = [archives] { return archives->loadFromLocal(); };
    d.sync = [archives] { return archives->syncArchive(); };
    d.refreshAndReport = [tracker]() -> base::Task<> {
      // The report starts only after the asset refresh has completed. An exception from the
      // refresh leaves this coroutine before report() is called.
      base::Task<> counting = tracker->refreshAssets();
      co_await std::move(counting);
      base::Task<> reporting = tracker->report();
      co_await std::move(reporting);
    };
    d.scanAssets = [owner] { return scanAssets(owner); };
    d.updateGoal = [tracker](int minutes) { return tracker->setDailyGoal(minutes); };
    d.followArchive = [tracker](QObject* context, std::function<void(const StudyArchiveData&)> changed) {
      // `context` is the receiver, so Qt drops the connection when that object is destroyed and
      // `changed` is not called for a page that is gone.
      QObject::connect(tracker, &StudyActivityTracker::archiveChanged, context, [tracker, changed] {
        // The signal carries no archive here; it is read from the tracker at that moment, and a
        // tracker without one is skipped.
        if (tracker->archive()) changed(*tracker->archive());
      });
    };
    d.followReply = [tracker](QObject* context, std::function<void()> changed) {
      QObject::connect(tracker, &StudyActivityTracker::serverReplyChanged, context, [changed] { changed(); });
    };
    d.now = [archives] { return archives->now(); };
    d.success = [ui = &w](const QString& text) { ui->showToast(text, kit::ToastKind::Success); };
    d.copyText = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
    return std::make_unique<ui::StudyArchivesPage>(std::move(d));
  });

  if (engine.services().isProvided<engine::CommandRegistry>()) {
    engine::Engine* e = &engine;
    engine::Command open;
    open.id = kOpenStudyArchivesCommand;
    open.label = QStringLiteral("学习档案");
    open.run = [e] {
      // Looked up at each run and not at registration, because the current home frame can change
      // or be absent; without one the command only writes a log line.
      auto* frames = e->find<seams::HomeFrameRef>();
      if (seams::HomeFrame* home = frames ? frames->current() : nullptr)
        home->pushOnTab(seams::tabs::kPersonal, kStudyArchivesPage, base::Json::object());
      else base::logLine(QStringLiteral("[StudyArchives] 学习档案: no home frame in this window"));
    };
    engine.get<engine::CommandRegistry>().add(engine::CommandRegistry::kWindowScope, std::move(open));
  }

  // Celebrations show over the primary window's root, once it exists (not with
  // HZ_STUDY_CELEBRATIONS=off: the events then stay queued).
  const bool celebrate = qEnvironmentVariable("HZ_STUDY_CELEBRATIONS") != QLatin1String("off");
  if (engine.isPrimary() && celebrate && engine.services().isProvided<StudyCelebrationQueue>()) {
    engine::ui::WindowUi* w = &ui;
    // May be null. The host callback then offers the root widget at once instead of waiting for
    // hasRun().
    seams::FirstFrameHooks* hooks = engine.find<seams::FirstFrameHooks>();
    // Not over the splash or the login page: they wait for the home frame's first frame.
    engine.get<StudyCelebrationQueue>().setPresenter(
        [w](StudyEvent event) { return ui::showCelebration(w->rootWidget(), std::move(event)); },
        [w, hooks]() -> QObject* { return !hooks || hooks->hasRun() ? w->rootWidget() : nullptr; });
    if (hooks) {
      engine::Engine* e = &engine;
      hooks->add([e, w] {
        QWidget* root = w->rootWidget();
        // windowHandle() is null until the native window exists, so each link is tested before the
        // tracker gets it.
        if (root && root->window() && root->window()->windowHandle())
          e->get<StudyActivityTracker>().watchWindow(root->window()->windowHandle());
        // An overlay that opened under the student's fingers would swallow what they type, and
        // one over another takes the click meant for it: celebrations wait for both to end.
        auto& queue = e->get<StudyCelebrationQueue>();
        ui::holdCelebrationsWhileBusy(queue, root);
        // Resumed after the hold is in place; the other way round, the first waiting event could
        // open while the student is typing.
        queue.resume();
      });
    }
  }
}

}  // namespace hz::review
