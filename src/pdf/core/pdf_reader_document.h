#pragma once

#include "base/async_scope.h"
#include "base/json.h"
#include "base/task.h"
#include "base/time.h"
#include "editing/core/edited_document.h"
#include "editing/core/snapshot_history.h"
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
// oldest layout back until the pages are laid out), undo and redo (a history of snapshots),
// the debounced save, the explicit save and the flush when a page goes without leaving. It is
// the document the reader page's session drives: its stored form is the payload as JSON text,
// modified while a change is not yet written. UI-free; the reader page shows it.
class PdfReaderDocument : public QObject, public editing::EditedDocument {
  Q_OBJECT
 public:
  static constexpr int kUndoLimit = 30;
  static constexpr int kSaveDelayMs = 1200;

  struct Deps {
    PdfScrollAnnotationStore* store = nullptr;
    AnnotationService* service = nullptr;  // may be null: nothing leaves the computer
    std::function<base::Timestamp()> now = [] { return base::Timestamp::now(); };
    int saveDelayMs = kSaveDelayMs;
    // The name the page shows (the document key when empty).
    QString title;
  };
  PdfReaderDocument(QString documentKey, Deps deps, QObject* parent = nullptr);
  ~PdfReaderDocument() override;

  const QString& documentKey() const { return key_; }
  const PdfAnnotationSet& annotations() const { return set_; }
  bool isLoading() const { return loading_; }
  bool isSaving() const { return saving_ > 0; }
  bool legacyPending() const { return pendingLegacy_.has_value(); }
  bool canUndo() const { return history_.undoCount() > 1; }
  bool canRedo() const { return history_.canRedo(); }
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
  // The page goes without leaving: a pending debounced save is written at once, outliving
  // the page.
  void flushOnExit();
  // The page leaves: what the lists hold is written in the store's own time (it outlives the
  // page; a failure is logged) and counts as saved.
  void writeInBackground();
  // Starts the debounce again (a save that could not run now).
  void saveLater() { scheduleSave(); }
  // Run before every save builds what it writes: the note being typed takes the text typed
  // so far, and its edit goes on.
  void setSyncBeforeSave(std::function<void(PdfAnnotationSet&)> sync) { syncBeforeSave_ = std::move(sync); }
  // The debounced save runs this instead of saveNow (the page's session saves through the
  // store, which calls saveNow); none: saveNow.
  void setDebouncedSave(std::function<void()> save) { debouncedSave_ = std::move(save); }
  // A note being typed: its text is brought in (and its edit ended with `finish`), and whether
  // one is typed now. Set by the view that edits the notes.
  void setTyping(std::function<void(bool finish)> flush, std::function<bool()> typing) {
    flushTyping_ = std::move(flush);
    typing_ = std::move(typing);
  }
  // The page was left: the notes that changed since they were loaded or last sent go up, in
  // the annotation service's own time (the page may be gone).
  void uploadChangedNotesInBackground();

  // --- the document of the page's session
  QString recordedText() override;
  QString liveText() override;
  bool isModified() const override { return revision_ != savedRevision_; }
  void markSaved(const QString& savedText) override;
  void flushPendingText(bool finishEditing) override;
  bool isEditingText() const override { return typing_ && typing_(); }
  void loadText(const QString& text, editing::LoadedAs as) override;
  QString title() const override { return d_.title.isEmpty() ? key_ : d_.title; }
  void setTitle(const QString& title) override { d_.title = title; }
  QString displayName() const override { return title(); }
  QString identity() const override { return key_; }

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
  std::shared_ptr<const Snapshot> snapshot() const;
  // The newest state of the history becomes what the lists hold now.
  void refreshNewest();
  void applySnapshot(const Snapshot& s);
  void apply(const base::Json& data);
  void changed() { ++revision_; }
  void scheduleSave();
  // The note being typed takes its text so far; a change of it counts as a change.
  void syncEditingNote();
  static QString textOf(const PdfAnnotationSet& set);
  // The notes to upload when they changed since they were loaded or last sent; none else.
  std::optional<std::vector<PdfAnnotation>> changedNotes() const;
  // Uploads them; the sent copy follows once the backend took them.
  base::Task<bool> upload(std::vector<PdfAnnotation> notes);

  QString key_;
  std::function<void(PdfAnnotationSet&)> syncBeforeSave_;
  std::function<void()> debouncedSave_;
  std::function<void(bool)> flushTyping_;
  std::function<bool()> typing_;
  Deps d_;
  PdfAnnotationSet set_;
  // Its newest state stands for the lists as they are now (brought up to date before use).
  editing::SnapshotHistory<Snapshot> history_{kUndoLimit + 1};
  quint64 revision_ = 0;
  quint64 savedRevision_ = 0;
  quint64 textRevision_ = ~quint64(0);
  QString text_;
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
