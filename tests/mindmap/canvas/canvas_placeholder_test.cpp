// The placeholder of a topic without text, as the canvas paints it: its glyphs must read on
// the topic's fill beneath them, in the light and the dark theme.

#include "kit/core/kit_style.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/layout/card_style.h"

#include <QImage>

#include <gtest/gtest.h>

#include <map>

namespace hz::mindmap {
namespace {

// A map whose root, a main topic and a subtopic are all empty.
MindMapDocument emptyTopics() {
  MindMapDocument doc;
  doc.layout = MindMapLayout::right;
  doc.rootNode = RavelNode(QStringLiteral("R"), QString());
  RavelNode main(QStringLiteral("M"), QString());
  main.children = {RavelNode(QStringLiteral("S"), QString())};
  doc.rootNode.children = {main, RavelNode(QStringLiteral("T"), QStringLiteral("有字的主题"))};
  return doc;
}

// The colour most pixels of `r` show.
QColor dominant(const QImage& image, const QRect& r) {
  std::map<QRgb, int> counts;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) ++counts[image.pixel(x, y) | 0xFF000000];
  QRgb best = 0;
  int most = -1;
  for (const auto& [rgb, n] : counts)
    if (n > most) best = rgb, most = n;
  return QColor::fromRgb(best);
}

// The contrast of the glyphs in `r` with the fill: the pixel that stands out most (a glyph's
// core is drawn in the text's full colour).
double glyphContrast(const QImage& image, const QRect& r, const QColor& fill) {
  double most = 1;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) most = std::max(most, kit::contrastRatio(QColor(image.pixel(x, y)), fill));
  return most;
}

TEST(CanvasPlaceholder, AnEmptyTopicsPlaceholderReadsOnItsFill) {
  struct Case {
    bool dark;
    const char* id;
  };
  for (const Case c : {Case{true, "R"}, Case{true, "M"}, Case{true, "S"}, Case{false, "R"}, Case{false, "M"}, Case{false, "S"}}) {
    SCOPED_TRACE(std::string(c.dark ? "dark " : "light ") + c.id);
    MindMapDocument doc = emptyTopics();
    MindMapCanvas canvas;
    canvas.setTheme(c.dark, 0xFF4C758F);
    canvas.resize(900, 600);
    canvas.setDocument(&doc);
    canvas.setViewTransform(hz::scene::viewport::centerOn({1, 0, 0}, canvas.nodeSceneRect(QStringLiteral("M"))->center(),
                                                          QSizeF(900, 600), 1, 1));
    const QImage shot = canvas.grab().toImage();
    const SceneCard* card = nullptr;
    for (const SceneCard& sc : canvas.scene().cards())
      if (sc.node->id == QLatin1String(c.id)) card = &sc;
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->block->parts.placeholder) << "the empty topic shows its placeholder";
    const QRectF textInScene = card->block->parts.text.translated(card->cardRect().topLeft());
    const QRect text = canvas.viewTransform().mapRect(textInScene).toAlignedRect().intersected(shot.rect());
    ASSERT_FALSE(text.isEmpty());
    // The fill beneath: the card's own colour around the text, not the text's box.
    const QRect cardOnScreen = canvas.viewTransform().mapRect(card->cardRect()).toAlignedRect();
    const QColor fill = dominant(shot, cardOnScreen.adjusted(4, 4, -4, -4));
    const QColor under = dominant(shot, text);
    ASSERT_EQ(under, fill) << "the text box lies on the card's fill";
    const double ratio = glyphContrast(shot, text, fill);
    EXPECT_GE(ratio, 4.5) << "新节点 at " << ratio << ":1 on " << fill.name().toStdString();
  }
}

}  // namespace
}  // namespace hz::mindmap
