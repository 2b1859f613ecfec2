/*
 * Cuts a PDF page into square tiles at power-of-two scales, renders them on a worker thread and
 * paints them from a cache. A call to want() replaces the shared job list and wakes the worker,
 * which takes a batch under the lock, renders it unlocked and signals the images back to accept()
 * for caching. The mutex guards the job list and the set of tiles under way, while the cache, page
 * and generation belong to the renderer's own thread. No tiles are listed until setPage has given
 * a page and its size.
 */
#include "pdf/ui/pdf_tile_renderer.h"

#include <QHash>
#include <QMetaObject>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>

#include <algorithm>
#include <cmath>

namespace hz::pdf {

// Covers the same four fields as operator==, as QCache and QSet need equal keys to hash equally.
size_t qHash(const PdfTileKey& k, size_t seed) { return ::qHashMulti(seed, k.page, k.level, k.col, k.row); }

namespace {

// Rounds up so a partial last pixel is kept, and never below 1: 595 x 842 points at scale 1/256
// gives 3 x 4. The worker and the tile maths both use it, which keeps their grids aligned.
QSize scaledPageSize(QSizeF points, double scale) {
  return {std::max(1, static_cast<int>(std::ceil(points.width() * scale))),
          std::max(1, static_cast<int>(std::ceil(points.height() * scale)))};
}

QRect tilePixels(const PdfTileKey& k, QSize full) {
  const int t = PdfTileRenderer::kTilePixels;
  // Edge tiles are cut short: on a page 1190 pixels wide, column 1 is 166 wide. A key off the page
  // gives an empty rectangle.
  return QRect(k.col * t, k.row * t, t, t).intersected(QRect(QPoint(0, 0), full));
}

// One render covers at most this many tiles a side: a render's cost is mostly fixed by the
// page's content, so neighbouring tiles are made together.
constexpr int kBatchSpan = 4;

}  // namespace

// Lives on the render thread; owns that thread's copy of the document.
class PdfTileRenderer::Worker : public QObject {
  Q_OBJECT
 public:
  explicit Worker(std::shared_ptr<Queue> queue) : queue_(std::move(queue)) {}

  void open(const QString& path) {
    // Created here so that the document belongs to the render thread. A failed load reports an
    // empty size list with an error.
    doc_ = std::make_unique<QPdfDocument>();
    const QPdfDocument::Error e = doc_->load(path);
    QList<QSizeF> sizes;
    QString error;
    if (e == QPdfDocument::Error::None) {
      for (int i = 0; i < doc_->pageCount(); ++i) sizes << doc_->pagePointSize(i);
    } else {
      error = QStringLiteral("无法打开 PDF 文件 (%1)").arg(static_cast<int>(e));
    }
    Q_EMIT opened(sizes, error);
  }

  // Handles one batch per call and posts itself again instead of looping, so a queued open or
  // close and a newer want() get their turn. Surplus calls find the list empty and return.
  void pump() {
    std::vector<Job> batch;
    {
      std::lock_guard guard(queue_->lock);
      if (queue_->jobs.empty()) return;
      const Job first = queue_->jobs.front();
      queue_->jobs.pop_front();
      batch.push_back(first);
      // Marked under the same lock that takes the job, so want() cannot see the tile as neither
      // queued nor under way and ask for it again.
      queue_->rendering.insert(first.key);
      // Neighbours of the same page, level and generation within the batch span.
      for (auto it = queue_->jobs.begin(); it != queue_->jobs.end();) {
        const PdfTileKey& k = it->key;
        const bool fits = it->generation == first.generation && k.page == first.key.page && k.level == first.key.level &&
                          std::abs(k.col - first.key.col) < kBatchSpan && std::abs(k.row - first.key.row) < kBatchSpan;
        if (fits) {
          batch.push_back(*it);
          queue_->rendering.insert(it->key);
          it = queue_->jobs.erase(it);
        } else {
          ++it;
        }
      }
    }
    // Runs without the lock, so want() on the other thread does not wait for a slow page.
    render(batch);
    bool more = false;
    {
      std::lock_guard guard(queue_->lock);
      more = !queue_->jobs.empty();
    }
    if (more) QMetaObject::invokeMethod(this, &Worker::pump, Qt::QueuedConnection);
  }

  void close() { doc_.reset(); }

 Q_SIGNALS:
  void opened(QList<QSizeF> sizes, QString error);
  void rendered(quint64 generation, QList<PdfTileKey> keys, QList<QImage> images);

