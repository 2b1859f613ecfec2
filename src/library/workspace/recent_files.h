#pragma once

// The account's recently opened local files (maps, Word, Markdown and text files), newest
// first, at most 50, one record per path, kept in the preference store under the account's
// scope.
#include "base/json.h"
#include "base/task.h"
#include "seams/core/recent_files_seam.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace hz::platform { class PreferenceStore; }

namespace hz::library {

struct LocalFileRecord {
  QString path;
  QString title;
  qint64 lastOpened = 0;
  qint64 sizeBytes = 0;

  base::Json toJson() const;
  static LocalFileRecord fromJson(const base::Json& json);
  friend bool operator==(const LocalFileRecord&, const LocalFileRecord&) = default;
};

class RecentFilesService : public QObject, public seams::RecentFilesSeam {
  Q_OBJECT
 public:
  struct Deps {
    platform::PreferenceStore* prefs = nullptr;
    // The account scope ("guest" without a signed-in user).
    std::function<QString()> scope;
    std::function<qint64()> nowMs;
  };
  static constexpr int kMaxRecords = 50;
  static QString legacyKey();
  static QString scopedKey(const QString& scope);
  // The title a record shows: the file name, without a trailing ".qmind".
  static QString titleFor(const QString& path);

  explicit RecentFilesService(Deps deps, QObject* parent = nullptr);

  // Loads the list (migrating the unscoped one once) and publishes it.
  void init();
  // The records whose files still exist, newest first; empty on any error. Never writes,
  // except the one-time move of the unscoped list to a signed-in account.
  std::vector<LocalFileRecord> loadRecentFiles();
  base::Task<> recordFileOpen(QString path) override;
  // The same, done at once (every write replaces the list the call loaded, so two calls in
  // a row never lose one another's change).
  void record(const QString& path);
  // Drops the path's record; the file itself is never touched.
  void removeRecord(const QString& path);
  // Reloads the list of the scope now current.
  void switchAccountScope();
  const std::vector<LocalFileRecord>& current() const { return current_; }

 Q_SIGNALS:
  void changed();

 private:
  void store(const std::vector<LocalFileRecord>& records);
  void publish(std::vector<LocalFileRecord> records);

  Deps deps_;
  std::vector<LocalFileRecord> current_;
};

}  // namespace hz::library
