#pragma once

// Opening a note's map (or a logic sub-map) in the mind-map editor from the personal pages,
// with a save that writes only the map back and says when it could not.
#include "base/task.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace hz::engine {
class Engine;
namespace ui { class WindowUi; }
}  // namespace hz::engine
namespace hz::notes { class StorageService; }

namespace hz::personal {

// Stores `json` as the note's map, every other part and flag as stored; answers the error to
// show, none when it was written (also "the note is not known" when no book is given).
base::Task<std::optional<QString>> saveNoteMap(notes::StorageService* store, QString book, QString chapter, QString node,
                                               QString json);

// Stores a logic sub-map's document; answers the error to show, none when it was written.
base::Task<std::optional<QString>> saveSubMapText(notes::StorageService* store, QString id, QString json);

struct NoteMapTarget {
  QString book;
  QString chapter;
  QString node;
  QString title;
  QString mapText;  // empty: read from the note
  std::optional<QString> focusTopic;
  QColor themeColor;
  bool isFavorite = false;
  std::function<base::Task<bool>(bool)> onToggleFavorite;
  std::function<void()> onClosed;
};
// Opens the editor near `from`; says so when there is no map or no editor. True when opened.
base::Task<bool> openNoteMap(engine::Engine& engine, engine::ui::WindowUi& ui, QWidget* from, NoteMapTarget target);

}  // namespace hz::personal
