#pragma once

// Colours read back from what a widget painted: the colour a text sits on, its own colour and
// their WCAG contrast, so a test sees what the user sees and not what a widget was told.
#include <QColor>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace hz::test {

inline double channelLuminance(int v) {
  const double c = v / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
inline double luminance(QColor c) {
  return 0.2126 * channelLuminance(c.red()) + 0.7152 * channelLuminance(c.green()) + 0.0722 * channelLuminance(c.blue());
}
inline double contrast(QColor a, QColor b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour most pixels of `r` have: what the text sits on.
inline QColor background(const QImage& image, const QRect& r) {
  QHash<QRgb, int> count;
  const QRect in = r.intersected(image.rect());
  for (int y = in.top(); y <= in.bottom(); ++y)
    for (int x = in.left(); x <= in.right(); ++x) ++count[image.pixel(x, y) | 0xFF000000u];
  QRgb best = 0;
  int most = -1;
  for (auto it = count.cbegin(); it != count.cend(); ++it)
    if (it.value() > most) most = it.value(), best = it.key();
  return QColor::fromRgb(best);
}

// The pixel of `r` that stands out most from `bg`: the text's own colour where a stroke is
// fully covered.
inline QColor inkOf(const QImage& image, const QRect& r, const QColor& bg) {
  QColor best = bg;
  const QRect in = r.intersected(image.rect());
  for (int y = in.top(); y <= in.bottom(); ++y)
    for (int x = in.left(); x <= in.right(); ++x) {
      const QColor c = QColor::fromRgb(image.pixel(x, y));
      if (contrast(c, bg) > contrast(best, bg)) best = c;
    }
  return best;
}

// The contrast of the text painted in `r` against what it sits on.
inline double textContrast(const QImage& image, const QRect& r) {
  const QColor bg = background(image, r);
  return contrast(inkOf(image, r, bg), bg);
}

inline bool nearColor(const QColor& a, QRgb b, int tolerance = 3) {
  const QColor c = QColor::fromRgb(b);
  return std::abs(a.red() - c.red()) <= tolerance && std::abs(a.green() - c.green()) <= tolerance &&
         std::abs(a.blue() - c.blue()) <= tolerance;
}

// `r` of `w` in the coordinates of its window (what `window()->grab()` shows).
inline QRect inWindow(const QWidget* w, const QRect& r) { return QRect(w->mapTo(w->window(), r.topLeft()), r.size()); }

}  // namespace hz::test
