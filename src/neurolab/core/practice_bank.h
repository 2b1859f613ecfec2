#pragma once

#include "base/json_fwd.h"

#include <QColor>
#include <QSet>
#include <QString>
#include <QStringList>

#include <random>
#include <stdexcept>
#include <vector>

namespace hz::neurolab {

// A bank file or question with a member of the wrong kind.
class PracticeBankError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct NeuroLabPracticeQuestion {
  QString id;
  QString groupId;
  QString groupName;
  QString topicId;
  QString topicName;
  QString title;
  QString stem;
  QStringList options;
  int correctIndex = 0;
  QString explanation;
  QString textbookReference;
  QString difficulty = QStringLiteral("核心考点");

  // Missing or null members take their defaults; a string member of another kind, "options"
  // that is not a list or "correctIndex" that is not a number throws PracticeBankError.
  static NeuroLabPracticeQuestion fromJson(const base::Json& obj);
  base::Json toJson() const;
  bool operator==(const NeuroLabPracticeQuestion&) const = default;
};

struct NeuroLabQuizTopicItem {
  QString id;
  QString name;
  QString description;
  int questionCount = 0;
};

enum class PracticeGroupIcon { tree, forkingRoute, microscope, eye, locationTarget };

struct NeuroLabQuizSystemGroup {
  QString id;
  QString name;
  PracticeGroupIcon icon = PracticeGroupIcon::tree;
  QColor color;
  std::vector<NeuroLabQuizTopicItem> topics;
  int totalQuestions() const;
};

// The loaded practice questions of one window, in file order.
class NeuroLabQuizBank {
 public:
  const std::vector<NeuroLabPracticeQuestion>& allQuestions() const { return questions_; }
  void clear() { questions_.clear(); }
  // Replaces the questions with the object's "questions"; on a fault throws PracticeBankError
  // and keeps the questions held before.
  void loadFromJson(const base::Json& bank);

  // The five groups with their sixteen topics, counted from the questions now held.
  std::vector<NeuroLabQuizSystemGroup> systemGroups() const;
  std::vector<NeuroLabPracticeQuestion> questionsForTopics(const QSet<QString>& topicIds) const;
  // The chosen topics' questions shuffled; the first `count` of them when 0 < count < pool.
  std::vector<NeuroLabPracticeQuestion> generateQuizQuestions(int count, const QSet<QString>& topicIds, std::mt19937& rng) const;
  std::vector<NeuroLabPracticeQuestion> generateQuizQuestions(int count, const QSet<QString>& topicIds) const;

 private:
  std::vector<NeuroLabPracticeQuestion> questions_;
};

}  // namespace hz::neurolab
