/*
 * One working set holds the annotations of all pages; edits change it in place, then commit or
 * amend copies it into the history and starts the save timer. Undo and redo copy a snapshot back
 * and save it like an edit. A revision number rises with each change of the set, which lets a save
 * that suspends tell whether its result still matches, and lets the stored text be cached. The
 * flags for unsaved work and for a pending cloud copy are tracked separately, since a file can be
 * written locally but not yet pushed.
 */
#include "pdf/core/pdf_page_editor_document.h"

#include "base/describe_exception.h"
#include "base/json.h"
#include "base/log.h"
#include "pdf/core/pdf_page_editor_store.h"

#include <algorithm>
#include <stdexcept>

namespace hz::pdf {

namespace {

// The page is read through a callable because strokes are held by pointer while notes, masks and
// images are plain values.
template <class T, class Page>
std::vector<T> onPage(const std::vector<T>& all, int page, Page pageOf) {
  std::vector<T> out;
  for (const T& t : all)
    if (pageOf(t) == page) out.push_back(t);
  return out;
}

template <class T, class Page>
bool dropPage(std::vector<T>& all, int page, Page pageOf) {
  const auto before = all.size();
  std::erase_if(all, [&](const T& t) { return pageOf(t) == page; });
  return all.size() != before;
}

const auto strokePage = [](const StrokePtr& s) { return s->pageNumber; };
const auto itemPage = [](const auto& i) { return i.pageNumber; };

}  // namespace

PdfPageEditorDocument::PdfPageEditorDocument(QString itemId, PdfPageEditorStore& store, int saveDelayMs, QObject* parent)
    : QObject(parent), itemId_(std::move(itemId)), store_(store) {
  timer_.setSingleShot(true);
  timer_.setInterval(saveDelayMs);
  connect(&timer_, &QTimer::timeout, this, [this] {
    if (debouncedSave_) {
      debouncedSave_();
      return;
    }
    // The document is passed as a parameter, not captured: a coroutine keeps its parameters in its
    // frame, while captures would die with the temporary lambda at its first suspension.
    scope_.spawn([](PdfPageEditorDocument* self) -> base::Task<> {
      base::Task<SaveOutcome> saving = self->saveNow(false);
      co_await std::move(saving);
    }(this), this);
  });
  resetHistory();
}

// The scope is closed here, while the members its saves use still exist.
PdfPageEditorDocument::~PdfPageEditorDocument() { scope_.close(); }

// The snapshot is a copy of the lists, so later changes through edit() don't reach into the
// history.
void PdfPageEditorDocument::resetHistory() { history_.reset(std::make_shared<const Snapshot>(set_), true); }

void PdfPageEditorDocument::setPageNumber(int page) {
  if (page == page_) return;
  page_ = page;
  // Each page starts with an empty history.
  resetHistory();
  Q_EMIT annotationsChanged();
  Q_EMIT stateChanged();
}

std::vector<StrokePtr> PdfPageEditorDocument::currentStrokes() const { return onPage(set_.strokes, page_, strokePage); }
std::vector<PdfStickyNote> PdfPageEditorDocument::currentNotes() const { return onPage(set_.notes, page_, itemPage); }
std::vector<PdfMaskRect> PdfPageEditorDocument::currentMasks() const { return onPage(set_.masks, page_, itemPage); }
std::vector<PdfImageItem> PdfPageEditorDocument::currentImages() const { return onPage(set_.images, page_, itemPage); }

void PdfPageEditorDocument::load() {
  try {
    set_ = readPageEditorFile(store_.load(itemId_), base::Timestamp::now());
  } catch (...) {
    base::logLine(QStringLiteral("[ValuablePdfEditor] 读取大表批注失败: ") + base::describeException(std::current_exception()));
    // The load schedules no save itself, so opening an unreadable file as empty doesn't by itself
    // overwrite it.
    set_ = {};
  }
  ++revision_;
  resetHistory();
  Q_EMIT annotationsChanged();
  Q_EMIT stateChanged();
}

void PdfPageEditorDocument::commit() {
  history_.record(std::make_shared<const Snapshot>(set_));
  scheduleSave();
  Q_EMIT annotationsChanged();
  Q_EMIT stateChanged();
}

void PdfPageEditorDocument::amend() {
  const auto top = history_.current();
  auto next = std::make_shared<const Snapshot>(set_);
  // With only the opening state there is no step to fold into, so that state itself is replaced
  // and undo stays unavailable.
  if (top == history_.opening() && history_.undoCount() == 1) history_.reset(std::move(next), false);
  else history_.substitute(top, next);
  scheduleSave();
  Q_EMIT annotationsChanged();
  Q_EMIT stateChanged();
}

// The count includes the state now shown, so undo needs at least two; the history's capacity of 51
// states therefore gives 50 steps.
bool PdfPageEditorDocument::undo() { return canUndo() && show(history_.undo()); }

bool PdfPageEditorDocument::redo() { return show(history_.redo()); }

bool PdfPageEditorDocument::show(const std::shared_ptr<const Snapshot>& state) {
  if (!state) return false;
  // Nothing is recorded here, as the history has already moved to this state; recording would turn
  // an undo into a new step.
  set_ = *state;
  scheduleSave();
  Q_EMIT annotationsChanged();
  Q_EMIT stateChanged();
  return true;
}

QString PdfPageEditorDocument::addNote(PdfStickyNote note) {
  if (note.id.isEmpty()) note.id = QString::number(base::Timestamp::now().micros());
  // The id is copied before the note is moved into the list.
  const QString id = note.id;
  set_.notes.push_back(std::move(note));
  commit();
  return id;
}

void PdfPageEditorDocument::setImageCloudUrl(const QString& imageId, const QString& url) {
  bool found = false;
  for (PdfImageItem& i : set_.images) {
    if (i.id != imageId) continue;
    i.cloudUrl = url;
    found = true;
  }
  if (!found) return;
  scheduleSave();
  Q_EMIT annotationsChanged();
}

bool PdfPageEditorDocument::clearPageStrokes() {
  if (!dropPage(set_.strokes, page_, strokePage)) return false;
  commit();
  return true;
}

bool PdfPageEditorDocument::clearPageMasks() {
  if (!dropPage(set_.masks, page_, itemPage)) return false;
  commit();
  return true;
}

void PdfPageEditorDocument::clearPage() {
  // All four lists are emptied before the single commit, so one undo brings the whole page back.
  dropPage(set_.strokes, page_, strokePage);
  dropPage(set_.notes, page_, itemPage);
  dropPage(set_.masks, page_, itemPage);
  dropPage(set_.images, page_, itemPage);
  commit();
}

void PdfPageEditorDocument::scheduleSave() {
  unsaved_ = true;
  pendingCloud_ = true;
  ++revision_;
  // Starting a running timer restarts it: with the 1000 ms default, edits at 0, 600 and 900 ms
  // lead to one save at 1900 ms.
  timer_.start();
}

base::Task<PdfPageEditorDocument::SaveOutcome> PdfPageEditorDocument::saveNow(bool push) {
  timer_.stop();
  // Edits can arrive while the write is suspended. If it starts at revision 7 and an edit makes it
  // 8, the work stays unsaved and the edit's own timer writes it later.
  const quint64 revision = revision_;
  // A counter rather than a flag, because saves may overlap: isSaving() holds until the last one
  // ends, including its push.
  ++saving_;
  Q_EMIT stateChanged();
  base::Task<PdfPageEditorStore::SaveResult> writing = store_.save(itemId_, set_, false);
  const PdfPageEditorStore::SaveResult written = co_await std::move(writing);
  SaveOutcome outcome;
  outcome.saved = written.saved;
  if (!written.saved) {
    // The work stays unsaved: the next edit or save tries again.
    --saving_;
    outcome.message = QStringLiteral("保存批注失败: ") + written.error;
    Q_EMIT stateChanged();
    co_return outcome;
  }
  if (notesSaved) {
    const QStringList texts = noteTexts(set_);
    if (!texts.isEmpty()) store_.runInBackground(notesSaved(texts));
  }
  // Only what the file now holds counts as saved.
  if (revision == revision_) unsaved_ = false;
  if (push) {
    if (revision == revision_) pendingCloud_ = false;
    base::Task<bool> pushing = store_.pushNow(itemId_, written.file);
    outcome.synced = co_await std::move(pushing);
    // The pending mark was cleared before the push and comes back if it fails; after a newer edit
    // it needs no restoring, as scheduleSave has set it again.
    if (!outcome.synced && revision == revision_) pendingCloud_ = true;
  }
  --saving_;
  outcome.message = outcome.synced ? QStringLiteral("批注与遮挡已保存并同步至云端")
                    : push         ? QStringLiteral("批注与遮挡已保存到本地，云端同步未完成")
                                   : QStringLiteral("批注与遮挡已保存");
  Q_EMIT stateChanged();
  co_return outcome;
}

QStringList PdfPageEditorDocument::noteTexts(const PdfAnnotationSet& set) {
  QStringList out;
  for (const PdfStickyNote& n : set.notes) {
    const QString t = n.text.trimmed();
    if (!t.isEmpty()) out << QStringLiteral("[第%1页研读批注] ").arg(n.pageNumber) + t;
  }
  return out;
}

void PdfPageEditorDocument::pushPendingInBackground() {
  // With unsaved work the local file lacks the latest changes, so it isn't pushed. Clearing the
  // mark first keeps a second call from sending the same file again.
  if (!pendingCloud_ || unsaved_) return;
  pendingCloud_ = false;
  store_.pushLocalToCloud(itemId_);
}

QString PdfPageEditorDocument::recordedText() {
  // The cached revision starts at the largest 64-bit value, so the first call builds the text;
  // after that it is rebuilt only when the revision has moved.
  if (textRevision_ != revision_) {
    // The file without its time of writing: the same lists give the same text.
    base::Json file = buildPageEditorFile(itemId_, set_, base::Timestamp());
    file.erase("updatedAt");
    text_ = base::dumpJsonText(file);
    textRevision_ = revision_;
  }
  return text_;
}

void PdfPageEditorDocument::markSaved(const QString& savedText) {
  // saveNow marks what it wrote; a store that holds the document as it stands says so too.
  if (savedText == recordedText()) unsaved_ = false;
}

void PdfPageEditorDocument::flushPendingText(bool finishEditing) {
  if (finishEditing && flushTyping_) flushTyping_(true);
}

void PdfPageEditorDocument::loadText(const QString& text, editing::LoadedAs as) {
  const std::optional<base::Json> parsed = base::parseJson(text);
  // Throwing before the set is assigned leaves the current annotations and history as they were.
  if (!parsed) throw std::runtime_error("批注数据无法读取");
  set_ = readPageEditorFile(*parsed, base::Timestamp::now());
  ++revision_;
  resetHistory();
  // A draft holds work that is not yet in the file, so it counts as unsaved and is written by the
  // debounce.
  if (as == editing::LoadedAs::Draft) scheduleSave();
  Q_EMIT annotationsChanged();
  Q_EMIT stateChanged();
}

void PdfPageEditorDocument::flushOnExit() {
  timer_.stop();
  // Both marks are cleared before the work is handed to the store, so a repeated call does nothing
  // unless an edit came between.
  if (unsaved_) {
    unsaved_ = false;
    pendingCloud_ = false;
    store_.saveInBackground(itemId_, set_);
  } else if (pendingCloud_) {
    pendingCloud_ = false;
    store_.pushLocalToCloud(itemId_);
  }
}

base::Task<bool> PdfPageEditorDocument::takeNewerCloudCopy() {
  base::Task<std::optional<base::Json>> pulling = store_.pullNewerCloudCopy(itemId_);
  const std::optional<base::Json> cloud = co_await std::move(pulling);
  // The unsaved mark is read after the wait, not before, because an edit made during the download
  // must win over the cloud copy.
  if (!cloud || unsaved_) co_return false;
  try {
    set_ = readPageEditorFile(*cloud, base::Timestamp::now());
  } catch (...) {
    base::logLine(QStringLiteral("[ValuablePdfEditor] 后台检查云端批注更新异常: ") + base::describeException(std::current_exception()));
    co_return false;
  }
  // The revision moves without scheduleSave, so the cached text is rebuilt but the copy just taken
  // is not marked for saving or pushing back.
  ++revision_;
  base::logLine(QStringLiteral("[ValuablePdfEditor] ✅ 已成功拉取并呈现云端最新大表批注"));
  Q_EMIT annotationsChanged();
  Q_EMIT stateChanged();
  co_return true;
}

}  // namespace hz::pdf
