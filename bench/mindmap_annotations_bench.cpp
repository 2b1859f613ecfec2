// Annotation cards at scale: a map where 30 % of the topics carry two text cards and 5 % a
// summary table of six rows by five columns, laid out from nothing and again with nothing
// changed, opened to its first frame, and panned with over a thousand cards in view.
#include "base/lanes.h"
#include "canvas_samples.h"
#include "mindmap/annotations/annotation_box.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/layout/tree_layout.h"
#include "mindmap/tables/annotation_table.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace hz::mindmap;

namespace {

const QSize kWindow(1400, 900);

// A summary table of six rows by five columns about a topic.
QString sixByFiveTable(const QString& topic, int index) {
  AnnotationTable t;
  for (int c = 0; c < 5; ++c) t.columns << QStringLiteral("维度%1").arg(c + 1);
  for (int r = 0; r < 6; ++r) {
    QStringList row;
    for (int c = 0; c < 5; ++c)
      row << (c == 0 ? QStringLiteral("**%1** 第%2项").arg(topic).arg(r + 1) : QStringLiteral("要点 %1-%2").arg(index % 89).arg(c));
    t.rows.push_back(row);
  }
  return t.toJsonText();
}

// Two text cards on every topic whose index in a walk falls in `share` of each ten, and a
// table on one topic in `tableEvery` (none for 0).
void addCards(MindMapDocument& doc, int share, int tableEvery = 20) {
  int index = 0;
  std::vector<RavelNode*> stack{&doc.rootNode};
  while (!stack.empty()) {
    RavelNode* n = stack.back();
    stack.pop_back();
    if (index++ % 10 < share) {
      n->qeltAnnotations.push_back(QeltAnnotation::create(
          QeltType::vok, QStringLiteral("与%1相关的**关联**要点 %2").arg(n->text).arg(index % 97)));
      n->qeltAnnotations.push_back(
          QeltAnnotation::create(QeltType::tesk, QStringLiteral("归纳：%1 的要点之一，第 %2 条").arg(n->text).arg(index)));
    }
    if (tableEvery > 0 && index % tableEvery == 0) {
      QeltAnnotation table = QeltAnnotation::create(QeltType::tesk);
      table.tableData = sixByFiveTable(n->text, index);
      n->qeltAnnotations.push_back(std::move(table));
    }
    for (RavelNode& c : n->children) stack.push_back(&c);
  }
}

MindMapDocument cardMap(int topics, int share = 3) {
  MindMapDocument doc = samples::generatedMap(topics);
  addCards(doc, share);
  return doc;
}

// Card sizes as the canvas measures them, without pictures or formulas.
class CardsOnly : public CardContent {
 public:
  explicit CardsOnly(TextMeasure& text) : boxes(text) {}
  Picture picture(const RavelNode&) override { return {}; }
  Formula formula(const QString&, double) override { return {}; }
  QSizeF annotationColumn(const RavelNode& node) override { return boxes.size(node, {}); }
  void annotationTexts(const RavelNode& node, std::vector<TextRequest>& out) override {
    collectAnnotationTextRequests(node, boxes.plainText(), out);
  }
  quint64 stamp(const RavelNode&) override { return 0; }
  AnnotationBoxMeasurer boxes;
};

// Every block built, every text measured (a share of them on the window's layout lane).
void BM_CardsFullLayout(benchmark::State& state) {
  const MindMapDocument doc = cardMap(static_cast<int>(state.range(0)));
  hz::base::Executor lanes;  // a window's lanes
  for (auto _ : state) {
    QtTextMeasure text;
    CardsOnly content(text);
    CardMeasurer sizer(text, content, nullptr, &lanes.layout());
    TreeLayout layout(sizer);
    layout.update(doc, LayoutState{});
    benchmark::DoNotOptimize(layout.root());
  }
}
BENCHMARK(BM_CardsFullLayout)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Nothing changed: every block reused under its signature.
void BM_CardsCachedRebuild(benchmark::State& state) {
  const MindMapDocument doc = cardMap(static_cast<int>(state.range(0)));
  QtTextMeasure text;
  CardsOnly content(text);
  CardMeasurer sizer(text, content);
  TreeLayout layout(sizer);
  layout.update(doc, LayoutState{});
  for (auto _ : state) {
    layout.update(doc, LayoutState{});
    benchmark::DoNotOptimize(layout.root());
  }
  state.counters["built"] = layout.lastStats().built;
}
BENCHMARK(BM_CardsCachedRebuild)->Arg(2000)->Unit(benchmark::kMillisecond);

QImage& frame() {
  static QImage image(kWindow, QImage::Format_ARGB32_Premultiplied);
  return image;
}

void paintFrame(MindMapCanvas& canvas) {
  QPainter p(&frame());
  canvas.render(&p);
}

// The document set on a new canvas and painted once.
void BM_CardsFirstFrame(benchmark::State& state) {
  const MindMapDocument source = cardMap(static_cast<int>(state.range(0)));
  hz::base::Executor lanes;  // a window's lanes
  for (auto _ : state) {
    state.PauseTiming();
    MindMapDocument doc = source;
    state.ResumeTiming();
    MindMapCanvas canvas{CanvasServices{.paintBands = &lanes.paintBands(), .layout = &lanes.layout()}};
    canvas.resize(kWindow);
    canvas.setDocument(&doc);
    paintFrame(canvas);
    benchmark::DoNotOptimize(frame().constBits());
    state.PauseTiming();
    canvas.setDocument(nullptr);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CardsFirstFrame)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// A map of step-by-step chains: `chains` topics below the root, each the head of a chain of
// `length` topics. Its topics stand in a grid of rows, so a zoomed-out view holds many of them
// (a tree shows few beyond its widest column).
MindMapDocument chainMap(int chains, int length) {
  static const QString words[] = {QStringLiteral("缺血"), QStringLiteral("坏死"), QStringLiteral("炎症"),
                                  QStringLiteral("纤维化"), QStringLiteral("重构")};
  MindMapDocument doc;
  doc.layout = MindMapLayout::right;
  doc.title = QStringLiteral("病理过程");
  doc.rootNode = RavelNode(QStringLiteral("n0"), QStringLiteral("病理过程"));
  int made = 1;
  for (int c = 0; c < chains; ++c) {
    RavelNode* parent = &doc.rootNode;
    for (int step = 0; step < length; ++step, ++made) {
      parent->children.emplace_back(QStringLiteral("n%1").arg(made), words[(c + step) % 5] + QString::number(step + 1));
      parent = &parent->children.back();
    }
  }
  return doc;
}

// One pan step with the view full of cards: every topic of a map of chains carries two text
// cards (a table makes its whole row tall; tables have a benchmark of their own).
void BM_CardsPanFrame(benchmark::State& state) {
  MindMapDocument doc = chainMap(120, 40);
  addCards(doc, 10, 0);
  hz::base::Executor lanes;  // a window's lanes
  MindMapCanvas canvas{CanvasServices{.paintBands = &lanes.paintBands(), .layout = &lanes.layout()}};
  canvas.resize(kWindow);
  canvas.setDocument(&doc);
  const double scale = state.range(0) / 100.0;
  // Centred on the middle chain, some steps along.
  const QString middle = QStringLiteral("n%1").arg(1 + 60 * 40 + 8);
  canvas.setViewTransform(hz::scene::viewport::centerOn({scale, 0, 0}, canvas.nodeSceneRect(middle)->center(), QSizeF(kWindow), 0.2, 3.5));
  paintFrame(canvas);
  const QRectF shown = canvas.viewTransform().unmapRect(QRectF(QPointF(0, 0), QSizeF(kWindow)));
  int cards = 0;
  for (const SceneCard& c : canvas.scene().cards())
    if (c.block->annotation.translated(c.origin).intersects(shown)) cards += static_cast<int>(c.node->qeltAnnotations.size());
  double sign = 1;
  int step = 0;
  for (auto _ : state) {
    if (++step % 40 == 0) sign = -sign;
    canvas.setViewTransform(canvas.viewTransform().translated(QPointF(13 * sign, 9 * sign)));
    paintFrame(canvas);
  }
  state.counters["visible_cards"] = cards;
}
BENCHMARK(BM_CardsPanFrame)->Arg(20)->Arg(30)->Unit(benchmark::kMillisecond);

}  // namespace
