// The text of the card being typed: its formats, its text menu and its alignment, each one
// step of the card's own history (the document's step comes when the editing ends).
#include "mindmap/annotations/annotation_edit.h"
#include "mindmap/canvas/annotation_text_editor.h"
#include "mindmap/editor_page/map_annotation_cards.h"
#include "mindmap/editor_page/map_edit_commands.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "mindmap/editor_page/map_menus.h"
#include "mindmap/panels_ui/node_text_context_menu.h"
#include "richtext/core/markdown_color_text_editing_controller.h"

#include <QScopedValueRollback>

#include <algorithm>

namespace hz::mindmap {

bool RavelMindMapEditor::applyCardTextFormat(
    const std::function<void(richtext::MarkdownColorTextEditingController&)>& format) {
  AnnotationTextEditor* field = readOnly_ ? nullptr : typedCard();
  if (!field) return false;
  richtext::MarkdownColorTextEditingController& c = field->controller();
  const int length = static_cast<int>(c.text().size());
  if (length == 0) return true;
  const richtext::TextSelection before = c.selection();
  const bool whole = !before.isUsable();
  {
    // The whole-text range is the operation's, not a selection the toolbar stands over.
    const QScopedValueRollback<bool> quiet(formattingCard_, true);
    if (whole) c.setSelection({0, length});
    format(c);
    if (whole) {
      const int caret = before.isValid() ? std::clamp(before.extentOffset, 0, length) : length;
      c.setSelection(richtext::TextSelection::collapsed(caret));
    }
  }
  cardTextFormatted();
  field->setFocus(Qt::OtherFocusReason);
  return true;
}

void RavelMindMapEditor::showCardTextMenu(QPoint global) {
  AnnotationTextEditor* field = readOnly_ ? nullptr : typedCard();
  if (!field) return;
  const QString id = cards_->editingAnnotationId();
  NodeTextMenuRequest request;
  request.controller = &field->controller();
  request.focus = field;
  request.afterEdit = [this, id] {
    if (!id.isEmpty() && cards_->editingAnnotationId() == id && typedCard()) cardTextFormatted();
  };
  menus_->showTextMenu(global, request);
}

void RavelMindMapEditor::cardTextFormatted() {
  // The field shows the controller again and the card takes its markup (a step of the
  // card's own history; the document's step comes when the editing ends).
  if (AnnotationTextEditor* field = typedCard()) field->takeFormatted();
  placeTextToolbar();
}

void RavelMindMapEditor::setCardTextAlign(const QString& word) {
  const QString id = typedCard() ? cards_->editingAnnotationId() : QString();
  if (id.isEmpty()) return;
  edits_->applyEdit([&](MindMapDocument& doc, EditSelection&) {
    RavelNode* holder = findAnnotationHolder(doc, id);
    QeltAnnotation* a = holder ? findAnnotation(*holder, id) : nullptr;
    if (!a || a->textAlign == word) return EditOutcome::none();
    a->textAlign = word;
    return EditOutcome::changedWith();
  });
  syncTextToolbar();
}

}  // namespace hz::mindmap
