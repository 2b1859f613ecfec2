// The editor page's styling: the style row under the title bar, the format painter on the
// canvas, the floating text toolbar over the text being typed and the property pane.
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"
#include "mindmap/annotations/annotation_edit.h"
#include "mindmap/chrome/ribbon_tabs.h"
#include "mindmap/chrome/style_gallery.h"
#include "mindmap/chrome_ui/compact_dock.h"
#include "mindmap/chrome_ui/mind_map_ribbon.h"
#include "mindmap/canvas/annotation_text_editor.h"
#include "mindmap/edit/edit_numbering.h"
#include "mindmap/edit/edit_styling.h"
#include "mindmap/panels/find_panel_model.h"
#include "kit/core/menu_geometry.h"
#include "kit/ui/context_menu.h"
#include "mindmap/editor_page/mind_map_editor_toolbar.h"
#include "mindmap/widgets/mind_map_floating_text_toolbar.h"
#include "mindmap/widgets/node_property_panel.h"
#include "mindmap/canvas/node_text_editor.h"
#include "mindmap/chrome/style_gallery.h"
#include "mindmap/editor_page/map_floating_toolbars.h"
#include "mindmap/editor_page/map_style_commands.h"
#include "mindmap/editor_page/map_compact_part.h"
#include "mindmap/editor_page/map_annotation_cards.h"
#include "mindmap/editor_page/map_edit_commands.h"
#include "mindmap/editor_page/map_ribbon_part.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "mindmap/editor_page/map_commands_module.h"
#include "mindmap/editor_page/map_change_batches.h"
#include "mindmap/editor_page/map_frame_part.h"
#include "mindmap/editor_page/map_text_history.h"
#include "mindmap/editor_page/map_outline_module.h"
#include "richtext/core/markdown_color_text_editing_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace hz::mindmap {

namespace {

// The column at the right of the canvas: a left border over the page colour.
class PropertyPane : public QWidget {
 public:
  explicit PropertyPane(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PropertyPane"));
    setFixedWidth(300);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const kit::KitStyle s = kit::styleFor(this);
    p.fillRect(rect(), kit::pageBackground(this));
    p.setPen(QPen(s.colors.menu.divider, 1));
    // The pen is one pixel wide and centred on x = 0.5, so the line covers exactly the first pixel
    // column. The left margin of 1 that buildStyleChrome gives the pane's layout keeps the
    // children off it.
    p.drawLine(QPointF(0.5, 0), QPointF(0.5, height()));
  }
};

}  // namespace

// --- building ----------------------------------------------------------------------------------

void RavelMindMapEditor::buildStyleChrome(QVBoxLayout* column) {
  // Builds from top to bottom: the ribbon part with the style bar, then the row of canvas,
  // property pane and outline, then the compact chrome. The order of these calls is the order on
  // the page. The canvas must already exist, because it is only placed here.
  EditorToolbarActions a;
  // These handlers reach style_ through the page at the click, so nothing is opened while the bar
  // is being built.
  a.openColor = [this](QWidget* anchor) { style_->openColorPopup(anchor); };
  a.openShape = [this](QWidget* anchor) { style_->showStyleMenu(anchor, 0); };
  a.openConnector = [this](QWidget* anchor) { style_->showStyleMenu(anchor, 1); };
  a.openStyle = [this](QWidget* anchor) { style_->showStyleMenu(anchor, 2); };
  styleBar_ = new MindMapEditorToolbar(std::move(a), this);
  ribbonPart_->build(column, styleBar_);

  auto* body = new QHBoxLayout;
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  body->addWidget(canvas_, 1);
  propertyPane_ = new PropertyPane(this);
  auto* paneColumn = new QVBoxLayout(propertyPane_);
  paneColumn->setContentsMargins(1, 0, 0, 0);
  paneColumn->setSpacing(0);
  paneHint_ = new QLabel(QStringLiteral("请选择节点以编辑属性"), propertyPane_);
  paneHint_->setTextFormat(Qt::PlainText);
  paneHint_->setAlignment(Qt::AlignCenter);
  paneHint_->setFont(kit::kitFont(13));
  kit::setTextColor(paneHint_, kit::styleFor(this).colors.textSecondary);
  paneColumn->addWidget(paneHint_, 1);
  // The panel starts without a topic and hidden. The hint and the panel share the column with the
  // same stretch, and refreshPropertyPanel shows one of the two, depending on whether a topic is
  // selected.
  NodePropertyPanelParams none;
  propertyPanel_ = new NodePropertyPanel(std::move(none), propertyPane_);
  propertyPanel_->hide();
  paneColumn->addWidget(propertyPanel_, 1);
  body->addWidget(propertyPane_);
  outline_->build(body);
  toolbars_->build();
  column->addLayout(body, 1);
  compact_->build(column);
}

