/*
 * Remembers per feature whether its tour was shown, and works out where the tour's card, arrow and
 * target ring go. The flag lives in the preference store under a prefix plus the feature key, so
 * reader and writer must build the key alike. The placement is pure geometry and depends on its
 * arguments alone.
 */
#include "kit/core/onboarding_rules.h"

#include "platform/preference_store.h"

#include <algorithm>

namespace hz::kit {

// Without a store the answer is false, and markOnboardingShown does nothing, so the tour keeps
// counting as not shown.
bool onboardingShown(const platform::PreferenceStore* prefs, const QString& featureKey) {
  return prefs && prefs->getBool(kOnboardingShownPrefix + featureKey).value_or(false);
}

void markOnboardingShown(platform::PreferenceStore* prefs, const QString& featureKey) {
  if (prefs) prefs->setBool(kOnboardingShownPrefix + featureKey, true);
}

double coachCardWidth(double windowWidth, const KitMetrics::Coach& m) {
  return std::clamp(windowWidth - 2.0 * m.windowMargin, m.minWidth, m.maxWidth);
}

CoachPlacement placeCoachCard(const QSizeF& window, const std::optional<QRectF>& target, double cardHeight,
                              const KitMetrics::Coach& m) {
  CoachPlacement out;
  const double w = coachCardWidth(window.width(), m);
  if (!target) {
    out.card = QRectF((window.width() - w) / 2, window.height() * m.topFraction, w, cardHeight);
    return out;
  }
  const QRectF& r = *target;
  const double margin = m.windowMargin;
  out.hasTarget = true;
  out.ring = r.adjusted(-m.ringInflate, -m.ringInflate, m.ringInflate, m.ringInflate);
  const double cx = r.center().x();
  // The card keeps its margin from the window's sides; where it cannot, the left side wins
  // (a clamp whose bounds cross would fail in narrow windows).
  const double left = std::max(margin, std::min(cx - w / 2, window.width() - w - margin));
  // Measured from the final left edge, so the arrow still aims at the target after the card was
  // shifted. In a window 400 wide with the target centred at 30, left is 16 and the offset 14 is
  // raised to 20.
  out.arrowX = std::clamp(cx - left, m.arrowCorner, w - m.arrowCorner);
  const double roomBelow = window.height() - r.bottom();
  out.below = roomBelow >= m.roomBelow || r.top() <= roomBelow;
  if (out.below) {
    out.arrowTip = QPointF(left + out.arrowX, r.bottom() + m.arrowGap);
    out.card = QRectF(left, out.arrowTip.y() + m.arrowHeight, w, cardHeight);
  } else {
    out.arrowTip = QPointF(left + out.arrowX, r.top() - m.arrowGap);
    out.card = QRectF(left, out.arrowTip.y() - m.arrowHeight - cardHeight, w, cardHeight);
  }
  return out;
}

// Edges that merely touch the window do not count as reaching it.
bool targetReachesWindow(const QRectF& target, const QSizeF& window, bool requireSize) {
  if (requireSize && (target.width() <= 0 || target.height() <= 0)) return false;
  return target.right() > 0 && target.bottom() > 0 && target.left() < window.width() && target.top() < window.height();
}

}  // namespace hz::kit
