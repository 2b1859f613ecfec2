#pragma once

// The floating right-click menu with cascading submenus, shared by the editor's menus and
// by other pages. Callers build the entries; each entry's action runs after the menu has
// closed.
#include "kit/ui/glass_route.h"
#include "kit/core/menu_geometry.h"

#include <QColor>
#include <QIcon>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QTimer;

namespace hz::kit {

struct ContextMenuItem {
  QIcon icon;                        // drawn 16 px, tinted; null: a blank keeps labels aligned
  std::optional<QColor> iconColor;   // of an enabled, non-destructive entry
  std::optional<QString> label;
  std::optional<QString> shortcut;   // hint at the right edge; not shown with a submenu
  std::function<void()> onTap;
  // The id of the registered command the entry runs, for those built from commands.
  QString command;
  QList<ContextMenuItem> submenu;
  bool enabled = true;
  bool isDestructive = false;
  bool isDivider = false;

  static ContextMenuItem divider() {
    ContextMenuItem d;
    d.isDivider = true;
    d.enabled = false;
    return d;
  }
  // An entry that runs `tap`.
  static ContextMenuItem entry(const QString& label, std::function<void()> tap, bool enabled = true,
                               std::optional<QString> shortcut = std::nullopt) {
    ContextMenuItem m;
    m.label = label;
    m.onTap = std::move(tap);
    m.enabled = enabled;
    m.shortcut = std::move(shortcut);
    return m;
  }
  // An entry that opens `items`.
  static ContextMenuItem parent(const QString& label, QList<ContextMenuItem> items, bool enabled = true) {
    ContextMenuItem m;
    m.label = label;
    m.submenu = std::move(items);
    m.enabled = enabled;
    return m;
  }
  bool hasSubmenu() const { return !isDivider && !submenu.isEmpty(); }
};

class ContextMenuPanel;

// The open menu: a transparent route over the window holding the top-level panel and the
// submenus of the open path.
class ContextMenu : public kit::GlassRoute {
  Q_OBJECT
 public:
  ContextMenu(QWidget* context, QList<ContextMenuItem> entries, QPoint globalPos);
  ~ContextMenu() override;

  // Entry k is the index, within the panel at level k, of the entry whose submenu is open.
  const QList<int>& openPath() const { return path_; }
  void setOpenPath(QList<int> path);
  // The panels now shown, level 0 first.
  QList<ContextMenuPanel*> panels() const { return panels_; }
  const MenuPanelPlacement& topPlacement() const { return topPlacement_; }

  // What pointer events do, also for tests.
  void hoverEntry(int level, int index);
  void tapEntry(int level, int index);
  void pointerEnteredPanel();
  void pointerLeftPanel();

  QTimer* closeTimer() const { return closeTimer_; }
  void setSubmenuCloseDelay(int ms);

  // The entries of the panel at `level` (empty when it is not shown).
  QList<ContextMenuItem> entriesAt(int level) const;

 protected:
  void layoutContent() override;
  QRect contentRect() const override;
  void paintTransition(QPainter& p, const QPixmap& snapshot, double t, bool closing) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void rebuildPanels(int keepLevels);
  void moveKeyboard(int step);
  int nextSelectable(const QList<ContextMenuItem>& items, int from, int step) const;

  QList<ContextMenuItem> entries_;
  QPoint globalPos_;
  QList<int> path_;
  QList<ContextMenuPanel*> panels_;
  MenuPanelPlacement topPlacement_;
  QWidget* stage_ = nullptr;
  QTimer* closeTimer_ = nullptr;
};

// One panel of the menu: its rows in a list that scrolls when the window is too short.
class ContextMenuPanel : public QWidget {
  Q_OBJECT
 public:
  ContextMenuPanel(ContextMenu* menu, int level, QList<ContextMenuItem> items, const MenuPanelPlacement& at,
                   QWidget* parent);
  int level() const { return level_; }
  const QList<ContextMenuItem>& items() const { return items_; }
  // The row widget of entry `index`.
  QWidget* row(int index) const { return rows_.value(index); }
  bool scrolls() const { return scrolls_; }
  // The height of its rows: lower than usual in a low window, so the panel fits.
  double rowHeight() const { return rowHeight_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  ContextMenu* menu_;
  int level_;
  QList<ContextMenuItem> items_;
  QList<QWidget*> rows_;
  bool scrolls_ = false;
  double rowHeight_ = ContextMenuMetrics::kRowHeight;
};

// Opens the menu at a global position (the pointer of the secondary tap, or a point at the
// button that opened it). The returned route's result() completes when the menu has closed.
ContextMenu* showContextMenu(QWidget* context, QList<ContextMenuItem> entries, QPoint globalPos);

}  // namespace hz::kit