// Ties the panel and the toolbar to whatever can make them stale: the selection, the edit in
// progress, the view transform, the typed text, the history and a replaced document. The canvas is
// dereferenced here, so it has to be built before this runs.
void RavelMindMapEditor::wireStyle() {
  connect(&selection_, &editing::SelectionOwner::selectionChanged, this, &RavelMindMapEditor::refreshPropertyPanel);
  connect(canvas_, &MindMapCanvas::editingChanged, this, [this] {
    if (!canvas_) return;  // the canvas is going
    // A toolbar belongs to one edit: the next one shows it at its first selection.
    if (selection_.editingId() != textToolbarNodeId_) {
      // Reached only when the edited topic differs from the one the toolbar was shown for. While a
      // card is typed both ids are empty and therefore equal, so a toolbar serving a card is left
      // alone.
      textToolbarShown_ = false;
      selection_.clearTextRange();
      textToolbarNodeId_.clear();
      if (textToolbar_) textToolbar_->hide();
    }
    refreshPropertyPanel();
  });
  // The toolbar is a child of the canvas at a fixed position, while the text under it moves with
  // the view, so it is placed again at each change.
  connect(canvas_, &MindMapCanvas::transformChanged, this, &RavelMindMapEditor::placeTextToolbar);
  connect(&canvas_->textController(), &richtext::MarkdownColorTextEditingController::changed, this,
          &RavelMindMapEditor::textSelectionChanged);
  // Topics may have moved in memory: the panels are given them again.
  connect(&state_, &EditorDocumentState::historyChanged, this, [this] {
    refreshPropertyPanel();
    syncTextToolbar();
  });
  connect(this, &RavelMindMapEditor::documentReplaced, this, [this] {
    refreshPropertyPanel();
    syncTextToolbar();
  });
  // The topic selected at opening, after the first frame: the map shows first.
  QTimer::singleShot(0, this, &RavelMindMapEditor::refreshPropertyPanel);
}

void RavelMindMapEditor::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Which chrome is shown depends on the width, so each resize decides it again.
  updateStyleChrome();
  frame_->updateTitleRows();
  // A sub-map page laid over this one (no navigator holds them) covers it.
  if (subMapPage_ && subMapPage_->parentWidget() == this) subMapPage_->setGeometry(rect());
}

// Derives the visible chrome from the current state: read-only, width, zen mode, password and the
// wanted pane. Code that changes one of these sets its field first and then calls this, instead of
// showing or hiding widgets itself.
void RavelMindMapEditor::updateStyleChrome() {
  if (!styleBar_ || !canvas_) return;
  // Becoming read-only drops the whole painter, its source topic included, so it does not come
  // back armed when editing is allowed again.
  if (readOnly_ && painter_.active) painter_ = FormatPainter{};
  // The ribbon and the compact chrome test the same width in opposite ways, so at most one of them
  // shows, and zen mode hides both. The compact "more" button follows the width alone.
  if (MindMapRibbon* ribbon = ribbonPart_->ribbon()) ribbon->setVisible(showsDesktopRibbon(window()->width()) && !frame_->isZenMode());
  if (compact_->chrome()) compact_->chrome()->setVisible(!showsDesktopRibbon(window()->width()) && !frame_->isZenMode());
  if (QAbstractButton* more = frame_->compactMoreButton()) more->setVisible(!showsDesktopRibbon(window()->width()));
  const bool pane = isPropertyPaneShown();
  // A locked map takes no styling before its password.
  styleBar_->setState({!readOnly_ && !awaitingPassword_});
  canvas_->setFormatPainterArmed(!readOnly_ && painter_.active);
  if (readOnly_ && textToolbar_) {
    textToolbarShown_ = false;
    selection_.clearTextRange();
    textToolbar_->hide();
  }
  outline_->update();
  toolbars_->update();
  // Equality here means a mismatch: wanted (true) and hidden (true), or unwanted (false) and not
  // hidden (false). In the other two cases nothing is touched, so a plain resize does not rebuild
  // the panel.
  if (pane == propertyPane_->isHidden()) {
    propertyPane_->setVisible(pane);
    // Comes after setVisible because refreshPropertyPanel returns at once for a hidden pane. This
    // call catches up on the selection changes missed meanwhile.
    if (pane) refreshPropertyPanel();
  }
}

