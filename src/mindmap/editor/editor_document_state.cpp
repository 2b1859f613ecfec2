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

EditorDocumentState::EditorDocumentState(base::Lane* history, QObject* parent)
    : QObject(parent), writer_(history, this, [](const DocumentSnapshot& s) { return QString::fromUtf8(s.text()); }) {
  history_.reset(record(nullptr), true);
}

EditorDocumentState::~EditorDocumentState() = default;

SnapshotPtr EditorDocumentState::record(const SnapshotPtr& previous, const QSet<QString>* changedTopics) {
  const SharedDocument* prev = previous ? previous->shared() : nullptr;
  return std::make_shared<const DocumentSnapshot>(shareDocument(document_, prev, changedTopics));
}

bool EditorDocumentState::documentMatches(const DocumentSnapshot& snap) {
  if (const SharedDocument* recorded = snap.shared()) return sameParts(shareDocument(document_, recorded), *recorded);
  return document_.toJsonText() == snap.text();
}

void EditorDocumentState::commit(const QSet<QString>* changedTopics) {
  if (restoring_) return;
  const SnapshotPtr top = history_.current();
  SnapshotPtr recorded = record(top, changedTopics);
  if (top && (top->shared() ? sameParts(*recorded->shared(), *top->shared()) : recorded->text() == top->text())) {
    return;
  }
  history_.record(std::move(recorded));
  // The new state shares most of its topics with the saved one, so this walks little.
  const SnapshotPtr& saved = history_.saved();
  setModified(!saved || !history_.current()->sameAs(*saved));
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

bool EditorDocumentState::canUndo() const { return history_.canUndo(); }

bool EditorDocumentState::canRedo() const { return history_.canRedo(); }

bool EditorDocumentState::undo() {
  const SnapshotPtr target = history_.undo();
  if (!target) return false;
  restore(target);
  saveHistory();
  Q_EMIT historyChanged();
  return true;
}

bool EditorDocumentState::redo() {
  const SnapshotPtr target = history_.redo();
  if (!target) return false;
  restore(target);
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
    history_.substitute(target, record(history_.belowCurrent()));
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

OpenResult EditorDocumentState::loadRead(ReadResult<OpenedDocument> read, SavedState savedState,
                                         QByteArray writtenText, std::optional<SharedDocument> recorded) {
  OpenResult result;
  if (!read.ok()) {
    result.error = read.error();
    return result;
  }
  result.shape = read->shape;
  result.qmindWrapper = read->qmindWrapper;
  document_ = std::move(read.value().document);
  const SnapshotPtr opened =
      recorded ? std::make_shared<const DocumentSnapshot>(std::move(*recorded)) : record(nullptr);
  // A large map is not written again to learn the text it was opened with.
  if (!writtenText.isNull()) {
    lastWrittenState_ = opened;
    lastWrittenText_ = std::move(writtenText);
  }
  resetHistory(opened, savedState);
  return result;
}

void EditorDocumentState::replaceDocument(MindMapDocument doc, SavedState state) {
  document_ = std::move(doc);
  resetHistory(record(nullptr), state);
}

void EditorDocumentState::resetHistory(SnapshotPtr shown, SavedState state) {
  history_.reset(std::move(shown), state == SavedState::saved);
  // A document shown as what the note holds was just recorded as the saved state: it is not
  // compared with itself. Otherwise the note still holds what it held.
  if (state == SavedState::saved) setModified(false);
  else updateModified();
  Q_EMIT documentReplaced();
  Q_EMIT historyChanged();
}

void EditorDocumentState::appendStoredHistory(const QStringList& texts) {
  if (texts.isEmpty()) return;
  // Stored states go below the document as opened, which stays the current state on top.
  std::vector<SnapshotPtr> stored;
  stored.reserve(static_cast<size_t>(texts.size()));
  for (const QString& t : texts) stored.push_back(std::make_shared<const DocumentSnapshot>(t.toUtf8()));
  history_.placeBelow(std::move(stored), [](const DocumentSnapshot& a, const DocumentSnapshot& b) { return a.sameAs(b); });
  Q_EMIT historyChanged();
}

void EditorDocumentState::markSaved() { markSaved(snapshot()); }

void EditorDocumentState::markSaved(const SnapshotPtr& saved) {
  history_.markSaved(saved);
  updateModified();
}

SnapshotPtr EditorDocumentState::snapshot() {
  const SnapshotPtr top = history_.current();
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
  const SnapshotPtr& saved = history_.saved();
  setModified(!saved || !documentMatches(*saved));
}

void EditorDocumentState::setModified(bool modified) {
  if (modified == modified_) return;
  modified_ = modified;
  Q_EMIT modifiedChanged(modified_);
}

namespace {
// The page's history sink as the history's store.
class SinkStore final : public editing::SnapshotStore {
 public:
  explicit SinkStore(EditorDocumentState::HistorySink sink) : sink_(std::move(sink)) {}
  void store(const QStringList& stack) override { sink_(stack); }

 private:
  EditorDocumentState::HistorySink sink_;
};
}  // namespace

void EditorDocumentState::setHistorySink(HistorySink sink) {
  writer_.setStore(sink ? std::make_shared<SinkStore>(std::move(sink)) : nullptr);
}

void EditorDocumentState::persistHistory() { writer_.write(history_.undoStack()); }

void EditorDocumentState::flushHistory() { writer_.flush(history_.undoStack()); }

void EditorDocumentState::waitForHistoryWorker() { writer_.wait(); }

}  // namespace hz::mindmap
