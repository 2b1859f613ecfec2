/*
 * Holds the annotations of one document in memory with their undo history, and carries them to the
 * local store and the note service. Loading fills the set and starts the history; an edit records
 * a snapshot, changes the set and commits, which restarts the save timer. A save writes the whole
 * set, notes which revision the file holds and uploads the sticky notes only if they differ from
 * the last list counted as sent. Annotations in the legacy form wait for the page layout, and
 * until they are converted nothing is saved.
 */
#include "pdf/core/pdf_reader_document.h"

#include "base/describe_exception.h"
#include "base/json.h"
#include "base/log.h"
#include "pdf/core/annotation_service.h"
#include "pdf/core/pdf_page_locator.h"
#include "pdf/core/pdf_scroll_annotation_store.h"

#include <stdexcept>

namespace hz::pdf {

using base::Json;

namespace {
const QString kReaderLog = QStringLiteral("[PdfAnnotationPage] ");

Json notesJson(const std::vector<PdfAnnotation>& notes) {
  Json list = Json::array();
  for (const PdfAnnotation& a : notes) list.push_back(a.toJson());
  return list;
}

std::vector<PdfAnnotation> annotationsOf(const PdfAnnotationSet& set) {
  std::vector<PdfAnnotation> notes;
  for (const PdfStickyNote& n : set.notes) notes.push_back(PdfAnnotation::fromNote(n));
  return notes;
}
}  // namespace

// Compares the lists as JSON. Deleting the last note is a change too and returns an empty list,
// which is not the same as nullopt.
std::optional<std::vector<PdfAnnotation>> PdfReaderDocument::changedNotes() const {
  std::vector<PdfAnnotation> notes = annotationsOf(set_);
  if (notesJson(notes) == *sentNotes_) return std::nullopt;
  return notes;
}

base::Task<bool> PdfReaderDocument::upload(std::vector<PdfAnnotation> notes) {
  // The coroutine holds its own reference, so recording the result after the await does not go
  // through the document.
  const std::shared_ptr<Json> sent = sentNotes_;
  const Json list = notesJson(notes);
  base::Task<bool> uploading = d_.service->saveAnnotations(std::move(notes), key_);
  const bool accepted = co_await std::move(uploading);
  // After a refused upload the old list stays, so the same notes count as changed at the next
  // save.
  if (accepted) *sent = list;
  co_return accepted;
}

PdfReaderDocument::PdfReaderDocument(QString documentKey, Deps deps, QObject* parent)
    : QObject(parent), key_(std::move(documentKey)), d_(std::move(deps)) {
  saveTimer_.setSingleShot(true);
  saveTimer_.setInterval(d_.saveDelayMs);
  connect(&saveTimer_, &QTimer::timeout, this, [this] {
    // A callback set here takes the place of saveNow altogether.
    if (debouncedSave_) {
      debouncedSave_();
      return;
    }
    scope_.spawn([](PdfReaderDocument* self) -> base::Task<> {
      base::Task<SaveOutcome> saving = self->saveNow(false);
      co_await std::move(saving);
    }(this));
  });
}

PdfReaderDocument::~PdfReaderDocument() = default;

void PdfReaderDocument::load() {
  try {
    const PdfScrollAnnotationLoad found = d_.store->load(key_);
    if (found.map) {
      if (found.needsMigration) {
        // The legacy form needs the page rectangles, which are not at hand here, so it is parked
        // for migrateLegacyIfReady and the set stays empty for now.
        pendingLegacy_ = found.map;
        legacyRaw_ = found.legacyRaw();
      } else {
        apply(*found.map);
      }
    }
  } catch (...) {
    base::logLine(kReaderLog + QStringLiteral("本地读取批注异常: ") + base::describeException(std::current_exception()));
    // What is on disk stays readable for a later version: a copy is kept before it is replaced.
    d_.store->keepAsideBeforeNextSave(key_);
  }
  // What this computer has is what it counts as sent: only a change of it goes up.
  *sentNotes_ = notesJson(annotationsOf(set_));
  history_.reset(snapshot(), true);
  // Taken after apply, so that what was just read counts as saved.
  savedRevision_ = revision_;
  loading_ = false;
  Q_EMIT annotationsChanged();
  Q_EMIT stateChanged();
}

void PdfReaderDocument::apply(const Json& data) {
  // Parsed into a local first: if applyPayload throws, the current set is untouched.
  PdfAnnotationSet set = applyPayload(data, d_.now());
  set_ = std::move(set);
  changed();
}

// Returns false when nothing is pending, when no pages are known yet or when the conversion fails.
// After a failure the pending data stays, so a later call tries again and saves remain blocked.
bool PdfReaderDocument::migrateLegacyIfReady(const PdfPageLocator& locator) {
  if (!pendingLegacy_) return false;
  const std::vector<QRectF> rects = locator.layoutRectsAtUnitZoom();
  if (rects.empty()) return false;
  std::vector<QSizeF> sizes;
  for (int i = 0; i < static_cast<int>(rects.size()); ++i)
    sizes.push_back(i < locator.pageCount() ? locator.sizePtOf(i) : QSizeF(595, 842));
  try {
    const Json converted = migrateLegacyScrollAnnotations(*pendingLegacy_, rects, sizes, d_.now().toLocalIso8601());
    apply(converted);
  } catch (...) {
    base::logLine(kReaderLog + QStringLiteral("旧版批注换算失败，保留原数据不动: ") +
                  base::describeException(std::current_exception()));
    return false;
  }
  // Cleared only after the converted data was applied, and needed for the save scheduled below,
  // since saveNow refuses while this is set.
  pendingLegacy_.reset();
  Q_EMIT annotationsChanged();
  Q_EMIT stateChanged();
  scheduleSave();
  return true;
}

std::shared_ptr<const PdfReaderDocument::Snapshot> PdfReaderDocument::snapshot() const {
  // Strokes never change once finished: the records are shared; the rest are copied.
  return std::make_shared<const Snapshot>(Snapshot{set_.strokes, set_.masks, set_.notes, set_.images});
}

// Puts the live set in place of the current history entry, which may be older than the latest
// edits.
void PdfReaderDocument::refreshNewest() { history_.substitute(history_.current(), snapshot()); }

void PdfReaderDocument::applySnapshot(const Snapshot& s) {
  set_.strokes = s.strokes;
  set_.masks = s.masks;
  set_.notes = s.notes;
  set_.images = s.images;
  changed();
  Q_EMIT annotationsChanged();
}

// Call it before the change. From state A the history becomes A, A; after an edit to B, undo first
// turns the upper entry into B and then steps back to A, so redo can return to B.
void PdfReaderDocument::recordSnapshot() {
  // The state before the change stays below; the newest state stands for what follows.
  refreshNewest();
  history_.record(snapshot());
  Q_EMIT stateChanged();
}

// Removes the history entry only; the live set and the save timer are left alone.
void PdfReaderDocument::dropSnapshot() {
  if (!canUndo()) return;
  history_.dropNewest();
  Q_EMIT stateChanged();
}

void PdfReaderDocument::commit() {
  changed();
  Q_EMIT annotationsChanged();
  scheduleSave();
}

void PdfReaderDocument::undo() {
  if (!canUndo()) return;
  // Without this, redo would bring back the state as it was when recorded, without the edits made
  // since.
  refreshNewest();
  const std::shared_ptr<const Snapshot> s = history_.undo();
  applySnapshot(*s);
  Q_EMIT stateChanged();
  scheduleSave();
}

void PdfReaderDocument::redo() {
  if (!canRedo()) return;
  refreshNewest();
  const std::shared_ptr<const Snapshot> s = history_.redo();
  applySnapshot(*s);
  Q_EMIT stateChanged();
  scheduleSave();
}

// Starting a running timer begins its interval again, so a run of edits leads to one save after a
// pause.
void PdfReaderDocument::scheduleSave() { saveTimer_.start(); }

base::Task<PdfReaderDocument::SaveOutcome> PdfReaderDocument::saveNow(bool explicitSave) {
  SaveOutcome out;
  if (pendingLegacy_) {
    out.message = QStringLiteral("旧版批注尚未换算完成，暂不保存");
    co_return out;
  }
  // A counter and not a flag, because a second save can start while the first is awaiting its
  // write.
  ++saving_;
  Q_EMIT stateChanged();
  // Has to come before the revision and the payload are taken, since it can bring in text still
  // being typed and report a change.
  syncEditingNote();
  // Revision, payload and notes are taken together before the await. If revision 7 is being
  // written and an edit makes it 8, savedRevision_ becomes 7 and stays behind.
  const quint64 revision = revision_;
  const Json payload = buildPayload(set_, d_.now());
  std::optional<std::vector<PdfAnnotation>> notes = changedNotes();
  base::Task<PdfScrollAnnotationStore::SaveResult> saving = d_.store->save(key_, payload, legacyRaw_);
  const PdfScrollAnnotationStore::SaveResult written = co_await std::move(saving);
  if (!written.ok) {
    base::logLine(kReaderLog + QStringLiteral("保存批注异常: ") + written.error);
    out.message = QStringLiteral("批注保存失败，请稍后重试");
  } else {
    // Kept after a failed write, so that the next save hands it to the store again.
    legacyRaw_.reset();
    out.saved = true;
    // Only what the file now holds counts as saved.
    if (revision > savedRevision_) savedRevision_ = revision;
    // An explicit save waits for the upload so that its message can mention it; other saves leave
    // the upload to the scope and report only the local write.
    if (d_.service && notes && explicitSave) {
      base::Task<bool> uploading = upload(std::move(*notes));
      out.uploaded = co_await std::move(uploading);
    } else if (d_.service && notes) {
      scope_.spawn([](PdfReaderDocument* self, std::vector<PdfAnnotation> list) -> base::Task<> {
        base::Task<bool> uploading = self->upload(std::move(list));
        co_await std::move(uploading);
      }(this, std::move(*notes)));
    }
    out.message = out.uploaded ? QStringLiteral("批注与遮挡已保存至本地，便签已同步云端")
                               : QStringLiteral("批注与遮挡已保存至本地");
  }
  --saving_;
  Q_EMIT stateChanged();
  co_return out;
}

void PdfReaderDocument::flushOnExit() {
  // A timer that is not running means no save is waiting, so there is nothing to flush.
  if (!saveTimer_.isActive()) return;
  saveTimer_.stop();
  if (pendingLegacy_) return;
  syncEditingNote();
  // The payload is built now and the write handed to the store, so it does not depend on this
  // document's scope.
  d_.store->saveInBackground(key_, buildPayload(set_, d_.now()), legacyRaw_,
                             kReaderLog + QStringLiteral("离开页面时保存批注异常: "));
}

}  // namespace hz::pdf

