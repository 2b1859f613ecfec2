#pragma once

#include "neurolab/core/practice_bank.h"

#include <QSet>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace hz::neurolab {

// One practice run: the questions in play order, the answers given (one per question, final
// within the run) and the score.
class PracticeRun {
 public:
  explicit PracticeRun(std::vector<NeuroLabPracticeQuestion> questions) : questions_(std::move(questions)) {}
  const std::vector<NeuroLabPracticeQuestion>& questions() const { return questions_; }
  int count() const { return static_cast<int>(questions_.size()); }
  int index() const { return index_; }
  const NeuroLabPracticeQuestion& current() const { return questions_[static_cast<size_t>(index_)]; }

  // The chosen option; nothing when already answered or out of range. Answers whether it was right.
  std::optional<bool> select(int option);
  std::optional<int> answerAt(int position) const;
  bool answered(int position) const { return answers_.count(position) > 0; }
  bool rightAt(int position) const;
  int rightCount() const;
  int wrongCount() const { return static_cast<int>(answers_.size()) - rightCount(); }

  bool canGoBack() const { return index_ > 0; }
  bool isLast() const { return index_ + 1 >= count(); }
  void back();
  // Moves on; false on the last question (the run is then to be finished).
  bool next();
  void restart();

  // Right answers over all questions in percent, halves away from zero; 0 without questions.
  int accuracyPercent() const;
  static QString durationText(qint64 seconds);
  QString adviceText() const;

 private:
  std::vector<NeuroLabPracticeQuestion> questions_;
  int index_ = 0;
  std::map<int, int> answers_;
};

// Building one run: the chosen topics and how many questions to draw.
class PracticeSelection {
 public:
  explicit PracticeSelection(const NeuroLabQuizBank& bank);
  // The bank was (re)loaded: the catalogue is counted again and every topic chosen.
  void reload();
  const std::vector<NeuroLabQuizSystemGroup>& groups() const { return groups_; }
  const QSet<QString>& selected() const { return selected_; }
  int allTopicsCount() const;
  bool allSelected() const { return static_cast<int>(selected_.size()) == allTopicsCount(); }
  bool groupAllSelected(const NeuroLabQuizSystemGroup& g) const;
  bool groupAnySelected(const NeuroLabQuizSystemGroup& g) const;
  int poolSize() const;
  int desiredCount() const { return desired_; }

  void toggleSelectAll();
  void toggleGroup(const QString& groupId);
  void setTopic(const QString& topicId, bool on);
  void toggleTopic(const QString& topicId) { setTopic(topicId, !selected_.contains(topicId)); }
  void setDesiredCount(int n);
  void increment();
  void decrement();

  // The preset chips shown for the pool: value, enabled.
  struct Preset {
    int value;
    bool enabled;
    bool selected;
  };
  std::vector<Preset> presets() const;
  bool canStart() const { return poolSize() > 0 && desired_ >= 1; }
  std::vector<NeuroLabPracticeQuestion> draw(std::mt19937& rng) const;

 private:
  void adjust();
  void selectAll();
  const NeuroLabQuizBank& bank_;
  std::vector<NeuroLabQuizSystemGroup> groups_;
  QSet<QString> selected_;
  int desired_ = 10;
};

}  // namespace hz::neurolab
