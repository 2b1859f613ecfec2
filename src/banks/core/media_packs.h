#pragma once

// Offline picture packs: every picture of a bank fetched in one run into the same media
// folder the players read, signed in batches, four downloads at a time, each streamed to a
// temporary file and moved into place only when it arrived whole. A run can be cancelled;
// the next one fetches only what is still missing.
#include "banks/core/bank_records.h"
#include "base/async_scope.h"
#include "base/task.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QNetworkAccessManager;

namespace hz::platform { class PreferenceStore; }

namespace hz::banks {

// The packs in the order of the banner and of the size table.
inline constexpr std::array<BankKind, 3> kPackOrder = {BankKind::Atlas, BankKind::Pathology, BankKind::Ecg};

QString packLabel(BankKind pack);         // "影像学图谱"
QString packCountingWord(BankKind pack);  // "张影像"
QString packName(BankKind pack);          // "atlas": size-table key, signing collection

enum class MediaPackStatus { Idle, Running, Done, Failed };

// The live record of one pack's run.
struct MediaPackProgress {
  MediaPackStatus status = MediaPackStatus::Idle;
  qint64 total = 0;   // pictures missing when the run started
  qint64 done = 0;
  qint64 failed = 0;
  bool cancelRequested = false;
  bool bannerHidden = false;
  qint64 handled() const { return done + failed; }
};

struct MediaPackStats {
  qint64 totalCount = 0;
  qint64 downloadedCount = 0;
  qint64 diskBytes = 0;
  qint64 totalBytes = 0;
  qint64 missingBytes = 0;
};

struct MediaPackItem {
  QString path;  // relative to the pack folder
  qint64 size = 0;
  friend bool operator==(const MediaPackItem&, const MediaPackItem&) = default;
};

// The pack's pictures from its catalog: official topics only, each relative path once in
// first-seen order. Paths that could leave the folder (absolute, "..", backslashes) are no
// pack pictures.
std::vector<MediaPackItem> packItems(const std::vector<BankCategory>& systems, const QHash<QString, qint64>& sizes);
// One pack's entries of the size table; throws std::runtime_error on a malformed table.
QHash<QString, qint64> parseSizeTable(const QByteArray& json, BankKind pack);

class MediaPackService : public QObject {
  Q_OBJECT
 public:
  static constexpr int kBatch = 200;
  static constexpr int kWorkers = 4;
  static constexpr qint64 kMinBytes = 512;  // a file this small or smaller is missing
  static constexpr int kHideAfterMs = 5000;
  static constexpr int kConnectMs = 15000;
  static constexpr int kReceiveMs = 60000;

  struct Deps {
    std::function<std::vector<BankCategory>(BankKind)> catalog;
    std::function<QString(BankKind)> folder;
    // The signed address of every key that could be signed.
    std::function<base::Task<QMap<QString, QString>>(QString collection, QStringList keys)> sign;
    QNetworkAccessManager* network = nullptr;
    platform::PreferenceStore* prefs = nullptr;
    QString sizeTable = QStringLiteral(":/banks/media_pack_sizes.json");
    // Runs `fn` once after `ms` (tests run it when they choose).
    std::function<void(int ms, std::function<void()> fn)> later;
  };
  static inline const QString kPromptedMarker = QStringLiteral("offered");
  static QString promptedKey(BankKind pack);  // "media_pack_prompted_atlas"

  explicit MediaPackService(Deps deps, QObject* parent = nullptr);
  ~MediaPackService() override;

  const MediaPackProgress& progressOf(BankKind pack) const { return progress_[size_t(pack)]; }
  bool isRunning(BankKind pack) const { return progressOf(pack).status == MediaPackStatus::Running; }
  // Packs shown by the banner, in pack order.
  QList<BankKind> visiblePacks() const;

  std::vector<MediaPackItem> items(BankKind pack);
  QString folderOf(BankKind pack) const { return deps_.folder(pack); }
  // Throws on a file-system error.
  base::Task<MediaPackStats> stats(BankKind pack);
  // Ends when the run has ended; a second start while one runs returns at once.
  base::Task<> startDownload(BankKind pack);
  // Starts a run without waiting for it.
  void start(BankKind pack);
  void cancel(BankKind pack);
  // Stops a running download, then empties the pack folder. Throws on a file-system error.
  base::Task<> clear(BankKind pack);
  void hideBanner(BankKind pack);
  base::Task<bool> shouldPrompt(BankKind pack);
  void markPrompted(BankKind pack);

  // Signing requests made and downloads started (for tests).
  int signRequests() const { return signRequests_; }
  int downloadsStarted() const { return downloads_; }

 Q_SIGNALS:
  void changed();
  void workerEnded();

 private:
  MediaPackProgress& at(BankKind pack) { return progress_[size_t(pack)]; }
  const QHash<QString, qint64>& sizesOf(BankKind pack);
  void notify() { Q_EMIT changed(); }
  base::Task<> run(BankKind pack);
  base::Task<> worker(BankKind pack, std::shared_ptr<QStringList> work, std::shared_ptr<int> cursor,
                      QMap<QString, QString> urls, QString folder);
  base::Task<bool> downloadOne(QString url, QString target);

  Deps deps_;
  std::array<MediaPackProgress, 3> progress_{};
  std::optional<std::array<QHash<QString, qint64>, 3>> sizes_;
  std::array<int, 3> activeWorkers_{};
  int signRequests_ = 0;
  int downloads_ = 0;
  base::AsyncScope scope_;
};

// A valid picture file: a regular file larger than 512 bytes.
bool isDownloadedPicture(const QString& path);

}  // namespace hz::banks
