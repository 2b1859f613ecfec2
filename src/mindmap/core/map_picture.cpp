/*
 * Turns the tree under one root into a picture, as pixels, PNG bytes or a one-page PDF. indexTree
 * flattens the tree and sums the subtree heights, buildLayout uses them to fix the picture's scale
 * and place boxes and connectors in logical pixels, and paint draws that result under a single
 * scale transform. The PNG and PDF functions both go through renderMapPicture, so the PDF page
 * holds an image rather than vector shapes. A Layout keeps pointers to the caller's nodes, so the
 * tree must stay unchanged while one is in use; MapPictureLayout holds plain values and may
 * outlive it.
 */
#include "mindmap/core/map_picture.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QImageWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QTextLayout>

#include <cmath>
#include <memory>

namespace hz::mindmap {

namespace {

constexpr double kMargin = 40;
// The widest box plus the step to its children, 180 + 44. buildLayout reserves this much per level
// without measuring any text, so a change to kMaxBox or kStep has to be carried over here.
constexpr double kColumn = 224;
constexpr double kBoxHeight = 36;
constexpr double kMinBox = 70;
constexpr double kMaxBox = 180;
constexpr double kTextWidth = 160;
constexpr double kStep = 44;
// Half of kStep, which puts both control points of a connector midway between the two boxes, so
// the curve leaves and arrives horizontally.
constexpr double kControl = 22;
constexpr double kGap = 16;

constexpr QRgb kPalette[10] = {0xFF4C758F, 0xFF6B8E80, 0xFFA89886, 0xFFA67177, 0xFFB97A57,
                               0xFF5B8A8A, 0xFF86768E, 0xFF526E61, 0xFF4D6277, 0xFF7E8489};

// ARGB values, some of them translucent. They must reach the painter through QColor::fromRgba,
// because the plain QColor(QRgb) constructor drops the alpha.
struct Colors {
  QRgb background, connector, border;
  int shadowAlpha;  // of black, 0 … 255
};

Colors colorsFor(bool dark) {
  if (dark) return {0xFF0F172A, 0x3DFFFFFF, 0x1FFFFFFF, 77};
  return {0xFFFFFFFF, 0xFF93C5FD, 0x1F000000, 15};
}

// Converts one sRGB channel, 0 … 255, to linear light, 0 … 1; a luminance sum is only meaningful
// on linear values.
double channel(int c) {
  const double v = c / 255.0;
  return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// Sizes are in pixels, not points, so the text keeps its proportion to the fixed box sizes
// whatever the screen's DPI; the painter's scale enlarges both together.
QFont boxFont(bool isRoot) {
  QFont f;
  f.setPixelSize(isRoot ? 14 : 12);
  f.setWeight(isRoot ? QFont::Bold : QFont::Medium);
  return f;
}

// One node's box with its laid-out text.
struct Placed {
  const RavelNode* node;
  QRectF rect;
  bool isRoot;
  std::unique_ptr<QTextLayout> text;
  QSizeF textSize;
};

struct Connector {
  QPointF from, to;
};

struct Layout {
  MapPictureLayout picture;
  std::vector<Placed> placed;  // children before their parent
  std::vector<Connector> connectors;
};

// Returns the wrapped lines, positioned from (0, 0), and stores their extent in *size, which must
// not be null. An empty text gets a fallback label, so no box is drawn blank.
std::unique_ptr<QTextLayout> layoutText(const QString& text, bool isRoot, QSizeF* size) {
  QString shown = text.isEmpty() ? QStringLiteral("节点") : text;
  // QTextLayout breaks lines at LineSeparator, not at '\n'. The pair "\r\n" is replaced first,
  // otherwise its '\r' would remain in the text.
  shown.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
  shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
  auto layout = std::make_unique<QTextLayout>(shown, boxFont(isRoot));
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout->setTextOption(option);
  layout->beginLayout();
  double y = 0;
  for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
    // The width must be set before height() is read, since setting it is what fills the line with
    // text.
    line.setLineWidth(kTextWidth);
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  layout->endLayout();
  // The text is as wide as its longest line unwrapped, at most the layout width: a text that
  // wraps takes the whole 160.
  const QFontMetricsF metrics(layout->font());
  double width = 0;
  for (const QString& line : shown.split(QChar::LineSeparator)) width = std::max(width, metrics.horizontalAdvance(line));
  *size = QSizeF(std::min(width, kTextWidth), y);
  return layout;
}

// The tree in pre-order with every subtree's height computed once (no recursion, so no depth
// of map can exhaust the stack).
struct TreeIndex {
  std::vector<const RavelNode*> order;
  std::vector<double> heights;
  std::vector<size_t> next;  // index just past each subtree
  int deepest = 0;
};

TreeIndex indexTree(const RavelNode& root) {
  TreeIndex t;
  std::vector<const RavelNode*>& order = t.order;
  struct Item {
    const RavelNode* node;
    int level;
  };
  std::vector<Item> stack{{&root, 0}};
  while (!stack.empty()) {
    const Item item = stack.back();
    stack.pop_back();
    order.push_back(item.node);
    t.deepest = std::max(t.deepest, item.level);
    // Pushed last to first, so that the first child is popped next and `order` keeps the siblings
    // in sequence.
    for (auto it = item.node->children.rbegin(); it != item.node->children.rend(); ++it) {
      stack.push_back({&*it, item.level + 1});
    }
  }
  // `order` is pre-order: every subtree follows its root, so walking it backwards finishes
  // children before parents.
  std::vector<double>& heights = t.heights;
  // Lets a parent step from child to child without walking their subtrees. For a root with
  // children A (two leaves) and B, `order` is root, A, a1, a2, B: A is at 1 and next[1] is 4, the
  // index of B.
  std::vector<size_t>& next = t.next;
  heights.resize(order.size());
  next.resize(order.size());
  for (size_t i = order.size(); i-- > 0;) {
    const RavelNode& n = *order[i];
    if (n.children.empty()) {
      heights[i] = kBoxHeight;
      next[i] = i + 1;
      continue;
    }
    // Starts one gap below zero because the loop adds a gap per child but only the spaces between
    // them count: two leaves give -16 + 52 + 52 = 88.
    double h = -kGap;
    size_t child = i + 1;
    for (size_t c = 0; c < n.children.size(); ++c) {
      h += heights[child] + kGap;
      child = next[child];
    }
    heights[i] = h;
    next[i] = child;
  }
  return t;
}

Layout buildLayout(const RavelNode& root, bool dark) {
  Layout out;
  const TreeIndex tree = indexTree(root);
  const auto& order = tree.order;
  const auto& heights = tree.heights;
  const auto& next = tree.next;
  // A lone root gives 384 × 156. These are upper bounds: boxes narrower than 180 leave more space
  // on the right.
  const double width = (tree.deepest + 1) * kColumn + 160;
  const double height = heights[0] + 120;
  MapPictureLayout& pic = out.picture;
  pic.size = QSizeF(width, height);
  // Starts at 2 and is only ever lowered. The area cap comes last and replaces the scale with a
  // smaller one, so both side limits still hold: 1504 × 5304 would need about 31.9 million pixels
  // at 2, and drops to about 1.42.
  double scale = 2;
  scale = std::min(scale, kMaxPictureSide / width);
  scale = std::min(scale, kMaxPictureSide / height);
  const double pixels = width * height;
  if (pixels * scale * scale > static_cast<double>(kMaxPicturePixels)) {
    scale = std::sqrt(static_cast<double>(kMaxPicturePixels) / pixels);
  }
  pic.scale = scale;
  // At least one pixel each way, or an extreme shape would yield a null image: a root with a
  // million leaves is 608 wide and about 52 million high, so its scaled width truncates to 0.
  pic.pixelSize = QSize(std::max(1, static_cast<int>(width * scale)), std::max(1, static_cast<int>(height * scale)));

  // Place every node from its subtree's top-left corner, in pre-order with an explicit stack;
  // boxes are emitted after their subtree so that a box covers its connectors' starts.
  struct Visit {
    size_t index;
    double x, y;
    bool done;
  };
  out.placed.reserve(order.size());
  std::vector<Visit> stack{{0, kMargin, kMargin, false}};
  // Indexed like `order` and never resized, so the reference `p` stays valid. An entry is filled
  // on a node's first visit and moved out on its second.
  std::vector<Placed> pending(order.size());
  while (!stack.empty()) {
    Visit v = stack.back();
    stack.pop_back();
    Placed& p = pending[v.index];
    if (v.done) {
      out.placed.push_back(std::move(p));
      continue;
    }
    const RavelNode& n = *order[v.index];
    const bool isRoot = v.index == 0;
    p.node = &n;
    p.isRoot = isRoot;
    p.text = layoutText(n.text, isRoot, &p.textSize);
    // 12 of padding on each side until a limit applies: text 100 wide gives 124, text 30 wide is
    // raised to 70, and a full 160 is held at 180, leaving 10 on each side.
    const double w = std::clamp(p.textSize.width() + 24, kMinBox, kMaxBox);
    const double cy = v.y + heights[v.index] / 2;
    p.rect = QRectF(v.x, cy - kBoxHeight / 2, w, kBoxHeight);
    // Pushed before the children, so it is popped only once their whole subtrees are done.
    stack.push_back({v.index, v.x, v.y, true});
    // Children in reverse so the first is placed first; each starts below the previous one.
    std::vector<Visit> children;
    // With two leaves under the root, the subtree spans y 40 to 128: the children centre on 58 and
    // 110, the root on 84.
    double top = v.y;
    size_t child = v.index + 1;
    for (size_t c = 0; c < n.children.size(); ++c) {
      const double hc = heights[child];
      out.connectors.push_back({QPointF(v.x + w, cy), QPointF(v.x + w + kStep, top + hc / 2)});
      children.push_back({child, v.x + w + kStep, top, false});
      top += hc + kGap;
      child = next[child];
    }
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
  // Same order and length as `placed`; paint pairs the two by index.
  pic.boxes.reserve(out.placed.size());
  for (const Placed& p : out.placed) {
    const QRgb fill = mapPictureFill(*p.node, p.isRoot, dark);
    pic.boxes.push_back({p.rect, fill, mapPictureTextColor(fill), p.isRoot});
  }
  return out;
}

void paint(QPainter& painter, const Layout& layout, bool dark) {
  const Colors colors = colorsFor(dark);
  const MapPictureLayout& pic = layout.picture;
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.scale(pic.scale, pic.scale);
  painter.fillRect(QRectF(QPointF(0, 0), pic.size), QColor::fromRgba(colors.background));

  QPainterPath connectors;
  for (const Connector& c : layout.connectors) {
    connectors.moveTo(c.from);
    connectors.cubicTo(QPointF(c.from.x() + kControl, c.from.y()), QPointF(c.from.x() + kControl, c.to.y()), c.to);
  }
  QPen line(QColor::fromRgba(colors.connector), 1.6);
  painter.setPen(line);
  // drawPath fills even open curves when a brush is set, which would turn the connectors into
  // solid shapes.
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(connectors);

  const QPen border(QColor::fromRgba(colors.border), 0.8);
  for (size_t i = 0; i < layout.placed.size(); ++i) {
    const Placed& p = layout.placed[i];
    const MapPictureBox& box = pic.boxes[i];
    const double radius = p.isRoot ? 8 : 6;
    // A soft shadow below the box: layers that fade outwards stand in for a blur of sigma 4.
    painter.setPen(Qt::NoPen);
    const QRectF shadow = p.rect.translated(0, 2);
    for (int layer = 0; layer < 4; ++layer) {
      // Spreads of 6, 4, 2 and 0: all four layers overlap near the middle and only the widest
      // reaches the rim. The radius grows by the same amount to keep the corners concentric.
      const double spread = (3 - layer) * 2.0;
      painter.setBrush(QColor(0, 0, 0, colors.shadowAlpha / 4));
      painter.drawRoundedRect(shadow.adjusted(-spread, -spread, spread, spread), radius + spread, radius + spread);
    }
    painter.setBrush(QColor::fromRgba(box.fill));
    painter.setPen(border);
    painter.drawRoundedRect(p.rect, radius, radius);
    painter.setPen(QColor::fromRgba(box.textColor));
    const QPointF at(p.rect.x() + (p.rect.width() - p.textSize.width()) / 2,
                     p.rect.center().y() - p.textSize.height() / 2);
    p.text->draw(&painter, at);
  }
}

}  // namespace

QRgb mapPictureFill(const RavelNode& node, bool isRoot, bool dark) {
  // A custom colour wins even when a palette index is also set. An index outside 1 … 9, including
  // 0, falls through to the defaults.
  if (node.customColorValue) return *node.customColorValue;
  if (node.colorIndex >= 1 && node.colorIndex <= 9) return kPalette[node.colorIndex];
  if (isRoot) return 0xFF3B82F6;
  return dark ? 0xFF1E293B : 0xFFF1F5F9;
}

QRgb mapPictureTextColor(QRgb fill) {
  // The fill's alpha is ignored. The root's default blue comes to about 0.24 and so gets white
  // text.
  const double l = 0.2126 * channel(qRed(fill)) + 0.7152 * channel(qGreen(fill)) + 0.0722 * channel(qBlue(fill));
  return l >= 0.5 ? 0xDD000000 : 0xFFFFFFFF;
}

// The theme changes colours but no geometry, so sizes and positions hold for dark pictures too;
// the colours returned are the light ones.
MapPictureLayout layoutMapPicture(const RavelNode& root) { return buildLayout(root, false).picture; }

QImage renderMapPicture(const RavelNode& root, bool dark) {
  const Layout layout = buildLayout(root, dark);
  QImage image(layout.picture.pixelSize, QImage::Format_RGB32);
  // The image is null when its memory can't be allocated. Callers pass that on as an empty byte
  // array.
  if (image.isNull()) return image;
  QPainter painter(&image);
  paint(painter, layout, dark);
  return image;
}

QByteArray generatePngBytes(bool dark, const RavelNode& root) {
  const QImage image = renderMapPicture(root, dark);
  if (image.isNull()) return {};
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  // Less compression effort: a large picture encodes about twice as fast, for a file a
  // fifth larger.
  writer.setQuality(80);
  // A failed write may already have put bytes in the buffer, so an empty array is returned instead
  // of a truncated file.
  if (!writer.write(image)) return {};
  return bytes;
}

QByteArray generatePdfBytes(const RavelNode& root) {
  const QImage image = renderMapPicture(root, false);
  if (image.isNull()) return {};
  // Two image pixels per point: a lone root's 768 × 312 image gives a 384 × 156 page. Where the
  // scale was lowered, the page shrinks with the image.
  const QSizeF page(image.width() / 2.0, image.height() / 2.0);
  const QString title = root.text.isEmpty() ? QStringLiteral("衡知册思维导图") : root.text;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter pdf(&buffer);
    // The title is also written into the XMP packet, which replaces the one Qt would generate.
    // There it is escaped, since a '<' or '&' in the node's text would break the XML.
    pdf.setTitle(title);
    pdf.setCreator(QStringLiteral("衡知册 QELT"));
    // The author entry lives in the document's XMP metadata.
    pdf.setDocumentXmpMetadata(
        QStringLiteral("<?xpacket begin=\"\uFEFF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
                       "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                       "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
                       "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title><rdf:Alt><rdf:li "
                       "xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:title><dc:creator><rdf:Seq><rdf:li>"
                       "衡知册 QELT</rdf:li></rdf:Seq></dc:creator></rdf:Description></rdf:RDF></x:xmpmeta>"
                       "<?xpacket end=\"w\"?>")
            .arg(title.toHtmlEscaped())
            .toUtf8());
    // At 72 dpi one painter unit is one point, so `page` serves as both page size and target
    // rectangle. ExactMatch keeps Qt from snapping to a similar standard size, and the empty
    // margins put the origin at the page corner. This has to be set before begin(), which opens
    // the first page.
    pdf.setResolution(72);
    pdf.setPageLayout(QPageLayout(QPageSize(page, QPageSize::Point, QString(), QPageSize::ExactMatch),
                                  QPageLayout::Portrait, QMarginsF(), QPageLayout::Point));
    QPainter painter;
    if (!painter.begin(&pdf)) return {};
    painter.drawImage(QRectF(QPointF(0, 0), page), image);
    painter.end();
  }
  return bytes;
}

}  // namespace hz::mindmap
