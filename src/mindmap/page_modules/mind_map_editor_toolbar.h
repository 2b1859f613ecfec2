#pragma once

// The editor page's style row under its title bar (format painter, colour, shape,
// connector, style presets, numbering, find, tags, the property pane), the colour panel
// of the topics with its scope, and the glass pop-up that holds it under a button.
#include "engine/command_binding.h"
#include "kit/ui/glass_route.h"
#include "mindmap/model/mind_map_layout.h"
#include "mindmap/model/ravel_node.h"
#include "kit/ui/ribbon_toolbar_button.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace hz::platform { class PreferenceStore; }

namespace hz::mindmap {

class NodePropertyDropdown;
struct StylePreset;

// The pop-ups the row opens under the tapped button; its other buttons run the page's
// commands (see `setCommands`).
struct EditorToolbarActions {
  std::function<void(QWidget* anchor)> openColor;
  std::function<void(QWidget* anchor)> openShape;
  std::function<void(QWidget* anchor)> openConnector;
  std::function<void(QWidget* anchor)> openStyle;
};

struct EditorToolbarState {
  bool writable = true;
  // A topic is selected: the colour panel colours the selected topics, so it needs one.
  bool hasTopic = true;
};

class MindMapEditorToolbar : public QWidget {
  Q_OBJECT
 public:
  // The ids of the commands the buttons run.
  static constexpr const char* kFormatPainter = "format_painter";
  static constexpr const char* kFormatPainterContinuous = "format_painter_continuous";
  static constexpr const char* kNumbering = "number_topics";
  static constexpr const char* kFind = "find";
  static constexpr const char* kTags = "tags_overview";
  static constexpr const char* kPropertyPane = "toggle_property_pane";

  MindMapEditorToolbar(EditorToolbarActions actions, QWidget* parent);
  ~MindMapEditorToolbar() override;
  void setState(EditorToolbarState state);
  const EditorToolbarState& state() const { return state_; }
  // The commands of the page's scope: the buttons run them and draw their enabled and
  // checked states. Without them those buttons are disabled.
  void setCommands(engine::CommandRegistry* registry, quint64 scope);
  // The button with this caption ("格式刷", "颜色", …), or nullptr.
  kit::RibbonToolbarButton* button(const QString& label) const;
  const QList<kit::RibbonToolbarButton*>& buttons() const { return buttons_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void rebuildSpecs();
  // A second tap within the double-click time arms the continuous painter.
  void painterTapped();
  void runCommand(const char* id);
  // Enabled and checked of every command the row shows, to redraw only on a change.
  QList<bool> commandStates() const;

  EditorToolbarActions actions_;
  EditorToolbarState state_;
  engine::CommandBinding commands_;
  QList<kit::RibbonToolbarButton*> buttons_;
  QElapsedTimer lastPainterTap_;
};

// The topics' colour panel: the scope drop-down, ten swatches (the map's theme colour, then
// the branch palette), a custom colour and clearing.
struct NodeColorPanelParams {
  int scope = 1;
  std::function<void(int scope)> setScope;
  std::function<void(int index)> applyIndex;
  std::function<void(Argb color)> applyCustom;
  // The current topic's colour, to mark its swatch and start the custom colour.
  int currentIndex = 0;
  std::optional<Argb> currentCustom;
  Argb themeColor = 0xFF2563EB;
  platform::PreferenceStore* prefs = nullptr;
  // After a choice (the pop-up closes itself).
  std::function<void()> onDone;
};

class NodeColorPanel : public QWidget {
  Q_OBJECT
 public:
  explicit NodeColorPanel(NodeColorPanelParams params, QWidget* parent = nullptr);
  NodePropertyDropdown* scopeBox() const { return scope_; }
  const QList<QWidget*>& swatches() const { return swatches_; }
  QWidget* customButton() const { return custom_; }
  QWidget* clearButton() const { return clear_; }

  // What the controls do, also for tests.
  void tapSwatch(int index);
  void chooseScope(int scope);
  // Opens the colour drop-down under the custom button.
  QWidget* openCustom();
  void clearColor();

 private:
  NodeColorPanelParams p_;
  NodePropertyDropdown* scope_ = nullptr;
  QList<QWidget*> swatches_;
  QWidget* custom_ = nullptr;
  QWidget* clear_ = nullptr;
};

// The nine branch layouts in three rows; the current one is drawn active.
class LayoutPicker : public QWidget {
  Q_OBJECT
 public:
  LayoutPicker(MindMapLayout current, std::function<void(MindMapLayout)> onPick, QWidget* parent = nullptr);
  // The cell of a layout, also for tests.
  QWidget* cell(MindMapLayout layout) const;

 private:
  QList<QPair<MindMapLayout, QWidget*>> cells_;
};

// A glass card holding one widget under (or over) a button, closed by a tap outside it.
class StylePopup : public kit::GlassRoute {
  Q_OBJECT
 public:
  StylePopup(QWidget* anchor, QWidget* content);
  QWidget* card() const { return card_; }
  QWidget* content() const { return content_; }

 protected:
  void layoutContent() override;
  QRect contentRect() const override;
  void paintContentShadow(QPainter& p, double t) override;

 private:
  QRect anchorRect_;  // in route coordinates
  QWidget* card_ = nullptr;
  QWidget* content_ = nullptr;
};

// The looks of the style menu, in menu order.
const QList<StylePreset>& editorStylePresets();

}  // namespace hz::mindmap
