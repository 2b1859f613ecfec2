#pragma once

// The inputs the blood-gas teaching cases are generated from: per acid-base case the primary
// disorder, its value and how far the partner value lies from full compensation; per water or
// electrolyte case its values and analysis. The histories are our own teaching texts.
#include "trainers/core/acid_base.h"

#include <optional>
#include <vector>

namespace hz::trainers::abgtable {

struct AcidBaseInput {
  const char* id;
  const char* difficulty;
  const char* etiology;
  int age;
  const char* sex;
  const char* history;
  AcidBase primary;
  bool chronic;         // respiratory disorders: chronic (renal compensation) or acute
  double primaryValue;  // HCO3⁻ (metabolic) or PaCO2 (respiratory)
  double partnerShift;  // the partner value minus full compensation's centre
  double pao2;
  double na, k;
  double ag;            // the anion gap the chloride is chosen for
  const char* expect;   // the disorders the numbers must show, codes joined by '+'
  const char* pearl;
};

struct ElectrolyteInput {
  const char* id;
  const char* difficulty;
  const char* diagnosis;
  const char* etiology;
  int age;
  const char* sex;
  const char* history;
  double hco3, paco2, pao2;
  std::optional<double> na, k, cl, ca, mg, p, glucose;  // glucose in mmol/L, for the osmolality
  std::vector<const char*> options;                      // four texts; the first is right
  const char* step2;
  const char* step5;
  const char* step6;
  const char* step7;
  const char* pearl;
};

const std::vector<AcidBaseInput>& acidBaseInputs();
const std::vector<ElectrolyteInput>& electrolyteInputs();

}  // namespace hz::trainers::abgtable
