/*
 * Shows one PDF page with its pictures, ink, masks and notes, and turns mouse, pen and touch input
 * into edits of the document. The handlers reduce a mouse, a pen or a single finger to a Pointer
 * for press(), move() and release(), where the current tool decides what happens; a second finger
 * ends that gesture and pinches instead. Items are changed in place through doc_.edit() and the
 * change is closed with commit(), or with amend() for a note's text. The selected image, the note
 * being edited and the mask draft live in selection_, which painting and hit tests read. Items are
 * kept in page points, handles and the note editor in view pixels, and applyView() keeps the
 * editor and the tiles in step with the view.
 */
#include "pdf/page_editor/pdf_page_editor_canvas.h"

#include "editing/core/selection_owner.h"
#include "pdf/core/pdf_ink_geometry.h"
#include "pdf/core/pdf_ink_tools.h"
#include "pdf/core/pdf_page_editor_document.h"
#include "kit/ui/widget_style.h"
#include "pdf/view/pdf_tile_renderer.h"

#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QStyleHints>
#include <QTabletEvent>
#include <QTouchEvent>
#include <QWheelEvent>

#include <algorithm>
#include <utility>
#include <cmath>

namespace hz::pdf {

// Turns a nib size in millimetres into a stroke width in page points, by steps. Each bound lies a
// little above its nominal size, so rounding does not push a value into the next step: a
// highlighter of 3.0 passes 2.05, stops at 3.05 and gives 52. Sizes beyond the last bound take the
// widest stroke.
double editorInkWidth(bool highlighter, double mm) {
  if (highlighter) {
    if (mm <= 1.05) return 24;
    if (mm <= 2.05) return 38;
    if (mm <= 3.05) return 52;
    if (mm <= 4.05) return 68;
    return 84;
  }
  if (mm <= 0.26) return 1.5;
  if (mm <= 0.36) return 2.5;
  if (mm <= 0.52) return 4;
  if (mm <= 0.72) return 6;
  return 8.5;
}

namespace {

constexpr double kMinScale = 0.05;
// The side of the delete and resize handles in view pixels, the same at every zoom.
constexpr double kHandle = 26;

// The clock in microseconds as text, the id of new strokes, masks and notes. Each gesture makes
// one item, so the ids differ as long as the clock has moved on.
QString microsId() { return QString::number(base::Timestamp::now().micros()); }

}  // namespace

PdfPageEditorCanvas::PdfPageEditorCanvas(PdfPageEditorDocument& doc, PdfTileRenderer& tiles,
                                         editing::SelectionOwner& selection, QWidget* parent)
    : QWidget(parent), doc_(doc), tiles_(tiles), selection_(selection) {
  setObjectName(QStringLiteral("pdfPageEditorCanvas"));
  // Both kinds of tracking are needed for the hover preview: without them moves arrive only while
  // a button or the pen is down.
  setMouseTracking(true);
  setTabletTracking(true);
  setAttribute(Qt::WA_AcceptTouchEvents);
  setFocusPolicy(Qt::StrongFocus);
  hoverTimer_.setSingleShot(true);
  // Each hover move starts the 50 ms again, so the preview goes once the pointer rests or the pen
  // leaves, even if no leave event comes.
  hoverTimer_.setInterval(50);
  connect(&hoverTimer_, &QTimer::timeout, this, [this] { hideHover(); });
  longPress_.setSingleShot(true);
  longPress_.setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
  connect(&longPress_, &QTimer::timeout, this, [this] {
    // The timer can outlive its press: a cancelled touch or a double click clears pointerDown_
    // without stopping it, and the tool may have changed meanwhile.
    if (tool_ != EditorToolMode::pan || !pointerDown_) return;
    // The rest of this press neither pans nor taps.
    longPressed_ = true;
    panLast_.reset();
    setCursor(Qt::OpenHandCursor);
    createOrFocusNoteAt(toPage(longPressAt_));
  });
  // paintEvent() fills the whole widget itself, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  noteEditor_ = new QPlainTextEdit(this);
  noteEditor_->setObjectName(QStringLiteral("pdfNoteEditor"));
  noteEditor_->setPlaceholderText(QStringLiteral("输入批注文字..."));
  noteEditor_->setFrameShape(QFrame::NoFrame);
  noteEditor_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  noteEditor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Lets eventFilter() see the Escape key before the text box does.
  noteEditor_->installEventFilter(this);
  noteEditor_->hide();
  // The box grows with its text.
  connect(noteEditor_, &QPlainTextEdit::textChanged, this, [this] { placeNoteEditor(); });
  connect(&tiles_, &PdfTileRenderer::tileReady, this, qOverload<>(&QWidget::update));
  connect(&doc_, &PdfPageEditorDocument::annotationsChanged, this, [this] {
    // Undo, redo or a cloud copy may take the selected or edited item away.
    const auto images = doc_.currentImages();
    selection_.keepOnly([&](const QString& id) {
      return std::any_of(images.begin(), images.end(), [&](const PdfImageItem& i) { return i.id == id; });
    });
    update();
  });
  connect(&selection_, &editing::SelectionOwner::selectionChanged, this, qOverload<>(&QWidget::update));
  connect(&selection_, &editing::SelectionOwner::pageRegionsChanged, this, qOverload<>(&QWidget::update));
}

std::optional<QString> PdfPageEditorCanvas::activeNoteId() const {
  if (selection_.editingId().isEmpty()) return std::nullopt;
  return selection_.editingId();
}

std::optional<QString> PdfPageEditorCanvas::selectedImageId() const {
  if (selection_.primaryId().isEmpty()) return std::nullopt;
  return selection_.primaryId();
}

std::optional<QRectF> PdfPageEditorCanvas::maskDraft() const {
  const auto regions = selection_.regionsOn(doc_.pageNumber());
  if (regions.empty()) return std::nullopt;
  return regions.front().rect;
}

// view_ is set first because placing the editor and asking for tiles both read it. The signal
// comes last, so listeners find everything already in the new view.
void PdfPageEditorCanvas::applyView(const scene::ViewTransform& next) {
  view_ = next;
  placeNoteEditor();
  requestTiles();
  update();
  Q_EMIT viewChanged();
}

PdfPageEditorCanvas::~PdfPageEditorCanvas() = default;

// Closes the open note and drops the selection, the mask draft and the unfinished stroke, all of
// which belong to the old page. fitPending_ stays set until fitToWidth() succeeds, and
// resizeEvent() tries again while it is.
void PdfPageEditorCanvas::setPageSize(QSizeF points) {
  commitActiveNote();
  page_ = points;
  selection_.clear();
  selection_.clearPageRegions();
  active_.reset();
  maskStart_.reset();
  fitPending_ = true;
  // A canvas not shown yet has no width of its own: it fits once the layout gives it one.
  if (isVisible()) fitToWidth();
}

// Wide pages get a lower limit: 1200 points give 20, 595 would give about 40.3 and are held at 40,
// 3000 would give 8 and are raised to 10. Without a page size the limit is 16.
double PdfPageEditorCanvas::maxScale() const {
  return page_.width() > 0 ? std::clamp(24000 / page_.width(), 10.0, 40.0) : 16;
}

// Leaves fitPending_ untouched when the canvas or the page has no width yet, so a later resize can
// still do the fit. A canvas 1190 wide shows a 595 point page at scale 2, with the page's corner
// at the view's corner.
void PdfPageEditorCanvas::fitToWidth() {
  if (width() <= 0 || page_.width() <= 0) return;
  fitPending_ = false;
  fitScale_ = std::clamp(width() / page_.width(), kMinScale, 10.0);
  applyView(scene::ViewTransform{fitScale_, 0, 0});
}

// Without a focus the zoom is about the middle of the canvas. A change of 0.001 or less is
// dropped, so holding the zoom at a limit causes no repaint and no signal.
void PdfPageEditorCanvas::zoomTo(double target, std::optional<QPointF> focus) {
  target = std::clamp(target, kMinScale, maxScale());
  if (std::abs(target - view_.s) <= 0.001) return;
  const QPointF f = focus.value_or(QPointF(width() / 2.0, height() / 2.0));
  applyView(scene::viewport::zoomAbout(view_, target, f));
}

// May reach beyond the page when the page does not fill the canvas; paintInkLayer() cuts it to the
// page for that reason.
QRectF PdfPageEditorCanvas::visiblePageRect() const {
  return QRectF(toPage(QPointF(0, 0)), toPage(QPointF(width(), height()))).normalized();
}

// Tiles are asked for in device pixels per page point, so they stay sharp on dense screens: zoom
// 1.5 at a pixel ratio of 2 asks for 3.
void PdfPageEditorCanvas::requestTiles() { tiles_.want(visiblePageRect(), view_.s * devicePixelRatioF()); }

// An unfinished stroke or mask is thrown away, not stored. `note` lets the caller keep the open
// note open across the change of tool.
void PdfPageEditorCanvas::setTool(EditorToolMode tool, OpenNote note) {
  if (note == OpenNote::end) commitActiveNote();
  tool_ = tool;
  active_.reset();
  selection_.clearPageRegions();
  maskStart_.reset();
  hover_.reset();
  setCursor(tool == EditorToolMode::pan ? Qt::OpenHandCursor : Qt::CrossCursor);
  update();
}

void PdfPageEditorCanvas::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Once the page has been fitted, a resize keeps the zoom. Tiles are asked for either way, since
  // a larger canvas uncovers more of the page.
  if (fitPending_) fitToWidth();
  requestTiles();
}

