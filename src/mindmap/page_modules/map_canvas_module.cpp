#include "mindmap/page_modules/map_canvas_module.h"

#include "editing/core/document_session.h"
#include "mindmap/canvas/annotation_text_editor.h"
#include "mindmap/canvas/canvas_hooks.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/canvas/node_text_editor.h"
#include "mindmap/page_modules/map_annotation_cards.h"
#include "mindmap/page_modules/map_edit_commands.h"
#include "mindmap/page_modules/map_keys_module.h"
#include "mindmap/page_modules/map_menus.h"
#include "mindmap/page_modules/map_panels_module.h"
#include "mindmap/page_modules/map_style_side.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

namespace hz::mindmap {

MapCanvasModule::MapCanvasModule(Context context) : page_(context.page), context_(std::move(context)) {
  MindMapCanvas* canvas = page_.canvas;
  MapDocumentEditing& editing = page_.editing;
  canvas->installEventFilter(this);
  CanvasHooks hooks;
  hooks.commit = [&editing] { editing.commit(); };
  // The topic editor's own keys (Tab, Shift+Tab, Shift+Backspace while typing) run the
  // page's commands on the topic it was editing.
  MapCommandsModule* commands = &page_.commandsModule;
  hooks.addChild = [commands](const QString& id) { commands->runOn(QStringLiteral("insert_child_node"), id); };
  hooks.addSiblingOfParent = [commands](const QString& id) {
    commands->runOn(QStringLiteral("insert_sibling_before_node"), id);
  };
  context_.edits.wireHooks(hooks);
  context_.panels.wireHooks(hooks);
  MapMenus* menus = &context_.menus;
  hooks.showNodeTextMenu = [menus](QPoint global, const QString& id) { menus->showTopicTextMenu(global, id); };
  MapStyleSide* style = &context_.styleSide;
  hooks.paintNode = [style](const QString& id) { return style->paintTappedNode(id); };
  canvas->setHooks(std::move(hooks));

  connect(canvas, &MindMapCanvas::nodeTextEdited, this, [this](const QString& id) {
    if (id == page_.editing.textHistory().nodeId()) page_.editing.textHistory().record();
    page_.editing.recordTyping();
  });
  connect(canvas, &MindMapCanvas::documentModified, &editing, &MapDocumentEditing::recordTyping);
  connect(canvas, &MindMapCanvas::editingChanged, this, [this] {
    if (!page_.canvas) return;
    // The topic field takes the page's keys first.
    if (NodeTextEditor* editor = page_.canvas->editor()) {
      editor->removeEventFilter(this);
      editor->installEventFilter(this);
      filteredEditor_ = editor;
    }
    page_.editing.textHistory().editingChanged();
  });
  connect(&context_.cards, &MapAnnotationCards::typedCardOpened, this,
          [this](AnnotationTextEditor* field) { field->installEventFilter(this); });
  connect(&page_.state, &EditorDocumentState::documentReplaced, this, &MapCanvasModule::afterReplaced);

  // What the editing core does to the document, the canvas shows.
  connect(&editing, &MapDocumentEditing::changedInPlace, canvas, &MindMapCanvas::documentChanged);
  connect(&editing, &MapDocumentEditing::storedVersionLoaded, this, [this] {
    if (page_.canvas) page_.canvas->fitViewToCenter();
  });
  connect(&editing.textHistory(), &MapTextHistory::textLoaded, this, [this] {
    if (NodeTextEditor* editor = page_.canvas->editor()) editor->reloadFromController();
    page_.canvas->documentChanged();
  });
  connect(&editing.batches(), &MapChangeBatches::began, this, [this] {
    if (page_.canvas) page_.canvas->beginChangeBatch();
  });
  connect(&editing.batches(), &MapChangeBatches::ending, this, [this] {
    if (page_.canvas) page_.canvas->endChangeBatch();
  });
  editing.setFields(this);

  // Selected with the document, before its first layout: only the focus is left to give.
  const QString root = page_.document().rootNode.id;
  if (page_.selection.primaryId() != root) canvas->selectSingleNode(root);
  else canvas->setFocus(Qt::OtherFocusReason);
}

// The page lets go of the canvas's fields before its context goes, and the modules go after
// it: nothing of the page is read here.
MapCanvasModule::~MapCanvasModule() = default;

void MapCanvasModule::readOnlyChanged(bool readOnly) {
  page_.editing.setReadOnly(readOnly);
  if (page_.canvas) page_.canvas->setReadOnly(readOnly);
  page_.editing.updateChrome();
}

void MapCanvasModule::leaving() {
  if (page_.canvas && !page_.selection.editingId().isEmpty()) page_.canvas->finishEditing();
}

void MapCanvasModule::afterReplaced() {
  if (!page_.canvas) return;
  const QString selected = page_.selection.primaryId();
  // A card being typed belongs to the document that went. A table being edited stays open
  // when its topic still holds it: the undo and redo entries show it the restored table.
  context_.cards.documentReplaced();
  page_.canvas->documentReplaced();
  page_.canvas->selectSingleNode(page_.document().findNode(selected) ? selected : page_.document().rootNode.id);
  page_.editing.updateChrome();
}

// --- the fields being typed ------------------------------------------------------------------

richtext::MarkdownColorTextEditingController& MapCanvasModule::topicText() { return page_.canvas->textController(); }

void MapCanvasModule::finishTopic() { page_.canvas->finishEditing(); }

void MapCanvasModule::finishCard() { context_.cards.finishEditingAnnotation(); }

bool MapCanvasModule::editingCard() const { return !page_.canvas->editingAnnotationId().isEmpty(); }

void MapCanvasModule::storeCard() { context_.cards.syncEditingAnnotation(); }

bool MapCanvasModule::undoInCard() { return context_.cards.undoInTable() || context_.cards.undoInAnnotationText(); }

bool MapCanvasModule::redoInCard() { return context_.cards.redoInTable() || context_.cards.redoInAnnotationText(); }

void MapCanvasModule::cardStepped() { context_.cards.reloadTableEditor(); }

// --- keys ----------------------------------------------------------------------------------------

bool MapCanvasModule::eventFilter(QObject* watched, QEvent* event) {
  MindMapCanvas* canvas = page_.canvas;
  if (!canvas) return QObject::eventFilter(watched, event);
  const bool inEditor = filteredEditor_ && watched == filteredEditor_.data();
  if (context_.cards.typingKey(watched, event)) return true;
  if (context_.keys.cardFieldKey(watched, event)) return true;
  if (inEditor && event->type() == QEvent::InputMethod && page_.frame.hasSession()) {
    // An open composition defers the autosave.
    const auto* im = static_cast<QInputMethodEvent*>(event);
    page_.frame.session().inputMethodEvent(!im->preeditString().isEmpty(), !im->commitString().isEmpty());
  }
  if ((watched == canvas || inEditor) && event->type() == QEvent::ShortcutOverride) {
    // The page's own commands (and Escape) win over window shortcuts with the same keys.
    auto* e = static_cast<QKeyEvent*>(event);
    if (context_.keys.keyIsMine(e)) {
      e->accept();
      return true;
    }
  }
  // The page that takes the keys is the one whose commands the menus run.
  if (watched == canvas && event->type() == QEvent::FocusIn) page_.commandsModule.activate();
  if ((watched == canvas || inEditor) && event->type() == QEvent::KeyPress) {
    if (context_.keys.handleKey(static_cast<QKeyEvent*>(event), inEditor && !page_.selection.editingId().isEmpty()))
      return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace hz::mindmap
