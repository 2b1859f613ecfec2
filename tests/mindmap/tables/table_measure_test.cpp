#include "mindmap/tables/table_measure.h"
#include "mindmap/tables/table_paint.h"

#include <QImage>

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

namespace hz::mindmap {
namespace {

AnnotationTable read(const QString& json) { return readAnnotationTable(json).table; }

TEST(TableMeasure, NewTableAtFontSize12) {
  const AnnotationTable t = read(newSummaryTableJson());
  const TableGeometry& g = tableGeometry(t, TableFont{});
  EXPECT_EQ(g.colWidths, std::vector<double>({120, 120, 120}));
  EXPECT_EQ(g.rowHeights, std::vector<double>({36, 36}));
  EXPECT_EQ(g.headerHeight, 26);
  EXPECT_EQ(g.frameSize(), QSizeF(362, 26 + 72 + 2));
  EXPECT_EQ(measureAnnotationTable(t, 12), QSizeF(366, 100));
}

TEST(TableMeasure, BoxAndDrawnWidthAgreeWhenWidthsAndColumnsDisagree) {
  struct Case {
    const char* name;
    QString json;
    double width;  // the table's width: box = width + 6, frame = width + 2
  };
  const Case cases[] = {
      {"fewer widths than columns", R"({"colWidths":[200],"columns":[{"title":"A"},{"title":"B"},{"title":"C"}]})", 360},
      {"more widths than columns", R"({"colWidths":[50,60,70],"columns":[{"title":"A"}]})", 120},
      {"empty widths with columns", R"({"colWidths":[],"columns":[{"title":"A"},{"title":"B"}]})", 240},
      {"matching widths", R"({"colWidths":[50.5,60],"columns":[{"title":"A"},{"title":"B"}]})", 110.5},
      {"unreadable text: the fallback table", "{", 240},
  };
  for (const Case& c : cases) {
    const AnnotationTable t = read(c.json);
    EXPECT_EQ(measureAnnotationTable(t, 12).width(), c.width + 6) << c.name;
    EXPECT_EQ(tableGeometry(t, TableFont{}).frameSize().width(), c.width + 2) << c.name;
    RavelNode node;
    node.qeltAnnotations.emplace_back(QStringLiteral("t"), QeltType::tesk, QString());
    node.qeltAnnotations.back().tableData = c.json;
    EXPECT_EQ(measureNodeTablesMaxWidth(node), c.width + 6) << c.name;
  }
}

TEST(TableMeasure, NodeWidthIsTheWidestTableAndUsesLiveWidthsWhileEditing) {
  RavelNode node;
  EXPECT_EQ(measureNodeTablesMaxWidth(node), 0);
  node.qeltAnnotations.emplace_back(QStringLiteral("text"), QeltType::tesk, QStringLiteral("plain"));
  node.qeltAnnotations.emplace_back(QStringLiteral("a"), QeltType::tesk, QStringLiteral("| A |\n|---|\n| 1 |"));
  node.qeltAnnotations.emplace_back(QStringLiteral("b"), QeltType::tesk, QString());
  node.qeltAnnotations.back().tableData = QStringLiteral(R"({"colWidths":[300,100],"columns":[{"title":"A"},{"title":"B"}]})");
  EXPECT_EQ(measureNodeTablesMaxWidth(node), 406);
  EXPECT_EQ(measureNodeTablesMaxWidth(node, QStringLiteral("a"), {500}), 506);
}

TEST(TableMeasure, RowHeightsFollowTheTexts) {
  const TableFont font;
  const std::vector<double> widths = {120, 60};
  const QString longText = QStringLiteral("很长的一段文字需要在列宽之内折行显示很多很多行才能放下全部内容");
  const auto h = calculateAutoRowHeights(widths, nullptr, {{"   ", "  "}, {longText, ""}, {"x", longText}}, font);
  ASSERT_EQ(h.size(), 3u);
  EXPECT_EQ(h[0], 36);  // blank cells do not raise a row
  EXPECT_GT(h[1], 36);
  EXPECT_GT(h[2], h[1]);  // the narrower column wraps into more lines
  const std::vector<double> stored = {50, 10, 10};
  EXPECT_EQ(calculateAutoRowHeights(widths, &stored, {{"", ""}, {"", ""}}, font), std::vector<double>({50, 36}));

  // A merged cell's text raises only its first row, measured within its own column.
  AnnotationTable merged = read(R"({"columns":[{"title":"A"},{"title":"B"}],"merges":[{"startRow":0,"startCol":0,"endRow":1,"endCol":1}]})");
  merged.rows = {{longText, ""}, {"", ""}};
  const TableGeometry& g = tableGeometry(merged, font);
  EXPECT_EQ(g.rowHeights[0], calculateAutoRowHeights({120, 120}, nullptr, {{longText, ""}}, font)[0]);
  EXPECT_EQ(g.rowHeights[1], 36);
  EXPECT_EQ(g.bodyCellRect(0, 0), QRectF(1, 27, 240, g.rowHeights[0] + 36));
  EXPECT_TRUE(g.bodyCellRect(1, 1).isEmpty());

  // Columns without rows: only the header row.
  EXPECT_EQ(measureAnnotationTable(read(R"({"colWidths":[80],"columns":[{"title":"A"}],"rows":[]})"), 12).height(), 28);
}

TEST(TableMeasure, SizesFollowTheFontSize) {
  const TableMetrics m = TableMetrics::forFontSize(30);
  EXPECT_EQ(m.headerTextPx, 25);
  EXPECT_EQ(m.bodyTextPx, 23.75);
  EXPECT_EQ(m.minRowHeight, 80);
  EXPECT_EQ(m.headerHeight, 60);
  const TableMetrics small = TableMetrics::forFontSize(6);
  EXPECT_EQ(small.headerTextPx, 7);
  EXPECT_EQ(small.minRowHeight, 28);
  EXPECT_EQ(small.headerHeight, 22);
  // Drawn header and measured header are one height.
  TableFont big;
  big.size = 30;
  const AnnotationTable t = read(gridTableJson(1, 1));
  EXPECT_EQ(measureAnnotationTable(t, big).height(), 60 + 80 + 2);
}

TEST(TablePaint, ColoursAndSelection) {
  EXPECT_EQ(TableColors::forTable(std::nullopt, false).headerText.rgba(), 0xFF1E293Bu);
  EXPECT_EQ(TableColors::forTable(0xFFFDE047u, false).headerText.rgba(), 0xDD000000u);  // light custom colour
  EXPECT_EQ(TableColors::forTable(0xFF1E3A8Au, false).headerText.rgba(), 0xFF1E3A8Au);  // dark custom colour
  EXPECT_EQ(TableColors::forTable(0xFF1E3A8Au, true).headerText.rgba(), 0xFFFFFFFFu);

  AnnotationTable t = read(gridTableJson(2, 2));
  t.merges = {{0, 0, 1, 0}};
  const TableGeometry& g = tableGeometry(t, TableFont{});
  QImage image(QSize(260, 120), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter p(&image);
  TablePaintStyle style;
  style.selectedCells = {"cell_1_0"};  // inside the merge: the merged cell shows selected
  paintAnnotationTable(p, QRectF(0, 0, 260, 120), t, style);
  p.end();
  const QColor inMerge = image.pixelColor(g.bodyCellRect(0, 0).center().toPoint());
  const QColor plain = image.pixelColor(g.bodyCellRect(0, 1).center().toPoint());
  const QColor header = image.pixelColor(QPoint(60, 5));
  EXPECT_GT(plain.red(), inMerge.red() + 30);  // covered in the accent
  EXPECT_LT(header.red(), 240);                    // the header band is tinted
  EXPECT_EQ(image.pixelColor(250, 60), QColor(Qt::white));  // nothing beyond the frame
}

// The painter draws the cells' glyphs together; each cell's text drawn on its own over the
// same table without texts must give the very same pixels.
TEST(TablePaint, TextsDrawnTogetherMatchEachCellDrawnAlone) {
  AnnotationTable t = read(gridTableJson(3, 4));
  t.columns = {QStringLiteral("**标题** A"), QStringLiteral("<font color=\"red\">红</font>黑 B"), QString(),
               QStringLiteral("D")};
  t.rows = {{QStringLiteral("**要点 1** 与对照"), QStringLiteral("项 <u>划</u>线"), QStringLiteral("x"),
             QStringLiteral("<font color=\"#2196f3\">蓝</font><font color=\"red\">红</font>y")},
            {QStringLiteral("很长的一段文字需要在列宽之内折行显示"), QString(), QStringLiteral("*斜* z"),
             QStringLiteral("g **b** i")},
            {QStringLiteral("合并"), QStringLiteral("x"), QStringLiteral("末"), QStringLiteral("4")}};
  t.colWidths = {130, 120, 110, 125.5};
  t.merges = {{2, 0, 2, 1}};
  const TableFont font;
  const TableGeometry& g = tableGeometry(t, font);
  const QSize size(760, 330);
  const QRectF area(3, 4, 740, 320);
  const auto canvas = [&](TablePaintStyle style) {
    auto image = std::make_unique<QImage>(size, QImage::Format_ARGB32_Premultiplied);
    image->fill(Qt::white);
    auto p = std::make_unique<QPainter>(image.get());
    p->translate(0.3, 0.7);
    p->scale(1.25, 1.25);
    style.font = font;
    paintAnnotationTable(*p, area, t, style);
    return std::pair(std::move(image), std::move(p));
  };

  auto [together, p1] = canvas({});
  p1->end();
  TablePaintStyle bare;
  bare.drawTexts = false;
  auto bareCanvas = canvas(bare);
  std::unique_ptr<QImage>& alone = bareCanvas.first;
  std::unique_ptr<QPainter>& p2 = bareCanvas.second;
  const TableColors colors = TableColors::forTable(std::nullopt, false);
  int drawn = 0;
  const auto drawCell = [&](const QRectF& local, int row, int col) {
    const QString markup = row < 0 ? t.columns[col] : t.cell(row, col);
    if (local.isEmpty() || markup.isEmpty()) return;
    const QRectF box = local.translated(area.topLeft());
    const double width = tableCellLayoutWidth(box.width());
    const TableCellText& text =
        tableCellLayout(t, font, row, col, width, colors.headerText.rgba(), colors.bodyText.rgba());
    ASSERT_LE(width + 8, box.width());  // no cell here needs its own clip
    ASSERT_LE(text.size().height() + 5, box.height());
    p2->save();
    p2->setClipRect(area, Qt::IntersectClip);
    p2->setRenderHint(QPainter::Antialiasing, true);  // as the table's own drawing
    text.draw(*p2, box.topLeft() + QPointF(4, 2.5));
    p2->restore();
    ++drawn;
  };
  for (int c = 0; c < g.columnCount(); ++c) drawCell(g.headerCellRect(c), -1, c);
  for (int r = 0; r < g.rowCount(); ++r)
    for (int c = 0; c < g.columnCount(); ++c) drawCell(g.bodyCellRect(r, c), r, c);
  p2->end();
  EXPECT_EQ(drawn, 13);
  auto [textless, p3] = canvas(bare);
  p3->end();
  EXPECT_NE(*together, *textless);  // the texts show
  int differing = 0;
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) differing += together->pixel(x, y) != alone->pixel(x, y);
  EXPECT_EQ(differing, 0);
}

// A table draws its next frame from what it drew last when nothing about it changed; every
// change (another table after an edit, the selection, the font and back, the place) must
// show as a first drawing of that table shows it.
TEST(TablePaint, KeptDrawingFollowsEveryChange) {
  AnnotationTable t = read(gridTableJson(4, 3));
  t.rows[1][1] = QStringLiteral("**要点** 与对照");
  t.rows[2][0] = QStringLiteral("项 <u>划</u>线");                       // drawn on its own
  t.rows[0][2] = QStringLiteral("很长的一段文字需要在列宽之内折行显示");  // laid out richly
  const QSize size(420, 260);
  const auto draw = [&](const AnnotationTable& table, TablePaintStyle style, QPointF at = {5, 6}) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.scale(1.5, 1.5);
    paintAnnotationTable(p, QRectF(at, QSizeF(260, 160)), table, style);
    p.end();
    return image;
  };
  // A copy carries no memo: it draws as the first time.
  const auto fresh = [&](const AnnotationTable& table, const TablePaintStyle& style, QPointF at = {5, 6}) {
    const AnnotationTable copy(table);
    return draw(copy, style, at);
  };

