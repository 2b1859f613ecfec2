#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QThread>

#include <memory>

class QPdfDocument;

namespace hz::pdf {

// Renders pages of one PDF off the window's thread, on a thread of its own with its own
// copy of the document, into a cache bounded in bytes. A request carries the generation of
// the view's layout; a render finished for an older generation is dropped.
class PdfPageRenderer : public QObject {
  Q_OBJECT
 public:
  static constexpr qint64 kDefaultCacheBytes = 192ll << 20;

  explicit PdfPageRenderer(qint64 cacheBytes = kDefaultCacheBytes, QObject* parent = nullptr);
  ~PdfPageRenderer() override;

  // Opens the file on the render thread; `opened` follows.
  void open(const QString& path);
  // A new layout (zoom, size): renders asked for before it are stale.
  void nextGeneration() { ++generation_; pending_.clear(); }
  quint64 generation() const { return generation_; }
  // Asks for a page (0-based) at this pixel size unless it is cached or asked for already.
  void request(int page, QSize pixels);
  // The cached image of a page at exactly this size, or the last one of any size.
  const QImage* cached(int page, QSize pixels, bool* exact = nullptr) const;
  qint64 cacheBytes() const { return cache_.totalCost(); }
  qint64 cacheLimit() const { return cache_.maxCost(); }
  int pendingCount() const { return static_cast<int>(pending_.size()); }

 Q_SIGNALS:
  // Page sizes in points (rotation applied); empty when the file did not open.
  void opened(QList<QSizeF> pageSizes, QString error);
  // A page of the current generation is in the cache.
  void pageReady(int page);

 private:
  void accept(int page, quint64 generation, QImage image);

  class Worker;
  QThread thread_;
  Worker* worker_ = nullptr;
  quint64 generation_ = 1;
  QSet<int> pending_;
  QCache<int, QImage> cache_;
};

}  // namespace hz::pdf
