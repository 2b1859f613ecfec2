#pragma once

// Localizer and clinical cases for every lesion site of the simulator, written from the
// simulator's own output for the site and side (the signs, the examination findings, the
// mechanism), around a short history of our own; and their form in the content pack.
#include "base/json.h"
#include "neurolab/core/clinical.h"
#include "neurolab/core/lesion_rules.h"
#include "neurolab/core/localizer.h"

#include <QString>

#include <vector>

namespace hz::neurolab {

// The side a site's case is set on: "left", "right", or "bilateral" for sites whose rules
// name both sides (or a midline structure).
QString caseSideOf(const QString& siteId);
// "左侧", "右侧" or "双侧": the localizer's side answer.
QString sideAnswerOf(const QString& side);
// "右上肢、右下肢": the regions as the findings name them, in body order.
QString regionsText(const RegionSet& regions);

std::vector<NeuroLocalizerQuestion> generatedLocalizerCases();
std::vector<ClinicalCase> generatedClinicalCases();

base::Json localizerCaseToJson(const NeuroLocalizerQuestion& c);
NeuroLocalizerQuestion localizerCaseFromJson(const base::Json& j);
base::Json clinicalCaseToJson(const ClinicalCase& c);
ClinicalCase clinicalCaseFromJson(const base::Json& j);

// The cases a pack's "neurolab_data.json" holds; throws on a member of the wrong type.
struct PackCases {
  std::vector<NeuroLocalizerQuestion> localizer;
  std::vector<ClinicalCase> clinical;
};
PackCases packCasesFromJson(const base::Json& data);
base::Json packCasesToJson(const PackCases& cases);

}  // namespace hz::neurolab
