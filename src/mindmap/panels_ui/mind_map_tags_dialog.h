#pragma once

// The tag editor of one topic and the overview of every tag of the map.
#include "base/async_scope.h"
#include "base/task.h"
#include "mindmap/panels/tags_dialog_state.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace hz::kit {
class FlowLayout;
}

namespace hz::mindmap {

using FlowLayout = kit::FlowLayout;
class PanelButton;
class TagChip;

// "管理节点标签": the working list of tags with chips, an input and the map's history tags.
class MindMapTagEditDialog : public QWidget {
  Q_OBJECT
 public:
  // `close` receives the working list on "确定保存", nothing on "取消".
  MindMapTagEditDialog(QStringList currentTags, QStringList historyTags,
                       std::function<void(std::optional<QStringList>)> close, QWidget* parent = nullptr);

  const TagEditState& state() const { return state_; }
  QLineEdit* input() const { return input_; }
  PanelButton* addButton() const { return add_; }
  PanelButton* clearAllLink() const { return clearAll_; }
  QLabel* countLabel() const { return count_; }
  QLabel* emptyHint() const { return empty_; }
  QList<TagChip*> selectedChips() const;
  QList<TagChip*> historyChips() const;
  QWidget* cancelAction() const { return cancel_; }
  QWidget* saveAction() const { return save_; }

  void submitInput();
  void save();

 private:
  void refresh();

  TagEditState state_;
  std::function<void(std::optional<QStringList>)> close_;
  QLineEdit* input_ = nullptr;
  PanelButton* add_ = nullptr;
  PanelButton* clearAll_ = nullptr;
  QLabel* count_ = nullptr;
  QLabel* empty_ = nullptr;
  QWidget* chipsBox_ = nullptr;
  FlowLayout* chips_ = nullptr;
  FlowLayout* history_ = nullptr;
  QScrollArea* historyScroll_ = nullptr;
  QWidget* cancel_ = nullptr;
  QWidget* save_ = nullptr;
};

// Shows the editor as a glass dialog; the new list on "确定保存", nothing otherwise.
base::Task<std::optional<QStringList>> showMindMapTagEditDialog(QPointer<QWidget> context, QStringList currentTags,
                                                               QStringList historyTags);

// What the overview changes through the editor, by topic id.
struct TagsOverviewCallbacks {
  std::function<MapTrees()> trees;
  std::function<void(const QString& nodeId)> onJumpToNode;
  std::function<void(const QString& tag)> onDeleteTagGlobally;
  std::function<void(const QString& nodeId, const QString& tag)> onRemoveTagFromNode;
};

// "标签总览": the tags of the map on the left, the topics of the chosen tag on the right.
class MindMapTagsOverviewDialog : public QWidget {
  Q_OBJECT
 public:
  MindMapTagsOverviewDialog(TagsOverviewCallbacks callbacks, std::function<void()> close, QWidget* parent = nullptr);

  const TagsOverviewState& state() const { return state_; }
  QSize sizeHint() const override { return QSize(760, 520); }
  bool hasHeightForWidth() const override { return false; }
  QLineEdit* searchField() const { return search_; }
  QLabel* headerCounts() const { return counts_; }
  QWidget* closeButton() const { return closeButton_; }
  // Left rows in order; each row's tag is its accessibleName().
  QList<QWidget*> tagRows() const;
  // Right rows in order; each row's accessibleName() is its topic id.
  QList<QWidget*> nodeRows() const;
  QLabel* rightTitle() const { return rightTitle_; }
  QLabel* leftEmpty() const { return leftEmpty_; }
  QWidget* rightEmpty() const { return rightEmpty_; }

  void selectTag(const QString& tag);
  void removeFromNode(const QString& nodeId);
  void jumpTo(const QString& nodeId);
  base::Task<> confirmDeleteTagGlobally(QString tag);

 private:
  void refresh();
  void rebuild();

  TagsOverviewCallbacks callbacks_;
  std::function<void()> close_;
  TagsOverviewState state_;
  QLineEdit* search_ = nullptr;
  QWidget* clearSearch_ = nullptr;
  QLabel* counts_ = nullptr;
  QWidget* closeButton_ = nullptr;
  QVBoxLayout* tagList_ = nullptr;
  QVBoxLayout* nodeList_ = nullptr;
  QLabel* rightTitle_ = nullptr;
  QWidget* rightDivider_ = nullptr;
  QScrollArea* rightScroll_ = nullptr;
  QScrollArea* leftScroll_ = nullptr;
  QLabel* leftEmpty_ = nullptr;
  QWidget* rightEmpty_ = nullptr;
  base::AsyncScope tasks_;  // last: ends the confirmation with the dialog
};

// Opens the overview over the context's window (black barrier at 38 %); ends when it closes.
base::Task<> showTagsOverviewDialog(QPointer<QWidget> context, TagsOverviewCallbacks callbacks);

}  // namespace hz::mindmap