// --- format painter -------------------------------------------------------------------------------

void RavelMindMapEditor::toggleFormatPainter(bool continuous) {
  // Serves two separate painters. With a topic or a card being typed, the text controller's own
  // painter is switched and painter_ stays as it is; otherwise painter_ takes its format from the
  // selected topics.
  if (readOnly_ || !canvas_) return;
  AnnotationTextEditor* card = typedCard();
  if (!selection_.editingId().isEmpty() || card) {
    // While a topic or a card is typed the painter copies characters inside its text.
    auto& c = card ? card->controller() : canvas_->textController();
    // Tested before the selection, so a second click leaves the painter even while some text is
    // selected.
    if (c.isFormatPainterActive()) {
      c.cancelFormatPainter();
      toast(QStringLiteral("文本格式刷已退出"));
    } else if (c.selection().isUsable()) {
      c.activateFormatPainter();
      toast(QStringLiteral("文本格式刷已激活：请选中目标文字应用格式"));
    } else {
      toast(QStringLiteral("请先选中一段文字，再点击格式刷"), kit::ToastKind::Warning);
    }
    return;
  }
  const EditOutcome outcome = mindmap::toggleFormatPainter(painter_, edits_->editSelection(), continuous);
  if (!outcome.toast.isEmpty()) toast(outcome.toast, outcome.toastKind);
  updateStyleChrome();
}

bool RavelMindMapEditor::isFormatPainterArmed() const { return painter_.active; }

// True means the tap was used up by painting. False leaves it to the caller as an ordinary tap,
// which is the case on a read-only page, with no painter armed, or when the source topic is gone.
bool RavelMindMapEditor::paintTappedNode(const QString& nodeId) {
  if (readOnly_ || !painter_.paintsOnSelect(SelectCause::tap)) return false;
  if (!document().findNode(painter_.sourceId)) {
    // Its source is gone (deleted, or undone away): the tap selects as usual.
    painter_ = FormatPainter{};
    updateStyleChrome();
    return false;
  }
  // Taken before the edit and compared again after it: the field is refilled only if the tapped
  // topic was being typed before and still is.
  const QString editing = selection_.editingId();
  edits_->applyEdit([this, nodeId](MindMapDocument& doc, EditSelection&) {
    return mindmap::applyFormatPainter(doc, painter_, nodeId);
  });
  if (!editing.isEmpty() && editing == nodeId && editing == selection_.editingId()) {
    // The painted topic is being typed: its field shows the new text.
    if (const RavelNode* n = document().findNode(nodeId)) canvas_->textController().setMarkdownText(n->text);
    // The controller gets the new text first, because the field reloads from the controller.
    if (NodeTextEditor* e = canvas_->editor()) e->reloadFromController();
  }
  updateStyleChrome();
  return true;
}

bool RavelMindMapEditor::escapeFormatPainter() {
  EditOutcome outcome;
  if (!mindmap::cancelFormatPainter(painter_, &outcome)) return false;
  toast(outcome.toast, outcome.toastKind);
  updateStyleChrome();
  return true;
}

// --- the property pane -----------------------------------------------------------------------------

std::function<RavelNode*(const QString&)> RavelMindMapEditor::topicLookup() {
  // The panels keep this function beyond the call, so it holds a guarded pointer and gives null
  // once the page is gone. Without a canvas it falls back to searching the document.
  QPointer<RavelMindMapEditor> self(this);
  // The panels look up the topic being typed at each keystroke: the canvas finds it without a
  // walk over the map.
  return [self](const QString& id) -> RavelNode* {
    if (!self) return nullptr;
    return self->canvas_ ? self->canvas_->lookupNode(id) : self->document().findNode(id);
  };
}

