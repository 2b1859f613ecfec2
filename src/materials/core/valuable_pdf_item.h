#pragma once

// One PDF document the page editor opens: a summary table of the fixed catalog, or an item
// the handwritten and featured catalogs build for one of their files.
#include "base/json.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace hz::materials {

struct ValuablePdfItem {
  QString id;        // names the annotation file; a table's remote object is "<id>.pdf"
  QString title;
  QString subject;   // groups the catalog; names the seed sub-folder, the copy folder, the note book
  QString fileName;  // in the cache and seed folders, with ".pdf"
  QString sizeText;
  QString description;
  bool isCloudAvailable = false;
  QString icon;      // a glyph shown in lists

  base::Json toJson() const;
  static ValuablePdfItem fromJson(const base::Json& json);
  bool operator==(const ValuablePdfItem&) const = default;
};

// The fourteen summary tables, in catalog order.
const std::vector<ValuablePdfItem>& valuablePdfCatalog();
// The catalog's subjects in order of first appearance.
QStringList valuableSubjects();
std::vector<ValuablePdfItem> valuableItemsOf(const QString& subject);
// The toolbox card's line counted from the catalog: "8 大学科 · 14 份总结大表".
QString valuableToolboxLine();

}  // namespace hz::materials
