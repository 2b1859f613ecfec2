#pragma once

// The mind map's "new ..." entry: one maker for every place that creates a map (the
// workspace, a folder page, the learning notes), so that each follows the same rules.
#include "base/task.h"
#include "engine/ui/document_types.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace hz::notes {
class NoteDocuments;
class NoteDocumentStore;
struct NoteAddress;
}  // namespace hz::notes
namespace hz::seams {
class MindMapEditorSeam;
class MapCardStore;
}  // namespace hz::seams

namespace hz::mindmap {

inline const QString kNewMapDefaultSubject = QStringLiteral("默认科目");
inline const QString kNewCloudMapTitle = QStringLiteral("未命名");
inline const QString kNewLocalMapTitle = QStringLiteral("未命名思维簿");

struct NewMapDeps {
  seams::MindMapEditorSeam* editors = nullptr;  // none: no map can be made
  // The notes a cloud map is stored in; none: no cloud map is made (it could not be saved).
  notes::NoteDocuments* documents = nullptr;
  // Optional: the cards of the new note's map.
  std::function<std::shared_ptr<seams::MapCardStore>(std::shared_ptr<const notes::NoteDocumentStore>)> cards;
  // Optional: bookmarks the note at `address`.
  std::function<base::Task<bool>(notes::NoteAddress address, bool bookmarked)> toggleFavorite;
  // The page of a written local map file (recorded among the recent files); throws with
  // the user's message.
  std::function<base::Task<std::unique_ptr<QWidget>>(QString path)> openFile;
};

// A local map (`isLocal` with a file path) is written as a new map file titled `title`
// ("未命名思维簿" when blank) and opened as a file is; a file already there is left as it is
// and refused. Every other request is a cloud note in `folder` ("默认科目" when blank) titled
// `title` ("未命名" when blank), stored at its first save. Throws with the user's message.
engine::ui::NewDocumentMaker newMindMapMaker(NewMapDeps deps);

}  // namespace hz::mindmap
