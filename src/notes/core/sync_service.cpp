/*
 * Brings local notes and the backend into agreement, with pulls joined into one at a time and
 * pushes made one note after another. A pull compares the cloud index with local metadata,
 * downloads what differs and hands each version to applyCloudVersion; without an index it reads
 * the full listing instead. Pulls pass over notes marked pending, whose edits go up through the
 * store's upload queue. Timer ticks and network returns enter through quickPull, which holds the
 * gates, while fullSync pushes before it pulls. Callers learn the outcome from the pull counters,
 * the last error and the signals.
 */
#include "notes/core/sync_service.h"

#include "base/await.h"
#include "base/json.h"
#include "base/log.h"
#include "base/time.h"
#include "net/backend_client.h"
#include "net/network_connectivity_service.h"
#include "net/network_policy_service.h"
#include "notes/core/cloud_storage_service.h"
#include "notes/core/storage_service.h"
#include "notes/core/task_turns.h"
#include "platform/pref_keys.h"
#include "platform/preference_store.h"
#include "seams/core/flashcard_store_seam.h"
#include "seams/core/quiz_store_seam.h"
#include "seams/core/study_archive_seam.h"

#include <QElapsedTimer>
#include <QHash>

namespace hz::notes {

namespace {

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

QString path3(const QString& b, const QString& c, const QString& n) {
  return b + QLatin1Char('/') + c + QLatin1Char('/') + n;
}

// Earlier in time, when both texts are readable times.
bool isEarlier(const std::optional<QString>& a, const std::optional<QString>& b) {
  // A missing or unreadable time makes the answer false in both directions, so a caller that skips
  // on "earlier" goes ahead when the times can't be compared.
  if (!a || !b) return false;
  const auto ta = base::Timestamp::parse(*a);
  const auto tb = base::Timestamp::parse(*b);
  return ta && tb && *ta < *tb;
}

}  // namespace

// Only prepares the timer; no tick comes before startAutoPull.
SyncService::SyncService(StorageService& store, CloudStorageService& cloud, net::NetworkConnectivityService& connectivity,
                         net::NetworkPolicyService& policy, platform::PreferenceStore& prefs, net::BackendClient& client,
                         Neighbours neighbours, QObject* parent)
    : QObject(parent), store_(store), cloud_(cloud), connectivity_(connectivity), policy_(policy), prefs_(prefs),
      client_(client), neighbours_(std::move(neighbours)) {
  autoPull_.setInterval(kAutoPullMs);
  connect(&autoPull_, &QTimer::timeout, this, [this] {
    // With no isForeground function set, the application counts as being in the foreground.
    if (neighbours_.isForeground && !neighbours_.isForeground()) return;
    // The service is passed as a parameter because parameters are copied into the coroutine frame.
    // A captured this would live in the lambda object, which is gone once this statement ends,
    // while the coroutine may still be suspended.
    work_.spawn([](SyncService* self) -> base::Task<> {
      try {
        // The limit is shorter than the 60 s tick because the age is measured from the end of the
        // last pull. A pull that took 5 s is 55 s old at the next tick and passes; one that ended
        // 40 s ago makes this tick do nothing.
        co_await self->quickPull(std::chrono::milliseconds(50000));
      } catch (const std::exception& e) {
        base::logLine(QStringLiteral("[SyncService] 定时增量拉取失败: ") + errorText(e));
      }
    }(this));
  });
}

SyncService::~SyncService() = default;

bool SyncService::hasSession() const {
  const auto& session = client_.currentSession();
  return session && !session->accessToken.isEmpty();
}

void SyncService::setPulling(bool pulling) {
  if (pulling_ == pulling) return;
  pulling_ = pulling;
  Q_EMIT isPullingChanged(pulling);
}

void SyncService::setLastPullError(std::optional<QString> error) {
  if (lastPullError_ == error) return;
  lastPullError_ = std::move(error);
  Q_EMIT lastPullErrorChanged();
}

void SyncService::raiseChangesApplied() {
  ++cloudChangesApplied_;
  Q_EMIT cloudChangesAppliedChanged(cloudChangesApplied_);
}

// Pulls only with a session, when the last pull ended at least minInterval ago, and with automatic
// sync switched on. The first pull has no earlier end to compare with and passes the time check.
// The steady clock keeps changes of the system time out of it. syncCloudToLocal has none of these
// gates.
base::Task<> SyncService::quickPull(std::chrono::milliseconds minInterval) {
  if (!hasSession()) co_return;
  if (lastPullAt_ && std::chrono::steady_clock::now() - *lastPullAt_ < minInterval) co_return;
  if (!platform::prefValue(prefs_, platform::prefs::kAutoSync)) co_return;
  co_await syncCloudToLocal();
}

base::Task<int> SyncService::syncCloudToLocal() {
  // The pull runs in the service's own scope, so a caller that goes away ends only its wait.
  if (!pulling_) work_.spawn(runPull());
  // The number of the latest pull serves as a ticket: with 3 started and 2 finished, the caller
  // waits until 3 have finished. Comparing counters rather than waiting for one signal also covers
  // a pull that has already ended here, as the loop is then not entered.
  const quint64 joined = pullsStarted_;
  while (pullsFinished_ < joined)
    co_await base::nextSignal(this, &SyncService::pullFinished, [this, joined] { return pullsFinished_ >= joined; });
  co_return lastPullApplied_;
}

// Wraps one pull in the shared state. An exception becomes an error text and a result of 0, so the
// finished counter still advances; otherwise joined callers would go on waiting.
base::Task<> SyncService::runPull() {
  ++pullsStarted_;
  setPulling(true);
  // Cleared before the work starts, so an error seen after the pull belongs to this pull.
  setLastPullError(std::nullopt);
  int applied = 0;
  try {
    applied = co_await pullIncremental();
  } catch (const std::exception& e) {
    setLastPullError(QStringLiteral("云端刷新失败"));
    base::logLine(QStringLiteral("[同步⬇] 云端增量拉取异常: ") + errorText(e));
    applied = 0;
  }
  // Set after a failed pull too, so quickPull's interval also spaces out retries. The time and the
  // result are stored before the counter and the signal, because resumed callers read
  // lastPullApplied_ straight away.
  lastPullAt_ = std::chrono::steady_clock::now();
  lastPullApplied_ = applied;
  setPulling(false);
  ++pullsFinished_;
  Q_EMIT pullFinished();
}

base::Task<int> SyncService::pullIncremental() {
  QElapsedTimer clock;
  clock.start();
  // The pull writes only into the account it started for.
  const QString scope = store_.currentScope();
  // Asked after a wait for the network, since the user may have signed in to another account in
  // the meantime.
  auto accountChanged = [this, scope] {
    if (store_.currentScope() == scope) return false;
    base::logLine(QStringLiteral("[同步⬇] 账号已切换，停止本次拉取"));
    return true;
  };
  const auto index = co_await cloud_.loadIndex();
  if (accountChanged()) co_return 0;
  if (!index) {
    base::logLine(QStringLiteral("[同步⬇] 索引不可用，退回全量拉取"));
    co_return co_await pullAllLegacy();
  }
  // The local side of every entry comes from the metadata columns: no record is parsed
  // unless a tombstone has to be applied.
  QHash<QString, NoteMeta> byKey;
  QHash<QString, QString> firstByBookNode;
  for (NoteMeta& m : store_.database().listMeta()) {
    // The zero character keeps the two titles apart: without it, book "ab" with node "c" and book
    // "a" with node "bc" would share one entry. The first note listed for a pair is the one kept.
    const QString bookNode = m.address.bookTitle + QChar(0) + m.address.nodeTitle;
    if (!firstByBookNode.contains(bookNode)) firstByBookNode.insert(bookNode, m.key);
    byKey.insert(m.key, std::move(m));
  }
  // Finds the local note for an index entry in three steps: the exact key, then the other form of
  // the chapter (default for empty, empty for any named one), then the first note with the same
  // book and node in whatever chapter. The pointer leads into byKey, which must not change while
  // it is in use.
  auto localMeta = [&](const CloudContentIndexEntry& e) -> const NoteMeta* {
    auto it = byKey.constFind(store_.generateKey(e.bookTitle, e.chapterTitle, e.nodeTitle));
    if (it == byKey.constEnd())
      it = byKey.constFind(
          store_.generateKey(e.bookTitle, e.chapterTitle.isEmpty() ? kDefaultChapter : QString(), e.nodeTitle));
    if (it == byKey.constEnd()) {
      const QString first = firstByBookNode.value(e.bookTitle + QChar(0) + e.nodeTitle);
      if (!first.isEmpty()) it = byKey.constFind(first);
    }
    return it == byKey.constEnd() ? nullptr : &*it;
  };

  int applied = 0;
  std::vector<CloudContentIndexEntry> downloads;
  for (const CloudContentIndexEntry& e : *index) {
    const NoteMeta* local = localMeta(e);
    const QString key = store_.generateKey(e.bookTitle, e.chapterTitle, e.nodeTitle);
    const bool pending = local && local->pending;
    if (e.isDeleted) {
      // There is nothing to delete, it is deleted already, or an unsent local change has yet to go
      // up.
      if (!local || local->isDeleted || pending) continue;
      // A local version newer than the deletion survives it. With equal or unreadable times the
      // deletion is applied.
      if (isEarlier(e.updatedAt, local->updatedAt)) continue;
      // A note being edited is not changed underneath the user; the editor is told instead.
      if (store_.isOpenInEditor(key)) {
        store_.notifyRemoteUpdate(key);
        continue;
      }
      auto record = store_.readLocal(local->key);
      if (!record) continue;
      (*record)["is_deleted"] = true;
      if (e.updatedAt) (*record)["updated_at"] = base::toStd(*e.updatedAt);
      // Without a stored etag, a later live version in the index that carries one compares as
      // different and is downloaded.
      record->erase("cloud_etag");
      co_await store_.saveRawContent(e.bookTitle, e.chapterTitle, e.nodeTitle, std::move(*record), true);
      ++applied;
      continue;
    }
    // Etags are compared without regard to case, and a missing one counts as empty, so a note with
    // none on either side is taken as unchanged.
    if (local && local->etag.value_or(QString()).toUpper() == e.etag.value_or(QString()).toUpper()) continue;
    if (pending) continue;
    if (store_.isOpenInEditor(key)) {
      store_.notifyRemoteUpdate(key);
      continue;
    }
    downloads.push_back(e);
  }

  bool anyFailed = false;
  // Downloads go in groups of four, so 10 entries make groups of 4, 4 and 2. The account is
  // checked after each group, before its results are stored.
  for (size_t start = 0; start < downloads.size(); start += kDownloadBatch) {
    const size_t end = std::min(downloads.size(), start + kDownloadBatch);
    std::vector<base::Task<std::optional<ContentWithEtag>>> batch;
    for (size_t i = start; i < end; ++i)
      batch.push_back(cloud_.loadContentWithEtag(downloads[i].bookTitle, downloads[i].chapterTitle, downloads[i].nodeTitle));
    auto results = co_await runAll(work_, std::move(batch));
    if (accountChanged()) co_return applied;
    for (size_t i = start; i < end; ++i) {
      const CloudContentIndexEntry& e = downloads[i];
      const auto& got = results[i - start];
      // Two levels can be empty: the slot runAll returns for the task, and the answer inside it.
      // An empty or non-object record is treated as a failed download as well, so it can't replace
      // a local note.
      if (!got || !*got || !(*got)->content.is_object() || (*got)->content.empty()) {
        anyFailed = true;
        continue;
      }
      // The etag that came with the content is preferred, as the note may have changed since the
      // index was read.
      const std::optional<QString> etag = (*got)->etag ? (*got)->etag : e.etag;
      const bool stored = co_await applyCloudVersion(e.bookTitle, e.chapterTitle, e.nodeTitle, (*got)->content, etag);
      if (stored) ++applied;
    }
  }
  // A partial failure keeps what was stored. A failed note still has its old etag, so the next
  // pull finds it different and tries again.
  if (anyFailed) setLastPullError(QStringLiteral("部分导图刷新失败"));
  base::logLine(QStringLiteral("[同步⬇] 增量拉取：索引 %1 条，下载 %2 条，落地 %3 条，耗时 %4ms")
                    .arg(index->size())
                    .arg(downloads.size())
                    .arg(applied)
                    .arg(clock.elapsed()));
  if (applied > 0) raiseChangesApplied();
  co_return applied;
}

// Returns true only when the version was stored. The editor and pending checks are repeated here
// because the user may have opened or edited the note during the download.
base::Task<bool> SyncService::applyCloudVersion(QString book, QString chapter, QString node, base::Json content,
                                                std::optional<QString> etag, bool allowOpenInEditor) {
  const QString key = store_.generateKey(book, chapter, node);
  if (!allowOpenInEditor && store_.isOpenInEditor(key)) {
    store_.notifyRemoteUpdate(key);
    co_return false;
  }
  const auto local = co_await store_.loadContent(book, chapter, node, true);
  if (local && isPending(*local)) co_return false;
  base::Json copy = content;
  if (etag && !etag->isEmpty()) copy["cloud_etag"] = base::toStd(*etag);
  try {
    co_await store_.saveRawContent(book, chapter, node, std::move(copy), true);
  } catch (const NoteKeyConflictError& e) {
    // Another note owns this key, so the cloud note is left out and the pull goes on with the next
    // one.
    base::logLine(QStringLiteral("[同步⬇] 跳过与本地另一篇笔记同键的云端笔记: ") + path3(book, chapter, node));
    co_return false;
  }
  co_return true;
}

// Reads every cloud note and decides each by time and state, as there is no index to compare with.
// It handles its own exceptions, so runPull sees a plain 0 with the error text already set.
base::Task<int> SyncService::pullAllLegacy() {
  try {
    base::logLine(QStringLiteral("[同步⬇] 正在拉取云端数据..."));
    const QString scope = store_.currentScope();
    const auto all = co_await cloud_.loadAllUserContent();
    if (store_.currentScope() != scope) co_return 0;
    // No list means the request failed and sets an error; an empty list below is a valid answer
    // and sets none.
    if (!all) {
      base::logLine(QStringLiteral("[同步⬇] ❌ 云端拉取失败（网络异常或服务未就绪），跳过云→本地同步"));
      setLastPullError(QStringLiteral("云端暂时无法连接"));
      co_return 0;
    }
    if (all->empty()) {
      base::logLine(QStringLiteral("[同步⬇] 云端暂无数据"));
      co_return 0;
    }
    int updated = 0;
    int skipped = 0;
    for (const base::Json& item : *all) {
      const QString book = memberText(item, "bookTitle").value_or(QString());
      const QString chapter = memberText(item, "chapterTitle").value_or(QString());
      const QString node = memberText(item, "nodeTitle").value_or(QString());
      // The record is either nested under "content" or is the item itself.
      base::Json cloud = item.contains("content") && item["content"].is_object() ? item["content"] : item;
      const auto local = co_await store_.loadContent(book, chapter, node, true);
      if (isTombstone(cloud) && !local) {
        ++skipped;
        continue;
      }
      if (local) {
        const bool localDeleted = isTombstone(*local);
        const bool localPending = isPending(*local);
        const base::Json cloudAt = memberOrNull(cloud, "updated_at");
        const base::Json localAt = memberOrNull(*local, "updated_at");
        if (cloudAt.is_string() && localAt.is_string()) {
          const auto tc = base::Timestamp::parse(base::toQt(cloudAt.get<std::string>()));
          const auto tl = base::Timestamp::parse(base::toQt(localAt.get<std::string>()));
          // Local wins when it is newer: 10:05 here against 10:00 in the cloud is skipped. At
          // equal times only a local deletion wins here, and a deletion still waiting for upload
          // wins even over a newer cloud version.
          if (tc && tl && (*tl > *tc || (localDeleted && (*tl == *tc || localPending)))) {
            base::logLine(QStringLiteral("[同步⬇] ⏩ 跳过云端覆盖（本地更新或已删除）: ") + path3(book, chapter, node));
            ++skipped;
            continue;
          }
        } else if (localDeleted && localPending) {
          base::logLine(QStringLiteral("[同步⬇] ⏩ 跳过云端覆盖（本地已标记待删除）: ") + path3(book, chapter, node));
          ++skipped;
          continue;
        }
        // Reached when the times did not decide for local: unsent edits are kept even if the cloud
        // version is newer.
        if (localPending) {
          ++skipped;
          continue;
        }
      }
      const QString key = store_.generateKey(book, chapter, node);
      if (store_.isOpenInEditor(key)) {
        store_.notifyRemoteUpdate(key);
        ++skipped;
        continue;
      }
      // Stored as already in sync, otherwise the next push would send the same version back.
      cloud["sync_status"] = 0;
      try {
        co_await store_.saveRawContent(book, chapter, node, cloud, true);
      } catch (const NoteKeyConflictError&) {
        ++skipped;
        continue;
      }
      base::logLine(QStringLiteral("[同步⬇] ✅ 已更新: ") + path3(book, chapter, node));
      ++updated;
    }
    base::logLine(QStringLiteral("[同步⬇] 完成：更新 %1 条，跳过 %2 条").arg(updated).arg(skipped));
    if (updated > 0) raiseChangesApplied();
    co_return updated;
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("[同步⬇] ❌ 云→本地同步异常: ") + errorText(e));
    setLastPullError(QStringLiteral("云端刷新失败"));
    co_return 0;
  }
}

