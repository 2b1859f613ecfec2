#pragma once

// The state of the two tag dialogs apart from their widgets: the editor's working list and
// the overview's map from each tag to the topics that carry it.
#include "mindmap/model/ravel_node.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace hz::mindmap {

// The tag editor's working list: a copy of the topic's tags, handed back on "确定保存".
class TagEditState {
 public:
  TagEditState(QStringList currentTags, const QStringList& historyTags);

  const QStringList& selectedTags() const { return selected_; }
  // The history without repeats, first position kept.
  const QStringList& historyTags() const { return history_; }

  // Adds the trimmed text unless it is empty or already listed (exact comparison). Answers
  // whether the input field is to be cleared: false only for a blank text.
  bool addTag(const QString& text);
  // Removes the first equal entry, or appends the tag.
  void toggleTag(const QString& tag);
  void removeAt(int index);
  void clearAll() { selected_.clear(); }
  bool isSelected(const QString& tag) const { return selected_.contains(tag); }

 private:
  QStringList selected_;
  QStringList history_;
};

// The trees a tag overview reads: the root and the floating trees of the open map.
struct MapTrees {
  const RavelNode* root = nullptr;
  const std::vector<RavelNode>* floating = nullptr;
};

// One occurrence of a tag on a topic, by id: the overview outlives edits of the document,
// and a topic pointer could then point at a topic that is gone.
struct TagNodeItem {
  QString nodeId;
  QString text;  // the topic's stored text
  QString path;  // the ancestors' plain labels joined with " › "; empty for the root
};

struct TagEntry {
  QString tag;
  std::vector<TagNodeItem> items;
};

class TagsOverviewState {
 public:
  // The plain label of a topic text: font tags, emphasis marks and tag-like markup removed.
  static QString stripFormatting(const QString& text);
  static const QString& floatingLabel();  // "[自由主题]"
  static const QString& blankLabel();     // "(空白主题)"

  // Rebuilds the map from the trees and keeps the selection when its tag is still there,
  // else selects the first tag (an empty map keeps the selection as it was).
  void rebuild(const MapTrees& trees);

  const std::vector<TagEntry>& entries() const { return entries_; }
  const TagEntry* entry(const QString& tag) const;
  int tagCount() const { return static_cast<int>(entries_.size()); }
  int occurrenceCount() const;

  const std::optional<QString>& selectedTag() const { return selected_; }
  void selectTag(const QString& tag) { selected_ = tag; }
  void clearSelectionIf(const QString& tag);

  const QString& searchQuery() const { return query_; }
  void setSearchQuery(const QString& text) { query_ = text.trimmed(); }
  // The tags the left pane lists: all, or those containing the query in any letter case.
  QStringList filteredTags() const;

  // The items of the selected tag (empty without one).
  std::vector<TagNodeItem> selectedItems() const;

 private:
  std::vector<TagEntry> entries_;
  std::optional<QString> selected_;
  QString query_;
};

}  // namespace hz::mindmap
