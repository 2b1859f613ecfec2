#pragma once

// The records of the heart-sound and lung-sound banks as their content packs hold them.
// Readers are strict (see strict_json.h); every record is a plain value.
#include "base/json.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace hz::trainers {

// How a player shows a list: answers at once, or answer first.
enum class AuscultationStudyMode { browse, quiz };

struct AuscultationOption {
  QString label;
  QString text;
  static AuscultationOption fromJson(const base::Json& j);
  base::Json toJson() const;
  bool operator==(const AuscultationOption&) const = default;
};

struct AuscultationQuestion {
  QString id;
  base::Json originalId;  // kept as it is; null when absent
  QString title;
  QString question;
  QString audioFileName;
  QString audioUrl;
  QString locationCode;
  QString locationName;
  std::optional<QString> timing;
  std::optional<QString> phase;
  std::optional<QString> quality;
  std::optional<QString> pitch;
  std::optional<QString> grading;
  std::optional<QString> adventitiousType;
  QString correctAnswerText;
  QString features;
  std::vector<AuscultationOption> options;

  static AuscultationQuestion fromJson(const base::Json& j);
  base::Json toJson() const;
  // The label of the first option whose trimmed text is the trimmed answer text; else the
  // first option's label; "A" without options.
  QString correctOptionLabel() const;
  bool operator==(const AuscultationQuestion&) const = default;
};

struct AuscultationTopic {
  QString topicId;
  QString displayName;
  int questionCount = 0;  // as declared; the number of items when the data gives none
  std::vector<AuscultationQuestion> questions;
  static AuscultationTopic fromJson(const base::Json& j);
};

struct AuscultationSystem {
  QString systemKey;
  QString systemDisplayName;
  QString locationDesc;
  std::vector<AuscultationTopic> topics;
  static AuscultationSystem fromJson(const base::Json& j);
  // The declared counts of the topics, not the items loaded.
  int totalQuestions() const;
  // Material icon glyph name and theme colour (#RRGGBB) by the area's key and name.
  QString icon() const;
  QString themeColor() const;
};

// The last study position of a bank.
struct AuscultationProgress {
  QString title;
  QStringList questionIds;
  int currentIndex = 0;
  QString mode;
  qint64 timestamp = 0;
  static AuscultationProgress fromJson(const base::Json& j);
  base::Json toJson() const;
  bool operator==(const AuscultationProgress&) const = default;
};

}  // namespace hz::trainers
