#pragma once

// The NeuroLab pack's teaching samples: two hand-written questions per topic of the catalogue
// (written for this application, not taken from any textbook or question bank) and those the
// rule tables give, the cases of every lesion site, and the files of a pack that carries them.
#include "base/json.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace hz::neurolab {

base::Json samplePracticeBank();
// The pack's data file: its localizer and clinical cases, one of each per lesion site.
base::Json samplePackData();
// "manifest.json", "neurolab_data.json" and "neurolab_quiz.json", by name.
std::vector<std::pair<QString, QByteArray>> samplePackFiles();

}  // namespace hz::neurolab
