#pragma once

// Opening a note's map (or a logic sub-map) in the mind-map editor from the personal pages,
// with a save that writes only the map back and says when it could not.
#include "base/task.h"
#include "engine/engine_fwd.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace hz::notes { class StorageService; }

namespace hz::personal {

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
