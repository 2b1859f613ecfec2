#pragma once

// The question sets generated for one mind map (or one source-reading space): start one in
// the player, delete one, or ask for a new set. Shown as a glass dialog over the map.
#include "base/async_scope.h"
#include "base/task.h"
#include "kit/core/toast_kind.h"
#include "quiz/core/quiz_records.h"

#include <QColor>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace hz::quiz {

class QuizService;
struct QuizPlayerArgs;

// The kind of a set as its card shows it.
struct QuizSetBadge {
  QString label;
  QColor color;
  QString icon;
};
QuizSetBadge quizSetBadge(const QString& name, const std::optional<QString>& customPrompt);
// "刚刚" for a time below 1 ms, else the local time as "yyyy-MM-dd HH:mm".
QString quizSetTime(qint64 createdAtMs);

class QuizHistoryDialog : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    QuizService* quiz = nullptr;
    // Merges the cloud snapshot into the bank; absent: the service's own pass.
    std::function<base::Task<bool>()> mergeCloud;
    // Pushes the player; nullptr when there is none. Absent: the player is not available.
    std::function<QWidget*(QWidget* from, QuizPlayerArgs args)> openPlayer;
    std::function<void(const QString& text, kit::ToastKind kind)> toast;
    // Closes the dialog.
    std::function<void()> close;
  };
  QuizHistoryDialog(QString nodeTitle, QString bookTitle, QString chapterTitle, std::function<void()> onGenerateNew,
                    Deps deps, QWidget* parent = nullptr);
  ~QuizHistoryDialog() override;

  // The dialog's size in a window of `window`'s size.
  static QSize sizeFor(QSize window);

  // Merges the cloud copy first when `withCloud`, then lists the map's sets.
  void reload(bool withCloud = true);
  base::Task<> startQuiz(AiCollection set);
  base::Task<> deleteCollection(AiCollection set);
  void generateNew();

  bool isLoading() const { return loading_; }
  const std::vector<AiCollection>& sets() const { return sets_; }
  // One card per set, in list order.
  QList<QWidget*> cards() const { return cards_; }
  QLabel* spaceLine() const { return spaceLine_; }
  QLabel* footer() const { return footer_; }
  QToolButton* refreshButton() const { return refresh_; }
  QToolButton* closeButton() const { return close_; }
  QPushButton* newButton() const { return new_; }
  QWidget* emptyView() const { return emptyView_; }
  QPushButton* emptyNewButton() const { return emptyNew_; }

 Q_SIGNALS:
  // A load ended (listed or failed).
  void loaded();

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  base::Task<> load(bool withCloud);
  void refreshView();
  void rebuildCards();
  QWidget* buildCard(const AiCollection& set);
  void toast(const QString& text, kit::ToastKind kind);
  static void logHistoryFailure(std::exception_ptr error);

  QString nodeTitle_;
  QString bookTitle_;
  QString chapterTitle_;
  std::function<void()> onGenerateNew_;
  Deps deps_;
  bool loading_ = true;
  std::vector<AiCollection> sets_;

  QLabel* spaceLine_ = nullptr;
  QToolButton* refresh_ = nullptr;
  QToolButton* close_ = nullptr;
  QStackedWidget* body_ = nullptr;
  QWidget* loadingView_ = nullptr;
  QWidget* emptyView_ = nullptr;
  QPushButton* emptyNew_ = nullptr;
  QWidget* listHost_ = nullptr;
  QVBoxLayout* listLayout_ = nullptr;
  QList<QWidget*> cards_;
  QLabel* footer_ = nullptr;
  QPushButton* new_ = nullptr;
  base::AsyncScope scope_{logHistoryFailure};
};

// Opens the dialog over `context` and answers it (nullptr when `context` is gone). `deps`
// needs no `close`: the dialog's route closes it.
QuizHistoryDialog* showQuizHistoryDialog(QWidget* context, QString nodeTitle, QString bookTitle, QString chapterTitle,
                                         std::function<void()> onGenerateNew, QuizHistoryDialog::Deps deps);

}  // namespace hz::quiz
