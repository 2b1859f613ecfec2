#pragma once

// The editor's desktop ribbon: a strip of tabs over one row of commands for the open tab.
// Every button runs a command of the page's scope in the command registry and draws that
// command's enabled and checked states, so a read-only page refuses them in one place.
#include "engine/command_binding.h"
#include "mindmap/chrome/ribbon_tabs.h"
#include "mindmap/model/mind_map_document.h"
#include "kit/ui/ribbon_toolbar_button.h"

#include <QLabel>
#include <QList>
#include <QSlider>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QHBoxLayout;
class QScrollArea;

namespace hz::mindmap {

// What the ribbon reads of its page; every entry may be missing.
struct RibbonHost {
  std::function<bool()> editingTable;
  // Ends the table being edited (a tap on another tab).
  std::function<void()> finishTable;
  // The commands of the table being edited (its own scope): run one, and whether they may run.
  std::function<bool(const QString& id)> runTableCommand;
  std::function<bool()> tableCommandsEnabled;
  // The keys a command of the table being edited is bound to now (none without a table).
  std::function<QList<QKeySequence>(const QString& id)> tableShortcuts;
  // The map and its selected topic, for the style tab's active chips.
  std::function<const MindMapDocument*()> document;
  std::function<QString()> selectedId;
  std::function<QColor()> themeColor;
  // The canvas zoom and its setter (the view tab's slider).
  std::function<double()> zoom;
  std::function<void(double)> setZoom;
  // The page's dynamic captions: a command id → the caption now (empty: the fixed one).
  std::function<QString(const QString& id)> caption;
  // The same for the hover texts.
  std::function<QString(const QString& id)> tooltip;
  // Whether a button is offered now (all are without it).
  std::function<bool(const QString& id)> shown;
};

class MindMapRibbon : public QWidget {
  Q_OBJECT
 public:
  explicit MindMapRibbon(RibbonHost host, QWidget* parent = nullptr);
  ~MindMapRibbon() override;

  void setCommands(engine::CommandRegistry* registry, quint64 scope);
  // A widget shown first in a tab's row (the home tab's style group).
  void setLeadingWidget(RibbonTab tab, QWidget* widget);

  RibbonTabState& tabState() { return tabs_; }
  int currentTab() const { return tabs_.current(); }
  // What a tap on the tab does.
  void tapTab(int index);
  // Table editing began or card editing ended: the table tab opens or closes.
  void tableEditingStarted();
  void editingEnded();
  // The row and the strip drawn again (the page's state changed).
  void refresh();

  // For tests and the tour: the tabs in the strip, the buttons of the open row.
  QList<QWidget*> tabWidgets() const { return tabWidgets_; }
  QWidget* tabWidget(const QString& label) const;
  kit::RibbonToolbarButton* button(const QString& label) const;
  QList<kit::RibbonToolbarButton*> buttons() const { return buttons_; }
  QSlider* zoomSlider() const { return zoomSlider_; }
  QLabel* zoomLabel() const { return zoomLabel_; }
  QWidget* contentStrip() const { return content_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Item;
  void rebuildTabs();
  void rebuildRow();
  void refreshButtons();
  QList<Item> itemsFor(RibbonTab tab) const;
  QList<bool> commandStates() const;
  // The captions and tooltips the buttons would show now.
  QStringList buttonTexts() const;
  // The host's tooltip for the button, else its own text with the key its command is bound to.
  QString tooltipOf(const kit::RibbonToolbarButton* button) const;
  // Which of the open tab's buttons are offered now.
  QList<bool> shownStates() const;
  bool runsInTable(const QString& id) const;
  bool enabledCommand(const QString& id) const;
  void run(const QString& id);
  void addChipStrip(QHBoxLayout* row, const QList<QPair<QString, QString>>& chips, int maxWidth);
  void addZoomControl(QHBoxLayout* row);

  RibbonHost host_;
  RibbonTabState tabs_;
  engine::CommandBinding commands_;
  bool shownTable_ = false;
  QWidget* strip_ = nullptr;
  QHBoxLayout* stripRow_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* content_ = nullptr;
  QList<QWidget*> tabWidgets_;
  QList<kit::RibbonToolbarButton*> buttons_;
  QList<bool> shown_;
  QStringList texts_;
  QList<QPair<QString, QWidget*>> chips_;  // command id → chip
  QPointer<QSlider> zoomSlider_;
  QPointer<QLabel> zoomLabel_;
  QList<QPair<RibbonTab, QPointer<QWidget>>> leading_;
};

}  // namespace hz::mindmap
