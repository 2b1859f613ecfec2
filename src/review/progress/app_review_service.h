#pragma once

#include "base/time.h"

#include <QString>

#include <functional>
#include <memory>

namespace hz::platform { class PreferenceStore; }

namespace hz::review {

// The store's rating prompt. Linux has none: the desktop build's prompt reports that it is
// not available.
class RatingPrompt {
 public:
  virtual ~RatingPrompt() = default;
  virtual bool isAvailable() = 0;
  virtual void request() = 0;
};

std::unique_ptr<RatingPrompt> makeDesktopRatingPrompt();

// Bookkeeping of launches, active days and good moments, and the rating request after one.
class AppReviewService {
 public:
  using Clock = std::function<base::Timestamp()>;
  static QString keyFirstLaunch() { return QStringLiteral("app_review_first_launch_time"); }
  static QString keyActiveDates() { return QStringLiteral("app_review_active_dates"); }
  static QString keyHappyMoments() { return QStringLiteral("app_review_happy_moment_count"); }
  static QString keyLastPrompt() { return QStringLiteral("app_review_last_prompt_time"); }
  static QString keyPromptCount() { return QStringLiteral("app_review_year_prompt_count"); }

  AppReviewService(platform::PreferenceStore& prefs, std::unique_ptr<RatingPrompt> prompt, Clock clock = {});

  void recordAppLaunch();
  void recordHappyMoment();
  // True when a rating request was made.
  bool checkAndRequestReview();

 private:
  platform::PreferenceStore& prefs_;
  std::unique_ptr<RatingPrompt> prompt_;
  Clock clock_;
};

}  // namespace hz::review
