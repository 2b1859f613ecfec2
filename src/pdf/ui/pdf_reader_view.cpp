/*
 * Shows a PDF as a scrolling column of pages with zoom and ink on top. The scroll bars hold the
 * position and the locator holds the geometry, so a change of zoom, size or document goes to the
 * locator first, starts a new generation in the renderer, then resets the bar ranges and reads the
 * resulting offset back. Painting takes page rectangles from the locator and pictures from the
 * renderer, and a finished page triggers another paint.
 */
#include "pdf/ui/pdf_reader_view.h"

#include "pdf/core/pdf_ink_geometry.h"
#include "pdf/ui/pdf_page_renderer.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace hz::pdf {

PdfReaderView::PdfReaderView(QWidget* parent) : QAbstractScrollArea(parent), renderer_(std::make_unique<PdfPageRenderer>()) {
  setFrameShape(QFrame::NoFrame);
  // Always there, so that showing it never changes the width the pages are laid out in.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Qt no longer clears the viewport before a paint, so paintEvent has to cover all of it, which
  // its backdrop fill does.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  verticalScrollBar()->setSingleStep(40);
  horizontalScrollBar()->setSingleStep(40);
  connect(renderer_.get(), &PdfPageRenderer::opened, this, &PdfReaderView::onOpened);
  connect(renderer_.get(), &PdfPageRenderer::pageReady, viewport(), [this] { viewport()->update(); });
}

// Defined here because deleting through a unique_ptr needs the complete renderer type.
PdfReaderView::~PdfReaderView() = default;

void PdfReaderView::openFile(const QString& path) { renderer_->open(path); }

// The set is borrowed and read again at each paint, so it has to stay alive until it is replaced;
// null draws no stored ink.
void PdfReaderView::setAnnotations(const PdfAnnotationSet* set) {
  set_ = set;
  viewport()->update();
}

void PdfReaderView::setBackdrop(const QColor& colour) {
  backdrop_ = colour;
  viewport()->update();
}

// An empty size list means failure and leaves the current layout as it was. Otherwise the locator
// needs sizes, width and viewport before syncScroll asks it for the content size.
void PdfReaderView::onOpened(const QList<QSizeF>& sizes, const QString& error) {
  if (sizes.isEmpty()) {
    Q_EMIT documentFailed(error.isEmpty() ? QStringLiteral("这个 PDF 没有页面") : error);
    return;
  }
  locator_.setPageSizes(std::vector<QSizeF>(sizes.begin(), sizes.end()));
  locator_.setLayoutWidth(viewport()->width());
  locator_.setViewport(viewport()->size());
  renderer_->nextGeneration();
  syncScroll();
  updateCurrentPage();
  viewport()->update();
  Q_EMIT documentLoaded(pageCount());
  Q_EMIT viewChanged();
}

void PdfReaderView::syncScroll() {
  // setRange can clamp a bar's value and so call scrollContentsBy while only one bar is up to
  // date; the flag mutes that, and the offset is read once at the end.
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

void PdfReaderView::relayout(QPointF anchorUnit, QPointF anchorView) {
  // The point of the column at unit zoom that stays under `anchorView`.
  const QPointF target = anchorUnit * locator_.zoom() - anchorView;
  // The ranges must follow the new content size first, or setValue would be clamped to the old
  // ones.
  syncScroll();
  adjusting_ = true;
  horizontalScrollBar()->setValue(static_cast<int>(std::round(target.x())));
  verticalScrollBar()->setValue(static_cast<int>(std::round(target.y())));
  adjusting_ = false;
  // Read from the bars, not from `target`: they round and clamp, so near an edge the anchor may
  // shift.
  locator_.setScroll(QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value()));
  updateCurrentPage();
  viewport()->update();
  Q_EMIT viewChanged();
}

void PdfReaderView::setZoom(double zoom) {
  zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
  if (zoom == locator_.zoom()) return;
  const QPointF centre(viewport()->width() / 2.0, viewport()->height() / 2.0);
  // Taken before setZoom because it divides by the old zoom. With scroll 400, half height 300 and
  // zoom 1 going to 2, the unit point is 700 and the new scroll is 700 * 2 - 300 = 1100.
  const QPointF unit = (locator_.scroll() + centre) / locator_.zoom();
  locator_.setZoom(zoom);
  renderer_->nextGeneration();
  relayout(unit, centre);
  Q_EMIT zoomChanged(zoom);
}

void PdfReaderView::jumpToPage(int pageNumber) {
  if (pageNumber < 1 || pageNumber > pageCount()) return;
  // Moving the bar leads to scrollContentsBy, which updates the locator, current page and signals.
  verticalScrollBar()->setValue(static_cast<int>(std::round(locator_.scrollTopOf(pageNumber))));
}

void PdfReaderView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  const QSizeF before = locator_.contentSize();
  // Measured before the layout width changes: 3000 of 10000 gives 0.3, so a column that grows to
  // 12000 is scrolled to 3600.
  const double fraction = before.height() > 0 ? locator_.scroll().y() / before.height() : 0;
  locator_.setViewport(viewport()->size());
  if (pageCount() == 0) return;
  locator_.setLayoutWidth(viewport()->width());
  renderer_->nextGeneration();
  // The same part of the document stays at the top.
  const double top = fraction * locator_.contentSize().height();
  relayout(QPointF(0, top / locator_.zoom()), QPointF(0, 0));
}

void PdfReaderView::scrollContentsBy(int, int) {
  if (adjusting_) return;
  locator_.setScroll(QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value()));
  updateCurrentPage();
  viewport()->update();
  Q_EMIT viewChanged();
}

void PdfReaderView::wheelEvent(QWheelEvent* event) {
  if (event->modifiers() & Qt::ControlModifier) {
    // A usual wheel notch is 120 units, so one notch scales by 1.2 and a half notch by its square
    // root; equal turns back and forth cancel out, short of the zoom limits.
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

void PdfReaderView::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  p.fillRect(viewport()->rect(), backdrop_);
  const double dpr = viewport()->devicePixelRatioF();
  // The pages in view first, then one screen above and below, ahead of the scroll.
  const std::vector<PdfPagePlacement> shown = locator_.visiblePlacements(0);
  for (const PdfPagePlacement& page : shown) {
    // Device pixels, so a 600 x 800 page at ratio 2 is looked up and requested at 1200 x 1600.
    // Placements count pages from 1, the renderer from 0.
    const QSize pixels = (page.rect.size() * dpr).toSize();
    const QImage* image = renderer_->cached(page.pageNumber - 1, pixels);
    // Pages render with a transparent ground: the paper is white under them.
    p.fillRect(page.rect, Qt::white);
    if (image) p.drawImage(page.rect, *image);
    p.setPen(QColor(0, 0, 0, 40));
    p.setBrush(Qt::NoBrush);
    p.drawRect(page.rect.adjusted(-0.5, -0.5, 0.5, 0.5));
    renderer_->request(page.pageNumber - 1, pixels);
  }
  for (const PdfPagePlacement& page : locator_.visiblePlacements(viewport()->height())) {
    renderer_->request(page.pageNumber - 1, (page.rect.size() * dpr).toSize());
  }
  if (set_) paintPageInk(p, locator_, set_->strokes, set_->masks, viewport()->size());
  if (overlay_) overlay_(p);
  if (live_) paintLiveInk(p, locator_, *live_, viewport()->size());
}

}  // namespace hz::pdf
