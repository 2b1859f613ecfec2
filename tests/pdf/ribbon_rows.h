#pragma once

// The places of a PDF ribbon's visible buttons on its page, left to right, once the layouts
// that are due have run.
#include "kit/ui/ribbon_toolbar_button.h"
#include "pdf/view/pdf_ribbon_parts.h"

#include <QApplication>
#include <QRect>

#include <algorithm>
#include <vector>

namespace hz::pdf {

inline std::vector<QRect> ribbonButtonPlaces(const PdfRibbonFrame& ribbon, const QWidget& page) {
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  std::vector<QRect> out;
  for (kit::RibbonToolbarButton* b : ribbon.buttons())
    if (b->isVisible()) out.emplace_back(b->mapTo(&page, QPoint(0, 0)), b->size());
  std::sort(out.begin(), out.end(), [](const QRect& a, const QRect& b) { return a.x() < b.x(); });
  return out;
}

}  // namespace hz::pdf
