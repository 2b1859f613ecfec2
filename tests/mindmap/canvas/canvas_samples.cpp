/*
 * Builds mind map documents in memory: one fixed map set up field by field, one grown at random to
 * a chosen size, and random ink added to a document that exists already. The fixed map also writes
 * a small picture to disk, so its caller supplies a folder. The random builders draw from a
 * generator local to the call, so the same arguments give the same result again in one build.
 */
#include "canvas_samples.h"

#include "ink/core/drawing_stroke.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <random>

namespace hz::mindmap::samples {

using ink::DrawingStroke;
using ink::DrawingTool;

namespace {

RavelNode topic(const QString& id, const QString& text) { return RavelNode(id, text); }

// Makes the folder if needed, paints a disc and a rectangle on a 240 by 160 image and stores it as
// a PNG. The file name is fixed, so a second call with the same folder writes over the first
// picture.
QString writePicture(const QString& folder) {
  QDir().mkpath(folder);
  QImage image(240, 160, QImage::Format_ARGB32);
  // A QImage made from a size alone holds undefined pixels, so the whole image is filled before
  // anything is painted on it.
  image.fill(QColor(0xE0, 0xF2, 0xFE));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0x0E, 0xA5, 0xE9));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(80, 80), 50, 50);
  p.setBrush(QColor(0xF5, 0x9E, 0x0B));
  p.drawRect(QRectF(140, 40, 70, 80));
  p.end();
  const QString path = QDir(folder).filePath(QStringLiteral("sample_heart.png"));
  image.save(path);
  return path;
}

}  // namespace

MindMapDocument featureMap(const QString& pictureFolder) {
  MindMapDocument doc;
  doc.layout = MindMapLayout::right;
  doc.title = QStringLiteral("心血管系统");
  doc.rootNode = topic(QStringLiteral("root"), QStringLiteral("心血管系统"));

  RavelNode heart = topic(QStringLiteral("heart"), QStringLiteral("**心脏** 的结构"));
  heart.colorIndex = 1;
  RavelNode chambers = topic(QStringLiteral("chambers"), QStringLiteral("四个腔室\n左右心房 · 左右心室"));
  chambers.shape = QStringLiteral("rect");
  chambers.tags = {QStringLiteral("重点"), QStringLiteral("考点")};
  chambers.isTodo = true;
  chambers.isTodoCompleted = true;
  RavelNode valves = topic(QStringLiteral("valves"), QStringLiteral("瓣膜 <font color=\"#e53935\">二尖瓣</font> *三尖瓣*"));
  valves.shape = QStringLiteral("bubble");
  valves.hyperlink = QStringLiteral("https://example.org/valves");
  valves.content = QStringLiteral("备注");
  RavelNode picture = topic(QStringLiteral("picture"), QStringLiteral("心脏示意图"));
  picture.imageUrl = writePicture(pictureFolder);
  picture.imageHeight = 100;
  // An initializer list copies its elements, so the three topics must be complete here; a later
  // change to chambers would not reach the map.
  heart.children = {chambers, valves, picture};

  RavelNode vessels = topic(QStringLiteral("vessels"), QStringLiteral("血管"));
  vessels.colorIndex = 4;
  vessels.connectorStyle = QStringLiteral("bracket");
  RavelNode artery = topic(QStringLiteral("artery"), QStringLiteral("动脉：弹性、肌性"));
  artery.shape = QStringLiteral("ellipse");
  RavelNode vein = topic(QStringLiteral("vein"), QStringLiteral("静脉"));
  vein.shape = QStringLiteral("underline");
  RavelNode capillary = topic(QStringLiteral("capillary"), QStringLiteral("毛细血管 capillary exchange 物质交换的场所"));
  capillary.customWidth = 180;
  vessels.children = {artery, vein, capillary};

  RavelNode physiology = topic(QStringLiteral("physiology"), QStringLiteral("生理"));
  physiology.customColorValue = 0xFF7C3AED;
  physiology.branchLayout = MindMapLayout::down;
  RavelNode output = topic(QStringLiteral("output"), QStringLiteral("心输出量"));
  output.equation = QStringLiteral("CO = HR \\times SV");
  RavelNode pressure = topic(QStringLiteral("pressure"), QStringLiteral("血压"));
  pressure.isExpanded = false;
  pressure.children = {topic(QStringLiteral("sbp"), QStringLiteral("收缩压")), topic(QStringLiteral("dbp"), QStringLiteral("舒张压"))};
  RavelNode memo = topic(QStringLiteral("memo"), QStringLiteral("听诊"));
  memo.voiceMemoPath = QDir(pictureFolder).filePath(QStringLiteral("memo.m4a"));
  memo.isBold = true;
  physiology.children = {output, pressure, memo};

  RavelNode disease = topic(QStringLiteral("disease"), QStringLiteral("疾病"));
  disease.colorIndex = 7;
  disease.children = {topic(QStringLiteral("cad"), QStringLiteral("冠心病")), topic(QStringLiteral("hf"), QStringLiteral("心力衰竭")),
                      topic(QStringLiteral("htn"), QStringLiteral("高血压"))};
  doc.rootNode.children = {heart, vessels, physiology, disease};

  // The summary runs from cad to htn, the first and last of the three children of disease, so it
  // takes in hf between them.
  RavelSummary summary;
  summary.id = QStringLiteral("sum");
  summary.parentId = QStringLiteral("disease");
  summary.startNodeId = QStringLiteral("cad");
  summary.endNodeId = QStringLiteral("htn");
  summary.summaryNode = topic(QStringLiteral("sumnode"), QStringLiteral("常见病"));
  doc.summaries.push_back(summary);
  doc.boundaries.push_back(RavelBoundary{QStringLiteral("b1"), QStringLiteral("root"), QStringLiteral("vessels"), QStringLiteral("vessels")});

  RavelNode note = topic(QStringLiteral("float"), QStringLiteral("自由主题：复习计划"));
  note.position = QPointF(20000 - 420, 20000 + 160);
  doc.floatingNodes.push_back(note);

  RavelConnection curve;
  curve.id = QStringLiteral("c1");
  curve.startNodeId = QStringLiteral("valves");
  curve.endNodeId = QStringLiteral("artery");
  curve.cp1 = QPointF(160, 0);
  curve.cp2 = QPointF(160, 0);
  doc.connections.push_back(curve);
  RavelConnection ortho;
  ortho.id = QStringLiteral("c2");
  ortho.startNodeId = QStringLiteral("float");
  ortho.endNodeId = QStringLiteral("htn");
  ortho.curveType = QStringLiteral("orthogonal");
  ortho.lineStyle = QStringLiteral("solid");
  ortho.arrowStyle = QStringLiteral("both");
  ortho.colorValue = 0xFFDC2626;
  doc.connections.push_back(ortho);

  DrawingStroke ink;
  ink.id = QStringLiteral("1");
  // 21 points, 8 apart in x: from 20040 at i = 0 to 20200 at i = 20, with y waving at most 10
  // around 20460.
  for (int i = 0; i <= 20; ++i) ink.points.emplace_back(20000 + 40 + i * 8, 20000 + 460 + 10 * std::sin(i / 3.0));
  ink.color = 0xFF2563EB;
  ink.strokeWidth = 4;
  ink.tool = DrawingTool::marker;
  // The document holds strokes as JSON, so every field of the stroke has to be set before this
  // conversion.
  doc.drawingStrokes.push_back(ink.toJson());
  return doc;
}

