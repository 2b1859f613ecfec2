#pragma once

#include "ink/core/drawing_stroke.h"

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace hz::platform {
class PreferenceStore;
}

namespace hz::ink {

// One entry of the stroke-width menus: a width in millimetres and its label.
struct WidthChoice {
  double mm;
  QString label;
};
// The highlighter, marker or pen table (the pen's for every other tool).
const std::vector<WidthChoice>& widthChoices(DrawingTool tool, bool isHighlighter);
// "0.35 毫米", "1 毫米", "2.5 毫米".
QString widthLabel(double mm);

// The ink half of the mind-map editor: the active tool with the colours and widths of the
// pen, marker and highlighter (kept in preferences), the stroke being drawn, the eraser
// gesture and the lasso. The finished strokes belong to the document; the owner keeps them
// here while the map is open and commits an undo step when asked to.
class InkController : public QObject {
  Q_OBJECT
 public:
  static inline const QString kPenColor = QStringLiteral("drawing_pen_color");
  static inline const QString kPenColorIsCustom = QStringLiteral("drawing_pen_color_is_custom");
  static inline const QString kPenWidth = QStringLiteral("drawing_pen_width");
  static inline const QString kMarkerColor = QStringLiteral("drawing_marker_color");
  static inline const QString kMarkerWidth = QStringLiteral("drawing_marker_width");
  static inline const QString kHighlighterColor = QStringLiteral("drawing_highlighter_color");
  static inline const QString kHighlighterWidth = QStringLiteral("drawing_highlighter_width");

  explicit InkController(platform::PreferenceStore* prefs = nullptr, QObject* parent = nullptr);

  DrawingTool tool() const { return tool_; }
  Argb currentColor() const { return currentColor_; }
  double currentWidthMm() const { return currentWidthMm_; }
  Argb penColor() const { return penColor_; }
  bool penColorIsCustom() const { return penColorIsCustom_; }
  double penWidthMm() const { return penWidthMm_; }
  Argb markerColor() const { return markerColor_; }
  double markerWidthMm() const { return markerWidthMm_; }
  Argb highlighterColor() const { return highlighterColor_; }
  double highlighterWidthMm() const { return highlighterWidthMm_; }
  double strokeWidthPx() const { return convertMmToPx(tool_, currentWidthMm_); }
  bool darkTheme() const { return dark_; }

  // The theme's default pen colour (white in a dark theme) replaces a pen colour that is
  // not custom, or that is pure black or white; an active pen takes it at once.
  void setDarkTheme(bool dark);
  // Makes a tool active; the pen first takes the theme-default rule. Colours and widths of
  // pen-like tools become the current ones.
  void selectTool(DrawingTool tool);
  // A colour (or width) chosen while no pen-like tool is active selects the pen; the choice
  // is kept for the active tool and stored.
  void updateColor(Argb color);
  void updateWidth(double mm);
  // Reads the stored colours and widths; a stored value of another type stops the reading
  // with a log line.
  void loadSettings();

  // The document's strokes.
  StrokeList& strokes() { return strokes_; }
  const StrokeList& strokes() const { return strokes_; }
  const std::optional<DrawingStroke>& currentStroke() const { return current_; }
  const std::vector<QPointF>& lassoPoints() const { return lasso_; }

  enum class Device { mouse, stylus, invertedStylus, touch, trackpad, other };
  // Whether the ink layer takes a new pointer: never on a read-only map or while Space is
  // held; a stylus always (a stylus meeting no tool switches to the pen); a mouse only with
  // its primary button while a tool is active.
  bool admit(Device device, bool primaryButton, bool readOnly, bool spaceHeld);

  void pointerDown(QPointF scene, bool readOnly, bool spaceHeld, qint64 nowMicros);
  void pointerMove(QPointF scene, bool readOnly, bool spaceHeld);
  struct Up {
    bool commit = false;               // record one undo step
    std::optional<std::vector<QPointF>> lasso;  // a finished lasso to select by
  };
  Up pointerUp(bool readOnly);
  // The stroke in progress and the lasso are dropped. Strokes the eraser already removed
  // stay removed and get their own undo step: answers whether to record one.
  bool pointerCancel();

  // Removes the last stroke; false when there is none.
  bool undoLastStroke();
  // Removes every stroke and the one in progress.
  void clearAll();

 Q_SIGNALS:
  void inkChanged();    // strokes, the stroke in progress or the lasso changed
  void toolsChanged();  // tool, colours or widths changed

 private:
  void eraseAt(QPointF p);
  void penIfNotDrawing();
  void syncCurrent();
  Argb themePenDefault() const { return dark_ ? 0xFFFFFFFF : 0xFF000000; }
  void applyPenThemeRule();
  void store(const QString& key, double value);
  void storeColor(const QString& key, Argb value);

  platform::PreferenceStore* prefs_;
  bool dark_ = false;
  DrawingTool tool_ = DrawingTool::none;
  Argb currentColor_ = 0xFF000000;
  double currentWidthMm_ = 0.35;
  Argb penColor_ = 0xFF000000;
  double penWidthMm_ = 0.35;
  bool penColorIsCustom_ = false;
  Argb markerColor_ = 0xFF2563EB;
  double markerWidthMm_ = 1.0;
  Argb highlighterColor_ = 0xFFFACC15;
  double highlighterWidthMm_ = 2.0;
  StrokeList strokes_;
  std::optional<DrawingStroke> current_;
  bool eraserDidErase_ = false;
  std::vector<QPointF> lasso_;
};

}  // namespace hz::ink
