/*
 * Typesets TeX to SVG with MathJax in a JavaScript engine on a worker thread, and paints the SVG
 * into images on request. A request is answered from the finished results, joins one still
 * pending, or is queued for the worker, which stores its result before finishing the future and
 * having formulaReady sent. The mutex guards the caches and the pending list, which both threads
 * use. A timer on the renderer's side interrupts formulas that run over the time budget.
 */
#include "richtext/core/formula_renderer.h"

#include <QDateTime>
#include <QFile>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QPromise>

#include <atomic>
#include <memory>
#include <mutex>

// The bundle is a resource of this static library: registered by hand (outside any namespace,
// where the resource's init function lives), once.
static void registerMathJaxResource() { Q_INIT_RESOURCE(hz_mathjax); }

namespace hz::richtext {

namespace {

void initMathJaxResource() {
  static std::once_flag once;
  std::call_once(once, registerMathJaxResource);
}

}  // namespace

namespace {

// The engine's compiler warns about the bundle's hoisted variables on every load.
QLoggingCategory::CategoryFilter previousFilter = nullptr;
// Critical messages of the compiler category still get through. Other categories are passed on to
// the filter installed before this one.
void quietCompiler(QLoggingCategory* category) {
  if (qstrcmp(category->categoryName(), "qt.qml.compiler") == 0) {
    category->setEnabled(QtWarningMsg, false);
    category->setEnabled(QtInfoMsg, false);
    category->setEnabled(QtDebugMsg, false);
  } else if (previousFilter) {
    previousFilter(category);
  }
}

}  // namespace

// Lives on the worker thread; owns the JavaScript engine.
class FormulaWorker : public QObject {
 public:
  bool load() {
    // Loading is tried once. After a failure the engine exists but the function is not callable,
    // so later calls return false and loadError_ keeps the reason.
    if (engine_) return texToSvg_.isCallable();
    static std::once_flag quiet;
    std::call_once(quiet, [] { previousFilter = QLoggingCategory::installFilter(quietCompiler); });
    // Created here and not in a constructor, because a QJSEngine belongs to the thread that
    // creates it, and load() runs on the worker's.
    engine_ = std::make_unique<QJSEngine>();
    engineForWatch_.store(engine_.get());
    initMathJaxResource();
    QFile file(QStringLiteral(":/hz/mathjax/hz_mathjax.js"));
    if (!file.open(QIODevice::ReadOnly)) {
      loadError_ = QStringLiteral("the MathJax bundle is missing");
      return false;
    }
    const QJSValue result = engine_->evaluate(QString::fromUtf8(file.readAll()), QStringLiteral("hz_mathjax.js"));
    if (result.isError()) {
      loadError_ = QStringLiteral("the MathJax bundle failed to load: ") + result.toString();
      return false;
    }
    // Reading a property of an undefined value gives undefined again, so a missing HzMathJax
    // object also ends in the callable check below.
    texToSvg_ = engine_->globalObject().property(QStringLiteral("HzMathJax")).property(QStringLiteral("texToSvg"));
    if (!texToSvg_.isCallable()) loadError_ = QStringLiteral("the MathJax bundle has no texToSvg");
    return texToSvg_.isCallable();
  }

  FormulaSvg typeset(const QString& tex, bool display) {
    if (tex.size() > FormulaRenderer::kLongestTex) return formulaFromError(QStringLiteral("公式过长，无法排版"));
    if (!load()) return formulaFromError(loadError_);
    // Clears an interrupt that came in just as the previous formula ended; left set, it would
    // abort this one at once.
    engine_->setInterrupted(false);
    // Non-zero only while the call runs. Loading the bundle therefore does not count against the
    // budget, and an idle engine is not interrupted.
    startedMs_.store(QDateTime::currentMSecsSinceEpoch());
    const QJSValue result = texToSvg_.call({QJSValue(tex), QJSValue(display)});
    startedMs_.store(0);
    // Tested before isError, since an interrupted call also returns an error and would be reported
    // as a script failure. The flag has to be reset, or the engine would refuse all further work.
    if (engine_->isInterrupted()) {
      engine_->setInterrupted(false);
      return formulaFromError(QStringLiteral("公式过于复杂，排版超时"));
    }
    if (result.isError()) return formulaFromError(result.property(QStringLiteral("message")).toString());
    const QJSValue error = result.property(QStringLiteral("error"));
    if (!error.isUndefined()) return formulaFromError(error.toString());
    return formulaFromSvg(result.property(QStringLiteral("svg")).toString());
  }

  // From any thread: stops a typesetting that has run longer than `budgetMs`.
  void interruptIfOver(qint64 budgetMs) {
    const qint64 started = startedMs_.load();
    if (started == 0 || QDateTime::currentMSecsSinceEpoch() - started <= budgetMs) return;
    if (QJSEngine* e = engineForWatch_.load()) e->setInterrupted(true);
  }

