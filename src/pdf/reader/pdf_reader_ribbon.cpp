/*
 * Fills the reader's tool ribbon: four tabs of buttons, rebuilt from the current tool settings and
 * document state. Button taps go through command ids in the shared command scope, so a tap takes
 * the same path as any other caller of that command. A command changes the tools or the document,
 * their signals call rebuild, and the row is then built afresh from the new values, so no button
 * has to be updated in place. The scope, document, tools and page are shared with the reader page,
 * while the ribbon itself keeps the chosen tab, the open menu and the last key texts. Menus and
 * dialogs can outlive the ribbon or the tools, which is why their callbacks hold guarded pointers.
 */
#include "pdf/reader/pdf_reader_ribbon.h"

#include "engine/command_registry.h"
#include "ink/core/drawing_stroke.h"
#include "scene/ui/canvas_icons.h"
#include "ink/ui/ink_icons.h"
#include "ink/ui/ink_menus.h"
#include "kit/ui/app_toast.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/widget_style.h"
#include "kit/ui/color_dropdown.h"
#include "kit/ui/ribbon_toolbar_button.h"
#include "pdf/core/pdf_reader_document.h"
#include "pdf/reader/pdf_reader_tools.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace hz::pdf {

using kit::RibbonButtonSpec;
using kit::RibbonToolbarButton;

namespace {

// The position is the tab's index, and the same order is relied on in buildTab, in selectTab's
// tool table and in the loop in addCommands. Moving or adding a label means changing all of them.
const char* kTabLabels[4] = {"批注研读", "手绘画笔", "遮挡学习", "视图与缩放"};

}  // namespace

// Registers the commands first, then ties rebuild to the three signals that can change what the
// buttons show: tool settings, annotations, and document state such as whether undo is possible.
PdfReaderRibbon::PdfReaderRibbon(PdfReaderDocument& doc, PdfReaderTools& tools, engine::CommandScope& commands,
                                 QWidget* page)
    : PdfRibbonFrame(page), doc_(doc), tools_(tools), commands_(commands) {
  addCommands();
  connect(&tools_, &PdfReaderTools::settingsChanged, this, &PdfReaderRibbon::rebuild);
  connect(&doc_, &PdfReaderDocument::annotationsChanged, this, &PdfReaderRibbon::rebuild);
  connect(&doc_, &PdfReaderDocument::stateChanged, this, &PdfReaderRibbon::rebuild);
  // The user's own keys: the tooltips name them once they change.
  keysShown_ = keysShown();
  // The binding's callback compares key texts before rebuilding, so a change to a key that no
  // tooltip here shows leaves the row alone. keysShown_ is filled before the binding is made,
  // which gives the first callback something real to compare with.
  keyBinding_.bind(&commands_.registry(), commands_.id(), [this] {
    if (QString now = keysShown(); now != keysShown_) {
      keysShown_ = std::move(now);
      rebuild();
    }
  });
  followTheme();
}

// Makes one string out of the keys that the tooltips mention, used purely to detect a change. A
// command whose key is newly shown in a tooltip has to be listed here too, or its tooltip keeps
// the old key until something else causes a rebuild. The separator keeps positions apart: a key X
// moved from undo to zoom_in turns "X||..." into "|X|...", which compares as different.
QString PdfReaderRibbon::keysShown() const {
  QStringList keys;
  for (const char* id : {"undo", "zoom_in", "zoom_out", "zoom_reset", "pdf_reader.tool_pan", "pdf_reader.tool_mask",
                         "pdf_reader.tool_eraser"})
    keys << commands_.shortcutText(QString::fromLatin1(id));
  return keys.join(QLatin1Char('|'));
}

QStringList PdfReaderRibbon::tabLabels() const {
  QStringList labels;
  for (const char* l : kTabLabels) labels << QString::fromUtf8(l);
  return labels;
}

// Puts the undo key into the form's %1, or gives an empty string when undo has no key. Callers can
// therefore append the result without a check, and the whole remark disappears instead of showing
// empty brackets.
QString PdfReaderRibbon::undoNote(const QString& form) const {
  const QString key = commands_.shortcutText(QStringLiteral("undo"));
  return key.isEmpty() ? QString() : form.arg(key);
}