// Stores the wish, not the result. In a narrow window or on a read-only page the pane stays
// hidden, and it returns by itself when updateStyleChrome next finds those conditions lifted.
void RavelMindMapEditor::setPropertyPaneShown(bool shown) {
  paneWanted_ = shown;
  updateStyleChrome();
}

bool RavelMindMapEditor::isPropertyPaneShown() const {
  return paneWanted_ && !readOnly_ && propertyPane_ && kit::shouldUseDesktopLayout(this);
}

// Rebuilds the panel's parameters from the primary selected topic. The flag stops a change
// signalled during the rebuild from starting a second one inside it, so every way out after it is
// set must clear it again.
void RavelMindMapEditor::refreshPropertyPanel() {
  if (!propertyPanel_ || !canvas_ || refreshingPanel_) return;
  if (propertyPane_->isHidden()) return;
  if (batches_->holdPanel()) return;
  refreshingPanel_ = true;
  RavelNode* node = document().findNode(selection_.primaryId());
  paneHint_->setVisible(!node);
  propertyPanel_->setVisible(node != nullptr);
  if (node) {
    NodePropertyPanelParams p;
    p.nodeId = node->id;
    for (const QString& id : selection_.ids()) {
      // Ids whose topic is no longer in the document are left out, so the panel is given only
      // topics that exist at this moment.
      if (document().findNode(id)) p.selectedIds << id;
    }
    p.findNode = topicLookup();
    p.onChanged = [this] {
      // The panel wrote into the topics (or the text being typed): one undo step.
      if (!selection_.editingId().isEmpty()) {
        if (NodeTextEditor* e = canvas_->editor()) e->reloadFromController();
      }
      if (AnnotationTextEditor* card = canvas_->annotationEditor(); card && !cards_->editingAnnotationId().isEmpty())
        card->reload();
      // The edit itself does nothing, since the panel has already written the values. It only
      // reports a change, so that the change passes through applyEdit like any other edit.
      edits_->applyEdit([](MindMapDocument&, EditSelection&) { return EditOutcome::changedWith(); });
    };
    p.onApplyNumbering = [this](const QString& key) {
      if (auto style = numberingStyleForKey(key)) edits_->applyNumbering(*style);
    };
    // For a topic being typed the panel works on the live controller; otherwise its text formats
    // would go past the text in the open field.
    if (selection_.editingId() == node->id) p.nodeTextController = &canvas_->textController();
    if (const QString card = cards_->focusedAnnotationId(node->id); !card.isEmpty()) {
      // The panel wants the card's position, not its id: with cards a, b and c and the focus on b,
      // textAnnotation becomes 1. If no card matches, it stays unset.
      for (size_t i = 0; i < node->qeltAnnotations.size(); ++i)
        if (node->qeltAnnotations[i].id == card) p.textAnnotation = static_cast<int>(i);
      if (card == cards_->editingAnnotationId() && canvas_->annotationEditor())
        p.annotationTextController = &canvas_->annotationEditor()->controller();
    }
    // Deleted later, not at once: this refresh can be running inside a change that the old picker
    // itself started, and the picker must survive until its handler has returned.
    if (pane_.colors) pane_.colors->deleteLater();
    NodeColorPanelParams cp = style_->colorPanel(*node);
    auto* colors = new NodeColorPanel(std::move(cp), propertyPanel_);
    colors->hide();
    pane_.colors = colors;
    p.colorPicker = colors;
    // The layout of the selected branch, or of the map for its root.
    if (pane_.layouts) pane_.layouts->deleteLater();
    const bool isRoot = node->id == document().rootNode.id;
    // The root shows the map's layout. Another topic shows its own branch layout, or the map's if
    // it has none, so the picker always has a current value.
    const MindMapLayout current = isRoot ? document().layout : node->branchLayout.value_or(document().layout);
    // The picker's handler keeps the id and not the node pointer, because topics can move in
    // memory before a layout is chosen.
    const QString nodeId = node->id;
    auto* layouts = new LayoutPicker(current, [this, nodeId](MindMapLayout layout) { style_->applyLayout(nodeId, layout); },
                                     propertyPanel_);
    layouts->hide();
    pane_.layouts = layouts;
    p.layoutPicker = layouts;
    p.preferences = services_.mindMapPrefs;
    p.fonts = services_.fonts;
    p.prefs = services_.prefs;
    propertyPanel_->setParams(std::move(p));
  }
  refreshingPanel_ = false;
}

