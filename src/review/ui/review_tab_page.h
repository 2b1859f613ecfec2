#pragma once

// The home frame's 复习 tab: the way into the question bank, the mistake book, the favourite
// questions, the quiz review by subject, the flashcard hub and the mock licensing exam, with
// the live counts of mistakes and favourites.
#include "base/json_fwd.h"
#include "base/task.h"
#include "quiz/core/quiz_records.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace hz::base { class AsyncScope; }
namespace hz::kit { class StudyCardItem; }

namespace hz::review {

class ReviewTabPage : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    std::function<base::Task<int>()> countMistakes;
    std::function<base::Task<std::vector<quiz::QuizQuestion>>()> favorites;
    // A named page of the window, or nullptr when it is not there.
    std::function<QWidget*(const QString& name, const base::Json& args)> createPage;
    std::function<void(QWidget* page)> push;
    // The player over this page with the favourites; null when there is no player.
    std::function<QWidget*(std::vector<quiz::QuizQuestion> questions, QString title)> playQuestions;
    // Empty when the mock exam is not there.
    std::function<void()> showMockExam;
    std::function<void(const QString& text)> info;
  };

  explicit ReviewTabPage(Deps deps, QWidget* parent = nullptr);
  ~ReviewTabPage() override;

  int mistakeCount() const { return mistakes_; }
  int favoriteCount() const { return favorites_; }
  // Loads both counts and redraws; the counts keep their values when the load fails.
  base::Task<> loadQuizStats();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void openNamed(const QString& name, const base::Json& args, const QString& what);
  void watchUntilClosed(QWidget* page);
  base::Task<> openFavorites();
  void redrawBadges();

  Deps deps_;
  int mistakes_ = 0;
  int favorites_ = 0;
  bool shownOnce_ = false;
  kit::StudyCardItem* mistakeCard_ = nullptr;
  kit::StudyCardItem* favoriteCard_ = nullptr;
  std::unique_ptr<base::AsyncScope> scope_;
};

}  // namespace hz::review
