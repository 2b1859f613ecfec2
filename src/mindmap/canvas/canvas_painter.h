#pragma once

#include "ink/ui/ink_layer.h"
#include "mindmap/canvas/canvas_parts.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QPixmap>
#include <QPainterPath>
#include <QPolygonF>
#include <QRegion>
#include <QTimer>

#include <memory>
#include <unordered_map>
#include <vector>

namespace hz::base { class Lane; }

namespace hz::richtext {
class NodeTextLayout;
}

namespace hz::mindmap {

// Paints a canvas frame: background and grid, relationship lines, the cards and
// decorations that meet the viewport (found through the scene's index), the drop preview,
// the marquee and the ink. Text layouts and scaled pictures are cached per topic and style,
// within bounds.
class CanvasPainter {
 public:
  static constexpr int kTextCacheLimit = 3000;

  // How long after a zoom gesture's last step its sharp frame follows.
  static constexpr int kZoomSettleMs = 150;

  // `bands`: the lane a whole frame's page is shared out over; one painter does it all without.
  explicit CanvasPainter(CanvasPaintSource& canvas, base::Lane* bands = nullptr);
  ~CanvasPainter();

  void paint(QPainter& p, const QRect& dirty);
  // The whole map for an export, in scene coordinates: the page colour over `area`, then the
  // relationship lines, cards, decorations (without the buttons) and ink, drawn straight to
  // `p` (vectors on a PDF). `pixelScale`: device pixels per scene unit of the target.
  void paintMap(QPainter& p, const QRectF& area, double pixelScale);
  void clearTextCache();
  // Scene areas to paint again in the next frame (what an edit moved or changed); the rest
  // of the last frame is kept. Returns the part of the widget they cover under `view`: all
  // the widget must repaint to show them.
  QRegion invalidateScene(const std::vector<QRectF>& areas, const scene::ViewTransform& view, const QRect& viewport);
  int textCacheSize() const { return static_cast<int>(texts_.size()); }
  // Device pixels of the map painted afresh in the last frame (for tests and benchmarks).
  qint64 lastPaintedPixels() const { return lastPainted_; }
  // Finished ink strokes drawn into the ink layer in the last frame (for tests and
  // benchmarks): none when the layer was reused as it was.
  int lastInkStrokesDrawn() const { return inkLayer_.lastStrokesDrawn(); }
  // The bands the page of the last whole frame was painted in (for tests and benchmarks): 1
  // when one painter did it all.
  int lastPageBands() const { return lastPageBands_; }

 private:
  // How far a dash drawn as a line may reach past the part of a frame it meets, in scene
  // units: the longest dash and the widest pen, with their caps.
  static constexpr double kDashRoom = 24;

  // What one frame paints with.
  struct Frame {
    MapTheme theme;
    bool dark = false;
    Argb rootTheme = 0;
    scene::ViewTransform view;
    QRect viewport;
    QRectF scene;  // the scene rectangle being painted
    QRectF around;          // the scene area near the view that lines are cut for ahead
    bool cutAhead = false;  // the whole frame is painted: lines take their dashes cut ahead
    qreal dpr = 1;
    QColor page;  // the canvas background
  };
  // `c` as it shows over an opaque `under`, made opaque. What lies on the page (lines and
  // connectors, under the cards) is painted in these: the raster engine writes opaque
  // colours straight into the frame and blends translucent ones span by span, a cost that
  // dominates frames full of lines.
  static QColor opaqueOver(QColor c, QColor under);
  // The map under the overlays (background, grid, relationship lines, cards), painted into
  // `frame_` where `exposed` (device pixels) says.
  enum class Layers { page, items, all };  // the page, grid and lines; the cards and decorations
  void paintScene(QPainter& p, const Frame& f, const QRect& dirty, Layers layers);
  // A part of the frame (a strip a pan uncovered, the area of an edit, or all of it) that
  // dashes drawn as lines cross.
  void paintPart(QPainter& layer, const Frame& f, const QRect& device);
  bool linesMeet(const Frame& f, const QRect& device) const;
  // Whether a relationship line's dashes are drawn as separate lines (not too fine to show,
  // and wider than the thin-line stroker's pixel).
  bool dashesAsLines(const SceneRelation& r, const Frame& f) const;
  QRegion updateFrameLayer(const Frame& f);
  void placeFrame(QSize pixels, qreal dpr);
  void paintGrid(QPainter& p, const Frame& f) const;
  void paintRelations(QPainter& p, const Frame& f);
  // The lines of `f` made ready to draw (their dashes cut, those under opaque cards left
  // out), then drawn: apart, so that bands of a frame can draw them on several threads.
  void collectRelations(const Frame& f);
  // The strokes of the last collect; those that reach into `band` (scene rows) when given.
  void drawRelations(QPainter& p, const QRectF* band) const;
  // The page of a whole frame (background, grid, lines) painted in horizontal bands on
  // several threads, each with room for the dashes that cross its edges, or by one painter
  // when it has too few dashes for that to pay; false when it painted nothing (no map, or
  // too few threads or rows), and the caller paints the page.
  bool paintPageInBands(const Frame& f, const QRect& dirty);
  // The page within `dirty` with the lines collected for `scene`, all of them or those that
  // reach into `band` (scene rows).
  void drawPage(QPainter& page, const Frame& f, const Frame& scene, const QRect& dirty, const QRectF* band) const;
  // The frame `f` paints within `dirty` (logical pixels): the scene rectangle it meets.
  static Frame sceneFrame(const Frame& f, const QRect& dirty);
  void paintCard(QPainter& p, const Frame& f, const SceneCard& card);
  void paintCardContent(QPainter& p, const Frame& f, const SceneCard& card, const CardColors& colors,
                        const CardLook& look);
  void paintPicture(QPainter& p, const Frame& f, const SceneCard& card, const QRectF& frame, bool selected);
  void paintDecoration(QPainter& p, const Frame& f, const SceneCard& card, const Decoration& d);
  void paintSnapIndicator(QPainter& p, const Frame& f);
  // The annotation cards beside a card, and the card being dragged (annotation_painter.cpp).
  void paintAnnotations(QPainter& p, const Frame& f, const SceneCard& card);
  void paintCardDragIndicator(QPainter& p, const Frame& f);
  richtext::NodeTextLayout* annotationText(const QString& markup, const NodeFontSpec& font, QColor color,
                                           Qt::Alignment alignment, double width);
  void paintMarquee(QPainter& p, const Frame& f);
  void paintInk(QPainter& p, const Frame& f);
  // The stroke being drawn and the lasso.
  void paintInkOverlays(QPainter& p, const Frame& f);
  // A step of a zoom gesture: the last frame's layers, scaled, under the overlays.
  bool canScaleLastFrame(const Frame& f) const;
  void paintScaled(QPainter& p, const Frame& f, const QRect& dirty);
  static ink::InkLayer::Frame inkFrame(const Frame& f);
  richtext::NodeTextLayout* textLayout(const SceneCard& card, const QString& markup, const NodeFontSpec& font,
                                       QColor color, bool placeholder, double width);

