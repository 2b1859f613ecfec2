// The editor page's ribbon: its place under the title bar and the commands only the ribbon
// starts (the others are the page's commands already).
#include "engine/command_registry.h"
#include "ink/core/ink_controller.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"
#include "mindmap/chrome/ribbon_tabs.h"
#include "mindmap/chrome/style_gallery.h"
#include "mindmap/chrome_ui/mind_map_ribbon.h"
#include "mindmap/chrome_ui/style_dialogs.h"
#include "mindmap/editor/editor_tree.h"
#include "mindmap/page_modules/mind_map_editor_toolbar.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/page_modules/map_annotation_cards.h"
#include "mindmap/page_modules/map_outline_module.h"
#include "mindmap/page_modules/map_ribbon_part.h"
#include "mindmap/page_modules/map_style_side.h"
#include "mindmap/page_modules/map_style_commands.h"
#include "mindmap/page_modules/map_learning_commands.h"
#include "mindmap/tables_ui/qelt_table_editor.h"
#include "kit/ui/context_menu.h"

#include <QDateTime>
#include <QPainter>

namespace hz::mindmap {

namespace {

// A tile without a colour stands for the theme's own background, so an absent value is a real
// choice here and not missing data.
struct CanvasTile {
  const char* label;
  std::optional<Argb> color;
};
// The array order is the menu order. The values are opaque ARGB, and the labels are UTF-8
// literals, which is why the menu converts them with fromUtf8.
constexpr CanvasTile kCanvasTiles[] = {
    {"纯净白", 0xFFFFFFFF}, {"极简灰", 0xFFF1F5F9}, {"护眼绿", 0xFFE8F5E9}, {"米麦黄", 0xFFFEF9E7},
    {"柔粉色", 0xFFFDF2F4}, {"玄武岩", 0xFF1E293B}, {"极客黑", 0xFF121212}, {"跟随主题", std::nullopt},
};

// Style 3 has no case of its own: it and every value outside 0 to 2 get the dot grid caption, so
// an unexpected stored number still yields a label.
QString gridCaption(int style) {
  switch (style) {
    case 0: return QStringLiteral("背景:纯净");
    case 1: return QStringLiteral("细密方格");
    case 2: return QStringLiteral("宽松方格");
    default: return QStringLiteral("点阵网格");
  }
}

QIcon swatchIcon(std::optional<Argb> color, bool marked, QColor theme) {
  QPixmap pm(18, 18);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(marked ? theme : QColor(0, 0, 0, 60), marked ? 2.5 : 1));
  p.setBrush(color ? QColor::fromRgba(*color) : QColor(Qt::transparent));
  p.drawRoundedRect(QRectF(1.5, 1.5, 15, 15), 4, 4);
  return QIcon(pm);
}

}  // namespace

// The page reference is read before the context is moved into its member; page_ is declared ahead
// of context_, so it is also initialised first.
MapRibbonPart::MapRibbonPart(Context context) : page_(context.page), context_(std::move(context)) {}

