#pragma once

// The style commands of the selected topic(s): colours with their scope, shapes, connectors,
// presets and layouts, one undo step each, the style row's menus and colour popup, and the
// style tab's gallery and pickers.
#include "editing/ui/editor_module.h"
#include "mindmap/page_modules/map_page_context.h"

#include <QObject>

#include <functional>
#include <optional>

namespace hz::platform { class PreferenceStore; }

namespace hz::mindmap {

struct NodeColorPanelParams;
struct StylePreset;

class MapStyleCommands : public QObject, public editing::EditorModule {
  Q_OBJECT
 public:
  struct Context {
    const MapPageContext& page;
    // The remembered colours of the colour pickers; none: their defaults.
    platform::PreferenceStore* prefs = nullptr;
  };
  explicit MapStyleCommands(Context context);

  // The colour panel's scope: 0 this topic, 1 with its subtree (at start), 2 its siblings.
  int colorScope() const { return colorScope_; }
  void setColorScope(int scope);
  void applyPaletteColor(int index);
  void applyCustomColor(Argb color);
  void applyShape(const std::optional<QString>& shape, bool wholeMap);
  void applyConnectorStyle(const QString& style, bool wholeMap);
  void applyStylePreset(const StylePreset& preset, bool wholeMap);
  // The branch layout of a topic, or the map's layout for its root.
  void applyLayout(const QString& nodeId, MindMapLayout layout);
  // The style row's shape (0), connector (1) and preset (2) menus under their anchor.
  void showStyleMenu(QWidget* anchor, int which);
  void openColorPopup(QWidget* anchor);
  // The style tab's commands: its gallery, its pickers, quick styles and layouts.
  void addCommands(engine::CommandScope& scope) override;
  // The canvas settings of the document. They take no undo step but mark the document changed.
  void setCanvasGridStyle(int style);
  void setCanvasColor(std::optional<Argb> color);
  void setRainbowBranches(bool on);
  // The style tab's gallery and pickers.
  void showStyleGallery();
  void showShapePicker();
  void showConnectorPicker();
  // The colour panel of a topic: the scope and colour commands, the topic's colour.
  NodeColorPanelParams colorPanel(const RavelNode& node);

 Q_SIGNALS:
  // The colour panel's scope moved (the property pane shows it).
  void colorScopeChanged();

 private:
  const MapPageContext& page_;
  platform::PreferenceStore* prefs_;
  int colorScope_ = 1;
};

}  // namespace hz::mindmap
