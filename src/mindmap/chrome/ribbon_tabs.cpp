/*
 * Builds the ribbon's tab strip and moves the open tab as taps and table editing come and go. The
 * table tab is entered through tableEditingStarted and left by a tap or editingEnded, with
 * beforeTable_ carrying the way back between them.
 */
#include "mindmap/chrome/ribbon_tabs.h"

namespace hz::mindmap {

QList<RibbonTabSpec> ribbonTabs(bool editingTable) {
  QList<RibbonTabSpec> tabs = {
      {RibbonTab::file, QStringLiteral("文件")},    {RibbonTab::home, QStringLiteral("开始")},
      {RibbonTab::insert, QStringLiteral("插入")},  {RibbonTab::drawing, QStringLiteral("绘图")},
      {RibbonTab::style, QStringLiteral("样式")},   {RibbonTab::view, QStringLiteral("视图")},
      {RibbonTab::learning, QStringLiteral("学习")},
  };
  if (editingTable) tabs << RibbonTabSpec{RibbonTab::tableEdit, QStringLiteral("表格编辑"), true};
  return tabs;
}

RibbonTab RibbonTabState::shownContent() const {
  // tap stores whatever index it is given, so one outside 0..7, such as -1 or 8, is caught here
  // before the cast.
  if (current_ < 0 || current_ > static_cast<int>(RibbonTab::tableEdit)) return RibbonTab::home;
  return static_cast<RibbonTab>(current_);
}

bool RibbonTabState::tap(int index, bool editingTable) {
  const bool endTable = editingTable && index != static_cast<int>(RibbonTab::tableEdit);
  current_ = index;
  // The tapped tab wins over the return that ending the table would make.
  if (endTable) beforeTable_.reset();
  return endTable;
}

void RibbonTabState::tableEditingStarted() {
  const int table = static_cast<int>(RibbonTab::tableEdit);
  // A second start while the table tab is open must not remember the table tab as its own way
  // back.
  if (current_ == table) return;
  beforeTable_ = current_;
  current_ = table;
}

void RibbonTabState::editingEnded() {
  if (current_ != static_cast<int>(RibbonTab::tableEdit)) return;
  current_ = beforeTable_.value_or(static_cast<int>(RibbonTab::home));
  beforeTable_.reset();
}

}  // namespace hz::mindmap
