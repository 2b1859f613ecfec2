#pragma once

#include "automation/core/workflow_run_record.h"
#include "base/lanes.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace hz::automation {

// The records of the last 50 runs in one JSON file, newest first. The file is read and
// written on a lane of one worker the store owns (it is shared by an account's windows, so it
// outlives any one window's lanes), one job after the other in call order, and replaced
// crash-safely. Each record is written as it was at its last `add` (whoever changes a record
// adds it again), so an add encodes only the record it is given. A record that does not read is kept aside in "<file>.unreadable.json" and the
// others load; a file that does not read at all is moved aside whole, never overwritten.
class WorkflowRunStore : public QObject {
  Q_OBJECT
 public:
  using RecordPtr = std::shared_ptr<WorkflowExecutionRecord>;
  static constexpr int kMaxRecords = 50;

  // `nowMillis` names the copy of a file that is moved aside.
  WorkflowRunStore(QString filePath, std::function<qint64()> nowMillis, QObject* parent = nullptr);
  ~WorkflowRunStore() override;

  // Reads the file once; every later call returns the first call's future.
  QFuture<void> load();
  bool isLoaded() const { return loaded_; }
  // Newest first; empty until loaded.
  std::vector<RecordPtr> records() const;
  // Inserts the record (or replaces the one with its id, in its place) and writes the whole
  // list; completes when this write has ended, failed when it failed.
  QFuture<void> add(RecordPtr record);

  const QString& filePath() const { return path_; }
  // Where the file is read and written.
  base::Lane& lane() { return lane_; }
  QString asidePath() const { return path_ + QStringLiteral(".unreadable.json"); }

 Q_SIGNALS:
  void changed();

 private:
  struct Pending {
    RecordPtr record;
    std::shared_ptr<QPromise<void>> promise;
  };
  struct Entry {
    RecordPtr record;
    std::shared_ptr<const Json> json;  // the record at its last add (or as read)
  };
  void startAdd(const Pending& pending);

  QString path_;
  std::function<qint64()> nowMillis_;
  std::optional<QFuture<void>> load_;
  bool loaded_ = false;
  std::vector<Entry> entries_;
  std::vector<Pending> waiting_;
  base::Lane lane_{QStringLiteral("automation runs"), 1};  // one job after the other, in call order
};

}  // namespace hz::automation
