#pragma once

// One run of a sound player over a list of items, without its widgets: the shown item,
// answering against the correct option, revealing, the two modes, moving and the position
// written through the bank, and the five-step AI reading per item.
#include "trainers/core/auscultation_records.h"

#include <QHash>
#include <QString>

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

  const Args& args() const { return args_; }
  int index() const { return index_; }
  const AuscultationQuestion* current() const;
  AuscultationStudyMode mode() const { return mode_; }
  bool revealed() const { return revealed_; }
  const std::optional<QString>& selected() const { return selected_; }
  bool canGoBack() const { return index_ > 0; }
  bool canGoForward() const { return index_ + 1 < static_cast<int>(args_.questions.size()); }

  // True when the choice was taken (and recorded); a second choice on the item is not.
  bool choose(const QString& label);
  void showAnswer() { revealed_ = true; }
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

  SoundBankService& bank_;
  Args args_;
  int index_ = 0;
  AuscultationStudyMode mode_;
  bool revealed_ = false;
  std::optional<QString> selected_;
  QHash<QString, QString> aiReadings_;
  QHash<QString, bool> aiRunning_;
};

}  // namespace hz::trainers
