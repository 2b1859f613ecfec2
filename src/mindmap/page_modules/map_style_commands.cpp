/*
 * Applies colours, shapes, connectors, presets and layouts to the map, and builds the menus,
 * popups and pickers that offer them. Menu entries carry a command id and an argument; the
 * commands registered here read that argument back and call the apply methods. Topic styling goes
 * through the page's applyEdit, while the grid, canvas colour and rainbow setters write the
 * document directly, update the canvas and report a change outside history. The colour scope is
 * kept here and shared by palette and custom colours.
 */
#include "mindmap/page_modules/map_style_commands.h"

#include "kit/ui/context_menu.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/chrome/ribbon_tabs.h"
#include "mindmap/chrome/style_gallery.h"
#include "mindmap/chrome_ui/style_dialogs.h"
#include "mindmap/edit/edit_styling.h"
#include "mindmap/page_modules/mind_map_editor_toolbar.h"

#include <QPointer>

#include <algorithm>
#include <memory>
#include <span>

namespace hz::mindmap {

namespace {

// Pairs the value written to the document with its UTF-8 menu label. Shapes and connectors share
// the type so that one loop can build both menus.
struct ShapeChoice {
  const char* value;
  const char* label;
};
constexpr ShapeChoice kShapes[] = {{"rounded", "圆角矩形"}, {"rect", "矩形"},     {"ellipse", "椭圆"},
                                   {"underline", "下划线"},  {"bubble", "气泡"}};
constexpr ShapeChoice kConnectors[] = {{"bezier", "平滑曲线"}, {"bracket", "圆弧折线"}, {"straight", "直线连接"}};

QIcon styleCheckIcon(const QWidget* w) {
  return QIcon(kit::kitIconPixmap(kit::KitIcon::Check, 16, kit::styleFor(w).colors.primary));
}

}  // namespace

MapStyleCommands::MapStyleCommands(Context context) : page_(context.page), prefs_(context.prefs) {}

// The current colours are copied from the node as it is now, while the callbacks act on whatever
// topic is primary when they run. They capture this object directly, so a panel must not call them
// after it is gone.
NodeColorPanelParams MapStyleCommands::colorPanel(const RavelNode& node) {
  NodeColorPanelParams cp;
  cp.scope = colorScope_;
  cp.setScope = [this](int s) { setColorScope(s); };
  cp.applyIndex = [this](int i) { applyPaletteColor(i); };
  cp.applyCustom = [this](Argb c) { applyCustomColor(c); };
  cp.currentIndex = node.colorIndex;
  cp.currentCustom = node.customColorValue;
  cp.themeColor = page_.document().customThemeColor.value_or(page_.pageTheme.rgba());
  cp.prefs = prefs_;
  return cp;
}

// --- colours, shapes, connectors, presets ----------------------------------------------------------

void MapStyleCommands::setColorScope(int scope) {
  // Keeps the value in 0 to 2 before it is cast to ColorScope elsewhere: 5 becomes 2 and -1
  // becomes 0. The signal goes out even when the value stays the same.
  colorScope_ = std::clamp(scope, 0, 2);
  Q_EMIT colorScopeChanged();
}

void MapStyleCommands::applyPaletteColor(int index) {
  // The id is copied before the edit begins. Without a primary topic there is nothing to colour,
  // whatever the scope.
  const QString id = page_.selection.primaryId();
  if (id.isEmpty()) return;
  const auto scope = static_cast<ColorScope>(colorScope_);
  page_.applyEdit([&](MindMapDocument& doc, editing::SelectionOwner& sel) {
    return applyColorWithScope(doc, sel, id, index, scope);
  });
}

void MapStyleCommands::applyCustomColor(Argb color) {
  const QString id = page_.selection.primaryId();
  if (id.isEmpty()) return;
  const auto scope = static_cast<ColorScope>(colorScope_);
  page_.applyEdit(
      [&](MindMapDocument& doc, editing::SelectionOwner& sel) {
        return applyCustomColorWithScope(doc, sel, id, color, scope);
      });
}

// No shape means a reset to the default, which is how reset_shape and the picker's reset action
// call it.
void MapStyleCommands::applyShape(const std::optional<QString>& shape, bool wholeMap) {
  page_.applyEdit([&](MindMapDocument& doc, editing::SelectionOwner& sel) {
    return applyShapeToSelected(doc, sel, shape, wholeMap);
  });
}

void MapStyleCommands::applyConnectorStyle(const QString& style, bool wholeMap) {
  page_.applyEdit(
      [&](MindMapDocument& doc, editing::SelectionOwner& sel) {
        return applyConnectorStyleToSelected(doc, sel, style, wholeMap);
      });
}

void MapStyleCommands::applyStylePreset(const StylePreset& preset, bool wholeMap) {
  // The canvas reads the map's theme colour and rainbow flag from the document itself.
  page_.applyEdit([&](MindMapDocument& doc, editing::SelectionOwner& sel) {
    // The namespace is spelled out because the method of the same name would otherwise hide the
    // free function.
    return mindmap::applyStylePreset(doc, sel, preset, wholeMap);
  });
}

// 0 opens the shapes, 1 the connectors, and any other value the style presets. The entries run
// nothing themselves: each names a command, the topic selected now and an argument.
void MapStyleCommands::showStyleMenu(QWidget* anchor, int which) {
  if (page_.readOnly() || !anchor) return;
  const RavelNode* current = page_.document().findNode(page_.selection.primaryId());
  const QString subject = page_.selection.primaryId();
  auto entry = [&](const char* id, const QString& label, const QVariant& argument = {}) {
    return page_.commandsModule.entry(QString::fromLatin1(id), subject, label, true, argument);
  };
  QList<kit::ContextMenuItem> items;
  if (which == 0 || which == 1) {
    const bool shapes = which == 0;
    QString now = shapes ? currentShape(page_.document(), page_.selection.primaryId())
                         : currentConnector(page_.document(), page_.selection.primaryId());
    // Connectors a layout draws its own way are none of the forms: nothing is ticked.
    if (!shapes && connectorLayoutNotice(page_.document(), subject.isEmpty() ? QStringList{} : QStringList{subject}, now)) now.clear();
    // Both arrays are wrapped in a span because the two sides of the conditional need one common
    // type, and the arrays differ in length.
    for (const ShapeChoice& c : shapes ? std::span<const ShapeChoice>(kShapes) : std::span<const ShapeChoice>(kConnectors)) {
      const QString value = QString::fromLatin1(c.value);
      kit::ContextMenuItem item = entry(shapes ? "apply_shape" : "apply_connector", QString::fromUtf8(c.label), value);
      if (value == now) item.icon = styleCheckIcon(&page_.page());
      items << item;
    }
    items << kit::ContextMenuItem::divider();
    if (shapes) {
      // The entry sends the topic's own shape. A topic without one, or no topic at all, sends
      // "rounded", so the command never gets an empty value from here.
      const QString value = current && current->shape ? *current->shape : QStringLiteral("rounded");
      items << entry("apply_shape_to_all", QStringLiteral("将当前形状同步至全图所有节点"), value)
            << entry("reset_shape", QStringLiteral("重置为默认形状"));
    } else {
      const QString value =
          current && !current->connectorStyle.isEmpty() ? current->connectorStyle : QStringLiteral("bezier");
      items << entry("apply_connector_to_all", QStringLiteral("将当前连线形态同步至全图所有节点"), value);
    }
  } else {
    kit::ContextMenuItem branches;
    branches.label = QStringLiteral("仅应用至选中分支");
    const QList<StylePreset>& presets = editorStylePresets();
    // The argument is the preset's position in editorStylePresets, and the command looks it up in
    // that same list. The submenu repeats every preset for the branch and is enabled just when the
    // selected topic is found.
    for (int i = 0; i < presets.size(); ++i) {
      items << entry("apply_style_preset", presets[i].displayName, i);
      branches.submenu << entry("apply_style_preset_to_branch", presets[i].displayName, i);
    }
    branches.enabled = current != nullptr;
    items << kit::ContextMenuItem::divider() << branches;
  }
  page_.commandsModule.menuSlot() = kit::showContextMenu(&page_.page(), items, anchor->mapToGlobal(QPoint(0, anchor->height() + 4)));
}

void MapStyleCommands::openColorPopup(QWidget* anchor) {
  if (page_.readOnly() || !anchor) return;
  const RavelNode* node = page_.document().findNode(page_.selection.primaryId());
  if (!node) {
    page_.say(QStringLiteral("请先选中一个主题节点"));
    return;
  }
  // The panel's callback needs the popup, but the popup is built from the panel. The shared cell
  // solves this: the callback holds it while empty, and it is filled once the popup exists. The
  // inner QPointer turns null when the popup is deleted, so a late call does nothing.
  auto popup = std::make_shared<QPointer<StylePopup>>();
  NodeColorPanelParams cp = colorPanel(*node);
  cp.onDone = [popup] {
    if (*popup) (*popup)->close();
  };
  auto* panel = new NodeColorPanel(std::move(cp));
  *popup = new StylePopup(anchor, panel);
  (*popup)->open();
}

void MapStyleCommands::applyLayout(const QString& nodeId, MindMapLayout layout) {
  page_.applyEdit([&](MindMapDocument& doc, editing::SelectionOwner&) {
    RavelNode* node = doc.findNode(nodeId);
    // The root, or an id that is no longer found, sets the layout of the whole map; another topic
    // sets it for its own branch. Choosing the layout already in place returns no outcome, so
    // nothing is reported as changed.
    if (!node || node->id == doc.rootNode.id) {
      if (doc.layout == layout) return EditOutcome::none();
      doc.layout = layout;
    } else {
      if (node->branchLayout == layout) return EditOutcome::none();
      node->branchLayout = layout;
    }
    return EditOutcome::changedWith();
  });
}

void MapStyleCommands::addCommands(engine::CommandScope&) {
  const MapPageContext& p = page_;
  auto writable = [&p] { return p.writable(); };
  p.add(QStringLiteral("style_gallery"), QStringLiteral("风格画廊"), writable, [this] { showStyleGallery(); });
  // The style row's menus: what an entry names is the command's argument; without a selected
  // topic an option styles the whole map.
  auto nothingSelected = [&p] { return p.selection.primaryId().isEmpty() && p.selection.ids().isEmpty(); };
  // The argument is read when the command runs, not when it is registered. With neither a primary
  // topic nor a selected set, the shape goes to the whole map.
  p.add(QStringLiteral("apply_shape"), QStringLiteral("节点形状"), writable,
        [this, &p, nothingSelected] { applyShape(p.commandsModule.argument().toString(), nothingSelected()); });
  p.add(QStringLiteral("apply_shape_to_all"), QStringLiteral("将当前形状同步至全图所有节点"), writable,
        [this, &p] { applyShape(p.commandsModule.argument().toString(), true); });
  p.add(QStringLiteral("reset_shape"), QStringLiteral("重置为默认形状"), writable,
        [this, nothingSelected] { applyShape(std::nullopt, nothingSelected()); });
  p.add(QStringLiteral("apply_connector"), QStringLiteral("连线形态"), writable,
        [this, &p, nothingSelected] { applyConnectorStyle(p.commandsModule.argument().toString(), nothingSelected()); });
  p.add(QStringLiteral("apply_connector_to_all"), QStringLiteral("将当前连线形态同步至全图所有节点"), writable,
        [this, &p] { applyConnectorStyle(p.commandsModule.argument().toString(), true); });
  // Gives null for an argument that is not a number or lies outside the list, and the two preset
  // commands then do nothing. With four presets, 0 to 3 are accepted and 4 is refused.
  auto preset = [&p]() -> const StylePreset* {
    const QList<StylePreset>& presets = editorStylePresets();
    bool ok = false;
    const int i = p.commandsModule.argument().toInt(&ok);
    return ok && i >= 0 && i < presets.size() ? &presets[i] : nullptr;
  };
  p.add(QStringLiteral("apply_style_preset"), QStringLiteral("风格"), writable, [this, preset] {
    if (const StylePreset* s = preset()) applyStylePreset(*s, true);
  });
  // Needs a primary topic as well as a writable page, since it styles just the selected branch and
  // has no whole-map fallback.
  p.add(QStringLiteral("apply_style_preset_to_branch"), QStringLiteral("仅应用至选中分支"),
        [&p, writable] { return writable() && !p.selection.primaryId().isEmpty(); }, [this, preset] {
          if (const StylePreset* s = preset()) applyStylePreset(*s, false);
        });
  p.add(QStringLiteral("shape_picker"), QStringLiteral("节点形状"), writable, [this] { showShapePicker(); });
  p.add(QStringLiteral("connector_picker"), QStringLiteral("连线形态"), writable, [this] { showConnectorPicker(); });
  p.add(QStringLiteral("rainbow_branches"), QStringLiteral("彩虹分支"), writable, [this, &p] {
    // The new state is taken before the setter runs, because the setter changes the flag it is
    // derived from; the message below relies on it too.
    const bool on = !p.document().isRainbowMode;
    setRainbowBranches(on);
    p.say(on ? QStringLiteral("已开启彩虹分支色彩") : QStringLiteral("已恢复统一主题色彩"));
    p.commandsChanged();
  }, [&p] { return p.document().isRainbowMode; });
  for (int i = 0; i < quickStyles().size(); ++i) {
    // Each command keeps its own copy of the style, while its id carries the index: the first is
    // quick_style_0. Reordering the list therefore gives the same ids other styles.
    const QuickStyle style = quickStyles()[i];
    p.add(QStringLiteral("quick_style_%1").arg(i), style.label, writable, [this, style] {
      // Dark mode is read on each run, so a theme switch after registration is respected.
      const bool dark = kit::styleFor(&page_.page()).colors.dark;
      page_.applyEdit([&](MindMapDocument& doc, editing::SelectionOwner&) { return applyQuickStyle(doc, style, dark); });
    }, [&p, style] { return quickStyleActive(p.document(), p.selection.primaryId(), style); });
  }
  for (const LayoutChip& chip : layoutChips()) {
    const MindMapLayout layout = chip.layout;
    p.add(QStringLiteral("layout_") + QString::fromLatin1(layoutName(layout)), chip.label, writable, [this, &p, layout] {
      const QString selected = p.selection.primaryId();
      // With no selection the root's id is passed, which applyLayout takes as the whole map.
      applyLayout(selected.isEmpty() ? p.document().rootNode.id : selected, layout);
    }, [&p, layout] { return layoutChipTarget(p.document(), p.selection.primaryId()) == layout; });
  }
}

void MapStyleCommands::showStyleGallery() {
  if (page_.readOnly()) return;
  StyleGalleryParams p;
  p.dark = kit::styleFor(&page_.page()).colors.dark;
  p.themeColor = QColor::fromRgba(page_.document().customThemeColor.value_or(page_.pageTheme.rgba()));
  // The gallery may call back after this object is gone, so the callback checks a QPointer before
  // applying anything.
  QPointer<MapStyleCommands> self(this);
  p.apply = [self](const MindMapStylePreset& preset, bool wholeMap) {
    if (self) self->applyStylePreset(preset.toStylePreset(), wholeMap);
  };
  mindmap::showStyleGallery(&page_.page(), std::move(p));
}

void MapStyleCommands::showShapePicker() {
  if (page_.readOnly()) return;
  // Decided once, when the picker opens: title, actions and callbacks all use this value. If the
  // selection is cleared while the picker is up, a pick still does not turn into a whole-map
  // change.
  const bool selected = !page_.selection.primaryId().isEmpty() || !page_.selection.ids().isEmpty();
  const QString current = currentShape(page_.document(), page_.selection.primaryId());
  StylePickerParams p;
  p.title = selected ? QStringLiteral("节点形状样式") : QStringLiteral("全图节点形状样式");
  p.options = shapeOptions();
  p.current = current;
  p.themeColor = kit::styleFor(&page_.page()).colors.primary;
  QPointer<MapStyleCommands> self(this);
  p.pick = [self, selected](const QString& value) {
    if (self) self->applyShape(value, !selected);
  };
  // Offered just with a selection, because without one every pick already applies to the whole
  // map.
  if (selected)
    p.actions << StylePickerParams::Action{QStringLiteral("应用至全图"), false, [self, current] {
                                             if (self) self->applyShape(current, true);
                                           }};
  p.actions << StylePickerParams::Action{QStringLiteral("重置默认形状"), true, [self, selected] {
                                           if (self) self->applyShape(std::nullopt, !selected);
                                         }};
  mindmap::showStylePicker(&page_.page(), std::move(p));
}

void MapStyleCommands::showConnectorPicker() {
  if (page_.readOnly()) return;
  const bool selected = !page_.selection.primaryId().isEmpty() || !page_.selection.ids().isEmpty();
  const QString current = currentConnector(page_.document(), page_.selection.primaryId());
  StylePickerParams p;
  p.title = selected ? QStringLiteral("分支连线形态") : QStringLiteral("全图连线形态");
  p.options = connectorOptions();
  // A layout that draws its own connectors (the tree's elbows) ticks none of the forms.
  const QStringList targets = selected ? (page_.selection.ids().isEmpty() ? QStringList{page_.selection.primaryId()}
                                                                          : page_.selection.ids())
                                       : QStringList{};
  // The notice and the ticked option exclude each other: when the layout fixes the connectors, the
  // note explains it and current stays unset.
  if (const std::optional<QString> fixed = connectorLayoutNotice(page_.document(), targets, current)) p.note = *fixed;
  else p.current = current;
  p.themeColor = kit::styleFor(&page_.page()).colors.primary;
  QPointer<MapStyleCommands> self(this);
  p.pick = [self, selected](const QString& value) {
    if (self) self->applyConnectorStyle(value, !selected);
  };
  if (selected)
    p.actions << StylePickerParams::Action{QStringLiteral("将当前连线形态同步至全图所有节点"), false, [self, current] {
                                             if (self) self->applyConnectorStyle(current, true);
                                           }};
  mindmap::showStylePicker(&page_.page(), std::move(p));
}

void MapStyleCommands::setCanvasGridStyle(int style) {
  // An unchanged style returns early, so the map is not marked as changed for nothing.
  if (page_.readOnly() || page_.document().canvasGridStyle == style) return;
  page_.document().canvasGridStyle = style;
  if (page_.canvas) page_.canvas->setShowGrid(style);
  page_.state.changedOutsideHistory();
}

void MapStyleCommands::setCanvasColor(std::optional<Argb> color) {
  if (page_.readOnly()) return;
  // A colour picked after a theme switch left it out is shown again.
  if (page_.canvas) page_.canvas->setHiddenCanvasColor(std::nullopt);
  // This test comes after the hidden colour is cleared: picking the colour the map already stores
  // brings it back into view without marking the map as changed.
  if (page_.document().canvasCustomBgColor == color) return;
  page_.document().canvasCustomBgColor = color;
  if (page_.canvas) page_.canvas->canvasColorChanged();
  page_.state.changedOutsideHistory();
}

void MapStyleCommands::setRainbowBranches(bool on) {
  if (page_.readOnly() || page_.document().isRainbowMode == on) return;
  page_.document().isRainbowMode = on;
  // The flag affects how branches are coloured across the map, so the canvas is told that the
  // document changed.
  if (page_.canvas) page_.canvas->documentChanged();
  page_.state.changedOutsideHistory();
}

}  // namespace hz::mindmap
