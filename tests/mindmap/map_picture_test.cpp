/*
 * Checks the picture of a map in three steps: the computed layout of boxes, the colours chosen for
 * them, and the PNG and PDF bytes drawn from it. The expected numbers follow from a few measures:
 * rows 36 high with 16 between them, 224 of width a level (a box of up to 180 and a gap of 44),
 * and 160 by 120 around the whole. Boxes are listed children first, so the root is the last one.
 */
#include "mindmap/core/map_picture.h"

#include <QBuffer>
#include <QImage>
#include <QPdfDocument>

#include <gtest/gtest.h>

using namespace hz::mindmap;

namespace {

RavelNode node(const QString& id, const QString& text = QStringLiteral("x")) { return RavelNode(id, text); }

TEST(MapPicture, ALoneRootIsOneBoxOnA384By156Picture) {
  const MapPictureLayout l = layoutMapPicture(node(QStringLiteral("r"), QStringLiteral("Heart")));
  // One level and one row: 224 + 160 = 384 wide, 36 + 120 = 156 high, drawn at two pixels a unit.
  // The box starts 40 from the top, so its centre is at 40 + 18 = 58.
  EXPECT_EQ(l.size, QSizeF(384, 156));
  EXPECT_EQ(l.pixelSize, QSize(768, 312));
  ASSERT_EQ(l.boxes.size(), 1u);
  EXPECT_EQ(l.boxes[0].rect.center().y(), 58);
  EXPECT_EQ(l.boxes[0].rect.height(), 36);
  EXPECT_EQ(l.boxes[0].rect.x(), 40);
  EXPECT_EQ(l.boxes[0].fill, 0xFF3B82F6u);
  EXPECT_EQ(l.boxes[0].textColor, 0xFFFFFFFFu);

  const QImage png = QImage::fromData(generatePngBytes(false, node(QStringLiteral("r"))), "PNG");
  EXPECT_EQ(png.size(), QSize(768, 312));
  // The point (4, 4) lies outside the box, which starts at 40, so it shows the background alone.
  EXPECT_EQ(png.pixel(4, 4), 0xFFFFFFFFu);
  EXPECT_EQ(QImage::fromData(generatePngBytes(true, node(QStringLiteral("r"))), "PNG").pixel(4, 4), 0xFF0F172Au);
}

TEST(MapPicture, ChildrenStackBelowEachOtherWithSubtreeHeights) {
  RavelNode root = node(QStringLiteral("r"));
  root.children = {node(QStringLiteral("a")), node(QStringLiteral("b"))};
  MapPictureLayout l = layoutMapPicture(root);
  // Two levels and two rows: 2 * 224 + 160 = 608 and 36 + 16 + 36 + 120 = 208.
  EXPECT_EQ(l.size, QSizeF(608, 208));
  ASSERT_EQ(l.boxes.size(), 3u);
  // Children are drawn before their parent.
  EXPECT_EQ(l.boxes[0].rect.center().y(), 58);
  EXPECT_EQ(l.boxes[1].rect.center().y(), 110);
  EXPECT_EQ(l.boxes[2].rect.center().y(), 84);
  EXPECT_EQ(l.boxes[0].rect.left(), l.boxes[2].rect.right() + 44);

  // A nested subtree is as tall as its children: a(a1, a2) takes 88, b 36.
  root.children[0].children = {node(QStringLiteral("a1")), node(QStringLiteral("a2"))};
  l = layoutMapPicture(root);
  EXPECT_EQ(l.size.height(), 88 + 16 + 36 + 120);
  EXPECT_EQ(l.size.width(), 3 * 224 + 160);
  // The root is centred on the full height of its subtree, 40 + 70 = 110, not between its
  // children's centres, which are at 84 and 162 and would give 123.
  EXPECT_EQ(l.boxes.back().rect.center().y(), 40 + 140 / 2.0);
}

TEST(MapPicture, FillsTextColoursAndBoxWidths) {
  // Indexes outside the palette fall back to the plain fill of the light or dark picture.
  for (int index : {0, 10, -1}) {
    RavelNode n = node(QStringLiteral("n"));
    n.colorIndex = index;
    EXPECT_EQ(mapPictureFill(n, false, false), 0xFFF1F5F9u) << index;
    EXPECT_EQ(mapPictureFill(n, false, true), 0xFF1E293Bu) << index;
  }
  RavelNode n = node(QStringLiteral("n"));
  n.colorIndex = 3;
  EXPECT_EQ(mapPictureFill(n, false, false), 0xFFA67177u);
  // colorIndex is still 3, so this also shows that a custom colour wins over the palette.
  n.customColorValue = 0xFF112233u;
  EXPECT_EQ(mapPictureFill(n, true, false), 0xFF112233u);
  EXPECT_EQ(mapPictureTextColor(0xFFF1F5F9u), 0xDD000000u);
  EXPECT_EQ(mapPictureTextColor(0xFF3B82F6u), 0xFFFFFFFFu);

  RavelNode root = node(QStringLiteral("r"), QString(60, QLatin1Char('W')));
  root.children = {node(QStringLiteral("c"), QStringLiteral("一"))};
  const MapPictureLayout l = layoutMapPicture(root);
  // The long text is cut off at the widest box, and the single character below still gets the
  // narrowest, 70.
  EXPECT_EQ(l.boxes[1].rect.width(), 180);
  EXPECT_EQ(l.boxes[0].rect.width(), 70);
}

TEST(MapPicture, VeryLargeMapsAreDrawnSmallerInsteadOfFailing) {
  RavelNode wide = node(QStringLiteral("r"));
  for (int i = 0; i < 3000; ++i) wide.children.push_back(node(QString::number(i)));
  const MapPictureLayout l = layoutMapPicture(wide);
  // 3000 rows of 52, less the gap after the last, make 156104 units; at two pixels a unit that
  // would be 312208 pixels high.
  EXPECT_EQ(l.size.height(), 3000 * 52 - 16 + 120);
  EXPECT_LE(l.pixelSize.height(), kMaxPictureSide);
  // Widened before multiplying, so the product of the two sides can't overflow an int.
  EXPECT_LE(qint64(l.pixelSize.width()) * l.pixelSize.height(), kMaxPicturePixels);
  EXPECT_LT(l.scale, 0.2);
  EXPECT_FALSE(renderMapPicture(wide, false).isNull());

  // A chain far deeper than any real map: laid out without recursion.
  RavelNode deep = node(QStringLiteral("0"));
  RavelNode* at = &deep;
  for (int i = 1; i < 3000; ++i) {
    at->children.push_back(node(QString::number(i)));
    // The pointer stays valid because each children vector gets a single push, so none reallocates
    // after its element's address is taken.
    at = &at->children.back();
  }
  const MapPictureLayout d = layoutMapPicture(deep);
  EXPECT_EQ(d.boxes.size(), 3000u);
  EXPECT_LE(d.pixelSize.width(), kMaxPictureSide);
}

TEST(MapPicture, ThePdfIsOnePageOfThePictureInPoints) {
  const QByteArray bytes = generatePdfBytes(node(QStringLiteral("r"), QStringLiteral("Heart")));
  ASSERT_TRUE(bytes.startsWith("%PDF"));
  QBuffer buffer;
  // The document reads from this buffer, which is declared first and so outlives it.
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QPdfDocument pdf;
  pdf.load(&buffer);
  ASSERT_EQ(pdf.status(), QPdfDocument::Status::Ready);
  EXPECT_EQ(pdf.pageCount(), 1);
  // The page is measured in layout units, one to a point, not in the doubled pixels of the PNG.
  EXPECT_EQ(pdf.pagePointSize(0), QSizeF(384, 156));
  EXPECT_EQ(pdf.metaData(QPdfDocument::MetaDataField::Title).toString(), QStringLiteral("Heart"));
  // The page shows the picture: the root's blue box in the middle of its left part.
  const QImage page = pdf.render(0, QSize(384, 156));
  EXPECT_EQ(QColor(page.pixel(4, 4)).lightness(), 255);
  // Rendered at one pixel a point, so layout coordinates apply: the box begins at x 40 and spans y
  // 40 to 76. Its fill has blue 246 against red 59, while white or grey would show no difference.
  const QColor box(page.pixel(60, 58));
  EXPECT_GT(box.blue(), box.red() + 60);

  // With no text in the root, the title falls back to a fixed one.
  const QByteArray untitled = generatePdfBytes(node(QStringLiteral("r"), QString()));
  QBuffer b2;
  b2.setData(untitled);
  b2.open(QIODevice::ReadOnly);
  QPdfDocument pdf2;
  pdf2.load(&b2);
  EXPECT_EQ(pdf2.metaData(QPdfDocument::MetaDataField::Title).toString(), QStringLiteral("衡知册思维导图"));
}

}  // namespace
