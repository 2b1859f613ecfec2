// The map page's styling side: the style row under the ribbon, the format painter on the
// canvas, the floating text toolbar over the text being typed and the property pane.
#include "mindmap/page_modules/map_style_side.h"

#include "kit/core/menu_geometry.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"
#include "mindmap/annotations/annotation_edit.h"
#include "mindmap/canvas/annotation_text_editor.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/canvas/node_text_editor.h"
#include "mindmap/chrome/style_gallery.h"
#include "mindmap/edit/edit_numbering.h"
#include "mindmap/page_modules/editor_page_services.h"
#include "mindmap/page_modules/map_annotation_cards.h"
#include "mindmap/page_modules/map_edit_commands.h"
#include "mindmap/page_modules/map_style_commands.h"
#include "mindmap/page_modules/mind_map_editor_toolbar.h"
#include "mindmap/widgets/mind_map_floating_text_toolbar.h"
#include "mindmap/widgets/node_property_panel.h"
#include "richtext/core/markdown_color_text_editing_controller.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScopedValueRollback>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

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
    p.drawLine(QPointF(0.5, 0), QPointF(0.5, height()));
  }
};

}  // namespace

MapStyleSide::MapStyleSide(Context context)
    : page_(context.page), services_(context.services), edits_(context.edits), cards_(context.cards), style_(context.style) {
  page_.page().installEventFilter(this);
  wire();
}

bool MapStyleSide::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &page_.page() && event->type() == QEvent::Resize) update();
  return QObject::eventFilter(watched, event);
}

void MapStyleSide::addCommands(engine::CommandScope&) {
  const MapPageContext* ctx = &page_;
  auto writable = [ctx] { return ctx->writable(); };
  // The painter takes its style from a topic; an armed one can always be put down.
  auto painterAvailable = [this, ctx, writable] {
    return writable() && (isFormatPainterArmed() || cards_.typedCard() || !ctx->target().isEmpty() || !ctx->selection.ids().isEmpty());
  };
  auto armed = [this] { return isFormatPainterArmed(); };
  ctx->add(QStringLiteral("format_painter"), QStringLiteral("格式刷"), painterAvailable, [this] { toggleFormatPainter(false); },
           armed);
  ctx->add(QStringLiteral("format_painter_continuous"), QStringLiteral("连续格式刷"), painterAvailable,
           [this] { toggleFormatPainter(true); }, armed);
  ctx->add(QStringLiteral("toggle_property_pane"), QStringLiteral("属性面板"), writable, [this] { togglePropertyPane(); },
           [this] { return isPropertyPaneShown(); });
}

void MapStyleSide::showCommands(const engine::CommandScope& scope) {
  // Once: the style row's buttons run the page's commands and redraw when they change.
  if (styleBar_ && !styleBarBound_) {
    styleBarBound_ = true;
    styleBar_->setCommands(&scope.registry(), scope.id());
  }
}

MapStyleSide::~MapStyleSide() = default;

// --- building ----------------------------------------------------------------------------------

MindMapEditorToolbar* MapStyleSide::buildToolbar() {
  EditorToolbarActions a;
  a.openColor = [this](QWidget* anchor) { style_.openColorPopup(anchor); };
  a.openShape = [this](QWidget* anchor) { style_.showStyleMenu(anchor, 0); };
  a.openConnector = [this](QWidget* anchor) { style_.showStyleMenu(anchor, 1); };
  a.openStyle = [this](QWidget* anchor) { style_.showStyleMenu(anchor, 2); };
  styleBar_ = new MindMapEditorToolbar(std::move(a), &page_.page());
  return styleBar_;
}

QWidget* MapStyleSide::buildPane() {
  propertyPane_ = new PropertyPane(&page_.page());
  auto* paneColumn = new QVBoxLayout(propertyPane_);
  paneColumn->setContentsMargins(1, 0, 0, 0);
  paneColumn->setSpacing(0);
  paneHint_ = new QLabel(QStringLiteral("请选择节点以编辑属性"), propertyPane_);
  paneHint_->setTextFormat(Qt::PlainText);
  paneHint_->setAlignment(Qt::AlignCenter);
  paneHint_->setFont(kit::kitFont(13));
  // Follows the window's look: the page is made before it is placed, and the theme switches.
  kit::followTextColor(paneHint_, [](const kit::KitStyle& s) { return s.colors.textSecondary; });
  paneColumn->addWidget(paneHint_, 1);
  NodePropertyPanelParams none;
  propertyPanel_ = new NodePropertyPanel(std::move(none), propertyPane_);
  propertyPanel_->hide();
  paneColumn->addWidget(propertyPanel_, 1);
  return propertyPane_;
}

