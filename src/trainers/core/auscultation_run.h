#pragma once

// One run of a sound player over a list of items, without its widgets, on the practice
// frame's run: the shown item, answering against the correct option (graded through the
// bank as the run's records), revealing, the two modes, moving and the position written
// through the bank, and the five-step AI reading per item.
#include "base/async_scope.h"
#include "practice/core/practice_run.h"
#include "trainers/core/auscultation_records.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace hz::trainers {

class SoundBankService;

class AuscultationRun {
 public:
  struct Args {
    QString title;
    std::vector<AuscultationQuestion> questions;
    int initialIndex = 0;
    AuscultationStudyMode mode = AuscultationStudyMode::quiz;
    bool studyOnly = false;
  };
  AuscultationRun(SoundBankService& bank, Args args);
  ~AuscultationRun();

  const Args& args() const { return args_; }
  int index() const { return run_.index(); }
  const AuscultationQuestion* current() const;
  AuscultationStudyMode mode() const { return mode_; }
  bool revealed() const;
  std::optional<QString> selected() const;
  bool canGoBack() const { return index() > 0; }
  bool canGoForward() const { return index() + 1 < static_cast<int>(args_.questions.size()); }
  // The frame's run under it: picks, reveal, graded results.
  const practice::PracticeRun& practice() const { return run_; }

  // True when the choice was taken (and graded through the bank); a second choice on the
  // item is not.
  bool choose(const QString& label);
  void showAnswer() { run_.reveal(); }
  void switchMode();
  // Moves by one item; true when the shown item changed. The position is saved.
  bool move(int delta);
  void persist();
  QString modeText() const;

  // The five-step reading of one item: the prompt, and what came back.
  QString aiPrompt(const AuscultationQuestion& item) const;
  bool aiRunning(const QString& id) const { return aiRunning_.value(id); }
  std::optional<QString> aiReading(const QString& id) const;
  // False when a request for the item is still running.
  bool beginAi(const QString& id);
  void endAi(const QString& id, const std::optional<QString>& content, bool failed);

 private:
  void resetItem();
  // Study-only and browsing show every answer.
  bool answersShown() const { return args_.studyOnly || mode_ == AuscultationStudyMode::browse; }

  SoundBankService& bank_;
  Args args_;
  AuscultationStudyMode mode_;
  std::unique_ptr<practice::PracticeRecords> records_;
  practice::PracticeRun run_;
  base::AsyncScope scope_;
  QHash<QString, QString> aiReadings_;
  QHash<QString, bool> aiRunning_;
};

}  // namespace hz::trainers
