#pragma once

// The heart-sound and lung-sound catalog: the bank's areas with their topics to tick, the
// reading or self-test choice, shuffling, the start of a run, favourites, wrong items and the
// resume banner; without the pack, an offer to download it (never started unasked).
#include "base/async_scope.h"
#include "base/task.h"
#include "trainers/core/auscultation_run.h"

#include <QSet>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace hz::trainers {

class SoundBankService;

class SoundCatalogPage : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    SoundBankService* bank = nullptr;
    // Opens the player on a run; the catalog rebuilds when it closes.
    std::function<void(QWidget* from, AuscultationRun::Args args)> openPlayer;
    // Installs the bank's pack; throws with the user's message.
    std::function<base::Task<>()> installPack;
    std::function<void(const QString& text)> toast;
  };
  explicit SoundCatalogPage(Deps deps, QWidget* parent = nullptr);
  ~SoundCatalogPage() override;

  void toggleTopic(const QString& topicId);
  void setMode(AuscultationStudyMode mode);
  void setShuffle(bool on) { shuffle_ = on; }
  void start();
  void openFavorites();
  void openWrong();
  void resume();
  base::Task<> install();
  void rebuild();
  QString startText() const;

 Q_SIGNALS:
  void rebuilt();

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  void openList(QString title, std::vector<AuscultationQuestion> items, AuscultationStudyMode mode, bool studyOnly, int index);
  // The strip that resumes the last run.
  QWidget* resumeStrip(const QString& title, int index, const QColor& kind);

  Deps deps_;
  base::AsyncScope scope_;
  std::vector<AuscultationSystem> systems_;
  QSet<QString> selected_;
  bool shuffle_ = false;
  AuscultationStudyMode mode_ = AuscultationStudyMode::browse;
  bool installing_ = false;
  QVBoxLayout* body_ = nullptr;
  QPushButton* startButton_ = nullptr;
  QWidget* bottom_ = nullptr;
};

}  // namespace hz::trainers