MindMapRibbon* MapRibbonPart::build(QWidget* styleRow) {
  const MapPageContext& p = page_;
  RibbonHost host;
  // These callbacks run long after build has returned. Capturing p by reference is fine because p
  // is itself a reference: the lambda refers to the page context, which must outlive the ribbon,
  // and not to a local of this method.
  host.editingTable = [&p] { return p.canvas && p.canvas->isEditingAnnotationTable(); };
  host.finishTable = [this] { context_.cards.finishEditingAnnotation(); };
  // Returns false when no table editor is open, when the page is read-only or when the editor does
  // not run the id, in that order. The editor is looked up on every call because it changes with
  // the table being edited.
  host.runTableCommand = [this](const QString& id) {
    auto* editor = qobject_cast<QeltTableEditor*>(context_.cards.tableEditor());
    return editor && !page_.readOnly() && editor->runCommand(id);
  };
  host.tableCommandsEnabled = [this] { return !page_.readOnly() && qobject_cast<QeltTableEditor*>(context_.cards.tableEditor()); };
  host.tableShortcuts = [this](const QString& id) {
    auto* editor = qobject_cast<QeltTableEditor*>(context_.cards.tableEditor());
    return editor ? editor->shortcuts(id) : QList<QKeySequence>();
  };
  host.document = [&p]() -> const MindMapDocument* { return &p.document(); };
  host.selectedId = [&p] { return p.selection.primaryId(); };
  host.themeColor = [&p] { return p.themeColor(); };
  host.zoom = [&p] { return p.canvas ? p.canvas->viewTransform().s : 1.0; };
  host.setZoom = [&p](double scale) {
    if (p.canvas) p.canvas->setZoomScale(scale);
  };
  host.caption = [this](const QString& id) { return caption(id); };
  host.tooltip = [this](const QString& id) { return context_.learning.tooltip(id); };
  host.shown = [this](const QString& id) { return context_.learning.buttonShown(id); };
  // The host is moved into the ribbon, so every callback has to be set above this line. The page
  // is the parent and deletes the ribbon.
  ribbon_ = new MindMapRibbon(std::move(host), &p.page());
  // The style row leads the home tab.
  ribbon_->setLeadingWidget(RibbonTab::home, styleRow);
  // Pan and zoom both arrive through this signal, and the ribbon is refreshed just while it has a
  // zoom slider to update. With the ribbon as context object, Qt drops the connection when the
  // ribbon is destroyed.
  connect(p.canvas, &MindMapCanvas::transformChanged, ribbon_, [this] {
    if (ribbon_ && ribbon_->zoomSlider()) ribbon_->refresh();
  });
  // The pomodoro's time, and the table tab while a table is edited.
  connect(&context_.learning, &MapLearningCommands::pomodoroChanged, ribbon_, &MindMapRibbon::refresh);
  connect(&context_.cards, &MapAnnotationCards::tableEditingStarted, ribbon_, &MindMapRibbon::tableEditingStarted);
  connect(&context_.cards, &MapAnnotationCards::editingEnded, ribbon_, &MindMapRibbon::editingEnded);
  return ribbon_;
}

void MapRibbonPart::showCommands(const engine::CommandScope& scope) {
  // Binds once. A call before build leaves bound_ false, so a later call can still connect the
  // ribbon to the scope; further calls after a successful one do nothing.
  if (!ribbon_ || bound_) return;
  bound_ = true;
  ribbon_->setCommands(&scope.registry(), scope.id());
}

// The three ids handled here follow the document or the property pane; any other id falls through
// to the learning commands. showCanvasColorMenu finds its button by the two canvas colour
// captions, so they must stay the same in both places.
QString MapRibbonPart::caption(const QString& id) const {
  if (id == QLatin1String("cycle_canvas_grid")) return gridCaption(page_.document().canvasGridStyle);
  if (id == QLatin1String("canvas_color"))
    return page_.document().canvasCustomBgColor ? QStringLiteral("自选背景") : QStringLiteral("画布纯色");
  if (id == QLatin1String("toggle_property_pane"))
    return context_.styleSide.isPropertyPaneShown() ? QStringLiteral("隐藏属性") : QStringLiteral("显示属性");
  return context_.learning.caption(id);
}

