#include "pdf/view/pdf_tile_renderer.h"

#include "base/lanes.h"

#include <QHash>
#include <QMetaObject>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace hz::pdf {

size_t qHash(const PdfTileKey& k, size_t seed) { return ::qHashMulti(seed, k.page, k.level, k.col, k.row); }

namespace {

QSize scaledPageSize(QSizeF points, double scale) {
  return {std::max(1, static_cast<int>(std::ceil(points.width() * scale))),
          std::max(1, static_cast<int>(std::ceil(points.height() * scale)))};
}

QRect tilePixels(const PdfTileKey& k, QSize full) {
  const int t = PdfTileRenderer::kTilePixels;
  return QRect(k.col * t, k.row * t, t, t).intersected(QRect(QPoint(0, 0), full));
}

// One render covers at most this many tiles a side: a render's cost is mostly fixed by the
// page's content, so neighbouring tiles are made together.
constexpr int kBatchSpan = 8;
// The longest side of a page's raster at any level: beyond it the engine's arithmetic
// in pixels is not sound.
constexpr double kMaxRasterSide = 1 << 26;

struct Job {
  PdfTileKey key;
  quint64 generation = 0;
};

// The pixels on paper: the engine renders on a transparent ground, and an opaque tile draws
// without being converted at every paint.
QImage onPaper(const QImage& rendered) {
  QImage out(rendered.size(), QImage::Format_RGB32);
  out.fill(Qt::white);
  QPainter(&out).drawImage(0, 0, rendered);
  return out;
}

}  // namespace

// What the renderer shares with its job on the lane. The job touches the document and the
// queue under `lock` (the document only while it is the one job); the renderer, going away,
// closes the state and waits for the job.
struct PdfTileRenderer::State {
  explicit State(base::Lane& l) : lane(l) {}
  base::Lane& lane;
  std::mutex lock;
  std::condition_variable idle;
  std::deque<Job> jobs;
  QSet<PdfTileKey> rendering;  // taken by the job, not yet accepted
  bool busy = false;           // a job of this renderer is on the lane
  bool closed = false;
  PdfTileRenderer* owner = nullptr;
  std::optional<std::pair<QString, quint64>> toOpen;
  std::unique_ptr<QPdfDocument> doc;
  std::atomic<qint64> pixels{0};

  // Under `lock`: starts the job unless it runs.
  void kick(const std::shared_ptr<State>& self) {
    if (busy || closed || (jobs.empty() && !toOpen)) return;
    busy = true;
    if (!lane.post([self] { self->work(self); })) busy = false;
  }

  void work(const std::shared_ptr<State>& self) {
    std::unique_lock guard(lock);
    if (closed) return finish();
    if (toOpen) {
      const QString path = toOpen->first;
      const quint64 generation = toOpen->second;
      toOpen.reset();
      guard.unlock();
      auto opened = std::make_unique<QPdfDocument>();
      // Reached from whichever thread of the lane runs the next job, and freed by the last owner.
      opened->moveToThread(nullptr);
      const QPdfDocument::Error e = opened->load(path);
      QList<QSizeF> sizes;
      QString error;
      if (e == QPdfDocument::Error::None) {
        for (int i = 0; i < opened->pageCount(); ++i) sizes << opened->pagePointSize(i);
      } else {
        error = QStringLiteral("无法打开 PDF 文件 (%1)").arg(static_cast<int>(e));
        opened.reset();
      }
      guard.lock();
      doc = std::move(opened);
      if (!closed) {
        QMetaObject::invokeMethod(owner, [o = owner, generation, sizes, error] { o->onOpened(generation, sizes, error); },
                                  Qt::QueuedConnection);
      }
    } else if (!jobs.empty()) {
      std::vector<Job> batch = takeBatch();
      guard.unlock();
      QList<PdfTileKey> keys;
      QList<QImage> images;
      render(batch, keys, images);
      guard.lock();
      if (!closed) {
        QMetaObject::invokeMethod(
            owner, [o = owner, generation = batch.front().generation, keys, images] { o->accept(generation, keys, images); },
            Qt::QueuedConnection);
      }
    }
    if (!closed && (toOpen || !jobs.empty())) {
      // Posted again, so that the lane's other jobs (the stores' writes) take turns.
      if (lane.post([self] { self->work(self); })) return;
    }
    finish();
  }

