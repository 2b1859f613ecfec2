#pragma once

// A card document: its text in the card syntax, stored whole beside its parsed cards.
#include "base/json_fwd.h"
#include "base/time.h"

#include <QString>

namespace hz::flashcards {

inline const QString kUncategorised = QStringLiteral("未分类");
inline const QString kAllCategories = QStringLiteral("全部");

struct FlashcardDoc {
  QString id;
  QString title;
  QString category;
  QString content;
  int cardCount = 0;
  base::Timestamp createdAt = base::Timestamp::now();
  base::Timestamp updatedAt = base::Timestamp::now();

  // A copy under another title and category.
  FlashcardDoc copyWith(const QString& newTitle, const QString& newCategory) const;
  base::Json toJson() const;
  // Absent or unreadable members take their defaults ("无标题闪卡笔记", "未分类", now).
  static FlashcardDoc fromJson(const base::Json& map);

  friend bool operator==(const FlashcardDoc&, const FlashcardDoc&) = default;
};

}  // namespace hz::flashcards
