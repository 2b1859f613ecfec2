#pragma once

#include "kit/core/kit_style.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace hz::platform { class PreferenceStore; }

namespace hz::kit {

// The stored flag of a feature's tour: true once it was shown and closed.
inline const QString kOnboardingShownPrefix = QStringLiteral("qelt_feature_onboarding_shown_");

// Whether the feature's tour was shown (a failing read counts as not shown).
bool onboardingShown(const platform::PreferenceStore* prefs, const QString& featureKey);
// Marks it shown; a failing write is ignored.
void markOnboardingShown(platform::PreferenceStore* prefs, const QString& featureKey);

// Where the coach card goes for a target, in window coordinates.
struct CoachPlacement {
  QRectF card;                // its height is the one asked for
  bool hasTarget = false;
  bool below = true;          // the card under the target, its arrow pointing up
  double arrowX = 0;          // the arrow's tip, from the card's left edge
  QPointF arrowTip;
  QRectF ring;                // the target enlarged by 4 on every side
};

// Card width: the window width less twice the margin, clamped to the style's range
// (less 32, 260..320).
double coachCardWidth(double windowWidth, const KitMetrics::Coach& m = {});
// No target: centred, its top at 28 % of the height. With one: 16 from the window's sides,
// the arrow at least 20 from the card's corners, under the target when 170 or more is left
// below it or it has no less room below than above, else over it; the tip 8 from the target.
CoachPlacement placeCoachCard(const QSizeF& window, const std::optional<QRectF>& target, double cardHeight,
                              const KitMetrics::Coach& m = {});
// Whether a target's rectangle reaches into the window (and, when asked, has a size).
bool targetReachesWindow(const QRectF& target, const QSizeF& window, bool requireSize);

}  // namespace hz::kit
