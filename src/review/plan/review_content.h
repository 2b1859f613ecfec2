#pragma once

// What of one note part a subject offers for review: the texts of the official content that
// ships with the application, then the user's own notes of that subject, in the official
// chapter and node order.
#include "base/json.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace hz::review {

struct ReviewNodeData {
  QString subject;
  QString chapterTitle;
  QString nodeTitle;
  QString content;  // as stored, not trimmed
  bool isOfficial = false;
};

// The official content, read once: subject → chapter → node → part texts, in file order.
class OfficialContent {
 public:
  // Reads a file of that form; an absent or unreadable file gives no entries.
  static std::shared_ptr<const OfficialContent> fromFile(const QString& path);
  static std::shared_ptr<const OfficialContent> fromJson(const base::Json& root);
  // The application's own file, read on first use and kept.
  static std::shared_ptr<const OfficialContent> shipped();

  // Every non-blank text of `partKey` for a subject.
  std::vector<ReviewNodeData> entries(const QString& subject, const QString& partKey) const;

 private:
  base::Json root_ = base::Json::object();
};

// The official entries, then the user's records as received (null: not signed in or the
// request failed), stably sorted by the official order of chapter and node.
std::vector<ReviewNodeData> aggregateReviewContent(const QString& subject, const QString& partKey,
                                                   const OfficialContent& official,
                                                   const std::optional<base::Json>& userRecords);

}  // namespace hz::review
