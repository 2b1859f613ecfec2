#pragma once

#include "base/async_scope.h"
#include "base/lanes.h"
#include "base/json.h"
#include "base/task.h"
#include "notes/core/task_turns.h"

#include <QSet>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace hz::platform { class PreferenceStore; }

namespace hz::pdf {

// What a load found: the decoded map, and whether it must be migrated first (its "version"
// is not 2).
struct PdfScrollAnnotationLoad {
  std::optional<base::Json> map;
  bool needsMigration = false;
  // The map encoded again, for the one-time backup of annotations before their migration.
  std::optional<QString> legacyRaw() const;
};

// The annotations of each document in one file, "<stem>.json" in the store's folder,
// written crash-safely (a temporary file renamed over it), one save of a document at a
// time; read back with a fallback to the preference entry older versions kept them in.
// A file that exists but cannot be read is copied aside before a save replaces it.
class PdfScrollAnnotationStore {
 public:
  static constexpr const char* kFolderName = "pdf_scroll_annotations";

  // `folder` is the store's own folder (made when a save needs it); `prefs` may be null; the
  // files are written on `lane`.
  PdfScrollAnnotationStore(base::Lane& lane, QString folder, platform::PreferenceStore* prefs);

  static QString fileStem(const QString& documentKey);
  static QString legacyPrefsKey(const QString& documentKey) { return QStringLiteral("qelt_scroll_pdf_") + documentKey; }
  QString filePath(const QString& documentKey) const;
  const QString& folder() const { return folder_; }

  // Never fails: read problems are logged and lead to the next source, then to nothing.
  PdfScrollAnnotationLoad load(const QString& documentKey);
  // The file read but could not be applied: it is kept aside before the next save.
  void keepAsideBeforeNextSave(const QString& documentKey) { unreadable_.insert(documentKey); }

  struct SaveResult {
    bool ok = false;
    QString error;      // why not
    QString keptAside;  // the copy of an unreadable file made before this save
  };
  // Writes the payload; with a legacy text, also its backup (once). Saves of one document
  // run one after the other in the order they were asked for.
  base::Task<SaveResult> save(QString documentKey, base::Json payload, std::optional<QString> legacyRaw = std::nullopt);

  // The same without waiting, in the store's own scope, so that it outlives a page that
  // goes; a failure is logged after `logPrefix`.
  void saveInBackground(QString documentKey, base::Json payload, std::optional<QString> legacyRaw, QString logPrefix);

  // Saves writing their files now (at most one per document).
  int writesInProgress() const { return writing_; }

  // Runs on the writing thread after the temporary file is complete and before the rename;
  // false stops the save there (tests stop a save half-way with it).
  std::function<bool()> beforeRename;
  // The lane the store writes on, for the work of its pages.
  base::Lane& lane() const { return lane_; }

 private:
  base::Lane& lane_;
  QString folder_;
  platform::PreferenceStore* prefs_;
  notes::KeyedTurns turns_;
  QSet<QString> unreadable_;
  int writing_ = 0;
  base::AsyncScope background_;
};

// Converts annotations of the old layout (positions in the viewer's column at zoom 1) into
// page points, given each page's rectangle in that layout and its size in points. Throws
// std::runtime_error for shapes it cannot convert; the legacy data is then kept as it is.
base::Json migrateLegacyScrollAnnotations(const base::Json& legacy, const std::vector<QRectF>& layoutRects,
                                          const std::vector<QSizeF>& pageSizes, const QString& updatedAt);

}  // namespace hz::pdf
