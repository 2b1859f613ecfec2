#pragma once

// The teaching texts of the study materials the stand-in serves: one sheet for every entry of
// the summary tables, the featured notes and the handwritten notes. Written for this project
// as short teaching samples (not taken from a textbook); each says so on its page.
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace hz::materials::samples {

// One page: a table (headers and rows) or, without headers, a list of points.
struct SampleSheet {
  QStringList headers;
  std::vector<QStringList> rows;  // a point list: one text per row
  bool landscape = true;
};

// The sheet of a summary table, by the table's id; none for an id without a text.
std::optional<SampleSheet> summaryTableSheet(const QString& id);
// The sheet of a note of the featured ("featured") or handwritten ("handwritten") catalog,
// by its relative path; none for a path without a text.
std::optional<SampleSheet> noteSheet(const QString& collection, const QString& relPath);

}  // namespace hz::materials::samples