void MapStyleSide::wire() {
  MindMapCanvas* canvas = page_.canvas;
  connect(&page_.selection, &editing::SelectionOwner::selectionChanged, this, &MapStyleSide::refreshPropertyPanel);
  connect(&page_.selection, &editing::SelectionOwner::selectionChanged, this, &MapStyleSide::updateStyleBarState);
  connect(canvas, &MindMapCanvas::editingChanged, this, [this] {
    if (!page_.canvas) return;  // the canvas is going
    // A toolbar belongs to one edit: the next one shows it at its first selection.
    if (page_.selection.editingId() != textToolbarNodeId_) {
      textToolbarShown_ = false;
      page_.selection.clearTextRange();
      textToolbarNodeId_.clear();
      if (textToolbar_) textToolbar_->hide();
    }
    refreshPropertyPanel();
  });
  connect(canvas, &MindMapCanvas::transformChanged, this, &MapStyleSide::placeTextToolbar);
  connect(&canvas->textController(), &richtext::MarkdownColorTextEditingController::changed, this,
          &MapStyleSide::textSelectionChanged);
  // Topics may have moved in memory (a step, or a whole new document): the panels are given
  // them again.
  auto again = [this] {
    refreshPropertyPanel();
    syncTextToolbar();
  };
  connect(&page_.state, &EditorDocumentState::historyChanged, this, again);
  connect(&page_.state, &EditorDocumentState::documentReplaced, this, again);
  // The cards: the one the pane formats, the typed one's selection, formats and end.
  connect(&cards_, &MapAnnotationCards::focusChanged, this, &MapStyleSide::refreshPropertyPanel);
  connect(&cards_, &MapAnnotationCards::textSelectionChanged, this, &MapStyleSide::cardSelectionChanged);
  connect(&cards_, &MapAnnotationCards::cardFormatted, this, &MapStyleSide::placeTextToolbar);
  connect(&cards_, &MapAnnotationCards::editingFinishing, this, &MapStyleSide::hideCardTextToolbar);
  connect(&style_, &MapStyleCommands::colorScopeChanged, this, &MapStyleSide::refreshPropertyPanel);
  // A burst of changes: the pane once it ends; the style row with the rest of the chrome.
  connect(&page_.editing.batches(), &MapChangeBatches::panelDue, this, &MapStyleSide::refreshPropertyPanel);
  connect(&page_.editing, &MapDocumentEditing::chromeDue, this, &MapStyleSide::update);
  // The topic selected at opening, after the first frame: the map shows first.
  QTimer::singleShot(0, this, &MapStyleSide::refreshPropertyPanel);
}

EditorToolbarState MapStyleSide::styleBarState() const {
  // A locked map takes no styling before its password; the colours need a topic to colour.
  return {!page_.readOnly() && !page_.awaitingPassword(), !page_.selection.primaryId().isEmpty()};
}

void MapStyleSide::updateStyleBarState() {
  if (!styleBar_) return;
  const EditorToolbarState state = styleBarState();
  if (state.writable != styleBar_->state().writable || state.hasTopic != styleBar_->state().hasTopic) styleBar_->setState(state);
}

void MapStyleSide::update() {
  MindMapCanvas* canvas = page_.canvas;
  if (!styleBar_ || !canvas) return;
  const bool readOnly = page_.readOnly();
  if (readOnly && painter_.active) painter_ = FormatPainter{};
  const bool pane = isPropertyPaneShown();
  // Drawn again as the page now stands (the painter armed, the pane shown).
  styleBar_->setState(styleBarState());
  canvas->setFormatPainterArmed(!readOnly && painter_.active);
  if (readOnly && textToolbar_) {
    textToolbarShown_ = false;
    page_.selection.clearTextRange();
    textToolbar_->hide();
  }
  Q_EMIT partsChanged();
  if (pane == propertyPane_->isHidden()) {
    propertyPane_->setVisible(pane);
    if (pane) refreshPropertyPanel();
  }
}

// --- format painter -------------------------------------------------------------------------------

