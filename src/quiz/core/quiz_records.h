#pragma once

// The quiz records every generator, the question bank and the quiz pages share: an answer
// option, a question, a question set and the user's answer record. Each maps to and from an
// object whose keys are the bank's column names, so one map serves a row, a snapshot row and
// an item of a note's question list.
#include "base/json_fwd.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <vector>

namespace hz::quiz {

// A map that is not a record of the wanted kind (a missing key, a value of another type).
class QuizRecordError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline const QString kDefaultChapter = QStringLiteral("默认章节");
inline const QString kSetQuiz = QStringLiteral("quiz");
inline const QString kSetExamPaper = QStringLiteral("exam_paper");

struct QuizOption {
  QString label;
  QString text;

  base::Json toMap() const;
  static QuizOption fromMap(const base::Json& map);
  friend bool operator==(const QuizOption&, const QuizOption&) = default;
};

struct QuizQuestion {
  QString id;
  QString bookTitle;
  QString chapterTitle;
  QString nodeTitle;
  QString questionText;
  std::vector<QuizOption> options;
  QString correctAnswer;  // the correct label, or all correct labels ("ABC")
  QString aiExplanation;
  QString collectionId;   // empty: the question belongs to no set
  qint64 createdAt = 0;   // ms since the epoch

  base::Json toMap() const;
  static QuizQuestion fromMap(const base::Json& map);
  friend bool operator==(const QuizQuestion&, const QuizQuestion&) = default;
};

struct AiCollection {
  QString id;
  QString type;  // kSetQuiz or kSetExamPaper
  QString name;
  QString bookTitle;
  QString chapterTitle;
  QString nodeTitle;
  std::optional<QString> customPrompt;
  int count = 0;
  qint64 createdAt = 0;

  base::Json toMap() const;
  static AiCollection fromMap(const base::Json& map);
  friend bool operator==(const AiCollection&, const AiCollection&) = default;
};

struct QuizRecord {
  static constexpr int kUnanswered = 0;
  static constexpr int kAnswered = 2;

  QString id;
  QString questionId;
  std::optional<QString> selectedAnswer;
  bool isCorrect = false;
  bool isFavorited = false;
  int status = kUnanswered;
  qint64 updatedAt = 0;

  // Wrong while answered and not correct.
  bool isWrong() const { return status == kAnswered && !isCorrect; }
  base::Json toMap() const;
  static QuizRecord fromMap(const base::Json& map);
  friend bool operator==(const QuizRecord&, const QuizRecord&) = default;
};

// The stored text of an option list: compact JSON, non-ASCII written as it is.
QString optionsText(const std::vector<QuizOption>& options);

// Whether `selected` answers a question whose key is `correct`. Answers made of option labels
// compare as sets of labels whatever their case, order and separators ("a, c" answers "CA");
// a key without any label compares as trimmed text, case-insensitively.
bool isAnswerCorrect(const QString& selected, const QString& correct);
// Whether a key names more than one option label ("AC", "a, c"): the player then lets the
// user tick several options before the answer counts.
bool isMultipleChoice(const QString& correct);
// The option labels an answer names, upper-cased and sorted ("c, a" gives A and C); empty for
// an answer that is text rather than labels.
QStringList answerLabels(const QString& answer);

// A question read from an item of a note's question list, in any of the shapes the lists have
// held: the stem under "questionText", "question" or "title"; options as a list of
// {"label", "text"}, of plain texts, or the JSON text of such a list; the key under
// "correctAnswer" or "answer"; the explanation under "aiExplanation" or "explanation".
// Nothing for an item that is not an object or has no stem. An item without "id" reads with
// an empty id.
std::optional<QuizQuestion> questionFromNoteItem(const base::Json& item);

}  // namespace hz::quiz
