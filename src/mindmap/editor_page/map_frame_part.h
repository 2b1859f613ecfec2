#pragma once

// The page's frame around the canvas: the title bar's theme switch, save button and the two
// buttons of an AI preview, with their commands. Each button runs a command of the page, so a
// read-only page refuses them where commands are checked.
#include "base/task.h"
#include "mindmap/editor_page/map_page_context.h"

#include <QObject>
#include <QPoint>

#include <functional>
#include <optional>

class QAbstractButton;
class QHBoxLayout;

namespace hz::seams { struct MindMapEditorParams; }

namespace hz::mindmap {

class MapFramePart : public QObject {
 public:
  // What of the page the frame uses beside the context.
  struct PageSide {
    // Zen mode, the page's own field, and its switch.
    const bool& zenMode;
    std::function<void(bool on)> setZenMode;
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

  void buildChrome(QHBoxLayout* row, QWidget* bar);
  void buildCommands();
  void update();
  // The theme seen last; a switch leaves out a canvas colour that no longer suits it.
  void applyBrightness(bool dark);
  QAbstractButton* themeButton() const { return themeButton_; }
  QAbstractButton* saveButton() const { return saveButton_; }
  QAbstractButton* keepPreviewButton() const { return keepPreviewButton_; }
  QAbstractButton* discardPreviewButton() const { return discardPreviewButton_; }
  // The unsaved AI preview has not been kept yet.
  bool isPreviewPending() const { return previewPending_; }
  // Leaves a generated map's preview without saving it and without asking.
  void leavePreviewUnsaved();

 private:
  base::Task<> keepPreview();
  // Asks for several lines and adds one child of the topic per line: one step.
  base::Task<> addMultipleTopics(QString nodeId);

  const MapPageContext& page_;
  const seams::MindMapEditorParams& params_;
  PageSide side_;
  std::optional<bool> lastDark_;
  bool previewPending_ = false;
  QAbstractButton* themeButton_ = nullptr;
  QAbstractButton* saveButton_ = nullptr;
  QAbstractButton* keepPreviewButton_ = nullptr;
  QAbstractButton* discardPreviewButton_ = nullptr;
};

}  // namespace hz::mindmap
