#pragma once

// Where a question's picture comes from, in this order: the user's own copy (only inside the
// bank's user folder), the bank's media folder, or one download through a signed address
// into the media folder. One download per picture at a time; a second request waits for it.
#include "banks/core/bank_records.h"
#include "base/task.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace hz::banks {

class BankImageStore {
 public:
  // Bytes received so far and in all (not positive when the answer gives no length).
  using Progress = std::function<void(qint64 received, qint64 total)>;
  struct Deps {
    // The signed address of a media key of a collection, or none.
    std::function<base::Task<std::optional<QString>>(QString collection, QString key)> signUrl;
    QNetworkAccessManager* network = nullptr;
  };
  static constexpr qint64 kUserFileMinBytes = 100;   // a file this small or smaller is broken
  static constexpr qint64 kMediaFileMinBytes = 512;
  static constexpr int kConnectMs = 15000;
  static constexpr int kReceiveMs = 30000;

  BankImageStore(BankKind kind, QString mediaFolder, QString userFolder, Deps deps);
  ~BankImageStore();

  // The picture file, or none (never throws).
  base::Task<std::optional<QString>> getOrFetchImage(BankQuestion question, Progress progress = {});
  // The question's file in the media folder (created when missing), whether or not it is
  // there; none for a media key that would lie outside the folder.
  std::optional<QString> localFile(const BankQuestion& question) const;
  // How many downloads were started (for tests of the order).
  int downloadsStarted() const { return downloads_; }

 private:
  class Turn;
  base::Task<std::optional<QString>> download(QString key, QString cacheFile, Progress progress);
  QString tag() const;

  BankKind kind_;
  QString mediaFolder_;
  QString userFolder_;
  Deps deps_;
  QHash<QString, std::shared_ptr<Turn>> running_;
  int downloads_ = 0;
};

}  // namespace hz::banks
