#pragma once

#include "base/async_scope.h"
#include "base/lanes.h"
#include "base/json.h"
#include "base/task.h"
#include "base/time.h"
#include "pdf/core/pdf_annotation_models.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace hz::notes { class CloudStorageService; }

namespace hz::pdf {

// The single-page editor's picture record in its file: x, y, width and height to one
// decimal, "cloudUrl" left out when there is none; 240 × 180 when the size is missing.
base::Json pageEditorImageToJson(const PdfImageItem& image);
PdfImageItem pageEditorImageFromJson(const base::Json& json);

// {"itemId", "updatedAt", "strokes", "notes", "masks", "images"}.
base::Json buildPageEditorFile(const QString& itemId, const PdfAnnotationSet& set, base::Timestamp now);
// The four lists by key (missing: empty); throws PdfRecordError on a wrong type.
PdfAnnotationSet readPageEditorFile(const base::Json& file, base::Timestamp now);

// The single-page editor's annotations of one catalog item per file,
// "valuable_annotations/<id>.json", and their cloud copy under the book
// "__valuable_pdf_annotations__" (empty chapter, node = the item id). Files are written
// whole through a temporary file in the order the saves were started.
class PdfPageEditorStore {
 public:
  static constexpr const char* kFolderName = "valuable_annotations";
  static constexpr const char* kCloudBook = "__valuable_pdf_annotations__";

  // `cloud` may be null: nothing leaves the computer.
  // `lane`: where the files are written, one at a time.
  PdfPageEditorStore(base::Lane& lane, QString folder, notes::CloudStorageService* cloud);
  ~PdfPageEditorStore();

  const QString& folder() const { return folder_; }
  // The item id as one safe file name.
  QString filePath(const QString& itemId) const;

  struct SaveResult {
    bool saved = false;
    QString error;
    base::Json file;  // what was written
  };
  // Writes the file; with `push` its cloud copy follows (not awaited).
  base::Task<SaveResult> save(QString itemId, PdfAnnotationSet set, bool push);
  // Writes and pushes the file in the store's own time (the page asking may be gone).
  void saveInBackground(QString itemId, PdfAnnotationSet set);
  // Runs work that outlives the page starting it (the store lives as long as the window).
  void runInBackground(base::Task<> task) { background_.spawn(std::move(task)); }
  // The stored object, or {"strokes": [], "notes": [], "masks": [], "images": []}.
  base::Json load(const QString& itemId) const;
  // A cloud copy newer than the local file is written locally and returned.
  base::Task<std::optional<base::Json>> pullNewerCloudCopy(QString itemId);
  // Pushes the local file; false when there is none that reads.
  bool pushLocalToCloud(const QString& itemId);
  // The outcome of the cloud pushes started so far (tests and the save message).
  base::Task<bool> pushNow(QString itemId, base::Json file);

  std::function<base::Timestamp()> now = [] { return base::Timestamp::now(); };
  // Tests stop a write before its rename.
  std::function<bool()> beforeRename;
  // The lane the store writes on, for the work of its pages.
  base::Lane& lane() const { return writer_.lane(); }

 private:
  QString folder_;
  notes::CloudStorageService* cloud_;
  base::Strand writer_;  // one at a time: writes land in the order they were started
  base::AsyncScope background_;  // cloud pushes that outlive the page asking for them
};

}  // namespace hz::pdf