// ---- painting

void PdfPageEditorCanvas::paintEvent(QPaintEvent*) {
  // The order of drawing is the order on the page: pictures, ink, masks, notes. Masks come after
  // the ink and pictures so that a covered one hides them. Coordinates are page points up to
  // resetTransform() and view pixels after it.
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Window));
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  p.setTransform(view_.toQTransform());
  const QRectF pageBox(QPointF(0, 0), page_);
  p.fillRect(pageBox, Qt::white);
  const QRectF visible = visiblePageRect();
  // Tiles dropped from the cache since the view last changed are asked for again.
  tiles_.want(visible, view_.s * devicePixelRatioF());
  tiles_.paint(p, visible, view_.s * devicePixelRatioF());
  const double px = 1.0 / view_.s;  // one view pixel in page points
  for (const PdfImageItem& image : doc_.currentImages()) {
    const QRectF r = image.bounds();
    // Fitted into the item's box and centred, keeping its proportions: an 800 by 400 picture in a
    // 200 by 200 box is drawn 200 by 100, with 50 free above and below.
    if (const QImage* picture = pictureFor(image)) {
      const QSizeF fitted = QSizeF(picture->size()).scaled(r.size(), Qt::KeepAspectRatio);
      p.drawImage(QRectF(r.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), *picture);
    } else {
      // The stand-in of a picture not on this computer.
      p.fillRect(r, kit::styleFor(this).colors.dark ? QColor(0xFF242730) : QColor(0xFFE2E8F0));
    }
    if (uploading.contains(image.id)) p.fillRect(r, QColor(0, 0, 0, 97));
    if (selection_.primaryId() == image.id) {
      p.setPen(QPen(palette().color(QPalette::Highlight), 2 * px));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(r, 4, 4);
    }
  }
  paintInkLayer(p, visible);
  // The stroke in progress is painted directly, outside the ink layer, so a new point does not
  // touch the cached image.
  if (active_) PdfInkGeometry::paintStroke(p, *active_);
  for (const PdfMaskRect& m : doc_.currentMasks()) {
    // A revealed mask keeps a dashed outline, which shows where to tap to cover the place again.
    if (m.isRevealed) {
      p.setPen(QPen(QColor(0x99, 0x99, 0x99), px, Qt::DashLine));
      p.setBrush(Qt::NoBrush);
    } else {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor::fromRgba(m.color));
    }
    p.drawRect(m.bounds());
  }
  if (const std::optional<QRectF> draft = maskDraft()) {
    p.setPen(QPen(QColor(0x3B, 0x82, 0xF6), 1.5 * px, Qt::DashLine));
    QColor fill = QColor::fromRgba(maskColor);
    fill.setAlphaF(0.6);
    p.setBrush(fill);
    p.drawRect(*draft);
  }
  for (const PdfStickyNote& n : doc_.currentNotes()) {
    // The text box shows this note already; drawing it here too would double the text.
    if (selection_.editingId() == n.id) continue;
    QFont f = font();
    // The size is in page points because the painter's transform scales it. It is held at 1 or
    // more, as Qt does not accept a pixel size of zero.
    f.setPixelSize(std::max(1, static_cast<int>(std::round(n.fontSize))));
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(QColor::fromRgba(n.color));
    p.drawText(noteRect(n), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, n.text);
  }
  paintHoverPreview(p);
  p.resetTransform();
  if (!selection_.editingId().isEmpty() && noteEditor_->isVisible()) {
    // The note being typed: a faint box in its colour, which zooms with the page.
    for (const PdfStickyNote& n : doc_.currentNotes()) {
      if (n.id != selection_.editingId()) continue;
      const bool dark = kit::styleFor(this).colors.dark;
      QColor border = QColor::fromRgba(n.color);
      border.setAlphaF(0.65);
      p.setPen(QPen(border, std::max(1.0, 1.2 * view_.s)));
      p.setBrush(dark ? QColor(0, 0, 0, 46) : QColor(255, 255, 255, 46));
      p.drawRoundedRect(QRectF(noteEditor_->geometry()), 4 * view_.s, 4 * view_.s);
    }
  }
  // The handles are drawn under the same condition under which press() answers to them: an image
  // is selected and the pan tool is active.
  if (selectedImageId() && tool_ == EditorToolMode::pan) {
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(QColor(0xFFEF4444));
    p.drawEllipse(deleteHandle());
    p.setBrush(palette().color(QPalette::Highlight));
    p.drawEllipse(resizeHandle());
  }
}

