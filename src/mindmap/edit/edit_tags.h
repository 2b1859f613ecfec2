#pragma once

#include "mindmap/edit/edit_common.h"

#include <vector>

namespace hz::mindmap {

// Every distinct tag of the main tree, then of the floating trees (pre-order), trimmed,
// first seen first.
QStringList collectAllHistoryTags(const MindMapDocument& doc);

// The tag editor's working list.
struct TagEditList {
  QStringList tags;
  // Adds the trimmed text unless empty or present (exact comparison); whether the input
  // field is to be cleared (any non-blank text).
  bool addTag(const QString& text);
  // Removes the first equal entry, else appends it.
  void toggleTag(const QString& tag);
};

// Stores the tag editor's result on a topic. `lastAddedTags` becomes the entries new to the
// topic when there are any.
EditOutcome applyTagEditResult(MindMapDocument& doc, const QString& nodeId, const QStringList& result,
                               QStringList& lastAddedTags);
// Adds the last added tags to the topic being edited, else to every selected topic.
EditOutcome applyLastAddedTags(MindMapDocument& doc, const editing::SelectionOwner& sel, const QStringList& lastAddedTags);

// One occurrence of a tag in the overview.
struct TagOccurrence {
  QString nodeId;
  QString path;  // the ancestors' plain labels joined with " › "; empty for the root
};
// The overview's map: each trimmed tag with its occurrences, in first-met order.
struct TagOverview {
  std::vector<std::pair<QString, std::vector<TagOccurrence>>> tags;
  int tagCount() const { return static_cast<int>(tags.size()); }
  int occurrenceCount() const;
  const std::vector<TagOccurrence>* find(const QString& tag) const;
  // The tags whose lower-case form contains the lower-case query.
  QStringList filtered(const QString& query) const;
  // The selection after a rebuild: kept when still present, else the first tag.
  QString repairSelection(const QString& selected) const;
};
TagOverview buildTagOverview(const MindMapDocument& doc);
// A topic's plain label for the overview: no font tags, markup characters or tag marks.
QString overviewLabel(const QString& text);

// Removes one entry of the tag (compared after trimming) from one topic.
EditOutcome removeTagFromNode(MindMapDocument& doc, const QString& nodeId, const QString& tag);
// Removes every entry of the tag (compared after trimming) from every topic of the main and
// floating trees.
EditOutcome deleteTagGlobally(MindMapDocument& doc, const QString& tag);
// The confirmation text of the global deletion.
QString deleteTagConfirmText(const TagOverview& overview, const QString& tag);

}  // namespace hz::mindmap
