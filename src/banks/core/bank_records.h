#pragma once

// The records of a picture bank: systems (chapters), topics, picture questions with their
// options, and the last study position. Read strictly: a value of the wrong JSON type fails
// the whole read with BankReadError.
#include "banks/core/bank_kind.h"
#include "base/json.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <vector>

namespace hz::banks {

class BankReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct BankOption {
  QString label;
  QString text;
  static BankOption fromJson(const base::Json& json);
  base::Json toJson() const;
  friend bool operator==(const BankOption&, const BankOption&) = default;
};

struct BankQuestion {
  BankKind kind = BankKind::Ecg;
  QString id;
  std::optional<base::Json> originalId;  // text or number, written back as read
  QString question;
  QString imagePath;
  QString imageFileName;
  QString featureName;
  QString correctAnswerText;
  QString features;                 // ECG and pathology
  std::optional<QString> caseRef;   // ECG and pathology
  std::optional<QString> reviewNote;
  std::vector<BankOption> options;

  static BankQuestion fromJson(BankKind kind, const base::Json& json);
  base::Json toJson() const;
  // The label of the first option whose trimmed text is the trimmed answer; else the first
  // option's; "A" without options.
  QString correctOptionLabel() const;
};

struct BankTopic {
  QString topicId;
  QString rawName;
  QString displayName;
  QString folder;  // imaging only
  qint64 questionCount = 0;
  std::vector<BankQuestion> questions;
  static BankTopic fromJson(BankKind kind, const base::Json& json);
};

struct BankCategory {
  BankKind kind = BankKind::Ecg;
  QString systemKey;
  QString systemDisplayName;
  std::vector<BankTopic> topics;
  static BankCategory fromJson(BankKind kind, const base::Json& json);
  qint64 totalQuestions() const;
  // A Material Icons glyph name and the accent colour on the catalog page.
  QString icon() const;
  QColor themeColor() const;
};

// Where the user stopped in a list of the bank's questions.
struct BankProgress {
  QString title = QStringLiteral("上次学习");
  QStringList questionIds;
  qint64 currentIndex = 0;
  QString mode = QStringLiteral("browse");  // "study", "browse" or "quiz"
  qint64 timestamp = 0;
  static BankProgress fromJson(const base::Json& json);
  base::Json toJson() const;
};

enum class StudyMode { Browse, Quiz };
// "EcgStudyMode.quiz" and the like.
QString studyModeText(BankKind kind, StudyMode mode);

// The bank's data file: {"systems": [...]}. Throws BankReadError.
std::vector<BankCategory> readCatalogJson(BankKind kind, const QByteArray& utf8);

}  // namespace hz::banks