// Keeps the finished strokes in an image, so a repaint need not draw every stroke again. The image
// is kept while the scale is the same and it covers the visible part of the page. New strokes at
// the end are then added to it; any other change to the list draws it anew.
void PdfPageEditorCanvas::paintInkLayer(QPainter& p, QRectF visible) {
  const std::vector<StrokePtr> strokes = doc_.currentStrokes();
  const double pixels = view_.s * devicePixelRatioF();
  const QRectF pageBox(QPointF(0, 0), page_);
  const QRectF needed = visible.intersected(pageBox);
  if (strokes.empty() || needed.isEmpty()) {
    inkLayerStrokes_.clear();
    inkLayer_ = QImage();
    return;
  }
  const bool sameView = !inkLayer_.isNull() && inkLayerScale_ == pixels && inkLayerRect_.contains(needed);
  // The size test must come first, as std::equal reads as many strokes as the old list has. The
  // comparison is by pointer, not by content, so a finished stroke has to be replaced by a new
  // object and not changed in place, or the old picture stays.
  const bool appended = sameView && inkLayerStrokes_.size() <= strokes.size() &&
                        std::equal(inkLayerStrokes_.begin(), inkLayerStrokes_.end(), strokes.begin());
  const auto drawInto = [&](QImage& layer, const std::vector<StrokePtr>& which, size_t from) {
    QPainter lp(&layer);
    lp.setRenderHint(QPainter::Antialiasing);
    lp.scale(view_.s, view_.s);  // the layer's own pixel ratio adds the device's
    lp.translate(-inkLayerRect_.topLeft());
    for (size_t i = from; i < which.size(); ++i)
      if (PdfInkGeometry::boundsFor(*which[i]).intersects(inkLayerRect_)) PdfInkGeometry::paintStroke(lp, *which[i]);
  };
  // At zoom 2 and pixel ratio 1, a visible part of 400 by 300 points in the middle of a large page
  // becomes a layer of 800 by 600 points, or 1600 by 1200 pixels.
  if (!appended) {
    // Half a view more on every side, so that panning draws nothing new for a while.
    const double mx = visible.width() / 2, my = visible.height() / 2;
    inkLayerRect_ = visible.adjusted(-mx, -my, mx, my).intersected(pageBox);
    inkLayerScale_ = pixels;
    const QSize size(std::max(1, static_cast<int>(std::ceil(inkLayerRect_.width() * pixels))),
                     std::max(1, static_cast<int>(std::ceil(inkLayerRect_.height() * pixels))));
    inkLayer_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    inkLayer_.setDevicePixelRatio(devicePixelRatioF());
    inkLayer_.fill(Qt::transparent);
    drawInto(inkLayer_, strokes, 0);
  } else if (inkLayerStrokes_.size() < strokes.size()) {
    // Strokes added last lie on top, so drawing just them over the layer gives the same picture as
    // drawing all of them in order.
    drawInto(inkLayer_, strokes, inkLayerStrokes_.size());
  }
  // Holding the pointers also keeps the strokes alive, so a new stroke cannot appear at an old
  // address and pass for one already drawn.
  inkLayerStrokes_ = strokes;
  // Placed pixel for pixel: the layer is in device pixels at the view's scale.
  p.save();
  const QPointF at = toView(inkLayerRect_.topLeft());
  p.resetTransform();
  p.drawImage(QPointF(std::round(at.x()), std::round(at.y())), inkLayer_);
  p.restore();
}

// Reads a picture once per path and keeps it. A failed read is kept too, as a null image, so
// painting does not go back to the file each time. The result points into pictures_ and is meant
// for use before the next lookup.
const QImage* PdfPageEditorCanvas::pictureFor(const PdfImageItem& image) {
  if (image.localPath.isEmpty()) return nullptr;
  auto it = pictures_.find(image.localPath);
  if (it == pictures_.end()) {
    QImageReader reader(image.localPath);
    reader.setAutoTransform(true);
    const QSize natural = reader.size();
    // Decoded no larger than needed at the highest zoom of a usual page.
    if (natural.isValid() && (natural.width() > 2400 || natural.height() > 2400))
      reader.setScaledSize(natural.scaled(2400, 2400, Qt::KeepAspectRatio));
    it = pictures_.insert(image.localPath, reader.read());
  }
  return it->isNull() ? nullptr : &*it;
}

// The note's box in page points, used for drawing and for hit tests, so its font must match the
// one in paintEvent(). An empty note is measured as one space and the width is at least 16, which
// leaves something to hit.
QRectF PdfPageEditorCanvas::noteRect(const PdfStickyNote& n) const {
  QFont f = font();
  f.setPixelSize(std::max(1, static_cast<int>(std::round(n.fontSize))));
  f.setWeight(QFont::DemiBold);
  const QFontMetricsF m(f);
  const QRectF text = m.boundingRect(QRectF(0, 0, 520, 1e6), Qt::TextWordWrap, n.text.isEmpty() ? QStringLiteral(" ") : n.text);
  return QRectF(n.x, n.y, std::max(12.0, text.width()) + 4, text.height() + 2);
}

