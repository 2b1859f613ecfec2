#include "kit/core/onboarding_rules.h"

#include "platform/preference_store.h"

#include <algorithm>

namespace hz::kit {

bool onboardingShown(const platform::PreferenceStore* prefs, const QString& featureKey) {
  return prefs && prefs->getBool(kOnboardingShownPrefix + featureKey).value_or(false);
}

void markOnboardingShown(platform::PreferenceStore* prefs, const QString& featureKey) {
  if (prefs) prefs->setBool(kOnboardingShownPrefix + featureKey, true);
}

double coachCardWidth(double windowWidth) { return std::clamp(windowWidth - 32, 260.0, 320.0); }

CoachPlacement placeCoachCard(const QSizeF& window, const std::optional<QRectF>& target, double cardHeight) {
  CoachPlacement out;
  const double w = coachCardWidth(window.width());
  if (!target) {
    out.card = QRectF((window.width() - w) / 2, window.height() * 0.28, w, cardHeight);
    return out;
  }
  const QRectF& r = *target;
  out.hasTarget = true;
  out.ring = r.adjusted(-4, -4, 4, 4);
  const double cx = r.center().x();
  // The card keeps 16 from the window's sides; where it cannot, the left side wins.
  const double left = std::max(16.0, std::min(cx - w / 2, window.width() - w - 16));
  out.arrowX = std::clamp(cx - left, 20.0, w - 20);
  const double roomBelow = window.height() - r.bottom();
  out.below = roomBelow >= 170 || r.top() <= roomBelow;
  if (out.below) {
    out.arrowTip = QPointF(left + out.arrowX, r.bottom() + 8);
    out.card = QRectF(left, out.arrowTip.y() + 8, w, cardHeight);
  } else {
    out.arrowTip = QPointF(left + out.arrowX, r.top() - 8);
    out.card = QRectF(left, out.arrowTip.y() - 8 - cardHeight, w, cardHeight);
  }
  return out;
}

bool targetReachesWindow(const QRectF& target, const QSizeF& window, bool requireSize) {
  if (requireSize && (target.width() <= 0 || target.height() <= 0)) return false;
  return target.right() > 0 && target.bottom() > 0 && target.left() < window.width() && target.top() < window.height();
}

}  // namespace hz::kit
