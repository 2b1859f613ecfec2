/*
 * Gives the page editor's commands their id strings in one place, so that code registering a
 * command and code looking it up share one spelling. The functions are static and keep no state,
 * so they can be called without an object. Ids starting with pdf_page_editor. belong to this
 * editor's own namespace, which keeps them from clashing with the unprefixed ones.
 */
#pragma once

#include <QString>

namespace hz::pdf {

// The single-page editor's command ids. Undo, redo, save and zoom take the window's ids (and
// keys), so that while the editor is shown they and the menu bar's entries act on it.
struct PdfPageEditorCommands {
  static QString commandUndo() { return QStringLiteral("undo"); }
  static QString commandRedo() { return QStringLiteral("redo"); }
  // The id is save_file, not save, so a literal guessed from the function's name would not match.
  static QString commandSave() { return QStringLiteral("save_file"); }
  static QString commandBack() { return QStringLiteral("pdf_page_editor.back"); }
  static QString commandZoomIn() { return QStringLiteral("zoom_in"); }
  static QString commandZoomOut() { return QStringLiteral("zoom_out"); }
  static QString commandZoomReset() { return QStringLiteral("zoom_reset"); }
  static QString commandPan() { return QStringLiteral("pdf_page_editor.tool_pan"); }
  static QString commandPen() { return QStringLiteral("pdf_page_editor.tool_pen"); }
  static QString commandHighlighter() { return QStringLiteral("pdf_page_editor.tool_highlighter"); }
  // The id starts with toggle_ where those of pan, pen, highlighter and mask start with tool_, so
  // building tool ids from a common stem would miss this one.
  static QString commandEraser() { return QStringLiteral("pdf_page_editor.toggle_eraser"); }
  static QString commandMask() { return QStringLiteral("pdf_page_editor.tool_mask"); }
  static QString commandPreviousPage() { return QStringLiteral("pdf_page_editor.previous_page"); }
  static QString commandNextPage() { return QStringLiteral("pdf_page_editor.next_page"); }
  static QString commandInsertImage() { return QStringLiteral("pdf_page_editor.insert_image"); }
  static QString commandClearStrokes() { return QStringLiteral("pdf_page_editor.clear_strokes"); }
  static QString commandClearMasks() { return QStringLiteral("pdf_page_editor.clear_masks"); }
  static QString commandClearPage() { return QStringLiteral("pdf_page_editor.clear_page"); }
  // The index becomes the end of the id: 2 gives pdf_page_editor.ink_color_2. It isn't
  // range-checked, so registration and lookup must number the colours alike.
  static QString commandInkColor(int i) { return QStringLiteral("pdf_page_editor.ink_color_%1").arg(i); }
  // Its own stem keeps equal indexes apart: 2 gives mask_color_2 here and ink_color_2 above.
  static QString commandMaskColor(int i) { return QStringLiteral("pdf_page_editor.mask_color_%1").arg(i); }
  static QString commandEraserMode() { return QStringLiteral("pdf_page_editor.eraser_mode"); }
  static QString commandEraserSize() { return QStringLiteral("pdf_page_editor.eraser_size"); }
  static QString commandToggleMasks() { return QStringLiteral("pdf_page_editor.toggle_masks"); }
  static QString commandNoteBigger() { return QStringLiteral("pdf_page_editor.note_font_bigger"); }
  static QString commandNoteSmaller() { return QStringLiteral("pdf_page_editor.note_font_smaller"); }
  static QString commandSwitchView() { return QStringLiteral("pdf_page_editor.switch_to_reader"); }
  static QString commandJump() { return QStringLiteral("pdf_page_editor.jump_page"); }
  static QString commandExport() { return QStringLiteral("pdf_page_editor.export"); }
  static QString commandRetry() { return QStringLiteral("pdf_page_editor.retry"); }
  static QString commandRedownload() { return QStringLiteral("pdf_page_editor.redownload"); }
};

}  // namespace hz::pdf
