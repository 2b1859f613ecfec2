#pragma once

// Reading a study store's snapshot: the rows of its table arrays are handed over one by one as
// they are parsed, so that merging a large bank never builds its document tree.
#include "base/log.h"
#include "review/core/study_sql.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hz::review {

// One member of a snapshot row, kept in a buffer reused from row to row.
struct SnapshotCell {
  std::string key;
  enum Kind { null, integer, real, text } kind = null;
  std::string value;  // text, or a nested value as JSON text
  qint64 number = 0;
  double realNumber = 0;

  QString textValue() const;
  SqlValue sqlValue() const;
};

class SnapshotRowSink {
 public:
  virtual ~SnapshotRowSink() = default;
  // One object of the array under the top-level key `sections[section]`; its members are
  // cells[0..n).
  virtual void row(int section, const std::vector<SnapshotCell>& cells, size_t n) = 0;
};

// Deepest nesting of a value inside a row member: a row nesting deeper is left out whole.
inline constexpr int kDeepestSnapshotValue = 64;

// Reads the snapshot text, handing every object of the named top-level arrays to `sink`.
// False when the text holds a JSON value that is not an object; throws StudyDbError when it
// is not UTF-8 JSON. Rows nesting deeper than kDeepestSnapshotValue never reach the sink;
// `refusedRows`, when given, counts them.
bool readSnapshotRows(const QByteArray& utf8, const std::vector<std::string>& sections, SnapshotRowSink& sink,
                      int* refusedRows = nullptr);

// A merge in two steps, so that the long one runs off the store's thread.
class SnapshotMergeJob {
 public:
  virtual ~SnapshotMergeJob() = default;
  // Reads the snapshot's rows without touching the store: any thread. False when the text holds
  // a value that is not an object; throws StudyDbError when it is not UTF-8 JSON.
  virtual bool read(const QByteArray& utf8) = 0;
  // On the store's thread: applies what was read in one transaction, weighed against the rows
  // stored now. True when a local row changed; nothing when the store's open file is no longer
  // the one the job began on (the account changed meanwhile), and nothing was written.
  virtual std::optional<bool> apply() = 0;
};

// The two steps over a store's own merge, which reads rows into itself (a SnapshotRowSink),
// reads the stamps stored now with readLocal(db) and applies in one transaction with finish().
template <class Store, class Merge>
class StoreMergeJob final : public SnapshotMergeJob {
 public:
  // Begun on the store's open file; `merge` was made on its connection.
  StoreMergeJob(Store& store, Merge merge, const std::vector<std::string>& sections, QString logTag)
      : store_(store), path_(store.openFile()), merge_(std::move(merge)), sections_(sections), logTag_(std::move(logTag)) {}

  bool read(const QByteArray& utf8) override { return readSnapshotRows(utf8, sections_, merge_, &refused_); }

  std::optional<bool> apply() override {
    if (store_.openFile() != path_) return std::nullopt;
    if (refused_ > 0) base::logLine(logTag_ + QStringLiteral(" 跳过嵌套过深的云端记录 %1 条").arg(refused_));
    merge_.readLocal(store_.handle());
    return merge_.finish();
  }

 private:
  Store& store_;
  QString path_;
  Merge merge_;
  const std::vector<std::string>& sections_;
  QString logTag_;
  int refused_ = 0;
};

}  // namespace hz::review
