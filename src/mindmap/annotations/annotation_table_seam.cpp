#include "mindmap/annotations/annotation_table_seam.h"

#include "base/lanes.h"
#include "mindmap/tables/annotation_table.h"
#include "mindmap/tables/table_measure.h"
#include "mindmap/tables/table_paint.h"

#include <QCache>
#include <QPainter>

#include <algorithm>

#include <memory>

namespace hz::mindmap {

namespace {

QString tableSource(const QeltAnnotation& a) {
  return a.tableData && !a.tableData->isEmpty() ? *a.tableData : QStringLiteral("md:") + a.content;
}

// Parsed tables by their source text: layout and painting ask every frame, the text changes
// only with an edit. The table keeps its measured rows with it.
struct ParsedTable {
  std::optional<AnnotationTable> table;
};

const AnnotationTable* parsedTable(const QeltAnnotation& a) {
  static QCache<QString, ParsedTable> cache(512);
  const QString key = tableSource(a);
  if (ParsedTable* hit = cache.object(key)) return hit->table ? &*hit->table : nullptr;
  auto* entry = new ParsedTable{AnnotationTable::parse(a)};
  const AnnotationTable* out = entry->table ? &*entry->table : nullptr;
  cache.insert(key, entry);
  return out;
}

// Table sizes by source text and font. A layout needs only the size; the parsed table with
// its cell layouts is built for the tables painted.
struct TableSizeKey {
  QString source;
  TableFont font;
  bool operator==(const TableSizeKey&) const = default;
  friend size_t qHash(const TableSizeKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.source, k.font.size, k.font.family, k.font.bold, k.font.italic);
  }
};

constexpr int kTableSizesKept = 20000;

QCache<TableSizeKey, QSizeF>& tableSizes() {
  static QCache<TableSizeKey, QSizeF> sizes(kTableSizesKept);
  return sizes;
}

QSizeF measuredTableSize(const AnnotationTable* table, const TableFont& font) {
  return table ? measureAnnotationTable(*table, font) : measureAnnotationTable(fallbackAnnotationTable(), font);
}

}  // namespace

bool isTableCard(const QeltAnnotation& a) { return isTableAnnotation(a); }

QSizeF tableCardSize(const RavelNode& node, const QeltAnnotation& a) {
  TableSizeKey key{tableSource(a), tableFontFor(a, node)};
  if (const QSizeF* hit = tableSizes().object(key)) return *hit;
  const QSizeF size = measuredTableSize(parsedTable(a), key.font);
  tableSizes().insert(std::move(key), new QSizeF(size));
  return size;
}

void measureTableCardsAhead(const std::vector<TableCardRef>& tables, int threads, base::Lane* lane) {
  // Each worker parses and measures tables of its own; only the sizes come back.
  std::vector<TableSizeKey> keys;
  std::vector<const QeltAnnotation*> pending;
  for (const TableCardRef& t : tables) {
    if (keys.size() >= static_cast<size_t>(kTableSizesKept)) break;
    TableSizeKey key{tableSource(*t.annotation), tableFontFor(*t.annotation, *t.node)};
    if (tableSizes().contains(key)) continue;
    keys.push_back(std::move(key));
    pending.push_back(t.annotation);
  }
  if (keys.empty()) return;
  std::vector<QSizeF> sizes(keys.size());
  threads = std::clamp(threads, 1, 8);
  if (keys.size() < 16) threads = 1;
  base::forEachPiece(lane, threads - 1, keys.size(), [&](int, size_t i) {
    const std::optional<AnnotationTable> table = AnnotationTable::parse(*pending[i]);
    sizes[i] = measuredTableSize(table ? &*table : nullptr, keys[i].font);
  });
  for (size_t i = 0; i < keys.size(); ++i) tableSizes().insert(std::move(keys[i]), new QSizeF(sizes[i]));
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