void MapStyleSide::toggleFormatPainter(bool continuous) {
  if (page_.readOnly() || !page_.canvas) return;
  AnnotationTextEditor* card = cards_.typedCard();
  if (!page_.selection.editingId().isEmpty() || card) {
    // While a topic or a card is typed the painter copies characters inside its text.
    auto& c = card ? card->controller() : page_.canvas->textController();
    if (c.isFormatPainterActive()) {
      c.cancelFormatPainter();
      page_.say(QStringLiteral("文本格式刷已退出"));
    } else if (c.selection().isUsable()) {
      c.activateFormatPainter();
      page_.say(QStringLiteral("文本格式刷已激活：请选中目标文字应用格式"));
    } else {
      page_.say(QStringLiteral("请先选中一段文字，再点击格式刷"), kit::ToastKind::Warning);
    }
    return;
  }
  const QString exitKey = page_.commands() ? page_.commands()->shortcutText(QStringLiteral("exit_format_painter")) : QString();
  const EditOutcome outcome = mindmap::toggleFormatPainter(painter_, page_.selection, continuous, exitKey);
  if (!outcome.toast.isEmpty()) page_.say(outcome.toast, outcome.toastKind);
  update();
}

bool MapStyleSide::paintTappedNode(const QString& nodeId) {
  if (page_.readOnly() || !painter_.paintsOnSelect(SelectCause::tap)) return false;
  if (!page_.document().findNode(painter_.sourceId)) {
    // Its source is gone (deleted, or undone away): the tap selects as usual.
    painter_ = FormatPainter{};
    update();
    return false;
  }
  const QString editing = page_.selection.editingId();
  edits_.applyEdit([this, nodeId](MindMapDocument& doc, editing::SelectionOwner&) {
    return mindmap::applyFormatPainter(doc, painter_, nodeId);
  });
  if (!editing.isEmpty() && editing == nodeId && editing == page_.selection.editingId()) {
    // The painted topic is being typed: its field shows the new text.
    if (const RavelNode* n = page_.document().findNode(nodeId)) page_.canvas->textController().setMarkdownText(n->text);
    if (NodeTextEditor* e = page_.canvas->editor()) e->reloadFromController();
  }
  update();
  return true;
}

bool MapStyleSide::escapeFormatPainter() {
  EditOutcome outcome;
  if (!mindmap::cancelFormatPainter(painter_, &outcome)) return false;
  page_.say(outcome.toast, outcome.toastKind);
  update();
  return true;
}

// --- the property pane -----------------------------------------------------------------------------

std::function<RavelNode*(const QString&)> MapStyleSide::topicLookup() {
  QPointer<MapStyleSide> self(this);
  // The panels look up the topic being typed at each keystroke: the canvas finds it without a
  // walk over the map.
  return [self](const QString& id) -> RavelNode* {
    if (!self) return nullptr;
    return self->page_.canvas ? self->page_.canvas->lookupNode(id) : self->page_.document().findNode(id);
  };
}

void MapStyleSide::setPropertyPaneShown(bool shown) {
  paneWanted_ = shown;
  update();
}

bool MapStyleSide::isPropertyPaneShown() const {
  return paneWanted_ && !page_.readOnly() && propertyPane_ && kit::shouldUseDesktopLayout(&page_.page());
}

