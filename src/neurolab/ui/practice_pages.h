#pragma once

#include "base/async_scope.h"
#include "base/task.h"
#include "engine/engine_fwd.h"
#include "neurolab/core/practice_session.h"
#include "practice/core/practice_run.h"
#include "practice/ui/player_shell.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace hz::neurolab {
class NeuroLabService;
}

namespace hz::neurolab::ui {

class ChoiceChip;

// Plays one list of practice questions on the practice frame; each answer is final within
// the run and stored at once through the frame's records port.
class PracticePlayerPage : public QWidget {
  Q_OBJECT
 public:
  PracticePlayerPage(QString title, std::vector<NeuroLabPracticeQuestion> questions, NeuroLabService* service,
                     engine::CommandRegistry* commands = nullptr, QWidget* parent = nullptr);
  ~PracticePlayerPage() override;
  int count() const { return static_cast<int>(questions_.size()); }
  int index() const;
  const NeuroLabPracticeQuestion& currentQuestion() const;
  bool answered(int position) const;
  int rightCount() const;
  int wrongCount() const;
  engine::CommandScope& commands();

  void selectOption(int option);
  void previous();
  void next();
  // Stops the stopwatch and opens the score dialog; the dialog's route.
  QWidget* finish();
  // 交卷: with questions left unanswered it asks first (as the mock exam does), then finishes.
  base::Task<> handIn();
  int unansweredCount() const;
  void retry();
  QString scoreText() const;
  QString mainButtonText() const;
  bool explanationShown() const;
  QStringList optionStates() const;  // "right", "wrong" or "" per option

 Q_SIGNALS:
  void closeRequested();

 protected:
  void showEvent(QShowEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  class AnswerRecords;
  void startRun();
  void rebuild();
  base::Task<> grade(practice::PracticeResult result);
  QPointer<NeuroLabService> service_;
  std::vector<NeuroLabPracticeQuestion> questions_;
  std::unique_ptr<AnswerRecords> records_;
  std::unique_ptr<practice::PracticeRun> run_;
  QElapsedTimer clock_;
  qint64 frozenMs_ = -1;
  QLabel* score_ = nullptr;
  QWidget* progress_ = nullptr;
  QLabel* position_ = nullptr;
  QLabel* topic_ = nullptr;
  QLabel* heading_ = nullptr;
  QLabel* stem_ = nullptr;
  QVBoxLayout* options_ = nullptr;
  QWidget* explanation_ = nullptr;
  QPushButton* prev_ = nullptr;
  QPushButton* next_ = nullptr;
  std::unique_ptr<practice::PlayerShell> shell_;
  base::AsyncScope scope_;  // last: its tasks end before what they use goes
};

// Chooses the topics and the number of questions of one run, then opens the player.
class PracticeSelectionPage : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    NeuroLabService* service = nullptr;
    engine::CommandRegistry* commands = nullptr;
    std::function<int()> installRevision;
    std::function<void(QWidget* page)> push;
    std::function<void(const QString&)> toast;
  };
  explicit PracticeSelectionPage(Deps deps, QWidget* parent = nullptr);
  PracticeSelection& selection() { return *selection_; }
  // Draws a run and pushes the player; the player, or nullptr with a message when the pool is empty.
  // A seed draws the same run each time.
  PracticePlayerPage* start(std::optional<std::uint32_t> seed = std::nullopt);
  void reloadBank();
  QString summaryText() const;
  QString startText() const;
  bool startEnabled() const;

 Q_SIGNALS:
  void closeRequested();

 private:
  void rebuild();
  Deps deps_;
  std::unique_ptr<NeuroLabQuizBank> emptyBank_;
  std::unique_ptr<PracticeSelection> selection_;
  QLabel* summary_ = nullptr;
  QPushButton* selectAll_ = nullptr;
  QVBoxLayout* groups_ = nullptr;
  QVBoxLayout* counts_ = nullptr;
  QLabel* planned_ = nullptr;
  QPushButton* start_ = nullptr;
};

}  // namespace hz::neurolab::ui
