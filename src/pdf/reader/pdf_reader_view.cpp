/*
 * Shows the pages of a PDF in a scrolling, zoomable column and paints the annotations over them.
 * The scroll bars hold the position, locator_ turns it into page placements, and renderer_
 * supplies page tiles that arrive later through onTileReady. Zooming and resizing change the
 * locator first and then go through relayout, which moves the bars with adjusting_ set so that
 * scrollContentsBy stays out of it. Painting asks for the tiles it needs and draws what is there.
 */
#include "pdf/reader/pdf_reader_view.h"

#include "pdf/core/pdf_ink_geometry.h"
#include "pdf/view/pdf_tile_renderer.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace hz::pdf {

PdfReaderView::PdfReaderView(base::Lane& renderLane, QWidget* parent)
    : QAbstractScrollArea(parent), renderer_(std::make_unique<PdfTileRenderer>(renderLane, kCacheBytes)) {
  setFrameShape(QFrame::NoFrame);
  // Always there, so that showing it never changes the width the pages are laid out in.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Qt no longer clears the background with this set, so paintEvent must cover the whole viewport
  // itself.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  verticalScrollBar()->setSingleStep(40);
  horizontalScrollBar()->setSingleStep(40);
  connect(renderer_.get(), &PdfTileRenderer::opened, this, &PdfReaderView::onOpened);
  connect(renderer_.get(), &PdfTileRenderer::tileReady, this, &PdfReaderView::onTileReady);
}

PdfReaderView::~PdfReaderView() = default;

void PdfReaderView::openFile(const QString& path) { renderer_->open(path); }

// Keeps the pointer, not a copy: the set must outlive its use here. Null shows the pages without
// stored annotations.
void PdfReaderView::setAnnotations(const PdfAnnotationSet* set) {
  set_ = set;
  viewport()->update();
}

void PdfReaderView::setBackdrop(const QColor& colour) {
  backdrop_ = colour;
  viewport()->update();
}

// An empty size list means failure and leaves the layout as it was. On success the layout is
// finished before documentLoaded, so a receiver can already jump to a page.
void PdfReaderView::onOpened(const QList<QSizeF>& sizes, const QString& error) {
  if (sizes.isEmpty()) {
    Q_EMIT documentFailed(error.isEmpty() ? QStringLiteral("这个 PDF 没有页面") : error);
    return;
  }
  locator_.setPageSizes(std::vector<QSizeF>(sizes.begin(), sizes.end()));
  locator_.setLayoutWidth(viewport()->width());
  locator_.setViewport(viewport()->size());
  syncScroll();
  updateCurrentPage();
  viewport()->update();
  Q_EMIT documentLoaded(pageCount());
  Q_EMIT viewChanged();
}

// Setting a range can clamp a bar's value and call scrollContentsBy halfway through; adjusting_
// holds that off, and the final values are read once at the end. Content 1000.4 high in a 600 high
// view gives a range of 0 to 401.
void PdfReaderView::syncScroll() {
  adjusting_ = true;
  const QSizeF content = locator_.contentSize();
  const QSize view = viewport()->size();
  horizontalScrollBar()->setRange(0, std::max(0, static_cast<int>(std::ceil(content.width())) - view.width()));
  verticalScrollBar()->setRange(0, std::max(0, static_cast<int>(std::ceil(content.height())) - view.height()));
  horizontalScrollBar()->setPageStep(view.width());
  verticalScrollBar()->setPageStep(view.height());
  adjusting_ = false;
  locator_.setScroll(QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value()));
}

// Expects the locator to have its new zoom or width already. With the view's centre at 200 and
// scroll 300 at zoom 1, the anchor is 500; at zoom 2 the target is 1000 - 200 = 800. The bars
// clamp the target, so their values are read back.
void PdfReaderView::relayout(QPointF anchorUnit, QPointF anchorView) {
  // The point of the column at unit zoom that stays under `anchorView`.
  const QPointF target = anchorUnit * locator_.zoom() - anchorView;
  syncScroll();
  adjusting_ = true;
  horizontalScrollBar()->setValue(static_cast<int>(std::round(target.x())));
  verticalScrollBar()->setValue(static_cast<int>(std::round(target.y())));
  adjusting_ = false;
  locator_.setScroll(QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value()));
  updateCurrentPage();
  viewport()->update();
  Q_EMIT viewChanged();
}

void PdfReaderView::setZoom(double zoom) {
  zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
  if (zoom == locator_.zoom()) return;
  const QPointF centre(viewport()->width() / 2.0, viewport()->height() / 2.0);
  // Taken while the locator still has the old zoom; after setZoom the anchor would be wrong.
  const QPointF unit = (locator_.scroll() + centre) / locator_.zoom();
  locator_.setZoom(zoom);
  relayout(unit, centre);
  Q_EMIT zoomChanged(zoom);
}

// Goes through the scroll bar, so scrollContentsBy updates the locator and the current page.
// Numbers outside the document are ignored.
void PdfReaderView::jumpToPage(int pageNumber) {
  if (pageNumber < 1 || pageNumber > pageCount()) return;
  verticalScrollBar()->setValue(static_cast<int>(std::round(locator_.scrollTopOf(pageNumber))));
}

