#pragma once

// The map's undo stack kept across openings and restarts: read back once when the page opens
// (placed below what the page recorded since), handed to the store after every step, and
// written at once when the page goes.
#include "base/async_scope.h"
#include "mindmap/store/mind_map_history_store.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace hz::seams { struct MindMapEditorParams; }

namespace hz::mindmap {

class EditorDocumentState;

class MapStoredHistory : public QObject {
 public:
  // Whose history a page keeps: a note's or a local file's; none for anything else (a logic
  // sub-map, a map not stored anywhere yet, a page that cannot change its map).
  static std::optional<MindMapHistoryKey> keyFor(const seams::MindMapEditorParams& params, const QString& scope);

  MapStoredHistory(EditorDocumentState& state, MindMapHistoryStore& store, MindMapHistoryKey key, base::AsyncScope& scope);
  // Hands the whole stack over and has it written now (not waited for).
  ~MapStoredHistory() override;

  const MindMapHistoryKey& key() const { return key_; }

 private:
  EditorDocumentState& state_;
  QPointer<MindMapHistoryStore> store_;
  MindMapHistoryKey key_;
};

}  // namespace hz::mindmap
