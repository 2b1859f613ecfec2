#pragma once

// The blood-gas case trainer: one case at a time with its history, lab report (ranges, flags,
// critical bands), question, seven-step analysis and pearl; category tabs; reading and
// self-test modes; the AI mentor. Its state lives in AbgTrainerState; this page draws it.
#include "base/async_scope.h"
#include "base/task.h"
#include "trainers/core/abg_trainer_state.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QHBoxLayout;
class QLineEdit;

namespace hz::trainers {

class AbgMentorPanel;

class AbgQuizPage : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    AbgTrainingService* service = nullptr;
    QString title = QStringLiteral("血气和电解质紊乱专练");
    std::vector<AbgQuestion> cases;  // empty: the whole bank
    AbgStudyMode mode = AbgStudyMode::quiz;
    // Sends the mentor's prompt; the reply's content, or none when it has none. May throw.
    std::function<base::Task<std::optional<QString>>(QString prompt)> askMentor;
    std::function<void(QWidget* from)> openExtensionCentre;
  };
  explicit AbgQuizPage(Deps deps, QWidget* parent = nullptr);
  ~AbgQuizPage() override;

  AbgTrainerState& state() { return *state_; }
  void rebuild();
  void openMentor();
  AbgMentorPanel* mentor() const { return mentor_; }
  // Sends one mentor question of a case; the reply joins its conversation when it comes.
  void sendMentor(const AbgQuestion& c, const QString& question);

 Q_SIGNALS:
  void rebuilt();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void buildCase(QVBoxLayout* into, const AbgQuestion& c);
  QWidget* labReport(const AbgQuestion& c);
  QWidget* questionCard(const AbgQuestion& c);
  QWidget* sopCard(const AbgQuestion& c);
  void install();

  Deps deps_;
  std::unique_ptr<AbgTrainerState> state_;
  base::AsyncScope scope_;
  QLabel* title_ = nullptr;
  QLabel* counter_ = nullptr;
  QPushButton* quizMode_ = nullptr;
  QPushButton* browseMode_ = nullptr;
  QToolButton* favorite_ = nullptr;
  QToolButton* labSettings_ = nullptr;
  QWidget* tabs_ = nullptr;
  QHBoxLayout* tabsLayout_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QLabel* loading_ = nullptr;
  QWidget* errorView_ = nullptr;
  QLabel* errorText_ = nullptr;
  QPushButton* installButton_ = nullptr;
  QLabel* empty_ = nullptr;
  QWidget* caseHost_ = nullptr;
  QWidget* bottom_ = nullptr;
  QPushButton* prev_ = nullptr;
  QPushButton* next_ = nullptr;
  QPointer<AbgMentorPanel> mentor_;
};

// The mentor's panel over the page, bound to one case.
class AbgMentorPanel : public QWidget {
  Q_OBJECT
 public:
  AbgMentorPanel(AbgQuizPage& page, AbgQuestion c, QWidget* parent);
  void send(const QString& question);
  void refresh();
  const QString& caseId() const { return case_.id; }

 Q_SIGNALS:
  void replied();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  AbgQuizPage& page_;
  AbgQuestion case_;
  QVBoxLayout* messages_ = nullptr;
  QLineEdit* input_ = nullptr;
  QPushButton* sendButton_ = nullptr;
  QLabel* waiting_ = nullptr;
};

}  // namespace hz::trainers
