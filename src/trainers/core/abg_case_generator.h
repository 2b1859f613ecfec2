#pragma once

// The blood-gas teaching cases: the values are computed from a few chosen inputs so that
// they agree with each other (Henderson-Hasselbalch, the anion gap, the compensation rule of
// the primary disorder); the analyses are written from the same numbers, and the histories
// are our own texts.
#include "base/json.h"
#include "trainers/core/abg_records.h"
#include "trainers/core/acid_base.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace hz::trainers {

// pH = 6.1 + log10(HCO3⁻ / (0.03 × PaCO2)).
double hendersonPh(double hco3, double paco2);
// AG = Na⁺ − (Cl⁻ + HCO3⁻).
double anionGap(double na, double cl, double hco3);
// The PaCO2 that full respiratory compensation of a metabolic acidosis gives: 1.5 × HCO3⁻ + 8 (± 2).
double wintersExpectedPaco2(double hco3);
// Whether the case is a metabolic acidosis whose analysis relies on Winter's formula.
bool usesWinters(const AbgQuestion& c);

QString acidBaseCode(AcidBase d);  // "metabolic_acidosis_high_ag", …
QString acidBaseName(AcidBase d);  // "AG增高型代谢性酸中毒", …

// One built case with what it was built from: its primary disorder (respiratory ones acute or
// chronic) and every disorder present, the primary first.
struct AbgTeachingCase {
  AbgQuestion question;
  std::optional<AcidBase> primary;  // none: a water or electrolyte case without an acid-base key
  bool chronic = false;
  std::vector<AcidBase> components;
  // The case as the pack holds it: the record's JSON with its "teaching_key".
  base::Json toJson() const;
};

std::vector<AbgTeachingCase> generateAbgTeachingCases();
std::vector<AbgQuestion> generateAbgCases();

}  // namespace hz::trainers