void MapStyleSide::refreshPropertyPanel() {
  if (!propertyPanel_ || !page_.canvas || refreshingPanel_) return;
  if (propertyPane_->isHidden()) return;
  if (page_.editing.batches().holdPanel()) return;
  refreshingPanel_ = true;
  RavelNode* node = page_.document().findNode(page_.selection.primaryId());
  paneHint_->setVisible(!node);
  propertyPanel_->setVisible(node != nullptr);
  if (node) {
    NodePropertyPanelParams p;
    p.nodeId = node->id;
    for (const QString& id : page_.selection.ids()) {
      if (page_.document().findNode(id)) p.selectedIds << id;
    }
    p.findNode = topicLookup();
    p.onChanged = [this] {
      // The panel wrote into the topics (or the text being typed): one undo step.
      if (!page_.selection.editingId().isEmpty()) {
        if (NodeTextEditor* e = page_.canvas->editor()) e->reloadFromController();
      }
      if (AnnotationTextEditor* card = page_.canvas->annotationEditor(); card && !cards_.editingAnnotationId().isEmpty())
        card->reload();
      edits_.applyEdit([](MindMapDocument&, editing::SelectionOwner&) { return EditOutcome::changedWith(); });
    };
    p.onApplyNumbering = [this](const QString& key) {
      if (auto style = numberingStyleForKey(key)) edits_.applyNumbering(*style);
    };
    if (page_.selection.editingId() == node->id) p.nodeTextController = &page_.canvas->textController();
    if (const QString card = cards_.focusedAnnotationId(node->id); !card.isEmpty()) {
      for (size_t i = 0; i < node->qeltAnnotations.size(); ++i)
        if (node->qeltAnnotations[i].id == card) p.textAnnotation = static_cast<int>(i);
      if (card == cards_.editingAnnotationId() && page_.canvas->annotationEditor())
        p.annotationTextController = &page_.canvas->annotationEditor()->controller();
    }
    if (pane_.colors) pane_.colors->deleteLater();
    NodeColorPanelParams cp = style_.colorPanel(*node);
    auto* colors = new NodeColorPanel(std::move(cp), propertyPanel_);
    colors->hide();
    pane_.colors = colors;
    p.colorPicker = colors;
    // The layout of the selected branch, or of the map for its root.
    if (pane_.layouts) pane_.layouts->deleteLater();
    const bool isRoot = node->id == page_.document().rootNode.id;
    const MindMapLayout current = isRoot ? page_.document().layout : node->branchLayout.value_or(page_.document().layout);
    const QString nodeId = node->id;
    auto* layouts = new LayoutPicker(current, [this, nodeId](MindMapLayout layout) { style_.applyLayout(nodeId, layout); },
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

MindMapFloatingTextToolbar* MapStyleSide::floatingTextToolbar() const { return textToolbar_.data(); }

void MapStyleSide::textSelectionChanged() {
  if (page_.readOnly() || !page_.canvas || page_.selection.editingId().isEmpty()) return;
  const richtext::TextSelection sel = page_.canvas->textController().selection();
  if (!sel.isUsable()) return;
  page_.selection.setTextRange(page_.selection.editingId(), sel.start(), sel.end());
  textToolbarShown_ = true;
  textToolbarNodeId_ = page_.selection.editingId();
  textToolbarCardId_.clear();
  syncTextToolbar();
}

void MapStyleSide::cardSelectionChanged() {
  if (!page_.canvas) return;
  AnnotationTextEditor* field = page_.readOnly() ? nullptr : cards_.typedCard();
  // A range ending in blanks shrinks first; the shrunk range calls this again.
  if (field && field->controller().trimSelectedTrailingWhitespace()) return;
  const richtext::TextSelection sel = field ? field->controller().selection() : richtext::TextSelection{};
  if (!sel.isUsable()) {
    if (!textToolbarCardId_.isEmpty()) hideTextToolbar();
    return;
  }
  page_.selection.setTextRange(page_.canvas->editingAnnotationId(), sel.start(), sel.end());
  textToolbarShown_ = true;
  textToolbarNodeId_.clear();
  textToolbarCardId_ = page_.canvas->editingAnnotationId();
  syncTextToolbar();
}

void MapStyleSide::hideTextToolbar() {
  textToolbarShown_ = false;
  page_.selection.clearTextRange();
  textToolbarNodeId_.clear();
  textToolbarCardId_.clear();
  if (textToolbar_) textToolbar_->hide();
}

void MapStyleSide::syncTextToolbar() {
  if (!textToolbarShown_ || !page_.canvas) return;
  const bool onCard = !textToolbarCardId_.isEmpty();
  AnnotationTextEditor* card = onCard && page_.canvas->editingAnnotationId() == textToolbarCardId_ ? cards_.typedCard() : nullptr;
  RavelNode* node = page_.document().findNode(onCard ? page_.canvas->editingAnnotationNodeId() : page_.selection.editingId());
  const QeltAnnotation* annotation = card && node ? findAnnotation(*node, textToolbarCardId_) : nullptr;
  if (!node || page_.readOnly() || (onCard && !annotation)) {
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
    p.formatSelection = [this](std::function<void(Controller&)> format) { cards_.applyCardTextFormat(format); };
    p.onFontSize = [this](double size) { cards_.applyCardTextFormat([size](Controller& c) { c.applyFontSize(size); }); };
    p.onTextAlign = [this](const QString& word) { setCardTextAlign(word); };
    p.onChanged = [this] { cards_.takeCardFormat(); };
    p.fontSize = annotationCardStyle(*node, *annotation).fontSize;
    p.textAlign = annotation->textAlign.value_or(QStringLiteral("left"));
  } else {
    p.controller = &page_.canvas->textController();
    p.focusWidget = page_.canvas->editor();
    p.onChanged = [this] { textToolbarChanged(); };
    p.onNumbering = [this](const QString& key) {
      if (auto style = numberingStyleForKey(key)) edits_.applyNumbering(*style);
    };
  }
  p.isCollapsed = textToolbarCollapsed_;
  p.onCollapsedChanged = [this](bool collapsed) {
    textToolbarCollapsed_ = collapsed;
    // After the button's own handler: the toolbar is given its new form.
    QTimer::singleShot(0, this, [this] { syncTextToolbar(); });
  };
  p.preferences = services_.mindMapPrefs;
  p.fonts = services_.fonts;
  p.prefs = services_.prefs;
  if (!textToolbar_) {
    textToolbar_ = new MindMapFloatingTextToolbar(std::move(p), page_.canvas);
    textToolbar_->setObjectName(QStringLiteral("FloatingTextToolbar"));
  } else {
    textToolbar_->setParams(std::move(p));
  }
  placeTextToolbar();
  textToolbar_->show();
  textToolbar_->raise();
}

void MapStyleSide::placeTextToolbar() {
  if (!textToolbar_ || !textToolbarShown_ || !page_.canvas) return;
  QTextEdit* field = textToolbarCardId_.isEmpty() ? static_cast<QTextEdit*>(page_.canvas->editor()) : cards_.typedCard();
  const QSize size = textToolbar_->sizeHint();
  QPointF at = textToolbar_->pos();
  if (field && field->isVisible()) {
    // The range of the field's own text, not of one typed before.
    const QString of = textToolbarCardId_.isEmpty() ? page_.selection.editingId() : textToolbarCardId_;
    const editing::SelectionOwner::TextRange range = page_.selection.textRangeIn(of).value_or(editing::SelectionOwner::TextRange{});
    const richtext::SelectionToolbarAnchor a = richtext::selectionToolbarAnchor(*field, range.start, range.end, page_.canvas);
    at = kit::placeFloatingTextToolbar(a.point, a.lineHeight, QSizeF(size), QSizeF(page_.canvas->size()));
  }
  textToolbar_->setGeometry(QRect(at.toPoint(), size));
}

void MapStyleSide::textToolbarChanged() {
  if (!page_.canvas || page_.selection.editingId().isEmpty()) return;
  // The toolbar changed the controller (and the topic): the field and the card follow, and
  // the change is a step of the text's own history.
  if (NodeTextEditor* e = page_.canvas->editor()) e->reloadFromController();
  page_.canvas->documentChanged();
  page_.editing.textHistory().recordApart();
  page_.editing.recordTyping();
  placeTextToolbar();
}

void MapStyleSide::hideCardTextToolbar() {
  if (!textToolbarCardId_.isEmpty()) hideTextToolbar();
}

// --- the card being typed ----------------------------------------------------------------------

void MapStyleSide::setCardTextAlign(const QString& word) {
  const QString id = cards_.typedCard() ? cards_.editingAnnotationId() : QString();
  if (id.isEmpty()) return;
  edits_.applyEdit([&](MindMapDocument& doc, editing::SelectionOwner&) {
    RavelNode* holder = findAnnotationHolder(doc, id);
    QeltAnnotation* a = holder ? findAnnotation(*holder, id) : nullptr;
    if (!a || a->textAlign == word) return EditOutcome::none();
    a->textAlign = word;
    return EditOutcome::changedWith();
  });
  syncTextToolbar();
}

// --- the map's theme colour -------------------------------------------------------------------------

void MapStyleSide::setMapThemeColor(Argb argb) {
  if (page_.readOnly() || !page_.canvas || page_.document().customThemeColor == argb) return;
  page_.document().customThemeColor = argb;
  page_.canvas->setTheme(kit::styleFor(&page_.page()).colors.dark, argb);
  page_.state.changedOutsideHistory();
  page_.editing.updateChrome();
  page_.commandsChanged();
}

}  // namespace hz::mindmap
