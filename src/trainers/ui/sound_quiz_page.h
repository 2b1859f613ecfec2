#pragma once

// The heart-sound and lung-sound player: the stethoscope view for the shown item, its
// question and options (self-test) or its answer and explanation (study), the five-step AI
// reading, and moving through the list. One page serves both banks.
#include "base/async_scope.h"
#include "base/task.h"
#include "trainers/core/auscultation_run.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace hz::base { class Lane; }
namespace hz::engine { class CommandRegistry; class CommandScope; }
namespace hz::practice { class PlayerShell; }
namespace hz::media { class AudioPlayer; }

namespace hz::trainers {

class SoundBankService;
class StethoscopeView;

class SoundQuizPage : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    SoundBankService* bank = nullptr;
    media::AudioPlayer* player = nullptr;
    AuscultationRun::Args args;
    // Sends the reading's prompt; the reply's content, or none. May throw.
    std::function<base::Task<std::optional<QString>>(QString prompt)> askAi;
    std::function<void(const QString& text)> notice;
    base::Lane* lane = nullptr;  // where sound files' traces are read; the window's thread without
    // The window's commands (required): the page's moves run through them.
    engine::CommandRegistry* commands = nullptr;
  };
  static inline const QString kPrevious = QStringLiteral("sound_player_previous");
  static inline const QString kNext = QStringLiteral("sound_player_next");
  static inline const QString kReveal = QStringLiteral("sound_player_reveal");
  static inline const QString kSwitchMode = QStringLiteral("sound_player_switch_mode");
  static inline const QString kFavorite = QStringLiteral("sound_player_favorite");
  static inline const QString kBack = QStringLiteral("sound_player_back");
  explicit SoundQuizPage(Deps deps, QWidget* parent = nullptr);
  ~SoundQuizPage() override;

  AuscultationRun& run() { return *run_; }
  StethoscopeView* stethoscope() const { return view_; }
  bool isAudioLoading() const { return audioLoading_; }
  engine::CommandScope& commands();
  void rebuild();

 Q_SIGNALS:
  void rebuilt();

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void buildCommands();
  void move(int delta);
  void toggleFavorite();
  void loadAudio();
  void requestAi();
  void pushInputs();
  // A self-test question not answered yet.
  bool concealed() const;

  Deps deps_;
  std::unique_ptr<AuscultationRun> run_;
  base::AsyncScope scope_;
  StethoscopeView* view_ = nullptr;
  QLabel* progressText_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QToolButton* favorite_ = nullptr;
  QPushButton* modeSwitch_ = nullptr;
  QWidget* cards_ = nullptr;
  QPushButton* prev_ = nullptr;
  QPushButton* reveal_ = nullptr;
  QPushButton* next_ = nullptr;
  std::optional<QString> audioFile_;
  bool audioLoading_ = false;
  double downloadProgress_ = 0;
  // Last: its commands use everything above.
  std::unique_ptr<practice::PlayerShell> shell_;
};

}  // namespace hz::trainers
