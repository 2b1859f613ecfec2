#include "mindmap/editor/editor_document_state.h"

#include "mindmap/model/node_ids.h"

#include <QDebug>
#include <QMetaObject>

#include <utility>

namespace hz::mindmap {

DocumentSnapshot::DocumentSnapshot(SharedDocument shared) : shared_(std::move(shared)) {}

DocumentSnapshot::DocumentSnapshot(QByteArray text) : text_(std::move(text)) {
  std::call_once(textOnce_, [] {});
  hasText_.store(true, std::memory_order_release);
}

DocumentSnapshot::DocumentSnapshot(SharedDocument shared, QByteArray text)
    : shared_(std::move(shared)), text_(std::move(text)) {
  std::call_once(textOnce_, [] {});
  hasText_.store(true, std::memory_order_release);
}

const QByteArray& DocumentSnapshot::text() const {
  std::call_once(textOnce_, [this] {
    text_ = materialise(*shared_).toJsonText();
    hasText_.store(true, std::memory_order_release);
  });
  return text_;
}

bool DocumentSnapshot::hasText() const { return hasText_.load(std::memory_order_acquire); }

bool DocumentSnapshot::sameAs(const DocumentSnapshot& other) const {
  if (this == &other) return true;
  if (shared_ && other.shared_) return sameDocument(*shared_, *other.shared_);
  return text() == other.text();
}

MindMapDocument documentFromTitle(const LoadOptions& options) {
  MindMapDocument doc;
  doc.title = options.title;
  if (options.buildSubMap && containsArrow(options.title)) {
    if (auto tree = options.buildSubMap(options.title, options.title)) {
      doc.rootNode = std::move(*tree);
      doc.layout = MindMapLayout::logicDown;
      return doc;
    }
  }
  doc.rootNode = RavelNode(newUniqueKeyId(), options.title);
  if (options.requestedLayout) doc.layout = *options.requestedLayout;
  else if (options.title.contains(QStringLiteral("机制推导"))) doc.layout = MindMapLayout::logicDown;
  else doc.layout = MindMapLayout::treeRight;
  return doc;
}

EditorDocumentState::EditorDocumentState(QObject* parent) : QObject(parent) {
  worker_.setMaxThreadCount(1);
  auto first = record(nullptr);
  undo_ = {first};
  opening_ = first;
  saved_ = first;
}

EditorDocumentState::~EditorDocumentState() { worker_.waitForDone(); }

SnapshotPtr EditorDocumentState::record(const SnapshotPtr& previous) {
  const SharedDocument* prev = previous ? previous->shared() : nullptr;
  return std::make_shared<const DocumentSnapshot>(shareDocument(document_, prev));
}

bool EditorDocumentState::documentMatches(const DocumentSnapshot& snap) {
  if (const SharedDocument* recorded = snap.shared()) return sameParts(shareDocument(document_, recorded), *recorded);
  return document_.toJsonText() == snap.text();
}

void EditorDocumentState::commit() {
  if (restoring_) return;
  const SnapshotPtr top = undo_.empty() ? nullptr : undo_.back();
  SnapshotPtr recorded = record(top);
  if (top && (top->shared() ? sameParts(*recorded->shared(), *top->shared()) : recorded->text() == top->text())) {
    return;
  }
  undo_.push_back(std::move(recorded));
  while (undo_.size() > static_cast<size_t>(kMaxUndo)) undo_.erase(undo_.begin());
  redo_.clear();
  // The new state shares most of its topics with the saved one, so this walks little.
  setModified(!saved_ || !undo_.back()->sameAs(*saved_));
  saveHistory();
  Q_EMIT historyChanged();
  Q_EMIT committed();
}

void EditorDocumentState::changedOutsideHistory() {
  ++editRevision_;
  updateModified();
  Q_EMIT edited();
}

void EditorDocumentState::saveHistory() {
  ++editRevision_;
  persistHistory();
  Q_EMIT edited();
}

bool EditorDocumentState::canUndo() const {
  // With one state left, undo can still go back to the document as it was opened (older
  // states may have been dropped by the limit).
  return undo_.size() > 1 || (undo_.size() == 1 && undo_.front() != opening_);
}

bool EditorDocumentState::canRedo() const { return !redo_.empty(); }

bool EditorDocumentState::undo() {
  if (!canUndo()) return false;
  redo_.push_back(undo_.back());
  undo_.pop_back();
  if (undo_.empty()) undo_.push_back(opening_);
  restore(undo_.back());
  saveHistory();
  Q_EMIT historyChanged();
  return true;
}

bool EditorDocumentState::redo() {
  if (redo_.empty()) return false;
  undo_.push_back(redo_.back());
  redo_.pop_back();
  while (undo_.size() > static_cast<size_t>(kMaxUndo)) undo_.erase(undo_.begin());
  restore(undo_.back());
  saveHistory();
  Q_EMIT historyChanged();
  return true;
}

void EditorDocumentState::restore(const SnapshotPtr& target) {
  restoring_ = true;
  MindMapDocument next;
  if (const SharedDocument* recorded = target->shared()) {
    next = materialise(*recorded);
  } else {
    auto read = restoreSnapshot(target->text(), document_);
    if (read.ok()) {
      next = std::move(read).value();
    } else {
      // A damaged stored state: the document stays as it is.
      qDebug().noquote() << "Error restoring state: " + read.error().message();
      next = document_;
    }
  }
  // The lock and the sub-maps are not part of the editing history: undo neither unlocks a
  // map locked since nor brings back a sub-map table that the note store already holds.
  next.passwordHash = document_.passwordHash;
  next.subMaps = document_.subMaps;
  document_ = std::move(next);
  if (!target->shared()) {
    // From now on the state is at hand as records, and shares with its neighbours.
    const SnapshotPtr below = undo_.size() > 1 ? undo_[undo_.size() - 2] : nullptr;
    const SnapshotPtr whole = record(below);
    for (auto* stack : {&undo_, &redo_}) {
      for (SnapshotPtr& s : *stack) {
        if (s == target) s = whole;
      }
    }
  }
  // Whoever ends its editing on this signal (a table written back) records no step.
  Q_EMIT documentReplaced();
  restoring_ = false;
  updateModified();
}

OpenOptions EditorDocumentState::openOptions(const LoadOptions& options) {
  OpenOptions open;
  open.requestedLayout = options.requestedLayout;
  open.title = options.title;
  open.fallbackTitle = options.fallbackTitle;
  open.buildSubMap = options.buildSubMap;
  return open;
}

OpenResult EditorDocumentState::loadFromContent(const QString& content, const LoadOptions& options) {
  return loadRead(openDocument(content, openOptions(options)), options.savedState);
}

OpenResult EditorDocumentState::loadRead(ReadResult<OpenedDocument> read, SavedState savedState) {
  OpenResult result;
  if (!read.ok()) {
    result.error = read.error();
    return result;
  }
  result.shape = read->shape;
  result.qmindWrapper = read->qmindWrapper;
  replaceDocument(std::move(read.value().document), savedState);
  return result;
}

void EditorDocumentState::replaceDocument(MindMapDocument doc, SavedState state) {
  document_ = std::move(doc);
  resetHistory(record(nullptr), state);
}

void EditorDocumentState::resetHistory(SnapshotPtr shown, SavedState state) {
  undo_ = {shown};
  redo_.clear();
  opening_ = shown;
  if (state == SavedState::saved) saved_ = shown;
  updateModified();
  Q_EMIT documentReplaced();
  Q_EMIT historyChanged();
}

void EditorDocumentState::appendStoredHistory(const QStringList& texts) {
  if (texts.isEmpty()) return;
  // Stored states go below the document as opened, which stays the current state on top.
  std::vector<SnapshotPtr> merged;
  merged.reserve(static_cast<size_t>(texts.size()) + undo_.size());
  for (const QString& t : texts) {
    auto s = std::make_shared<const DocumentSnapshot>(t.toUtf8());
    if (!merged.empty() && merged.back()->text() == s->text()) continue;
    merged.push_back(std::move(s));
  }
  for (const SnapshotPtr& s : undo_) {
    if (!merged.empty() && merged.back()->sameAs(*s)) merged.pop_back();
    merged.push_back(s);
  }
  while (merged.size() > static_cast<size_t>(kMaxUndo)) merged.erase(merged.begin());
  undo_ = std::move(merged);
  Q_EMIT historyChanged();
}

void EditorDocumentState::markSaved() { markSaved(snapshot()); }

void EditorDocumentState::markSaved(const SnapshotPtr& saved) {
  saved_ = saved;
  updateModified();
}

SnapshotPtr EditorDocumentState::snapshot() {
  const SnapshotPtr top = undo_.empty() ? nullptr : undo_.back();
  SnapshotPtr now = record(top);
  if (top && top->shared() && sameParts(*now->shared(), *top->shared())) return top;
  return now;
}

QByteArray EditorDocumentState::currentText() const {
  // Recording reads the document in place and leaves it as it was.
  SnapshotPtr state = const_cast<EditorDocumentState*>(this)->snapshot();
  // The same recorded state writes the same text: a large map is not written again.
  if (state && state == lastWrittenState_ && !lastWrittenText_.isNull()) return lastWrittenText_;
  lastWrittenState_ = std::move(state);
  lastWrittenText_ = document_.toJsonText();
  return lastWrittenText_;
}

void EditorDocumentState::markSavedText(const QString& savedText) {
  const QByteArray text = savedText.toUtf8();
  if (lastWrittenState_ && text == lastWrittenText_) {
    markSaved(lastWrittenState_);
    return;
  }
  // Known by its text only: later comparisons with it write the document's text.
  markSaved(std::make_shared<const DocumentSnapshot>(text));
}

void EditorDocumentState::updateModified() {
  // Compared with the state the note holds, not with the opening state: undo back to the
  // opening content after a later save is a change again.
  setModified(!saved_ || !documentMatches(*saved_));
}

void EditorDocumentState::setModified(bool modified) {
  if (modified == modified_) return;
  modified_ = modified;
  Q_EMIT modifiedChanged(modified_);
}

void EditorDocumentState::setHistorySink(HistorySink sink) { sink_ = std::move(sink); }

void EditorDocumentState::persistHistory() {
  if (!sink_) return;
  ++historyGeneration_;
  if (historyJobRunning_) {
    historyJobAgain_ = true;
    return;
  }
  startHistoryJob();
}

void EditorDocumentState::startHistoryJob() {
  historyJobRunning_ = true;
  std::vector<SnapshotPtr> stack = undo_;
  const quint64 generation = historyGeneration_;
  worker_.start([this, stack = std::move(stack), generation] {
    QStringList texts = textsOf(stack);
    // The destructor joins this worker, so the object outlives the post.
    QMetaObject::invokeMethod(
        this, [this, texts = std::move(texts), generation] { deliverHistory(texts, generation); },
        Qt::QueuedConnection);
  });
}

void EditorDocumentState::deliverHistory(const QStringList& stack, quint64 generation) {
  historyJobRunning_ = false;
  if (generation == historyGeneration_) {
    if (sink_) sink_(stack);
  } else if (historyJobAgain_) {
    historyJobAgain_ = false;
    startHistoryJob();
    return;
  }
  historyJobAgain_ = false;
}

void EditorDocumentState::flushHistory() {
  if (!sink_) return;
  ++historyGeneration_;
  historyJobAgain_ = false;
  sink_(textsOf(undo_));
}

void EditorDocumentState::waitForHistoryWorker() { worker_.waitForDone(); }

QStringList EditorDocumentState::textsOf(const std::vector<SnapshotPtr>& stack) {
  QStringList out;
  out.reserve(static_cast<qsizetype>(stack.size()));
  for (const SnapshotPtr& s : stack) out.push_back(QString::fromUtf8(s->text()));
  return out;
}

}  // namespace hz::mindmap
