#pragma once

// What the quiz pages of one window reach of each other. Each page family fills its entries
// when the window's quiz pages are registered; an entry left empty means that page is not
// there, and its callers say so instead of opening anything.
#include "base/task.h"
#include "quiz/core/quiz_records.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace hz::quiz {

// How the question player is opened; every opener fills what it has.
struct QuizPlayerArgs {
  std::vector<QuizQuestion> questions;
  QString title;
  std::optional<QString> collectionId;
  int initialIndex = 0;
  // The question's position in the player's list when it was answered, and whether rightly.
  std::function<void(int index, bool isCorrect)> onAnswered;
  bool readOnly = false;
  bool freshStart = false;
  bool workflowMode = false;
  // Awaited after each answer record was written; its failure counts as a failed save.
  std::function<base::Task<>(QString questionId)> onSaved;
  std::function<void(bool busy)> onBusyChanged;
  bool examMode = false;
  int examMinutes = 60;
};

// The AI aids below a question's explanation in the player. One object per player page; it
// keeps its results per question for as long as the page lives.
class QuizAiHelp : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // A new section (arbitration and follow-up chat) for `question`, showing what this object
  // already holds for it.
  virtual QWidget* sectionFor(const QuizQuestion& question, QWidget* parent) = 0;
};

struct QuizPages {
  // Pushes the player over `from` (its navigator, else the window's) and returns the page.
  std::function<QWidget*(QWidget* from, QuizPlayerArgs args)> openPlayer;
  // The AI aids of one player page, owned by `page`.
  std::function<QuizAiHelp*(QWidget* page)> makeAiHelp;
  // The total of every mistake, for the badges.
  std::function<base::Task<int>()> countAllMistakes;
  // The mock licensing exam's dialog over `from`.
  std::function<void(QWidget* from)> showMockExam;
  // The question sets of one map; `onGenerateNew` starts the map's own question generation.
  std::function<void(QWidget* from, QString nodeTitle, QString bookTitle, QString chapterTitle,
                     std::function<void()> onGenerateNew)>
      showQuizHistory;
};

}  // namespace hz::quiz
