/*
 * Turns two input tables into blood-gas questions with lab values, four options and a seven-step
 * analysis. Acid-base cases are built backwards, from a chosen primary value, shift and anion gap
 * to a full set of values, and then diagnosed forwards from those rounded values. The result must
 * equal the code the table expects; a mismatch throws and ends the whole generation, so no
 * question contradicts its own numbers. Electrolyte cases take their diagnosis and much of their
 * analysis from the table. One running index over both tables decides which letter is right.
 */
#include "trainers/core/abg_case_generator.h"

#include "trainers/core/abg_case_table.h"
#include "trainers/core/abg_lab_report.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace hz::trainers {

// With HCO₃⁻ 24 and PaCO₂ 40 the ratio is 24 / 1.2 = 20, its log 1.30, and pH 7.40. Both values
// must be above zero.
double hendersonPh(double hco3, double paco2) { return 6.1 + std::log10(hco3 / (0.03 * paco2)); }
double anionGap(double na, double cl, double hco3) { return na - (cl + hco3); }
// The same rule is written out again in expectedPartner; change both together. HCO₃⁻ 12 gives 26.
double wintersExpectedPaco2(double hco3) { return 1.5 * hco3 + 8; }
// Recognizes the rule by the opening words of step 5, which buildAcidBase starts with the formula
// text from expectedPartner. Rewording that text makes this answer false.
bool usesWinters(const AbgQuestion& c) { return c.sop_analysis.step5_compensation.startsWith(QStringLiteral("Winter")); }

// These codes are joined with + and compared with the table's expected text, and also go into the
// JSON, so renaming one means changing the table too.
QString acidBaseCode(AcidBase d) {
  switch (d) {
    case AcidBase::metabolicAcidosisHighAg: return QStringLiteral("metabolic_acidosis_high_ag");
    case AcidBase::metabolicAcidosisNormalAg: return QStringLiteral("metabolic_acidosis_normal_ag");
    case AcidBase::metabolicAlkalosis: return QStringLiteral("metabolic_alkalosis");
    case AcidBase::respiratoryAcidosis: return QStringLiteral("respiratory_acidosis");
    case AcidBase::respiratoryAlkalosis: return QStringLiteral("respiratory_alkalosis");
  }
  return {};
}

// The fixed distractors spell some of these names out. Keep the wording equal, or a distractor
// that means the same as the right answer is no longer filtered out.
QString acidBaseName(AcidBase d) {
  switch (d) {
    case AcidBase::metabolicAcidosisHighAg: return QStringLiteral("AG增高型代谢性酸中毒");
    case AcidBase::metabolicAcidosisNormalAg: return QStringLiteral("AG正常型代谢性酸中毒");
    case AcidBase::metabolicAlkalosis: return QStringLiteral("代谢性碱中毒");
    case AcidBase::respiratoryAcidosis: return QStringLiteral("呼吸性酸中毒");
    case AcidBase::respiratoryAlkalosis: return QStringLiteral("呼吸性碱中毒");
  }
  return {};
}

// The teaching key is added only when a primary disorder is set, which buildAcidBase does and
// buildElectrolyte does not. Components keep their order, the primary first.
base::Json AbgTeachingCase::toJson() const {
  base::Json j = question.toJson();
  if (primary) {
    base::Json parts = base::Json::array();
    for (AcidBase d : components) parts.push_back(base::toStd(acidBaseCode(d)));
    j["teaching_key"] = base::Json{{"primary", base::toStd(acidBaseCode(*primary))},
                                   {"chronic", chronic},
                                   {"components", parts}};
  }
  return j;
}