  void finish() {
    busy = false;
    idle.notify_all();
  }

  // Under `lock`: the first job and its neighbours of the same page, level and generation.
  std::vector<Job> takeBatch() {
    std::vector<Job> batch{jobs.front()};
    jobs.pop_front();
    const Job first = batch.front();
    rendering.insert(first.key);
    QRect area(first.key.col, first.key.row, 1, 1);
    const qint64 maxTiles =
        PdfTileRenderer::kMaxRenderPixels / (qint64(PdfTileRenderer::kTilePixels) * PdfTileRenderer::kTilePixels);
    for (auto it = jobs.begin(); it != jobs.end();) {
      const PdfTileKey& k = it->key;
      const QRect grown = area | QRect(k.col, k.row, 1, 1);
      const bool fits = it->generation == first.generation && k.page == first.key.page && k.level == first.key.level &&
                        std::abs(k.col - first.key.col) < kBatchSpan && std::abs(k.row - first.key.row) < kBatchSpan &&
                        qint64(grown.width()) * grown.height() <= maxTiles;
      if (fits) {
        area = grown;
        batch.push_back(*it);
        rendering.insert(it->key);
        it = jobs.erase(it);
      } else {
        ++it;
      }
    }
    return batch;
  }

  // Off the lock: only this job touches the document.
  void render(const std::vector<Job>& batch, QList<PdfTileKey>& keys, QList<QImage>& images) {
    const PdfTileKey& k0 = batch.front().key;
    QImage image;
    QRect area;
    QSize full;
    if (doc && k0.page >= 0 && k0.page < doc->pageCount()) {
      full = scaledPageSize(doc->pagePointSize(k0.page), PdfTileRenderer::scaleOf(k0.level));
      for (const Job& j : batch) area |= tilePixels(j.key, full);
      if (!area.isEmpty()) {
        QPdfDocumentRenderOptions options;
        options.setScaledSize(full);
        options.setScaledClipRect(area);
        pixels += qint64(area.width()) * area.height();
        image = doc->render(k0.page, area.size(), options);
      }
    }
    // Every tile taken is answered, a failed one without pixels.
    for (const Job& j : batch) {
      const QRect r = image.isNull() ? QRect() : tilePixels(j.key, full);
      keys << j.key;
      images << (r.isEmpty() ? QImage() : onPaper(image.copy(r.translated(-area.topLeft()))));
    }
  }
};

PdfTileRenderer::PdfTileRenderer(base::Lane& lane, qint64 budgetBytes, QObject* parent)
    : QObject(parent), state_(std::make_shared<State>(lane)) {
  state_->owner = this;
  cache_.setMaxCost(budgetBytes);
}

PdfTileRenderer::~PdfTileRenderer() {
  std::unique_lock guard(state_->lock);
  state_->closed = true;
  state_->jobs.clear();
  state_->toOpen.reset();
  // At most the one render under way.
  state_->idle.wait(guard, [this] { return !state_->busy; });
}

void PdfTileRenderer::open(const QString& path) {
  ++generation_;
  sizes_.clear();
  cache_.clear();
  failed_.clear();
  kept_.clear();
  std::lock_guard guard(state_->lock);
  state_->jobs.clear();
  state_->toOpen = std::make_pair(path, generation_);
  state_->kick(state_);
}

void PdfTileRenderer::onOpened(quint64 generation, QList<QSizeF> sizes, QString error) {
  if (generation != generation_) return;
  sizes_ = sizes;
  Q_EMIT opened(sizes, error);
}

