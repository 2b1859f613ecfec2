#include "mindmap/annotations/annotation_table_seam.h"

#include "mindmap/tables/annotation_table.h"
#include "mindmap/tables/table_measure.h"
#include "mindmap/tables/table_paint.h"

#include <QCache>
#include <QPainter>

#include <memory>

namespace hz::mindmap {

namespace {

// Parsed tables by their source text: layout and painting ask every frame, the text changes
// only with an edit. The table keeps its measured rows with it.
struct ParsedTable {
  std::optional<AnnotationTable> table;
};

const AnnotationTable* parsedTable(const QeltAnnotation& a) {
  static QCache<QString, ParsedTable> cache(512);
  const QString key = a.tableData && !a.tableData->isEmpty() ? *a.tableData : QStringLiteral("md:") + a.content;
  if (ParsedTable* hit = cache.object(key)) return hit->table ? &*hit->table : nullptr;
  auto* entry = new ParsedTable{AnnotationTable::parse(a)};
  const AnnotationTable* out = entry->table ? &*entry->table : nullptr;
  cache.insert(key, entry);
  return out;
}

}  // namespace

bool isTableCard(const QeltAnnotation& a) { return isTableAnnotation(a); }

QSizeF tableCardSize(const RavelNode& node, const QeltAnnotation& a) {
  const AnnotationTable* table = parsedTable(a);
  if (!table) return measureAnnotationTable(fallbackAnnotationTable(), tableFontFor(a, node));
  return measureAnnotationTable(*table, tableFontFor(a, node));
}

void paintTableCard(QPainter& p, const QRectF& rect, const RavelNode& node, const QeltAnnotation& a, bool dark) {
  TablePaintStyle style;
  style.dark = dark;
  style.font = tableFontFor(a, node);
  if (const AnnotationTable* table = parsedTable(a)) {
    paintAnnotationTable(p, rect, *table, style);
  } else {
    paintAnnotationTable(p, rect, fallbackAnnotationTable(), style);
  }
}

}  // namespace hz::mindmap
