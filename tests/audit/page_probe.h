#pragma once

// What a window paints, taken apart: every text it draws (its words, colour, place, size and
// the widget that drew it) and the picture of everything else, so that each text is measured
// against the fill actually painted beneath it.
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <vector>

namespace hz::audit {

struct PaintedText {
  QPointer<QWidget> widget;  // the widget whose paint event drew it
  QString text;
  QColor color;        // the pen as drawn: its alpha scaled by the painter's opacity (the
                       // stop that stands out least, for a gradient pen)
  std::vector<QColor> stops;  // a gradient pen's colours
  QColor backdrop;     // what most of the box showed when the text was drawn
  bool covered = false;  // something painted later hides the box
  QRect rect;          // the text's box (ascent to descent) in window coordinates
  QRect shown;         // the part of the box inside the painter's clip
  double pixelSize = 0;
  int weight = 400;
  bool largeText() const { return pixelSize >= 24 || (pixelSize >= 18 && weight >= 600); }
};

struct Probe {
  QImage fill;  // the window as painted without its texts
  std::vector<PaintedText> texts;
};

// What most pixels of `r` show (colours near each other counted together).
QColor dominantColor(const QImage& image, const QRect& r);

// Renders `window` (and the overlays it holds) once with every text recorded and left out.
Probe probeWindow(QWidget* window);

}  // namespace hz::audit
