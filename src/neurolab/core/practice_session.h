#pragma once

#include "neurolab/core/practice_bank.h"

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace hz::neurolab {

// The score of a run: right answers over all questions in percent, halves away from zero
// (0 without questions); the time as "耗时：m分s秒"; the advice under the score.
int practiceAccuracy(int right, int total);
QString practiceDurationText(qint64 seconds);
QString practiceAdviceText(int accuracy);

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