  const TablePaintStyle plain;
  const QImage first = draw(t, plain);
  EXPECT_EQ(draw(t, plain), first);
  EXPECT_EQ(fresh(t, plain), first);
  // Measured at another font in between: the cell layouts the kept drawing used are gone.
  TableFont other;
  other.size = 20;
  measureAnnotationTable(t, other);
  EXPECT_EQ(draw(t, plain), first);

  struct Case {
    const char* name;
    TablePaintStyle style;
    QPointF at;
  };
  TablePaintStyle selected;
  selected.selectedCells = {QStringLiteral("cell_1_1")};
  TablePaintStyle bigger;
  bigger.font.size = 16;
  TablePaintStyle dark;
  dark.dark = true;
  const std::vector<Case> cases = {{"selection", selected, {5, 6}}, {"font", bigger, {5, 6}},
                                   {"dark page", dark, {5, 6}},     {"moved", plain, {9.5, 2.25}},
                                   {"back", plain, {5, 6}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage image = draw(t, c.style, c.at);
    EXPECT_EQ(image, fresh(t, c.style, c.at));
    if (std::string_view(c.name) != "back") EXPECT_NE(image, first);
    else EXPECT_EQ(image, first);  // the layouts dropped for the other font are made again
  }

  // An edited cell is another table: its drawing shows the new text, not the kept one.
  AnnotationTable edited = t;
  const QImage before = draw(edited, plain);
  EXPECT_EQ(before, first);
  edited = read(edited.toJsonText().replace(QStringLiteral("与对照"), QStringLiteral("已改动")));
  const QImage after = draw(edited, plain);
  EXPECT_NE(after, first);
  EXPECT_EQ(after, fresh(edited, plain));
}


// A table drawn alike a third time copies the inside of its frame from a picture kept from
// the frame before. Every frame must show the pixels a first drawing of the same table shows
// on the same background, also when the background under the table changed since the
// picture was made (the frame's edge and corners blend with it).
TEST(TablePaint, AFrameFromTheKeptPictureHasTheFirstDrawingsPixels) {
  AnnotationTable t = read(gridTableJson(12, 6));
  t.columns = {QStringLiteral("**标题** A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
               QStringLiteral("E"), QStringLiteral("<font color=\"red\">红</font>黑")};
  for (int r = 0; r < 12; ++r)
    for (int c = 0; c < 6; ++c) t.rows[static_cast<size_t>(r)][c] = QStringLiteral("项 %1-%2").arg(r).arg(c);
  t.rows[0][0] = QStringLiteral("**要点 1** 与对照");                      // reaches the rounded corner
  t.rows[5][1] = QStringLiteral("很长的一段文字需要在列宽之内折行显示");  // laid out richly
  t.rows[11][5] = QStringLiteral("末");
  t.rows[3][2] = QStringLiteral("项 <u>划</u>线");  // its line stays under its text
  t.rows[8][0] = QStringLiteral("很长的一段<u>划线</u>文字需要在列宽之内折行显示");
  t.colWidths = {130, 120, 110, 125.5, 90, 100};
  t.merges = {{2, 3, 4, 4}};
  AnnotationTable tinted = t;
  tinted.customColor = 0xFF2196F3u;  // light bands of its own colour let the page show through
  AnnotationTable edited = read(t.toJsonText().replace(QStringLiteral("与对照"), QStringLiteral("已改动")));

  const QSize size(900, 620);
  struct View {
    double scale = 1;
    QPointF shift{10, 12};
    QRectF rect{0, 0, 820, 560};
    std::optional<QRect> clip;
    double opacity = 1;
  };
  const auto draw = [&](const AnnotationTable& table, const TablePaintStyle& style, const View& v, int ground) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < size.width(); ++x)
        line[x] = qRgb((x + 37 * ground) % 256, (3 * y + 71 * ground) % 256, 200 - 40 * ground);
    }
    QPainter p(&image);
    if (v.clip) p.setClipRect(*v.clip);
    p.setOpacity(v.opacity);
    p.translate(v.shift);
    p.scale(v.scale, v.scale);
    paintAnnotationTable(p, v.rect, table, style);
    p.end();
    return image;
  };