namespace {

using abgtable::AcidBaseInput;
using abgtable::ElectrolyteInput;

// Halves round away from zero: 2.25 becomes 2.3 and -2.25 becomes -2.3. Values are rounded before
// they are judged, so the verdict fits the figures the reader sees.
double round1(double v) { return std::round(v * 10) / 10; }
double round2(double v) { return std::round(v * 100) / 100; }
QString n1(double v) { return fixedText(v, 1); }
QString n2(double v) { return fixedText(v, 2); }

bool isMetabolic(AcidBase d) { return d == AcidBase::metabolicAcidosisHighAg || d == AcidBase::metabolicAcidosisNormalAg || d == AcidBase::metabolicAlkalosis; }
bool isAcid(AcidBase d) { return d != AcidBase::metabolicAlkalosis && d != AcidBase::respiratoryAlkalosis; }
bool isMetabolicAcidosis(AcidBase d) { return d == AcidBase::metabolicAcidosisHighAg || d == AcidBase::metabolicAcidosisNormalAg; }

// The partner value full compensation gives, with its tolerance.
struct Expectation {
  double centre, tolerance;
  QString formula;  // the rule as the analysis writes it
};

// For a metabolic primary, value is HCO₃⁻ and the result is PaCO₂; for a respiratory one it is the
// other way round. chronic matters only for the respiratory rules: PaCO₂ 60 gives 24 + 0.35 × 20 =
// 31 ± 3 when chronic, 24 + 0.1 × 20 = 26 ± 1.5 when acute.
Expectation expectedPartner(AcidBase primary, bool chronic, double value) {
  switch (primary) {
    case AcidBase::metabolicAcidosisHighAg:
    case AcidBase::metabolicAcidosisNormalAg:
      return {1.5 * value + 8, 2, QStringLiteral("Winter 公式：预计 PaCO₂ = 1.5 × HCO₃⁻ + 8 ± 2")};
    case AcidBase::metabolicAlkalosis:
      // HCO₃⁻ 40 gives 40 + 0.7 × 16 = 51.2, so 46.2 to 56.2 counts as compensated.
      return {40 + 0.7 * (value - 24), 5, QStringLiteral("代碱预计 PaCO₂ = 40 + 0.7 × ΔHCO₃⁻ ± 5")};
    case AcidBase::respiratoryAcidosis:
      return chronic ? Expectation{24 + 0.35 * (value - 40), 3, QStringLiteral("慢性呼酸预计 HCO₃⁻ = 24 + 0.35 × ΔPaCO₂ ± 3")}
                     : Expectation{24 + 0.1 * (value - 40), 1.5, QStringLiteral("急性呼酸预计 HCO₃⁻ = 24 + 0.1 × ΔPaCO₂ ± 1.5")};
    case AcidBase::respiratoryAlkalosis:
      return chronic ? Expectation{24 - 0.5 * (40 - value), 2.5, QStringLiteral("慢性呼碱预计 HCO₃⁻ = 24 − 0.5 × ΔPaCO₂ ± 2.5")}
                     : Expectation{24 - 0.2 * (40 - value), 2.5, QStringLiteral("急性呼碱预计 HCO₃⁻ = 24 − 0.2 × ΔPaCO₂ ± 2.5")};
  }
  return {0, 0, {}};
}

// What the anion gap shows beside the primary disorder.
enum class GapFinding { normal, pureHighAg, highAgWithAlkalosis, highAgWithNormalAgAcidosis };

// corrected is the bicarbonate there would be without the acids behind the raised gap: the
// measured value plus deltaAg.
struct Gap {
  double ag, deltaAg, deltaHco3, corrected;
  std::optional<double> ratio;  // none when the bicarbonate did not fall
  GapFinding finding;
};

// Reads the gap in two ways and insists that they agree. Na 140, Cl 104, HCO₃⁻ 12: gap 24, deltaAg
// 12, fall 12, corrected 24, ratio 1, so a pure high-gap acidosis. Na 140, Cl 100, HCO₃⁻ 14: gap
// 26, corrected 28 says alkalosis but ratio 14 / 10 = 1.4 says pure, so it throws.
Gap gapOf(double na, double cl, double hco3) {
  Gap g{};
  g.ag = round1(anionGap(na, cl, hco3));
  g.deltaAg = round1(g.ag - 12);
  g.deltaHco3 = round1(24 - hco3);
  g.corrected = round1(hco3 + g.deltaAg);
  // Left empty when bicarbonate did not fall, which avoids dividing by zero and a negative ratio
  // without meaning.
  if (g.deltaHco3 > 0) g.ratio = round2(g.deltaAg / g.deltaHco3);
  // A gap up to 14 returns before the two readings are compared; the other fields are filled
  // already, and deltaAg can be negative here.
  if (g.ag <= 14) {
    g.finding = GapFinding::normal;
    return g;
  }
  // Strict limits: exactly 22 or 26 still counts as a pure high-gap acidosis.
  const bool alkalosisByCorrection = g.corrected > 26, acidosisByCorrection = g.corrected < 22;
  g.finding = alkalosisByCorrection ? GapFinding::highAgWithAlkalosis
              : acidosisByCorrection ? GapFinding::highAgWithNormalAgAcidosis
                                     : GapFinding::pureHighAg;
  // The delta ratio must read the same way, or the case teaches two answers.
  if (g.ratio) {
    const GapFinding byRatio = *g.ratio > 2 ? GapFinding::highAgWithAlkalosis
                               : *g.ratio < 0.8 ? GapFinding::highAgWithNormalAgAcidosis
                                                : GapFinding::pureHighAg;
    if (byRatio != g.finding) throw std::logic_error("delta ratio and corrected bicarbonate disagree");
  } else if (g.finding != GapFinding::highAgWithAlkalosis) {
    throw std::logic_error("a raised gap without a fall of bicarbonate hides an alkalosis");
  }
  return g;
}

QString nameOf(AcidBase d, bool withChronicity, bool chronic) {
  QString name = acidBaseName(d);
  if (withChronicity && !isMetabolic(d)) name.prepend(chronic ? QStringLiteral("慢性") : QStringLiteral("急性"));
  return name;
}

// A single disorder is marked as compensated or not; for two or three that flag is ignored. Only
// the first name can carry acute or chronic. parts must hold one to three disorders.
QString answerText(const std::vector<AcidBase>& parts, bool chronic, bool compensated) {
  if (parts.size() == 1)
    return nameOf(parts[0], true, chronic) + (compensated ? QStringLiteral("（代偿）") : QStringLiteral("（失代偿）"));
  QStringList names;
  for (size_t i = 0; i < parts.size(); ++i) names << nameOf(parts[i], i == 0, chronic);
  if (parts.size() == 2) return names.join(QStringLiteral("合并"));
  return QStringLiteral("三重酸碱失衡：") + names.join(QStringLiteral(" + "));
}

// Three wrong answers close to the right one: one thing changed each, then common confusions.
QStringList distractors(const std::vector<AcidBase>& parts, bool chronic, bool compensated, const QString& right) {
  QStringList candidates;
  const AcidBase first = parts.front();
  if (parts.size() == 1) {
    if (isMetabolicAcidosis(first))
      candidates << answerText({first == AcidBase::metabolicAcidosisHighAg ? AcidBase::metabolicAcidosisNormalAg : AcidBase::metabolicAcidosisHighAg},
                               chronic, compensated);
    if (!isMetabolic(first)) candidates << answerText(parts, !chronic, compensated);
    candidates << answerText(parts, chronic, !compensated);
    // Adds a second disorder that pushes pH the same way as the first, so the direction of pH
    // alone does not rule the option out.
    candidates << answerText({first, isMetabolic(first) ? (isAcid(first) ? AcidBase::respiratoryAcidosis : AcidBase::respiratoryAlkalosis)
                                                        : (isAcid(first) ? AcidBase::metabolicAcidosisHighAg : AcidBase::metabolicAlkalosis)},
                             chronic, compensated);
  } else {
    candidates << answerText({first}, chronic, false);
    std::vector<AcidBase> swapped = parts;
    // Turns respiratory parts round and makes an added metabolic alkalosis a normal-gap acidosis.
    // If no part qualifies, as with high-gap plus normal-gap acidosis, the text equals the right
    // answer and is filtered out below.
    for (AcidBase& d : swapped) {
      if (d == AcidBase::respiratoryAcidosis) d = AcidBase::respiratoryAlkalosis;
      else if (d == AcidBase::respiratoryAlkalosis) d = AcidBase::respiratoryAcidosis;
      else if (d == AcidBase::metabolicAlkalosis && parts.front() != d) d = AcidBase::metabolicAcidosisNormalAg;
    }
    candidates << answerText(swapped, chronic, compensated);
    if (parts.size() == 3) candidates << answerText({parts[0], parts[1]}, chronic, compensated);
    else candidates << answerText({parts[1]}, chronic, false);
  }
  candidates << QStringLiteral("AG正常型代谢性酸中毒（失代偿）") << QStringLiteral("代谢性碱中毒（失代偿）")
             << QStringLiteral("急性呼吸性酸中毒（失代偿）") << QStringLiteral("慢性呼吸性碱中毒（代偿）")
             << QStringLiteral("AG增高型代谢性酸中毒合并呼吸性碱中毒");
  QStringList out;
  // Drops the right answer and repeats. Fewer than three can remain, which the caller checks.
  for (const QString& c : candidates)
    if (c != right && !out.contains(c) && out.size() < 3) out << c;
  return out;
}

// Needs AB, pH and PaO₂ set beforehand. AB 24 at pH 7.40 gives be = 0.93 × -0.4 = -0.37, so BE
// -0.4, SB 24.1 and BB 47.6. SB and BB start from the unrounded be to avoid rounding twice. SaO₂
// is a coarse step: 97 from PaO₂ 80, 91 from 60, otherwise 85.
void fillDerived(AbgLabValues& v) {
  const double be = 0.93 * (v.AB - 24.4 + 14.8 * (v.pH - 7.4));
  v.BE = round1(be);
  v.SB = round1(24.4 + be * 0.9);
  v.BB = round1(48 + be);
  v.SaO2 = v.PaO2 >= 80 ? 97 : (v.PaO2 >= 60 ? 91 : 85);
}

// 7.35 and 7.45 themselves count as in range, the same limits that decide compensated in
// buildAcidBase.
QString phStep(double ph) {
  const QString t = n2(ph);
  return ph < 7.35   ? QStringLiteral("pH %1 < 7.35，存在酸血症。").arg(t)
         : ph > 7.45 ? QStringLiteral("pH %1 > 7.45，存在碱血症。").arg(t)
                     : QStringLiteral("pH %1 位于 7.35 ~ 7.45 之内，需警惕代偿或混合型失衡。").arg(t);
}

// Reads SB, BB and BE without a check, so fillDerived must have run. A plus sign is added only
// above zero; n1 brings the minus itself.
QString beStep(const AbgLabValues& v) {
  return QStringLiteral("SB %1、BB %2、BE %3 mmol/L，%4。")
      .arg(n1(*v.SB), n1(*v.BB), (*v.BE > 0 ? QStringLiteral("+") : QString()) + n1(*v.BE),
           *v.BE < -3  ? QStringLiteral("代谢成分呈酸性改变")
           : *v.BE > 3 ? QStringLiteral("代谢成分呈碱性改变")
                       : QStringLiteral("代谢成分大致正常"));
}

// The near-equal case is tested first, so a difference under 1 is not read as a respiratory
// change.
QString abStep(const AbgLabValues& v) {
  return std::abs(v.AB - *v.SB) < 1 ? QStringLiteral("AB %1 ≈ SB %2，呼吸因素对碳酸氢盐影响不大。").arg(n1(v.AB), n1(*v.SB))
         : v.AB > *v.SB ? QStringLiteral("AB %1 > SB %2，提示 CO₂ 潴留（呼吸性酸中毒成分）。").arg(n1(v.AB), n1(*v.SB))
                        : QStringLiteral("AB %1 < SB %2，提示 CO₂ 排出过多（呼吸性碱中毒成分）。").arg(n1(v.AB), n1(*v.SB));
}

// The side is split at 7.40, not at the normal range, because a compensated pH such as 7.37 still
// leans towards its cause. Respiratory texts take PaCO₂ before AB, metabolic ones AB first, so the
// argument order differs.
QString primaryStep(AcidBase primary, const AbgLabValues& v) {
  const QString side = v.pH < 7.40 ? QStringLiteral("偏酸") : QStringLiteral("偏碱");
  switch (primary) {
    case AcidBase::metabolicAcidosisHighAg:
    case AcidBase::metabolicAcidosisNormalAg:
      return QStringLiteral("pH %1 %2，AB %3 mmol/L 降低与 pH 方向一致，原发为代谢性酸中毒；PaCO₂ %4 mmHg 是否恰当由代偿公式判断。")
          .arg(n2(v.pH), side, n1(v.AB), n1(v.PaCO2));
    case AcidBase::metabolicAlkalosis:
      return QStringLiteral("pH %1 %2，AB %3 mmol/L 升高与 pH 方向一致，原发为代谢性碱中毒；PaCO₂ %4 mmHg 是否恰当由代偿公式判断。")
          .arg(n2(v.pH), side, n1(v.AB), n1(v.PaCO2));
    case AcidBase::respiratoryAcidosis:
      return QStringLiteral("pH %1 %2，PaCO₂ %3 mmHg 升高与 pH 方向一致，原发为呼吸性酸中毒；AB %4 mmol/L 是否恰当由代偿公式判断。")
          .arg(n2(v.pH), side, n1(v.PaCO2), n1(v.AB));
    case AcidBase::respiratoryAlkalosis:
      return QStringLiteral("pH %1 %2，PaCO₂ %3 mmHg 降低与 pH 方向一致，原发为呼吸性碱中毒；AB %4 mmol/L 是否恰当由代偿公式判断。")
          .arg(n2(v.pH), side, n1(v.PaCO2), n1(v.AB));
  }
  return {};
}

// Computes the values, collects the disorders they show, checks them against the table and only
// then writes answers and analysis. Any contradiction in an input row throws.
AbgTeachingCase buildAcidBase(const AcidBaseInput& in, int index) {
  AbgTeachingCase out;
  AbgQuestion& q = out.question;
  q.id = QString::fromLatin1(in.id);
  q.case_id = q.id.toUpper();
  q.difficulty = QString::fromLatin1(in.difficulty);
  q.etiology_cn = QString::fromUtf8(in.etiology);
  q.category = QStringLiteral("acid_base");
  q.age = in.age;
  q.sex = QString::fromLatin1(in.sex);
  q.question = QStringLiteral("根据上述血气分析指标及临床表现，该患者最明确的酸碱平衡诊断是？");
  q.case_history = QString::fromUtf8(in.history) + QStringLiteral("（教学样例，病例为自编）");

  // The values: the primary one as chosen, its partner from the compensation rule moved by
  // the chosen shift, the chloride that gives the chosen gap.
  const bool metabolic = isMetabolic(in.primary);
  const Expectation e = expectedPartner(in.primary, in.chronic, in.primaryValue);
  AbgLabValues& v = q.lab_values;
  // Example for a metabolic acidosis with HCO₃⁻ 12 and no shift: PaCO₂ 1.5 × 12 + 8 = 26 and pH
  // 6.1 + log10(12 / 0.78) = 7.29. pH uses the rounded AB and PaCO₂, so a reader can recompute it
  // from the printed values.
  v.AB = round1(metabolic ? in.primaryValue : e.centre + in.partnerShift);
  v.PaCO2 = round1(metabolic ? e.centre + in.partnerShift : in.primaryValue);
  v.pH = round2(hendersonPh(v.AB, v.PaCO2));
  v.PaO2 = in.pao2;
  fillDerived(v);
  v.Na = in.na;
  v.K = in.k;
  // Solves the gap formula for chloride: Na 140, AB 12 and gap 24 give 104. gapOf then works the
  // gap out again from the rounded values.
  v.Cl = round1(in.na - v.AB - in.ag);
  const Gap gap = gapOf(*v.Na, *v.Cl, v.AB);
  v.anion_gap = gap.ag;
  v.delta_ag = gap.deltaAg;
  v.corrected_hco3 = gap.corrected;

  // The disorders the numbers show, the primary first.
  if (isAcid(in.primary) != (v.pH < 7.40)) throw std::logic_error("the primary disorder is on the other side of pH 7.40");
  std::vector<AcidBase> parts{in.primary};
  if (isMetabolicAcidosis(in.primary) && in.primary != (gap.ag > 14 ? AcidBase::metabolicAcidosisHighAg : AcidBase::metabolicAcidosisNormalAg))
    throw std::logic_error("the gap does not fit the kind of metabolic acidosis");
  const double partner = metabolic ? v.PaCO2 : v.AB;
  // Values on a limit count as compensated. For HCO₃⁻ 12 the range is 24 to 28: PaCO₂ 32 adds a
  // respiratory acidosis, 20 a respiratory alkalosis.
  const double low = e.centre - e.tolerance, high = e.centre + e.tolerance;
  QString compensationVerdict;
  if (partner > high) {
    const AcidBase extra = metabolic ? AcidBase::respiratoryAcidosis : AcidBase::metabolicAlkalosis;
    parts.push_back(extra);
    compensationVerdict = QStringLiteral("高于预计上限，提示合并") + acidBaseName(extra) + QStringLiteral("。");
  } else if (partner < low) {
    // Low bicarbonate beside a respiratory disorder is a metabolic acidosis, and the gap decides
    // its kind.
    const AcidBase extra = metabolic ? AcidBase::respiratoryAlkalosis
                                     : (gap.ag > 14 ? AcidBase::metabolicAcidosisHighAg : AcidBase::metabolicAcidosisNormalAg);
    parts.push_back(extra);
    compensationVerdict = QStringLiteral("低于预计下限，提示合并") + acidBaseName(extra) + QStringLiteral("。");
  } else {
    compensationVerdict = metabolic ? QStringLiteral("位于预计范围内，呼吸代偿恰当，无额外的呼吸性紊乱。")
                                    : QStringLiteral("位于预计范围内，肾脏代偿恰当，无额外的代谢性紊乱。");
  }
  auto has = [&parts](AcidBase d) { return std::find(parts.begin(), parts.end(), d) != parts.end(); };
  // The gap can show disorders the compensation test missed. has prevents naming one twice, and
  // the order of these steps matters, since it sets the order in the expected code and in the
  // answer text.
  if (gap.ag > 14 && !has(AcidBase::metabolicAcidosisHighAg)) parts.push_back(AcidBase::metabolicAcidosisHighAg);
  if (gap.finding == GapFinding::highAgWithAlkalosis && !has(AcidBase::metabolicAlkalosis)) parts.push_back(AcidBase::metabolicAlkalosis);
  if (gap.finding == GapFinding::highAgWithNormalAgAcidosis && !has(AcidBase::metabolicAcidosisNormalAg))
    parts.push_back(AcidBase::metabolicAcidosisNormalAg);
  // answerText has no wording for more than three.
  if (parts.size() > 3) throw std::logic_error("more than three disorders");
  QStringList codes;
  for (AcidBase d : parts) codes << acidBaseCode(d);
  // Order counts: respiratory_acidosis+metabolic_alkalosis does not match the reverse. The message
  // names the case and what its numbers show, which tells whether to correct the input values or
  // the expectation.
  if (codes.join(QLatin1Char('+')) != QString::fromLatin1(in.expect))
    throw std::logic_error(QString(QStringLiteral("case ") + q.id + QStringLiteral(" shows ") + codes.join(QLatin1Char('+'))).toStdString());
  out.primary = in.primary;
  out.chronic = in.chronic;
  out.components = parts;

  const bool compensated = v.pH >= 7.35 && v.pH <= 7.45;
  const QString right = answerText(parts, in.chronic, compensated);
  q.diagnosis_name = right;
  q.correct_answer_text = right;
  const QStringList wrong = distractors(parts, in.chronic, compensated, right);
  // The option loop below reads three wrong answers without a bounds check.
  if (wrong.size() != 3) throw std::logic_error("not enough distractors");
  // The right letter cycles with the index: 0 is A, 5 is B. w advances only on the other slots, so
  // the wrong answers keep their order.
  const int slot = index % 4;
  const char* labels[] = {"A", "B", "C", "D"};
  int w = 0;
  for (int i = 0; i < 4; ++i)
    q.options.push_back({QString::fromLatin1(labels[i]), i == slot ? right : wrong[w++]});
  q.correct_answer = QString::fromLatin1(labels[slot]);

  AbgSopAnalysis& s = q.sop_analysis;
  s.step1_ph = phStep(v.pH);
  s.step2_primary = primaryStep(in.primary, v);
  s.step3_sb_bb_be = beStep(v);
  s.step4_ab_vs_sb = abStep(v);
  const QString unit = metabolic ? QStringLiteral(" mmHg") : QStringLiteral(" mmol/L");
  // Filled in one arg call, so inserted text is not searched for markers again; %4, the unit, is
  // used twice. The formula must stay in front, because usesWinters reads the beginning.
  s.step5_compensation = QStringLiteral("%1 = %2 ~ %3%4；实测 %5%4，%6")
                             .arg(e.formula, n1(low), n1(high), unit, n1(partner), compensationVerdict);
  QString ag = QStringLiteral("AG = Na⁺ − (Cl⁻ + HCO₃⁻) = %1 − (%2 + %3) = %4 mmol/L（参考 8 ~ 14）")
                   .arg(n1(*v.Na), n1(*v.Cl), n1(v.AB), n1(gap.ag));
  if (gap.ag > 14) {
    ag += QStringLiteral("，升高；ΔAG = %1 mmol/L").arg(n1(gap.deltaAg));
    if (gap.ratio)
      ag += QStringLiteral("，ΔHCO₃⁻ = 24 − %1 = %2 mmol/L，Δ比值 = ΔAG / ΔHCO₃⁻ = %3").arg(n1(v.AB), n1(gap.deltaHco3), n2(*gap.ratio));
    else
      ag += QStringLiteral("，而 HCO₃⁻ 并未降低（ΔHCO₃⁻ ≤ 0），AG 增高型代酸被碱性因素掩盖");
    ag += QStringLiteral("；校正 HCO₃⁻ = AB + ΔAG = %1 mmol/L，").arg(n1(gap.corrected));
    // The limits in these texts repeat those in gapOf; change both together. The default is the
    // pure high-gap case, as a normal finding cannot occur with a gap above 14.
    switch (gap.finding) {
      case GapFinding::highAgWithAlkalosis: ag += QStringLiteral("高于 26（Δ比值 > 2），同时存在代谢性碱中毒。"); break;
      case GapFinding::highAgWithNormalAgAcidosis: ag += QStringLiteral("低于 22（Δ比值 < 0.8），同时存在 AG 正常型代谢性酸中毒。"); break;
      default: ag += QStringLiteral("位于 22 ~ 26（Δ比值 0.8 ~ 2），AG 的升高与 HCO₃⁻ 的下降相当，无额外的代谢性紊乱。"); break;
    }
  } else if (in.primary == AcidBase::metabolicAcidosisNormalAg || has(AcidBase::metabolicAcidosisNormalAg)) {
    ag += QStringLiteral("，正常；HCO₃⁻ 的下降由血氯 %1 mmol/L 的升高补足，属高氯性（AG 正常型）代谢性酸中毒。").arg(n1(*v.Cl));
  } else {
    ag += QStringLiteral("，正常，无 AG 增高型代谢性酸中毒。");
  }
  s.step6_ag_deltagap = ag;
  s.step7_conclusion = right + QStringLiteral("。病因：") + q.etiology_cn + QStringLiteral("。");
  q.clinical_pearl = QString::fromUtf8(in.pearl);
  return out;
}

// Values come straight from the table, apart from pH and the derived ones, and the diagnosis is
// not checked against them, so a changed input row must be compared with its texts by hand.
AbgTeachingCase buildElectrolyte(const ElectrolyteInput& in, int index) {
  AbgTeachingCase out;
  AbgQuestion& q = out.question;
  q.id = QString::fromLatin1(in.id);
  q.case_id = q.id.toUpper();
  q.difficulty = QString::fromLatin1(in.difficulty);
  q.diagnosis_name = QString::fromUtf8(in.diagnosis);
  q.etiology_cn = QString::fromUtf8(in.etiology);
  // Needs the diagnosis and the etiology set above.
  q.category = AbgQuestion::inferCategory(q.diagnosis_name, q.etiology_cn);
  q.age = in.age;
  q.sex = QString::fromLatin1(in.sex);
  q.question = QStringLiteral("根据上述血气分析指标及临床表现，该患者最明确的诊断是？");
  q.case_history = QString::fromUtf8(in.history) + QStringLiteral("（教学样例，病例为自编）");
  const int slot = index % 4;
  const char* labels[] = {"A", "B", "C", "D"};
  // The table lists the right option first; it is moved to the slot and the others keep their
  // order. With slot 2, R x y z becomes x y R z and the answer is C. There must be at least as
  // many wrong options as the slot number, and no more than four options in all, as there are four
  // labels.
  std::vector<const char*> placed(in.options.begin() + 1, in.options.end());
  placed.insert(placed.begin() + slot, in.options.front());
  for (size_t i = 0; i < placed.size(); ++i) q.options.push_back({QString::fromLatin1(labels[i]), QString::fromUtf8(placed[i])});
  q.correct_answer = QString::fromLatin1(labels[slot]);
  q.correct_answer_text = QString::fromUtf8(in.options.front());

  AbgLabValues& v = q.lab_values;
  v.AB = round1(in.hco3);
  v.PaCO2 = round1(in.paco2);
  v.pH = round2(hendersonPh(v.AB, v.PaCO2));
  v.PaO2 = in.pao2;
  fillDerived(v);
  v.Na = in.na;
  v.K = in.k;
  v.Cl = in.cl;
  v.Ca = in.ca;
  v.Mg = in.mg;
  v.P = in.p;
  // Both must be given, otherwise the gap fields stay unset. Unlike gapOf, nothing is judged or
  // thrown here.
  if (in.na && in.cl) {
    const double ag = round1(anionGap(*in.na, *in.cl, v.AB));
    v.anion_gap = ag;
    v.delta_ag = round1(ag - 12);
    v.corrected_hco3 = round1(v.AB + (ag - 12));
  }
  // Na 130 and glucose 30 give 2 × 130 + 30 = 290. Glucose itself is shown among the additional
  // labs.
  if (in.na && in.glucose) {
    v.osm = round1(2 * *in.na + *in.glucose);
    v.additional_labs.push_back({QStringLiteral("血糖 (Glu)"), n1(*in.glucose) + QStringLiteral(" mmol/L")});
  }
  AbgSopAnalysis& s = q.sop_analysis;
  s.step1_ph = phStep(v.pH);
  // The table's text must use %1 for PaCO₂ and %2 for AB.
  s.step2_primary = QString::fromUtf8(in.step2).arg(n1(v.PaCO2), n1(v.AB));
  s.step3_sb_bb_be = beStep(v);
  s.step4_ab_vs_sb = abStep(v);
  s.step5_compensation = QString::fromUtf8(in.step5);
  s.step6_ag_deltagap = QString::fromUtf8(in.step6);
  s.step7_conclusion = QString::fromUtf8(in.step7);
  q.clinical_pearl = QString::fromUtf8(in.pearl);
  return out;
}

}  // namespace

// The index runs on from the first table into the second, so inserting a case shifts the right
// letter of each case after it. An exception from one case leaves the caller with no list at all.
std::vector<AbgTeachingCase> generateAbgTeachingCases() {
  std::vector<AbgTeachingCase> out;
  int index = 0;
  for (const AcidBaseInput& in : abgtable::acidBaseInputs()) out.push_back(buildAcidBase(in, index++));
  for (const ElectrolyteInput& in : abgtable::electrolyteInputs()) out.push_back(buildElectrolyte(in, index++));
  return out;
}

// Builds all cases anew on each call and keeps only the questions, without the teaching key.
std::vector<AbgQuestion> generateAbgCases() {
  std::vector<AbgQuestion> out;
  for (const AbgTeachingCase& c : generateAbgTeachingCases()) out.push_back(c.question);
  return out;
}

}  // namespace hz::trainers
