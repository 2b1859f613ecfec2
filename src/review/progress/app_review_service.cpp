/*
 * Keeps usage counters in the preference store and passes a rating request on to the platform's
 * prompt. Recording a launch or a happy moment only updates the store; neither triggers a request
 * by itself. All three operations catch every exception and log it, so a failing store or prompt
 * does not disturb the caller.
 */
#include "review/progress/app_review_service.h"

#include "base/describe_exception.h"
#include "base/log.h"
#include "platform/preference_store.h"
#include "review/progress/study_archive.h"

namespace hz::review {

namespace {

class DesktopRatingPrompt : public RatingPrompt {
 public:
  bool isAvailable() override { return false; }
  void request() override {}
};

const QString kTrigger = QStringLiteral("quiz_submitted");

}  // namespace

std::unique_ptr<RatingPrompt> makeDesktopRatingPrompt() { return std::make_unique<DesktopRatingPrompt>(); }

// An empty clock, the default argument, is replaced by the system time, so clock_ can be called
// without a test.
AppReviewService::AppReviewService(platform::PreferenceStore& prefs, std::unique_ptr<RatingPrompt> prompt, Clock clock)
    : prefs_(prefs), prompt_(std::move(prompt)),
      clock_(clock ? std::move(clock) : Clock([] { return base::Timestamp::now(); })) {}

void AppReviewService::recordAppLaunch() {
  try {
    const base::Timestamp now = clock_();
    const QString today = studyDateKey(now.localDate());
    // Written only while the key is absent, so later launches keep the first time.
    if (!prefs_.containsKey(keyFirstLaunch())) prefs_.setInt(keyFirstLaunch(), now.millis());
    QStringList days = prefs_.getStringList(keyActiveDates()).value_or(QStringList());
    // Several launches on one local day leave a single entry.
    if (!days.contains(today)) {
      days << today;
      prefs_.setStringList(keyActiveDates(), days);
    }
  } catch (...) {
    base::logLine(QStringLiteral("[AppReviewService] recordAppLaunch error: ") + base::describeException(std::current_exception()));
  }
}

void AppReviewService::recordHappyMoment() {
  try {
    const qint64 count = prefs_.getInt(keyHappyMoments()).value_or(0) + 1;
    prefs_.setInt(keyHappyMoments(), count);
    base::logLine(QStringLiteral("[AppReviewService] Happy moment recorded: ") + kTrigger + QStringLiteral(", total: ") +
                  QString::number(count));
  } catch (...) {
    base::logLine(QStringLiteral("[AppReviewService] recordHappyMoment error: ") + base::describeException(std::current_exception()));
  }
}

bool AppReviewService::checkAndRequestReview() {
  try {
    if (!prompt_ || !prompt_->isAvailable()) {
      base::logLine(QStringLiteral("[AppReviewService] In-App Review is not available on this device"));
      return false;
    }
    base::logLine(QStringLiteral("[AppReviewService] Requesting review in DEBUG/FORCE mode (trigger: ") + kTrigger + QLatin1Char(')'));
    prompt_->request();
    // The time and count are stored after request() returns, so a prompt that throws is not
    // counted.
    prefs_.setInt(keyLastPrompt(), clock_().millis());
    prefs_.setInt(keyPromptCount(), prefs_.getInt(keyPromptCount()).value_or(0) + 1);
    return true;
  } catch (...) {
    base::logLine(QStringLiteral("[AppReviewService] Error requesting review: ") + base::describeException(std::current_exception()));
    return false;
  }
}

}  // namespace hz::review
