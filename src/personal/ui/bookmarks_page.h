#pragma once

#include "base/task.h"
#include "engine/engine_fwd.h"
#include "personal/core/bookmark_entries.h"

#include <QWidget>

#include <vector>

class QLabel;
class QVBoxLayout;

namespace hz::personal {

// "我的收藏": the starred maps; a tap opens one in the editor (a save there writes only the
// map, and says when it could not), the folder button leads to its subject in the 学习 tab.
class BookmarksPage : public QWidget {
  Q_OBJECT
 public:
  BookmarksPage(engine::Engine& engine, engine::ui::WindowUi& ui, QWidget* parent = nullptr);

  bool isLoading() const { return loading_; }
  const std::vector<BookmarkEntry>& entries() const { return entries_; }
  void reload();
  void open(int index);

 Q_SIGNALS:
  void loaded();

 private:
  base::Task<> load();
  base::Task<> openEntry(BookmarkEntry entry);
  void redraw();

  engine::Engine& engine_;
  engine::ui::WindowUi& ui_;
  bool loading_ = true;
  std::vector<BookmarkEntry> entries_;
  QVBoxLayout* list_ = nullptr;
  QWidget* listHolder_ = nullptr;
  QLabel* status_ = nullptr;
};

}  // namespace hz::personal
