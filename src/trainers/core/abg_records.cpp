/*
 * Reads blood-gas cases from JSON, fills in what a record leaves out, and writes them back in one
 * uniform shape. AbgQuestion::fromJson drives the reading and hands the lab values, options and
 * analysis steps to their own types; toJson mirrors it. Diagnosis, option, answer, analysis and
 * pearl texts pass through normalizeTerm on reading, so later code meets one wording for the
 * anion-gap terms. A record that is read and saved again may therefore differ from its source in
 * wording, key names and the place of a value.
 */
#include "trainers/core/abg_records.h"

#include "trainers/core/strict_json.h"

namespace hz::trainers {

using base::Json;

QString abgModeText(AbgStudyMode mode) {
  return mode == AbgStudyMode::browse ? QStringLiteral("browse") : QStringLiteral("quiz");
}

// The rules run one after another over the whole text, so specific phrases must stand before
// general ones. "单纯代谢性酸中毒（高AG）" becomes "单纯AG增高型代谢性酸中毒" by the first rule; had the rule for
// "（高AG）" run earlier, the result would be "单纯代谢性酸中毒（AG增高型）". None of the replacements contains a
// searched term, so normalising a replaced phrase again leaves it as it is.
QString AbgQuestionOption::normalizeTerm(const QString& text) {
  if (text.isEmpty()) return text;
  static const std::pair<const char*, const char*> kRules[] = {
      {"单纯代谢性酸中毒（高AG）", "单纯AG增高型代谢性酸中毒"},
      {"单纯代谢性酸中毒(高AG)", "单纯AG增高型代谢性酸中毒"},
      {"（高AG）", "（AG增高型）"},
      {"(高AG)", "（AG增高型）"},
      {"高AG型", "AG增高型"},
      {"高AG代谢性酸中毒", "AG增高型代谢性酸中毒"},
      {"高阴离子间隙型代谢性酸中毒", "AG增高型代谢性酸中毒"},
      {"高阴离子间隙代谢性酸中毒", "AG增高型代谢性酸中毒"},
      {"（正常AG）", "（AG正常型）"},
      {"(正常AG)", "（AG正常型）"},
      {"正常AG型", "AG正常型"},
      {"正常AG代谢性酸中毒", "AG正常型代谢性酸中毒"},
      {"正常阴离子间隙型代谢性酸中毒", "AG正常型代谢性酸中毒"},
      {"正常阴离子间隙代谢性酸中毒", "AG正常型代谢性酸中毒"},
  };
  QString out = text;
  for (const auto& [from, to] : kRules) out.replace(QString::fromUtf8(from), QString::fromUtf8(to));
  return out;
}

AbgQuestionOption AbgQuestionOption::fromJson(const Json& j) {
  return {textOr(j, "label", {}), normalizeTerm(textOr(j, "text", {}))};
}

Json AbgQuestionOption::toJson() const { return Json{{"label", base::toStd(label)}, {"text", base::toStd(text)}}; }

namespace {

// The capitalised key, else the lower-case one when the first is absent or null.
std::optional<double> eitherNumber(const Json* group, const char* key, const char* alternative) {
  // A record without the group is treated like one whose group lacks the key.
  if (!group) return std::nullopt;
  // This tests for presence, not for the value, so a stored 0 is kept and does not fall through to
  // the alternative key.
  if (auto v = optionalNumber(*group, key)) return v;
  return alternative ? optionalNumber(*group, alternative) : std::nullopt;
}

// The key is written even when there is no value, which keeps the set of keys stable for these
// fields.
void putOptional(Json& o, const char* key, const std::optional<double>& v) { o[key] = numberOrNull(v); }

}  // namespace

// The five main gas values have normal defaults, so a missing pH cannot be told from a measured
// 7.4 afterwards. The other values stay empty when absent, and the report then leaves out their
// rows.
AbgLabValues AbgLabValues::fromJson(const Json& c) {
  AbgLabValues v;
  const Json* abg = optionalObject(c, "abg");
  const Json* el = optionalObject(c, "electrolytes");
  const Json* calc = optionalObject(c, "calculated");
  const Json* extra = optionalObject(c, "additional_labs");
  // Without this group the member initialisers apply; they hold the same numbers as the fallbacks
  // below, and the two sets must be changed together.
  if (abg) {
    v.pH = optionalNumber(*abg, "pH").value_or(7.4);
    v.PaCO2 = optionalNumber(*abg, "PaCO2").value_or(40);
    v.PaO2 = optionalNumber(*abg, "PaO2").value_or(95);
    v.SaO2 = optionalNumber(*abg, "SaO2").value_or(98);
    v.AB = optionalNumber(*abg, "AB").value_or(24);
    v.SB = optionalNumber(*abg, "SB");
    v.BB = optionalNumber(*abg, "BB");
    v.BE = optionalNumber(*abg, "BE");
  }
  v.Na = eitherNumber(el, "Na", "na");
  v.K = eitherNumber(el, "K", "k");
  v.Cl = eitherNumber(el, "Cl", "cl");
  v.Ca = eitherNumber(el, "Ca", "ca");
  v.Mg = eitherNumber(el, "Mg", "mg");
  v.P = eitherNumber(el, "P", "p");
  v.anion_gap = eitherNumber(calc, "anion_gap", nullptr);
  v.delta_ag = eitherNumber(calc, "delta_ag", nullptr);
  v.corrected_hco3 = eitherNumber(calc, "corrected_hco3", nullptr);
  v.osm = eitherNumber(calc, "osm", "Osm");
  // The osmolality may stand in any of three groups; the first one found wins, in the order
  // calculated, abg, electrolytes. writeInto stores it under "calculated", where the next read
  // looks first.
  if (!v.osm) v.osm = eitherNumber(abg, "osm", nullptr);
  if (!v.osm) v.osm = eitherNumber(el, "osm", nullptr);
  if (extra)
    for (const auto& [key, value] : extra->items())
      v.additional_labs.emplace_back(base::toQt(key), base::jsonValueText(value));
  return v;
}

// Each group is built afresh and assigned whole, so a group already in the target object is
// replaced, not merged.
void AbgLabValues::writeInto(Json& c) const {
  Json abg = Json::object();
  abg["pH"] = pH;
  abg["PaCO2"] = PaCO2;
  abg["PaO2"] = PaO2;
  abg["SaO2"] = SaO2;
  abg["AB"] = AB;
  putOptional(abg, "SB", SB);
  putOptional(abg, "BB", BB);
  putOptional(abg, "BE", BE);
  Json el = Json::object();
  putOptional(el, "Na", Na);
  putOptional(el, "K", K);
  putOptional(el, "Cl", Cl);
  // Calcium, magnesium and phosphorus are left out when absent, while sodium, potassium and
  // chloride keep their keys.
  if (Ca) el["Ca"] = *Ca;
  if (Mg) el["Mg"] = *Mg;
  if (P) el["P"] = *P;
  Json calc = Json::object();
  putOptional(calc, "anion_gap", anion_gap);
  putOptional(calc, "delta_ag", delta_ag);
  putOptional(calc, "corrected_hco3", corrected_hco3);
  if (osm) calc["osm"] = *osm;
  Json extra = Json::object();
  // The values were turned into text on reading, so a number in the source is written back as a
  // string.
  for (const auto& [k, value] : additional_labs) extra[base::toStd(k)] = base::toStd(value);
  c["abg"] = std::move(abg);
  c["electrolytes"] = std::move(el);
  c["calculated"] = std::move(calc);
  c["additional_labs"] = std::move(extra);
}

AbgSopAnalysis AbgSopAnalysis::fromJson(const Json* j) {
  AbgSopAnalysis s;
  // A case without an analysis gets seven empty steps instead of an error.
  if (!j) return s;
  auto step = [&](const char* key) { return AbgQuestionOption::normalizeTerm(textOr(*j, key, {})); };
  s.step1_ph = step("step1_ph");
  s.step2_primary = step("step2_primary");
  s.step3_sb_bb_be = step("step3_sb_bb_be");
  s.step4_ab_vs_sb = step("step4_ab_vs_sb");
  s.step5_compensation = step("step5_compensation");
  s.step6_ag_deltagap = step("step6_ag_deltagap");
  s.step7_conclusion = step("step7_conclusion");
  return s;
}

Json AbgSopAnalysis::toJson() const {
  return Json{{"step1_ph", base::toStd(step1_ph)},
              {"step2_primary", base::toStd(step2_primary)},
              {"step3_sb_bb_be", base::toStd(step3_sb_bb_be)},
              {"step4_ab_vs_sb", base::toStd(step4_ab_vs_sb)},
              {"step5_compensation", base::toStd(step5_compensation)},
              {"step6_ag_deltagap", base::toStd(step6_ag_deltagap)},
              {"step7_conclusion", base::toStd(step7_conclusion)}};
}

// The groups are tested in order and the first hit decides. A diagnosis "高钾血症" with the etiology
// "脱水" is filed under water_sodium, because "脱水" is tried before "高钾". Text that matches nothing
// counts as acid_base.
QString AbgQuestion::inferCategory(const QString& diagnosisName, const QString& etiology) {
  // The space keeps a keyword from forming across the seam, such as a name ending in "低" followed
  // by an etiology starting with "钠".
  const QString text = diagnosisName + QLatin1Char(' ') + etiology;
  auto any = [&text](std::initializer_list<const char*> parts) {
    for (const char* p : parts)
      if (text.contains(QString::fromUtf8(p))) return true;
    return false;
  };
  if (any({"脱水", "水中毒", "低渗", "等渗", "高渗", "低钠", "高钠"})) return QStringLiteral("water_sodium");
  if (any({"高钾", "低钾", "钾代谢"})) return QStringLiteral("potassium");
  if (any({"高钙", "低钙", "高镁", "低镁", "钙代谢", "镁代谢"})) return QStringLiteral("calcium_magnesium");
  return QStringLiteral("acid_base");
}

AbgQuestion AbgQuestion::fromJson(const Json& j) {
  AbgQuestion q;
  q.case_id = textOr(j, "case_id", {});
  // Progress, answers and favourites are looked up by id, so a record with only a case_id borrows
  // that.
  q.id = optionalText(j, "id").value_or(q.case_id);
  q.difficulty = textOr(j, "difficulty", QStringLiteral("basic"));
  QString rawDiagnosis;
  const Json* diagnosis = optionalObject(j, "diagnosis");
  // The nested name takes precedence over the top-level one; toJson writes only the nested form.
  if (diagnosis && presentMember(*diagnosis, "diagnosis_name")) rawDiagnosis = textOr(*diagnosis, "diagnosis_name", {});
  else rawDiagnosis = textOr(j, "diagnosis_name", {});
  q.etiology_cn = textOr(j, "etiology_cn", {});
  const QString category = textOr(j, "category", {});
  // A category given by the record is taken as it stands, without a check against the known codes.
  // Inference sees the diagnosis before its terms are normalised.
  q.category = category.isEmpty() ? inferCategory(rawDiagnosis, q.etiology_cn) : category;
  q.diagnosis_name = AbgQuestionOption::normalizeTerm(rawDiagnosis);
  if (const Json* patient = optionalObject(j, "patient")) {
    q.age = static_cast<int>(optionalNumber(*patient, "age").value_or(0));  // truncated toward zero
    q.sex = textOr(*patient, "sex", QStringLiteral("未知"));
  }
  q.case_history = textOr(j, "case_history", {});
  q.question = textOr(j, "question", QStringLiteral("根据上述血气分析指标及临床表现，该患者最明确的酸碱平衡诊断是？"));
  for (const Json* o : objectList(j, "options")) q.options.push_back(AbgQuestionOption::fromJson(*o));
  q.correct_answer = textOr(j, "correct_answer", QStringLiteral("A"));
  QString answerText = textOr(j, "correct_answer_text", {});
  // Without an answer text, the first option whose label matches, ignoring case, supplies it:
  // answer "b" takes the text of option "B". If no label matches, the text stays empty.
  if (answerText.isEmpty()) {
    for (const auto& o : q.options)
      if (o.label.compare(q.correct_answer, Qt::CaseInsensitive) == 0) {
        answerText = o.text;
        break;
      }
  }
  // Text taken from an option is already normalised, but text given by the record is not, so both
  // go through here.
  q.correct_answer_text = AbgQuestionOption::normalizeTerm(answerText);
  q.lab_values = AbgLabValues::fromJson(j);
  q.sop_analysis = AbgSopAnalysis::fromJson(optionalObject(j, "sop_analysis"));
  q.clinical_pearl = AbgQuestionOption::normalizeTerm(textOr(j, "clinical_pearl", {}));
  return q;
}

// The local array hides the member of the same name, hence this->options in the loop.
Json AbgQuestion::toJson() const {
  Json options = Json::array();
  for (const auto& o : this->options) options.push_back(o.toJson());
  Json c = Json::object();
  c["id"] = base::toStd(id);
  c["case_id"] = base::toStd(case_id);
  c["difficulty"] = base::toStd(difficulty);
  c["category"] = base::toStd(category);
  c["diagnosis"] = Json{{"diagnosis_name", base::toStd(diagnosis_name)}};
  c["etiology_cn"] = base::toStd(etiology_cn);
  c["patient"] = Json{{"age", age}, {"sex", base::toStd(sex)}};
  c["case_history"] = base::toStd(case_history);
  c["question"] = base::toStd(question);
  c["options"] = std::move(options);
  c["correct_answer"] = base::toStd(correct_answer);
  c["correct_answer_text"] = base::toStd(correct_answer_text);
  // Adds the four lab groups directly to the case object, beside the other keys, where
  // AbgLabValues::fromJson expects them.
  lab_values.writeInto(c);
  c["sop_analysis"] = sop_analysis.toJson();
  c["clinical_pearl"] = base::toStd(clinical_pearl);
  return c;
}

// Case does not matter, and an unknown level gets the general label. difficultyColor tests the
// same three codes, so a new level has to be added to both.
QString AbgQuestion::difficultyLabel() const {
  const QString d = difficulty.toLower();
  if (d == QLatin1String("basic")) return QStringLiteral("基础入门");
  if (d == QLatin1String("intermediate")) return QStringLiteral("临床进阶");
  if (d == QLatin1String("advanced")) return QStringLiteral("重症高阶");
  return QStringLiteral("专项训练");
}

QString AbgQuestion::difficultyColor() const {
  const QString d = difficulty.toLower();
  if (d == QLatin1String("basic")) return QStringLiteral("#10B981");
  if (d == QLatin1String("intermediate")) return QStringLiteral("#F59E0B");
  if (d == QLatin1String("advanced")) return QStringLiteral("#EF4444");
  return QStringLiteral("#6366F1");
}

bool AbgQuestion::isCorrectLabel(const QString& label) const { return label.toUpper() == correct_answer.toUpper(); }

}  // namespace hz::trainers