// Gives the box in view pixels, shifted 12 outwards from the image's top right corner: a corner at
// (300, 100) gives x from 286 to 312 and y from 88 to 114. With no image selected the box is empty
// and contains no point.
QRectF PdfPageEditorCanvas::deleteHandle() const {
  for (const PdfImageItem& i : doc_.currentImages()) {
    if (i.id != selection_.primaryId()) continue;
    const QPointF corner = toView(i.bounds().topRight());
    return QRectF(corner.x() + 12 - kHandle, corner.y() - 12, kHandle, kHandle);
  }
  return {};
}

QRectF PdfPageEditorCanvas::resizeHandle() const {
  for (const PdfImageItem& i : doc_.currentImages()) {
    if (i.id != selection_.primaryId()) continue;
    const QPointF corner = toView(i.bounds().bottomRight());
    return QRectF(corner.x() + 12 - kHandle, corner.y() + 12 - kHandle, kHandle, kHandle);
  }
  return {};
}

// ---- hit tests (last drawn first)

std::optional<QString> PdfPageEditorCanvas::imageAt(QPointF pt) const {
  const auto images = doc_.currentImages();
  for (auto it = images.rbegin(); it != images.rend(); ++it)
    if (it->bounds().contains(pt)) return it->id;
  return std::nullopt;
}

std::optional<QString> PdfPageEditorCanvas::noteAt(QPointF pt) const {
  const auto notes = doc_.currentNotes();
  for (auto it = notes.rbegin(); it != notes.rend(); ++it)
    if (noteRect(*it).contains(pt)) return it->id;
  return std::nullopt;
}

// Revealed masks count as well; otherwise a tap could not cover them again.
std::optional<QString> PdfPageEditorCanvas::maskAt(QPointF pt) const {
  const auto masks = doc_.currentMasks();
  for (auto it = masks.rbegin(); it != masks.rend(); ++it)
    if (it->bounds().contains(pt)) return it->id;
  return std::nullopt;
}

// No id becomes the empty string, which selectedImageId() reads back as no selection.
void PdfPageEditorCanvas::selectImage(std::optional<QString> id) {
  selection_.selectSingle(id.value_or(QString()));
  update();
}

void PdfPageEditorCanvas::deleteImage(const QString& id) {
  auto& images = doc_.edit().images;
  const auto before = images.size();
  std::erase_if(images, [&](const PdfImageItem& i) { return i.id == id; });
  // An unknown id removes nothing, so there is no commit and no message.
  if (images.size() == before) return;
  if (selection_.primaryId() == id) selection_.clear();
  doc_.commit();
  // The hint is optional: without the callback the message just says that the picture is gone.
  Q_EMIT message(QStringLiteral("已删除图片") + (undoHint ? undoHint(QStringLiteral(" (%1 可撤销)")) : QString()));
}

// ---- input

void PdfPageEditorCanvas::press(const Pointer& ptr) {
  pointerDown_ = true;
  const QPointF at = toPage(ptr.view);
  // The handles are tested before notes and images because they overlap the selected picture and
  // lie partly outside it. After them come notes, then images, then the bare page, which pans,
  // takes a tap or waits for a long press.
  if (tool_ == EditorToolMode::pan) {
    if (activeNoteId() && !noteEditor_->geometry().contains(ptr.view.toPoint())) commitActiveNote();
    if (const auto selected = selectedImageId(); selected && deleteHandle().contains(ptr.view)) {
      deleteImage(*selected);
      pointerDown_ = false;
      return;
    }
    // Stays false until move() changes something, so a plain click on a note or an image commits
    // nothing.
    dragMoved_ = false;
    dragLast_ = at;
    if (const auto selected = selectedImageId(); selected && resizeHandle().contains(ptr.view)) {
      drag_ = Drag::resize;
      dragId_ = *selected;
      return;
    }
    if (const auto note = noteAt(at)) {
      drag_ = Drag::note;
      dragId_ = *note;
      return;
    }
    if (const auto image = imageAt(at)) {
      drag_ = Drag::image;
      dragId_ = *image;
      selectImage(image);
      return;
    }
    if (selectedImageId()) selectImage(std::nullopt);
    // Drag::none together with panLast_ means that the page itself is being dragged.
    drag_ = Drag::none;
    panLast_ = ptr.view;
    setCursor(Qt::ClosedHandCursor);
    longPressed_ = false;
    longPressAt_ = ptr.view;
    longPress_.start();
    return;
  }
  commitActiveNote();
  // This also stops the hover timer, so the eraser's ring set below stays up for as long as the
  // eraser is pressed.
  hideHover();
  // The pen's eraser end works under every tool but pan. erased_ records whether a stroke was hit,
  // so a sweep over empty paper is not committed.
  if (tool_ == EditorToolMode::eraser || ptr.eraserEnd) {
    erasing_ = true;
    erased_ = false;
    hover_ = at;  // shown while the eraser is pressed
    eraseAt(at);
    return;
  }
  if (tool_ == EditorToolMode::mask) {
    maskStart_ = at;
    selection_.setPageRegion(doc_.pageNumber(), QRectF(at, at));
    update();
    return;
  }
  const bool highlighter = tool_ == EditorToolMode::highlighter;
  // The stroke stays outside the document until release(), so a change of tool or a cancelled
  // gesture can drop it without a trace.
  active_ = std::make_shared<PdfDrawingStroke>();
  active_->id = microsId();
  active_->pageNumber = doc_.pageNumber();
  // A reading of zero counts as full pressure, so a device that reports none still draws at full
  // width.
  active_->points.push_back({at.x(), at.y(), ptr.pressure > 0 ? ptr.pressure : 1.0, ptr.tilt});
  active_->color = inkColor;
  active_->strokeWidth = editorInkWidth(highlighter, highlighter ? highlighterWidthMm : penWidthMm);
  active_->isHighlighter = highlighter;
  update();
}

