#pragma once

// The page's frame around the canvas: the title bar (back, the title, the save status or
// "只读", undo and redo, the file menu, the narrow window's more button, the theme switch,
// the save button and the two buttons of an AI preview), the row that holds the title and
// the save status under a window narrower than 600, and zen mode, which hides them. The
// buttons of the theme, the save and the preview run commands of the page, so a read-only
// page refuses them where commands are checked.
#include "base/task.h"
#include "editing/ui/editor_module.h"
#include "mindmap/page_modules/map_page_context.h"

#include <QObject>
#include <QPoint>

#include <optional>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QToolButton;

namespace hz::editing { class SaveStatusChip; }

namespace hz::seams { struct MindMapEditorParams; }

namespace hz::mindmap {

struct EditorPageServices;
class MapCompactPart;
class MapEditCommands;
class MapFileCommands;
class MapFloatingToolbars;
class MapMenus;
class MapOutlineModule;
class MapRibbonPart;
class MapStyleSide;
class MapSubMapsModule;

class MapFramePart : public QObject, public editing::EditorModule {
  Q_OBJECT
 public:
  static constexpr int kTitleMinimumSpace = 150;
  struct Context {
    const MapPageContext& page;
    // An AI preview's buttons, the page's own window theme switch.
    const seams::MindMapEditorParams& params;
    const EditorPageServices& services;
    // The 文件 menu and the narrow window's more menu under their buttons.
    MapFileCommands& files;
    MapCompactPart& compact;
    // The delete button of a sub-map's page in the bar.
    MapSubMapsModule& subMaps;
    // The topic menu, and the paste and delete drop-downs under the ribbon's buttons.
    MapEditCommands& edits;
    MapMenus& menus;
    // The parts that follow the window's width and zen mode.
    MapRibbonPart& ribbon;
    MapOutlineModule& outline;
    MapFloatingToolbars& toolbars;
    MapStyleSide& styleSide;
  };
  explicit MapFramePart(Context context);

  // The bar and the narrow row, for the frame's title bar.
  QWidget* build();
  void addCommands(engine::CommandScope& scope) override;
  // Undo's and redo's tooltips name the keys the page's commands are bound to now.
  void showCommands(const engine::CommandScope& scope) override;
  // The save status of the bar (the frame's session chips) and of the narrow row.
  void statusChanged() override;
  void readOnlyChanged(bool readOnly) override;
  // The bar's buttons and chips as the session, the history and the preview now stand.
  void update();
  // The title and the save status in the bar, or in the row under it in a narrow window; in
  // the bar only where the space left for them is at least 150 wide.
  void updateTitleRows();
  // The width the bar leaves for the title and the save status beside it.
  int titleSpace() const;
  // The save status of the bar and of the narrow row.
  void updateChip();
  // The canvas and the bar in the window's light or dark theme (the page is made before it is
  // placed in a window, and the theme may switch while it is open); a switch leaves out a
  // canvas colour that no longer suits it.
  void applyTheme();
  // Only the undo and redo buttons (a keystroke's text step).
  void updateUndoButtons();
  // The save chip's label, or "只读" on a read-only page.
  QString saveStatusText() const;

  // Zen mode: no title bar and no ribbon; Escape ends it.
  void setZenMode(bool on);
  bool isZenMode() const { return zenMode_; }

  QAbstractButton* backButton() const { return back_; }
  QAbstractButton* undoButton() const { return undoButton_; }
  QAbstractButton* redoButton() const { return redoButton_; }
  QAbstractButton* fileButton() const { return fileButton_; }
  QAbstractButton* compactMoreButton() const { return moreButton_; }
  editing::SaveStatusChip* statusChip() const { return chip_; }
  QLabel* readOnlyChip() const { return readOnlyChip_; }
  QLabel* titleLabel() const { return titleLabel_; }
  QAbstractButton* themeButton() const { return themeButton_; }
  QAbstractButton* saveButton() const { return saveButton_; }
  QAbstractButton* keepPreviewButton() const { return keepPreviewButton_; }
  QAbstractButton* discardPreviewButton() const { return discardPreviewButton_; }
  // The unsaved AI preview has not been kept yet.
  bool isPreviewPending() const { return previewPending_; }
  // Leaves a generated map's preview without saving it and without asking.
  void leavePreviewUnsaved();

 Q_SIGNALS:
  // Zen mode changed: what hides or shows with the bar follows.
  void zenModeChanged(bool on);
  // The bar was drawn again: the overlays over the canvas follow it.
  void barUpdated();

 protected:
  // The bar's width changed: the title may fit again, or no more; the page was shown, or its
  // theme changed.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applyBrightness(bool dark);
  // The ribbon on a wide window, the compact chrome on a narrow one; the parts beside the
  // canvas follow.
  void updateParts();
  base::Task<> keepPreview();
  // Asks for several lines and adds one child of the topic per line: one step.
  base::Task<> addMultipleTopics(QString nodeId);
  QPoint belowRibbonButton(const QString& label, QPoint fallback) const;

  const MapPageContext& page_;
  Context context_;
  std::optional<bool> lastDark_;
  bool previewPending_ = false;
  bool zenMode_ = false;
  QWidget* bar_ = nullptr;
  QAbstractButton* back_ = nullptr;
  QLabel* titleLabel_ = nullptr;
  editing::SaveStatusChip* chip_ = nullptr;
  QLabel* readOnlyChip_ = nullptr;
  // Under a window narrower than 600: the row under the bar with the title and the save status.
  QWidget* narrowRow_ = nullptr;
  QLabel* narrowTitle_ = nullptr;
  editing::SaveStatusChip* narrowChip_ = nullptr;
  QAbstractButton* undoButton_ = nullptr;
  QAbstractButton* redoButton_ = nullptr;
  QAbstractButton* fileButton_ = nullptr;
  QAbstractButton* moreButton_ = nullptr;
  QAbstractButton* themeButton_ = nullptr;
  QAbstractButton* saveButton_ = nullptr;
  QAbstractButton* keepPreviewButton_ = nullptr;
  QAbstractButton* discardPreviewButton_ = nullptr;
};

}  // namespace hz::mindmap
