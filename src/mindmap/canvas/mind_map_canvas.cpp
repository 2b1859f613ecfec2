/*
 * Keeps a mind map's document, its layout and the picture on screen in step. Edits and selection
 * changes lead to a layout pass, the layout is placed as scene cards, and the painter draws them
 * through one view transform. A map may come with a layout made ahead; that one can be shown first
 * and compared with the document after the first paint. While a topic is typed, its newest text is
 * in the text controller and goes back into the node when editing ends, moves to another topic or
 * the canvas is destroyed. Changes of the frame's content go through refresh(), changes of the
 * view alone through update(), so the last frame's pixels can be reused.
 */
#include "mindmap/canvas/mind_map_canvas.h"

#include "base/log.h"
#include "base/time.h"
#include "kit/ui/app_toast.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/kit_paint.h"
#include "mindmap/annotations/annotation_edit.h"
#include "mindmap/canvas/canvas_ink.h"
#include "mindmap/canvas/canvas_painter.h"
#include "mindmap/canvas/node_text_editor.h"
#include "scene/ui/zoom_bar.h"
#include "richtext/core/formula_renderer.h"
#include "richtext/core/markdown_color_text_editing_controller.h"
#include "scene/ui/canvas_icons.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStandardPaths>

#include <cmath>

namespace hz::mindmap {

namespace {
const QString kTag = QStringLiteral("MindMapCanvas");
// Threads that check a layout made ahead: the check is a few hashes a topic, over in a few
// milliseconds on this many.
constexpr int kCheckThreads = 4;

// Every topic of the map: trees, floating topics and summary topics.
qsizetype topicCount(const MindMapDocument& doc) {
  // An explicit stack of pointers replaces recursion, so a very deep map cannot exhaust the call
  // stack. A root with two children plus one floating topic gives 4.
  std::vector<const RavelNode*> stack{&doc.rootNode};
  for (const RavelNode& f : doc.floatingNodes) stack.push_back(&f);
  for (const RavelSummary& s : doc.summaries) stack.push_back(&s.summaryNode);
  qsizetype count = 0;
  while (!stack.empty()) {
    const RavelNode* n = stack.back();
    stack.pop_back();
    ++count;
    for (const RavelNode& child : n->children) stack.push_back(&child);
  }
  return count;
}

// An address of nothing but blanks counts as no picture.
bool showsPicture(const RavelNode& n) { return n.imageUrl && !n.imageUrl->trimmed().isEmpty(); }
}  // namespace

// The initialisers rely on the order of declaration in the class: the owned selection and picture
// source exist before the pointers and references that fall back to them, and the text measure and
// picture cache before the measurer and the layout built on it. Reordering those members would
// hand out objects not yet built.
MindMapCanvas::MindMapCanvas(CanvasServices services, QWidget* parent)
    : QWidget(parent),
      services_(services),
      ownSelection_(services.selection ? nullptr : std::make_unique<editing::SelectionOwner>()),
      selection_(services.selection ? services.selection : ownSelection_.get()),
      ownPictures_(services.pictures ? nullptr : std::make_unique<NodePictureSource>(QString(), nullptr)),
      pictures_(std::make_unique<PictureCache>(services.pictures ? *services.pictures : *ownPictures_)),
      measurer_(std::make_unique<CardMeasurer>(textMeasure_, *pictures_, nullptr, services.layout)),
      layout_(*measurer_),
      controller_(std::make_unique<richtext::MarkdownColorTextEditingController>()),
      ink_(std::make_unique<InkController>(services.prefs)) {
  // Qt no longer clears the background before a paint, so the painter has to cover each pixel of
  // the area it is given.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_AcceptTouchEvents, false);
  // Moves also arrive with no button held, which the hover cursor needs.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  grabGesture(Qt::PinchGesture);
  monotonic_.start();
  // Made in the body, when the canvas's members exist, because it is handed the canvas itself as
  // its source.
  painter_ = std::make_unique<CanvasPainter>(*this, services_.paintBands);
  pictures_->setDecodeLane(services_.pictureDecode);
  wireAnnotationCards();
  connect(selection_, &editing::SelectionOwner::selectionChanged, this, &MindMapCanvas::selectionOwnerChanged);

  if (services_.formulas) {
    richtext::FormulaRenderer* formulas = services_.formulas;
    // One counter shared by the two lambdas below and kept alive by them. It serves as the stamp
    // of all formulas alike, so one formula becoming ready gives each of them a new stamp and
    // sizes kept under the old one no longer match.
    auto epoch = std::make_shared<quint64>(1);
    pictures_->setFormulaSizer([formulas](const QString& tex, double px) {
      CardContent::Formula f;
      const auto svg = formulas->cachedSvg(tex, true);
      // A formula not typeset yet is requested and returned as not ready; formulaReady later
      // brings a new layout, which asks again and finds it cached.
      if (!svg) {
        formulas->typeset(tex, true);
        return f;
      }
      // Set for a formula that failed as well: it is finished, only with an error text in place of
      // a size. A good one 3 em wide with 0.8 em above and 0.2 em below the baseline measures 60 ×
      // 20 at 20 px.
      f.ready = true;
      if (svg->ok()) f.size = QSizeF(svg->widthEm() * px, (svg->ascentEm() + svg->descentEm()) * px);
      else f.error = svg->error.isEmpty() ? QStringLiteral("无法解析") : svg->error;
      return f;
    });
    pictures_->setFormulaStamp([epoch](const QString&) { return *epoch; });
    connect(formulas, &richtext::FormulaRenderer::formulaReady, this, [this, epoch] {
      ++*epoch;
      onFormulaReady();
    });
  }
  connect(pictures_.get(), &PictureCache::pictureChanged, this, &MindMapCanvas::onPictureChanged);

  inertiaTimer_.setInterval(16);
  connect(&inertiaTimer_, &QTimer::timeout, this, [this] {
    // Moved by whole device pixels, the rest carried to the next tick: each frame then
    // reuses the pixels of the one before (the map's and the ink's) instead of painting all.
    const qreal dpr = devicePixelRatioF();
    // With a pixel ratio of 1.5, a tick of 1.4 units is 2.1 device pixels: 2 are applied and 0.1
    // is carried. Truncation goes towards zero, so leftward and upward coasting behaves the same.
    inertiaCarry_ += inertia_.tick(inertiaClock_.nsecsElapsed() / 1e9) * dpr;
    const QPointF whole(std::trunc(inertiaCarry_.x()), std::trunc(inertiaCarry_.y()));
    inertiaCarry_ -= whole;
    // This goes to applyView() directly, since setViewTransform() would stop the coasting that is
    // running here.
    if (!whole.isNull()) applyView(view_.translated(whole / dpr));
    if (!inertia_.running()) {
      inertiaTimer_.stop();
      // The rest, less than one device pixel, is dropped so that the next coasting does not start
      // with it.
      inertiaCarry_ = QPointF();
    }
  });
  pressTimer_.setSingleShot(true);
  pressTimer_.setInterval(scene::gestures::kPressDragMs);
  connect(&pressTimer_, &QTimer::timeout, this, &MindMapCanvas::pressTimerFired);
  longPressTimer_.setSingleShot(true);
  longPressTimer_.setInterval(scene::gestures::kLongPressMs);
  connect(&longPressTimer_, &QTimer::timeout, this, &MindMapCanvas::longPressFired);
  edgeTimer_.setInterval(16);
  connect(&edgeTimer_, &QTimer::timeout, this, &MindMapCanvas::edgeScrollTick);
  marqueeTimer_.setInterval(16);
  connect(&marqueeTimer_, &QTimer::timeout, this, &MindMapCanvas::marqueeScrollTick);

  connect(ink_.get(), &InkController::inkChanged, this, qOverload<>(&QWidget::update));
  connect(ink_.get(), &InkController::toolsChanged, this, [this] { updateCursor(mapFromGlobal(QCursor::pos())); });
  // Loaded after the connections above, so a change announced while loading reaches the canvas.
  ink_->loadSettings();

  zoomBar_ = new scene::ZoomBar(*this, this);
  zoomBar_->show();
  // Space held anywhere in the window pans instead of inking or starting a marquee.
  qApp->installEventFilter(this);
}

MindMapCanvas::~MindMapCanvas() {
  qApp->removeEventFilter(this);
  // A topic still being typed hands its text to the document here, without layout, undo step or
  // signal. The document must therefore still be alive when the canvas is destroyed.
  if (doc_ && !selection_->editingId().isEmpty()) {
    if (RavelNode* n = doc_->findNode(selection_->editingId())) n->text = controller_->markdownText();
  }
}

void MindMapCanvas::logUnavailable(const QString& what) const {
  base::logLine(kTag, what + QStringLiteral(" is not available"));
}

// --- document and layout ------------------------------------------------------------------

void MindMapCanvas::setDocument(MindMapDocument* doc, const QString& selectedId) {
  // Runs while doc_ is still the former document, so the typed text and its undo step go there and
  // not into the new one.
  if (!selection_->editingId().isEmpty()) finishEditing();
  doc_ = doc;
  {
    // The new map is laid out once, below, not also for its first selection.
    const QScopedValueRollback quiet(relayoutFollows_, true);
    // An id the document lacks is replaced by an empty one, so no selection points at a topic that
    // does not exist.
    selection_->selectSingle(doc_ && !selectedId.isEmpty() && doc_->findNode(selectedId) ? selectedId : QString());
  }
  // The index counted the lines of the former document and means nothing in the new one.
  selectedConnection_ = -1;
  layout_.clear();
  aheadUnchecked_ = false;
  // Noted now because layoutAhead_ is moved away further down, before the last use of this flag.
  const bool measuredAhead = layoutAhead_ != nullptr;
  std::optional<MapScene> placedAhead;
  qsizetype topics = 0;
  bool plainAhead = false;
  // Sizes still waiting from an earlier map are dropped, not merged.
  sizesAhead_.reset();
  if (layoutAhead_) {
    layoutAhead_->handLayoutTo(layout_);
    if (doc_) placedAhead = layoutAhead_->takeScene(*doc_);
    topics = layoutAhead_->topics();
    plainAhead = placedAhead && !layoutAhead_->leavesCardsToCanvas();
  }
  // Read and cleared in one step: the caller's promise covers this document alone and must not
  // reach the next one.
  const bool unchanged = std::exchange(aheadUnchanged_, false);
  // The layout made ahead already counted its topics, which saves a walk over the whole map.
  if (doc_) textMeasure_.fitToMap(measuredAhead ? topics : topicCount(*doc_));
  // The sizes the layout's threads measured are still joining: taken once something is
  // laid out, unless the first frame comes before.
  sizesAhead_ = std::move(layoutAhead_);
  // For a plain, unchanged map the sizes can wait until the check, which adopts them itself.
  // Otherwise they are needed at once, by the measuring and the layout below.
  if (!(plainAhead && unchanged)) adoptSizesAhead();
  // A map laid out ahead with no card left to the canvas has no annotation card to measure.
  if (!plainAhead) measureMapAhead(measuredAhead);
  readStrokes();
  // Laid out ahead for the state it is shown in, the placed scene is what the check would
  // keep: it is shown as it is, and checked once the first frame is painted.
  const LayoutState state = layoutState();
  // The scene can be shown unchecked only in the state tested here: the root alone selected and
  // neither a topic nor a card being edited. Opened on another topic, the same scene goes to
  // relayout() instead, which checks it before it is shown.
  const bool asLaidAhead = plainAhead && unchanged && state.editingId.isEmpty() && state.editingAnnotationId.isEmpty() &&
                           state.selected.size() == 1 && doc_ && state.selected.contains(doc_->rootNode.id);
  if (asLaidAhead) {
    relayoutPending_ = false;
    scene_ = std::move(*placedAhead);
    // Leaves the check to the first paint, or to a relayout() that comes sooner.
    aheadUnchecked_ = true;
    showPlacedScene(false, true);
  } else {
    relayout(std::move(placedAhead));
  }
  // A view that was restored or moved before is kept; viewSet_ turns true with the first change
  // made through applyView().
  if (!viewSet_) fitViewToCenter(doc_ ? std::optional<QString>(doc_->rootNode.id) : std::nullopt);
}

void MindMapCanvas::documentChanged() {
  if (changeBatches_ > 0) {
    relayoutPending_ = true;
    return;
  }
  relayout();
}

void MindMapCanvas::endChangeBatch() {
  // An end without an open batch is ignored, so the count cannot fall below zero. With two batches
  // open, the first end takes it from 2 to 1 and lays nothing out; the second reaches 0 and lays
  // out if a change was noted.
  if (changeBatches_ > 0 && --changeBatches_ == 0 && relayoutPending_) relayout();
}

void MindMapCanvas::documentReplaced() {
  if (doc_) textMeasure_.fitToMap(topicCount(*doc_));
  // Must come before finishEditing(), which commits: commit() writes the ink held here into the
  // document, so the old ink would replace the strokes of the new one.
  readStrokes();
  if (!selection_->editingId().isEmpty() && (!doc_ || !doc_->findNode(selection_->editingId()))) finishEditing();
  {
    // Topics the new document lacks leave the selection: nothing may act on them. A text range
    // may be in a card's text.
    const QScopedValueRollback quiet(relayoutFollows_, true);
    selection_->keepOnly([this](const QString& id) { return doc_ && (doc_->findNode(id) || findAnnotationHolder(*doc_, id)); });
  }
  relayout();
}

void MindMapCanvas::readStrokes() {
  if (!doc_) {
    ink_->strokes().clear();
    return;
  }
  // The qualified name picks the free function; without it the member function of the same name
  // would be found.
  StrokeRead read = mindmap::readStrokes(doc_->drawingStrokes, base::Timestamp::now().micros());
  if (read.dropped > 0)
    base::logLine(kTag, QStringLiteral("%1 ink strokes could not be read and were left out").arg(read.dropped));
  ink_->strokes().assign(std::move(read.strokes));
  refresh();
}

namespace {

// Searches depth first and leaves in `indices` the child index at each level: {0, 2} is the third
// child of the first child, an empty list the node itself. A failed branch removes its index
// again, so on false the list is as it was on entry.
bool addressOf(const RavelNode& node, const QString& id, std::vector<int>& indices) {
  if (node.id == id) return true;
  for (size_t i = 0; i < node.children.size(); ++i) {
    indices.push_back(static_cast<int>(i));
    if (addressOf(node.children[i], id, indices)) return true;
    indices.pop_back();
  }
  return false;
}

}  // namespace

RavelNode* MindMapCanvas::lookupNode(const QString& id) {
  if (!doc_ || id.isEmpty()) return nullptr;
  if (lookedUp_.id == id) {
    const NodeAddress& a = lookedUp_;
    RavelNode* n = nullptr;
    if (a.kind == 0) n = &doc_->rootNode;
    else if (a.kind == 1 && a.tree < static_cast<int>(doc_->floatingNodes.size())) n = &doc_->floatingNodes[static_cast<size_t>(a.tree)];
    else if (a.kind == 2 && a.tree < static_cast<int>(doc_->summaries.size())) n = &doc_->summaries[static_cast<size_t>(a.tree)].summaryNode;
    // Each step is checked against the children there now, and the id is compared at the end. If
    // the path is {0, 2} and the first child has only two children left, the walk ends in null and
    // the full search below takes over.
    for (size_t k = 0; n && k < a.indices.size(); ++k) {
      const int i = a.indices[k];
      n = i >= 0 && i < static_cast<int>(n->children.size()) ? &n->children[static_cast<size_t>(i)] : nullptr;
    }
    if (n && n->id == id) return n;
  }
  // Searched in the order the document's own lookup takes: the root, floating, summaries.
  RavelNode* found = doc_->findNode(id);
  // Cleared before the result is tested, so an id that is gone leaves no stale path behind.
  lookedUp_ = {};
  if (!found) return nullptr;
  NodeAddress a;
  a.id = id;
  // Tries one tree and fills the address only on success; the indices start empty each time
  // because they count from that tree's top.
  auto locate = [&](RavelNode& top, int kind, int tree) {
    a.indices.clear();
    if (!addressOf(top, id, a.indices)) return false;
    a.kind = kind;
    a.tree = tree;
    return true;
  };
  bool located = locate(doc_->rootNode, 0, 0);
  for (size_t i = 0; !located && i < doc_->floatingNodes.size(); ++i) located = locate(doc_->floatingNodes[i], 1, static_cast<int>(i));
  for (size_t i = 0; !located && i < doc_->summaries.size(); ++i) located = locate(doc_->summaries[i].summaryNode, 2, static_cast<int>(i));
  if (located) lookedUp_ = std::move(a);
  return found;
}

void MindMapCanvas::writeStrokes() {
  if (doc_) doc_->drawingStrokes = mindmap::writeStrokes(ink_->strokes().strokes());
}

void MindMapCanvas::commit() {
  // The ink goes into the document before the hook runs, so the undo step recorded there includes
  // it. Without a hook the ink is still written and only the step is missing.
  writeStrokes();
  if (hooks_.commit) hooks_.commit();
  else logUnavailable(QStringLiteral("recording an undo step"));
}

LayoutState MindMapCanvas::layoutState() const {
  LayoutState s;
  s.selected = QSet<QString>(selection_->ids().begin(), selection_->ids().end());
  s.editingId = selection_->editingId();
  // Taken from the controller, as the node may not hold the latest typing yet.
  if (!selection_->editingId().isEmpty()) s.editingText = controller_->markdownText();
  s.readOnly = readOnly_;
  s.editingAnnotationId = annotationEditing_.annotationId;
  s.editingAnnotationTable = annotationEditing_.table;
  return s;
}

void MindMapCanvas::relayout(std::optional<MapScene> placed) {
  // Cleared before anything else, so a call still queued by scheduleRelayout() finds nothing left
  // to do.
  relayoutPending_ = false;
  if (!doc_) {
    aheadUnchecked_ = false;
    scene_ = MapScene();
    refresh();
    return;
  }
  const LayoutState state = layoutState();
  if (aheadUnchecked_) {
    // Laid out on the layout adopted and shown unchecked: the check is this walk. The
    // document may have changed meanwhile, so the scene is placed anew.
    aheadUnchecked_ = false;
    // Both branches through checkAdopted() update the layout that was handed over; the plain
    // update() at the end is for a layout this canvas made itself.
    checkAdopted(state);
    placeScene(false);
    return;
  }
  if (placed) {
    checkAdopted(state);
    scene_ = std::move(*placed);
    // The first flag lets the scene be corrected just where the layout differs from it, the second
    // repaints everything, since the pixels on screen belong to another map.
    placeScene(true, true);
    return;
  }
  adoptSizesAhead();
  layout_.update(*doc_, state);
  placeScene(false);
}

void MindMapCanvas::adoptSizesAhead() {
  // Emptying the pointer after use makes this harmless to repeat, so each path to a layout may
  // call it.
  if (!sizesAhead_) return;
  textMeasure_.adopt(sizesAhead_->sizes());
  sizesAhead_.reset();
}

void MindMapCanvas::checkAdopted(const LayoutState& state) {
  adoptSizesAhead();
  // The layout made ahead is checked over a few threads and walked into only where it no
  // longer holds (the document changed since, or a card only this canvas measures).
  layout_.updateAdopted(*doc_, state, kCheckThreads,
                        [](const RavelNode& n) { return !LayoutAhead::NoCanvasContent::leftToCanvas(n); },
                        services_.layout);
}

// When a layout is pending or a batch is open this returns with aheadUnchecked_ still set, and the
// relayout() to come does the check.
void MindMapCanvas::checkShownAhead() {
  // Nothing was laid out since the scene made ahead was shown: it is placed again only where
  // the check differs, as when the layout is checked before the first frame.
  if (!aheadUnchecked_ || relayoutPending_ || changeBatches_ > 0 || !doc_) return;
  aheadUnchecked_ = false;
  checkAdopted(layoutState());
  placeScene(true);
}

void MindMapCanvas::nodeTextChanged(const QString& nodeId) {
  // Laid out before the signals go out, so listeners that ask for geometry get the new one.
  relayoutText(nodeId);  // only this topic and its ancestors are laid out again
  Q_EMIT nodeTextEdited(nodeId);
  Q_EMIT documentModified();
}

void MindMapCanvas::paintMap(QPainter& p, const QRectF& area, double pixelScale) { painter_->paintMap(p, area, pixelScale); }

// Looks at the cards in the scene, so topics without a card do not hold it up. A formula that
// failed is cached with its error and counts as finished; without a formula renderer, equations
// are not waited for.
bool MindMapCanvas::contentPending() const {
  if (relayoutPending_) return true;
  richtext::FormulaRenderer* formulas = services_.formulas;
  for (const SceneCard& card : scene_.cards()) {
    const RavelNode& n = *card.node;
    if (n.imageUrl && !n.imageUrl->isEmpty() &&
        pictures_->lookup(*n.imageUrl).state == CardContent::PictureState::loading) {
      return true;
    }
    if (n.equation && formulas && !formulas->cachedSvg(*n.equation, true)) return true;
  }
  return false;
}

void MindMapCanvas::relayoutText(const QString& nodeId) {
  // Anything else waiting to be laid out (a picture, a formula) needs the whole walk.
  adoptSizesAhead();
  // updateText() stands last because it changes the layout, and may do so only when nothing else
  // is waiting. When it reports false, the whole map is walked instead.
  if (relayoutPending_ || aheadUnchecked_ || !doc_ || !layout_.updateText(*doc_, layoutState(), nodeId)) {
    relayout();
    return;
  }
  placeScene(true);
}

void MindMapCanvas::placeScene(bool moved, bool newMap) {
  // After typing only what moved or changed is placed again and repainted.
  const bool partly = moved && scene_.replace(*doc_, layout_);
  if (!moved) scene_.rebuild(*doc_, layout_);
  showPlacedScene(partly, newMap);
}

void MindMapCanvas::showPlacedScene(bool partly, bool newMap) {
  if (selectedConnection_ >= static_cast<int>(doc_->connections.size())) selectedConnection_ = -1;
  // The canvas grew or shrank: keep it over the viewport.
  const scene::ViewTransform before = view_;
  if (auto clamped = scene::viewport::clampToCanvas(view_, viewportSize(), scene_.canvasSize())) view_ = *clamped;
  placeEditor();
  placeAnnotationEditor();
  // A view shifted by the clamp above moves every pixel, so the partial repaint is allowed only
  // when the view stayed as it was.
  if (partly && !newMap && view_ == before) {
    // Only what changed is repainted, not the whole canvas and the widgets over it.
    const QRegion changed = painter_->invalidateScene(scene_.changedAreas(), view_, rect());
    if (!changed.isEmpty()) update(changed);
  } else {
    refresh();
  }
}

// Gathers requests: several pictures that arrive before the event loop turns cause one layout. The
// flag is tested again in the timer because another path may have laid out in the meantime.
void MindMapCanvas::scheduleRelayout() {
  if (relayoutPending_) return;
  relayoutPending_ = true;
  QTimer::singleShot(0, this, [this] {
    if (relayoutPending_) relayout();
  });
}

void MindMapCanvas::onPictureChanged(const QString&) { scheduleRelayout(); }

void MindMapCanvas::onFormulaReady() {
  // Sizes taken before this formula was typeset may be wrong now, both those in use and those
  // still waiting to be merged, so all are dropped before the new layout.
  sizesAhead_.reset();
  textMeasure_.clear();
  painter_->clearTextCache();
  scheduleRelayout();
}

// --- looks and modes ----------------------------------------------------------------------

void MindMapCanvas::setTheme(bool dark, Argb editorTheme) {
  theme_.dark = dark;
  theme_.editorTheme = editorTheme;
  ink_->setDarkTheme(dark);
  // Cached text carries the colours of the old theme. Colours do not alter geometry, so a repaint
  // is enough and no layout follows.
  painter_->clearTextCache();
  zoomBar_->update();
  refresh();
}

void MindMapCanvas::setHiddenCanvasColor(std::optional<Argb> color) {
  if (theme_.hiddenCanvasColor == color) return;
  theme_.hiddenCanvasColor = color;
  refresh();
}

// The document's own colour and rainbow mode are read at each call, so a change of them needs no
// setTheme().
MapTheme MindMapCanvas::theme() const {
  MapTheme t = theme_;
  if (doc_) {
    t.customThemeColor = doc_->customThemeColor;
    t.rainbow = doc_->isRainbowMode;
  }
  return t;
}

void MindMapCanvas::setReadOnly(bool readOnly) {
  if (readOnly_ == readOnly) return;
  // Typed text is written back and committed before the canvas turns read-only.
  if (readOnly && !selection_->editingId().isEmpty()) finishEditing();
  readOnly_ = readOnly;
  // Only a selected picture's toolbar comes and goes with it; every other card keeps its
  // geometry, so the map is laid out again only for that.
  bool pictureToolbar = false;
  if (doc_) {
    for (const QString& id : selection_->ids()) {
      const RavelNode* n = doc_->findNode(id);
      if (n && showsPicture(*n)) pictureToolbar = true;
    }
  }
  if (pictureToolbar) relayout();
  else refresh();
}

void MindMapCanvas::setRelationDrawingMode(bool on) {
  relationMode_ = on;
  // A source left from a line begun earlier is forgotten whether the mode goes on or off. The
  // signal is sent even when the mode did not change.
  relationSource_.clear();
  Q_EMIT relationDrawingModeChanged(on);
}

void MindMapCanvas::setRecitation(bool on, QSet<QString> revealed) {
  recitation_ = on;
  revealed_ = std::move(revealed);
  refresh();
}

void MindMapCanvas::setSearch(QStringList terms, QSet<QString> found) {
  searchTerms_ = std::move(terms);
  searchFound_ = std::move(found);
  // Cached text was drawn with the highlights of the former terms.
  painter_->clearTextCache();
  refresh();
}

void MindMapCanvas::setShowGrid(int style) {
  gridStyleOverride_ = style;
  refresh();
}

// --- selection and editing ----------------------------------------------------------------

void MindMapCanvas::setFormatPainterArmed(bool armed) {
  if (armed == formatPainterArmed_) return;
  formatPainterArmed_ = armed;
  // The pointing hand shows at once, not only after the pointer moves.
  if (armed) setCursor(Qt::PointingHandCursor);
  else unsetCursor();
}

void MindMapCanvas::selectSingleNode(const QString& id) {
  // While a topic is typed the focus stays with its editor, which would otherwise lose the keys.
  if (selection_->editingId().isEmpty()) setFocus(Qt::OtherFocusReason);
  selection_->selectSingle(id);
}

const QStringList& MindMapCanvas::selectedIds() const { return selection_->ids(); }

QString MindMapCanvas::primaryId() const { return selection_->primaryId(); }

QString MindMapCanvas::editingId() const { return selection_->editingId(); }

void MindMapCanvas::selectionOwnerChanged() {
  noteHandleFades();
  // Skipped where the caller lays out right after, as setDocument() and documentReplaced() do. The
  // signal below is still sent then, and reaches its listeners before that layout.
  if (!relayoutFollows_) relayout();
  Q_EMIT selectionChanged();
}

void MindMapCanvas::setSelectedConnection(int index) {
  // An index outside the list becomes -1, and the signal carries the stored value: with three
  // lines, 3 is announced as -1.
  selectedConnection_ = doc_ && index >= 0 && index < static_cast<int>(doc_->connections.size()) ? index : -1;
  refresh();
  Q_EMIT connectionSelected(selectedConnection_);
}

void MindMapCanvas::startEditing(const QString& id, std::optional<int> caret, bool ensureVisible) {
  if (readOnly_ || !doc_) return;
  RavelNode* node = doc_->findNode(id);
  if (!node) return;
  // The former topic's text must be saved before the controller is loaded with the new one, which
  // overwrites it.
  if (!selection_->editingId().isEmpty() && selection_->editingId() != id) {
    if (RavelNode* previous = doc_->findNode(selection_->editingId())) previous->text = controller_->markdownText();
  }
  controller_->setMarkdownText(node->text);
  const int length = static_cast<int>(controller_->text().size());
  // Counted in the controller's text, not in the markup. No caret means the end; 12 in a text of 5
  // characters becomes 5.
  const int at = std::clamp(caret.value_or(length), 0, length);
  controller_->setSelection(richtext::TextSelection::collapsed(at));
  // Set after the controller is loaded, because layoutState() reads the controller as soon as an
  // editing id exists.
  selection_->setEditingId(id);
  editingStarted_ = nowMicros();
  // The editor is placed over the topic's card, so the layout for the editing state has to come
  // first.
  relayout();
  if (!editor_) editor_ = new NodeTextEditor(*this, this);
  editor_->begin(id);
  placeEditor();
  editor_->show();
  editor_->setFocus(Qt::OtherFocusReason);
  if (ensureVisible) ensureNodeVisible(id);
  Q_EMIT editingChanged();
}

void MindMapCanvas::finishEditing() {
  if (selection_->editingId().isEmpty()) return;
  if (doc_) {
    // Must precede the clearing of the editing id, which is what names the topic to write to.
    if (RavelNode* n = doc_->findNode(selection_->editingId())) n->text = controller_->markdownText();
  }
  selection_->setEditingId({});
  if (editor_) {
    editor_->end();
    editor_->hide();
  }
  setFocus(Qt::OtherFocusReason);
  relayout();
  // Committed once the text is in the node, so that the undo step holds it.
  commit();
  Q_EMIT editingChanged();
}

void MindMapCanvas::placeEditor() {
  if (!editor_ || selection_->editingId().isEmpty()) return;
  const int i = scene_.cardIndex(selection_->editingId());
  // A topic without a card, say under a collapsed parent, hides the editor but stays in editing; a
  // later placement shows it again.
  if (i < 0) {
    editor_->hide();
    return;
  }
  const SceneCard& card = scene_.cards()[static_cast<size_t>(i)];
  QRectF text = card.block->parts.text;
  if (text.isNull()) {
    // A picture-only topic edits its (empty) text above the picture.
    text = QRectF(card.block->parts.size.width() / 2 - 30, 8, 60, 20);
  }
  // From card to scene to viewport: text at (8, 8) in a card at (100, 50) lies at (108, 58) in the
  // scene and, at scale 2 with no offset, at (216, 116) on screen.
  editor_->place(view_.mapRect(text.translated(card.cardRect().topLeft())), view_.s);
  if (!editor_->isVisible()) editor_->show();
}

// --- the view -----------------------------------------------------------------------------

QSizeF MindMapCanvas::viewportSize() const {
  // Before the canvas has a size of its own it borrows the window's, so that a view can already be
  // worked out.
  if (width() > 0 && height() > 0) return QSizeF(size());
  if (const QWidget* w = window()) return QSizeF(w->size());
  return {1000, 800};
}

void MindMapCanvas::applyView(const scene::ViewTransform& t) {
  scene::ViewTransform next = t;
  if (auto clamped = scene::viewport::clampToCanvas(next, viewportSize(), scene_.canvasSize())) next = *clamped;
  // An unchanged view ends here, without repaint or signal. This function does not stop the
  // coasting, which itself comes through here; callers acting for the user stop it first.
  if (next == view_) return;
  view_ = next;
  viewSet_ = true;
  placeEditor();
  placeAnnotationEditor();
  zoomBar_->update();
  // A plain update() leaves the frame stamp alone, which tells the painter that just the view
  // moved.
  update();
  Q_EMIT transformChanged();
}

void MindMapCanvas::setViewTransform(const scene::ViewTransform& t) {
  inertia_.stop();
  applyView(t);
}

void MindMapCanvas::restoreView(double scale, double dx, double dy) { setViewTransform(scene::viewport::sanitizeStoredView(scale, dx, dy)); }

void MindMapCanvas::zoomIn() {
  inertia_.stop();
  const QSizeF v = viewportSize();
  if (auto t = scene::viewport::zoomByFactor(view_, scene::viewport::kZoomInFactor, QPointF(v.width() / 2, v.height() / 2))) applyView(*t);
}

void MindMapCanvas::zoomOut() {
  inertia_.stop();
  const QSizeF v = viewportSize();
  if (auto t = scene::viewport::zoomByFactor(view_, scene::viewport::kZoomOutFactor, QPointF(v.width() / 2, v.height() / 2))) applyView(*t);
}

void MindMapCanvas::zoomReset() { setZoomScale(1); }

void MindMapCanvas::setZoomScale(double scale) {
  inertia_.stop();
  if (auto t = scene::viewport::setZoomScale(view_, scale, viewportSize())) applyView(*t);
}

void MindMapCanvas::zoomResetAndCenter() {
  inertia_.stop();
  if (auto t = scene::viewport::zoomResetAndCenter(view_, viewportSize())) {
    applyView(*t);
    kit::AppToast::show(this, QStringLiteral("已在当前位置适应画布（120%）"));
  }
}

void MindMapCanvas::fitViewToCenter(const std::optional<QString>& nodeId) {
  inertia_.stop();
  const QSizeF v = viewportSize();
  // A topic without a card falls through to fitting the whole map.
  if (nodeId) {
    if (auto card = scene_.cardRect(*nodeId)) {
      applyView(scene::viewport::centerOn(view_, card->center(), v));
      return;
    }
  }
  const QRectF bounds = scene_.cardsBounds();
  if (auto fit = scene::viewport::fitBounds(bounds, v)) {
    // At the smallest fitting scale a very large map may still reach past the view.
    const QRectF shown = fit->mapRect(bounds);
    // One pixel of tolerance on each side keeps rounding from counting as cut off: in a view 1000
    // wide, a map from -0.5 to 1000.5 is whole, one starting at -3 is not.
    const bool whole = QRectF(QPointF(0, 0), v).adjusted(-1, -1, 1, 1).contains(shown);
    // Then the view keeps the root in sight (centring the map would cut it off), the map
    // reaching on from it.
    if (!whole && doc_) {
      if (auto root = scene_.cardRect(doc_->rootNode.id))
        if (auto kept = scene::viewport::ensureVisible(*fit, *root, v, false, false)) *fit = *kept;
    }
    applyView(*fit);
    kit::AppToast::show(this, whole ? QStringLiteral("已自适应视野居中")
                                    : QStringLiteral("导图较大，已缩到 %1% 居中显示，拖动画布查看其余部分")
                                          .arg(qRound(fit->s * 100)));
    return;
  }
  // Reached when there were no bounds to fit: the root's card is centred, or failing that the
  // fixed root anchor.
  if (doc_) {
    if (auto root = scene_.cardRect(doc_->rootNode.id)) {
      applyView(scene::viewport::centerOn(view_, root->center(), v, 1, 1));
      return;
    }
  }
  applyView(scene::viewport::anchorInCentre(kRootAnchor, v));
}

void MindMapCanvas::scrollToTopOrRoot() {
  inertia_.stop();
  if (doc_) {
    if (auto root = scene_.cardRect(doc_->rootNode.id)) {
      applyView(scene::viewport::rootNearTop(root->center(), viewportSize()));
      kit::AppToast::show(this, QStringLiteral("已回到导图顶部"));
      return;
    }
  }
  fitViewToCenter(doc_ ? std::optional<QString>(doc_->rootNode.id) : std::nullopt);
}

namespace {

// Expands the topics on the path down to `id` as the recursion returns, not the topic itself. For
// C under B under A it opens B, then A. It is false when `top` itself has the id, as nothing above
// it needs opening here.
bool expandAncestors(RavelNode& top, const QString& id) {
  for (RavelNode& child : top.children) {
    if (child.id == id || expandAncestors(child, id)) {
      top.isExpanded = true;
      return true;
    }
  }
  return false;
}

}  // namespace

void MindMapCanvas::focusNode(const QString& nodeId) {
  if (!doc_) return;
  if (!expandAncestors(doc_->rootNode, nodeId))
    for (RavelNode& f : doc_->floatingNodes)
      if (expandAncestors(f, nodeId)) break;
  // A selection change lays the map out again, so a topic that was folded away gets the card
  // looked up on the next line.
  selectSingleNode(nodeId);
  if (auto card = scene_.cardRect(nodeId)) applyView(scene::viewport::centerOn(view_, card->center(), viewportSize(), 0.4, 2.0));
}

void MindMapCanvas::ensureNodeVisible(const QString& nodeId, bool centre) { ensureVisibleAttempt(nodeId, centre, 0); }

void MindMapCanvas::ensureVisibleAttempt(const QString& nodeId, bool centre, int retry) {
  // A waiting layout is run now, so the card is judged by its current place and size.
  if (relayoutPending_) relayout();
  const int i = scene_.cardIndex(nodeId);
  if (i < 0) {
    // Not shown yet (or never: a hidden descendant): at most 8 more tries, 30 ms apart.
    if (retry < 8) QTimer::singleShot(30, this, [this, nodeId, centre, retry] { ensureVisibleAttempt(nodeId, centre, retry + 1); });
    return;
  }
  const SceneCard& card = scene_.cards()[static_cast<size_t>(i)];
  // The zoom bar floats over the bottom of the view: the card goes above it.
  const double bars = zoomBar_ && zoomBar_->isVisible() ? height() - zoomBar_->geometry().top() : 0;
  if (auto t = scene::viewport::ensureVisible(view_, card.cardRect(), viewportSize(), !card.node->qeltAnnotations.empty(), centre,
                                       bars))
    applyView(*t);
}

// --- ink ----------------------------------------------------------------------------------

void MindMapCanvas::undoLastStroke() {
  // Commits only when a stroke was really taken away, so no empty undo step arises.
  if (ink_->undoLastStroke()) commit();
}

namespace {

// The dialog's title: an orange warning sign and the bold title.
class WarningTitle : public QWidget {
 public:
  explicit WarningTitle(QString text) : text_(std::move(text)) { setMinimumHeight(28); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The icon is centred on the height, at 28 from 3 to 25, and the text starts at 30, leaving 8
    // pixels after it.
    scene::paintCanvasIcon(p, scene::CanvasIcon::warning, QRectF(0, height() / 2.0 - 11, 22, 22), QColor(0xF5, 0x9E, 0x0B));
    p.setFont(kit::kitFont(17, 700));
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRectF(30, 0, width() - 30, height()), Qt::AlignVCenter | Qt::AlignLeft, text_);
  }

