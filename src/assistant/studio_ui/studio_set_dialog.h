#pragma once

// The small dialog before a studio flashcard or quiz run: the subject (typed or chosen from
// the subject list), the set title and, for a quiz, the number of questions.
#include "base/task.h"

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace hz::assistant {

struct StudioSetDialogRequest {
  bool forQuiz = false;
  QStringList selectedTitles;  // the selected sources' titles
  QStringList subjects;        // the subject list (the default subject among them)
  QString defaultSubject;
  QString defaultSetTitle;
};

// The fields as confirmed (untrimmed); count is 5 unless the quiz dialog chose another.
struct StudioSetChoice {
  QString subject;
  QString setTitle;
  int count = 5;
};

inline constexpr int kStudioQuizCounts[] = {3, 5, 10, 15};

// Nullopt when cancelled, dismissed or the context went away.
base::Task<std::optional<StudioSetChoice>> showStudioSetDialog(QWidget* context, StudioSetDialogRequest request);

}  // namespace hz::assistant
