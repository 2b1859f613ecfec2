/*
 * Keeps an open note page in step with the cloud copy of its note through two coroutine flows
 * spawned on work_. The status flow compares the stored record with the text last saved or opened
 * and tells the save session whether that text is synced. The version flow passes from the stored
 * record to the cloud index and then to the cloud content, and stops at the first step that
 * settles the outcome. Both flows test the shared alive_ flag after a wait, because the page can
 * close while a request is under way. The key in openKey_ marks the note as open in the store from
 * start() until destruction and moves along with a rename.
 */
#include "notes/core/note_version_watch.h"

#include "base/describe_exception.h"
#include "base/json.h"
#include "base/log.h"
#include "editing/core/editor_save_session.h"
#include "notes/core/cloud_storage_service.h"
#include "notes/core/note_alias_service.h"
#include "notes/core/storage_service.h"
#include "notes/core/sync_service.h"
#include "notes/core/sync_status_service.h"

#include <exception>

namespace hz::notes {

namespace {

const QString kWatchDefaultChapter = QStringLiteral("默认章节");

// A record's map as text: usually text already, another JSON value printed compactly.
QString watchedMapText(const base::Json& record) {
  // Empty text is the one answer for "no map": a record that is not an object, a missing field and
  // a null field all end up here.
  if (!record.is_object()) return {};
  const auto it = record.find("ravel");
  if (it == record.end() || it->is_null()) return {};
  if (it->is_string()) return base::toQt(it->get<std::string>());
  return base::dumpJsonText(*it);
}

// Only a JSON number equal to 1 counts. A missing field, or the text "1", reads as not pending.
bool isUploadPending(const base::Json& record) {
  const auto it = record.find("sync_status");
  return it != record.end() && it->is_number() && it->get<double>() == 1;
}

// Both spellings of the default place fold into the empty key, so an index entry under "默认章节"
// matches a note whose chapter is "", while a chapter "A" still matches only "A".
QString watchChapterKey(const QString& chapter) { return chapter == kWatchDefaultChapter ? QString() : chapter; }

}  // namespace

NoteVersionWatch::NoteVersionWatch(editing::DocumentWatchParams params, editing::DocumentWatchHost host,
                                   editing::EditorSaveSession& save, NoteWatchServices services, QObject* parent)
    : QObject(parent), params_(std::move(params)), host_(std::move(host)), save_(save), services_(services) {
  if (services_.status)
    connections_ << connect(services_.status, &SyncStatusService::lastEventChanged, this,
                            [this](const SyncEvent& e) { onSyncEvent(e); });
  // A save changes the text that the stored record has to equal, so the cloud state is worked out
  // again after it.
  connections_ << connect(&save_, &editing::EditorSaveSession::saved, this,
                            [this] { work_.spawn(restoreCloudSaveStatus()); });
}

// Suspended coroutines hold their own reference to the flag, so they can still read it after this
// object is gone. It is cleared first, before anything they might use is torn down.
NoteVersionWatch::~NoteVersionWatch() {
  *alive_ = false;
  // QObject would drop these connections itself, but only after the members used by the lambdas
  // have been destroyed.
  for (const auto& c : connections_) disconnect(c);
  if (openKey_ && services_.store) services_.store->unmarkOpenInEditor(*openKey_);
}

void NoteVersionWatch::toast(const QString& text, kit::ToastKind kind) const {
  if (host_.toast) host_.toast(text, kind);
}

void NoteVersionWatch::opened() { work_.spawn(restoreCloudSaveStatus()); }

void NoteVersionWatch::start() {
  // A set openKey_ means the watch already runs, so a second start() neither marks the note twice
  // nor doubles the connections below.
  if (openKey_ || !services_.store || !isNote() || params_.isNewGeneratedPreview) return;
  const QString key = services_.store->generateKey(book(), chapter(), nodeTitle());
  openKey_ = key;
  services_.store->markOpenInEditor(key);
  // The handler compares with openKey_ as it is when the signal arrives, not with the local key,
  // so it keeps working after moveTo().
  connections_ << connect(services_.store, &StorageService::remoteUpdates, this, [this](const QString& k) {
    // The lambda captures nothing and takes the object as a parameter, which is copied into the
    // coroutine frame. Captures would die with the temporary lambda at the first suspension.
    if (openKey_ && k == *openKey_) work_.spawn([](NoteVersionWatch* self) -> base::Task<> {
      co_await self->checkCloudVersion(true);
    }(this));
  });
  connections_ << connect(services_.store, &StorageService::syncStatusUpdates, this, [this](const QString& k) {
    if (isOwnCloudStatusKey(k)) work_.spawn(restoreCloudSaveStatus());
  });
  work_.spawn([](NoteVersionWatch* self) -> base::Task<> { co_await self->checkCloudVersion(false); }(this));
}

void NoteVersionWatch::moveTo(const QString& bookTitle, const QString& chapterTitle, const QString& nodeTitle) {
  params_.bookTitle = bookTitle;
  params_.chapterTitle = chapterTitle;
  params_.nodeTitle = nodeTitle;
  // Before start() only the names change; start() then builds its key from the new ones.
  if (!openKey_ || !services_.store) return;
  // Pulls announce the note under its new name instead of writing over the open page.
  services_.store->unmarkOpenInEditor(*openKey_);
  openKey_ = services_.store->generateKey(bookTitle, chapterTitle, nodeTitle);
  services_.store->markOpenInEditor(*openKey_);
}

// The node title comes first and the app bar title follows if it is neither blank nor the same.
// With node "A" and bar " B " the list is "A", "B"; with bar "A" it is just "A".
QStringList NoteVersionWatch::cloudStatusTitles() const {
  QStringList titles{nodeTitle()};
  const QString bar = host_.appBarTitle ? host_.appBarTitle().trimmed() : QString();
  if (!bar.isEmpty() && bar != titles.first()) titles << bar;
  return titles;
}

bool NoteVersionWatch::isOwnCloudStatusKey(const QString& key) const {
  if (!isNote() || !services_.store) return false;
  for (const QString& t : cloudStatusTitles())
    if (services_.store->generateKey(book(), chapter(), t) == key) return true;
  return false;
}

void NoteVersionWatch::onSyncEvent(const SyncEvent& event) {
  // Events are dropped once the current scope is no longer the one the page belongs to. Without a
  // currentScope callback this test is skipped.
  if (host_.currentScope && host_.currentScope() != params_.backupScope) return;
  if (!isNote() || event.bookTitle != book()) return;
  const QString bar = host_.appBarTitle ? host_.appBarTitle() : QString();
  if (event.nodeTitle != nodeTitle() && event.nodeTitle != bar) return;
  switch (event.type) {
    case SyncEventType::syncing: save_.setSyncState(editing::EditorSaveSession::SyncState::Syncing); break;
    case SyncEventType::failed: save_.setSyncState(editing::EditorSaveSession::SyncState::Failed); break;
    case SyncEventType::success: save_.setSyncState(editing::EditorSaveSession::SyncState::Succeeded); break;
  }
}

base::Task<> NoteVersionWatch::restoreCloudSaveStatus() {
  // After a save in this session the opened text is outdated, so the last saved text is the one to
  // look for.
  const QString content = save_.hasSavedThisSession() ? save_.lastSavedContent() : params_.openedContent;
  if (!isNote() || content.isEmpty() || !services_.store) co_return;
  const int revision = save_.editRevision();
  // Numbers the requests so that only the newest may report. If request 4 is waiting when a save
  // starts request 5, request 4 resumes, sees 5 and leaves without touching the chip.
  const int request = ++statusRequestId_;
  const std::shared_ptr<bool> alive = alive_;
  bool synced = false;
  try {
    for (const QString& title : cloudStatusTitles()) {
      const auto record = co_await services_.store->loadContent(book(), chapter(), title);
      if (!*alive) co_return;
      // The first title whose stored map equals the text decides, and its sync_status must be the
      // number 0 to count as synced. If no title matches, the answer stays false.
      if (record && watchedMapText(*record) == content) {
        const auto it = record->find("sync_status");
        synced = it != record->end() && it->is_number() && it->get<double>() == 0;
        break;
      }
    }
  } catch (...) {
    base::logLine(params_.kind.editorTag() + QStringLiteral("读取云端同步状态失败: ") + base::describeException(std::current_exception(), QStringLiteral("未知错误")));
    co_return;
  }
  // Anything that changed meanwhile makes this answer stale.
  if (!shown() || request != statusRequestId_ || save_.editRevision() != revision || save_.isSaving()) co_return;
  if (host_.currentScope && host_.currentScope() != params_.backupScope) co_return;
  if (host_.hasUnsavedChanges && host_.hasUnsavedChanges()) co_return;
  save_.setCloudSynced(synced);
}

base::Task<CloudCheckOutcome> NoteVersionWatch::checkCloudVersion(bool fromRemoteNotice) {
  // Checks never overlap: a call made during a running check gets NotRunning at once.
  if (checkRunning_ || !openKey_) co_return CloudCheckOutcome::NotRunning;
  checkRunning_ = true;
  const std::shared_ptr<bool> alive = alive_;
  // Stays at Failed if runCheck throws, because the assignment below is then never reached.
  CloudCheckOutcome outcome = CloudCheckOutcome::Failed;
  try {
    outcome = co_await runCheck(fromRemoteNotice);
  } catch (...) {
    if (*alive)
      base::logLine(params_.kind.editorTag() + QStringLiteral("核对云端版本失败（不影响编辑）: ") + base::describeException(std::current_exception(), QStringLiteral("未知错误")));
  }
  // A destroyed watch must not write members or emit. A page that is merely hidden still resets
  // the flag and emits checkFinished with NotRunning.
  if (!*alive) co_return CloudCheckOutcome::NotRunning;
  checkRunning_ = false;
  Q_EMIT checkFinished(outcome);
  co_return outcome;
}

base::Task<CloudCheckOutcome> NoteVersionWatch::runCheck(bool fromRemoteNotice) {
  const std::shared_ptr<bool> alive = alive_;
  // The flag is tested before shown(), since shown() reads host_, a member of an object that may
  // no longer exist.
  const auto gone = [this, alive] { return !*alive || !shown(); };
  const auto record = co_await services_.store->loadContent(book(), chapter(), nodeTitle(), true);
  if (gone()) co_return CloudCheckOutcome::NotRunning;
  if (!record) co_return CloudCheckOutcome::NoRecord;
  // The page shows another version than the stored one: nothing of its own to refresh.
  if (!fromRemoteNotice && watchedMapText(*record) != params_.openedContent) co_return CloudCheckOutcome::StaleCopy;
  if (isUploadPending(*record)) co_return CloudCheckOutcome::LocalPending;
  if (!services_.cloud) co_return CloudCheckOutcome::NoIndex;

  const auto index = co_await services_.cloud->loadIndex(kIndexLimitMs);
  if (gone()) co_return CloudCheckOutcome::NotRunning;
  if (!index) co_return CloudCheckOutcome::NoIndex;
  // Points into index, which lives in this coroutine's frame, so the entry stays valid across the
  // later waits.
  const CloudContentIndexEntry* entry = nullptr;
  for (const auto& e : *index) {
    if (e.isDeleted || e.bookTitle != book() || e.nodeTitle != nodeTitle()) continue;
    if (watchChapterKey(e.chapterTitle) != watchChapterKey(chapter())) continue;
    entry = &e;
    break;
  }
  if (!entry || !entry->etag || entry->etag->isEmpty()) co_return CloudCheckOutcome::NoEntry;
  const QString localEtag = base::jsonString(*record, "cloud_etag");
  // Letter case is ignored: "AB12" and "ab12" are one version, and no content is fetched for it.
  if (entry->etag->compare(localEtag, Qt::CaseInsensitive) == 0) co_return CloudCheckOutcome::SameVersion;
  const QString indexEtag = *entry->etag;
  // Read from where the index has it ("默认章节" and no chapter are one place).
  const QString cloudChapter = entry->chapterTitle;

  const auto cloud = co_await services_.cloud->loadContentWithEtag(book(), cloudChapter, nodeTitle(), kContentLimitMs);
  if (gone()) co_return CloudCheckOutcome::NotRunning;
  if (!cloud || !cloud->content.is_object() || cloud->content.empty()) co_return CloudCheckOutcome::NoContent;
  const QString map = watchedMapText(cloud->content);
  if (map.trimmed().isEmpty()) co_return CloudCheckOutcome::NoContent;

  // Decided only now, so edits made during the requests count.
  bool pending = (host_.hasUnsavedChanges && host_.hasUnsavedChanges()) || (host_.isEditingText && host_.isEditingText());
  // The first record was read before two cloud requests, so it is read again in case a save has
  // queued an upload since. An edit found in the editor already settles the matter and spares this
  // read.
  if (!pending) {
    const auto again = co_await services_.store->loadContent(book(), chapter(), nodeTitle(), true);
    if (gone()) co_return CloudCheckOutcome::NotRunning;
    pending = again && isUploadPending(*again);
  }
  if (pending) {
    toast(QStringLiteral("另一台设备更新了这份") + params_.kind.noun +
              QStringLiteral("。你这边的改动会照常保存，那边的版本会另存一份，不会丢"),
          kit::ToastKind::Normal);
    co_return CloudCheckOutcome::KeptBoth;
  }
  // The store takes the cloud version before the editor does. If this step throws, the page keeps
  // its text and the check ends as Failed. The index's etag stands in when the content came
  // without one.
  co_await services_.sync->applyCloudVersion(book(), chapter(), nodeTitle(), cloud->content,
                                              cloud->etag.value_or(indexEtag), true);
  if (gone()) co_return CloudCheckOutcome::NotRunning;
  host_.loadStoredVersion(map);
  toast(QStringLiteral("已载入另一台设备上的最新版本"), kit::ToastKind::Success);
  co_return CloudCheckOutcome::Reloaded;
}

}  // namespace hz::notes
