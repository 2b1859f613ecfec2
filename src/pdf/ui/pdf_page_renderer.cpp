/*
 * Renders PDF pages on a worker thread and hands the finished images back to a cache on the
 * owner's thread. open and request only queue calls on the worker, and its signals come back as
 * queued calls too. cache_, pending_ and generation_ are therefore used on the owner's thread
 * alone and need no lock. accept checks the generation, stores the image and announces the page.
 */
#include "pdf/ui/pdf_page_renderer.h"

#include <QMetaObject>
#include <QPdfDocument>

namespace hz::pdf {

// Lives on the render thread; owns that thread's copy of the document.
class PdfPageRenderer::Worker : public QObject {
  Q_OBJECT
 public:
  void open(const QString& path) {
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
  void render(int page, QSize pixels, quint64 generation) {
    if (!doc_ || page < 0 || page >= doc_->pageCount()) return;
    QImage image = doc_->render(page, pixels);
    Q_EMIT rendered(page, generation, std::move(image));
  }
  void close() { doc_.reset(); }

 Q_SIGNALS:
  void opened(QList<QSizeF> sizes, QString error);
  void rendered(int page, quint64 generation, QImage image);

 private:
  std::unique_ptr<QPdfDocument> doc_;
};

PdfPageRenderer::PdfPageRenderer(qint64 cacheBytes, QObject* parent) : QObject(parent) {
  cache_.setMaxCost(cacheBytes);
  worker_ = new Worker;
  worker_->moveToThread(&thread_);
  // The worker has no parent, because an object with a parent cannot change threads, so the end of
  // the thread deletes it.
  connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
  connect(worker_, &Worker::opened, this, &PdfPageRenderer::opened);
  connect(worker_, &Worker::rendered, this, &PdfPageRenderer::accept);
  thread_.setObjectName(QStringLiteral("pdf-render"));
  thread_.start();
}

PdfPageRenderer::~PdfPageRenderer() {
  // Waits until the document is freed on the render thread; quit comes after, since it ends the
  // loop that runs this call.
  QMetaObject::invokeMethod(worker_, &Worker::close, Qt::BlockingQueuedConnection);
  thread_.quit();
  thread_.wait();
}

void PdfPageRenderer::open(const QString& path) {
  QMetaObject::invokeMethod(worker_, [w = worker_, path] { w->open(path); });
}

void PdfPageRenderer::request(int page, QSize pixels) {
  if (pixels.isEmpty() || pending_.contains(page)) return;
  bool exact = false;
  if (cached(page, pixels, &exact) && exact) return;
  pending_.insert(page);
  // Copied now, so a nextGeneration call during the render makes its result stale.
  const quint64 generation = generation_;
  QMetaObject::invokeMethod(worker_, [w = worker_, page, pixels, generation] { w->render(page, pixels, generation); });
}

const QImage* PdfPageRenderer::cached(int page, QSize pixels, bool* exact) const {
  const QImage* image = cache_.object(page);
  // A page keeps one image: one of 600 × 800 still answers a 900 × 1200 request, with exact false.
  if (exact) *exact = image && image->size() == pixels;
  return image;
}

void PdfPageRenderer::accept(int page, quint64 generation, QImage image) {
  // A render for a layout that has gone is dropped with its image.
  if (generation != generation_) return;
  pending_.remove(page);
  if (image.isNull()) return;
  // Read before std::move empties the image.
  const qint64 bytes = image.sizeInBytes();
  cache_.insert(page, new QImage(std::move(image)), bytes);
  Q_EMIT pageReady(page);
}

}  // namespace hz::pdf

#include "pdf_page_renderer.moc"
