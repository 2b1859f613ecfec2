// The editor page's ribbon: its place under the title bar, zen mode, and the commands only
// the ribbon starts (the others are the page's commands already). Every button runs a
// command of the page's scope, so a read-only page refuses them where commands are checked.
#include "engine/command_registry.h"
#include "ink/core/ink_controller.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"
#include "mindmap/chrome/ribbon_tabs.h"
#include "mindmap/chrome/style_gallery.h"
#include "mindmap/chrome_ui/mind_map_ribbon.h"
#include "mindmap/chrome_ui/style_dialogs.h"
#include "mindmap/editor/editor_tree.h"
#include "mindmap/editor_page/mind_map_editor_toolbar.h"
#include "mindmap/editor_page/quiz_run_capsule.h"
#include "mindmap/editor_page/map_panels_module.h"
#include "mindmap/editor_page/map_style_commands.h"
#include "mindmap/editor_page/map_canvas_overlays.h"
#include "mindmap/editor_page/map_session_side.h"
#include "mindmap/editor_page/map_annotation_cards.h"
#include "mindmap/editor_page/map_edit_commands.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "mindmap/editor_page/map_learning_commands.h"
#include "mindmap/editor_page/map_study_commands.h"
#include "mindmap/editor_page/map_outline_module.h"
#include "mindmap/study/map_flashcard_rules.h"
#include "mindmap/study/map_outline.h"
#include "mindmap/tables_ui/qelt_table_editor.h"
#include "kit/ui/context_menu.h"
#include "seams/core/not_available.h"
#include "seams/ui/map_study_seams.h"

#include <QDateTime>
#include <QPainter>
#include <QVBoxLayout>

namespace hz::mindmap {

namespace {

// One tile of the canvas colour menu. No colour means the canvas follows the theme, which is a
// choice of its own and not a missing value.
struct CanvasTile {
  const char* label;
  std::optional<Argb> color;
};
constexpr CanvasTile kCanvasTiles[] = {
    {"纯净白", 0xFFFFFFFF}, {"极简灰", 0xFFF1F5F9}, {"护眼绿", 0xFFE8F5E9}, {"米麦黄", 0xFFFEF9E7},
    {"柔粉色", 0xFFFDF2F4}, {"玄武岩", 0xFF1E293B}, {"极客黑", 0xFF121212}, {"跟随主题", std::nullopt},
};

// Names the current grid style. Any value outside 0 to 2, negative ones included, reads as the dot
// grid; the cycle_canvas_grid command treats a negative value as 3 to match.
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
  // The pen is centred on the outline, so the marked width of 2.5 reaches 1.25 beyond it. The
  // rectangle starts 1.5 from the edge, which leaves 0.25 and keeps the thick frame from being cut
  // off.
  p.setPen(QPen(marked ? theme : QColor(0, 0, 0, 60), marked ? 2.5 : 1));
  p.setBrush(color ? QColor::fromRgba(*color) : QColor(Qt::transparent));
  p.drawRoundedRect(QRectF(1.5, 1.5, 15, 15), 4, 4);
  return QIcon(pm);
}

}  // namespace

// Gives the ribbon a set of callbacks instead of copies, so it reads the document, selection and
// zoom as they are when it asks. canvas_ and styleBar_ must exist before this runs, as one is
// connected and the other placed in the home tab.
void RavelMindMapEditor::buildRibbon(QVBoxLayout* column) {
  RibbonHost host;
  host.editingTable = [this] { return canvas_ && canvas_->isEditingAnnotationTable(); };
  host.finishTable = [this] { cards_->finishEditingAnnotation(); };
  host.runTableCommand = [this](const QString& id) {
    // Returns false when no table is being edited or the page is read-only, so the caller can tell
    // that the command did not run.
    QeltTableEditor* editor = cards_->tableEditor();
    return editor && !readOnly_ && editor->runCommand(id);
  };
  host.tableCommandsEnabled = [this] { return !readOnly_ && cards_->tableEditor(); };
  host.document = [this]() -> const MindMapDocument* { return &document(); };
  host.selectedId = [this] { return selection_.primaryId(); };
  // The map's own theme colour wins; the page's parameter is used when the map has none.
  host.themeColor = [this] { return QColor::fromRgba(document().customThemeColor.value_or(params_.themeColor.rgba())); };
  host.zoom = [this] { return canvas_ ? canvas_->viewTransform().s : 1.0; };
  host.setZoom = [this](double scale) {
    if (canvas_) canvas_->setZoomScale(scale);
  };
  host.caption = [this](const QString& id) { return chromeCaption(id); };
  host.tooltip = [this](const QString& id) { return learning_->tooltip(id); };
  host.shown = [this](const QString& id) { return learning_->buttonShown(id); };
  ribbon_ = new MindMapRibbon(std::move(host), this);
  column->addWidget(ribbon_);
  // The style row leads the home tab.
  ribbon_->setLeadingWidget(RibbonTab::home, styleBar_);
  // The ribbon is the context object, so the connection ends with it. Panning and zooming both
  // change the transform, and the refresh is skipped while there is no zoom slider to update.
  connect(canvas_, &MindMapCanvas::transformChanged, ribbon_, [this] {
    if (ribbon_ && ribbon_->zoomSlider()) ribbon_->refresh();
  });
}