void PdfPageEditorCanvas::move(const Pointer& ptr) {
  const QPointF at = toPage(ptr.view);
  if (tool_ == EditorToolMode::pan) {
    if (!pointerDown_ || longPressed_) return;
    // A small tremble does not end the long press; moving further than the system's drag distance
    // does.
    if (longPress_.isActive() && QLineF(ptr.view, longPressAt_).length() > QGuiApplication::styleHints()->startDragDistance())
      longPress_.stop();
    const QPointF delta = at - dragLast_;
    if (drag_ == Drag::none && panLast_) {
      // Panning is measured in view pixels: the page moves along with the pointer, so the page
      // point beneath it barely changes and would give no distance.
      const QPointF delta = ptr.view - *panLast_;
      panLast_ = ptr.view;
      panBy(delta);
      return;
    }
    if (drag_ == Drag::none || delta.isNull()) return;
    dragLast_ = at;
    // The item follows the pointer in the document itself, and release() makes one commit for the
    // whole drag.
    auto& set = doc_.edit();
    if (drag_ == Drag::note) {
      for (PdfStickyNote& n : set.notes) {
        if (n.id != dragId_) continue;
        // The corner stays on the page, at least 12 points from the right and bottom edges. The
        // inner max() keeps the upper bound from falling below zero on a tiny page, since
        // std::clamp needs its bounds in order.
        n.x = std::clamp(n.x + delta.x(), 0.0, std::max(0.0, page_.width() - 12));
        n.y = std::clamp(n.y + delta.y(), 0.0, std::max(0.0, page_.height() - 12));
      }
    } else {
      for (PdfImageItem& i : set.images) {
        if (i.id != dragId_) continue;
        if (drag_ == Drag::image) {
          i.x = std::clamp(i.x + delta.x(), 0.0, std::max(0.0, page_.width() - i.width));
          i.y = std::clamp(i.y + delta.y(), 0.0, std::max(0.0, page_.height() - i.height));
        } else {
          // Only the sideways movement counts and the height follows from the proportions: an
          // image of 200 by 100 dragged 50 to the right becomes 250 by 125. Both sides are then
          // held within their limits.
          const double aspect = i.height > 0 ? i.width / i.height : 1;
          i.width = std::clamp(i.width + delta.x(), 60.0, std::max(60.0, 0.95 * page_.width()));
          i.height = std::clamp(i.width / aspect, 40.0, std::max(40.0, 0.95 * page_.height()));
        }
      }
    }
    dragMoved_ = true;
    update();
    return;
  }
  if (tool_ == EditorToolMode::eraser || ptr.eraserEnd) {
    hover_ = at;
    if (erasing_) eraseAt(at);
    update();
    return;
  }
  if (tool_ == EditorToolMode::mask && maskStart_) {
    selection_.setPageRegion(doc_.pageNumber(), QRectF(*maskStart_, at));
    update();
    return;
  }
  if (active_ && !active_->points.empty()) {
    const PdfDrawingPoint& last = active_->points.back();
    const double s = view_.s > 0 ? view_.s : 1;
    // Points too close to the last one are skipped: under 1 view pixel for a mouse, under 0.3 for
    // others. At zoom 2 that is 0.5 and 0.15 page points.
    if (std::hypot(at.x() - last.x, at.y() - last.y) < (ptr.mouse ? 1.0 : 0.3) / s) return;
    double pressure = ptr.pressure > 0 ? ptr.pressure : 1.0;
    // Evens out jumps in pressure: a reading of 1.0 after 0.5 is stored as 0.85, and the next
    // reading is blended with that.
    pressure = 0.7 * pressure + 0.3 * last.pressure;
    // `last` refers into this list and may dangle once the list grows, so it must not be read
    // after this line.
    active_->points.push_back({at.x(), at.y(), pressure, ptr.tilt});
    hideHover();
    update();
  }
}

void PdfPageEditorCanvas::release(const Pointer& ptr) {
  pointerDown_ = false;
  const QPointF at = toPage(ptr.view);
  if (tool_ == EditorToolMode::pan) {
    setCursor(Qt::OpenHandCursor);
    panLast_.reset();
    longPress_.stop();
    const Drag was = drag_;
    drag_ = Drag::none;
    // The long press has already opened a note; its release must not count as a tap on a mask as
    // well. The pan state above is cleared before this, so it does not linger.
    if (std::exchange(longPressed_, false)) return;
    if (was != Drag::none && dragMoved_) {
      doc_.commit();
    } else if (was == Drag::none) {
      // A tap on a mask reveals or covers it.
      if (const auto mask = maskAt(at)) {
        for (PdfMaskRect& m : doc_.edit().masks)
          if (m.id == *mask) m.isRevealed = !m.isRevealed;
        doc_.commit();
      }
    }
    return;
  }
  hideHover();
  if (erasing_) {
    erasing_ = false;
    if (erased_) doc_.commit();
    update();
    return;
  }
  if (tool_ == EditorToolMode::mask && maskStart_) {
    // A drag up or to the left gives negative sides: from (100, 80) to (60, 50) the normalised box
    // starts at (60, 50) and is 40 by 30. Without this the size test would refuse it.
    const QRectF r = maskDraft().value_or(QRectF()).normalized();
    selection_.clearPageRegions();
    maskStart_.reset();
    // A mask of 4 points or less on either side is taken for a stray click and dropped.
    if (r.width() > 4 && r.height() > 4) {
      PdfMaskRect m;
      m.id = microsId();
      m.pageNumber = doc_.pageNumber();
      m.x = r.x();
      m.y = r.y();
      m.width = r.width();
      m.height = r.height();
      m.color = maskColor;
      doc_.edit().masks.push_back(m);
      doc_.commit();
    }
    update();
    return;
  }
  if (active_) {
    // The end point is added if it lies more than 0.001 points from the last one. It keeps the
    // last pressure, as the reading of a pen being lifted says little about the line. A tap leaves
    // a stroke of one point.
    const PdfDrawingPoint last = active_->points.back();
    if (std::pow(last.x - at.x(), 2) + std::pow(last.y - at.y(), 2) > 0.000001)
      active_->points.push_back({at.x(), at.y(), last.pressure, ptr.tilt});
    // From here the stroke belongs to the document and is not changed again, which paintInkLayer()
    // relies on.
    StrokePtr done = std::move(active_);
    active_.reset();
    doc_.edit().strokes.push_back(std::move(done));
    doc_.commit();
  }
  update();
}