 private:
  std::atomic<qint64> startedMs_{0};
  std::atomic<QJSEngine*> engineForWatch_{nullptr};
  std::unique_ptr<QJSEngine> engine_;
  QJSValue texToSvg_;
  QString loadError_;
};

FormulaRenderer::FormulaRenderer(QObject* parent) : QObject(parent) {
  // One formula that never ends would hold every other one of the window behind it.
  watch_.setInterval(250);
  connect(&watch_, &QTimer::timeout, this, [this] {
    if (worker_) worker_->interruptIfOver(kTypesetBudgetMs);
    QMutexLocker lock(&mutex_);
    // Nothing left to watch; typeset() starts the timer again with the next request.
    if (pending_.isEmpty()) watch_.stop();
  });
}

FormulaRenderer::~FormulaRenderer() {
  watch_.stop();
  if (!worker_) return;
  // Stopped in the destructor's body, while the mutex and the caches still exist, because queued
  // jobs reach them through `this`.
  thread_.stop();
}

void FormulaRenderer::ensureWorker() {
  // worker_ is read without the mutex, so this belongs on the renderer's own thread. Queued jobs
  // capture the pointer instead of reading the member.
  if (worker_) return;
  worker_ = new FormulaWorker;
  thread_.adopt(worker_);
}

void FormulaRenderer::warmUp() {
  ensureWorker();
  QMetaObject::invokeMethod(
      worker_,
      [w = worker_] {
        // A failed load is not reported here; the next typeset() returns its reason as the
        // formula's error.
        if (!w->load()) return;
        // A few typical formulas let the engine compile MathJax's hot paths before the first
        // one the user sees.
        for (const char* tex : {"\\frac{a}{b}+\\sqrt{x^2}", "\\sum_{i=1}^{n} x_i", "\\begin{pmatrix}1&2\\\\3&4\\end{pmatrix}"})
          w->typeset(QString::fromLatin1(tex), true);
      },
      Qt::QueuedConnection);
}

bool FormulaRenderer::waitUntilWarm() {
  warmUp();
  bool loaded = false;
  // Queued behind the warm-up job, so it returns after the sample formulas are done. Blocking
  // keeps `loaded` alive for the job, and would deadlock if called from the worker thread.
  QMetaObject::invokeMethod(worker_, [w = worker_, &loaded] { loaded = w->load(); }, Qt::BlockingQueuedConnection);
  return loaded;
}

QFuture<FormulaSvg> FormulaRenderer::typeset(const QString& tex, bool display) {
  const Key key{tex, display};
  {
    // Both lookups share one lock. The worker moves a key from pending_ to svgs_ under the same
    // mutex, so a formula finishing right now is found in one of the two.
    QMutexLocker lock(&mutex_);
    if (const FormulaSvg* done = svgs_.object(key)) return QtFuture::makeReadyFuture(*done);
    if (const auto it = pending_.constFind(key); it != pending_.constEnd()) return *it;
  }
  ensureWorker();
  auto promise = std::make_shared<QPromise<FormulaSvg>>();
  QFuture<FormulaSvg> future = promise->future();
  promise->start();
  {
    QMutexLocker lock(&mutex_);
    // Entered before the job is queued. Otherwise a quick worker could remove the key first, and
    // the late entry would stay for good.
    pending_.insert(key, future);
  }
  // Starting a running timer would reset its interval, and a steady flow of requests could keep
  // putting off the check.
  if (!watch_.isActive()) watch_.start();
  QMetaObject::invokeMethod(
      worker_,
      [this, w = worker_, key, promise] {
        const FormulaSvg result = w->typeset(key.tex, key.display);
        {
          QMutexLocker lock(&mutex_);
          // A cost of 1 makes the cache limit a count of formulas. Errors are stored too, so a
          // faulty formula is not typeset again at every paint.
          svgs_.insert(key, new FormulaSvg(result), 1);
          pending_.remove(key);
        }
        promise->addResult(result);
        // Finished outside the lock, since a continuation may run right here and call back into
        // the renderer. The result is already cached by then.
        promise->finish();
        QMetaObject::invokeMethod(this, [this, key, result] { deliver(key, result); }, Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
  return future;
}

void FormulaRenderer::deliver(const Key& key, const FormulaSvg&) { Q_EMIT formulaReady(key.tex, key.display); }

std::optional<FormulaSvg> FormulaRenderer::cachedSvg(const QString& tex, bool display) const {
  // Returns a copy, because the cache may drop its own object once the lock is released. This
  // lookup does not start any typesetting.
  QMutexLocker lock(&mutex_);
  if (const FormulaSvg* done = svgs_.object(Key{tex, display})) return *done;
  return std::nullopt;
}

QString FormulaRenderer::errorFor(const QString& tex, bool display) const {
  const auto svg = cachedSvg(tex, display);
  // Empty for a good formula and also for one that is not finished yet.
  return svg ? svg->error : QString();
}

std::optional<FormulaImage> FormulaRenderer::image(const QString& tex, bool display, const QColor& color,
                                                   qreal fontPx, qreal dpr) {
  // Sizes are keyed in steps of 1/64, so tiny rounding differences share an image: 16 and 16.005
  // both give 1024.
  const ImageKey key{{tex, display}, color.rgba(), qRound64(fontPx * 64), qRound64(dpr * 64)};
  {
    QMutexLocker lock(&mutex_);
    if (const FormulaImage* img = images_.object(key)) return *img;
  }
  const auto svg = cachedSvg(tex, display);
  if (!svg) {
    typeset(tex, display);
    // Nothing means not ready yet; the caller can ask again on formulaReady. A formula that failed
    // returns an empty image below instead, so nobody waits for it.
    return std::nullopt;
  }
  if (!svg->ok()) return FormulaImage{};
  FormulaImage img = rasterizeFormula(*svg, color, fontPx, dpr);
  // Cost in KiB, at least 1 so that small images count as well: 80000 bytes cost 78.
  const int costKiB = qMax<qsizetype>(1, img.image.sizeInBytes() / 1024);
  QMutexLocker lock(&mutex_);
  // The cache gets its own copy, as it may delete an entry at once when the cost exceeds its
  // limit.
  images_.insert(key, new FormulaImage(img), costKiB);
  return img;
}

}  // namespace hz::richtext

#include "moc_formula_renderer.cpp"
