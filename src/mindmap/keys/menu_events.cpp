/*
 * Supplies the fixed list of ids that ties menu events to the editor page's commands.
 */
#include "mindmap/keys/menu_events.h"

namespace hz::mindmap::keys {

const QStringList& editorMenuEvents() {
  // Built on the first call and kept until the program ends, so callers may hold the reference. An
  // entry has to match its command's id letter for letter, as the id is all that links them.
  static const QStringList kEvents = {
      QStringLiteral("open_file"),         QStringLiteral("import_markdown"),
      QStringLiteral("save_file"),         QStringLiteral("save_as"),
      QStringLiteral("export_pdf"),        QStringLiteral("export_markdown"),
      QStringLiteral("export_png"),        QStringLiteral("undo"),
      QStringLiteral("redo"),              QStringLiteral("cut"),
      QStringLiteral("copy"),              QStringLiteral("paste"),
      QStringLiteral("delete"),            QStringLiteral("delete_parent"),
      QStringLiteral("select_all"),        QStringLiteral("insert_child_node"),
      QStringLiteral("insert_sibling_node"), QStringLiteral("insert_sibling_before_node"),
      QStringLiteral("insert_parent_node"), QStringLiteral("ask_ai"),
      QStringLiteral("zoom_in"),           QStringLiteral("zoom_out"),
      QStringLiteral("zoom_reset"),        QStringLiteral("center_map"),
  };
  return kEvents;
}

}  // namespace hz::mindmap::keys
