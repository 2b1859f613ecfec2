// The upload queue: one strictly ordered chain of uploads per note key, the write-back of
// each result, and the conflict rule that keeps the other device's version as a copy.
#include "base/await.h"
#include "base/log.h"
#include "notes/core/storage_service.h"

#include <QTimer>

namespace hz::notes {

namespace {

const QString kTag = QStringLiteral("StorageService");

QString where(const QString& book, const QString& node) { return book + QLatin1Char('/') + node; }

// Records from this size on are read and parsed for an upload in a one-result job.
constexpr qint64 kParseOnWorkerFrom = 256 * 1024;

}  // namespace

StorageService::UploadMark::UploadMark(StorageService* store) : store_(store) { ++store->uploadsUnderWay_; }

StorageService::UploadMark::~UploadMark() {
  if (!store_ || --store_->uploadsUnderWay_ > 0) return;
  // Waiters resume from the event loop, never inside the frame that ends the upload.
  QTimer::singleShot(0, store_.data(), [s = store_] {
    if (s && s->uploadsUnderWay_ == 0) Q_EMIT s->uploadsSettled();
  });
}

base::Task<bool> StorageService::finishUploads(int limitMs) {
  if (uploadsUnderWay_ == 0) co_return true;
  std::vector<base::Task<>> wait;
  wait.push_back([](StorageService* self) -> base::Task<> {
    while (self->uploadsUnderWay_ > 0)
      co_await base::nextSignal(self, &StorageService::uploadsSettled, [self] { return self->uploadsUnderWay_ == 0; });
  }(this));
  const bool done = co_await runAllWithin(work_, std::move(wait), limitMs);
  if (!done)
    base::logLine(kTag, QStringLiteral("仍有 %1 个上传未完成，保持待同步，下次启动时补传").arg(uploadsUnderWay_));
  co_return done;
}

void StorageService::triggerImmediateSync(QString book, QString chapter, QString node, bool triggerVectorization) {
  UploadMark mark(this);
  work_.spawn([](StorageService* self, QString b, QString c, QString n, bool v, UploadMark) -> base::Task<> {
    // From the next turn of the loop: saves made in one go are sent as one upload.
    co_await base::sleepFor(std::chrono::milliseconds(0));
    try {
      const CloudSyncResult r = co_await self->pushToCloud(b, c, n, std::nullopt, v);
      if (r.ok) base::logLine(kTag, QStringLiteral("☁️ 已同步: ") + where(b, n));
      else
        base::logLine(kTag, QStringLiteral("云端未保存《") + n + QStringLiteral("》: ") + r.message.value_or(QString()) +
                                QStringLiteral("，保持待同步，稍后重试"));
    } catch (const std::exception& e) {
      base::logLine(kTag, QStringLiteral("上传异常《") + n + QStringLiteral("》: ") + QString::fromUtf8(e.what()) +
                              QStringLiteral("，已保存在本地，保持待同步"));
    }
  }(this, book, chapter, node, triggerVectorization, std::move(mark)));
}

base::Task<CloudSyncResult> StorageService::pushToCloud(QString book, QString chapter, QString node,
                                                        std::optional<QString> localKeyOverride,
                                                        bool triggerVectorization) {
  const QString key = localKeyOverride ? *localKeyOverride : generateKey(book, chapter, node);
  const UploadMark mark(this);
  // Every earlier upload of this key ends first, whatever its outcome.
  KeyedTurns::Turn turn = co_await pushChains_.wait(key);
  co_return co_await pushOnce(book, chapter, node, 1, key, triggerVectorization);
}

base::Task<CloudSyncResult> StorageService::pushOnce(QString book, QString chapter, QString node, int retries,
                                                     QString key, bool triggerVectorization) {
  // The columns tell whether there is anything to send; the record itself is read and
  // parsed only for a real upload, in a one-result job through a connection of the job's
  // own, so a large map costs the UI thread nothing here.
  const std::optional<NoteMeta> meta = db_.getMeta(key);
  if (!meta) co_return CloudSyncResult::failure(QStringLiteral("本地数据持久化异常"));
  if (!meta->pending) co_return CloudSyncResult::success(meta->etag);
  // The cloud copy lives at the address the note is stored under (a note found through the
  // other form of the default chapter included).
  book = meta->address.bookTitle;
  chapter = meta->address.chapterTitle;
  node = meta->address.nodeTitle;
  // Nothing would be sent (no session, offline): the upload answers as it is.
  if (!cloud_.canSend())
    co_return co_await cloud_.saveContentWithResult(book, chapter, node, Json::object(), triggerVectorization,
                                                    meta->etag.value_or(QString()));

  struct Read {
    std::optional<Json> record;
    QString error;
  };
  Read read;
  if (meta->size < kParseOnWorkerFrom) {
    // A small record is read at once: a job would cost more than it saves.
    if (auto stored = db_.get(key)) read.record = stored->record();
  } else {
    QFuture<Read> reading = lane_.run([path = db_.openFile(), key] {
      Read r;
      try {
        if (auto stored = NoteDatabase::readOnce(path, key)) r.record = stored->record();
      } catch (const std::exception& e) {
        r.error = QString::fromUtf8(e.what());
      }
      return r;
    });
    read = co_await base::waitFor(std::move(reading));
    if (!read.error.isEmpty()) base::logLine(kTag, QStringLiteral("读取待上传笔记失败: ") + read.error);
  }
  const std::optional<Json>& local = read.record;
  if (!local) co_return CloudSyncResult::failure(QStringLiteral("本地数据持久化异常"));
  if (!isPending(*local)) co_return CloudSyncResult::success(memberText(*local, "cloud_etag"));

  const QString scope = currentScope();
  const CloudSyncResult r = co_await cloud_.saveContentWithResult(
      book, chapter, node, *local, triggerVectorization, memberText(*local, "cloud_etag").value_or(QString()));
  // Another account signed in meanwhile: nothing of this upload is written to its notes.
  if (scope != currentScope()) co_return r;
  if (r.ok) {
    // The write-back is one transaction, like every save: the two never interleave.
    try {
      db_.transaction([&] {
        const auto stored = db_.get(key);
        if (!stored) return;  // removed meanwhile (folder deleted, account changed): stays so
        auto latest = stored->record();
        if (!latest) return;
        if (memberOrNull(*latest, "updated_at") == memberOrNull(*local, "updated_at") &&
            isTombstone(*latest) == isTombstone(*local))
          (*latest)["sync_status"] = 0;
        if (r.etag && !r.etag->isEmpty()) {
          (*latest)["cloud_etag"] = base::toStd(*r.etag);
          latest->erase("cloud_base_fp");
        } else if (isTombstone(*local)) {
          latest->erase("cloud_etag");
        }
        db_.put(key, stored->address, *latest);
      });
    } catch (const std::exception& e) {
      base::logLine(kTag, QStringLiteral("写回同步结果失败: ") + QString::fromUtf8(e.what()));
    }
    Q_EMIT syncStatusUpdates(key);
    co_return r;
  }
  if (r.conflict) {
    const bool retry = co_await resolveConflict(book, chapter, node, r.cloud, r.cloudEtag, key, *local);
    if (retry && retries > 0) co_return co_await pushOnce(book, chapter, node, retries - 1, key, triggerVectorization);
  }
  co_return r;
}

base::Task<bool> StorageService::resolveConflict(QString book, QString chapter, QString node, std::optional<Json> cloud,
                                                 std::optional<QString> cloudEtag, QString key, Json local) {
  if (!cloud || !cloudEtag || cloudEtag->isEmpty()) {
    const QString scope = currentScope();
    const auto fetched = co_await cloud_.loadContentWithEtag(book, chapter, node);
    if (!fetched || !fetched->etag || scope != currentScope()) co_return false;
    cloud = fetched->content;
    cloudEtag = fetched->etag;
  }
  const bool alive = cloud->is_object() && !cloud->empty() && !isTombstone(*cloud);
  const Json baseFp = memberOrNull(local, "cloud_base_fp");
  const bool isBase = baseFp.is_string() && base::toQt(baseFp.get<std::string>()) == userContentFingerprint(*cloud);
  if (alive && !isBase && !sameUserContent(*cloud, local)) {
    const auto updated = memberText(*cloud, "updated_at");
    const base::Timestamp now = base::Timestamp::now();
    const QString stamp = nowText();
    std::optional<QString> savedTitle;
    bool alreadyKept = false;
    // Two versions from the same minute get their own titles; an equal copy is not repeated.
    for (int n = 1; n <= 99 && !savedTitle && !alreadyKept; ++n) {
      const QString title = conflictCopyTitle(node, updated, now, n);
      const QString copyKey = generateKey(book, chapter, title);
      const auto existing = readLocal(copyKey);
      if (existing && !isTombstone(*existing)) {
        if (sameUserContent(*existing, *cloud)) alreadyKept = true;
        continue;
      }
      Json copy = *cloud;
      copy["bookTitle"] = base::toStd(book);
      copy["chapterTitle"] = base::toStd(chapter);
      copy["nodeTitle"] = base::toStd(title);
      copy["is_deleted"] = false;
      copy["is_pinned"] = false;
      copy["sync_status"] = 1;
      copy["updated_at"] = base::toStd(stamp);
      copy["timestamp"] = base::toStd(stamp);
      copy.erase("cloud_etag");
      copy.erase("cloud_base_fp");
      if (copy.contains("ravel")) copy["ravel"] = renameRavelRoot(copy["ravel"], node, title);
      try {
        put(copyKey, NoteAddress{book, chapter, title}, copy);
        savedTitle = title;
      } catch (const NoteKeyConflictError&) {
        // Another note owns that key: try the next title.
      }
    }
    if (savedTitle) {
      base::logLine(QStringLiteral("[同步冲突] 另一台设备的版本已另存为: ") + book + QLatin1Char('/') + *savedTitle);
      Q_EMIT syncNotices(QStringLiteral("《") + node + QStringLiteral("》在另一台设备上也改过，那边的版本已另存为《") +
                         *savedTitle + QStringLiteral("》，两份都保留了"));
      triggerImmediateSync(book, chapter, *savedTitle, false);
    }
  }
  // The local version wins the next upload; the other device's version lives on as the copy.
  try {
    db_.transaction([&] {
      const auto stored = db_.get(key);
      std::optional<Json> latest = stored ? stored->record() : std::nullopt;
      if (!latest) latest = local;
      (*latest)["cloud_etag"] = base::toStd(*cloudEtag);
      latest->erase("cloud_base_fp");
      db_.put(key, stored ? stored->address : NoteAddress{book, chapter, node}, *latest);
    });
  } catch (const std::exception& e) {
    base::logLine(kTag, QStringLiteral("记录云端版本失败: ") + QString::fromUtf8(e.what()));
    co_return false;
  }
  co_return true;
}

base::Task<> StorageService::triggerVectorization(QString book, QString chapter, QString node) {
  try {
    const QString scope = currentScope();
    const QString key = generateKey(book, chapter, node);
    const auto record = readLocal(key);
    if (!record || isTombstone(*record)) co_return;
    const CloudSyncResult r = co_await pushToCloud(book, chapter, node);
    if (!r.ok || scope != currentScope()) co_return;
    const auto synced = readLocal(key);
    if (!synced || isPending(*synced)) co_return;
    co_await cloud_.vectorizeCurrentNote(book, chapter, node, *synced);
  } catch (const std::exception& e) {
    base::logLine(kTag, QStringLiteral("笔记入库异常: ") + QString::fromUtf8(e.what()));
  }
}

}  // namespace hz::notes
