#pragma once

#include "base/async_scope.h"
#include "base/json.h"
#include "base/task.h"
#include "base/time.h"
#include "pdf/core/pdf_annotation_models.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace hz::pdf {

class AnnotationService;
class PdfPageLocator;
class PdfScrollAnnotationStore;

// The reader's annotations of one open document: loading them (holding annotations of the
// oldest layout back until the pages are laid out), undo and redo, the debounced save, the
// explicit save and the flush when the page goes. UI-free; the reader page shows it.
class PdfReaderDocument : public QObject {
  Q_OBJECT
 public:
  static constexpr int kUndoLimit = 30;
  static constexpr int kSaveDelayMs = 1200;

  struct Deps {
    PdfScrollAnnotationStore* store = nullptr;
    AnnotationService* service = nullptr;  // may be null: nothing leaves the computer
    std::function<base::Timestamp()> now = [] { return base::Timestamp::now(); };
    int saveDelayMs = kSaveDelayMs;
  };
  PdfReaderDocument(QString documentKey, Deps deps, QObject* parent = nullptr);
  ~PdfReaderDocument() override;

  const QString& documentKey() const { return key_; }
  const PdfAnnotationSet& annotations() const { return set_; }
  bool isLoading() const { return loading_; }
  bool isSaving() const { return saving_ > 0; }
  bool legacyPending() const { return pendingLegacy_.has_value(); }
  bool canUndo() const { return !undo_.empty(); }
  bool canRedo() const { return !redo_.empty(); }
  bool saveScheduled() const { return saveTimer_.isActive(); }

  // Reads the stored annotations. Current ones are shown at once; old ones wait for
  // migrateLegacyIfReady. Annotations that do not read are logged, the page opens without
  // them, and their file is kept aside before the first save replaces it.
  void load();
  // Converts held-back annotations of the oldest layout once the locator knows the pages;
  // true when it did. A failed conversion keeps them (and blocks saving).
  bool migrateLegacyIfReady(const PdfPageLocator& locator);

  // A change: the state before it goes on the undo stack first; then the lists are edited
  // through `edit()`, and `commit()` schedules the save. `dropSnapshot()` takes a recorded
  // step back when the gesture changed nothing.
  void recordSnapshot();
  void dropSnapshot();
  PdfAnnotationSet& edit() { return set_; }
  void commit();
  void undo();
  void redo();

  struct SaveOutcome {
    bool saved = false;     // the file was written
    bool uploaded = false;  // the notes reached the backend (explicit saves wait for it)
    QString message;        // for the user: what was done, or why not
  };
  // Writes the annotations now. An explicit save also waits for the notes' upload, so that
  // its message claims a cloud sync only when one happened. The notes go up only when they
  // differ from what this computer loaded or last sent: a computer that only looked never
  // replaces the cloud's copy (the reader never reads it back).
  base::Task<SaveOutcome> saveNow(bool explicitSave);
  // The page goes: a pending debounced save is written at once, outliving the page.
  void flushOnExit();
  // Run before every save builds what it writes: the note being typed takes the text typed
  // so far, and its edit goes on.
  void setSyncBeforeSave(std::function<void(PdfAnnotationSet&)> sync) { syncBeforeSave_ = std::move(sync); }
  // Leaving by the page's own way back: a full save (the file and the notes' upload) that
  // outlives the page.
  void saveOnLeaving();

 Q_SIGNALS:
  // The lists were replaced or changed (repaint).
  void annotationsChanged();
  // Loading, saving, undo or redo availability changed.
  void stateChanged();

 private:
  struct Snapshot {
    std::vector<StrokePtr> strokes;
    std::vector<PdfMaskRect> masks;
    std::vector<PdfStickyNote> notes;
    std::vector<PdfImageItem> images;
  };
  Snapshot snapshot() const;
  void applySnapshot(Snapshot s);
  void apply(const base::Json& data);
  void scheduleSave();
  void syncEditingNote() {
    if (syncBeforeSave_) syncBeforeSave_(set_);
  }
  // The notes to upload when they changed since they were loaded or last sent; none else.
  std::optional<std::vector<PdfAnnotation>> changedNotes() const;
  // Uploads them; the sent copy follows once the backend took them.
  base::Task<bool> upload(std::vector<PdfAnnotation> notes);

  QString key_;
  std::function<void(PdfAnnotationSet&)> syncBeforeSave_;
  Deps d_;
  PdfAnnotationSet set_;
  std::vector<Snapshot> undo_, redo_;
  std::optional<base::Json> pendingLegacy_;
  std::optional<QString> legacyRaw_;
  // The notes as this computer loaded or last uploaded them; shared with uploads that
  // outlive the page.
  std::shared_ptr<base::Json> sentNotes_ = std::make_shared<base::Json>(base::Json::array());
  bool loading_ = true;
  int saving_ = 0;
  QTimer saveTimer_;
  base::AsyncScope scope_;
};

}  // namespace hz::pdf
