/*
 * Names each reader command by a fixed string id, handed out by static functions. The same id
 * registers a command, runs it from a button and looks up its key for a tooltip, so a changed
 * string reaches all these uses together.
 */
#pragma once

#include <QString>

namespace hz::pdf {

// The reader's command ids. Undo, redo, save and zoom take the window's ids: the menu bar's
// entries and keys run the reader's own while it is shown.
struct PdfReaderCommands {
  static QString commandUndo() { return QStringLiteral("undo"); }
  static QString commandRedo() { return QStringLiteral("redo"); }
  // Ids without the "pdf_reader." prefix are shared with the window, so changing one of these
  // strings parts the reader's command from the menu entry and key that carry the same id.
  static QString commandSave() { return QStringLiteral("save_file"); }
  static QString commandZoomIn() { return QStringLiteral("zoom_in"); }
  static QString commandZoomOut() { return QStringLiteral("zoom_out"); }
  // The page gives this command and commandZoomActual the same action, zoom 1.0; they stay two ids
  // because this one belongs to the window.
  static QString commandZoomFit() { return QStringLiteral("zoom_reset"); }
  static QString commandZoomActual() { return QStringLiteral("pdf_reader.zoom_actual"); }
  static QString commandJump() { return QStringLiteral("pdf_reader.jump_page"); }
  static QString commandBack() { return QStringLiteral("pdf_reader.back"); }
  static QString commandPan() { return QStringLiteral("pdf_reader.tool_pan"); }
  static QString commandPen() { return QStringLiteral("pdf_reader.tool_pen"); }
  static QString commandHighlighter() { return QStringLiteral("pdf_reader.tool_highlighter"); }
  static QString commandEraser() { return QStringLiteral("pdf_reader.tool_eraser"); }
  static QString commandMask() { return QStringLiteral("pdf_reader.tool_mask"); }
  static QString commandClearStrokes() { return QStringLiteral("pdf_reader.clear_strokes"); }
  static QString commandClearMasks() { return QStringLiteral("pdf_reader.clear_masks"); }
  static QString commandInsertImage() { return QStringLiteral("pdf_reader.insert_image"); }
  static QString commandToggleMasks() { return QStringLiteral("pdf_reader.toggle_masks"); }
  static QString commandExport() { return QStringLiteral("pdf_reader.export"); }
  static QString commandOpenEditor() { return QStringLiteral("pdf_reader.open_editor"); }
};

}  // namespace hz::pdf
