#pragma once

#include "base/object_thread.h"
#include "richtext/core/formula_svg.h"

#include <QCache>
#include <QFuture>
#include <QHash>
#include <QMutex>
#include <QTimer>
#include <QObject>

#include <optional>

namespace hz::richtext {

class FormulaWorker;

// Typesets TeX with MathJax inside a JavaScript engine on a worker thread of its own. SVGs
// are cached per (tex, display mode), images per colour and size as well. Nothing is loaded
// before warmUp() or the first request.
class FormulaRenderer : public QObject {
  Q_OBJECT
 public:
  // Longest TeX typeset, and how long one formula may take before it is given up.
  static constexpr qsizetype kLongestTex = 4000;
  static constexpr qint64 kTypesetBudgetMs = 3000;

  explicit FormulaRenderer(QObject* parent = nullptr);
  ~FormulaRenderer() override;

  // Starts the worker, loads MathJax there (about a third of a second) and typesets a few
  // formulas so the engine compiles its hot paths; returns at once.
  void warmUp();
  // warmUp() and waits until it is done; true when MathJax loaded.
  bool waitUntilWarm();

  QFuture<FormulaSvg> typeset(const QString& tex, bool display);
  std::optional<FormulaSvg> cachedSvg(const QString& tex, bool display) const;

  // The formula drawn in `color` with one em = fontPx logical pixels. Until its SVG is ready
  // the answer is nullopt, the SVG is requested and formulaReady() follows. A formula that
  // does not parse gives an image-less answer whose error() tells why: see errorFor().
  std::optional<FormulaImage> image(const QString& tex, bool display, const QColor& color, qreal fontPx,
                                    qreal dpr = 1.0);
  // TeX's message when the formula is typeset and does not parse, else empty.
  QString errorFor(const QString& tex, bool display) const;

 Q_SIGNALS:
  // A requested formula is typeset (or failed); views showing it lay out again.
  void formulaReady(const QString& tex, bool display);

 private:
  struct Key {
    QString tex;
    bool display = false;
    friend bool operator==(const Key&, const Key&) = default;
    friend size_t qHash(const Key& k, size_t seed = 0) { return qHashMulti(seed, k.tex, k.display); }
  };
  struct ImageKey {
    Key formula;
    QRgb color = 0;
    qint64 size = 0;  // 1/64 px
    qint64 dpr = 0;   // 1/64
    friend bool operator==(const ImageKey&, const ImageKey&) = default;
    friend size_t qHash(const ImageKey& k, size_t seed = 0) {
      return qHashMulti(seed, k.formula, k.color, k.size, k.dpr);
    }
  };
  void ensureWorker();
  void deliver(const Key& key, const FormulaSvg& result);

  base::ObjectThread thread_{QStringLiteral("hz-formula")};
  FormulaWorker* worker_ = nullptr;
  QTimer watch_;
  mutable QMutex mutex_;
  QCache<Key, FormulaSvg> svgs_{2000};
  QHash<Key, QFuture<FormulaSvg>> pending_;
  QCache<ImageKey, FormulaImage> images_{32 * 1024};  // cost in KiB
};

}  // namespace hz::richtext