  CanvasPaintSource& c_;
  struct TextEntry {
    std::shared_ptr<richtext::NodeTextLayout> layout;
    quint64 used = 0;
  };
  QHash<QString, TextEntry> texts_;
  QHash<QString, std::shared_ptr<richtext::NodeTextLayout>> annotationTexts_;
  quint64 useClock_ = 0;
  QCache<QString, QPixmap> pictures_{96 * 1024};  // cost in KiB
  // The finished strokes as last painted (without the stroke being drawn).
  ink::InkLayer inkLayer_;
  // The map as last painted (without the overlays). A frame after a pan scrolls it by the
  // pan and paints only the strips it uncovers; any other change paints it whole.
  struct FrameLayerKey {
    quint64 stamp = 0;
    double scale = 0;
    QSize size;
    qreal dpr = 0;
    friend bool operator==(const FrameLayerKey&, const FrameLayerKey&) = default;
  };
  // `frame_` is a view into `roomFrame_`, `frameRoom_` device pixels in from each edge.
  QImage roomFrame_;
  int frameRoom_ = 0;
  QImage frame_;
  QImage partLayer_;  // the page and lines under a part of the frame, with room around it
  std::vector<QRectF> pendingScene_;
  qint64 lastPainted_ = 0;
  FrameLayerKey frameKey_;
  scene::ViewTransform frameView_;
  // The frames painted: the last one's scale and time (the canvas clock), and whether its
  // scale was new. Two zoom steps in quick succession make a gesture.
  double lastScale_ = 0;
  qint64 lastFrameAt_ = 0;
  bool lastWasZoom_ = false;
  QTimer settle_;
  // The on-screen dashes of each relationship line (by connection index), cut once for an
  // area around the view and drawn as separate lines while the line, its look and the view
  // stay within what they were cut for. Entries unused for a few frames are let go.
  struct RelationDashes {
    QPolygonF polyline;
    double from = 0, to = 0, dash = 0, gap = 0;
    bool whole = false;  // dashes too fine to show: the stretch is cut unbroken
    QRectF window;       // the scene area the dashes were cut for
    std::vector<QLineF> segments;
    quint64 used = 0;
  };
  const std::vector<QLineF>& relationDashes(int connection, const RelationGeometry& g, bool whole,
                                            const QRectF& window, const QRectF& around);
  std::unordered_map<int, RelationDashes> relationDashes_;
  // What one relationship line draws in a frame.
  struct RelationStroke {
    QPen pen;
    bool lines = false;            // `segments` drawn as lines of their own
    double reach = 0;              // how far a dash's cap reaches past its ends
    std::vector<QLineF> segments;  // scene units
    QPainterPath path;             // otherwise the line, dashed, as one path
    QPainterPath arrows;
    QColor arrowColor;
    bool handles = false;  // a selected curve shows its control points
    QColor base;
    QPointF p, q, c1, c2;
  };
  std::vector<RelationStroke> strokes_;  // kept with their buffers between frames
  size_t strokeCount_ = 0;
  size_t dashCount_ = 0;
  // The bands of a whole frame's page, each with room above and below, and the lane whose
  // workers paint all but the first.
  std::vector<QImage> bands_;
  base::Lane* bandLane_;
  int lastPageBands_ = 1;
  // Where opaque cards hide the page in the part being painted: the parts of their boxes
  // that every pixel of which they fill whole, bucketed by a coarse grid of the scene.
  // A dash under one of them would be painted over in full.
  struct CardCover {
    QRectF scene;
    double cell = 0;
    int columns = 0, rows = 0;
    std::vector<QRectF> rects;
    std::vector<int> start;  // per cell, where its rects begin in `inCell`
    std::vector<int> inCell;
    bool hides(const QRectF& box) const;
  };
  void collectCardCover(const Frame& f);
  CardCover cover_;
  std::vector<int> coverItems_;
  quint64 frameClock_ = 0;
};

}  // namespace hz::mindmap
