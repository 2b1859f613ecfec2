#pragma once

// The stores of the two PDF pages' sessions: the reader's annotation file with the upload of
// its typed notes, and the single-page editor's annotation file with its cloud copy. A save
// writes what the document holds (the document writes its file as it always has: the note
// being typed, a legacy backup and the order of writes included); the work after a leave
// sends on what the computer alone still holds.
#include "base/task.h"
#include "editing/core/document_store.h"

#include <QPointer>
#include <QString>

#include <optional>

namespace hz::pdf {

class PdfPageEditorDocument;
class PdfPageEditorStore;
class PdfReaderDocument;
class PdfScrollAnnotationStore;

class PdfReaderAnnotationStore : public editing::DocumentStore {
 public:
  PdfReaderAnnotationStore(PdfScrollAnnotationStore& files, PdfReaderDocument& document);

  // The stored payload as text; none when nothing is stored.
  base::Task<std::optional<QString>> load() override;
  // Writes the document when it differs from its file; the reason when it could not.
  base::Task<std::optional<QString>> save(QString text) override;
  // The notes that changed since they were loaded or last sent go up.
  void afterLeave() override;
  // The next save is the page's leaving: it is written in the store's own time (the page does
  // not wait for it; a failure is logged) and counts as done.
  void leaveNext() { leaving_ = true; }

 private:
  PdfScrollAnnotationStore& files_;
  QPointer<PdfReaderDocument> doc_;
  bool leaving_ = false;
};

class PdfPageEditorAnnotationStore : public editing::DocumentStore {
 public:
  PdfPageEditorAnnotationStore(PdfPageEditorStore& files, PdfPageEditorDocument& document);

  base::Task<std::optional<QString>> load() override;
  base::Task<std::optional<QString>> save(QString text) override;
  // A written file that has not reached the cloud yet is pushed.
  void afterLeave() override;
  // The next save is the page's leaving: written and pushed in the store's own time.
  void leaveNext() { leaving_ = true; }

 private:
  PdfPageEditorStore& files_;
  QPointer<PdfPageEditorDocument> doc_;
  bool leaving_ = false;
};

}  // namespace hz::pdf