  const TablePaintStyle plain;
  TablePaintStyle dark;
  dark.dark = true;
  TablePaintStyle selected;
  selected.selectedCells = {QStringLiteral("cell_1_1"), QStringLiteral("cell_3_3")};
  TablePaintStyle scrolled;
  scrolled.scrollX = 47.5;
  struct Case {
    const char* name;
    const AnnotationTable* table;
    TablePaintStyle style;
    View view;
    bool fromPicture;
  };
  const std::vector<Case> cases = {
      {"at 100 %", &t, plain, {}, true},
      {"zoomed in", &t, plain, {1.75, {0.3, 0.7}}, true},
      {"zoomed out", &t, plain, {0.45, {3.2, 5.6}}, true},
      {"dark page", &t, dark, {}, true},
      {"selected cells", &t, selected, {}, true},
      {"scrolled in a narrower card", &t, scrolled, {1, {10, 12}, {0, 0, 400, 560}}, true},
      {"partly off the image", &t, plain, {1.25, {-180.5, -90.25}}, true},
      {"a part repainted", &t, plain, {1, {10, 12}, {0, 0, 820, 560}, QRect(150, 60, 300, 200)}, true},
      {"dragged, half seen", &t, plain, {1, {10, 12}, {0, 0, 820, 560}, std::nullopt, 0.35}, false},
      {"bands of its own colour", &tinted, plain, {}, false},
      {"an edited cell", &edited, plain, {}, true},
      {"back at 100 %", &t, plain, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int frame = 0; frame < 3; ++frame) {
      SCOPED_TRACE(frame);
      const QImage image = draw(*c.table, c.style, c.view, frame);
      const AnnotationTable copy(*c.table);  // carries no memo: drawn as the first time
      const QImage first = draw(copy, c.style, c.view, frame);
      int differing = 0;
      if (image != first)
        for (int y = 0; y < size.height(); ++y)
          for (int x = 0; x < size.width(); ++x) differing += image.pixel(x, y) != first.pixel(x, y);
      EXPECT_EQ(differing, 0);
    }
    EXPECT_EQ(tableLastDrawnFromPicture(*c.table), c.fromPicture);
  }
}

}  // namespace
}  // namespace hz::mindmap