// Unlike undoNote, falls back to a complete sentence of its own, because the caller uses the
// result as the entire tooltip and not as an addition to one.
QString PdfReaderRibbon::keyed(const QString& form, const QString& bare, const QString& id) const {
  const QString key = commands_.shortcutText(id);
  return key.isEmpty() ? bare : form.arg(key);
}

// Goes through the command instead of calling selectTab directly; the command registered for this
// index in addCommands is what reaches selectTab.
void PdfReaderRibbon::tabClicked(int index) { commands_.run(commandTab(index)); }

// Tab 0 is handled by the default branch, so an index outside 1 to 3 shows the annotation tab and
// never an empty row.
void PdfReaderRibbon::buildTab(int tab, QHBoxLayout* row) {
  switch (tab) {
    case 1: buildDrawingTab(row); break;
    case 2: buildMaskTab(row); break;
    case 3: buildViewTab(row); break;
    default: buildAnnotationTab(row); break;
  }
}

void PdfReaderRibbon::addCommands() {
  // The commands below leave `enabled` empty. Buttons that must do nothing, such as clearing when
  // there is nothing to clear, are instead built without a tap action.
  auto add = [this](QString id, QString label, std::function<void()> run, std::function<bool()> enabled = {}) {
    engine::Command c;
    c.id = std::move(id);
    c.label = std::move(label);
    c.run = std::move(run);
    c.enabled = std::move(enabled);
    commands_.add(std::move(c));
  };
  for (int i = 0; i < 4; ++i)
    add(commandTab(i), QString::fromUtf8(kTabLabels[i]), [this, i] { selectTab(i); });
  // The first press selects the pen; a press while the pen is already active opens its width menu.
  // The highlighter command below works the same way. The test runs at press time, so it sees the
  // tool as it is then.
  add(commandPenButton(), QStringLiteral("钢笔画笔"), [this] {
    if (tools_.settings().tool == PdfTool::pen) showWidthMenu(ink::DrawingTool::pen);
    else tools_.setTool(PdfTool::pen);
  });
  add(commandHighlighterButton(), QStringLiteral("荧光笔"), [this] {
    if (tools_.settings().tool == PdfTool::highlighter) showWidthMenu(ink::DrawingTool::highlighter);
    else tools_.setTool(PdfTool::highlighter);
  });
  add(commandPenWidth(), QStringLiteral("画笔粗细"), [this] { showWidthMenu(ink::DrawingTool::pen); });
  add(commandHighlighterWidth(), QStringLiteral("荧光笔粗细"), [this] { showWidthMenu(ink::DrawingTool::highlighter); });
  // Passes no tool, so the menu follows whichever tool is active when the command runs, whereas
  // the two commands above name theirs.
  add(commandWidth(), QStringLiteral("粗细"), [this] { showWidthMenu(std::nullopt); });
  add(commandEraserSettings(), QStringLiteral("橡皮擦设置"), [this] { showEraserMenu(); });
  add(commandMaskButton(), QStringLiteral("矩形遮挡"), [this] {
    tools_.setTool(PdfTool::mask);
    kit::AppToast::showInfo(page_, QStringLiteral("在考点上按下并拖拽，松开即形成遮挡"));
  });
  // Five is the number of commands made for each palette, so both kInkPresets and kMaskPresets
  // need at least five entries. The index is captured by value, since the loop variable is gone by
  // the time a command runs.
  for (int i = 0; i < 5; ++i) {
    add(commandInkPreset(i), QString::fromUtf8(kInkPresets[i].tooltip), [this, i] { tools_.setColor(kInkPresets[i].color); });
    add(commandMaskPreset(i), QString::fromUtf8(kMaskPresets[i].tooltip),
        [this, i] { tools_.setMaskColor(kMaskPresets[i].color); });
  }
  add(commandInkColor(), QStringLiteral("墨迹颜色"), [this] { openPalette(false); });
  add(commandMaskColor(), QStringLiteral("自定义填充"), [this] { openPalette(true); });
  add(commandNoteHint(), QStringLiteral("双击批注"),
      [this] { kit::AppToast::showInfo(page_, QStringLiteral("在任意考点位置双击，即可直接打字批注")); });
  add(commandClearAnnotations(), QStringLiteral("清空批注"), [this] { clearAnnotations(); });
}

