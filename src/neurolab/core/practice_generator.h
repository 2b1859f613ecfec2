#pragma once

// Practice questions written from NeuroLab's own tables: the lesion rules (the signs of a
// site, the site of a set of signs, the syndrome), the pathways (where they cross, where they
// begin and end), the visual field defects and the structures. The right answer of each is
// what the table says; the wrong ones come from other rows that do not say it.
#include "neurolab/core/practice_bank.h"

#include <vector>

namespace hz::neurolab {

std::vector<NeuroLabPracticeQuestion> generatedPracticeQuestions();

// The practice topic a lesion site's questions belong to.
QString practiceTopicOfSite(const QString& siteId);

}  // namespace hz::neurolab
