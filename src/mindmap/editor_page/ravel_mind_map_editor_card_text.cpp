// The text menu of the card being typed: its formats are steps of the card's own history (the
// document's step comes when the editing ends).
#include "mindmap/canvas/annotation_text_editor.h"
#include "mindmap/editor_page/map_annotation_cards.h"
#include "mindmap/editor_page/map_style_side.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "mindmap/editor_page/map_menus.h"
#include "mindmap/panels_ui/node_text_context_menu.h"

namespace hz::mindmap {

void RavelMindMapEditor::showCardTextMenu(QPoint global) {
  AnnotationTextEditor* field = readOnly_ ? nullptr : styleSide_->typedCard();
  if (!field) return;
  const QString id = cards_->editingAnnotationId();
  NodeTextMenuRequest request;
  request.controller = &field->controller();
  request.focus = field;
  request.afterEdit = [this, id] {
    if (!id.isEmpty() && cards_->editingAnnotationId() == id && styleSide_->typedCard()) styleSide_->cardTextFormatted();
  };
  menus_->showTextMenu(global, request, id, MapMenus::TypedText::card);
}

}  // namespace hz::mindmap
