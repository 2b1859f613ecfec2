#pragma once

// The find, replace and locate panel: a translucent floating card over the canvas, 350 wide.
// Its state and operations are FindPanelModel's; this is what it shows and which operation
// each control starts.
#include "mindmap/panels/find_panel_model.h"
#include "mindmap/panels_ui/find_panel_parts.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

namespace hz::platform { class PreferenceStore; }
namespace hz::kit { class GlassDropdownButton; }

namespace hz::mindmap {

class PanelButton;

class MindMapFindReplacePanel : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 350;

  // Without a toast or a replace-all confirmation in `host`, the panel shows its own.
  MindMapFindReplacePanel(FindPanelHost host, FindSearchEngine* engine, platform::PreferenceStore* store,
                          FindReplaceTab initialTab, std::function<void()> onClose,
                          std::function<void(QPoint)> onDrag, QWidget* parent = nullptr);
  ~MindMapFindReplacePanel() override;

  FindPanelModel& model() { return *model_; }
  // The editor asks for a tab while the panel is open.
  void setInitialTab(FindReplaceTab tab) { model_->setInitialTab(tab); }
  // The replace field takes the keys on the replace tab, the find field otherwise.
  void focusField();

  QWidget* header() const { return header_; }
  PanelButton* closeButton() const { return close_; }
  PanelButton* tabButton(FindReplaceTab tab) const;
  FindHistoryField* findField() const { return findField_; }
  FindHistoryField* replaceField() const { return replaceField_; }
  QWidget* replaceRow() const { return replaceRow_; }
  QLabel* optionsLine() const { return optionsLine_; }
  PanelButton* advancedButton() const { return advanced_; }
  kit::GlassDropdownButton* scopeDropdown() const { return scope_; }
  kit::GlassDropdownButton* specialDropdown() const { return special_; }
  QWidget* optionGrid() const { return grid_; }
  QAbstractButton* optionBox(bool FindOptions::*option) const;
  QWidget* findBody() const { return findBody_; }
  QWidget* locateBody() const { return locateBody_; }
  QList<QWidget*> locateTiles() const { return tiles_; }
  // The buttons of the action bar as shown now, left group then right group.
  QList<PanelButton*> actionButtons() const;
  PanelButton* actionButton(const QString& text) const;
  QLabel* matchCount() const { return count_; }
  PanelButton* exactMode() const { return exact_; }
  PanelButton* aiMode() const { return ai_; }
  QWidget* progressRing() const { return ring_; }
  QWidget* resultList() const { return list_; }
  QList<QWidget*> resultRows() const;
  QLabel* noResults() const { return noResults_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void build();
  QWidget* buildHeader();
  QWidget* buildTabBar();
  QWidget* buildFindReplaceBody();
  QWidget* buildLocateBody();
  QWidget* buildActionBar();
  QWidget* buildResults();
  void refresh();
  void refreshResults();
  QColor accent() const;           // what is active: tab, field, ticks, current result, buttons
  QColor highlightAccent() const;  // header icon, active mode, AI badges: lighter in the dark theme
  base::Task<bool> confirmReplaceAll(ReplaceAllSummary summary);

  std::function<void()> onClose_;
  std::function<void(QPoint)> onDrag_;
  std::unique_ptr<FindPanelModel> model_;
  QWidget* header_ = nullptr;
  PanelButton* close_ = nullptr;
  QList<PanelButton*> tabs_;
  QStackedWidget* stack_ = nullptr;
  QWidget* findBody_ = nullptr;
  QWidget* locateBody_ = nullptr;
  FindHistoryField* findField_ = nullptr;
  FindHistoryField* replaceField_ = nullptr;
  QWidget* replaceRow_ = nullptr;
  QLabel* optionsLine_ = nullptr;
  PanelButton* advanced_ = nullptr;
  kit::GlassDropdownButton* scope_ = nullptr;
  PanelButton* scopeFace_ = nullptr;
  kit::GlassDropdownButton* special_ = nullptr;
  QWidget* grid_ = nullptr;
  QList<std::pair<bool FindOptions::*, QAbstractButton*>> boxes_;
  QList<QWidget*> tiles_;
  QLabel* floatingNote_ = nullptr;
  QWidget* leftFind_ = nullptr;
  QWidget* leftReplace_ = nullptr;
  QWidget* leftLocate_ = nullptr;
  PanelButton* highlight_ = nullptr;
  PanelButton* primary_ = nullptr;
  QList<PanelButton*> allActions_;
  QLabel* count_ = nullptr;
  PanelButton* expand_ = nullptr;
  PanelButton* exact_ = nullptr;
  PanelButton* ai_ = nullptr;
  QWidget* ring_ = nullptr;
  QWidget* list_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
  QLabel* noResults_ = nullptr;
  QPoint dragFrom_;
  bool dragging_ = false;
  bool firstShown_ = false;
};

}  // namespace hz::mindmap