// Pushes a list of pending notes taken at the start, one by one. pushToCloud reads each note again
// by its key, so edits made since then are included, and a note that is no longer pending counts
// as a success without being sent.
base::Task<> SyncService::syncLocalToCloud() {
  try {
    base::logLine(QStringLiteral("[同步⬆] 正在检查本地待上传数据..."));
    const size_t all = store_.database().listMeta().size();
    std::vector<StoredNote> pending;
    for (StoredNote& note : store_.database().listPending()) {
      const QString& book = note.address.bookTitle;
      if (book.startsWith(QLatin1Char('/')) || book.startsWith(QLatin1Char('_'))) continue;
      pending.push_back(std::move(note));
    }
    base::logLine(QStringLiteral("[同步⬆] 本地共 %1 条，其中 %2 条待上传").arg(all).arg(pending.size()));
    if (pending.empty()) {
      base::logLine(QStringLiteral("[同步⬆] ✅ 无待上传数据，本地已全部同步"));
      co_return;
    }
    // Asked once, so a change of network or setting takes effect at the next run.
    const bool allowLarge = policy_.shouldAllowLargeMediaSync();
    int ok = 0;
    int failed = 0;
    int heldBack = 0;
    for (const StoredNote& note : pending) {
      const NoteAddress& a = note.address;
      const auto record = note.record();
      // A held-back note is not touched and stays pending for a later run. A record that can't be
      // parsed is not held back; the upload reports it as failed.
      if (record && isLargePayload(*record) && !allowLarge) {
        base::logLine(QStringLiteral("[同步⬆] ⏸️ 移动蜂窝网络模式已根据设置暂停大文件/图片附件上传: ") +
                      path3(a.bookTitle, a.chapterTitle, a.nodeTitle));
        ++heldBack;
        continue;
      }
      base::logLine(QStringLiteral("[同步⬆] ⏳ 上传中: ") + path3(a.bookTitle, a.chapterTitle, a.nodeTitle));
      try {
        // The stored key is passed along, so the upload works on this very row and not on a key
        // built anew from the titles.
        const CloudSyncResult r = co_await store_.pushToCloud(a.bookTitle, a.chapterTitle, a.nodeTitle, note.key);
        if (r.ok) ++ok;
        else ++failed;
      } catch (const std::exception&) {
        ++failed;
      }
    }
    base::logLine(QStringLiteral("[同步⬆] 完成：成功 %1 条，失败 %2 条，按设置暂停大文件 %3 条").arg(ok).arg(failed).arg(heldBack));
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("[同步⬆] ❌ 本地→云同步异常: ") + errorText(e));
  }
}