// Captions that depend on state; ids not handled here go on to the learning commands.
// showCanvasColorMenu() finds its button by the two canvas_color texts, so a change of wording
// must be made there as well.
QString RavelMindMapEditor::chromeCaption(const QString& id) {
  if (id == QLatin1String("cycle_canvas_grid")) return gridCaption(document().canvasGridStyle);
  if (id == QLatin1String("canvas_color"))
    return document().canvasCustomBgColor ? QStringLiteral("自选背景") : QStringLiteral("画布纯色");
  if (id == QLatin1String("toggle_property_pane"))
    return isPropertyPaneShown() ? QStringLiteral("隐藏属性") : QStringLiteral("显示属性");
  return learning_->caption(id);
}

void RavelMindMapEditor::setZenMode(bool on) {
  if (zenMode_ == on) return;
  // Set before the updates below, so that whatever they ask, such as the checked state of
  // toggle_zen_mode, already sees the new mode.
  zenMode_ = on;
  if (bar_) bar_->setVisible(!on);
  updateTitleRows();
  study_->updateCapsule();
  updateStyleChrome();
  overlays_->update();
  commandsChanged();
}

void RavelMindMapEditor::buildRibbonCommands() {
  auto open = [this] { return canvas_ && !awaitingPassword_; };
  auto writable = [this] { return canvas_ && !awaitingPassword_ && !readOnly_; };
  // Stricter than the menu commands' condition of the same name: these are also disabled while
  // commandTyping() holds.
  auto onTopic = [this, writable] { return writable() && !commandTarget().isEmpty() && !commandTyping(); };
  auto add = [this](const QString& id, const QString& label, std::function<bool()> enabled, std::function<void()> run,
                    std::function<bool()> checked = {}) {
    addPageCommand(id, label, std::move(enabled), std::move(run), std::move(checked));
  };
  auto s = [](const char* text) { return QString::fromUtf8(text); };

  // --- home and insert
  add(s("add_floating_topic"), s("浮动主题"), writable, [this] {
    // Under the middle of the window.
    const QWidget* w = window();
    edits_->addFloatingTopic(canvas_->sceneAt(QPointF(w->width() / 2.0, w->height() / 2.0)));
  });
  // Stays enabled while a line is being drawn, even without a target topic, because the same
  // command is what switches the mode off again.
  add(s("relation_line"), s("关系线"), [this, onTopic] { return onTopic() || canvas_->relationDrawingMode(); },
      [this] { canvas_->setRelationDrawingMode(!canvas_->relationDrawingMode()); },
      [this] { return canvas_ && canvas_->relationDrawingMode(); });
  add(s("edit_tags"), s("添加标签"), onTopic, [this] { editTags(commandTarget()); });
  add(s("insert_image"), s("图片"), onTopic, [this] { panels_->addImage(commandTarget()); });
  add(s("insert_equation"), s("公式"), onTopic, [this] { panels_->insertEquation(commandTarget()); });
  add(s("edit_hyperlink"), s("超链接"), onTopic, [this] { panels_->editHyperlink(commandTarget()); });
  add(s("add_voice_memo"), s("语音备注"), onTopic, [this] { panels_->addVoiceMemo(commandTarget()); });
  add(s("add_attachment"), s("附件"), onTopic, [this] { panels_->addAttachment(commandTarget()); });
  add(s("document_password"), s("加密"), writable, [this] { scope_.spawn(sessionSide_->encrypt()); });

  // --- study tools: questions and cards from the whole map (问 AI, 助记口诀 and AI 改写 are
  // the topic menu's commands)
  study_->buildCommands();
  learning_->build();

  // --- drawing
  const std::pair<const char*, DrawingTool> tools[] = {{"ink_pen", DrawingTool::pen},
                                                       {"ink_marker", DrawingTool::marker},
                                                       {"ink_highlighter", DrawingTool::highlighter},
                                                       {"ink_eraser", DrawingTool::eraser},
                                                       {"ink_lasso", DrawingTool::lasso}};
  for (const auto& [id, tool] : tools) {
    // Each command keeps its own copy of the tool, since it runs long after this loop and its
    // table are gone.
    const DrawingTool t = tool;
    add(QString::fromLatin1(id), QString::fromLatin1(drawingToolName(t)), writable,
        [this, t] { canvas_->ink().selectTool(canvas_->ink().tool() == t ? DrawingTool::none : t); },
        [this, t] { return canvas_ && canvas_->ink().tool() == t; });
  }
  const std::pair<const char*, Argb> inks[] = {{"ink_color_black", 0xFF000000},
                                               {"ink_color_blue", 0xFF2563EB},
                                               {"ink_color_green", 0xFF16A34A},
                                               {"ink_color_red", 0xFFDC2626}};
  // Here the id also serves as the command's label. The checked state compares with the pen
  // colour, so a colour outside these four marks none of them.
  for (const auto& [id, color] : inks) {
    const Argb c = color;
    add(QString::fromLatin1(id), QString::fromLatin1(id), writable, [this, c] { canvas_->ink().updateColor(c); },
        [this, c] { return canvas_ && canvas_->ink().penColor() == c; });
  }
  add(s("ink_undo_stroke"), s("撤销笔迹"), writable, [this] { canvas_->undoLastStroke(); });
  add(s("ink_clear"), s("清空笔迹"), writable, [this] { canvas_->clearAllStrokes(); });

  // --- style
  style_->buildCommands();

  // --- view
  add(s("scroll_to_top"), s("回到顶部"), open, [this] { canvas_->scrollToTopOrRoot(); });
  add(s("zoom_100"), s("100%"), open, [this] { canvas_->zoomReset(); });
  // Six commands share one function and differ by level: 0 collapses everything, and 99 stands for
  // expanding all, so a map nested deeper than that would need a larger number.
  const std::pair<const char*, int> levels[] = {
      {"expand_all", 99}, {"collapse_all", 0}, {"expand_level_1", 1}, {"expand_level_2", 2}, {"expand_level_3", 3},
      {"expand_level_4", 4}};
  for (const auto& [id, level] : levels) {
    const int l = level;
    // Expansion is kept in the document: a read-only page keeps it as stored.
    add(QString::fromLatin1(id), expandToLevelMessage(l), writable, [this, l] {
      // The view is told of a change when expandToLevel() reports one, but the toast is shown
      // either way, so choosing the level already in force still gets an answer.
      if (expandToLevel(document(), l)) outline_->viewChanged();
      toast(expandToLevelMessage(l));
    });
  }
  add(s("toggle_zen_mode"), s("全屏模式"), open, [this] { setZenMode(!zenMode_); }, [this] { return zenMode_; });
  add(s("cycle_canvas_grid"), s("切换画布网格"), writable, [this] {
    const int now = document().canvasGridStyle;
    // Steps through 0, 1, 2, 3 and back to 0: from 2 it goes to 3, from 3 to (3 + 1) % 4 = 0. A
    // negative stored value counts as 3 and so also goes to 0.
    style_->setCanvasGridStyle(((now < 0 ? 3 : now) + 1) % 4);
    commandsChanged();
  });
  add(s("canvas_color"), s("画布纯色"), writable, [this] { showCanvasColorMenu(); });
  // The colour menu's tiles: the colour is the entry's argument, none the theme's.
  add(s("set_canvas_color"), s("画布颜色"), writable, [this] {
    // An invalid QVariant is the sign for following the theme. It can't be confused with a colour,
    // as black and fully transparent are valid values.
    const QVariant color = menuArgument_;
    style_->setCanvasColor(color.isValid() ? std::optional<Argb>(color.value<Argb>()) : std::nullopt);
    commandsChanged();
  });

  // Comes last, when the commands above are registered, because the ribbon's buttons run them
  // through this registry.
  if (ribbon_) ribbon_->setCommands(&commands_->registry(), commands_->id());
}

