/*
 * Scores a finished run and keeps the choices for the next one. Each change to the chosen topics
 * ends in adjust(), which fits the wanted count to the questions those topics hold; draw() then
 * asks the bank for that many. The pool is counted from the bank at each call, while the catalogue
 * is a copy, so a change of the bank must be followed by reload().
 */
#include "neurolab/core/practice_session.h"

#include <algorithm>
#include <cmath>

namespace hz::neurolab {

int practiceAccuracy(int right, int total) {
  if (total <= 0) return 0;
  // 1 of 8 is 12.5 and becomes 13; the 100.0 keeps the fraction until then.
  return static_cast<int>(std::lround(100.0 * right / total));
}

QString practiceDurationText(qint64 seconds) { return QStringLiteral("耗时：%1分%2秒").arg(seconds / 60).arg(seconds % 60); }

QString practiceAdviceText(int accuracy) {
  return accuracy < 80 ? QStringLiteral("📖 建议针对答错的解剖节段和脑干综合征重点回顾课本机制。")
                       : QStringLiteral("🎉 极佳！神经病学第一性原理与解剖通路掌握极其扎实！");
}

PracticeSelection::PracticeSelection(const NeuroLabQuizBank& bank) : bank_(bank) { reload(); }

void PracticeSelection::reload() {
  groups_ = bank_.systemGroups();
  selected_.clear();
  selectAll();
  adjust();
}

void PracticeSelection::selectAll() {
  for (const auto& g : groups_)
    for (const auto& t : g.topics) selected_.insert(t.id);
}

int PracticeSelection::allTopicsCount() const {
  int n = 0;
  for (const auto& g : groups_) n += static_cast<int>(g.topics.size());
  return n;
}

bool PracticeSelection::groupAllSelected(const NeuroLabQuizSystemGroup& g) const {
  return std::all_of(g.topics.begin(), g.topics.end(), [&](const auto& t) { return selected_.contains(t.id); });
}

bool PracticeSelection::groupAnySelected(const NeuroLabQuizSystemGroup& g) const {
  return std::any_of(g.topics.begin(), g.topics.end(), [&](const auto& t) { return selected_.contains(t.id); });
}

int PracticeSelection::poolSize() const { return static_cast<int>(bank_.questionsForTopics(selected_).size()); }

void PracticeSelection::adjust() {
  const int pool = poolSize();
  // Too large a count falls back to 10 rather than to the pool: 20 wanted with 12 left gives 10,
  // with 7 left gives 7.
  if (pool == 0)
    desired_ = 0;
  else if (desired_ > pool || desired_ == 0)
    desired_ = std::min(10, pool);
}

void PracticeSelection::toggleSelectAll() {
  if (allSelected())
    selected_.clear();
  else
    selectAll();
  adjust();
}

void PracticeSelection::toggleGroup(const QString& groupId) {
  for (const auto& g : groups_) {
    if (g.id != groupId) continue;
    // Read before the loop, which changes what it depends on.
    const bool all = groupAllSelected(g);
    for (const auto& t : g.topics) {
      if (all)
        selected_.remove(t.id);
      else
        selected_.insert(t.id);
    }
  }
  adjust();
}

void PracticeSelection::setTopic(const QString& topicId, bool on) {
  if (on)
    selected_.insert(topicId);
  else
    selected_.remove(topicId);
  adjust();
}

void PracticeSelection::setDesiredCount(int n) {
  if (n >= 1 && n <= poolSize()) desired_ = n;
}

void PracticeSelection::increment() {
  if (desired_ < poolSize()) ++desired_;
}

void PracticeSelection::decrement() {
  if (desired_ >= 2) --desired_;
}

std::vector<PracticeSelection::Preset> PracticeSelection::presets() const {
  const int pool = poolSize();
  std::vector<Preset> out;
  for (int v : {5, 10, 15, 20}) {
    // A pool of 12 shows 5 and 10; a pool of 3 shows 5 alone, disabled; an empty pool shows all
    // four, disabled.
    if (v != 5 && pool > 0 && v > pool) continue;
    out.push_back({v, v <= pool, desired_ == v});
  }
  return out;
}

std::vector<NeuroLabPracticeQuestion> PracticeSelection::draw(std::mt19937& rng) const {
  // The bank limits the draw only for a count above 0, so a run that cannot start ends here.
  if (!canStart()) return {};
  return bank_.generateQuizQuestions(desired_, selected_, rng);
}

}  // namespace hz::neurolab
