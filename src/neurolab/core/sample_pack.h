#pragma once

// The practice bank's teaching samples: two questions per topic of the catalogue, written for
// this application from standard neurology (not taken from any textbook or question bank), and
// the files of a content pack that carries them.
#include "base/json.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace hz::neurolab {

base::Json samplePracticeBank();
// "manifest.json", "neurolab_data.json" and "neurolab_quiz.json", by name.
std::vector<std::pair<QString, QByteArray>> samplePackFiles();

}  // namespace hz::neurolab