// Grows the tree level by level until count topics exist, the root included. With count 25 the
// root n0 gets n1 to n10, and the other 14 go to n1, n2 and so on, 3 to 8 each; depth thus follows
// from count. One more random draw anywhere changes what comes after it.
MindMapDocument generatedMap(int count, int relations, unsigned seed, MindMapLayout layout) {
  std::mt19937 rng(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  static const QString words[] = {QStringLiteral("心肌"), QStringLiteral("细胞"), QStringLiteral("动作电位"),
                                  QStringLiteral("Na+"), QStringLiteral("通道"), QStringLiteral("去极化"),
                                  QStringLiteral("ATP"), QStringLiteral("复极"), QStringLiteral("平台期"),
                                  QStringLiteral("Ca2+")};
  MindMapDocument doc;
  doc.layout = layout;
  doc.title = QStringLiteral("生成的导图");
  doc.rootNode = RavelNode(QStringLiteral("n0"), QStringLiteral("生成的导图"));
  // Ten main branches, then round-robin below them four levels deep.
  std::vector<RavelNode*> frontier{&doc.rootNode};
  // Counts the root and is also the number in the next id, so the ids run from n0 to n(count - 1)
  // without gaps.
  int made = 1;
  while (made < count) {
    std::vector<RavelNode*> next;
    for (RavelNode* parent : frontier) {
      const int n = parent == &doc.rootNode ? 10 : pick(3, 8);
      parent->children.reserve(static_cast<size_t>(n));
      for (int i = 0; i < n && made < count; ++i, ++made) {
        QString text;
        const int len = pick(1, 4);
        for (int w = 0; w < len; ++w) text += words[pick(0, 9)];
        RavelNode child(QStringLiteral("n%1").arg(made), text);
        if (pick(0, 9) == 0) child.colorIndex = pick(1, 9);
        parent->children.push_back(std::move(child));
      }
      if (made >= count) break;
    }
    // Pointers to the children are taken only when the level is filled, as adding to a list can
    // move its elements. From here on these lists no longer grow.
    for (RavelNode* parent : frontier)
      for (RavelNode& c : parent->children) next.push_back(&c);
    if (next.empty()) break;
    frontier = std::move(next);
  }
  for (int i = 0; i < relations; ++i) {
    RavelConnection c;
    c.id = QStringLiteral("r%1").arg(i);
    // Both ends are drawn from n1 upwards, so the root is never an end and the two can be the same
    // topic. The range needs count to be at least 2 when relations are asked for.
    c.startNodeId = QStringLiteral("n%1").arg(pick(1, count - 1));
    c.endNodeId = QStringLiteral("n%1").arg(pick(1, count - 1));
    c.curveType = i % 3 == 0 ? QStringLiteral("bezier") : (i % 3 == 1 ? QStringLiteral("straight") : QStringLiteral("orthogonal"));
    doc.connections.push_back(c);
  }
  return doc;
}

// Appends to the ink the document already has. Stroke ids start at 0 on each call.
void addStrokes(MindMapDocument& doc, int strokes, int points, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> where(19000, 23000), step(-6, 6);
  for (int s = 0; s < strokes; ++s) {
    DrawingStroke stroke;
    stroke.id = QString::number(s);
    QPointF at(where(rng), where(rng));
    for (int i = 0; i < points; ++i) {
      stroke.points.push_back(at);
      // x moves by -3 to 9 and y by -6 to 6, so a stroke wanders to the right: 100 points cover
      // about 300 units on average.
      at += QPointF(step(rng) + 3, step(rng));
    }
    stroke.tool = s % 3 == 0 ? DrawingTool::highlighter : (s % 3 == 1 ? DrawingTool::marker : DrawingTool::pen);
    stroke.isHighlighter = stroke.tool == DrawingTool::highlighter;
    stroke.strokeWidth = 2.5;
    doc.drawingStrokes.push_back(stroke.toJson());
  }
}

}  // namespace hz::mindmap::samples
