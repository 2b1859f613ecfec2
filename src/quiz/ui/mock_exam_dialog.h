#pragma once

// The mock licensing exam: a dialog that chooses the system and the paper size, has the AI
// write the paper in batches while it shows the progress, stores the paper in the bank and
// starts the player in exam mode on it.
#include "ai/core/ai_gateway.h"
#include "base/json_fwd.h"
#include "base/task.h"
#include "kit/core/toast_kind.h"
#include "quiz/ui/quiz_pages.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace hz::kit {
class GlassDialogRoute;
class GlassDropdownButton;
}  // namespace hz::kit

namespace hz::quiz {

class QuizService;

struct MockExamDeps {
  // The paper's items (batches of ten, progress per batch); empty: the AI is not there.
  std::function<base::Task<std::vector<base::Json>>(int count, ai::ExamProgress progress, QString system)> generate;
  QuizService* quizzes = nullptr;
  // Empty: the player is not there.
  std::function<QWidget*(QWidget* from, QuizPlayerArgs args)> openPlayer;
  std::function<void(const QString& text, kit::ToastKind kind)> toast;
  // Runs work that outlives the dialog: a paper being written is stored also after the
  // dialog was closed.
  std::function<void(base::Task<> work)> spawn;
  std::function<qint64()> now;      // ms since the epoch
  std::function<QString()> newId;  // a fresh version-4 UUID
};

// The dialog's card: the configuration view and the generating view.
class MockExamDialog : public QWidget {
  Q_OBJECT
 public:
  MockExamDialog(MockExamDeps deps, QWidget* from, QWidget* parent = nullptr);

  QString selectedSystem() const { return system_; }
  void setSelectedSystem(const QString& system);
  int questionCount() const { return count_; }
  void setQuestionCount(int count);
  bool isGenerating() const { return generating_; }
  // False once its dialog is closing or closed.
  bool isShown() const;

  // The parts a user sees and taps (also for tests).
  kit::GlassDropdownButton* systemDropdown() const { return dropdown_; }
  QWidget* sizeCard(int count) const;
  QPushButton* startButton() const { return start_; }
  QPushButton* closeButton() const { return close_; }
  QLabel* progressLabel() const { return progressLabel_; }
  QProgressBar* progressBar() const { return bar_; }

  // Writes, stores and opens the paper (the start button runs it).
  void startExam();

 Q_SIGNALS:
  void closeRequested();

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QWidget* buildConfigView();
  QWidget* buildCountCard(int count, const QString& label, const QString& caption);
  QWidget* buildGeneratingView();
  void refreshConfig();
  void setProgress(int batch, int batches, const QString& label);
  static base::Task<> run(QPointer<MockExamDialog> self, MockExamDeps deps, QPointer<QWidget> from, QString system,
                          int count);

  MockExamDeps deps_;
  QPointer<QWidget> from_;
  QString system_;
  int count_ = 20;
  bool generating_ = false;
  QStackedWidget* views_ = nullptr;
  kit::GlassDropdownButton* dropdown_ = nullptr;
  QLabel* systemLabel_ = nullptr;
  std::vector<std::pair<int, QWidget*>> sizeCards_;
  QPushButton* start_ = nullptr;
  QPushButton* close_ = nullptr;
  QLabel* progressLabel_ = nullptr;
  QProgressBar* bar_ = nullptr;
};

// Shows the dialog over `from`; ends when it is closed (a running generation goes on).
base::Task<> showMockExamDialog(QWidget* from, MockExamDeps deps);

}  // namespace hz::quiz