// Each tab brings its own tool: pan, pen, mask and pan again. tab_ is set before setTool because
// the settings signal leads to rebuild, which must already see the new tab.
void PdfReaderRibbon::selectTab(int index) {
  tab_ = index;
  static const PdfTool tools[4] = {PdfTool::pan, PdfTool::pen, PdfTool::mask, PdfTool::pan};
  // Read before setTool, which would otherwise make the comparison true every time. Going from tab
  // 0 to tab 3 keeps the pan tool, so no settings change can be counted on to redraw the row and
  // rebuild is called directly; going from tab 0 to tab 1 changes pan to pen and the signal does
  // it.
  const bool same = tools_.settings().tool == tools[std::clamp(index, 0, 3)];
  tools_.setTool(tools[std::clamp(index, 0, 3)]);
  if (same) rebuild();
}

// With a tool given, the menu is for that tool; without one it follows the active tool, and
// anything other than the highlighter counts as the pen. With the eraser active, for instance, it
// offers pen widths.
void PdfReaderRibbon::showWidthMenu(std::optional<ink::DrawingTool> forceTool) {
  const bool highlighter = forceTool ? *forceTool == ink::DrawingTool::highlighter : tools_.settings().tool == PdfTool::highlighter;
  const PdfToolSettings& s = tools_.settings();
  const kit::KitStyle style = kit::styleFor(this);
  // The label decides which button the menu hangs under. A forced tool uses the label of its own
  // button; otherwise it is the opening words of the width button's label, which in full also
  // carries the current width. Renaming a button in buildDrawingTab means changing the text here
  // as well.
  const QString anchorLabel = forceTool ? (highlighter ? QStringLiteral("荧光笔") : QStringLiteral("钢笔画笔"))
                                        : (highlighter ? QStringLiteral("荧光笔粗细") : QStringLiteral("画笔粗细"));
  menu_ = ink::showStrokeWidthDropdown(
      anchorBelow(anchorLabel), page_, QColor::fromRgba(s.color), highlighter ? ink::DrawingTool::highlighter : ink::DrawingTool::pen,
      highlighter,
      [tools = QPointer<PdfReaderTools>(&tools_), highlighter](double mm) {
        // The menu may still be open when the tools are destroyed, in which case the choice is
        // dropped.
        if (!tools) return;
        // Choosing a width also selects the tool it belongs to, so a width picked while panning
        // leaves the user ready to draw. The choice of tool was fixed when the menu opened and
        // does not follow later changes.
        if (highlighter) {
          tools->setHighlighterWidthMm(mm);
          tools->setTool(PdfTool::highlighter);
        } else {
          tools->setPenWidthMm(mm);
          tools->setTool(PdfTool::pen);
        }
      },
      highlighter ? s.highlighterWidthMm : s.penWidthMm, style.colors.dark, style.colors.primary);
}

// Both callbacks store one setting and then switch to the eraser, so changing its size or type is
// enough to start erasing. They share a guarded pointer to the tools, since the menu can outlast
// them.
void PdfReaderRibbon::showEraserMenu() {
  const kit::KitStyle style = kit::styleFor(this);
  QPointer<PdfReaderTools> tools(&tools_);
  menu_ = ink::showEraserSettingsDropdown(
      anchorBelow(QString()), page_, tools_.settings().eraserSize, tools_.settings().eraserType,
      [tools](ink::EraserSize size) {
        if (!tools) return;
        tools->setEraserSize(size);
        tools->setTool(PdfTool::eraser);
      },
      [tools](ink::EraserType type) {
        if (!tools) return;
        tools->setEraserType(type);
        tools->setTool(PdfTool::eraser);
      },
      style.colors.dark, style.colors.primary);
}

// One routine serves both palettes: `mask` decides which colour is shown as current and which one
// is written back. Neither branch changes the active tool.
void PdfReaderRibbon::openPalette(bool mask) {
  kit::ColorDropdownRequest r;
  r.current = mask ? tools_.settings().maskColor : tools_.settings().color;
  QPointer<PdfReaderTools> tools(&tools_);
  r.onColor = [tools, mask](std::optional<Argb> c) {
    if (!tools || !c) return;  // closed without a colour: nothing changes
    if (mask) tools->setMaskColor(*c);
    else tools->setColor(*c);
  };
  // The ink colour button has a different label on tab 0 than on the drawing tab, although both
  // run the same command, so the current tab decides which text to look for.
  const QString label = mask ? QStringLiteral("自定义填充") : (tab_ == 0 ? QStringLiteral("文字颜色") : QStringLiteral("墨迹颜色"));
  // The window's top left corner is the fallback for when the button is not in the row, as when
  // the command runs while another tab is showing. Otherwise the anchor is the middle of the
  // button's lower edge plus 4 pixels: a button 80 wide and 30 high gives the local point (40,
  // 34).
  QPoint anchor = window()->mapToGlobal(QPoint(0, 0));
  if (kit::RibbonToolbarButton* b = button(label)) anchor = b->mapToGlobal(QPoint(b->width() / 2, b->height() + 4));
  menu_ = kit::showColorDropdown(anchor, page_, std::move(r));
}

