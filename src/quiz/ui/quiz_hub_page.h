#pragma once

// The entry page of the question bank: the mock exam banner, the mistake book and the
// favourite questions with their counts, and the search. Every count is read again whenever
// a page or dialog it opened is gone.
#include "base/async_scope.h"
#include "base/json_fwd.h"
#include "base/task.h"
#include "kit/core/toast_kind.h"

#include <QWidget>

#include <exception>
#include <functional>
#include <memory>

class QLabel;
class QToolButton;

namespace hz::kit { class StyledListItem; }

namespace hz::quiz {

class QuizService;
struct QuizPages;

class QuizHubPage : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    QuizService* quiz = nullptr;
    // The window's quiz entries (the player, the mistake total, the mock exam).
    const QuizPages* pages = nullptr;
    // The named page, or nullptr when no area serves it.
    std::function<std::unique_ptr<QWidget>(const QString& name)> createPage;
    std::function<void(QWidget* page)> push;
    std::function<void(const QString& text, kit::ToastKind kind)> toast;
  };
  explicit QuizHubPage(Deps deps, QWidget* parent = nullptr);
  ~QuizHubPage() override;

  // Reads both counts again; the body shows the loading view meanwhile.
  void loadStats();
  void openMockExam();
  void openWrongQuestions();
  void openFavorites();
  void openSearch();

  bool isLoading() const { return loading_; }
  int wrongCount() const { return wrongCount_; }
  int favoriteCount() const { return favoriteCount_; }
  QWidget* loadingView() const { return loadingView_; }
  QWidget* banner() const { return banner_; }
  kit::StyledListItem* wrongCard() const { return wrongCard_; }
  kit::StyledListItem* favoriteCard() const { return favoriteCard_; }
  QToolButton* searchButton() const { return searchButton_; }

 Q_SIGNALS:
  // A load of the counts ended (read or failed).
  void loaded();

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  base::Task<> loadStatsTask();
  void refreshView();
  // Reloads the counts once `opened` is gone.
  void reloadAfter(QObject* opened);
  void toast(const QString& text, kit::ToastKind kind = kit::ToastKind::Normal);
  static void logHubFailure(std::exception_ptr error);

  Deps deps_;
  bool loading_ = true;
  int wrongCount_ = 0;
  int favoriteCount_ = 0;
  int loadSerial_ = 0;

  QWidget* loadingView_ = nullptr;
  QWidget* body_ = nullptr;
  QWidget* banner_ = nullptr;
  kit::StyledListItem* wrongCard_ = nullptr;
  kit::StyledListItem* favoriteCard_ = nullptr;
  QToolButton* searchButton_ = nullptr;
  base::AsyncScope scope_{logHubFailure};
};

}  // namespace hz::quiz
