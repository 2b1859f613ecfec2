#pragma once

// The blood-gas case records as the blood-gas content pack holds them, the anion-gap term
// normalisation and the category of a case. Readers are strict (see strict_json.h).
#include "base/json.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace hz::trainers {

enum class AbgStudyMode { browse, quiz };
QString abgModeText(AbgStudyMode mode);  // "browse" or "quiz"

struct AbgQuestionOption {
  QString label;
  QString text;  // normalised
  static AbgQuestionOption fromJson(const base::Json& j);
  base::Json toJson() const;
  // The fourteen anion-gap replacements, in order.
  static QString normalizeTerm(const QString& text);
  bool operator==(const AbgQuestionOption&) const = default;
};

struct AbgLabValues {
  double pH = 7.4;
  double PaCO2 = 40;
  double PaO2 = 95;
  double SaO2 = 98;
  double AB = 24;
  std::optional<double> SB, BB, BE;
  std::optional<double> Na, K, Cl, Ca, Mg, P;
  std::optional<double> anion_gap, delta_ag, corrected_hco3, osm;
  std::vector<std::pair<QString, QString>> additional_labs;
  static AbgLabValues fromJson(const base::Json& caseObject);
  // Writes the four groups into `caseObject`.
  void writeInto(base::Json& caseObject) const;
  bool operator==(const AbgLabValues&) const = default;
};

struct AbgSopAnalysis {
  QString step1_ph, step2_primary, step3_sb_bb_be, step4_ab_vs_sb, step5_compensation, step6_ag_deltagap, step7_conclusion;
  static AbgSopAnalysis fromJson(const base::Json* j);
  base::Json toJson() const;
  bool operator==(const AbgSopAnalysis&) const = default;
};

struct AbgQuestion {
  QString id;
  QString case_id;
  QString difficulty = QStringLiteral("basic");
  QString category;
  QString diagnosis_name;
  QString etiology_cn;
  int age = 0;
  QString sex = QStringLiteral("未知");
  QString case_history;
  QString question;
  std::vector<AbgQuestionOption> options;
  QString correct_answer = QStringLiteral("A");
  QString correct_answer_text;
  AbgLabValues lab_values;
  AbgSopAnalysis sop_analysis;
  QString clinical_pearl;

  static AbgQuestion fromJson(const base::Json& j);
  base::Json toJson() const;
  // "water_sodium", "potassium", "calcium_magnesium" or "acid_base".
  static QString inferCategory(const QString& diagnosisName, const QString& etiology);
  QString difficultyLabel() const;
  QString difficultyColor() const;  // #RRGGBB
  // The option label and the answer compared in upper case, without trimming.
  bool isCorrectLabel(const QString& label) const;
  bool operator==(const AbgQuestion&) const = default;
};

}  // namespace hz::trainers