// Asks first, then removes notes and images only; strokes and masks stay. The ribbon is held
// through a guarded pointer because the dialog belongs to the page and may still be open after the
// ribbon is gone.
void PdfReaderRibbon::clearAnnotations() {
  QPointer<PdfReaderRibbon> self(this);
  kit::openAppGlassDialog(page_, [self](kit::GlassDialogRoute& route) -> QWidget* {
    auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [&route] { route.close(); });
    auto* confirm = new kit::AppGlassDialogAction(
        QStringLiteral("确认清空"),
        [&route, self] {
          // The snapshot has to come before the two clears, as it holds the state that undo
          // returns to. Taken afterwards, it would record the already emptied document.
          if (self) {
            self->doc_.recordSnapshot();
            self->doc_.edit().notes.clear();
            self->doc_.edit().images.clear();
          }
          route.close();
          // Tested a second time because the ribbon may disappear while the dialog closes. The
          // commit and the message come after the close, so the edits are already in the document
          // by then but are announced only here.
          if (self) {
            self->doc_.commit();
            kit::AppToast::showSuccess(self->page_, QStringLiteral("已清空批注与图片") + self->undoNote(QStringLiteral(" (可按 %1 撤销)")));
          }
        },
        false, true);
    // The sentence about undo is added only when undo has a key. It is worked out as the dialog is
    // built, while the message after clearing looks the key up again.
    auto* dialog = new kit::AppGlassAlertDialog(QStringLiteral("清空批注与图片"),
                                                QStringLiteral("是否清除所有文字便签与插入图片？") + (self ? self->undoNote(QStringLiteral("此操作可通过 %1 撤销。")) : QString()),
                                                {cancel, confirm});
    dialog->setObjectName(QStringLiteral("pdfClearDialog"));
    return dialog;
  });
}

// Builds the row for tab 0. The picture button runs the same command as the one on the drawing
// tab.
void PdfReaderRibbon::buildAnnotationTab(QHBoxLayout* row) {
  QWidget* parent = row->parentWidget();
  // Turns a command id into a tap action. The id is copied into the action, because the button is
  // tapped long after this function has returned.
  auto run = [this](QString id) { return [this, id] { commands_.run(id); }; };
  // The sixth value is the selected state, which other buttons derive from the active tool. Here
  // it is fixed to true, so the hint looks the same whichever tool is in use.
  kit::RibbonButtonSpec hint{canvasGlyph(scene::CanvasIcon::touch), {}, QStringLiteral("双击批注"), run(commandNoteHint()), {}, true,
                        false, false, QStringLiteral("在页面任意位置双击，即可直接打字添加批注")};
  addRibbonButton(row, parent, hint);
  row->addWidget(ribbonDivider(parent));
  addRibbonButton(row, parent, {canvasGlyph(scene::CanvasIcon::photoSize), {}, QStringLiteral("插入图片"),
                          run(QStringLiteral("pdf_reader.insert_image")), {}, false, false, false,
                          QStringLiteral("插入考点图片、解剖图谱或重点图表 (支持拖拽移动与缩放)")});
  row->addWidget(ribbonDivider(parent));
  // The row is handed commandInkPreset to name the command for each dot, and those commands take
  // their colour from kInkPresets. The order of kRibbonInkPresets therefore has to match that
  // table, or a dot would set a colour other than its own.
  row->addWidget(ribbonDotRow(kRibbonInkPresets, tools_.settings().color, false, commands_, &PdfReaderRibbon::commandInkPreset, parent));
  row->addSpacing(4);
  // The tap and the menu part both open the palette, as this button has no direct action of its
  // own. The same goes for the colour and width buttons on the other tabs.
  addRibbonButton(row, parent, {{}, ribbonColorIndicator(tools_.settings().color, parent), QStringLiteral("文字颜色"),
                          run(commandInkColor()), run(commandInkColor()), false, true, true,
                          QStringLiteral("思维导图同款调色板（支持所有颜色与自定义取色）")});
  row->addWidget(ribbonDivider(parent));
  addRibbonButton(row, parent, {canvasGlyph(scene::CanvasIcon::sweep), {}, QStringLiteral("清空批注"), run(commandClearAnnotations()),
                          {}, false, false, false, QStringLiteral("清空当前文档的所有便签与图片") + undoNote(QStringLiteral("（可按 %1 撤销）"))});
  row->addWidget(ribbonDivider(parent));
}

