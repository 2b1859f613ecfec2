#pragma once

// The study materials' PDFs as the stand-in serves them: one page for every entry of the
// summary-table catalog and of the featured and handwritten catalogs that ship, drawn from
// the project's own teaching texts and labelled as teaching samples. Needs a GUI application
// (fonts); the offscreen platform will do.
#include <QByteArray>
#include <QString>

#include <vector>

namespace hz::materials::samples {

// One file of a content collection ("valuable", "featured" or "handwritten") at its
// relative path, as the signed addresses name it.
struct MaterialFile {
  QString collection;
  QString relPath;
  QString title;
  QByteArray bytes;
};

// Every catalog entry's file. Throws std::runtime_error for an entry without a teaching text
// (the catalog grew and its text is missing) or a catalog that cannot be read.
std::vector<MaterialFile> studyMaterialFiles();

// Writes them under `officialRoot` ("<data>/official", one folder per collection) unless the
// same samples are there already; answers how many were written. Throws std::runtime_error
// when a file cannot be written.
int publishStudyMaterials(const QString& officialRoot);

}  // namespace hz::materials::samples
