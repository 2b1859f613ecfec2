#pragma once

#include <QCache>
#include <QImage>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QThread>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QPainter;

namespace hz::pdf {

// A tile of a page at a scale level: the square of kTilePixels pixels at (col, row) of the
// page rasterised at 2^level pixels per point.
struct PdfTileKey {
  int page = 0;
  int level = 0;
  int col = 0;
  int row = 0;
  friend bool operator==(const PdfTileKey&, const PdfTileKey&) = default;
};
size_t qHash(const PdfTileKey& k, size_t seed = 0);

// Renders one page of a PDF in tiles off the window's thread, with its own copy of the
// document on a thread of its own, into a cache bounded in bytes. Only the tiles asked for
// last are rendered (a newer ask replaces the older one); a page change releases the old
// page's tiles and starts a new generation, whose older renders are dropped on arrival.
class PdfTileRenderer : public QObject {
  Q_OBJECT
 public:
  static constexpr int kTilePixels = 1024;
  static constexpr int kMinLevel = -8;
  static constexpr int kMaxLevel = 3;  // 8 px per point (576 dpi)
  static constexpr qint64 kDefaultBudgetBytes = 192ll << 20;

  explicit PdfTileRenderer(qint64 budgetBytes = kDefaultBudgetBytes, QObject* parent = nullptr);
  ~PdfTileRenderer() override;

  // Opens the file on the render thread; `opened` follows.
  void open(const QString& path);
  // The page to draw; the tiles of every other page leave the cache.
  void setPage(int page, QSizeF pagePoints);
  int page() const { return page_; }
  quint64 generation() const { return generation_; }

  // The level whose scale is the first power of two at or above the view's pixels per point.
  static int levelFor(double pixelsPerPoint);
  static double scaleOf(int level);
  // The tiles of the current page covering `visible` (page points) at a level.
  QList<PdfTileKey> tilesFor(QRectF visible, int level) const;
  // The rectangle a tile covers, in page points (cut at the page's edges).
  QRectF tileRect(const PdfTileKey& key) const;

  // Asks for the tiles covering `visible` at the view's scale (replacing the last ask);
  // true when every one of them is cached already.
  bool want(QRectF visible, double pixelsPerPoint);
  const QImage* cached(const PdfTileKey& key) const { return cache_.object(key); }
  // Draws the cached tiles over `visible` onto a painter in page points; a tile not ready
  // yet is stood in for by a cached tile of another level covering it.
  void paint(QPainter& painter, QRectF visible, double pixelsPerPoint) const;

  qint64 cacheBytes() const { return cache_.totalCost(); }
  qint64 cacheLimit() const { return cache_.maxCost(); }
  int pendingCount() const;
  int cachedCount() const { return cache_.count(); }

 Q_SIGNALS:
  // Page sizes in points; empty with an error when the file did not open.
  void opened(QList<QSizeF> pageSizes, QString error);
  // A tile of the current generation is in the cache.
  void tileReady(PdfTileKey key);

 private:
  struct Job {
    PdfTileKey key;
    quint64 generation = 0;
  };
  struct Queue {
    std::mutex lock;
    std::deque<Job> jobs;
    QSet<PdfTileKey> rendering;  // taken by the worker, not yet accepted
  };
  void accept(quint64 generation, QList<PdfTileKey> keys, QList<QImage> images);

  class Worker;
  QThread thread_;
  Worker* worker_ = nullptr;
  std::shared_ptr<Queue> queue_;
  quint64 generation_ = 1;
  int page_ = -1;
  QSizeF pageSize_;
  QCache<PdfTileKey, QImage> cache_;
};

}  // namespace hz::pdf