// Builds the row for tab 1 from the settings as they are now. Labels, previews and selected states
// are plain copies, so they stay right only because a settings change rebuilds the row.
void PdfReaderRibbon::buildDrawingTab(QHBoxLayout* row) {
  QWidget* parent = row->parentWidget();
  const PdfToolSettings& s = tools_.settings();
  auto run = [this](QString id) { return [this, id] { commands_.run(id); }; };
  addRibbonButton(row, parent, {inkGlyph(ink::InkIcon::pen), {}, QStringLiteral("钢笔画笔"), run(commandPenButton()),
                          run(commandPenWidth()), s.tool == PdfTool::pen, true, true,
                          QStringLiteral("清晰墨水画笔 (") + widthFixedForm(s.penWidthMm) + QStringLiteral("mm)")});
  addRibbonButton(row, parent, {inkGlyph(ink::InkIcon::highlighter), {}, QStringLiteral("荧光笔"), run(commandHighlighterButton()),
                          run(commandHighlighterWidth()), s.tool == PdfTool::highlighter, true, true,
                          QStringLiteral("半透明宽平头荧光笔 (") + widthFixedForm(s.highlighterWidthMm) + QStringLiteral("mm)")});
  // The pixel type cuts strokes locally and has a dot size, which the label shows; the other type
  // removes whole strokes, so no size appears. The icon changes along with it.
  const bool cutting = s.eraserType == ink::EraserType::pixel;
  kit::RibbonToolbarButton* eraser = addRibbonButton(row, parent, {canvasGlyph(cutting ? scene::CanvasIcon::cleaning : scene::CanvasIcon::magicWand), {},
                          cutting ? QStringLiteral("圆点橡皮 (%1px)").arg(ink::eraserDotSize(s.eraserSize)) : QStringLiteral("笔划橡皮"),
                          run(QStringLiteral("pdf_reader.tool_eraser")), run(commandEraserSettings()), s.tool == PdfTool::eraser,
                          true, true, keyed(QStringLiteral("橡皮擦功能 (快捷键 %1，支持笔划整笔擦除与三种圆点尺寸局部切断)"), QStringLiteral("橡皮擦功能 (支持笔划整笔擦除与三种圆点尺寸局部切断)"), QStringLiteral("pdf_reader.tool_eraser"))});
  // The eraser's label changes with its type and size. Reserving room for all the labels it can
  // take keeps the buttons after it from shifting.
  reserveRibbonWidth(eraser, ribbonEraserLabels());
  addRibbonButton(row, parent, {handGlyph(), {}, QStringLiteral("退出画笔"), run(QStringLiteral("pdf_reader.tool_pan")), {},
                          s.tool == PdfTool::pan, false, false, keyed(QStringLiteral("退出手绘，返回普通平移与连续滚动 (快捷键 %1)"), QStringLiteral("退出手绘，返回普通平移与连续滚动"), QStringLiteral("pdf_reader.tool_pan"))});
  row->addWidget(ribbonDivider(parent));
  // As in showWidthMenu, anything but the highlighter is treated as the pen, so the preview and
  // the menu it opens agree on the width shown.
  const bool highlighter = s.tool == PdfTool::highlighter;
  const double mm = highlighter ? s.highlighterWidthMm : s.penWidthMm;
  const Argb color = s.color;
  // Widths are stored in millimetres while the preview draws in pixels, hence the conversion.
  QWidget* wave = ribbonWavePreview(mm * PdfReaderTools::kPixelsPerMm, color, highlighter, parent);
  kit::RibbonToolbarButton* width = addRibbonButton(row, parent, {{}, wave,
                          (highlighter ? QStringLiteral("荧光笔粗细 (") : QStringLiteral("画笔粗细 (")) + widthShortForm(mm) +
                              QStringLiteral(" 毫米)"),
                          run(commandWidth()), run(commandWidth()), false, true, false,
                          QStringLiteral("选择") + (highlighter ? QStringLiteral("荧光笔") : QStringLiteral("画笔")) + QStringLiteral("粗细")});
  // The current widths of both tools are added to the general list, so the button keeps its size
  // when the user switches between pen and highlighter, even if one of the widths is not in that
  // list.
  QStringList widths = ribbonWidthLabels(mm);
  widths << QStringLiteral("画笔粗细 (") + widthShortForm(s.penWidthMm) + QStringLiteral(" 毫米)")
         << QStringLiteral("荧光笔粗细 (") + widthShortForm(s.highlighterWidthMm) + QStringLiteral(" 毫米)");
  reserveRibbonWidth(width, widths);
  row->addWidget(ribbonDivider(parent));
  addRibbonButton(row, parent, {canvasGlyph(scene::CanvasIcon::photoSize), {}, QStringLiteral("插入图片"),
                          run(QStringLiteral("pdf_reader.insert_image")), {}, false, false, false,
                          QStringLiteral("插入考点图片/图表 (支持拖动、缩放)")});
  row->addWidget(ribbonDivider(parent));
  row->addWidget(ribbonDotRow(kRibbonInkPresets, s.color, false, commands_, &PdfReaderRibbon::commandInkPreset, parent));
  row->addSpacing(4);
  addRibbonButton(row, parent, {{}, ribbonColorIndicator(s.color, parent), QStringLiteral("墨迹颜色"), run(commandInkColor()),
                          run(commandInkColor()), false, true, true, QStringLiteral("思维导图同款调色板（支持全色板与自定义取色）")});
  row->addWidget(ribbonDivider(parent));
  kit::RibbonButtonSpec undo{canvasGlyph(scene::CanvasIcon::undo), {}, QStringLiteral("撤销笔画"), {}, {}, false, false, false,
                        QStringLiteral("撤销上一笔") + undoNote(QStringLiteral("（%1）"))};
  // The action is attached only when there is something to undo, and stateChanged rebuilds the row
  // once that changes. The clear button below does the same with the stroke list.
  if (doc_.canUndo()) undo.onTap = run(QStringLiteral("undo"));
  addRibbonButton(row, parent, undo);
  kit::RibbonButtonSpec clear{canvasGlyph(scene::CanvasIcon::sweep), {}, QStringLiteral("清空笔画"), {}, {}, false, false, false,
                         QStringLiteral("一键清空所有手绘与荧光笔迹") + undoNote(QStringLiteral("（可按 %1 撤销）"))};
  if (!doc_.annotations().strokes.empty()) clear.onTap = run(QStringLiteral("pdf_reader.clear_strokes"));
  addRibbonButton(row, parent, clear);
  row->addWidget(ribbonDivider(parent));
}