void PdfPageEditorCanvas::eraseAt(QPointF at) {
  // The whole-stroke eraser reaches at least 12, the small one too; the cutting one its radius.
  const double reach = eraserCuts ? eraserRadius : std::max(eraserRadius, kWholeStrokeEraserReach);
  // An empty result means that nothing was hit, and the document is left alone. Otherwise the
  // whole list is replaced; release() commits once for the sweep, however many strokes it took.
  auto next = eraseStrokesAt(doc_.annotations().strokes, doc_.pageNumber(), at, reach, eraserCuts);
  if (next) {
    doc_.edit().strokes = std::move(*next);
    erased_ = true;
  }
  update();
}

void PdfPageEditorCanvas::mousePressEvent(QMouseEvent* e) {
  setFocus(Qt::MouseFocusReason);
  // The middle button pans under every tool, so it goes past press() and its tool logic.
  if (e->button() == Qt::MiddleButton) {
    panLast_ = e->position();
    return;
  }
  if (e->button() != Qt::LeftButton) return;
  press({e->position(), 1, 0, true, false});
}

void PdfPageEditorCanvas::mouseMoveEvent(QMouseEvent* e) {
  if ((e->buttons() & Qt::MiddleButton) && panLast_) {
    const QPointF delta = e->position() - *panLast_;
    panLast_ = e->position();
    panBy(delta);
    return;
  }
  // A move without the left button is a hover. Moves that Qt made from touch or pen input show no
  // preview, as those devices are handled by their own events.
  if (!(e->buttons() & Qt::LeftButton)) {
    if (!pointerDown_) {
      if (tool_ != EditorToolMode::pan && e->source() == Qt::MouseEventNotSynthesized) hoverAt(e->position());
      return;
    }
  }
  move({e->position(), 1, 0, true, false});
}

void PdfPageEditorCanvas::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::MiddleButton) {
    panLast_.reset();
    return;
  }
  if (e->button() != Qt::LeftButton) return;
  release({e->position(), 1, 0, true, false});
}

// Qt sends this in place of the second press, so no drag may be left open. The first click has
// already gone through press() and release().
void PdfPageEditorCanvas::mouseDoubleClickEvent(QMouseEvent* e) {
  if (tool_ != EditorToolMode::pan || e->button() != Qt::LeftButton) return;
  drag_ = Drag::none;
  pointerDown_ = false;
  createOrFocusNoteAt(toPage(e->position()));
}

void PdfPageEditorCanvas::tabletEvent(QTabletEvent* e) {
  const bool eraserEnd = e->pointerType() == QPointingDevice::PointerType::Eraser;
  // Joins the two tilts, given in degrees, into one angle in radians: 30 and 40 give 50 degrees,
  // about 0.87.
  const double tilt = std::hypot(e->xTilt(), e->yTilt()) * M_PI / 180.0;
  const Pointer p{e->position(), e->pressure(), tilt, false, eraserEnd};
  // A press of the side button is the pen's squeeze (the editor's radial menu), not ink.
  if ((e->type() == QEvent::TabletPress || e->type() == QEvent::TabletRelease) && e->button() != Qt::LeftButton &&
      e->button() != Qt::NoButton) {
    e->accept();
    return;
  }
  switch (e->type()) {
    case QEvent::TabletPress: press(p); break;
    case QEvent::TabletMove:
      if (pointerDown_) move(p);
      else if (tool_ != EditorToolMode::pan) hoverAt(p.view);  // the pen held over the page
      break;
    case QEvent::TabletRelease: release(p); break;
    default: break;
  }
  // An accepted pen event keeps Qt from sending a mouse event for the same movement, which would
  // be handled a second time.
  e->accept();
}

void PdfPageEditorCanvas::wheelEvent(QWheelEvent* e) {
  // Touchpads give pixels, which are used as they are. A wheel gives angles, and one usual notch
  // of 120 becomes 100; with a sensitivity of 1 that moves the page by 200 points.
  const QPointF delta = e->pixelDelta().isNull() ? QPointF(e->angleDelta()) / 1.2 : QPointF(e->pixelDelta());
  if (e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) {
    const double factor = -delta.y() >= 0 ? 0.89 : 1.12;  // wheel down (negative angle) zooms out
    zoomTo(view_.s * factor, e->position());
  } else {
    // The step is in page points, so it grows with the zoom on screen.
    panBy(QPointF(delta.x(), delta.y()) * 2 * scrollSensitivity * view_.s);
  }
  e->accept();
}

void PdfPageEditorCanvas::hoverAt(QPointF view) {
  hover_ = toPage(view);
  hoverTimer_.start();
  update();
}

// Stops the timer even when nothing is shown, and repaints only if a preview really disappears.
void PdfPageEditorCanvas::hideHover() {
  hoverTimer_.stop();
  if (!hover_) return;
  hover_.reset();
  update();
}

void PdfPageEditorCanvas::paintHoverPreview(QPainter& p) const {
  // In page points: the eraser's reach and the pen's tip grow and shrink with the zoom.
  if (!hover_) return;
  p.save();
  p.setBrush(Qt::NoBrush);
  if (tool_ == EditorToolMode::eraser) {
    p.setPen(QPen(QColor(0xEF, 0x44, 0x44), 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawEllipse(*hover_, eraserRadius, eraserRadius);
    if (!eraserCuts) {
      // The cross marks the whole-stroke eraser. Its arms reach 9 points at a radius of 20 and
      // never less than 4.5, so it can still be seen at a small radius.
      const double h = std::max(0.45 * eraserRadius, 4.5);
      p.drawLine(*hover_ + QPointF(-h, -h), *hover_ + QPointF(h, h));
      p.drawLine(*hover_ + QPointF(-h, h), *hover_ + QPointF(h, -h));
    }
  } else if (tool_ == EditorToolMode::pen || tool_ == EditorToolMode::highlighter) {
    const bool highlighter = tool_ == EditorToolMode::highlighter;
    // The ring shows half the ink width within limits: a pen 4 wide gets 2.5 instead of 2, a
    // highlighter 84 wide gets 20 instead of 42.
    const double r = std::clamp(editorInkWidth(highlighter, highlighter ? highlighterWidthMm : penWidthMm) / 2, 2.5, 20.0);
    QColor ink = QColor::fromRgba(inkColor);
    ink.setAlphaF(0.75);
    p.setPen(QPen(ink, 1.2));
    p.drawEllipse(*hover_, r, r);
  }
  p.restore();
}

void PdfPageEditorCanvas::leaveEvent(QEvent* e) {
  hideHover();
  QWidget::leaveEvent(e);
}

void PdfPageEditorCanvas::panBy(QPointF delta) { applyView(view_.translated(delta)); }

bool PdfPageEditorCanvas::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
      // Handled here and reported as taken, so QWidget does not see these events.
      touch(static_cast<QTouchEvent*>(e));
      return true;
    default:
      return QWidget::event(e);
  }
}

