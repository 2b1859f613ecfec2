#pragma once

// The right-click menu of the editor's rich-text fields (a topic's text, an annotation, a
// table cell): clipboard commands on the selected characters, formatting and colours, the
// study annotations and the AI commands.
#include "base/task.h"
#include "mindmap/panels/node_text_menu.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>


namespace hz::kit {
class ContextMenu;
struct ContextMenuItem;
}  // namespace hz::kit

namespace hz::mindmap {


// What the editor supplies for one opening.
struct NodeTextMenuRequest {
  richtext::MarkdownColorTextEditingController* controller = nullptr;
  QPointer<QWidget> focus;         // gets the focus back after a command
  bool canMakeFlashcards = false;  // the editor was opened with a flashcard store
  // After every command that changed the text or its styles: write the text back (the
  // topic's text, or the annotation through its own callback) and record one undo step.
  std::function<void()> afterEdit;
  std::function<void(const QString& kind, bool asTable)> addAnnotation;
  std::function<void(const QString& prompt)> openAssistant;
  std::function<void()> generateFlashcards;
  // Told true while the menu is open and false once it closed (annotation and cell editors).
  std::function<void(bool open)> setMenuOpen;
};

// A menu entry in the look of a text-menu entry: its colour square or dot, its red.
void dressTextMenuItem(kit::ContextMenuItem& item, const TextMenuEntry& entry);

// Shows entries with the shared context menu at a global position and answers the chosen
// command once the menu closed (nothing when dismissed).
base::Task<std::optional<TextMenuCommand>> showTextMenuEntries(QPointer<QWidget> context, QPoint globalPos,
                                                               std::vector<TextMenuEntry> entries);
// The menu being shown by showTextMenuEntries, for tests (nullptr when none).
kit::ContextMenu* openTextMenu();

base::Task<> showNodeTextContextMenu(QPointer<QWidget> context, QPoint globalPos, NodeTextMenuRequest request);

}  // namespace hz::mindmap
