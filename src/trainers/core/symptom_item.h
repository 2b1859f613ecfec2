#pragma once

// One entry of the symptom knowledge base, the page's filter and the category look.
#include "base/json.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace hz::trainers {

struct SymptomItem {
  QString id;
  QString symptom;
  QString category = QStringLiteral("综合与其他");
  QString diseasesRaw;
  QStringList diseases;
  bool isCustom = false;
  bool isUserCreated = false;

  // Strict: a member of the wrong type throws FormatError.
  static SymptomItem fromJson(const base::Json& j);
  base::Json toJson() const;
  // The copy every save stores: marked custom.
  SymptomItem copyWith() const;
  QString icon() const;        // Material glyph name
  QString themeColor() const;  // #RRGGBB
  bool operator==(const SymptomItem&) const = default;
};

// The page's chips in order: "全部", the seven system categories, "收藏", "待掌握".
const QStringList& symptomChips();
// The categories of the entry dialog (the chips' seven and "综合与其他").
const QStringList& symptomCategories();

// The entries a chip and a search text show, in order. The search text is trimmed and
// compared in lower case with the symptom and the diseases text.
std::vector<const SymptomItem*> filterSymptoms(const std::vector<SymptomItem>& items, const QString& chip, const QString& query,
                                               const std::function<bool(const QString&)>& isFavorite,
                                               const std::function<bool(const QString&)>& isMastered);
// The number of different diseases named by the entries.
int distinctDiseaseCount(const std::vector<SymptomItem>& items);
// The diseases of a typed text: split at runs of ",，、;；" and line breaks, trimmed, empties dropped.
QStringList splitDiseases(const QString& text);

}  // namespace hz::trainers