QSizeF PdfTileRenderer::sizeOf(int page) const {
  return page >= 0 && page < sizes_.size() ? sizes_[page] : QSizeF();
}

void PdfTileRenderer::setPage(int page, QSizeF pagePoints) {
  if (page >= 0 && page >= sizes_.size()) sizes_.resize(page + 1);
  if (page >= 0) sizes_[page] = pagePoints;
  page_ = page;
  // The other pages' tiles leave the cache; nothing of this one is asked for yet.
  want({{page, QRectF(), 1.0}});
}

int PdfTileRenderer::levelFor(double pixelsPerPoint) {
  if (!(pixelsPerPoint > 0)) return 0;
  const int level = static_cast<int>(std::ceil(std::log2(pixelsPerPoint) * kStepsPerOctave - 1e-9));
  return std::clamp(level, kMinLevel, kMaxLevel);
}

double PdfTileRenderer::scaleOf(int level) { return std::exp2(double(level) / kStepsPerOctave); }

int PdfTileRenderer::levelForPage(int page, QRectF visible, double pixelsPerPoint) const {
  const QSizeF size = sizeOf(page);
  int level = levelFor(pixelsPerPoint);
  const QRectF area = visible.intersected(QRectF(QPointF(0, 0), size));
  for (; level > kMinLevel; --level) {
    const double s = scaleOf(level);
    const double side = std::max(size.width(), size.height()) * s;
    const double cover = (area.width() * s + kTilePixels) * (area.height() * s + kTilePixels);
    if (side <= kMaxRasterSide && cover <= double(kMaxPagePixels)) break;
  }
  return level;
}

QList<PdfTileKey> PdfTileRenderer::tilesFor(int page, QRectF visible, int level) const {
  QList<PdfTileKey> out;
  const QSizeF size = sizeOf(page);
  if (size.isEmpty()) return out;
  const QRectF area = visible.intersected(QRectF(QPointF(0, 0), size));
  const bool finite = std::isfinite(area.left()) && std::isfinite(area.top()) && std::isfinite(area.right()) &&
                      std::isfinite(area.bottom()) && std::isfinite(size.width()) && std::isfinite(size.height());
  if (area.isEmpty() || !finite) return out;
  const double s = scaleOf(level);
  const QSize full = scaledPageSize(size, s);
  const int t = kTilePixels;
  const int lastCol = (full.width() - 1) / t;
  const int lastRow = (full.height() - 1) / t;
  const int c0 = std::clamp(static_cast<int>(std::floor(area.left() * s / t)), 0, lastCol);
  const int c1 = std::clamp(static_cast<int>(std::floor(area.right() * s / t)), 0, lastCol);
  const int r0 = std::clamp(static_cast<int>(std::floor(area.top() * s / t)), 0, lastRow);
  const int r1 = std::clamp(static_cast<int>(std::floor(area.bottom() * s / t)), 0, lastRow);
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) out.push_back({page, level, c, r});
  return out;
}

QRectF PdfTileRenderer::tileRect(const PdfTileKey& key) const {
  const double s = scaleOf(key.level);
  const QRect px = tilePixels(key, scaledPageSize(sizeOf(key.page), s));
  return {px.x() / s, px.y() / s, px.width() / s, px.height() / s};
}

bool PdfTileRenderer::want(const std::vector<PdfTileAsk>& asks) {
  QSet<int> kept;
  for (const PdfTileAsk& a : asks) kept.insert(a.page);
  if (kept != kept_) {
    // Far pages' pixels go before near ones are made.
    for (const PdfTileKey& k : cache_.keys())
      if (!kept.contains(k.page)) cache_.remove(k);
    for (auto it = failed_.begin(); it != failed_.end();) it = kept.contains(it->page) ? std::next(it) : failed_.erase(it);
    kept_ = kept;
  }
  std::deque<Job> jobs;
  bool complete = true;
  std::lock_guard guard(state_->lock);
  for (const PdfTileAsk& a : asks) {
    for (const PdfTileKey& k : tilesFor(a.page, a.visible, levelForPage(a.page, a.visible, a.pixelsPerPoint))) {
      if (cache_.contains(k) || failed_.contains(k)) continue;
      complete = false;
      // A tile under way is not asked for twice.
      if (!state_->rendering.contains(k)) jobs.push_back({k, generation_});
    }
  }
  state_->jobs = std::move(jobs);
  state_->kick(state_);
  return complete;
}