namespace hz::pdf {

// The callback returns nothing, so the texts from before and after are compared by position to
// find out whether it changed the set. One difference is enough, and changed() is called at most
// once.
void PdfReaderDocument::syncEditingNote() {
  if (!syncBeforeSave_) return;
  std::vector<QString> before;
  before.reserve(set_.notes.size());
  for (const PdfStickyNote& n : set_.notes) before.push_back(n.text);
  syncBeforeSave_(set_);
  for (std::size_t i = 0; i < set_.notes.size(); ++i) {
    if (i >= before.size() || set_.notes[i].text != before[i]) {
      changed();
      return;
    }
  }
}

QString PdfReaderDocument::textOf(const PdfAnnotationSet& set) {
  // The payload without its time of writing: the same lists give the same text.
  Json payload = buildPayload(set, base::Timestamp());
  payload.erase("updatedAt");
  return base::dumpJsonText(payload);
}

QString PdfReaderDocument::recordedText() {
  // Serialising the whole set is repeated only when the revision has moved since the cached text
  // was made.
  if (textRevision_ != revision_) {
    text_ = textOf(set_);
    textRevision_ = revision_;
  }
  return text_;
}

QString PdfReaderDocument::liveText() {
  if (!syncBeforeSave_ || !isEditingText()) return recordedText();
  // Typed text goes into a copy, so asking for the live text changes neither the set nor its
  // revision.
  PdfAnnotationSet typed = set_;
  syncBeforeSave_(typed);
  return textOf(typed);
}

void PdfReaderDocument::markSaved(const QString& savedText) {
  // saveNow marks what it wrote; a store that holds the document as it stands says so too.
  if (savedText == recordedText()) savedRevision_ = revision_;
}

void PdfReaderDocument::flushPendingText(bool finishEditing) {
  if (flushTyping_) flushTyping_(finishEditing);
}

void PdfReaderDocument::loadText(const QString& text, editing::LoadedAs as) {
  const std::optional<Json> parsed = base::parseJson(text);
  // Thrown before anything is altered, as are errors from apply, so a bad text leaves the document
  // as it was.
  if (!parsed) throw std::runtime_error("批注数据无法读取");
  apply(*parsed);
  // The loaded text replaces legacy data still waiting for conversion, which also lifts the block
  // on saving.
  pendingLegacy_.reset();
  history_.reset(snapshot(), as == editing::LoadedAs::StoredVersion);
  if (as == editing::LoadedAs::StoredVersion) savedRevision_ = revision_;
  Q_EMIT annotationsChanged();
  Q_EMIT stateChanged();
  // A draft is not yet what the store holds, so it is scheduled for writing; a stored version
  // needs no save.
  if (as == editing::LoadedAs::Draft) scheduleSave();
}

void PdfReaderDocument::writeInBackground() {
  // The content goes out below, so a pending timer would only write it a second time.
  saveTimer_.stop();
  if (pendingLegacy_) return;
  syncEditingNote();
  d_.store->saveInBackground(key_, buildPayload(set_, d_.now()), legacyRaw_, kReaderLog + QStringLiteral("保存批注异常: "));
  legacyRaw_.reset();
  savedRevision_ = revision_;
}

void PdfReaderDocument::uploadChangedNotesInBackground() {
  if (!d_.service) return;
  if (std::optional<std::vector<PdfAnnotation>> notes = changedNotes()) {
    *sentNotes_ = notesJson(*notes);
    d_.service->saveAnnotationsInBackground(std::move(*notes), key_);
  }
}

}  // namespace hz::pdf