 private:
  QString text_;
};

}  // namespace

void MindMapCanvas::clearAllStrokes() {
  if (ink_->strokes().empty()) {
    kit::AppToast::showInfo(this, QStringLiteral("当前画布暂无手绘笔迹"));
    return;
  }
  const int count = static_cast<int>(ink_->strokes().size());
  // The dialog's callbacks can run after the canvas is gone; the guarded pointer is then null, and
  // nothing is cleared or committed.
  QPointer<MindMapCanvas> self(this);
  kit::openAppGlassDialog(this, [self, count](kit::GlassDialogRoute& route) -> QWidget* {
    auto* message = new QLabel(QStringLiteral("确认要清除当前思维导图中的所有手绘笔画吗（共 %1 条）？").arg(count));
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    QPointer<kit::GlassDialogRoute> r(&route);
    auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] {
      if (r) r->close(false);
    });
    auto* confirm = new kit::AppGlassDialogAction(QStringLiteral("确认清空"), [r, self] {
      if (r) r->close(true);
      if (!self) return;
      // Cleared before the commit, so that the undo step records the map without ink.
      self->ink_->clearAll();
      self->commit();
      kit::AppToast::showSuccess(self, QStringLiteral("已清空手绘墨迹"));
    }, false, true);
    return new kit::AppGlassAlertDialog(new WarningTitle(QStringLiteral("清空手绘墨迹")), message, {cancel, confirm});
  });
}

void MindMapCanvas::resizeEvent(QResizeEvent*) {
  zoomBar_->place();
  // Set directly and not through applyView(): viewSet_ stays as it was, so a map not given a view
  // yet is still fitted by setDocument(), and no transformChanged() is sent.
  if (auto clamped = scene::viewport::clampToCanvas(view_, viewportSize(), scene_.canvasSize())) view_ = *clamped;
  placeEditor();
  placeAnnotationEditor();
}

qint64 MindMapCanvas::lastPaintedPixels() const { return painter_->lastPaintedPixels(); }
int MindMapCanvas::lastInkStrokesDrawn() const { return painter_->lastInkStrokesDrawn(); }
int MindMapCanvas::lastPageBands() const { return painter_->lastPageBands(); }

void MindMapCanvas::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  painter_->paint(p, event->rect());
  if (aheadUnchecked_ && !aheadCheckPosted_) {
    // After the first frame: the check walks every topic.
    aheadCheckPosted_ = true;
    QTimer::singleShot(0, this, [this] {
      aheadCheckPosted_ = false;
      checkShownAhead();
    });
  }
}

}  // namespace hz::mindmap
