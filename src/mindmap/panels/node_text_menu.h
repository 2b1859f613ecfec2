#pragma once

// The right-click menu of the editor's rich-text fields as data, and what each entry does to
// the field's controller. The widget layer shows the entries and carries out the effects
// that reach beyond the text (clipboard, toast, undo step, annotations, the assistant).
#include "richtext/core/markdown_color_text_editing_controller.h"

#include <QRgb>
#include <QString>

#include <optional>
#include <vector>

namespace hz::mindmap {

// The selection as it was when the menu opened; every command uses these values.
struct TextMenuCapture {
  bool hasSelection = false;
  int start = 0;
  int end = 0;
  QString selectedText;
};

TextMenuCapture captureTextMenuSelection(const QString& plainText, richtext::TextSelection selection);

enum class TextMenuAction {
  none,
  cut,
  copy,
  paste,
  pastePlain,
  selectAll,
  deleteSelection,
  bold,
  italic,
  underline,
  strikethrough,
  superscript,
  subscript,
  clearFormatting,
  highlight,
  clearHighlight,
  textColor,
  clearTextColor,
  annotation,
  aiExplain,
  flashcards,
};

struct TextMenuCommand {
  TextMenuAction action = TextMenuAction::none;
  QRgb color = 0;          // highlight and text colour
  QString annotationKind;  // vok, tesk, kivrel, ravel
  bool asTable = false;
  friend bool operator==(const TextMenuCommand&, const TextMenuCommand&) = default;
};

struct TextMenuEntry {
  QString label;
  QString shortcut;
  bool divider = false;
  bool enabled = true;
  bool destructive = false;
  std::optional<QRgb> swatch;     // a colour square before the label
  std::optional<QRgb> iconColor;  // the colour of the entry's icon
  TextMenuCommand command;
  std::vector<TextMenuEntry> children;  // a submenu when not empty
};

// The entries in their order; the flashcard entry only when the editor can store flashcards.
std::vector<TextMenuEntry> buildNodeTextMenu(const TextMenuCapture& capture, bool canMakeFlashcards);

// The AI entry's label and the prompt it sends.
QString aiExplainLabel(const QString& selectedText);
QString aiExplainPrompt(const QString& selectedText);
// Clipboard text for "保留纯文本粘贴": emphasis and markup characters removed.
QString stripPastedMarkup(const QString& text);

// What a command did beyond the controller.
struct TextMenuEffect {
  bool textChanged = false;             // run the after-edit step (write back, undo step, focus)
  std::optional<QString> clipboardText; // put on the clipboard as plain text
  std::optional<QString> toast;
  bool refocus = false;                 // give the focus back without an undo step
};

// Carries out a command on the controller. `clipboard` is the clipboard's plain text for the
// two paste commands. Commands that reach outside the text (annotations, AI, flashcards)
// change nothing here.
TextMenuEffect runTextMenuCommand(richtext::MarkdownColorTextEditingController& controller,
                                  const TextMenuCapture& capture, const TextMenuCommand& command,
                                  const std::optional<QString>& clipboard = std::nullopt);

}  // namespace hz::mindmap
