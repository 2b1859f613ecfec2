#pragma once

// Shared pieces of the rich-text widget tests.
#include "kit/kit_test_host.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_route.h"
#include "support/widget_input.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QTest>

namespace hz::richtext::test {

using kit::test::Host;
using kit::test::Running;

// The content of the window's top dialog, as the type the test expects.
template <class T>
T* topDialog(QWidget* window) {
  auto* route = qobject_cast<kit::GlassDialogRoute*>(kit::GlassRoute::topRoute(window));
  if (!kit::test::routeOpen(route)) return nullptr;
  if (auto* direct = qobject_cast<T*>(route->content())) return direct;
  return route->content()->findChild<T*>();
}

using hz::test::typeText;

inline kit::GlassDialogRoute* topRoute(QWidget* window) {
  return qobject_cast<kit::GlassDialogRoute*>(kit::GlassRoute::topRoute(window));
}

// Pixels whose colour is near `color` (alpha ignored) and not transparent.
inline int pixelsNear(const QImage& image, QColor color, int tolerance = 48) {
  int n = 0;
  const QImage img = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor p = QColor::fromRgba(img.pixel(x, y));
      if (p.alpha() > 160 && qAbs(p.red() - color.red()) < tolerance && qAbs(p.green() - color.green()) < tolerance &&
          qAbs(p.blue() - color.blue()) < tolerance)
        ++n;
    }
  return n;
}

}  // namespace hz::richtext::test
