#pragma once

// The PNG and PDF pictures of a map: a left-to-right tree of rounded boxes joined by curved
// connectors, with a small layout of its own (not the editor's canvas). Only the root's tree
// is drawn, collapsed branches as expanded ones. Needs a running QGuiApplication (fonts).
#include "mindmap/core/ravel_node.h"

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QRgb>
#include <QSizeF>

#include <vector>

namespace hz::mindmap {

struct MapPictureBox {
  QRectF rect;  // logical pixels
  QRgb fill;
  QRgb textColor;
  bool isRoot;
};

struct MapPictureLayout {
  QSizeF size;         // the whole picture, logical pixels
  double scale = 2;    // device pixels per logical pixel: 2, or less where the size cap applies
  QSize pixelSize;     // the PNG's size
  std::vector<MapPictureBox> boxes;  // in drawing order (children before their parent)
};

// Pictures above these are drawn smaller instead of failing for want of memory: no side
// beyond 16384 pixels (the largest picture many viewers open; the PDF page then stays within
// 8192 points) and no more than 16 million pixels (64 MB while drawing).
inline constexpr int kMaxPictureSide = 16384;
inline constexpr qint64 kMaxPicturePixels = 16'000'000;

MapPictureLayout layoutMapPicture(const RavelNode& root);
QImage renderMapPicture(const RavelNode& root, bool dark);
QByteArray generatePngBytes(bool dark, const RavelNode& root);
// One page of the light picture, one logical pixel per point; empty on failure.
QByteArray generatePdfBytes(const RavelNode& root);

// The fill of a node box: its own colour, else its palette entry (index 1 … 9), else the
// default fill of the root or of other nodes.
QRgb mapPictureFill(const RavelNode& node, bool isRoot, bool dark);
// Dark text on light fills (relative luminance at least 0.5), white on dark ones.
QRgb mapPictureTextColor(QRgb fill);

}  // namespace hz::mindmap