// --- the floating text toolbar ----------------------------------------------------------------------

MindMapFloatingTextToolbar* RavelMindMapEditor::floatingTextToolbar() const { return textToolbar_.data(); }

// Runs at each change of the topic text controller. A selection that is not usable leaves a
// toolbar already shown where it is; it goes when the edit ends or changes, not when the selection
// collapses.
void RavelMindMapEditor::textSelectionChanged() {
  if (readOnly_ || !canvas_ || selection_.editingId().isEmpty()) return;
  const richtext::TextSelection sel = canvas_->textController().selection();
  if (!sel.isUsable()) return;
  // The range has to be stored before syncTextToolbar, since placeTextToolbar reads it back to
  // find the anchor.
  selection_.setTextRange(sel.start(), sel.end());
  textToolbarShown_ = true;
  textToolbarNodeId_ = selection_.editingId();
  // An empty card id is what makes syncTextToolbar and placeTextToolbar work on the topic's field
  // instead of a card.
  textToolbarCardId_.clear();
  syncTextToolbar();
}

// The card whose plain text is being typed, or null. A card edited as a table counts as none, so
// neither the toolbar nor the text painter works on it.
AnnotationTextEditor* RavelMindMapEditor::typedCard() const {
  if (!canvas_ || canvas_->editingAnnotationId().isEmpty() || canvas_->isEditingAnnotationTable()) return nullptr;
  return canvas_->annotationEditor();
}

void RavelMindMapEditor::cardSelectionChanged() {
  // While the page itself formats a card, the selection changes this causes are ignored.
  if (formattingCard_ || !canvas_) return;
  AnnotationTextEditor* field = readOnly_ ? nullptr : typedCard();
  // A range ending in blanks shrinks first; the shrunk range calls this again.
  if (field && field->controller().trimSelectedTrailingWhitespace()) return;
  // On a read-only page, or with no card typed, the field is null and the selection empty, which
  // leads to the hiding below.
  const richtext::TextSelection sel = field ? field->controller().selection() : richtext::TextSelection{};
  if (!sel.isUsable()) {
    // Only a toolbar that belongs to a card is hidden here; one shown for a topic has an empty
    // card id and stays.
    if (!textToolbarCardId_.isEmpty()) hideTextToolbar();
    return;
  }
  selection_.setTextRange(sel.start(), sel.end());
  textToolbarShown_ = true;
  textToolbarNodeId_.clear();
  textToolbarCardId_ = canvas_->editingAnnotationId();
  syncTextToolbar();
}

void RavelMindMapEditor::hideTextToolbar() {
  textToolbarShown_ = false;
  selection_.clearTextRange();
  textToolbarNodeId_.clear();
  textToolbarCardId_.clear();
  if (textToolbar_) textToolbar_->hide();
}

