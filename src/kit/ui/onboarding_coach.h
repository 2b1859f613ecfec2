#pragma once

#include "base/task.h"
#include "kit/core/onboarding_rules.h"
#include "kit/ui/glass_route.h"
#include "kit/ui/kit_paint.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

namespace hz::platform { class PreferenceStore; }

namespace hz::kit {

class CoachRoute;

// One step of a feature tour: the control it points at (none, or gone: the card centres
// itself), its symbol, a short name, the card's heading ("【新建文档】") and a sentence or two.
struct OnboardingStep {
  QPointer<QWidget> target;
  KitIcon icon = KitIcon::Info;
  QString title;
  QString label;
  QString description;
};

// The tour on screen in one window, if any. Each window has its own (it lives on the
// window's overlay host).
class AppOnboardingManager : public QObject {
  Q_OBJECT
 public:
  static AppOnboardingManager& of(QWidget* anyWidgetOfWindow);

  bool hasActiveOnboarding() const;
  const QString& activeFeature() const { return feature_; }
  CoachRoute* activeRoute() const { return route_; }
  // Closes the tour on screen with false (it counts as shown) and forgets it.
  void dismissCurrentOnboarding();

  void record(CoachRoute* route, const QString& feature);
  void forget(CoachRoute* route);
  // Tours waiting for another overlay of the window to close before they show.
  int waitingTours() const { return waiting_; }
  void setWaiting(bool waiting) { waiting_ += waiting ? 1 : -1; }

 private:
  using QObject::QObject;
  QPointer<CoachRoute> route_;
  QString feature_;
  int waiting_ = 0;
};

// Shows the tour of `featureKey` over the context's window unless it was shown before
// (`force` shows it anyway) or it cannot start now (the context went, the same tour is on
// screen, the first target is not laid out on screen). Another tour on screen is closed
// first. True when the user went on from the last step; false otherwise. Once closed, the
// tour is marked shown in `prefs`.
base::Task<bool> showFeatureOnboardingIfNeeded(QWidget* context, platform::PreferenceStore* prefs, QString featureKey,
                                               bool force, QList<OnboardingStep> steps);

class CoachCard;

// The coach's layer over the whole window: the pulsing ring around the step's target, the
// card beside it with its arrow. A tap outside the card goes to the next step.
class CoachOverlay : public QWidget {
  Q_OBJECT
 public:
  CoachOverlay(QList<OnboardingStep> steps, QWidget* parent = nullptr);

  int stepIndex() const { return index_; }
  int stepCount() const { return static_cast<int>(steps_.size()); }
  const QList<OnboardingStep>& steps() const { return steps_; }
  double pulse() const;
  CoachCard* card() const { return card_; }
  // The placement for the current step at the current target position.
  CoachPlacement placement() const;

  void nextStep();
  void skipAll();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  std::optional<QRectF> measureTarget() const;
  void relayout();
  void scrollIntoView(QWidget* target, bool animated);
  void finish(bool value);

  QList<OnboardingStep> steps_;
  int index_ = 0;
  QVariantAnimation pulse_;
  CoachCard* card_ = nullptr;
  bool pressedOutside_ = false;
};

// The coach card: step chip, title and close icon; the step's symbol and heading; the
// description; "跳过指引" and the next button.
class CoachCard : public QWidget {
  Q_OBJECT
 public:
  explicit CoachCard(QWidget* parent = nullptr);
  void showStep(const OnboardingStep& step, int index, int count);
  QAbstractButton* nextButton() const { return next_; }
  QAbstractButton* skipLink() const { return skip_; }
  QAbstractButton* closeIcon() const { return close_; }
  QString chipText() const { return chip_; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override;

 Q_SIGNALS:
  void nextPressed();
  void skipPressed();

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void applyColours();
  QString chip_;
  QWidget* chipRow_ = nullptr;
  QWidget* title_ = nullptr;
  QWidget* iconDisc_ = nullptr;
  QWidget* label_ = nullptr;
  QWidget* description_ = nullptr;
  QAbstractButton* next_ = nullptr;
  QAbstractButton* skip_ = nullptr;
  QAbstractButton* close_ = nullptr;
};

// The modal route of a tour: a dismissible black barrier at 0.32 and a 220 ms fade.
class CoachRoute : public GlassRoute {
  Q_OBJECT
 public:
  CoachRoute(QWidget* context, QList<OnboardingStep> steps);
  CoachOverlay* overlay() const { return overlay_; }

 protected:
  void layoutContent() override;

 private:
  CoachOverlay* overlay_;
};

}  // namespace hz::kit
