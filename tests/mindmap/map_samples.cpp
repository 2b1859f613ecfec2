/*
 * Builds the sample maps that the tests write, read and compare as JSON text. fullDocument puts
 * two fullNode trees, one as the root and one floating, beside a summary, a boundary and a
 * connection. randomDocument fills a tree through grow, which gives each new node its values with
 * randomFields and randomText. The random helpers draw from the caller's generator, so several
 * documents made in a row continue one sequence, and an added or removed draw changes what follows
 * it.
 */
#include "map_samples.h"

namespace hz::mindmap::test {

// The child and annotation ids are built from id: "[#00001]" gives "[#00001]c" and "[#00001]a1".
// Two full nodes in one document therefore stay apart in lookups, as long as the callers pass
// different ids.
RavelNode fullNode(const QString& id) {
  RavelNode n(id, QStringLiteral("<b>心肌</b> \"引号\" \\ \n换行\t"));
  n.content = QStringLiteral("备注");
  n.branchLayout = MindMapLayout::logicDown;
  n.isExpanded = false;
  n.colorIndex = 3;
  n.customColorValue = 0xFF4C758Fu;
  n.appBarTitle = QStringLiteral("标题");
  n.connectorStyle = QStringLiteral("bracket");
  n.branchColor = 0x80FF0000u;
  n.branchWidth = 2.5;
  n.fontFamily = QStringLiteral("Noto Sans CJK SC");
  n.fontSize = 16;
  n.isBold = n.isItalic = n.isStrikethrough = n.isUnderline = true;
  n.textColor = 0xFFFFFFFFu;
  // Zero is a set value here, not an absent one, so the key still has to be written.
  n.highlightColor = 0;
  n.textAlign = QStringLiteral("center");
  n.lineHeight = 1.5;
  n.letterSpacing = -0.25;
  n.firstLineIndent = 2;
  n.paragraphSpacing = 4;
  n.isSuperscript = n.isSubscript = true;
  n.shape = QStringLiteral("ellipse");
  n.fillColor = 0xFFF1F5F9u;
  n.borderColor = 0x1F000000u;
  n.borderStyle = QStringLiteral("dashed");
  n.borderWidth = 0.8;
  n.qeltPosition = QStringLiteral("top");
  n.customWidth = 240;
  n.qeltCustomWidth = 200;
  n.qeltCustomHeight = 120;
  n.qeltFontSize = 13;
  n.qeltFontFamily = QStringLiteral("serif");
  n.qeltTextColor = 0xFFE11D48u;
  n.qeltHighlightColor = 0xFFFEF08Au;
  n.qeltIsBold = n.qeltIsItalic = n.qeltIsUnderline = n.qeltIsStrikethrough = true;
  n.qeltLineHeight = 1.2;
  n.qeltTextAlign = QStringLiteral("justify");
  // One ordinary fraction and one value so large that number formatting may turn to an exponent;
  // both must survive as text.
  n.position = QPointF(-12.5, 1e21);
  n.hyperlink = QStringLiteral("https://example.org/a?b=c");
  n.isTodo = n.isTodoCompleted = true;
  // The empty tag has to stay in the list; dropping it would change the text after a round trip.
  n.tags = {QStringLiteral("重点"), QStringLiteral("")};
  n.imageUrl = QStringLiteral("/tmp/a.png");
  n.imageHeight = 90;
  n.voiceMemoPath = QStringLiteral("/tmp/a.m4a");
  n.equation = QStringLiteral("E=mc^2");
  n.children.push_back(RavelNode(id + QStringLiteral("c"), QStringLiteral("子")));
  n.pluginData = base::Json::parse(R"({"ext":{"b":[1,2.5,"x"],"a":null}})");
  n.qeltAnnotations.push_back(QeltAnnotation(id + QStringLiteral("a1"), QeltType::vok, QStringLiteral("注释")));
  return n;
}

MindMapDocument fullDocument() {
  MindMapDocument d;
  d.rootNode = fullNode(QStringLiteral("[#00001]"));
  d.floatingNodes.push_back(fullNode(QStringLiteral("[#00002]")));
  // "a" and "b" match no node in this document, so a reader that dropped ranges with unknown ends
  // would fail the round trip.
  d.summaries.push_back({QStringLiteral("s1"), QStringLiteral("[#00001]"), QStringLiteral("a"), QStringLiteral("b"),
                         RavelNode(QStringLiteral("s1n"), QStringLiteral("概括"))});
  d.boundaries.push_back({QStringLiteral("b1"), QStringLiteral("[#00001]"), QStringLiteral("a"), QStringLiteral("b")});
  RavelConnection c;
  c.id = QStringLiteral("c1");
  c.startNodeId = QStringLiteral("[#00001]");
  c.endNodeId = QStringLiteral("[#00002]");
  c.cp1 = QPointF(3, -4);
  // Neither 0.1 nor 0.2 is exact in binary, so the writer must print digits that read back to the
  // same double.
  c.cp2 = QPointF(0.1, 0.2);
  c.lineStyle = QStringLiteral("solid");
  c.arrowStyle = QStringLiteral("both");
  c.curveType = QStringLiteral("orthogonal");
  c.colorValue = 0xFF123456u;
  c.strokeWidth = 3;
  c.label = QStringLiteral("导致");
  d.connections.push_back(c);
  d.layout = MindMapLayout::balancedLeft;
  d.rootOffsetX = 10.25;
  d.rootOffsetY = -3;
  d.passwordHash = QString(64, QLatin1Char('a'));
  d.customThemeColor = 0xFF6B8E80u;
  d.canvasGridStyle = 2;
  d.canvasCustomBgColor = 0xFF0F172Au;
  d.isRainbowMode = true;
  d.title = QStringLiteral("标题");
  // The stroke is kept as raw JSON, and 2.0 must come back as 2.0 rather than 2.
  d.drawingStrokes.push_back(base::Json::parse(R"({"id":"s","points":[{"x":1.5,"y":2.0}],"tool":"pen"})"));
  d.subMaps = {{QStringLiteral("sub\"1"), QStringLiteral("{\"rootNode\":{}}")}, {QStringLiteral("sub2"), QString()}};
  return d;
}

namespace {

// Picks UTF-16 units, not whole characters. The emoji in the pool takes two units, so one half of
// it can turn up alone. The length runs from 0 to 12, so empty text occurs too.
QString randomText(std::mt19937& rng) {
  static const QString pool = QStringLiteral("心肌细胞ABCxyz 0123\"\\\n\t→->é🙂<b></b>");
  const int len = std::uniform_int_distribution<int>(0, 12)(rng);
  QString s;
  for (int i = 0; i < len; ++i) s += pool.at(std::uniform_int_distribution<int>(0, int(pool.size()) - 1)(rng));
  return s;
}

void randomFields(std::mt19937& rng, RavelNode& n) {
  // True once in `in` draws on average: chance(5) is true when 0 is drawn from 0 to 4.
  auto chance = [&](int in) { return std::uniform_int_distribution<int>(0, in - 1)(rng) == 0; };
  auto real = [&] { return std::uniform_real_distribution<double>(-1e4, 1e4)(rng); };
  auto color = [&] { return static_cast<Argb>(rng()); };
  if (chance(3)) n.content = randomText(rng);
  // The cast takes 0 to 8, so these numbers have to be valid layouts; keep the 9 in step with the
  // enum, here and in randomDocument.
  if (chance(6)) n.branchLayout = static_cast<MindMapLayout>(rng() % 9);
  n.isExpanded = !chance(5);
  n.colorIndex = std::uniform_int_distribution<int>(-2, 11)(rng);
  if (chance(3)) n.customColorValue = color();
  if (chance(4)) n.fontSize = real();
  if (chance(4)) n.textColor = color();
  if (chance(5)) n.firstLineIndent = static_cast<int>(rng() % 5);
  if (chance(5)) n.qeltTextColor = color();
  n.isBold = chance(4);
  n.position = QPointF(real(), real());
  if (chance(5)) n.tags = {randomText(rng)};
  // The double braces make an object with the single member "k"; the node reader refuses an array
  // here.
  if (chance(9)) n.pluginData = base::Json{{"k", randomText(rng).toStdString()}};
}

}  // namespace

namespace {

// Works depth first on one budget shared by the whole recursion. The budget left after the
// decrement is the id, so ids do not repeat within a document. Called with depth 1 for the root,
// it adds at most six levels below it.
void grow(std::mt19937& rng, RavelNode& parent, int& budget, int depth) {
  const int n = depth > 6 ? 0 : std::uniform_int_distribution<int>(0, 5)(rng);
  for (int i = 0; i < n && budget > 0; ++i) {
    --budget;
    RavelNode child(QStringLiteral("[#%1]").arg(budget), randomText(rng));
    randomFields(rng, child);
    grow(rng, child, budget, depth + 1);
    parent.children.push_back(std::move(child));
  }
}

}  // namespace

MindMapDocument randomDocument(std::mt19937& rng, int count) {
  MindMapDocument d;
  // An editor's title is never empty; an empty one is replaced by the root's text on opening.
  d.title = QStringLiteral("图") + randomText(rng);
  d.rootNode = RavelNode(QStringLiteral("[#root]"), randomText(rng));
  randomFields(rng, d.rootNode);
  // The root uses up one of count. With count 40 the other nodes get "[#38]" down to "[#0]". One
  // call to grow may draw no children or stop early, so it is repeated on the root until the
  // budget is gone.
  int budget = count - 1;
  while (budget > 0) grow(rng, d.rootNode, budget, 1);
  d.layout = static_cast<MindMapLayout>(rng() % 9);
  d.canvasGridStyle = static_cast<int>(rng() % 4);
  d.isRainbowMode = rng() % 2;
  return d;
}

}  // namespace hz::mindmap::test