void MapRibbonPart::addCommands(engine::CommandScope&) {
  const MapPageContext& p = page_;
  auto open = [&p] { return p.open(); };
  auto writable = [&p] { return p.writable(); };
  auto add = [&p](const QString& id, const QString& label, std::function<bool()> enabled, std::function<void()> run,
                  std::function<bool()> checked = {}) {
    p.add(id, label, std::move(enabled), std::move(run), std::move(checked));
  };
  auto s = [](const char* text) { return QString::fromUtf8(text); };

  // --- drawing
  const std::pair<const char*, DrawingTool> tools[] = {{"ink_pen", DrawingTool::pen},
                                                       {"ink_marker", DrawingTool::marker},
                                                       {"ink_highlighter", DrawingTool::highlighter},
                                                       {"ink_eraser", DrawingTool::eraser},
                                                       {"ink_lasso", DrawingTool::lasso}};
  for (const auto& [id, tool] : tools) {
    // Both lambdas outlive the loop, so each keeps its own copy of the tool.
    const DrawingTool t = tool;
    add(QString::fromLatin1(id), QString::fromLatin1(drawingToolName(t)), writable,
        [&p, t] { p.canvas->ink().selectTool(p.canvas->ink().tool() == t ? DrawingTool::none : t); },
        [&p, t] { return p.canvas && p.canvas->ink().tool() == t; });
  }
  const std::pair<const char*, Argb> inks[] = {{"ink_color_black", 0xFF000000},
                                               {"ink_color_blue", 0xFF2563EB},
                                               {"ink_color_green", 0xFF16A34A},
                                               {"ink_color_red", 0xFFDC2626}};
  for (const auto& [id, color] : inks) {
    const Argb c = color;
    add(QString::fromLatin1(id), QString::fromLatin1(id), writable, [&p, c] { p.canvas->ink().updateColor(c); },
        [&p, c] { return p.canvas && p.canvas->ink().penColor() == c; });
  }
  add(s("ink_undo_stroke"), s("撤销笔迹"), writable, [&p] { p.canvas->undoLastStroke(); });
  add(s("ink_clear"), s("清空笔迹"), writable, [&p] { p.canvas->clearAllStrokes(); });

  // --- view
  add(s("scroll_to_top"), s("回到顶部"), open, [&p] { p.canvas->scrollToTopOrRoot(); });
  add(s("zoom_100"), s("100%"), open, [&p] { p.canvas->zoomReset(); });
  const std::pair<const char*, int> levels[] = {
      {"expand_all", 99}, {"collapse_all", 0}, {"expand_level_1", 1}, {"expand_level_2", 2}, {"expand_level_3", 3},
      {"expand_level_4", 4}};
  for (const auto& [id, level] : levels) {
    const int l = level;
    // Expansion is kept in the document: a read-only page keeps it as stored.
    add(QString::fromLatin1(id), expandToLevelMessage(l), writable, [this, &p, l] {
      // The outline is told just when the expansion really changed, but the message is shown
      // either way, so the user gets an answer even if the map was already at that level.
      if (expandToLevel(p.document(), l)) context_.outline.viewChanged();
      p.say(expandToLevelMessage(l));
    });
  }
  add(s("cycle_canvas_grid"), s("切换画布网格"), writable, [this, &p] {
    const int now = p.document().canvasGridStyle;
    // Steps through 0, 1, 2, 3 and back to 0. A negative stored style is treated as 3, so the next
    // one is (3 + 1) % 4 = 0, the plain background.
    context_.style.setCanvasGridStyle(((now < 0 ? 3 : now) + 1) % 4);
    p.commandsChanged();
  });
  add(s("canvas_color"), s("画布纯色"), writable, [this] { showCanvasColorMenu(); });
  // The colour menu's tiles: the colour is the entry's argument, none the theme's.
  add(s("set_canvas_color"), s("画布颜色"), writable, [this, &p] {
    // An invalid argument means no colour and clears the map's own background. The menu sends
    // exactly that for the tile that follows the theme.
    const QVariant color = p.commandsModule.argument();
    context_.style.setCanvasColor(color.isValid() ? std::optional<Argb>(color.value<Argb>()) : std::nullopt);
    p.commandsChanged();
  });
}

void MapRibbonPart::showCanvasColorMenu() {
  if (page_.readOnly() || !ribbon_) return;
  const QColor theme = page_.themeColor();
  QList<kit::ContextMenuItem> items;
  for (const CanvasTile& tile : kCanvasTiles) {
    kit::ContextMenuItem item =
        page_.commandsModule.entry(QStringLiteral("set_canvas_color"), {}, QString::fromUtf8(tile.label), true,
                                   tile.color ? QVariant::fromValue<Argb>(*tile.color) : QVariant());
    // Both sides are optionals, so a map without a colour of its own marks the tile that follows
    // the theme, and a stored colour outside the list marks none.
    item.icon = swatchIcon(tile.color, page_.document().canvasCustomBgColor == tile.color, theme);
    items << item;
  }
  // The button is looked up by its caption, which depends on whether the map has its own colour,
  // so both captions are tried. If neither is found, the menu opens at the middle of the page's
  // width, 200 pixels down.
  kit::RibbonToolbarButton* anchor = ribbon_->button(QStringLiteral("画布纯色"));
  if (!anchor) anchor = ribbon_->button(QStringLiteral("自选背景"));
  const QPoint at = anchor ? anchor->mapToGlobal(QPoint(0, anchor->height() + 4))
                           : page_.page().mapToGlobal(QPoint(page_.page().width() / 2, 200));
  page_.commandsModule.menuSlot() = kit::showContextMenu(&page_.page(), items, at);
}

}  // namespace hz::mindmap