void PdfReaderView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // Read before the new width changes the page heights: scroll 500 of 2000 is a quarter, so with a
  // new height of 3000 the top goes to 750.
  const QSizeF before = locator_.contentSize();
  const double fraction = before.height() > 0 ? locator_.scroll().y() / before.height() : 0;
  locator_.setViewport(viewport()->size());
  if (pageCount() == 0) return;
  locator_.setLayoutWidth(viewport()->width());
  // The same part of the document stays at the top.
  const double top = fraction * locator_.contentSize().height();
  relayout(QPointF(0, top / locator_.zoom()), QPointF(0, 0));
}

void PdfReaderView::scrollContentsBy(int dx, int dy) {
  if (adjusting_) return;
  locator_.setScroll(QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value()));
  updateCurrentPage();
  // What is drawn moves with the pages: the pixels shown are moved and only the strip that
  // scrolls in is painted (a page's message stands in the middle of the view: all of it then).
  if (messageShown_) viewport()->update();
  else viewport()->scroll(dx, dy);
  Q_EMIT viewChanged();
}

void PdfReaderView::onTileReady(const PdfTileKey& key) {
  // Tile keys count pages from 0, placements from 1. A tile at (100,400) on a page placed at
  // (20,-300) with scale 1.5 is repainted at (170,300), with a pixel's margin against rounding.
  const auto placed = locator_.placementOf(key.page + 1);
  if (!placed) return;
  const QRectF tile = renderer_->tileRect(key);
  const double s = placed->scale();
  viewport()->update(QRectF(placed->rect.topLeft() + tile.topLeft() * s, tile.size() * s).toAlignedRect().adjusted(-1, -1, 1, 1));
}

void PdfReaderView::wheelEvent(QWheelEvent* event) {
  if (event->modifiers() & Qt::ControlModifier) {
    // One wheel notch is 120 units and zooms by 1.2; a half notch of 60 gives about 1.095. Equal
    // steps in and out cancel, short of the zoom limits.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0) setZoom(zoom() * std::pow(1.2, steps));
    event->accept();
    return;
  }
  QAbstractScrollArea::wheelEvent(event);
}

void PdfReaderView::updateCurrentPage() {
  const int page = locator_.pageAtViewCentre();
  if (page > 0 && page != current_) {
    current_ = page;
    Q_EMIT currentPageChanged(page);
  }
}

namespace {

// The part of a placed page inside `area` (view coordinates), in page points.
QRectF pagePart(const PdfPagePlacement& page, const QRectF& area) {
  const QRectF shown = page.rect.intersected(area);
  if (shown.isEmpty()) return {};
  const double s = page.scale();
  return {(shown.topLeft() - page.rect.topLeft()) / s, shown.size() / s};
}

}  // namespace

void PdfReaderView::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  p.fillRect(viewport()->rect(), backdrop_);
  const double dpr = viewport()->devicePixelRatioF();
  const QRectF view(QPointF(0, 0), QSizeF(viewport()->size()));
  // What is in view first, then one screen above and below, ahead of the scroll.
  std::vector<PdfTileAsk> asks;
  const std::vector<PdfPagePlacement> shown = locator_.visiblePlacements(0);
  // Adds one entry per shown page, even an empty one, because the paint loop pairs asks[i] with
  // shown[i]. Scale 1.5 on a display with ratio 2 asks for 3 pixels per point.
  for (const PdfPagePlacement& page : shown) asks.push_back({page.pageNumber - 1, pagePart(page, view), page.scale() * dpr});
  const QRectF ahead = view.adjusted(0, -view.height(), 0, view.height());
  for (const PdfPagePlacement& page : locator_.visiblePlacements(view.height())) {
    const QRectF part = pagePart(page, ahead);
    if (!part.isEmpty()) asks.push_back({page.pageNumber - 1, part, page.scale() * dpr});
  }
  // Tiles dropped from the cache since the view last changed are asked for again.
  renderer_->want(asks);
  viewRendered_ = true;
  messageShown_ = false;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const PdfPagePlacement& page = shown[i];
    const PdfTileAsk& ask = asks[i];
    // Pages render onto white paper; the paper shows until their tiles arrive.
    p.fillRect(page.rect, Qt::white);
    // Inside this save the painter works in page points; the message and border below need view
    // pixels again.
    p.save();
    p.setClipRect(page.rect, Qt::IntersectClip);
    p.translate(page.rect.topLeft());
    p.scale(page.scale(), page.scale());
    renderer_->paint(p, ask.page, ask.visible, ask.pixelsPerPoint);
    p.restore();
    if (renderer_->failed(ask.page, ask.visible, ask.pixelsPerPoint)) {
      messageShown_ = true;
      p.setPen(QColor(0x64748B));
      p.drawText(page.rect.intersected(view), Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("这一页无法显示（页面过大或已损坏）"));
    }
    if (!renderer_->ready(ask)) viewRendered_ = false;
    p.setPen(QColor(0, 0, 0, 40));
    p.setBrush(Qt::NoBrush);
    p.drawRect(page.rect.adjusted(-0.5, -0.5, 0.5, 0.5));
  }
  // Stored ink goes over the pages, then the overlay, and the running gesture on top.
  if (set_) paintPageInk(p, locator_, set_->strokes, set_->masks, viewport()->size());
  if (overlay_) overlay_(p);
  if (live_) paintLiveInk(p, locator_, *live_, viewport()->size());
}

}  // namespace hz::pdf
