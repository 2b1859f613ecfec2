#pragma once

// The home frame's 复习 tab: the way into the question bank, the mistake book, the favourite
// questions, the quiz review by subject, the flashcard hub and the mock licensing exam, with
// the live counts of mistakes and favourites.
#include "base/json.h"
#include "base/task.h"
#include "engine/engine_fwd.h"
#include "review/ui/exam_schedule_dialog.h"
#include "review/ui/reminder_settings_dialog.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace hz::base { class AsyncScope; }
namespace hz::kit { class StudyCardItem; }

namespace hz::review {

class WeekCalendar;

class ReviewTabPage : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    std::function<base::Task<int>()> countMistakes;
    std::function<base::Task<int>()> countFavorites;
    // A named page of the window, or nullptr when it is not there.
    std::function<std::unique_ptr<QWidget>(const QString& name, const base::Json& args)> createPage;
    std::function<void(QWidget* page)> push;
    // The favourite questions in the player under `title`: the page, or nullptr when there are
    // none. Empty when the player is not there.
    std::function<base::Task<QWidget*>(QString title)> playFavorites;
    // Empty when the mock exam is not there.
    std::function<void()> showMockExam;
    std::function<void(const QString& text)> info;
    // Runs its callback while the page lives whenever the counts may have changed behind it
    // (the other computer's answers merged in).
    std::function<void(QObject* context, std::function<void()> changed)> watchCounts;
    // The exam schedules; empty members when there is no store.
    ExamScheduleStore schedules;
    // The book titles of the account's local notes, in the store's order.
    std::function<base::Task<QStringList>()> bookTitles;
    ExamDialogHooks dialogHooks;
    // The daily reminder; empty when the window has no notices.
    ReminderHooks reminder;
    engine::CommandRegistry* commands = nullptr;  // the window's (required)
  };

  // What the tab's buttons and entry cards run.
  static inline const QString kOpenQuizHub = QStringLiteral("review_tab.quiz_hub");
  static inline const QString kShowExamList = QStringLiteral("review_tab.exam_list");
  static inline const QString kShowReminder = QStringLiteral("review_tab.reminder");
  static inline const QString kAddSchedule = QStringLiteral("review_tab.add_schedule");
  static inline const QString kOpenMistakes = QStringLiteral("review_tab.mistake_book");
  static inline const QString kOpenFavorites = QStringLiteral("review_tab.favorites");
  static inline const QString kOpenQuizSubjects = QStringLiteral("review_tab.quiz_subjects");
  static inline const QString kOpenFlashcardHub = QStringLiteral("review_tab.flashcard_hub");
  static inline const QString kOpenMockExam = QStringLiteral("review_tab.mock_exam");
  engine::CommandScope& commands() { return *commands_; }

  explicit ReviewTabPage(Deps deps, QWidget* parent = nullptr);
  ~ReviewTabPage() override;

  int mistakeCount() const { return mistakes_; }
  int favoriteCount() const { return favorites_; }
  WeekCalendar* calendar() const { return calendar_; }
  // Loads both counts and redraws; the counts keep their values when the load fails.
  base::Task<> loadQuizStats();
  // The schedules by review start, then subject.
  const std::vector<base::Json>& schedules() const { return schedules_; }
  base::Task<> fetchSchedules();
  // The schedule dialog for a new schedule, or for `record`.
  base::Task<> showAddOrEditScheduleDialog(std::optional<base::Json> record = std::nullopt);
  void showExamList();
  void showNotificationSettings();

 Q_SIGNALS:
  void schedulesChanged();

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void buildCommands();
  void openNamed(const QString& name, const base::Json& args, const QString& what);
  void watchUntilClosed(QWidget* page);
  base::Task<> openFavorites();
  void redrawBadges();

  Deps deps_;
  std::vector<base::Json> schedules_;
  int mistakes_ = 0;
  int favorites_ = 0;
  bool shownOnce_ = false;
  WeekCalendar* calendar_ = nullptr;
  kit::StudyCardItem* mistakeCard_ = nullptr;
  kit::StudyCardItem* favoriteCard_ = nullptr;
  std::unique_ptr<engine::CommandScope> commands_;
  std::unique_ptr<base::AsyncScope> scope_;
};

}  // namespace hz::review
