#pragma once

// The blood-gas teaching cases: the values are computed from a few chosen inputs so that
// they agree with each other (Henderson-Hasselbalch, the anion gap, Winter's formula); the
// histories and analyses are our own texts.
#include "trainers/core/abg_records.h"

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

std::vector<AbgQuestion> generateAbgCases();

}  // namespace hz::trainers
