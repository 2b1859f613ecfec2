// The table-operation icons: each points where its operation acts, only removals carry the
// red cross, and nothing reaches further than the icon's stated margin outside its box.
#include "richtext/ui/table_op_icon_painter.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace hz::richtext {
namespace {

enum class Side { Above, Below, Left, Right, Corner };

struct IconCase {
  const char* name;
  TableOpType op;
  Side reaches;  // where the arrow, band or cross leaves the box
  bool red;
};

const QRect kBox(24, 26, 22, 18);
constexpr int kMargin = 8;  // 7 units and half a stroke

QImage painted(TableOpType op) {
  QImage image(kBox.adjusted(-24, -26, 24, 26).size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  TableOpIconPainter(op, QColor(0, 0, 200), QColor(230, 230, 230)).paint(p, QRectF(kBox));
  return image;
}

bool isRed(QColor c) { return c.alpha() > 120 && c.red() > 180 && c.green() < 90 && c.blue() < 90; }

// Drawn pixels inside the area, and among them red ones.
std::pair<int, int> inked(const QImage& image, const QRect& area) {
  int any = 0, red = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.alpha() < 60) continue;
      ++any;
      red += isRed(c);
    }
  return {any, red};
}

QRect outside(Side side) {
  switch (side) {
    case Side::Above: return QRect(kBox.left(), kBox.top() - kMargin, kBox.width(), kMargin - 1);
    case Side::Below: return QRect(kBox.left(), kBox.bottom() + 2, kBox.width(), kMargin - 1);
    case Side::Left: return QRect(kBox.left() - kMargin, kBox.top(), kMargin - 1, kBox.height());
    case Side::Right: return QRect(kBox.right() + 2, kBox.top(), kMargin - 1, kBox.height());
    case Side::Corner: return QRect(kBox.right() + 2, kBox.bottom() + 2, kMargin - 1, kMargin - 1);
  }
  return {};
}

TEST(TableOpIcons, EachPointsWhereItActsAndOnlyRemovalsAreRed) {
  const IconCase cases[] = {
      {"row above", TableOpType::rowAbove, Side::Above, false},
      {"row below", TableOpType::rowBelow, Side::Below, false},
      {"column left", TableOpType::colLeft, Side::Left, false},
      {"column right", TableOpType::colRight, Side::Right, false},
      {"delete row", TableOpType::deleteRow, Side::Right, true},
      {"delete column", TableOpType::deleteCol, Side::Below, true},
      {"delete table", TableOpType::deleteTable, Side::Corner, true},
  };
  const Side sides[] = {Side::Above, Side::Below, Side::Left, Side::Right};
  for (const IconCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage image = painted(c.op);
    EXPECT_GT(inked(image, kBox).first, 40) << "the 3 × 3 table is drawn";
    EXPECT_GT(inked(image, outside(c.reaches)).first, 3) << "reaches out on its side";
    for (Side side : sides) {
      if (side == c.reaches || (c.reaches == Side::Corner && (side == Side::Right || side == Side::Below))) continue;
      EXPECT_EQ(inked(image, outside(side)).first, 0) << "and on no other side " << int(side);
    }
    const int red = inked(image, image.rect()).second;
    if (c.red) {
      EXPECT_GT(red, 4);
    } else {
      EXPECT_EQ(red, 0);
    }
    // Nothing beyond the margin the box must leave free.
    const QRect allowed = kBox.adjusted(-kMargin, -kMargin, kMargin, kMargin);
    EXPECT_EQ(inked(image, image.rect()).first, inked(image, allowed).first);
  }
}

}  // namespace
}  // namespace hz::richtext
