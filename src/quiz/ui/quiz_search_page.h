#pragma once

// Finds questions of the bank by a word in their stem or options and opens one in the
// player. A search runs when the field is submitted or cleared, never per keystroke.
#include "kit/core/toast_kind.h"
#include "quiz/core/quiz_records.h"

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace hz::kit { class AppGlassTextField; }

namespace hz::quiz {

class QuizService;
struct QuizPages;

class QuizSearchPage : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    QuizService* quiz = nullptr;
    const QuizPages* pages = nullptr;
    std::function<void(const QString& text, kit::ToastKind kind)> toast;
  };
  explicit QuizSearchPage(Deps deps, QWidget* parent = nullptr);

  // Searches for the field's trimmed text; an empty text returns to the first state.
  void performSearch();
  void clearSearch();
  void openQuestion(const QuizQuestion& question);

  enum class State { Prompt, Loading, NoResults, Results };
  State state() const;
  const std::vector<QuizQuestion>& results() const { return results_; }
  kit::AppGlassTextField* field() const { return field_; }
  // The result rows in list order.
  QList<QWidget*> rows() const { return rows_; }
  // The options line of a question as a row shows it.
  static QString optionsLine(const QuizQuestion& question);

 Q_SIGNALS:
  void searched();

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void refreshView();
  void rebuildRows();

  Deps deps_;
  std::vector<QuizQuestion> results_;
  bool loading_ = false;
  bool hasSearched_ = false;

  kit::AppGlassTextField* field_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QWidget* prompt_ = nullptr;
  QWidget* loadingView_ = nullptr;
  QWidget* empty_ = nullptr;
  QWidget* list_ = nullptr;
  QVBoxLayout* listLayout_ = nullptr;
  QList<QWidget*> rows_;
};

}  // namespace hz::quiz