void RavelMindMapEditor::showCanvasColorMenu() {
  if (readOnly_ || !ribbon_) return;
  const QColor theme = QColor::fromRgba(document().customThemeColor.value_or(params_.themeColor.rgba()));
  QList<kit::ContextMenuItem> items;
  for (const CanvasTile& tile : kCanvasTiles) {
    // The tile's colour travels as the argument of set_canvas_color, and the theme tile sends an
    // invalid QVariant.
    kit::ContextMenuItem item = menuCommand(QStringLiteral("set_canvas_color"), {}, QString::fromUtf8(tile.label), true,
                                            tile.color ? QVariant::fromValue<Argb>(*tile.color) : QVariant());
    // Compares two optionals: without a custom background both are empty and the theme tile is
    // marked. A custom colour that is not among the tiles marks none.
    item.icon = swatchIcon(tile.color, document().canvasCustomBgColor == tile.color, theme);
    items << item;
  }
  // The button is looked up by its caption, which chromeCaption() changes once a custom background
  // is set, so both texts are tried. If neither is found, the menu opens at the middle of the
  // page, 200 pixels down.
  kit::RibbonToolbarButton* anchor = ribbon_->button(QStringLiteral("画布纯色"));
  if (!anchor) anchor = ribbon_->button(QStringLiteral("自选背景"));
  const QPoint at = anchor ? anchor->mapToGlobal(QPoint(0, anchor->height() + 4)) : mapToGlobal(QPoint(width() / 2, 200));
  menu_ = kit::showContextMenu(this, items, at);
}

}  // namespace hz::mindmap