 private:
  void render(const std::vector<Job>& batch) {
    QList<PdfTileKey> keys;
    QList<QImage> images;
    const PdfTileKey& k0 = batch.front().key;
    QImage image;
    QRect area;
    QSize full;
    if (doc_ && k0.page >= 0 && k0.page < doc_->pageCount()) {
      full = scaledPageSize(doc_->pagePointSize(k0.page), PdfTileRenderer::scaleOf(k0.level));
      for (const Job& j : batch) area |= tilePixels(j.key, full);
      if (!area.isEmpty()) {
        QPdfDocumentRenderOptions options;
        // The scaled size fixes the scale of the whole page and the clip picks the batch's part of
        // it, so the image is only as large as `area`.
        options.setScaledSize(full);
        options.setScaledClipRect(area);
        image = doc_->render(k0.page, area.size(), options);
      }
    }
    // Every tile taken is answered, a failed one without pixels.
    for (const Job& j : batch) {
      const QRect r = image.isNull() ? QRect() : tilePixels(j.key, full);
      keys << j.key;
      // Tile positions are page pixels, the image starts at the area's corner: with the area at x
      // 1024, column 2 (x 2048) is read from x 1024. The copy gives each tile its own pixels, so
      // its byte cost is its own.
      images << (r.isEmpty() ? QImage() : image.copy(r.translated(-area.topLeft())));
    }
    // Failed keys are sent too, because accept() takes them out of `rendering`; one left there
    // would be skipped by later want() calls.
    Q_EMIT rendered(batch.front().generation, keys, images);
  }

  std::shared_ptr<Queue> queue_;
  std::unique_ptr<QPdfDocument> doc_;
};

PdfTileRenderer::PdfTileRenderer(qint64 budgetBytes, QObject* parent)
    : QObject(parent), queue_(std::make_shared<Queue>()) {
  cache_.setMaxCost(budgetBytes);
  // Made without a parent, since Qt cannot move an object with a parent to another thread;
  // deleteLater on finish disposes of it instead.
  worker_ = new Worker(queue_);
  worker_->moveToThread(&thread_);
  connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
  connect(worker_, &Worker::opened, this, &PdfTileRenderer::opened);
  connect(worker_, &Worker::rendered, this, &PdfTileRenderer::accept);
  thread_.setObjectName(QStringLiteral("pdf-tiles"));
  thread_.start();
}

// Emptying the list limits the wait to work already taken. The blocking close then frees the
// document on its own thread before that thread stops. It would deadlock if run on the render
// thread itself.
PdfTileRenderer::~PdfTileRenderer() {
  {
    std::lock_guard guard(queue_->lock);
    queue_->jobs.clear();
  }
  QMetaObject::invokeMethod(worker_, &Worker::close, Qt::BlockingQueuedConnection);
  thread_.quit();
  thread_.wait();
}

void PdfTileRenderer::open(const QString& path) {
  QMetaObject::invokeMethod(worker_, [w = worker_, path] { w->open(path); });
}

// `pagePoints` has to match the document's own size for this page, because the worker computes its
// pixel grid from the document and tilesFor from this value.
void PdfTileRenderer::setPage(int page, QSizeF pagePoints) {
  ++generation_;
  {
    std::lock_guard guard(queue_->lock);
    queue_->jobs.clear();
  }
  // The old page's pixels go before the new page's are made.
  for (const PdfTileKey& k : cache_.keys()) {
    if (k.page != page) cache_.remove(k);
  }
  page_ = page;
  pageSize_ = pagePoints;
}

int PdfTileRenderer::levelFor(double pixelsPerPoint) {
  // Written as a negation so that NaN also ends up at level 0.
  if (!(pixelsPerPoint > 0)) return 0;
  // The small offset keeps rounding noise from pushing an exact power up a level: 2.0 gives 1, 1.5
  // also gives 1, and 0.3 gives -1 (scale 0.5).
  const int level = static_cast<int>(std::ceil(std::log2(pixelsPerPoint) - 1e-9));
  return std::clamp(level, kMinLevel, kMaxLevel);
}

double PdfTileRenderer::scaleOf(int level) { return std::ldexp(1.0, level); }

QList<PdfTileKey> PdfTileRenderer::tilesFor(QRectF visible, int level) const {
  QList<PdfTileKey> out;
  if (page_ < 0 || pageSize_.isEmpty()) return out;
  const QRectF area = visible.intersected(QRectF(QPointF(0, 0), pageSize_));
  if (area.isEmpty()) return out;
  const double s = scaleOf(level);
  const QSize full = scaledPageSize(pageSize_, s);
  const int t = kTilePixels;
  // Minus one because columns count from 0: a page exactly 2048 pixels wide ends at column 1, not
  // 2.
  const int lastCol = (full.width() - 1) / t;
  const int lastRow = (full.height() - 1) / t;
  const int c0 = std::clamp(static_cast<int>(std::floor(area.left() * s / t)), 0, lastCol);
  const int c1 = std::clamp(static_cast<int>(std::floor(area.right() * s / t)), 0, lastCol);
  const int r0 = std::clamp(static_cast<int>(std::floor(area.top() * s / t)), 0, lastRow);
  const int r1 = std::clamp(static_cast<int>(std::floor(area.bottom() * s / t)), 0, lastRow);
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) out.push_back({page_, level, c, r});
  return out;
}

