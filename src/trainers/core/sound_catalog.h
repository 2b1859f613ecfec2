#pragma once

// The sound catalog page's rules without its widgets: the counts of the whole bank and of the
// ticked topics, the items of the ticked topics in catalog order, the player's title and the
// start button's label.
#include "trainers/core/auscultation_records.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace hz::trainers {

struct SoundCatalogTexts {
  QString pageTitle, subtitle, startPrefix, titlePrefix, fallbackTopic, nothingTicked;
  // The wrong-answer and favourite lists: the player's title before the count, and what the
  // page says when the list is empty.
  QString wrongTitlePrefix, wrongEmpty, favoritesTitlePrefix, favoritesEmpty;
  static const SoundCatalogTexts& of(bool heart);
  // "<prefix><count>题)".
  static QString listTitle(const QString& prefix, int count) { return prefix + QString::number(count) + QStringLiteral("题)"); }
};
// How long the page's short messages about an empty list stay.
inline constexpr int kCatalogMessageMs = 4000;

int totalDeclared(const std::vector<AuscultationSystem>& systems);
int selectedDeclared(const std::vector<AuscultationSystem>& systems, const QSet<QString>& topics);
// In catalog order whatever the order of ticking; `shuffle` (given) reorders the result.
std::vector<AuscultationQuestion> gatherTicked(const std::vector<AuscultationSystem>& systems, const QSet<QString>& topics,
                                               const std::function<void(std::vector<AuscultationQuestion>&)>& shuffle = {});
QString topicName(const std::vector<AuscultationSystem>& systems, const QString& topicId, const QString& fallback);
QString startLabel(const std::vector<AuscultationSystem>& systems, const QSet<QString>& topics, bool heart);
QString runTitle(const std::vector<AuscultationSystem>& systems, const QSet<QString>& topics, int gathered, bool heart);

}  // namespace hz::trainers
