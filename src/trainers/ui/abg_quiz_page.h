#pragma once

// The blood-gas case trainer: one case at a time with its history, lab report (ranges, flags,
// critical bands), question, seven-step analysis and pearl; category tabs; reading and
// self-test modes; the AI mentor. Its state lives in AbgTrainerState; this page draws it.
#include "base/async_scope.h"
#include "base/task.h"
#include "trainers/core/abg_trainer_state.h"

#include <QColor>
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

namespace hz::engine { class CommandRegistry; class CommandScope; }
namespace hz::kit { class GlassSheetRoute; }
namespace hz::practice { class PlayerShell; }

namespace hz::trainers {

class AbgMentorPanel;

// How a cell of the question grid looks: by the case's last answer and whether it is shown.
struct AbgGridCellLook {
  QColor fill;
  QColor number;
  QColor border;
  double borderWidth = 1;
  bool bold = false;
  bool operator==(const AbgGridCellLook&) const = default;
};
AbgGridCellLook abgGridCellLook(std::optional<bool> answer, bool current, bool dark, const QColor& primary);

// The question grid: a sheet rising from the bottom with one numbered cell per visible case
// (six to a row), coloured by the last answer, a star on favourites and a dot in the case's
// category colour. It opens at 65 % of the window's height; its handle drags it between 40 %
// and 90 %. A tap on a cell closes the sheet and jumps to that case.
class AbgQuestionGrid : public QWidget {
  Q_OBJECT
 public:
  struct Cell {
    std::optional<bool> answer;
    bool favorite = false;
    QColor category;
  };
  AbgQuestionGrid(std::vector<Cell> cells, int current, std::function<void(int)> onJump, std::function<void()> close,
                  int windowHeight, QWidget* parent = nullptr);
  // Drags the handle by `dy` (negative: upwards, taller); kept within 40 % to 90 %.
  void dragBy(int dy);
  int windowHeight() const { return windowHeight_; }
  // The sheet is as tall as dragged, not as its content.
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return false; }

 private:
  std::function<void(int)> onJump_;
  std::function<void()> close_;
  int windowHeight_;
  bool done_ = false;
};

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
    // Opens the content issue report for a module and an item.
    std::function<void(QWidget* from, QString module, QString itemTitle)> reportIssue;
    // The window's commands (required): the page's moves run through them.
    engine::CommandRegistry* commands = nullptr;
  };
  static inline const QString kPrevious = QStringLiteral("abg_player_previous");
  static inline const QString kNext = QStringLiteral("abg_player_next");
  static inline const QString kQuizMode = QStringLiteral("abg_player_quiz_mode");
  static inline const QString kBrowseMode = QStringLiteral("abg_player_browse_mode");
  static inline const QString kFavorite = QStringLiteral("abg_player_favorite");
  static inline const QString kGrid = QStringLiteral("abg_player_grid");
  static inline const QString kBack = QStringLiteral("abg_player_back");
  explicit AbgQuizPage(Deps deps, QWidget* parent = nullptr);
  ~AbgQuizPage() override;

  // From this width of the case area on, its cards stand in two columns that scroll apart.
  static constexpr int kTwoColumnWidth = 900;

  AbgTrainerState& state() { return *state_; }
  engine::CommandScope& commands();
  void rebuild();
  // The case area shows its two columns (the history and the report at the left, the
  // question and its analysis at the right).
  bool showsTwoColumns() const { return twoColumns_; }
  void openMentor();
  // The flag "纠错与反馈": the report of the shown case; nothing without one.
  void reportIssue();
  // Opens the question grid of the visible cases; its route.
  kit::GlassSheetRoute* showQuestionGrid();
  AbgMentorPanel* mentor() const { return mentor_; }
  // Sends one mentor question of a case; the reply joins its conversation when it comes.
  void sendMentor(const AbgQuestion& c, const QString& question);

 Q_SIGNALS:
  void rebuilt();

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildCommands();
  void goTo(int position);
  void setMode(AbgStudyMode mode);
  // `left` takes the history and the report, `right` the question and what is revealed under
  // it (the same column when there is one).
  void buildCase(QVBoxLayout* left, QVBoxLayout* right, const AbgQuestion& c);
  // A column that scrolls by itself, its content's column.
  QWidget* caseColumn(const char* name, QWidget*& host);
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
  QToolButton* grid_ = nullptr;
  QToolButton* report_ = nullptr;
  QWidget* tabs_ = nullptr;
  QHBoxLayout* tabsLayout_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QLabel* loading_ = nullptr;
  QWidget* errorView_ = nullptr;
  QLabel* errorText_ = nullptr;
  QPushButton* installButton_ = nullptr;
  QLabel* empty_ = nullptr;
  QWidget* caseHost_ = nullptr;
  // The two columns of a wide case area and what is in each.
  QWidget* caseScroll_ = nullptr;
  QWidget* columns_ = nullptr;
  QWidget* divider_ = nullptr;
  QWidget* leftHost_ = nullptr;
  QWidget* rightHost_ = nullptr;
  bool twoColumns_ = false;
  QWidget* bottom_ = nullptr;
  QPushButton* prev_ = nullptr;
  QPushButton* next_ = nullptr;
  QPointer<AbgMentorPanel> mentor_;
  // Last: its commands use everything above.
  std::unique_ptr<practice::PlayerShell> shell_;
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
