/*
 * Turns one case's lab values into the text rows of the report and maps each row's flag to a
 * colour tone. abgLabBlocks describes a row by a Spec holding its range, flag words and critical
 * band, and rowOf applies that Spec to the number. Values the case lacks get no row, so the blocks
 * vary in length. The flag words are the link to toneOf: a new word in a Spec shows green until
 * toneOf knows it too.
 */
#include "trainers/core/abg_lab_report.h"

#include <cmath>

namespace hz::trainers {

namespace {

// Filled by position in abgLabBlocks, so the order of the members matters. The flag bounds and the
// critical band are independent: potassium 5.7 is flagged high but not highlighted, 6.2 is both.
struct Spec {
  const char* label;
  int decimals;
  const char* unit;
  const char* range;
  std::optional<double> low, high;          // flag bounds; none: never flagged that way
  const char* lowFlag = "低";
  const char* highFlag = "高";
  std::optional<double> critLow, critHigh;  // critical band; none: never highlighted
  bool signedValue = false;
};

// The bounds are strict, so a value exactly on a limit counts as normal: PaCO2 45 gets "正". Flag
// and highlight test the number itself, not its rounded text.
AbgLabRow rowOf(const Spec& s, double v) {
  AbgLabRow r;
  r.label = QString::fromUtf8(s.label);
  QString value = fixedText(v, s.decimals);
  // Negative numbers already carry their sign; only the plus has to be added.
  if (s.signedValue && v > 0) value.prepend(QLatin1Char('+'));
  r.valueText = value + QString::fromUtf8(s.unit);
  r.rangeText = QString::fromUtf8(s.range);
  if (s.low && v < *s.low) r.flag = QString::fromUtf8(s.lowFlag);
  else if (s.high && v > *s.high) r.flag = QString::fromUtf8(s.highFlag);
  else r.flag = QStringLiteral("正");
  r.highlight = (s.critLow && v < *s.critLow) || (s.critHigh && v > *s.critHigh);
  return r;
}

constexpr std::optional<double> none = std::nullopt;

}  // namespace

QString fixedText(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  // For example, 2.25 with one decimal becomes 22.5, then 23, and is shown as 2.3.
  const double rounded = std::round(value * scale) / scale;  // half away from zero
  // A small negative such as -0.04 rounds to negative zero, which would print as "-0.0"; comparing
  // with 0 replaces it by plain zero.
  return QString::number(rounded == 0 ? 0.0 : rounded, 'f', decimals);
}

// An acid pH is red although the value is low, which is why pH has flag words of its own. Both
// compound flags of the corrected bicarbonate must match to the character.
FlagTone toneOf(const QString& flag) {
  if (flag == QStringLiteral("酸") || flag == QStringLiteral("高") || flag == QStringLiteral("高(并代碱)")) return FlagTone::red;
  if (flag == QStringLiteral("碱") || flag == QStringLiteral("低") || flag == QStringLiteral("低(并正常AG代酸)"))
    return FlagTone::blue;
  return FlagTone::green;
}

std::vector<std::vector<AbgLabRow>> abgLabBlocks(const AbgLabValues& v) {
  std::vector<std::vector<AbgLabRow>> blocks;
  std::vector<AbgLabRow> gas;
  gas.push_back(rowOf({"pH (酸碱度)", 2, "", "7.35 ~ 7.45", 7.35, 7.45, "酸", "碱"}, v.pH));
  gas.push_back(rowOf({"PaCO₂ (二氧化碳分压)", 1, " mmHg", "35.0 ~ 45.0", 35, 45}, v.PaCO2));
  gas.push_back(rowOf({"PaO₂ (动脉氧分压)", 1, " mmHg", "80.0 ~ 100.0", 80, none}, v.PaO2));
  gas.push_back(rowOf({"AB (实际碳酸氢盐)", 1, " mmol/L", "22.0 ~ 26.0", 22, 26}, v.AB));
  if (v.SB) gas.push_back(rowOf({"SB (标准碳酸氢盐)", 1, " mmol/L", "22.0 ~ 27.0", 22, 27}, *v.SB));
  if (v.BB) gas.push_back(rowOf({"BB (全血缓冲碱)", 1, " mmol/L", "45.0 ~ 55.0", 45, 55}, *v.BB));
  if (v.BE) {
    // signedValue is the last member, so it is set by name here instead of spelling out the flag
    // words and critical bounds before it.
    Spec be{"BE (碱剩余)", 1, " mmol/L", "-3.0 ~ +3.0", -3, 3};
    be.signedValue = true;
    gas.push_back(rowOf(be, *v.BE));
  }
  blocks.push_back(std::move(gas));

  if (v.Na || v.K || v.Cl || v.Ca || v.Mg || v.osm) {
    std::vector<AbgLabRow> el;
    if (v.osm) el.push_back(rowOf({"血浆有效渗透压", 1, " mOsm/L", "280.0 ~ 310.0", 280, 310, "低", "高", 280, 310}, *v.osm));
    if (v.Na) el.push_back(rowOf({"Na⁺ (血钠)", 1, " mmol/L", "135.0 ~ 145.0", 135, 145, "低", "高", 130, 150}, *v.Na));
    if (v.K) el.push_back(rowOf({"K⁺ (血钾)", 1, " mmol/L", "3.5 ~ 5.5", 3.5, 5.5, "低", "高", 3.0, 6.0}, *v.K));
    if (v.Cl) el.push_back(rowOf({"Cl⁻ (血氯)", 1, " mmol/L", "98.0 ~ 106.0", 98, 106}, *v.Cl));
    if (v.Ca) el.push_back(rowOf({"Ca²⁺ (血钙)", 2, " mmol/L", "2.25 ~ 2.75", 2.25, 2.75, "低", "高", 1.75, 3.5}, *v.Ca));
    if (v.Mg) el.push_back(rowOf({"Mg²⁺ (血镁)", 2, " mmol/L", "0.75 ~ 1.25", 0.75, 1.25, "低", "高", 0.5, 2.5}, *v.Mg));
    if (v.P) el.push_back(rowOf({"P (无机磷)", 2, " mmol/L", "0.81 ~ 1.45", 0.81, 1.45}, *v.P));
    // No lower bound: a small gap is still "正". The critical limit equals the upper bound, so a
    // gap of 16 is both flagged and highlighted.
    if (v.anion_gap) el.push_back(rowOf({"AG (阴离子间隙)", 1, " mmol/L", "8.0 ~ 14.0", none, 14, "低", "高", none, 14}, *v.anion_gap));
    if (v.delta_ag) el.push_back(rowOf({"ΔAG (间隙变量)", 1, " mmol/L", "0.0 ~ 2.0", none, 2}, *v.delta_ag));
    if (v.corrected_hco3)
      el.push_back(rowOf({"校正 HCO₃⁻", 1, " mmol/L", "22.0 ~ 26.0", 22, 26, "低(并正常AG代酸)", "高(并代碱)", 22, 26}, *v.corrected_hco3));
    blocks.push_back(std::move(el));
  }

  if (!v.additional_labs.empty()) {
    std::vector<AbgLabRow> extra;
    // These values arrive as finished text, so there is no range to compare with and the row has
    // no flag at all, unlike a normal row with "正".
    for (const auto& [name, value] : v.additional_labs) extra.push_back({name, value, QStringLiteral("-"), std::nullopt, false});
    blocks.push_back(std::move(extra));
  }
  return blocks;
}

}  // namespace hz::trainers
