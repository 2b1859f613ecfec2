#pragma once

#include "pdf/core/pdf_annotation_models.h"
#include "pdf/core/pdf_ink_geometry.h"
#include "pdf/core/pdf_page_locator.h"

#include <QAbstractScrollArea>
#include <QColor>

#include <functional>
#include <memory>

namespace hz::base { class Lane; }

namespace hz::pdf {

class PdfTileRenderer;
struct PdfTileKey;

// The reader's continuous view: one widget that paints the pages of a PDF (rendered in tiles
// on the window's PDF lane at the zoom's resolution, what is in view first, then a screen
// above and below), then the ink and the masks of the visible pages, all placed by the page
// locator. Only the pixels of the pages near the view are kept.
class PdfReaderView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  static constexpr double kMinZoom = 1.0;
  static constexpr double kMaxZoom = 10.0;

  // The pixels kept at most: the pages in view and a screen above and below take far less.
  static constexpr qint64 kCacheBytes = 64ll << 20;

  explicit PdfReaderView(base::Lane& renderLane, QWidget* parent = nullptr);
  ~PdfReaderView() override;

  // Opens a PDF file; `documentLoaded` or `documentFailed` follows.
  void openFile(const QString& path);
  // The annotations to paint (owned by the caller, read at paint time).
  void setAnnotations(const PdfAnnotationSet* set);
  // What is being drawn right now, painted over the finished ink (owned by the caller).
  void setLiveInk(const LiveInk* live) { live_ = live; }
  // Paints the notes and pictures over the ink, in view coordinates.
  void setOverlayPainter(std::function<void(QPainter&)> paint) { overlay_ = std::move(paint); }
  // Background behind the pages.
  void setBackdrop(const QColor& colour);

  const PdfPageLocator& locator() const { return locator_; }
  int pageCount() const { return locator_.pageCount(); }
  double zoom() const { return locator_.zoom(); }
  int currentPage() const { return current_; }
  // Keeps the view's middle where it is; clamped to 1 .. 10.
  void setZoom(double zoom);
  void jumpToPage(int pageNumber);
  PdfTileRenderer& renderer() { return *renderer_; }
  // Whether every tile of the pages in view is drawn at the current zoom (as of the last paint).
  bool viewRendered() const { return viewRendered_; }

 Q_SIGNALS:
  void documentLoaded(int pageCount);
  void documentFailed(QString error);
  void zoomChanged(double zoom);
  void currentPageChanged(int pageNumber);
  // The visible part moved (scroll, zoom, size).
  void viewChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void relayout(QPointF anchorContent, QPointF anchorView);
  void syncScroll();
  void updateCurrentPage();
  void onOpened(const QList<QSizeF>& sizes, const QString& error);
  void onTileReady(const PdfTileKey& key);

  PdfPageLocator locator_;
  std::unique_ptr<PdfTileRenderer> renderer_;
  const PdfAnnotationSet* set_ = nullptr;
  const LiveInk* live_ = nullptr;
  std::function<void(QPainter&)> overlay_;
  QColor backdrop_ = QColor(0xF1F5F9);
  int current_ = 1;
  bool adjusting_ = false;
  bool viewRendered_ = false;
  bool messageShown_ = false;
};

}  // namespace hz::pdf
