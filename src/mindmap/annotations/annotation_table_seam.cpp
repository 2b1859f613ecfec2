#include "mindmap/annotations/annotation_table_seam.h"

#include "base/json.h"
#include "richtext/core/markdown_table.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace hz::mindmap {

namespace {

// The cells of a table document: header texts and body rows; empty when it reads as none.
struct TableGrid {
  std::vector<QString> header;
  std::vector<std::vector<QString>> rows;
  std::vector<double> widths;
};

std::optional<QString> tableSource(const QeltAnnotation& a) {
  if (a.tableData && !a.tableData->isEmpty()) return a.tableData;
  if (a.tableData) return std::nullopt;
  return richtext::qeltMdTableToJson(a.content);
}

QString cellText(const base::Json& cell) {
  if (cell.is_object() && cell.contains("value") && cell["value"].is_string())
    return QString::fromStdString(cell["value"].get<std::string>());
  return {};
}

TableGrid readGrid(const QeltAnnotation& a) {
  TableGrid g;
  const auto source = tableSource(a);
  if (!source) return g;
  const base::Json doc = base::Json::parse(source->toStdString(), nullptr, false);
  if (!doc.is_object()) return g;
  if (doc.contains("columns") && doc["columns"].is_array()) {
    for (const base::Json& c : doc["columns"]) {
      g.header.push_back(c.is_object() && c.contains("title") && c["title"].is_string()
                             ? QString::fromStdString(c["title"].get<std::string>())
                             : QString());
    }
  }
  if (doc.contains("rows") && doc["rows"].is_array()) {
    for (const base::Json& r : doc["rows"]) {
      std::vector<QString> row;
      for (size_t c = 0; c < g.header.size(); ++c) {
        const std::string key = "field_" + std::to_string(c);
        row.push_back(r.is_object() && r.contains(key) ? cellText(r[key]) : QString());
      }
      g.rows.push_back(std::move(row));
    }
  }
  if (doc.contains("colWidths") && doc["colWidths"].is_array()) {
    for (const base::Json& w : doc["colWidths"])
      if (w.is_number()) g.widths.push_back(w.get<double>());
  }
  return g;
}

double bodyRowHeight(double fontSize) { return std::clamp(3 * fontSize, 28.0, 80.0); }
constexpr double kHeaderHeight = 26;

}  // namespace

bool isTableCard(const QeltAnnotation& a) {
  if (a.tableData && !a.tableData->isEmpty()) return true;
  return richtext::qeltMdTableToJson(a.content).has_value();
}

QSizeF tableCardSize(const QeltAnnotation& a, double fontSize) {
  const TableGrid g = readGrid(a);
  double width = 240;
  if (!g.widths.empty()) {
    width = 0;
    for (double w : g.widths) width += w;
  }
  const size_t rows = g.header.empty() ? 2 : g.rows.size();
  return {width, kHeaderHeight + static_cast<double>(rows) * bodyRowHeight(fontSize)};
}

void paintTableCard(QPainter& p, const QRectF& rect, const QeltAnnotation& a, double fontSize, QColor kind,
                    bool dark) {
  TableGrid g = readGrid(a);
  if (g.header.empty()) {
    g.header = {QStringLiteral("项目"), QStringLiteral("特征")};
    g.rows = {{QStringLiteral("要点 1"), QStringLiteral("要点对比项 A")},
              {QStringLiteral("要点 2"), QStringLiteral("要点对比项 B")}};
  }
  const size_t cols = g.header.size();
  std::vector<double> widths(cols, rect.width() / static_cast<double>(cols));
  if (g.widths.size() == cols) {
    double sum = 0;
    for (double w : g.widths) sum += w;
    for (size_t c = 0; c < cols && sum > 0; ++c) widths[c] = g.widths[c] * rect.width() / sum;
  }
  p.save();
  QPainterPath frame;
  frame.addRoundedRect(rect, 6, 6);
  p.setClipPath(frame);
  QColor fill = kind;
  fill.setAlphaF(dark ? 0.10 : 0.06);
  p.fillRect(rect, fill);
  QColor head = kind;
  head.setAlphaF(dark ? 0.28 : 0.16);
  p.fillRect(QRectF(rect.topLeft(), QSizeF(rect.width(), kHeaderHeight)), head);
  QColor line = kind;
  line.setAlphaF(0.35);
  p.setPen(QPen(line, 1));
  const double rowH = bodyRowHeight(fontSize);
  QFont font;
  font.setPixelSize(std::max(7, qRound(std::clamp(fontSize * 0.8333333333333334, 7.0, 36.0))));
  const QColor text = dark ? QColor(0xE2, 0xE8, 0xF0) : QColor(0x33, 0x41, 0x55);
  double x = rect.left();
  for (size_t c = 0; c < cols; ++c) {
    if (c > 0) p.drawLine(QPointF(x, rect.top()), QPointF(x, rect.bottom()));
    font.setBold(true);
    p.setFont(font);
    p.setPen(text);
    p.drawText(QRectF(x + 6, rect.top(), widths[c] - 12, kHeaderHeight), Qt::AlignVCenter | Qt::AlignLeft,
               g.header[c]);
    font.setBold(false);
    p.setFont(font);
    for (size_t r = 0; r < g.rows.size(); ++r) {
      const double y = rect.top() + kHeaderHeight + static_cast<double>(r) * rowH;
      p.drawText(QRectF(x + 6, y, widths[c] - 12, rowH), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap,
                 c < g.rows[r].size() ? g.rows[r][c] : QString());
    }
    p.setPen(QPen(line, 1));
    x += widths[c];
  }
  for (size_t r = 0; r <= g.rows.size(); ++r) {
    const double y = rect.top() + kHeaderHeight + static_cast<double>(r) * rowH;
    if (y < rect.bottom() - 0.5) p.drawLine(QPointF(rect.left(), y), QPointF(rect.right(), y));
  }
  p.restore();
  p.setPen(QPen(kind, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

QWidget* startTableEditing(QWidget*, const RavelNode&, const QeltAnnotation&, std::function<void(const QString&)>) {
  return nullptr;
}

}  // namespace hz::mindmap