base::Task<> SyncService::syncSnapshotsWithCloud() {
  // Keeps one failing store from stopping the others. The function is taken by value so that its
  // captured pointer lives in this frame for as long as the inner coroutine runs.
  auto guarded = [](QString label, std::function<base::Task<>()> run) -> base::Task<> {
    try {
      co_await run();
    } catch (const std::exception& e) {
      base::logLine(QStringLiteral("[同步] ⚠️ ") + label + QStringLiteral("快照同步失败（不影响本地数据）: ") + errorText(e));
    }
  };
  auto missing = [](const QString& label) {
    base::logLine(QStringLiteral("[同步] ") + label + QStringLiteral("快照同步不可用，已跳过"));
  };
  std::vector<base::Task<>> tasks;
  // A missing function and a function that returns null are handled alike: logged and skipped.
  if (auto* cards = neighbours_.flashcards ? neighbours_.flashcards() : nullptr)
    tasks.push_back(guarded(QStringLiteral("闪卡"), [cards]() -> base::Task<> { co_await cards->syncWithCloud(); }));
  else missing(QStringLiteral("闪卡"));
  if (auto* quizzes = neighbours_.quizzes ? neighbours_.quizzes() : nullptr)
    tasks.push_back(guarded(QStringLiteral("题库"), [quizzes]() -> base::Task<> { co_await quizzes->syncWithCloud(); }));
  else missing(QStringLiteral("题库"));
  if (auto* archives = neighbours_.archives ? neighbours_.archives() : nullptr)
    tasks.push_back(guarded(QStringLiteral("学习档案"), [archives]() -> base::Task<> { co_await archives->syncWithCloud(); }));
  else missing(QStringLiteral("学习档案"));
  std::vector<base::Task<bool>> wrapped;
  // Each task is wrapped to yield a bool because runAll collects values; the value itself is not
  // used.
  for (auto& t : tasks)
    wrapped.push_back([](base::Task<> task) -> base::Task<bool> {
      co_await std::move(task);
      co_return true;
    }(std::move(t)));
  co_await runAll(work_, std::move(wrapped));
}

