#pragma once

// The outline panel at the left of the canvas: a list of the map's rows kept in step with the
// document and the selection. Clicking a row brings its topic into view and selects it; the
// canvas's selection is highlighted in the outline. Expanding and collapsing are view
// settings: they take no undo step.
#include "editing/ui/editor_module.h"
#include "mindmap/page_modules/map_page_context.h"

#include <QObject>

#include <functional>

class QHBoxLayout;

namespace hz::mindmap {

class MindMapOutlinePanel;

class MapOutlineModule : public QObject, public editing::EditorModule {
  Q_OBJECT
 public:
  struct Context {
    const MapPageContext& page;
  };
  explicit MapOutlineModule(Context context);

  // The panel (hidden at start) at the front of the canvas's row.
  void build(QHBoxLayout* body);
  void addCommands(engine::CommandScope& scope) override;
  // Desktop layout only.
  void setShown(bool shown);
  bool isShown() const;
  MindMapOutlinePanel* panel() const { return panel_; }
  // Shows or hides the panel as the window and the lock now ask.
  void update();
  // Topics were expanded or collapsed: laid out again, counted as an edit, no undo step.
  void viewChanged();
  // The narrow window's outline: a bottom sheet over the map.
  void showSheet();

 Q_SIGNALS:
  // The canvas beside the panel changed its width.
  void widthChanged();

 private:
  void refresh();
  void scheduleRefresh();

  const MapPageContext& page_;
  MindMapOutlinePanel* panel_ = nullptr;
  bool wanted_ = false;
  bool refreshQueued_ = false;
};

}  // namespace hz::mindmap
