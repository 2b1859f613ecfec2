#pragma once

#include "ink/ui/ink_menus.h"
#include "pdf/core/pdf_annotation_models.h"
#include "pdf/core/pdf_ink_geometry.h"

#include <QObject>
#include <QPointF>

#include <memory>
#include <optional>

class QWidget;

namespace hz::pdf {

class PdfReaderDocument;
class PdfReaderView;
struct PdfPagePlacement;

// The reader's tool: browsing, or one of the four that draw on the pages.
enum class PdfTool { pan, pen, highlighter, eraser, mask };

// The tool settings of an open reader; every reader starts from these.
struct PdfToolSettings {
  PdfTool tool = PdfTool::pan;
  double penWidthMm = 0.5;
  double highlighterWidthMm = 3.0;
  Argb color = 0xFF000000;
  Argb maskColor = 0xFFFFFFFF;
  ink::EraserType eraserType = ink::EraserType::stroke;
  ink::EraserSize eraserSize = ink::EraserSize::medium;
};

// Turns pointer input on the reader's view into annotations: pen and highlighter strokes,
// erasing and mask rectangles in page points through the locator, one undo step per
// gesture that changed something; a tap on a mask reveals or covers it. While browsing the
// view keeps its own input. Mouse and tablet draw alike; a tablet gives pressure and tilt.
class PdfReaderTools : public QObject {
  Q_OBJECT
 public:
  static constexpr double kPixelsPerMm = 3.78;

  PdfReaderTools(PdfReaderDocument& doc, PdfReaderView& view, QWidget* toastContext);
  ~PdfReaderTools() override;

  const PdfToolSettings& settings() const { return s_; }
  void setTool(PdfTool tool);
  void setPenWidthMm(double mm);
  void setHighlighterWidthMm(double mm);
  void setColor(Argb color);
  void setMaskColor(Argb color);
  void setEraserType(ink::EraserType type);
  void setEraserSize(ink::EraserSize size);

  struct Pointer {
    QPointF pos;  // view coordinates
    bool mouse = true;
    double pressure = 1.0;
    double tilt = 0.0;  // radians
  };
  void pointerDown(const Pointer& e);
  void pointerMove(const Pointer& e);
  void pointerUp(const Pointer& e);
  void pointerCancel();
  bool gestureActive() const { return active_ || maskPage_ || eraserAt_; }
  const LiveInk& live() const { return live_; }

  // Overlay pixels per page point at zoom 1 on that page.
  double unitScaleOf(const PdfPagePlacement& placement) const;
  double eraserRadius() const;

 Q_SIGNALS:
  void settingsChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void eraseAt(int pageNumber, QPointF pagePoint, double scale);
  void updateLive();
  std::optional<QString> maskUnder(QPointF view) const;
  void tapMask(const QString& id);

  PdfReaderDocument& doc_;
  PdfReaderView& view_;
  QWidget* toastContext_;
  PdfToolSettings s_;
  std::shared_ptr<PdfDrawingStroke> active_;
  std::optional<int> maskPage_;
  QPointF maskStart_;
  QRectF maskRect_;
  std::optional<QPointF> eraserAt_;
  bool erasedInGesture_ = false;
  // A press that may end as a tap on a mask.
  std::optional<QString> tapMask_;
  QPointF pressPos_;
  bool moved_ = false;
  LiveInk live_;
};

}  // namespace hz::pdf
