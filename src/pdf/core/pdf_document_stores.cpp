/*
 * Connects the editing sessions of the two PDF pages to their documents and annotation files. load
 * reads the file as text, while save lets the document write its own state and returns a reason
 * only on failure. Both stores hold their document through a QPointer, because the page can close
 * before the store is done with it. leaveNext must come before the save it is meant for.
 */
#include "pdf/core/pdf_document_stores.h"

#include "base/json.h"
#include "pdf/core/pdf_page_editor_document.h"
#include "pdf/core/pdf_page_editor_store.h"
#include "pdf/core/pdf_reader_document.h"
#include "pdf/core/pdf_scroll_annotation_store.h"

#include <utility>

namespace hz::pdf {

namespace {
const QString kGone = QStringLiteral("批注页面已关闭");
}  // namespace

PdfReaderAnnotationStore::PdfReaderAnnotationStore(PdfScrollAnnotationStore& files, PdfReaderDocument& document)
    : files_(files), doc_(&document) {}

base::Task<std::optional<QString>> PdfReaderAnnotationStore::load() {
  const QString key = doc_ ? doc_->documentKey() : QString();
  const PdfScrollAnnotationLoad found = files_.load(key);
  if (!found.map) co_return std::nullopt;
  co_return base::dumpJsonText(*found.map);
}

base::Task<std::optional<QString>> PdfReaderAnnotationStore::save(QString text) {
  QPointer<PdfReaderDocument> doc = doc_;
  if (!doc) co_return kGone;
  // Reading the flag also clears it, so only one save takes the leaving path. That save reports
  // success before the outcome of the write is known.
  if (std::exchange(leaving_, false)) {
    doc->writeInBackground();
    co_return std::nullopt;
  }
  // The file holds the document already (an explicit save wrote it): nothing is written again.
  if (!doc->isModified() && text == doc->recordedText()) co_return std::nullopt;
  // The document may be destroyed during this wait; what follows uses only the outcome.
  const PdfReaderDocument::SaveOutcome outcome = co_await doc->saveNow(false);
  if (outcome.saved) co_return std::nullopt;
  co_return outcome.message;
}

void PdfReaderAnnotationStore::afterLeave() {
  if (doc_) doc_->uploadChangedNotesInBackground();
}

PdfPageEditorAnnotationStore::PdfPageEditorAnnotationStore(PdfPageEditorStore& files, PdfPageEditorDocument& document)
    : files_(files), doc_(&document) {}

base::Task<std::optional<QString>> PdfPageEditorAnnotationStore::load() {
  if (!doc_) co_return std::nullopt;
  // Gives text whenever the document still exists, unlike the reader's load, which can also report
  // that nothing is stored.
  co_return base::dumpJsonText(files_.load(doc_->itemId()));
}

base::Task<std::optional<QString>> PdfPageEditorAnnotationStore::save(QString text) {
  (void)text;  // the document writes what it holds
  QPointer<PdfPageEditorDocument> doc = doc_;
  if (!doc) co_return kGone;
  if (std::exchange(leaving_, false)) {
    doc->flushOnExit();
    co_return std::nullopt;
  }
  // Relies on the document's own flag alone; the reader's save compares the text as well.
  if (!doc->hasUnsavedChanges()) co_return std::nullopt;
  const PdfPageEditorDocument::SaveOutcome outcome = co_await doc->saveNow(false);
  if (outcome.saved) co_return std::nullopt;
  co_return outcome.message;
}

void PdfPageEditorAnnotationStore::afterLeave() {
  if (doc_) doc_->pushPendingInBackground();
}

}  // namespace hz::pdf
