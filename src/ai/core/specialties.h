#pragma once

#include "base/task.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace hz::ai {

inline const QString kGeneralMedicine = QStringLiteral("综合医学");

// The 59 preset specialties, in their fixed order (shared with the AI classifier).
const QStringList& presetSpecialties();
// The confirmation's choice list: the 59 presets, then "综合医学".
QStringList specialtyChoices();

// Asks an AI model for the specialty of a text. Throws (or answers nonsense) on failure.
using SpecialtyClassifier = std::function<base::Task<QString>(QString text)>;

// The window's classifier; empty until the AI gateway provides one.
struct SpecialtyClassifierSeam {
  SpecialtyClassifier classify;
};

// The text the classifier sees: at most the first 500 characters.
QString classificationExcerpt(const QString& text);
// A classifier answer outside the choice list becomes "综合医学".
QString normalizeSpecialty(const QString& answer);
// Classifies the text; an empty classifier, a failure or an unknown answer gives "综合医学".
base::Task<QString> classifySpecialty(SpecialtyClassifier classifier, QString text);

}  // namespace hz::ai