// Builds the row for tab 2. The mask colour used here is a setting separate from the ink colour,
// so changing one leaves the other as it was.
void PdfReaderRibbon::buildMaskTab(QHBoxLayout* row) {
  QWidget* parent = row->parentWidget();
  const PdfToolSettings& s = tools_.settings();
  auto run = [this](QString id) { return [this, id] { commands_.run(id); }; };
  addRibbonButton(row, parent, {cropGlyph(), {}, QStringLiteral("矩形遮挡"), run(commandMaskButton()), {}, s.tool == PdfTool::mask,
                          false, false, keyed(QStringLiteral("按下并拖拽，松开直接形成遮挡矩形（盖住考点背诵） (快捷键 %1)"), QStringLiteral("按下并拖拽，松开直接形成遮挡矩形（盖住考点背诵）"), QStringLiteral("pdf_reader.tool_mask"))});
  addRibbonButton(row, parent, {handGlyph(), {}, QStringLiteral("浏览平移"), run(QStringLiteral("pdf_reader.tool_pan")), {},
                          s.tool == PdfTool::pan, false, false, keyed(QStringLiteral("退出遮挡画框，浏览连续滚动长卷 (快捷键 %1)"), QStringLiteral("退出遮挡画框，浏览连续滚动长卷"), QStringLiteral("pdf_reader.tool_pan"))});
  row->addWidget(ribbonDivider(parent));
  row->addWidget(ribbonDotRow(kRibbonMaskPresets, s.maskColor, true, commands_, &PdfReaderRibbon::commandMaskPreset, parent));
  row->addSpacing(4);
  addRibbonButton(row, parent, {{}, ribbonColorIndicator(s.maskColor, parent), QStringLiteral("自定义填充"), run(commandMaskColor()),
                          run(commandMaskColor()), false, true, true, QStringLiteral("自定义遮挡矩形的填充颜色（支持全色板）")});
  row->addWidget(ribbonDivider(parent));
  const auto& masks = doc_.annotations().masks;
  // all_of is true for an empty list, so the emptiness test is needed to keep a document without
  // masks from being offered "cover all". With three masks of which two are revealed the result is
  // false, and the button offers to reveal the rest.
  const bool all = !masks.empty() && std::all_of(masks.begin(), masks.end(), [](const PdfMaskRect& m) { return m.isRevealed; });
  kit::RibbonButtonSpec toggle{all ? canvasGlyph(scene::CanvasIcon::eyeOff) : eyeGlyph(), {},
                          all ? QStringLiteral("全部遮挡") : QStringLiteral("揭开对答案"), {}, {}, false, false, false,
                          all ? QStringLiteral("重新遮挡所有考点进行自测") : QStringLiteral("一键半透明揭开所有遮挡核对答案")};
  kit::RibbonButtonSpec clear{canvasGlyph(scene::CanvasIcon::sweep), {}, QStringLiteral("清空遮挡"), {}, {}, false, false, false,
                         QStringLiteral("清空所有遮挡矩形") + undoNote(QStringLiteral("（可按 %1 撤销）"))};
  // Without masks both buttons still appear but have no action, which keeps the layout steady.
  if (!masks.empty()) {
    toggle.onTap = run(QStringLiteral("pdf_reader.toggle_masks"));
    clear.onTap = run(QStringLiteral("pdf_reader.clear_masks"));
  }
  addRibbonButton(row, parent, toggle);
  addRibbonButton(row, parent, clear);
  row->addWidget(ribbonDivider(parent));
}

