/*
 * Finds which pictures a bank's catalog names, compares them with the files on disk and fetches
 * the missing ones. startDownload owns the status of a run; run signs the missing paths batch by
 * batch and spawns workers that share one list and one cursor, and each worker hands its path to
 * downloadOne. The coroutines hold references into the pack's progress record while suspended, and
 * cancelling only sets a flag there that run and the workers read between steps. The signal
 * workerEnded wakes run at the end of a batch, while changed tells observers, and a waiting clear,
 * that the record moved.
 */
#include "banks/core/media_packs.h"

#include "banks/core/bank_paths.h"
#include "base/await.h"
#include "base/describe_exception.h"
#include "base/json.h"
#include "base/log.h"
#include "net/http_stream.h"
#include "platform/preference_store.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTimer>
#include <QUrl>

namespace hz::banks {

namespace {

const QString kPackTag = QStringLiteral("[MediaPackDownload] ");

}  // namespace

QString packLabel(BankKind pack) {
  switch (pack) {
    case BankKind::Atlas: return QStringLiteral("影像学图谱");
    case BankKind::Pathology: return QStringLiteral("病理学图谱");
    case BankKind::Ecg: return QStringLiteral("心电图图谱");
  }
  return {};
}

QString packCountingWord(BankKind pack) {
  switch (pack) {
    case BankKind::Atlas: return QStringLiteral("张影像");
    case BankKind::Pathology: return QStringLiteral("张病理图");
    case BankKind::Ecg: return QStringLiteral("张心电图");
  }
  return {};
}

QString packName(BankKind pack) { return traitsOf(pack).mediaCollection; }

bool isDownloadedPicture(const QString& path) {
  const QFileInfo info(path);
  // The limit itself does not count: 512 bytes is missing, 513 is present. Only the size is
  // judged, the content is not decoded.
  return info.isFile() && info.size() > MediaPackService::kMinBytes;
}

std::vector<MediaPackItem> packItems(const std::vector<BankCategory>& systems, const QHash<QString, qint64>& sizes) {
  std::vector<MediaPackItem> items;
  QSet<QString> seen;
  for (const BankCategory& system : systems) {
    for (const BankTopic& topic : system.topics) {
      if (topic.topicId.startsWith(QLatin1String("custom_"))) continue;
      for (const BankQuestion& q : topic.questions) {
        const QString& path = q.imagePath;
        if (path.isEmpty() || QDir::isAbsolutePath(path) || seen.contains(path)) continue;
        // Remembered before the path is checked, so a bad path used by several questions is logged
        // once.
        seen.insert(path);
        if (!isPlainRelativePath(path)) {
          base::logLine(kPackTag + QStringLiteral("跳过无效图片路径"));
          continue;
        }
        // A picture without an entry in the size table is still listed and fetched; its size of 0
        // only lowers the byte totals.
        items.push_back({path, sizes.value(path, 0)});
      }
    }
  }
  return items;
}

QHash<QString, qint64> parseSizeTable(const QByteArray& json, BankKind pack) {
  const std::optional<base::Json> read = base::parseJson(json);
  if (!read) throw std::runtime_error("the size table is not JSON, or nests too deep");
  const base::Json& doc = *read;
  if (!doc.is_object()) throw std::runtime_error("the size table is not an object");
  QHash<QString, qint64> sizes;
  const auto it = doc.find(packName(pack).toStdString());
  // A pack the table does not mention is no error: its sizes stay empty and count as 0.
  if (it == doc.end()) return sizes;
  if (!it->is_object()) throw std::runtime_error("a pack's sizes are not an object");
  for (auto entry = it->begin(); entry != it->end(); ++entry) {
    if (!entry.value().is_number()) throw std::runtime_error("a size is not a number");
    // Read as a double, so a size written as 2048.0 is accepted too; a fraction is cut off.
    sizes.insert(QString::fromStdString(entry.key()), static_cast<qint64>(entry.value().get<double>()));
  }
  return sizes;
}

QString MediaPackService::promptedKey(BankKind pack) { return QStringLiteral("media_pack_prompted_") + packName(pack); }

MediaPackService::MediaPackService(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), scope_(base::AsyncScope::loggingAs(kPackTag)) {
  if (!deps_.later) {
    // The service is the timer's context object, so Qt drops the callback if the service is
    // destroyed first.
    deps_.later = [this](int ms, std::function<void()> fn) { QTimer::singleShot(ms, this, std::move(fn)); };
  }
}

// Closed in the destructor's body, while the members that spawned coroutines refer to still exist.
MediaPackService::~MediaPackService() { scope_.close(); }

QList<BankKind> MediaPackService::visiblePacks() const {
  QList<BankKind> packs;
  for (BankKind pack : kPackOrder) {
    const MediaPackProgress& p = progressOf(pack);
    if (p.status != MediaPackStatus::Idle && !p.bannerHidden) packs.append(pack);
  }
  return packs;
}

const QHash<QString, qint64>& MediaPackService::sizesOf(BankKind pack) {
  if (!sizes_) {
    // Filled before the read is tried, so a failed read is not repeated on each call: the tables
    // stay empty for the life of the service.
    sizes_.emplace();
    try {
      QFile file(deps_.sizeTable);
      if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
      const QByteArray bytes = file.readAll();
      for (BankKind kind : kAllBanks) (*sizes_)[size_t(kind)] = parseSizeTable(bytes, kind);
    } catch (const std::exception& e) {
      // One malformed pack empties all the tables, including those parsed before it.
      for (auto& table : *sizes_) table.clear();
      base::logLine(kPackTag + QStringLiteral("读取图片大小表失败: ") + QString::fromUtf8(e.what()));
    }
  }
  return (*sizes_)[size_t(pack)];
}

std::vector<MediaPackItem> MediaPackService::items(BankKind pack) {
  const QHash<QString, qint64>& sizes = sizesOf(pack);
  return packItems(deps_.catalog ? deps_.catalog(pack) : std::vector<BankCategory>{}, sizes);
}

base::Task<MediaPackStats> MediaPackService::stats(BankKind pack) {
  MediaPackStats s;
  const QString folder = folderOf(pack);
  for (const MediaPackItem& item : items(pack)) {
    ++s.totalCount;
    s.totalBytes += item.size;
    const auto file = fileUnder(folder, item.path);
    // A path that fileUnder does not resolve counts as missing, just as run treats it.
    if (file && isDownloadedPicture(*file)) ++s.downloadedCount;
    else s.missingBytes += item.size;
  }
  if (QFileInfo(folder).isDir()) {
    // Links are neither followed nor counted.
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    // This walk counts every regular file, also unfinished ".download" files and pictures the
    // catalog no longer names, so diskBytes need not match the sizes of the downloaded items.
    while (it.hasNext()) {
      it.next();
      const QFileInfo info = it.fileInfo();
      if (info.isSymLink() || !info.isFile()) continue;
      s.diskBytes += info.size();
    }
  }
  co_return s;
}

void MediaPackService::start(BankKind pack) { scope_.spawn(startDownload(pack)); }

base::Task<> MediaPackService::startDownload(BankKind pack) {
  // Nothing suspends between this test and setting Running, so of two starts in a row the second
  // one sees the first.
  if (isRunning(pack)) co_return;
  MediaPackProgress& p = at(pack);
  // Resets the counters and also the cancel and hidden flags, so a new run shows its banner again
  // even if the last one was hidden.
  p = MediaPackProgress{};
  p.status = MediaPackStatus::Running;
  notify();
  try {
    auto running = run(pack);
    co_await std::move(running);
    // Cancelling outranks failures: a cancelled run with failed pictures ends as Idle, not Failed.
    if (p.cancelRequested) {
      p.status = MediaPackStatus::Idle;
    } else if (p.failed > 0) {
      p.status = MediaPackStatus::Failed;
    } else {
      p.status = MediaPackStatus::Done;
      deps_.later(kHideAfterMs, [this, pack] {
        // By the time the delay is over the pack may be running again or have been cleared; then
        // its banner is left alone.
        if (progressOf(pack).status != MediaPackStatus::Done) return;
        at(pack).bannerHidden = true;
        notify();
      });
    }
  } catch (const std::exception& e) {
    base::logLine(kPackTag + packLabel(pack) + QStringLiteral(" 下载异常: ") + QString::fromUtf8(e.what()));
    p.status = MediaPackStatus::Failed;
  }
  // Sent after the status has left Running on every path above, since a waiting clear tests the
  // status when this signal arrives.
  notify();
}

base::Task<> MediaPackService::run(BankKind pack) {
  MediaPackProgress& p = at(pack);
  const QString folder = folderOf(pack);
  QStringList missing;
  for (const MediaPackItem& item : items(pack)) {
    const auto file = fileUnder(folder, item.path);
    // The list comes from the disk, not from an earlier run's record, which is how a cancelled or
    // failed run is resumed.
    if (!file || !isDownloadedPicture(*file)) missing.append(item.path);
  }
  p.total = missing.size();
  notify();
  // With 450 missing pictures the batches hold 200, 200 and 50. Each batch is signed only once the
  // one before has ended, so a cancelled run asks for no further addresses.
  for (qsizetype start = 0; start < missing.size() && !p.cancelRequested; start += kBatch) {
    const QStringList batch = missing.mid(start, kBatch);
    QMap<QString, QString> urls;
    if (deps_.sign) {
      ++signRequests_;
      auto signing = deps_.sign(packName(pack), batch);
      urls = co_await std::move(signing);
    }
    auto work = std::make_shared<QStringList>();
    for (const QString& path : batch) {
      if (urls.contains(path)) work->append(path);
      else ++p.failed;
    }
    if (p.failed > 0) notify();
    auto cursor = std::make_shared<int>(0);
    int& active = activeWorkers_[size_t(pack)];
    // Set to the full number before any worker is spawned, because a worker that finds nothing to
    // do can end, and count itself down, without ever suspending.
    active = kWorkers;
    for (int i = 0; i < kWorkers; ++i) scope_.spawn(worker(pack, work, cursor, urls, folder), this);
    std::function<bool()> allEnded = [&active] { return active == 0; };
    // The count is tested before waiting: if the workers have all ended already, their last signal
    // is past and waiting for another would not end.
    while (active > 0) {
      co_await base::nextSignal(this, &MediaPackService::workerEnded, allEnded);
    }
    notify();
  }
}

base::Task<> MediaPackService::worker(BankKind pack, std::shared_ptr<QStringList> work, std::shared_ptr<int> cursor,
                                      QMap<QString, QString> urls, QString folder) {
  MediaPackProgress& p = at(pack);
  // The flag is read between pictures only, so a download under way when the run is cancelled
  // still finishes and is counted.
  while (!p.cancelRequested && *cursor < work->size()) {
    // The cursor moves on before the first suspension, so no two workers take the same path.
    const QString path = work->at((*cursor)++);
    bool ok = false;
    if (const auto target = fileUnder(folder, path)) {
      auto fetching = downloadOne(urls.value(path), *target);
      ok = co_await std::move(fetching);
    } else {
      base::logLine(kPackTag + QStringLiteral("跳过无效图片路径"));
    }
    if (ok) ++p.done;
    else ++p.failed;
    notify();
  }
  // Counted down before the signal, because run's condition reads this counter when the signal
  // arrives.
  --activeWorkers_[size_t(pack)];
  Q_EMIT workerEnded();
}

// Reports failures as false instead of throwing them, so one bad picture does not stop its worker
// before it has counted itself out.
base::Task<bool> MediaPackService::downloadOne(QString url, QString target) {
  // The temporary file sits beside the target, so the final rename stays within one folder.
  const QString temp = target + QStringLiteral(".download");
  ++downloads_;
  try {
    QDir().mkpath(QFileInfo(target).path());
    QFile::remove(temp);
    const QUrl address(url);
    // A signed address is not logged: it carries its signature.
    if (!isAcceptablePictureAddress(address)) throw std::runtime_error("address refused (not https)");
    if (!deps_.network) throw std::runtime_error("no network");
    net::HttpStream stream(*deps_.network, address, {}, net::HttpStream::Limits{kConnectMs, kReceiveMs, 0});
    co_await stream.waitForHead();
    if (stream.status() < 200 || stream.status() > 299)
      throw std::runtime_error("HTTP " + std::to_string(stream.status()));
    const qint64 announced = stream.contentLength();
    QFile out(temp);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error(out.errorString().toStdString());
    qint64 received = 0;
    for (;;) {
      QByteArray chunk = co_await stream.nextChunk();
      // An empty chunk marks the end of the body.
      if (chunk.isEmpty()) break;
      if (out.write(chunk) != chunk.size()) throw std::runtime_error(out.errorString().toStdString());
      received += chunk.size();
    }
    // Closing flushes what is still buffered; the size check below reads the file through its path
    // and needs all of it on disk.
    out.close();
    // A body that ended early is no picture, whatever its size.
    if (announced >= 0 && received != announced)
      throw std::runtime_error("body ended after " + std::to_string(received) + " of " + std::to_string(announced) +
                               " bytes");
    // Applies the same test as the search for missing pictures; a smaller body moved into place
    // would be fetched again on every run.
    if (!isDownloadedPicture(temp)) {
      QFile::remove(temp);
      co_return false;
    }
    // QFile::rename does not overwrite, so an undersized file left at the target has to go first.
    QFile::remove(target);
    if (!QFile::rename(temp, target)) throw std::runtime_error("cannot move the download into place");
    co_return true;
  } catch (const net::HttpStreamError& e) {
    const char* kind = e.kind() == net::HttpStreamError::Kind::Timeout ? "timeout" : "network error";
    base::logLine(kPackTag + QStringLiteral("下载失败 ") + target + QStringLiteral(": ") + QLatin1String(kind));
  } catch (const std::exception& e) {
    base::logLine(kPackTag + QStringLiteral("下载失败 ") + target + QStringLiteral(": ") + QString::fromUtf8(e.what()));
  }
  // Reached only after a caught exception, when unwinding has already closed the file.
  QFile::remove(temp);
  co_return false;
}

void MediaPackService::cancel(BankKind pack) {
  if (!isRunning(pack)) return;
  // Only asks for the stop: the status stays Running until the workers have finished their current
  // pictures.
  at(pack).cancelRequested = true;
  notify();
}

base::Task<> MediaPackService::clear(BankKind pack) {
  if (isRunning(pack)) {
    at(pack).cancelRequested = true;
    notify();
    // Waits for the run to end before deleting, so that no worker writes into the folder while it
    // is being removed.
    std::function<bool()> stopped = [this, pack] { return !isRunning(pack); };
    while (isRunning(pack)) co_await base::nextSignal(this, &MediaPackService::changed, stopped);
  }
  const QString folder = folderOf(pack);
  QDir dir(folder);
  if (dir.exists() && !dir.removeRecursively()) throw std::runtime_error("cannot delete the pack folder");
  if (!QDir().mkpath(folder)) throw std::runtime_error("cannot create the pack folder");
  at(pack).status = MediaPackStatus::Idle;
  notify();
}

void MediaPackService::hideBanner(BankKind pack) {
  MediaPackProgress& p = at(pack);
  p.bannerHidden = true;
  // A running download goes on without its banner; a finished or failed one is put back to Idle.
  if (p.status != MediaPackStatus::Running) p.status = MediaPackStatus::Idle;
  notify();
}

base::Task<bool> MediaPackService::shouldPrompt(BankKind pack) {
  if (isRunning(pack)) co_return false;
  if (deps_.prefs && deps_.prefs->getString(promptedKey(pack)) == kPromptedMarker) co_return false;
  auto counting = stats(pack);
  const MediaPackStats s = co_await std::move(counting);
  // An empty catalog would pass the second test as 0 >= 0 and be marked as complete; the first
  // test prevents that.
  if (s.totalCount >= 1 && s.downloadedCount >= s.totalCount) {
    // A complete pack is remembered, so later calls skip the count on disk, and clearing the pack
    // afterwards does not bring the prompt back.
    markPrompted(pack);
    co_return false;
  }
  co_return true;
}

void MediaPackService::markPrompted(BankKind pack) {
  if (deps_.prefs) deps_.prefs->setString(promptedKey(pack), kPromptedMarker);
}

}  // namespace hz::banks
