/*
 * Connects one page's undo stack to the history store for as long as the object lives. The
 * constructor installs a sink that saves stacks under the page's key and starts an asynchronous
 * load whose result is appended to the state. The destructor pushes the last stack out. The state
 * is held by reference and must outlive this object, while the store may go first.
 */
#include "mindmap/page_modules/map_stored_history.h"

#include "base/await.h"
#include "mindmap/editor/editor_document_state.h"
#include "seams/ui/mind_map_editor_seam.h"

#include <QFileInfo>

namespace hz::mindmap {

std::optional<MindMapHistoryKey> MapStoredHistory::keyFor(const seams::MindMapEditorParams& params, const QString& scope) {
  if (params.readOnly || params.isNewGeneratedPreview) return std::nullopt;
  const QString key = params.documentKey.value_or(QString());
  // A file key wins over a book title; mid(5) drops the prefix, so "file:/a/b" gives "/a/b".
  if (key.startsWith(QStringLiteral("file:"))) return MindMapHistoryKey::forFile(scope, key.mid(5));
  if (params.bookTitle && !params.bookTitle->isEmpty())
    return MindMapHistoryKey::forNote(scope, *params.bookTitle, params.chapterTitle.value_or(QString()),
                                      params.nodeTitle.value_or(params.title));
  return std::nullopt;
}

MapStoredHistory::MapStoredHistory(EditorDocumentState& state, MindMapHistoryStore& store, MindMapHistoryKey key,
                                   base::AsyncScope& scope)
    : state_(state), store_(&store), key_(std::move(key)) {
  QPointer<MindMapHistoryStore> target = store_;
  const MindMapHistoryKey k = key_;
  state_.setHistorySink([target, k](const QStringList& stack) {
    if (target) target->save(k, stack);
  });
  // The lambda captures nothing: its parameters live in the coroutine's frame, whereas captures
  // would die with the temporary lambda at the first suspension.
  scope.spawn([](QPointer<MapStoredHistory> self, QFuture<std::optional<QStringList>> loading) -> base::Task<> {
    const std::optional<QStringList> stack = co_await base::waitFor(std::move(loading));
    if (self && stack) self->state_.appendStoredHistory(*stack);
  }(QPointer<MapStoredHistory>(this), store.load(key_)));
}

MapStoredHistory::~MapStoredHistory() {
  // The sink must still be set here, and the store is flushed last so that it has the final stack.
  state_.flushHistory();
  state_.setHistorySink({});
  if (store_) store_->flush(key_);
}

}  // namespace hz::mindmap
