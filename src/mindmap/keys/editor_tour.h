#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace hz::mindmap::keys {

// The first-run tour of the editor, shown once per user.
inline const QString kEditorTourFeature = QStringLiteral("mind_map_editor_v3");

// What a step points at: a ribbon tab by its title, or the undo and redo group.
struct TourStep {
  QString ribbonTab;  // empty: the undo and redo group
  QString icon;       // a symbol name the page maps onto its icon set
  QString title;
  QString label;
  QString description;
};

// The steps, naming the keys `keyOf` gives for a command id (empty: the command has none, and
// the text names no key for it).
std::vector<TourStep> editorTourSteps(const std::function<QString(const QString& command)>& keyOf);

}  // namespace hz::mindmap::keys