QRectF PdfTileRenderer::tileRect(const PdfTileKey& key) const {
  const double s = scaleOf(key.level);
  const QRect px = tilePixels(key, scaledPageSize(pageSize_, s));
  // Back to points with the same scale: at level 1, column 1 of a 1190 pixel wide page starts at
  // 512 and is 83 points wide. The key is taken to be of the current page, whose size is used.
  return {px.x() / s, px.y() / s, px.width() / s, px.height() / s};
}

bool PdfTileRenderer::want(QRectF visible, double pixelsPerPoint) {
  const QList<PdfTileKey> tiles = tilesFor(visible, levelFor(pixelsPerPoint));
  std::deque<Job> jobs;
  bool complete = true;
  {
    std::lock_guard guard(queue_->lock);
    for (const PdfTileKey& k : tiles) {
      if (cache_.contains(k)) continue;
      complete = false;
      // A tile under way is not asked for twice.
      if (!queue_->rendering.contains(k)) jobs.push_back({k, generation_});
    }
    // Replaced as a whole, so tiles scrolled out of view before their turn are not rendered. Tiles
    // under way still make the result false.
    queue_->jobs = std::move(jobs);
  }
  if (!complete) QMetaObject::invokeMethod(worker_, &Worker::pump, Qt::QueuedConnection);
  return complete;
}

int PdfTileRenderer::pendingCount() const {
  std::lock_guard guard(queue_->lock);
  return static_cast<int>(queue_->jobs.size());
}

void PdfTileRenderer::paint(QPainter& painter, QRectF visible, double pixelsPerPoint) const {
  const int level = levelFor(pixelsPerPoint);
  const auto draw = [&](const PdfTileKey& k) {
    // A lookup counts as use in QCache, so tiles being drawn are the last to be evicted.
    const QImage* image = cache_.object(k);
    if (!image) return false;
    painter.drawImage(tileRect(k), *image);
    return true;
  };
  for (const PdfTileKey& k : tilesFor(visible, level)) {
    if (draw(k)) continue;
    // A stand-in: a coarser tile holding this one, else the finer ones inside it.
    bool done = false;
    for (int d = 1; d <= 4 && !done && level - d >= kMinLevel; ++d)
      done = draw({k.page, level - d, k.col >> d, k.row >> d});
    if (done || level + 1 > kMaxLevel) continue;
    for (int dy = 0; dy < 2; ++dy)
      for (int dx = 0; dx < 2; ++dx) draw({k.page, level + 1, k.col * 2 + dx, k.row * 2 + dy});
  }
}

void PdfTileRenderer::accept(quint64 generation, QList<PdfTileKey> keys, QList<QImage> images) {
  {
    std::lock_guard guard(queue_->lock);
    // Done before the generation check, or the keys of a dropped batch would stay marked as under
    // way.
    for (const PdfTileKey& k : keys) queue_->rendering.remove(k);
  }
  // Renders asked for before the last page change are dropped with their pixels.
  if (generation != generation_) return;
  for (int i = 0; i < keys.size(); ++i) {
    if (images[i].isNull() || keys[i].page != page_) continue;
    const qint64 bytes = images[i].sizeInBytes();
    // The cache owns the image and may evict others to stay within its byte budget, so a pointer
    // from cached() must not be kept across an insert. The size is read beforehand because the
    // move empties the source.
    cache_.insert(keys[i], new QImage(std::move(images[i])), bytes);
    Q_EMIT tileReady(keys[i]);
  }
}

}  // namespace hz::pdf

#include "pdf_tile_renderer.moc"