void PdfPageEditorCanvas::touch(QTouchEvent* e) {
  e->accept();
  // With these tools one finger moves the page, and drawing is left to the pen and the mouse. With
  // the pan and mask tools one finger goes through press(), move() and release() like a mouse.
  const bool inkTool = tool_ == EditorToolMode::pen || tool_ == EditorToolMode::highlighter || tool_ == EditorToolMode::eraser;
  // Ends the gesture of the finger that acts as the pointer, and does nothing if no finger does,
  // as when a finger was just panning.
  const auto endPointer = [&](QPointF at, bool cancelled) {
    if (!touchPointer_) return;
    touchPointer_ = false;
    if (cancelled) {
      // The gesture is dropped: a mask being dragged is not kept, a drag ends where it is.
      selection_.clearPageRegions();
      maskStart_.reset();
      active_.reset();
      erasing_ = false;
      // move() has already changed the document, so a dragged item is committed where it stands.
      if (drag_ != Drag::none && dragMoved_) doc_.commit();
      drag_ = Drag::none;
      panLast_.reset();
      pointerDown_ = false;
      update();
      return;
    }
    release({at, 1, 0, false, false});
  };
  if (e->type() == QEvent::TouchCancel) {
    endPointer({}, true);
    touches_.clear();
    touchPanLast_.reset();
    pinchLast_.reset();
    return;
  }
  for (const QEventPoint& pt : e->points()) {
    const int id = pt.id();
    const QPointF at = pt.position();
    switch (pt.state()) {
      case QEventPoint::Pressed: {
        touches_.insert(id);
        if (touches_.size() != 1) {
          // A second finger: the first one's gesture gives way to the pinch.
          touchPanLast_.reset();
          endPointer(at, true);
          break;
        }
        hideHover();
        if (inkTool) {
          commitActiveNote();
          touchPanLast_ = at;
          break;
        }
        // A second tap soon after and near the first: the pan tool's double tap.
        const quint64 now = e->timestamp();
        // Both taps must lie within 24 view pixels and the system's double-click time. The first
        // tap has by then passed through press() as usual.
        const bool second = tool_ == EditorToolMode::pan && lastTapAt_ &&
                            QLineF(*lastTapAt_, at).length() < 24 &&
                            now - lastTapMs_ <= quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        lastTapAt_ = at;
        lastTapMs_ = now;
        if (second) {
          lastTapAt_.reset();
          if (window()->width() < 600) {
            // In a narrow window the double tap switches between two zooms: from 1.2 it goes to
            // 2.8, from 2.8 back to 1.0. A wider window opens a note instead.
            zoomTo(view_.s < 1.6 ? 2.8 : 1.0, at);
          } else {
            drag_ = Drag::none;
            pointerDown_ = false;
            createOrFocusNoteAt(toPage(at));
          }
          break;
        }
        touchPointer_ = true;
        press({at, 1, 0, false, false});
        break;
      }
      case QEventPoint::Updated:
        // While a second finger is down, movement is left to the pinch below.
        if (touches_.size() == 1 && touches_.contains(id)) {
          if (touchPanLast_ && inkTool && !activeNoteId()) {
            const QPointF delta = at - *touchPanLast_;
            touchPanLast_ = at;
            panBy(delta);
          } else if (touchPointer_) {
            move({at, 1, 0, false, false});
          }
        }
        break;
      case QEventPoint::Released:
        touches_.remove(id);
        // The finger that stays after a pinch does not take up panning again; that needs a new
        // touch, so the page does not jump.
        touchPanLast_.reset();
        endPointer(at, false);
        break;
      default:
        break;
    }
  }
  // Two fingers or more: the spread zooms about their centre, which the page follows.
  if (touches_.size() >= 2) {
    QPointF centre;
    QList<QPointF> held;
    for (const QEventPoint& pt : e->points())
      if (pt.state() != QEventPoint::Released && touches_.contains(pt.id())) held << pt.position();
    if (held.size() >= 2) {
      for (const QPointF& h : held) centre += h;
      centre /= held.size();
      // The centre is taken over all fingers held, the spread between the first two.
      const double spread = QLineF(held[0], held[1]).length();
      // The first step of a pinch just records where the fingers are. The spreads must exceed 1
      // pixel so that the ratio below cannot run away.
      if (pinchLast_ && pinchLast_->second > 1 && spread > 1) {
        // The page follows the fingers' centre and zooms about it, in one step.
        scene::ViewTransform next = view_.translated(centre - pinchLast_->first);
        // Fingers going from 100 to 150 pixels apart turn a scale of 1.0 into 1.5.
        const double target = std::clamp(view_.s * spread / pinchLast_->second, kMinScale, maxScale());
        if (std::abs(target - next.s) > 0.001) next = scene::viewport::zoomAbout(next, target, centre);
        applyView(next);
      }
      pinchLast_ = std::pair{centre, spread};
    }
  } else {
    // Forgotten once fewer than two fingers are left, so the next pinch starts from its own
    // spread.
    pinchLast_.reset();
  }
  if (touches_.isEmpty()) {
    touchPanLast_.reset();
    touchPointer_ = false;
  }
}

// ---- notes

void PdfPageEditorCanvas::setNoteFontSize(double size) {
  const QString editing = selection_.editingId();
  if (editing.isEmpty()) return;
  size = std::clamp(size, 8.0, 72.0);
  for (PdfStickyNote& n : doc_.edit().notes) {
    if (n.id != editing) continue;
    // New notes take this size too, so it is kept even when the open note already has it and
    // nothing is committed.
    noteFontSize = size;
    if (n.fontSize == size) return;
    n.fontSize = size;
    doc_.commit();
    placeNoteEditor();
    return;
  }
}

