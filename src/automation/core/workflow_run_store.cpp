/*
 * Keeps the recent run records in memory and mirrors them to a JSON file through a worker lane.
 * `load` reads the file on the worker and hands the entries back to the store's thread; adds made
 * earlier wait until then, because a write replaces the whole file and would otherwise drop the
 * stored runs. After that an add updates the entries, announces the change and queues a write of
 * the full list. The entries have no lock and belong to the store's thread, while the worker gets
 * paths and encoded records that no longer change.
 */
#include "automation/core/workflow_run_store.h"

#include "base/atomic_file.h"
#include "base/json.h"
#include "base/log.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace hz::automation {

namespace {

// Pairs a record with the JSON it was read from, which is what later writes put back until the
// record is added again.
struct LoadResult {
  std::vector<std::pair<WorkflowRunStore::RecordPtr, std::shared_ptr<const Json>>> records;
};

void logReadFailure(const QString& error) {
  base::logLine(QStringLiteral("[WorkflowRunStore] 读取运行记录失败: ") + error);
}

// Appends unreadable records to the side file, keeping what it already holds.
void keepAside(const QString& asidePath, const Json& entries) {
  Json kept = Json::array();
  QFile old(asidePath);
  if (old.open(QIODevice::ReadOnly)) {
    std::optional<Json> earlier = base::parseJson(old.readAll());
    if (earlier && earlier->is_array()) kept = *earlier;
  }
  for (const Json& e : entries) kept.push_back(e);
  QString error;
  // A failure here is logged and not thrown, so the readable records still load.
  if (!base::writeFileAtomic(asidePath, base::dumpJson(kept, 2), &error))
    base::logLine(QStringLiteral("[WorkflowRunStore] 保存无法读取的运行记录失败: ") + error);
}

// Runs on the worker and touches nothing of the store but the values passed in. A missing,
// unopenable or empty file gives no records, and the load still completes normally.
LoadResult readFile(const QString& path, const QString& asidePath, qint64 nowMillis) {
  LoadResult out;
  QFile file(path);
  if (!file.exists()) return out;
  if (!file.open(QIODevice::ReadOnly)) {
    logReadFailure(file.errorString());
    return out;
  }
  const QByteArray text = file.readAll();
  // Closed before the rename below, as Windows refuses to rename a file that is held open.
  file.close();
  if (text.isEmpty()) return out;
  const std::optional<Json> list = base::parseJson(text);
  if (!list || !list->is_array()) {
    // Moved aside whole, so that the next write cannot destroy what may still be rescued.
    const QString copy = path + QStringLiteral(".unreadable-%1").arg(nowMillis);
    logReadFailure(QStringLiteral("文件不是 JSON 数组，已另存为 ") + QFileInfo(copy).fileName());
    if (!QFile::rename(path, copy)) logReadFailure(QStringLiteral("无法另存 ") + copy);
    return out;
  }
  Json unreadable = Json::array();
  for (const Json& element : *list) {
    // Caught per element, so one bad record does not cost the others.
    try {
      auto record = std::make_shared<WorkflowExecutionRecord>(WorkflowExecutionRecord::fromJson(element));
      out.records.emplace_back(std::move(record), std::make_shared<const Json>(element));
    } catch (const std::exception& e) {
      logReadFailure(QString::fromUtf8(e.what()));
      unreadable.push_back(element);
    }
  }
  if (!unreadable.empty()) keepAside(asidePath, unreadable);
  return out;
}

// Joins the already encoded records by hand, so nothing is encoded from a live record on the
// worker. The exception thrown on failure travels through the lane's future to the caller of
// `add`.
void writeList(const QString& path, const std::vector<std::shared_ptr<const Json>>& list) {
  QString error;
  QByteArray text("[");
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) text += ',';
    text += base::dumpJson(*list[i]);
  }
  text += ']';
  if (!base::writeFileAtomic(path, text, &error)) {
    base::logLine(QStringLiteral("[WorkflowRunStore] 保存运行记录失败: ") + error);
    throw std::runtime_error(error.toStdString());
  }
}

}  // namespace

