#pragma once

// A picture bank's player: one question at a time, its picture on a dark zoomable stage and,
// in quiz mode, its options graded at once. Answers, favourites and the position go through
// the bank's service; pictures come from the bank's image store and are decoded off the
// window's thread at the size shown.
#include "banks/core/bank_ai_chat.h"
#include "banks/core/bank_catalog_view.h"
#include "banks/core/bank_image_store.h"
#include "base/async_scope.h"
#include "base/task.h"
#include "engine/command_registry.h"
#include "kit/core/toast_kind.h"
#include "practice/core/practice_run.h"
#include "practice/ui/player_shell.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace hz::base { class Lane; }

namespace hz::media {
class PictureCache;
class PictureSource;
}  // namespace hz::media

namespace hz::banks {

class BankLibrary;
class BankAiPanel;
class BankService;
class PlayerStage;

class BankPlayerPage : public QWidget {
  Q_OBJECT
 public:
  using FetchImage = std::function<base::Task<std::optional<QString>>(BankQuestion, BankImageStore::Progress)>;
  struct Deps {
    BankLibrary* banks = nullptr;
    // The window's commands (required).
    engine::CommandRegistry* commands = nullptr;
    std::function<void(const QString&, kit::ToastKind)> toast;
    // The picture of a question; default: the bank's image store.
    FetchImage fetchImage;
    // Where pictures are decoded; null: on the window's thread between its events.
    base::Lane* decodeLane = nullptr;
    // Closes the page; default: nothing.
    std::function<void()> back;
    // The AI call of the explanations and follow-ups; empty: no AI area.
    BankAiChats::Send sendAi;
    std::function<QString(const QString&)> modelName;
    // The window's content issue report (module, item); absent: not available.
    std::function<void(QWidget* from, const QString& module, const QString& item)> reportIssue;
  };

  static inline const QString kPrevious = QStringLiteral("bank_player_previous");
  static inline const QString kNext = QStringLiteral("bank_player_next");
  static inline const QString kFavorite = QStringLiteral("bank_player_favorite");
  static inline const QString kSwitchMode = QStringLiteral("bank_player_switch_mode");
  static inline const QString kBack = QStringLiteral("bank_player_back");

  // `questions` is the request's list resolved (at least one).
  BankPlayerPage(PlayerRequest request, std::vector<BankQuestion> questions, Deps deps, QWidget* parent = nullptr);
  ~BankPlayerPage() override;

  const PlayerRequest& request() const { return request_; }
  int currentIndex() const { return run_.index(); }
  const BankQuestion& currentQuestion() const { return questions_[size_t(run_.index())]; }
  StudyMode mode() const { return mode_; }
  bool isFeatureRevealed() const { return run_.isRevealed(); }
  // The label chosen in this showing, or empty.
  QString selectedLabel() const;
  bool isImageLoading() const { return imageLoading_; }
  // The picture file the stage shows, or empty.
  QString imageFile() const { return imageFile_; }
  engine::CommandScope& commands() { return shell_->commands(); }

  // The shown parts, for tests and tools.
  QLabel* titleLabel() const { return title_; }
  QLabel* stageText() const;
  QPushButton* featureButton() const;
  QWidget* stage() const;
  // Whether the stage drew the current picture's pixels at its last paint.
  bool showsPicture() const;
  QLabel* questionLabel() const { return question_; }
  QList<QAbstractButton*> optionRows() const { return options_; }
  QPushButton* previousButton() const { return previous_; }
  QPushButton* nextButton() const { return next_; }
  QToolButton* favoriteButton() const { return favorite_; }
  QToolButton* modeButton() const { return modeSwitch_; }
  QWidget* quizArea() const { return quizArea_; }
  QWidget* browseArea() const { return browseArea_; }
  // The AI area (null without AI) and its conversations.
  BankAiPanel* aiPanel() const { return aiPanel_; }
  BankAiChats* aiChats() const { return ai_.get(); }

  void goToPrevious();
  void goToNext();
  void choose(const QString& label);
  void toggleReveal();
  void switchMode();
  void toggleFavorite();
  void leave();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void paintEvent(QPaintEvent*) override;

 private:
  void buildCommands();
  void showItem();
  base::Task<> fetchPicture(quint64 showing, BankQuestion question);
  void refresh();
  void rebuildOptions();
  void persist();
  void message(const QString& text);
  bool revealRule() const;

  PlayerRequest request_;
  std::vector<BankQuestion> questions_;
  Deps deps_;
  BankService& service_;
  StudyMode mode_;
  std::unique_ptr<practice::PracticeRecords> records_;
  practice::PracticeRun run_;
  std::unique_ptr<media::PictureSource> pictureSource_;
  std::unique_ptr<media::PictureCache> pictures_;
  std::unique_ptr<BankAiChats> ai_;

  quint64 showing_ = 0;  // one per showing of an item; a picture of an older one is dropped
  QString imageFile_;
  bool imageLoading_ = false;
  double downloadProgress_ = 0;

  QLabel* title_ = nullptr;
  QToolButton* modeSwitch_ = nullptr;
  QToolButton* favorite_ = nullptr;
  PlayerStage* stage_ = nullptr;
  QWidget* quizArea_ = nullptr;
  QWidget* browseArea_ = nullptr;
  BankAiPanel* aiPanel_ = nullptr;
  QLabel* question_ = nullptr;
  QVBoxLayout* optionsColumn_ = nullptr;
  QList<QAbstractButton*> options_;
  QPushButton* previous_ = nullptr;
  QPushButton* next_ = nullptr;

  std::unique_ptr<practice::PlayerShell> shell_;
  base::AsyncScope scope_;  // last: closes first
};

// A player's texts that differ between the banks.
struct PlayerTexts {
  QString loadingPercent;  // "%1" is the percentage
  QString loading;
  QString noPicture;
  QString zoomHint;
  QString labelPrefix;
  QString browseHidden;
  QString quizPrompt;
  QString footer;
  QString favoriteAdded;
  QString reportPrefix;
  QString disclaimer;
};
const PlayerTexts& playerTexts(BankKind kind);

}  // namespace hz::banks