// Sets the colour for later strokes and notes even with no note open, and recolours the open one
// if there is one. setNoteColor() differs in leaving the ink alone when no note is open.
void PdfPageEditorCanvas::setInkColor(Argb color) {
  inkColor = color;
  const QString editing = selection_.editingId();
  if (editing.isEmpty()) return;
  for (PdfStickyNote& n : doc_.edit().notes) {
    if (n.id != editing || n.color == color) continue;
    n.color = color;
    doc_.commit();
    placeNoteEditor();
    break;
  }
}

void PdfPageEditorCanvas::setNoteColor(Argb color) {
  const QString editing = selection_.editingId();
  if (editing.isEmpty()) return;
  for (PdfStickyNote& n : doc_.edit().notes) {
    if (n.id != editing) continue;
    inkColor = color;
    if (n.color == color) return;
    n.color = color;
    doc_.commit();
    placeNoteEditor();
    return;
  }
}

// Copies the typed text into the document while the box stays open. The text is not trimmed here,
// and an empty note is kept; commitActiveNote() does both when the note is closed.
void PdfPageEditorCanvas::takeNoteText() {
  const QString editing = selection_.editingId();
  if (editing.isEmpty()) return;
  for (PdfStickyNote& n : doc_.edit().notes) {
    if (n.id != editing) continue;
    const QString text = noteEditor_->toPlainText();
    if (n.text == text) return;
    n.text = text;
    doc_.amend();
    return;
  }
}

void PdfPageEditorCanvas::createOrFocusNoteAt(QPointF at) {
  // Closed before the search, since an open note left empty is removed and must not be found again
  // below.
  commitActiveNote();
  const double s = view_.s > 0 ? view_.s : 1;
  for (const PdfStickyNote& n : doc_.currentNotes()) {
    // The reach is 40 view pixels around the note's top left corner, so 20 page points at zoom 2.
    // The first note in the list within reach is taken.
    if (std::hypot(n.x - at.x(), n.y - at.y()) < 40 / s) {
      // The id is set before the text because setting the text runs placeNoteEditor(), which looks
      // the note up by that id.
      selection_.setEditingId(n.id);
      // The note's colour and size become the current ones, so what is drawn or written next
      // matches it.
      inkColor = n.color;
      noteFontSize = n.fontSize;
      noteEditor_->setPlainText(n.text);
      noteEditor_->selectAll();
      placeNoteEditor();
      noteEditor_->show();
      noteEditor_->setFocus();
      update();
      Q_EMIT noteEditingChanged();
      return;
    }
  }
  PdfStickyNote note;
  note.id = microsId();
  note.pageNumber = doc_.pageNumber();
  note.x = at.x();
  note.y = at.y();
  note.color = inkColor;
  note.fontSize = noteFontSize;
  note.createdAt = base::Timestamp::now();
  selection_.setEditingId(doc_.addNote(note));
  noteEditor_->clear();
  placeNoteEditor();
  noteEditor_->show();
  noteEditor_->setFocus();
  Q_EMIT noteEditingChanged();
}

void PdfPageEditorCanvas::commitActiveNote() {
  const QString id = selection_.editingId();
  if (id.isEmpty()) return;
  // Cleared before anything else happens, so a nested call, such as one from a listener of the
  // signal below, returns at once.
  selection_.setEditingId(QString());
  const QString text = noteEditor_->toPlainText().trimmed();
  noteEditor_->hide();
  Q_EMIT noteEditingChanged();
  auto& notes = doc_.edit().notes;
  const auto it = std::find_if(notes.begin(), notes.end(), [&](const PdfStickyNote& n) { return n.id == id; });
  if (it != notes.end()) {
    // A note left empty, or with nothing but blanks, is taken out of the document, so a note
    // opened by mistake leaves nothing behind.
    if (text.isEmpty()) notes.erase(it);
    else if (it->text != text) it->text = text;
    else {
      update();
      return;
    }
    doc_.amend();
  }
  setFocus(Qt::OtherFocusReason);
  update();
}

// Lays the text box over the note in view pixels, so it has to run again whenever the view, the
// text, the size or the colour changes. A note of size 16 at zoom 1.5 gets a 24 pixel font; below
// 6 pixels the font shrinks no further.
void PdfPageEditorCanvas::placeNoteEditor() {
  const QString editing = selection_.editingId();
  if (editing.isEmpty()) return;
  for (const PdfStickyNote& n : doc_.currentNotes()) {
    if (n.id != editing) continue;
    QFont f = font();
    f.setPixelSize(std::max(6, static_cast<int>(std::round(n.fontSize * view_.s))));
    f.setWeight(QFont::DemiBold);
    noteEditor_->setFont(f);
    // The box under the text is painted by the canvas (see paintEvent).
    QPalette pal = noteEditor_->palette();
    pal.setColor(QPalette::Text, QColor::fromRgba(n.color));
    QColor hint = QColor::fromRgba(n.color);
    hint.setAlphaF(0.4);
    pal.setColor(QPalette::PlaceholderText, hint);
    pal.setColor(QPalette::Base, Qt::transparent);
    // The page is white in both themes: the selection reads as on a light page.
    pal.setColor(QPalette::Highlight, kit::styleFor(this).colors.primary);
    pal.setColor(QPalette::HighlightedText, Qt::white);
    noteEditor_->setPalette(pal);
    // Without its own background the box lets the page and the painted frame show through.
    noteEditor_->viewport()->setAutoFillBackground(false);
    const QPointF at = toView({n.x, n.y});
    // The two extra letters leave room for what is typed next. The width stays between 80 and 520
    // view pixels before the margin of 12 is added.
    const int w = std::clamp(static_cast<int>(QFontMetrics(f).horizontalAdvance(noteEditor_->toPlainText() + QStringLiteral("MM"))), 80, 520);
    const int lines = std::max(1, noteEditor_->document()->blockCount());
    // Three lines at a spacing of 20 make a box 74 high.
    noteEditor_->setGeometry(QRect(at.toPoint(), QSize(w + 12, lines * QFontMetrics(f).lineSpacing() + 14)));
    return;
  }
}

bool PdfPageEditorCanvas::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && watched == noteEditor_) {
    if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      // Escape keeps what was typed and closes the note. Returning true stops the key here, so the
      // text box does not handle it as well.
      commitActiveNote();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace hz::pdf
