#pragma once

// The rows of the blood-gas lab report: value texts, reference ranges, abnormal flags and the
// critical bands that are highlighted. No widgets: the page draws what this gives.
#include "trainers/core/abg_records.h"

#include <QString>

#include <optional>
#include <vector>

namespace hz::trainers {

enum class FlagTone { red, blue, green };

struct AbgLabRow {
  QString label;
  QString valueText;  // with its unit
  QString rangeText;
  std::optional<QString> flag;  // "酸", "碱", "高", "低", "正", …; none for rows without one
  bool highlight = false;       // the value lies in its critical band
};

// The report's blocks: blood gas; electrolytes and computed values (only when the case has
// one of Na, K, Cl, Ca, Mg, osm); additional labs (only when there are any).
std::vector<std::vector<AbgLabRow>> abgLabBlocks(const AbgLabValues& values);

FlagTone toneOf(const QString& flag);
// Fixed-point text rounding half away from zero.
QString fixedText(double value, int decimals);

}  // namespace hz::trainers
