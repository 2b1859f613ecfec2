#pragma once

#include "neurolab/core/practice_session.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace hz::neurolab {
class NeuroLabService;
}

namespace hz::neurolab::ui {

class ChoiceChip;

// Plays one list of practice questions; each answer is stored at once.
class PracticePlayerPage : public QWidget {
  Q_OBJECT
 public:
  PracticePlayerPage(QString title, std::vector<NeuroLabPracticeQuestion> questions, NeuroLabService* service, QWidget* parent = nullptr);
  PracticeRun& run() { return run_; }
  void selectOption(int option);
  void previous();
  void next();
  // Stops the stopwatch and opens the score dialog; the dialog's route.
  QWidget* finish();
  QString scoreText() const;
  QString mainButtonText() const;
  bool explanationShown() const;
  QStringList optionStates() const;  // "right", "wrong" or "" per option

 Q_SIGNALS:
  void closeRequested();

 protected:
  void showEvent(QShowEvent*) override;

 private:
  void rebuild();
  QPointer<NeuroLabService> service_;
  PracticeRun run_;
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
};

// Chooses the topics and the number of questions of one run, then opens the player.
class PracticeSelectionPage : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    NeuroLabService* service = nullptr;
    std::function<int()> installRevision;
    std::function<void(QWidget* page)> push;
    std::function<void(const QString&)> toast;
  };
  explicit PracticeSelectionPage(Deps deps, QWidget* parent = nullptr);
  PracticeSelection& selection() { return *selection_; }
  // Draws a run and pushes the player; the player, or nullptr with a message when the pool is empty.
  PracticePlayerPage* start();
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
