#pragma once

// The content hot update: the maker's manifest of new or changed catalogue items, fetched
// when the user asks, applied only when the release key signed it and it is not older than
// the one applied before; the applied text and the catalogue cache are written crash-safely.
#include "base/json.h"
#include "base/task.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace hz::extensions {

class ExtensionManager;

struct HotUpdateResult {
  bool success = false;
  QString message;
};

class HotUpdateService : public QObject {
  Q_OBJECT
 public:
  struct Reply {
    int status = 0;  // 0: no answer
    QByteArray body;
  };
  struct Ports {
    // GETs a path of the maker's site ("/extensions/hot_update.json" and its ".sig").
    std::function<base::Task<Reply>(QString path)> fetch;
    QByteArray trustedKey;
    // "<application support>/hot_updates".
    QString folder;
    std::function<QDateTime()> now;
    // Hands the featured-notes part on; answers how many notes it holds. None: 0.
    std::function<int(const base::Json& catalogue)> applyFeaturedNotes;
  };
  HotUpdateService(ExtensionManager& manager, Ports ports, QObject* parent = nullptr);

  static inline const QString kBaseVersion = QStringLiteral("1.0.0.base");

  void init();
  bool isChecking() const { return checking_; }
  std::optional<QDateTime> lastCheckedAt() const { return lastCheckedAt_; }
  const QString& currentVersion() const { return currentVersion_; }
  QString manifestPath() const;

  base::Task<HotUpdateResult> checkAndApplyUpdates(bool force = false);

  // Dotted versions compared part by part as numbers (a missing part is 0).
  static int compareVersions(const QString& a, const QString& b);

 Q_SIGNALS:
  void changed();

 private:
  HotUpdateResult finish(HotUpdateResult result);

  ExtensionManager& manager_;
  Ports ports_;
  bool initialized_ = false;
  bool checking_ = false;
  std::optional<QDateTime> lastCheckedAt_;
  QString currentVersion_ = kBaseVersion;
};

}  // namespace hz::extensions