base::Task<> SyncService::fullSync() {
  if (!hasSession()) {
    base::logLine(QStringLiteral("[同步] ❌ 中止：用户未登录"));
    co_return;
  }
  QElapsedTimer clock;
  clock.start();
  co_await store_.cleanupLegacyChapters();
  // The push comes before the pull because a pull skips pending notes; once sent, they can take
  // part in the comparison.
  co_await syncLocalToCloud();
  co_await syncCloudToLocal();
  co_await syncSnapshotsWithCloud();
  platform::setPref(prefs_, platform::prefs::kLastSync, base::Timestamp::now().toLocalIso8601());
  base::logLine(QStringLiteral("[同步] ✅ 全局同步完成，耗时 %1ms").arg(clock.elapsed()));
}

void SyncService::startAutoPull() {
  // Starting a running QTimer would restart its interval, so repeated calls could keep putting off
  // the tick.
  if (!autoPull_.isActive()) autoPull_.start();
}

void SyncService::bindNetworkRestoredListener() {
  // A second connection would start every pull and push twice for each restored network.
  if (networkListenerBound_) return;
  networkListenerBound_ = true;
  connect(&connectivity_, &net::NetworkConnectivityService::networkRestored, this, [this] {
    base::logLine(QStringLiteral("[SyncService] 📡 收到网络恢复在线通知，自动执行本地修改补推"));
    work_.spawn([](SyncService* self) -> base::Task<> {
      try {
        // An interval of 0 lifts only the time limit; the session and the automatic sync setting
        // still apply.
        co_await self->quickPull(std::chrono::milliseconds(0));
      } catch (const std::exception& e) {
        base::logLine(QStringLiteral("[SyncService] 重连后增量拉取失败: ") + errorText(e));
      }
    }(this));
    // Runs beside the pull without waiting for it, and needs no wrapper because it catches its own
    // exceptions.
    work_.spawn(syncLocalToCloud());
  });
}

// A failed query also gives 0; only the log tells it from an empty queue.
base::Task<int> SyncService::getPendingSyncCount() {
  try {
    co_return store_.countPending();
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("[同步] 查询待同步数量异常: ") + errorText(e));
    co_return 0;
  }
}

}  // namespace hz::notes
