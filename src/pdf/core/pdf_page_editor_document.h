#pragma once

#include "base/async_scope.h"
#include "base/task.h"
#include "editing/core/edited_document.h"
#include "editing/core/snapshot_history.h"
#include "pdf/core/pdf_annotation_models.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <vector>

namespace hz::pdf {

class PdfPageEditorStore;

// The single-page editor's annotations of one catalog item, all pages at once: loading,
// the undo history of immutable snapshots (50 steps, emptied on a page change), the 1 s
// save debounce, the explicit save that keeps the work dirty when it fails, the flush when
// the page goes without leaving and the newer cloud copy taken only while nothing is unsaved.
// It is the document the page's session drives: its stored form is the annotation file as
// JSON text, modified while a change is not yet written. UI-free.
class PdfPageEditorDocument : public QObject, public editing::EditedDocument {
  Q_OBJECT
 public:
  static constexpr int kUndoLimit = 50;
  static constexpr int kSaveDelayMs = 1000;

  PdfPageEditorDocument(QString itemId, PdfPageEditorStore& store, int saveDelayMs = kSaveDelayMs,
                        QObject* parent = nullptr);
  ~PdfPageEditorDocument() override;

  const QString& itemId() const { return itemId_; }
  const PdfAnnotationSet& annotations() const { return set_; }
  // 1-based page shown; the current page's items are those with this page number.
  int pageNumber() const { return page_; }
  void setPageNumber(int page);

  std::vector<StrokePtr> currentStrokes() const;
  std::vector<PdfStickyNote> currentNotes() const;
  std::vector<PdfMaskRect> currentMasks() const;
  std::vector<PdfImageItem> currentImages() const;

  // Reads the stored file; a file that does not read opens empty (logged).
  void load();

  // A change: edit the lists through `edit()` and then `commit()`, which records the step
  // and schedules the save. A gesture that changed nothing calls neither.
  PdfAnnotationSet& edit() { return set_; }
  void commit();
  // A change folded into the last step instead of a step of its own (the text of a note
  // when its editing ends goes with the step before it).
  void amend();
  // At most kUndoLimit steps back: the state before the oldest step kept is not reached again.
  bool canUndo() const { return history_.undoCount() > 1; }
  bool canRedo() const { return history_.canRedo(); }
  // False when there was nothing to undo or redo.
  bool undo();
  bool redo();

  // A typed note added as one step (an id is made when it has none); its id. What the
  // operation "pdf.addNote" and the canvas both call.
  QString addNote(PdfStickyNote note);

  // The cloud address of an uploaded picture (no undo step: it only says where a copy is).
  void setImageCloudUrl(const QString& imageId, const QString& url);

  // The current page's strokes, masks, or everything on it; false when nothing was there.
  bool clearPageStrokes();
  bool clearPageMasks();
  void clearPage();

  bool hasUnsavedChanges() const { return unsaved_; }
  bool hasPendingCloudSync() const { return pendingCloud_; }
  bool saveScheduled() const { return timer_.isActive(); }
  bool isSaving() const { return saving_ > 0; }

  struct SaveOutcome {
    bool saved = false;
    bool synced = false;
    QString message;
  };
  // Writes now; with `push` the cloud copy is sent and waited for, so the message says
  // whether it arrived. A failed write keeps the changes unsaved.
  base::Task<SaveOutcome> saveNow(bool push);
  // The page goes: unsaved work is written and pushed, or a saved file not yet in the
  // cloud is pushed; both outlive the page.
  void flushOnExit();
  // The page was left with everything written: a saved file not yet in the cloud is pushed,
  // in the store's own time.
  void pushPendingInBackground();
  // The debounced save runs this instead of saveNow (the page's session saves through the
  // store, which calls saveNow); none: saveNow.
  void setDebouncedSave(std::function<void()> save) { debouncedSave_ = std::move(save); }
  // Starts the debounce again (a save that could not run now).
  void saveLater() { timer_.start(); }
  // A note being typed: its edit ended (with `finish`) before a save or a leave, and whether
  // one is typed now. Set by the view that edits the notes.
  void setTyping(std::function<void(bool finish)> flush, std::function<bool()> typing) {
    flushTyping_ = std::move(flush);
    typing_ = std::move(typing);
  }
  // The name the page shows.
  void setTitleText(QString title) { title_ = std::move(title); }

  // --- the document of the page's session
  QString recordedText() override;
  QString liveText() override { return recordedText(); }
  bool isModified() const override { return unsaved_; }
  void markSaved(const QString& savedText) override;
  void flushPendingText(bool finishEditing) override;
  bool isEditingText() const override { return typing_ && typing_(); }
  void loadText(const QString& text, editing::LoadedAs as) override;
  QString title() const override { return title_.isEmpty() ? itemId_ : title_; }
  void setTitle(const QString& title) override { title_ = title; }
  QString displayName() const override { return title(); }
  QString identity() const override { return itemId_; }
  // After each save that wrote the file: the texts of every note that has one, as
  // "[第<page>页研读批注] <trimmed text>" (for the assistant's index; runs in the store's time).
  std::function<base::Task<>(QStringList texts)> notesSaved;
  static QStringList noteTexts(const PdfAnnotationSet& set);

  // Takes a newer cloud copy unless something is unsaved; true when it did.
  base::Task<bool> takeNewerCloudCopy();

 Q_SIGNALS:
  void annotationsChanged();
  void stateChanged();

 private:
  using Snapshot = PdfAnnotationSet;
  // Shows a state of the history and saves it; false without one.
  bool show(const std::shared_ptr<const Snapshot>& state);
  void scheduleSave();
  void resetHistory();

  QString itemId_;
  QString title_;
  PdfPageEditorStore& store_;
  std::function<void()> debouncedSave_;
  std::function<void(bool)> flushTyping_;
  std::function<bool()> typing_;
  quint64 textRevision_ = ~quint64(0);
  QString text_;
  PdfAnnotationSet set_;
  int page_ = 1;
  editing::SnapshotHistory<Snapshot> history_{kUndoLimit + 1};
  bool unsaved_ = false;
  bool pendingCloud_ = false;
  quint64 revision_ = 0;
  int saving_ = 0;
  QTimer timer_;
  base::AsyncScope scope_;
};

}  // namespace hz::pdf
