#pragma once

// The page's frame around the canvas: the title bar (back, the title, the save status or
// "只读", undo and redo, the file menu, the narrow window's more button, the theme switch,
// the save button and the two buttons of an AI preview), the row that holds the title and
// the save status under a window narrower than 600, and zen mode, which hides them. The
// buttons of the theme, the save and the preview run commands of the page, so a read-only
// page refuses them where commands are checked.
#include "base/task.h"
#include "engine/command_binding.h"
#include "mindmap/editor_page/map_page_context.h"

#include <QObject>
#include <QPoint>

#include <functional>
#include <optional>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace hz::editing {
class DocumentSession;
class SaveStatusChip;
}  // namespace hz::editing

namespace hz::seams { struct MindMapEditorParams; }

namespace hz::mindmap {

class MapFramePart : public QObject {
 public:
  static constexpr int kTitleMinimumSpace = 150;
  // What of the page the frame uses beside the context.
  struct PageSide {
    // The page's title; empty: the root topic's text stands for it in the bar.
    const QString& title;
    // The document's session; null before it is made and once the page is going.
    std::function<editing::DocumentSession*()> session;
    // The back button's question about unsaved changes, then the leaving.
    std::function<base::Task<>()> exitAttempt;
    std::function<void()> undo;
    std::function<void()> redo;
    std::function<bool()> canUndo;
    std::function<bool()> canRedo;
    // The 文件 menu and the narrow window's more menu under their buttons.
    std::function<void(QAbstractButton* anchor)> showFileMenu;
    std::function<void(QAbstractButton* anchor)> showMoreMenu;
    // What other parts put into the bar after the file buttons.
    std::function<void(QHBoxLayout* row)> addToBar;
    // Zen mode changed: what hides or shows with the bar follows.
    std::function<void()> zenModeChanged;
    // Asks the window for its dark (true) or light theme; none: no switch is offered.
    std::function<void(bool dark)> setDarkTheme;
    // Saves with a toast; true when stored.
    std::function<base::Task<bool>()> save;
    // The stored preview is kept: the session takes it as a map of its own and the page leaves.
    std::function<void()> previewKept;
    std::function<void()> leave;
    // The overlays over the canvas follow the frame.
    std::function<void()> updateOverlays;
    // The topic menu at a global point, and the paste and delete drop-downs under the
    // ribbon's buttons of those labels (a fixed point of the page before they are laid out).
    std::function<void(QPoint global, const QString& nodeId)> showNodeMenu;
    std::function<void(QPoint global)> showPasteMenu;
    std::function<void(QPoint global)> showDeleteMenu;
    std::function<QPoint(const QString& label, QPoint fallback)> belowRibbonButton;
  };
  MapFramePart(const MapPageContext& page, const seams::MindMapEditorParams& params, PageSide side);

  // A flat button of the title bar.
  static QToolButton* barButton(const QString& text, const QString& tip, QWidget* parent);

  // The bar and the narrow row, at the top of the page's column.
  void build(QVBoxLayout* column);
  void buildCommands();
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
  // Zen mode's field, read by the parts that hide with the bar.
  const bool& zenModeField() const { return zenMode_; }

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
  // Undo's and redo's tooltips name the keys the page's commands are bound to now (the keys
  // were bound, or the user changed one).
  void showKeyHints();

 protected:
  // The bar's width changed: the title may fit again, or no more.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applyBrightness(bool dark);
  base::Task<> keepPreview();
  // Asks for several lines and adds one child of the topic per line: one step.
  base::Task<> addMultipleTopics(QString nodeId);

  const MapPageContext& page_;
  const seams::MindMapEditorParams& params_;
  PageSide side_;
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
  engine::CommandBinding hintBinding_;
  QAbstractButton* themeButton_ = nullptr;
  QAbstractButton* saveButton_ = nullptr;
  QAbstractButton* keepPreviewButton_ = nullptr;
  QAbstractButton* discardPreviewButton_ = nullptr;
};

}  // namespace hz::mindmap
