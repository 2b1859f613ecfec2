#pragma once

#include "automation/canvas/canvas_painters.h"
#include "scene/core/viewport_math.h"

#include <QHash>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QWidget>

#include <cmath>

#include <array>
#include <optional>
#include <vector>

class QTimer;
class QVariantAnimation;

namespace hz::automation {
class AutomationGraph;
}

namespace hz::automation::canvas {

// The canvas area: the dot grid, the links and one painted card per block of the graph (no
// widget per card), panned and zoomed through the scene library's view transform. Pointer input
// goes to the topmost card under it, else to the canvas (a drag pans, a tap clears the
// selection and the pending link).
class AutomationCanvasView : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kMinScale = 0.5;
  static constexpr double kMaxScale = 2.0;
  static constexpr int kAnimationMs = 1500;

  explicit AutomationCanvasView(AutomationGraph& graph, QWidget* parent = nullptr);

  double scale() const { return view_.s; }
  QPointF offset() const { return {view_.tx, view_.ty}; }
  const scene::ViewTransform& transform() const { return view_; }
  void setView(double scale, QPointF offset);
  void zoomBy(double step);  // about the canvas origin
  // A pinch or pan: the canvas point under `startFocal` follows `focal`.
  void beginGesture(QPointF focal);
  void updateGesture(double cumulativeScale, QPointF focal);
  // While a zoom runs, cards are drawn from sprites kept at zoom levels (2^(k/4)) and scaled
  // between them; when it ends they are drawn sharp at the final zoom again.
  void endGesture();
  bool isZooming() const { return zooming_; }
  // How many card sprites have been painted so far (tests and benchmarks).
  quint64 cardsRendered() const { return cardsRendered_; }

  QPointF toCanvas(QPointF screen) const { return view_.unmap(screen); }
  QPointF toScreen(QPointF canvas) const { return view_.map(canvas); }
  // The topmost block at a screen point.
  std::optional<QString> nodeAt(QPointF screen, CardPart* part = nullptr) const;

  // A test run is shown: the links' dots move only meanwhile.
  void setRun(bool running, std::optional<QString> runningNodeId, QSet<QString> completed);
  bool isAnimating() const;
  double phase() const { return phase_; }
  void setPhase(double phase);  // benchmarks and tests drive frames themselves
  bool dark() const;
  // Paints one frame into `target` (benchmarks).
  void renderFrame(QPainter& p);

 Q_SIGNALS:
  void configureRequested(const QString& id);
  void addNextRequested(const QString& id);
  void deleteRequested(const QString& id);
  void tapped(const QString& id);
  void emptyTapped();
  void dragged(const QString& id, QPointF delta);
  void dragEnded();
  void viewChanged();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  bool event(QEvent* e) override;

 private:
  AutomationGraph& graph_;
  scene::ViewTransform view_{1.0, 40, 60};
  // Where a pinch or a pan began: the transform and the point under the fingers.
  scene::ViewTransform gestureStart_;
  QPointF gestureStartFocal_;
  double pinch_ = 1.0;

  bool running_ = false;
  std::optional<QString> runningNodeId_;
  QSet<QString> completed_;
  double phase_ = 0;
  QVariantAnimation* anim_ = nullptr;
  DotGrid grid_;

  // Frames are drawn from caches: each card as a sprite at the current zoom, the links as one
  // layer, the moving dots from one sprite along curves measured once per graph change.
  struct CardSprite {
    QString key;
    QPixmap pix;
  };
  // The cards' sprites at one zoom; `missing` holds the nodes (indexes into the graph's list)
  // still to paint for the graph's revision and run marks it was checked against.
  struct SpriteSet {
    QHash<QString, CardSprite> sprites;
    double scale = -1;
    bool dark = false;
    qreal dpr = 0;
    quint64 revision = ~quint64(0);
    quint64 look = ~quint64(0);
    std::vector<int> missing;
    bool current(quint64 rev, quint64 lk, bool d, qreal r) const {
      return revision == rev && look == lk && dark == d && dpr == r;
    }
  };
  // Zoom levels at quarter powers of two: a sprite is at most 1.19 times the size drawn.
  static constexpr int kLowestLevel = -4;  // 2^(-4/4) = kMinScale
  static constexpr int kLevels = 9;        // up to 2^(4/4) = kMaxScale
  static double levelScale(int level) { return std::pow(2.0, level / 4.0); }
  // Paints the set's missing sprites that meet `within` (canvas coordinates; all when empty),
  // for at most `budgetMs` (no limit when negative, at least one card); true when none is left.
  bool fillSprites(SpriteSet& set, double scale, bool dark, qreal dpr, double budgetMs, const QRectF& within);
  void paintZoomingCards(QPainter& p, const QRectF& visible, bool dark, qreal dpr);
  struct LinkLayer {
    quint64 revision = ~quint64(0);
    quint64 look = ~quint64(0);
    double scale = -1;
    bool dark = false;
    qreal dpr = 0;
    QRectF canvasRect;
    QPixmap pix;
    bool tooLarge = false;
  };
  struct Curve {
    std::vector<QPointF> points;
    std::vector<double> lengths;  // cumulative, from 0
  };
  void refreshLinkLayer(bool dark, qreal dpr);
  void refreshCurves();
  void paintDots(QPainter& p, bool dark, qreal dpr);
  SpriteSet exact_;
  std::array<SpriteSet, kLevels> levels_;
  bool zooming_ = false;
  QTimer* settle_ = nullptr;  // ends a zoom by the wheel, which has no end event
  quint64 cardsRendered_ = 0;
  LinkLayer links_;
  std::vector<Curve> curves_;
  quint64 curvesRevision_ = ~quint64(0);
  QPixmap dotSprite_;
  double dotScale_ = -1;
  qreal dotDpr_ = 0;
  quint64 look_ = 0;  // grows with every change of the run marks

  // The pointer: what it pressed and whether it moved far enough to drag.
  enum class Press { none, card, port, close, configure, canvas };
  Press press_ = Press::none;
  QString pressedId_;
  QPointF pressAt_, lastAt_;
  bool dragging_ = false;
};

}  // namespace hz::automation::canvas