void RavelMindMapEditor::syncTextToolbar() {
  // Only refreshes a toolbar that is already wanted. The two selection handlers set the flag, so
  // calls from history or document changes never bring up a toolbar by themselves.
  if (!textToolbarShown_ || !canvas_) return;
  const bool onCard = !textToolbarCardId_.isEmpty();
  // The card must still be the one the toolbar was shown for. When another card is being typed
  // this is null, and the toolbar is hidden below.
  AnnotationTextEditor* card = onCard && canvas_->editingAnnotationId() == textToolbarCardId_ ? typedCard() : nullptr;
  RavelNode* node = document().findNode(onCard ? canvas_->editingAnnotationNodeId() : selection_.editingId());
  const QeltAnnotation* annotation = card && node ? findAnnotation(*node, textToolbarCardId_) : nullptr;
  // The topic or the card can vanish through an undo or a replaced document. Leaving here also
  // guarantees that card and annotation are not null in the card branch.
  if (!node || readOnly_ || (onCard && !annotation)) {
    hideTextToolbar();
    return;
  }
  FloatingTextToolbarParams p;
  p.nodeId = node->id;
  p.findNode = topicLookup();
  if (onCard) {
    // The card's own text: its formats end in its content, its alignment in the card.
    using Controller = richtext::MarkdownColorTextEditingController;
    p.controller = &card->controller();
    p.focusWidget = card;
    p.isExternalText = true;
    p.formatSelection = [this](std::function<void(Controller&)> format) { applyCardTextFormat(format); };
    p.onFontSize = [this](double size) { applyCardTextFormat([size](Controller& c) { c.applyFontSize(size); }); };
    p.onTextAlign = [this](const QString& word) { setCardTextAlign(word); };
    p.onChanged = [this] { cardTextFormatted(); };
    p.fontSize = annotationCardStyle(*node, *annotation).fontSize;
    p.textAlign = annotation->textAlign.value_or(QStringLiteral("left"));
  } else {
    p.controller = &canvas_->textController();
    p.focusWidget = canvas_->editor();
    p.onChanged = [this] { textToolbarChanged(); };
    p.onNumbering = [this](const QString& key) {
      if (auto style = numberingStyleForKey(key)) edits_->applyNumbering(*style);
    };
  }
  p.isCollapsed = textToolbarCollapsed_;
  p.onCollapsedChanged = [this](bool collapsed) {
    // Kept on the page, so a toolbar shown for a later edit opens in the same form.
    textToolbarCollapsed_ = collapsed;
    // After the button's own handler: the toolbar is given its new form.
    QTimer::singleShot(0, this, [this] { syncTextToolbar(); });
  };
  p.preferences = services_.mindMapPrefs;
  p.fonts = services_.fonts;
  p.prefs = services_.prefs;
  if (!textToolbar_) {
    // Made at first need and then reused. As a child of the canvas it is positioned in canvas
    // coordinates.
    textToolbar_ = new MindMapFloatingTextToolbar(std::move(p), canvas_);
    textToolbar_->setObjectName(QStringLiteral("FloatingTextToolbar"));
  } else {
    textToolbar_->setParams(std::move(p));
  }
  // Placed before it is shown, so it does not appear for a moment at its old position.
  placeTextToolbar();
  textToolbar_->show();
  textToolbar_->raise();
}

void RavelMindMapEditor::placeTextToolbar() {
  if (!textToolbar_ || !textToolbarShown_ || !canvas_) return;
  QTextEdit* field = textToolbarCardId_.isEmpty() ? static_cast<QTextEdit*>(canvas_->editor()) : typedCard();
  // The size hint is used, not the present size, because collapsing or expanding changes the room
  // it needs.
  const QSize size = textToolbar_->sizeHint();
  // If the field is missing or not visible, the toolbar keeps its present position and only its
  // size is updated.
  QPointF at = textToolbar_->pos();
  if (field && field->isVisible()) {
    const editing::SelectionOwner::TextRange range = selection_.textRange().value_or(editing::SelectionOwner::TextRange{});
    const richtext::SelectionToolbarAnchor a = richtext::selectionToolbarAnchor(*field, range.start, range.end, canvas_);
    at = kit::placeFloatingTextToolbar(a.point, a.lineHeight, QSizeF(size), QSizeF(canvas_->size()));
  }
  textToolbar_->setGeometry(QRect(at.toPoint(), size));
}

void RavelMindMapEditor::textToolbarChanged() {
  if (!canvas_ || selection_.editingId().isEmpty()) return;
  // The toolbar changed the controller (and the topic): the field and the card follow, and
  // the change is a step of the text's own history.
  if (NodeTextEditor* e = canvas_->editor()) e->reloadFromController();
  canvas_->documentChanged();
  textHistory_->recordApart();
  if (session_) session_->recordTyping();
  // Last, because the new format can change the text's size and with it the anchor.
  placeTextToolbar();
}

void RavelMindMapEditor::setMapThemeColor(Argb argb) {
  // An unset colour is not equal to any value, so picking the colour the map already shows by
  // default still stores it in the document.
  if (readOnly_ || !canvas_ || document().customThemeColor == argb) return;
  document().customThemeColor = argb;
  // Only the theme colour comes from the map; dark or light is still taken from the interface's
  // style.
  canvas_->setTheme(kit::styleFor(this).colors.dark, argb);
  state_.changedOutsideHistory();
  updateChrome();
  commands_->changed();
}

}  // namespace hz::mindmap