// Builds the row for tab 3. Its actions are zoom commands, and its tooltips take their keys from
// the command scope.
void PdfReaderRibbon::buildViewTab(QHBoxLayout* row) {
  QWidget* parent = row->parentWidget();
  auto run = [this](QString id) { return [this, id] { commands_.run(id); }; };
  addRibbonButton(row, parent, {canvasGlyph(scene::CanvasIcon::minus), {}, QStringLiteral("缩小 20%"), run(QStringLiteral("zoom_out")),
                          {}, false, false, false, commands_.withShortcut(QStringLiteral("缩小长卷视野"), QStringLiteral("zoom_out"))});
  // The buttons are made anew on each build, but the zoom box is one lasting widget handed in
  // through setZoomBox and merely put back into the row.
  place(row, zoomBox_);
  addRibbonButton(row, parent, {canvasGlyph(scene::CanvasIcon::plus), {}, QStringLiteral("放大 20%"), run(QStringLiteral("zoom_in")),
                          {}, false, false, false, commands_.withShortcut(QStringLiteral("放大长卷视野"), QStringLiteral("zoom_in"))});
  addRibbonButton(row, parent, {canvasGlyph(scene::CanvasIcon::centerFocus), {}, QStringLiteral("适应屏幕"),
                          run(QStringLiteral("zoom_reset")), {}, false, false, false,
                          commands_.withShortcut(QStringLiteral("一键自适应铺满全屏"), QStringLiteral("zoom_reset"))});
  addRibbonButton(row, parent, {canvasGlyph(scene::CanvasIcon::restore), {}, QStringLiteral("重置尺寸"),
                          run(QStringLiteral("pdf_reader.zoom_actual")), {}, false, false, false,
                          QStringLiteral("恢复 100% 原始尺寸")});
}

// The box is stored and passed to keep before the rebuild, since that rebuild may already need to
// place it.
void PdfReaderRibbon::setZoomBox(QWidget* box) {
  zoomBox_ = box;
  keep(box);
  rebuild();
}

}  // namespace hz::pdf