int PdfTileRenderer::pendingCount() const {
  std::lock_guard guard(state_->lock);
  return static_cast<int>(state_->jobs.size());
}

qint64 PdfTileRenderer::pixelsRendered() const { return state_->pixels.load(); }

void PdfTileRenderer::paint(QPainter& painter, int page, QRectF visible, double pixelsPerPoint) const {
  const int level = levelForPage(page, visible, pixelsPerPoint);
  const auto draw = [&](const PdfTileKey& k) {
    const QImage* image = cache_.object(k);
    if (!image) return false;
    painter.drawImage(tileRect(k), *image);
    return true;
  };
  for (const PdfTileKey& k : tilesFor(page, visible, level)) {
    if (draw(k)) continue;
    // Stand-ins clipped to the missing tile: the nearest coarser level that has all of it,
    // else what finer levels have.
    const QRectF area = tileRect(k);
    painter.save();
    painter.setClipRect(area, Qt::IntersectClip);
    bool done = false;
    for (int l = level - 1; l >= std::max(kMinLevel, level - 4 * kStepsPerOctave) && !done; --l) {
      const QList<PdfTileKey> cover = tilesFor(page, area, l);
      done = !cover.isEmpty() && std::all_of(cover.begin(), cover.end(), [&](const PdfTileKey& c) { return cache_.contains(c); });
      if (done)
        for (const PdfTileKey& c : cover) draw(c);
    }
    for (int l = level + 1; !done && l <= std::min(kMaxLevel, level + kStepsPerOctave); ++l)
      for (const PdfTileKey& c : tilesFor(page, area, l)) draw(c);
    painter.restore();
  }
}

bool PdfTileRenderer::ready(const PdfTileAsk& a) const {
  const QList<PdfTileKey> tiles = tilesFor(a.page, a.visible, levelForPage(a.page, a.visible, a.pixelsPerPoint));
  return std::all_of(tiles.begin(), tiles.end(), [&](const PdfTileKey& k) { return cache_.contains(k) || failed_.contains(k); });
}

bool PdfTileRenderer::failed(int page, QRectF visible, double pixelsPerPoint) const {
  if (failed_.isEmpty()) return false;
  const QList<PdfTileKey> tiles = tilesFor(page, visible, levelForPage(page, visible, pixelsPerPoint));
  return std::any_of(tiles.begin(), tiles.end(), [&](const PdfTileKey& k) { return failed_.contains(k); });
}

void PdfTileRenderer::accept(quint64 generation, QList<PdfTileKey> keys, QList<QImage> images) {
  {
    std::lock_guard guard(state_->lock);
    for (const PdfTileKey& k : keys) state_->rendering.remove(k);
  }
  // Renders of another file, or of pages no longer asked for, are dropped with their pixels.
  if (generation != generation_) return;
  for (int i = 0; i < keys.size(); ++i) {
    if (!kept_.contains(keys[i].page)) continue;
    if (images[i].isNull()) {
      // Not asked for again; the view says so in its place.
      failed_.insert(keys[i]);
      Q_EMIT tileReady(keys[i]);
      continue;
    }
    const qint64 bytes = images[i].sizeInBytes();
    cache_.insert(keys[i], new QImage(std::move(images[i])), bytes);
    Q_EMIT tileReady(keys[i]);
  }
}

}  // namespace hz::pdf
