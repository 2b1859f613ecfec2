#pragma once

#include <QCache>
#include <QImage>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QSet>
#include <QSizeF>

#include <memory>
#include <vector>

class QPainter;

namespace hz::base { class Lane; }

namespace hz::pdf {

// A tile of a page at a scale level: the square of kTilePixels pixels at (col, row) of the
// page rasterised at 2^(level / kStepsPerOctave) pixels per point.
struct PdfTileKey {
  int page = 0;
  int level = 0;
  int col = 0;
  int row = 0;
  friend bool operator==(const PdfTileKey&, const PdfTileKey&) = default;
};
size_t qHash(const PdfTileKey& k, size_t seed = 0);

// What a view asks of one page: the part of it in view (page points) at the view's pixels
// per point.
struct PdfTileAsk {
  int page = 0;
  QRectF visible;
  double pixelsPerPoint = 1;
};

// Renders the pages of one PDF in tiles of bounded size, for the reader's continuous view and
// the page editor alike: only the tiles asked for last are rendered (a newer ask replaces the
// older one), on the window's PDF lane, into a cache bounded in bytes that keeps only the
// pages asked for. The engine under Qt PDF renders one page at a time in the whole process, so
// one document and one render at a time are all a renderer uses.
class PdfTileRenderer : public QObject {
  Q_OBJECT
 public:
  static constexpr int kTilePixels = 512;
  static constexpr int kStepsPerOctave = 4;
  static constexpr int kMinLevel = -8 * kStepsPerOctave;
  static constexpr int kMaxLevel = 3 * kStepsPerOctave;  // 8 px per point (576 dpi)
  // The pixels one render makes at most (neighbouring tiles are made together up to this).
  static constexpr qint64 kMaxRenderPixels = 16ll << 20;
  // The pixels of one page asked for at once at most: a larger ask takes a coarser level.
  static constexpr qint64 kMaxPagePixels = 16ll << 20;
  static constexpr qint64 kDefaultBudgetBytes = 192ll << 20;

  explicit PdfTileRenderer(base::Lane& lane, qint64 budgetBytes = kDefaultBudgetBytes, QObject* parent = nullptr);
  ~PdfTileRenderer() override;

  // Opens the file on the lane; `opened` follows.
  void open(const QString& path);
  const QList<QSizeF>& pageSizes() const { return sizes_; }

  // The level whose scale is the first step at or above the view's pixels per point.
  static int levelFor(double pixelsPerPoint);
  static double scaleOf(int level);
  // The level a page is asked for at: `levelFor`, coarser while the visible part would take
  // more than kMaxPagePixels.
  int levelForPage(int page, QRectF visible, double pixelsPerPoint) const;
  // The tiles of a page covering `visible` (page points) at a level.
  QList<PdfTileKey> tilesFor(int page, QRectF visible, int level) const;
  // The rectangle a tile covers, in page points (cut at the page's edges).
  QRectF tileRect(const PdfTileKey& key) const;

  // Asks for the tiles of these parts of pages, in this order (what is in view first),
  // replacing the last ask; the pixels of every page not asked for leave the cache. True
  // when every tile asked for is cached (or cannot be rendered).
  bool want(const std::vector<PdfTileAsk>& asks);
  // Draws the cached tiles of a page over `visible` onto a painter in page points; a tile
  // not ready yet is stood in for by cached tiles of other levels covering it.
  void paint(QPainter& painter, int page, QRectF visible, double pixelsPerPoint) const;
  // Whether every tile of an ask is cached or could not be rendered.
  bool ready(const PdfTileAsk& ask) const;
  // Whether a tile of the page asked for at this view's level could not be rendered.
  bool failed(int page, QRectF visible, double pixelsPerPoint) const;

  // The single-page form (the page editor): one page, whose tiles alone are kept.
  void setPage(int page, QSizeF pagePoints);
  int page() const { return page_; }
  bool want(QRectF visible, double pixelsPerPoint) { return want({{page_, visible, pixelsPerPoint}}); }
  void paint(QPainter& painter, QRectF visible, double pixelsPerPoint) const {
    paint(painter, page_, visible, pixelsPerPoint);
  }
  QList<PdfTileKey> tilesFor(QRectF visible, int level) const { return tilesFor(page_, visible, level); }

  const QImage* cached(const PdfTileKey& key) const { return cache_.object(key); }
  qint64 cacheBytes() const { return cache_.totalCost(); }
  qint64 cacheLimit() const { return cache_.maxCost(); }
  int pendingCount() const;
  int cachedCount() const { return cache_.count(); }
  // Every pixel rendered since the renderer was made (the engine's output, before tiles
  // are cut from it).
  qint64 pixelsRendered() const;

 Q_SIGNALS:
  // Page sizes in points; empty with an error when the file did not open.
  void opened(QList<QSizeF> pageSizes, QString error);
  // A tile asked for is in the cache, or could not be rendered.
  void tileReady(PdfTileKey key);

 private:
  struct State;
  void onOpened(quint64 generation, QList<QSizeF> sizes, QString error);
  void accept(quint64 generation, QList<PdfTileKey> keys, QList<QImage> images);
  QSizeF sizeOf(int page) const;

  std::shared_ptr<State> state_;
  quint64 generation_ = 1;
  QList<QSizeF> sizes_;
  int page_ = -1;
  QSet<int> kept_;             // the pages of the last ask
  QSet<PdfTileKey> failed_;    // tiles the engine gave no pixels for
  QCache<PdfTileKey, QImage> cache_;
};

}  // namespace hz::pdf
