#pragma once

// The editor ribbon's tabs, UI-free: which tabs the strip shows, which row is open, and how
// editing a table switches to the table tab and back.
#include <QList>
#include <QString>

#include <optional>

namespace hz::mindmap {

// The window width at or below which the editor gets the compact layout; a wider window
// shows the desktop ribbon.
inline constexpr int kCompactLayoutMaxWidth = 800;
inline bool showsDesktopRibbon(int windowWidth) { return windowWidth > kCompactLayoutMaxWidth; }

enum class RibbonTab { file = 0, home, insert, drawing, style, view, learning, tableEdit };

struct RibbonTabSpec {
  RibbonTab tab;
  QString label;
  bool special = false;  // the table tab: drawn green with a table mark
};

// The strip, in order: the seven tabs always, the table tab while a table is edited.
QList<RibbonTabSpec> ribbonTabs(bool editingTable);

// The open tab. Every page starts on 开始; nothing of it is stored.
class RibbonTabState {
 public:
  int current() const { return current_; }
  std::optional<int> tabBeforeTable() const { return beforeTable_; }
  // The row shown for the open tab: an index no tab has shows the home row.
  RibbonTab shownContent() const;
  // A tap on a tab: true when the table being edited must end first (any tab but the table's).
  bool tap(int index, bool editingTable);
  // Table editing began: the table tab opens, the tab before it is kept.
  void tableEditingStarted();
  // Card editing ended: from the table tab back to the tab before it (home when none).
  void editingEnded();

 private:
  int current_ = static_cast<int>(RibbonTab::home);
  std::optional<int> beforeTable_;
};

}  // namespace hz::mindmap