WorkflowRunStore::WorkflowRunStore(QString filePath, std::function<qint64()> nowMillis, QObject* parent)
    : QObject(parent), path_(std::move(filePath)), nowMillis_(std::move(nowMillis)) {}

// Writes already taken end before the store goes.
WorkflowRunStore::~WorkflowRunStore() { lane_.stop(); }

QFuture<void> WorkflowRunStore::load() {
  if (load_) return *load_;
  const QString path = path_;
  const QString aside = asidePath();
  const qint64 now = nowMillis_();
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  // Stored before the job is queued, so a repeated call finds it and does not read the file twice.
  load_ = promise->future();
  lane_.run([path, aside, now] { return readFile(path, aside, now); })
      .then(this, [this, promise](LoadResult result) {
        // The file's order is kept, which is newest first. The limit of 50 is applied at the next
        // add, not here.
        for (auto& [record, json] : result.records) entries_.push_back({std::move(record), std::move(json)});
        loaded_ = true;
        Q_EMIT changed();
        promise->finish();
        // These adds start after the stored entries are in place and in call order: with A then B
        // waiting, both new, B ends up first.
        std::vector<Pending> waiting = std::move(waiting_);
        waiting_.clear();
        for (const Pending& p : waiting) startAdd(p);
      });
  return *load_;
}

// The returned future covers both the wait for loading and the write itself.
QFuture<void> WorkflowRunStore::add(RecordPtr record) {
  Pending pending{std::move(record), std::make_shared<QPromise<void>>()};
  pending.promise->start();
  QFuture<void> future = pending.promise->future();
  if (loaded_) {
    startAdd(pending);
  } else {
    waiting_.push_back(pending);
    load();
  }
  return future;
}

// The list is a copy, but its records are the shared objects themselves.
std::vector<WorkflowRunStore::RecordPtr> WorkflowRunStore::records() const {
  std::vector<RecordPtr> out;
  out.reserve(entries_.size());
  for (const Entry& e : entries_) out.push_back(e.record);
  return out;
}

void WorkflowRunStore::startAdd(const Pending& pending) {
  // Encoded now: pages change tasks in place while the worker writes.
  Entry entry{pending.record, std::make_shared<const Json>(pending.record->toJson())};
  // With ids 9, 8, 7 held, adding 8 leaves the order as it is, while adding 10 gives 10, 9, 8, 7.
  auto same = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.record->id == pending.record->id; });
  if (same != entries_.end()) {
    *same = std::move(entry);
  } else {
    entries_.insert(entries_.begin(), std::move(entry));
  }
  // Cuts from the back, so a 51st record pushes out the last one in the list.
  if (entries_.size() > static_cast<std::size_t>(kMaxRecords)) entries_.resize(kMaxRecords);
  Q_EMIT changed();
  // Collected after the signal, so a record that a handler adds during `changed` is in this list
  // too, and this later write does not drop it. The encoded records are shared, not copied.
  std::vector<std::shared_ptr<const Json>> list;
  list.reserve(entries_.size());
  for (const Entry& e : entries_) list.push_back(e.json);
  const QString path = path_;
  auto promise = pending.promise;
  // One continuation for success and failure: a failure handler chained behind it would be
  // called without its context when the store goes before the write's answer arrives.
  lane_.run([path, list = std::move(list)] { writeList(path, list); }).then(this, [promise](QFuture<void> written) {
    try {
      written.waitForFinished();  // rethrows the write's failure
    } catch (...) {
      // The entry stays in memory after a failed write, so the next add tries to write it again
      // with the rest of the list.
      promise->setException(std::current_exception());
    }
    promise->finish();
  });
}

}  // namespace hz::automation
