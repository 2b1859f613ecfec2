/*
 * Builds the editor's ribbon and keeps it in step with the canvas, the tools, the document and the
 * loading state. Button presses run commands by id through the frame's scope, and change signals
 * come back to refresh(), which rebuilds the tab only when a string of the displayed state
 * differs. Zooming and panning take a lighter path through syncView(), which updates two
 * long-lived slider boxes in place. Menus and dialogs call back later, so they hold a guarded
 * pointer to the ribbon and test it first.
 */
#include "pdf/page_editor/pdf_page_editor_ribbon.h"

#include "engine/command_registry.h"
#include "ink/ui/ink_menus.h"
#include "kit/ui/app_toast.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/widget_style.h"
#include "kit/ui/color_dropdown.h"
#include "kit/ui/ribbon_toolbar_button.h"
#include "pdf/core/pdf_page_editor_document.h"
#include "pdf/page_editor/pdf_page_editor_canvas.h"
#include "editing/ui/editor_page_frame.h"
#include "pdf/page_editor/pdf_page_editor_actions.h"
#include "pdf/page_editor/pdf_page_editor_commands.h"
#include "pdf/page_editor/pdf_page_editor_loading.h"
#include "pdf/page_editor/pdf_page_editor_tools.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace hz::pdf {

using kit::RibbonButtonSpec;

namespace {

// Indexed by tab number, for the tab captions and for the labels of the tab commands. The order
// must match the switch in buildTab() and the tool table in selectTab().
const char* kEditorTabLabels[4] = {"批注研读", "手绘画笔", "遮挡学习", "视图与缩放"};

// A small fixed-size icon that takes its colour from the style on each paint, so a repaint is
// enough to pick up a new theme. It lets mouse events through to the widget beneath.
class GlyphIcon : public QWidget {
 public:
  GlyphIcon(kit::Glyph glyph, QWidget* parent) : QWidget(parent), glyph_(std::move(glyph)) {
    setFixedSize(18, 18);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QColor c = kit::styleFor(this).colors.pageText;
    c.setAlphaF(0.7);
    glyph_(p, QRectF(rect()), c);
  }

 private:
  kit::Glyph glyph_;
};

QFont boldSmall(QFont f) {
  f.setPixelSize(12);
  f.setWeight(QFont::Bold);
  return f;
}

// The eraser's dot size as the shared menu names it.
ink::EraserSize eraserSizeOf(double radius) {
  // The canvas keeps the radius as a plain number while the menu knows three sizes, so it is
  // sorted into bands: 11.9 is small, 12 and 21.9 are medium, 22 is large.
  if (radius < 12) return ink::EraserSize::small;
  if (radius < 22) return ink::EraserSize::medium;
  return ink::EraserSize::large;
}

// Ctrl with the wheel zooms at the pointer: the canvas's own gesture, not a command's key.
QString zoomInTip(const engine::CommandScope& commands) {
  // An unbound command gives an empty text; the separator is then left out too, so the bracket
  // does not open with a stray comma.
  const QString key = commands.shortcutText(PdfPageEditorCommands::commandZoomIn());
  return QStringLiteral("放大大表视野 (") + (key.isEmpty() ? QString() : key + QStringLiteral("，")) +
         QStringLiteral("支持 Ctrl+滚轮精准锚点缩放)");
}

}  // namespace

// The base class is initialised before the members, so it takes the frame from context before
// context is moved into c_. From then on only c_ may be used.
PdfPageEditorRibbon::PdfPageEditorRibbon(Context context) : PdfRibbonFrame(&context.frame), c_(std::move(context)) {
  setObjectName(QStringLiteral("pdfEditorRibbon"));
  // The commands and both boxes come before the signal connections: a refresh may rebuild a tab,
  // and buildTab() uses zoomPercent_ without a null check.
  addRibbonCommands();
  zoomBox_ = buildZoomBox();
  keep(zoomBox_);
  sensitivityBox_ = buildSensitivityBox();
  keep(sensitivityBox_);
  connect(&c_.canvas, &PdfPageEditorCanvas::viewChanged, this, &PdfPageEditorRibbon::syncView);
  // Built again only when something it shows changed (not on every pan).
  connect(&c_.tools, &PdfPageEditorTools::changed, this, &PdfPageEditorRibbon::refresh);
  connect(&c_.tools, &PdfPageEditorTools::tabShown, this, &PdfPageEditorRibbon::showTab);
  connect(&c_.loading, &PdfPageEditorLoading::changed, this, &PdfPageEditorRibbon::refresh);
  connect(&c_.doc, &PdfPageEditorDocument::stateChanged, this, &PdfPageEditorRibbon::refresh);
  connect(&c_.doc, &PdfPageEditorDocument::annotationsChanged, this, &PdfPageEditorRibbon::refresh);
  followTheme();
  // Gives the zoom slider its range and both percent buttons their first text, which the builders
  // leave unset.
  syncView();
}

QStringList PdfPageEditorRibbon::tabLabels() const {
  QStringList labels;
  for (const char* l : kEditorTabLabels) labels << QString::fromUtf8(l);
  return labels;
}

// Goes through the command, so a click on a tab and a run of its command by id end in the same
// selectTab().
void PdfPageEditorRibbon::tabClicked(int index) { c_.frame.commands().run(commandTab(index)); }

// Only turns the page of the ribbon and leaves the armed tool alone, unlike selectTab(). An index
// out of range goes to the nearest tab: -1 to 0, 9 to 3.
void PdfPageEditorRibbon::showTab(int index) {
  tab_ = std::clamp(index, 0, 3);
  rebuild();
}

void PdfPageEditorRibbon::selectTab(int index) {
  // A tab chooses its tool; a note being typed stays open.
  static const int tools[4] = {0, 1, 4, 0};
  // The clamp keeps the table lookup below in bounds, and setting the tab first means a refresh
  // triggered by setTool() already sees the new one. The table holds EditorToolMode values as
  // integers, so reordering that enum would change which tool a tab arms. Tabs 0 and 3 share a
  // tool; moving between them need not change any, hence the explicit rebuild.
  tab_ = std::clamp(index, 0, 3);
  c_.tools.setTool(static_cast<EditorToolMode>(tools[tab_]), OpenNote::keep);
  rebuild();
}

// Registers the commands that belong to the ribbon's own buttons; the editor's general ones come
// from PdfPageEditorCommands. The callbacks look at the canvas when they run, not when they are
// registered, so they act on the tool and widths of that moment.
void PdfPageEditorRibbon::addRibbonCommands() {
  engine::CommandScope& commands = c_.frame.commands();
  PdfPageEditorCanvas& canvas = c_.canvas;
  // The enabled test stays empty for the commands added here. Buttons with nothing to act on are
  // instead built without a tap action.
  auto add = [&commands](QString id, QString label, std::function<void()> run, std::function<bool()> enabled = {}) {
    engine::Command c;
    c.id = std::move(id);
    c.label = std::move(label);
    c.run = std::move(run);
    c.enabled = std::move(enabled);
    commands.add(std::move(c));
  };
  // The index is captured by value because the loop variable is gone by the time a command runs.
  for (int i = 0; i < 4; ++i) add(commandTab(i), QString::fromUtf8(kEditorTabLabels[i]), [this, i] { selectTab(i); });
  add(commandNoteHint(), QStringLiteral("双击批注"),
      [this] { c_.frame.toast(QStringLiteral("在大表任意考点位置双击，即可直接打字批注"), kit::ToastKind::Normal); });
  // Makes the handler for the pen or the highlighter button. A press commits the open note, then
  // arms the tool, or opens its width menu if it is already armed: the first press on the pen
  // selects it, the second offers widths.
  auto inkButton = [this, &canvas](bool highlighter) {
    return [this, &canvas, highlighter] {
      canvas.commitActiveNote();
      const EditorToolMode tool = highlighter ? EditorToolMode::highlighter : EditorToolMode::pen;
      if (canvas.tool() == tool) showWidthMenu(highlighter);
      else c_.tools.setTool(tool);
    };
  };
  add(commandPenButton(), QStringLiteral("钢笔画笔"), inkButton(false));
  add(commandHighlighterButton(), QStringLiteral("荧光笔"), inkButton(true));
  add(commandPenWidth(), QStringLiteral("画笔粗细"), [this] { showWidthMenu(false); });
  add(commandHighlighterWidth(), QStringLiteral("荧光笔粗细"), [this] { showWidthMenu(true); });
  add(commandWidth(), QStringLiteral("粗细"), [this] { showWidthMenu(std::nullopt); });
  add(commandEraserButton(), QStringLiteral("橡皮擦"), [this] {
    // Arms the eraser and remembers the tool it replaces; pressed again it stays.
    c_.tools.armEraser();
  });
  add(commandEraserSettings(), QStringLiteral("橡皮擦设置"), [this] { showEraserMenu(); });
  // An open note is committed before the tool changes, whereas selecting a tab keeps the note
  // open.
  add(commandPanButton(), QStringLiteral("浏览平移"), [this, &canvas] {
    canvas.commitActiveNote();
    c_.tools.setTool(EditorToolMode::pan);
  });
  add(commandMaskButton(), QStringLiteral("矩形遮挡"), [this, &canvas] {
    canvas.commitActiveNote();
    c_.tools.setTool(EditorToolMode::mask);
    c_.frame.toast(QStringLiteral("在大表考点上按下并拖拽，松开即形成遮挡"), kit::ToastKind::Normal);
  });
  add(commandInkPalette(), QStringLiteral("墨迹颜色"), [this] { openPalette(false); });
  add(commandMaskPalette(), QStringLiteral("自定义填充"), [this] { openPalette(true); });
  add(commandAskClearPage(), QStringLiteral("清空本页"), [this] { askClearPage(); });
  add(commandZoomActual(), QStringLiteral("重置尺寸"), [&canvas] { canvas.zoomTo(1.0); });
  add(commandResetSensitivity(), QStringLiteral("滑动灵敏度"), [this, &canvas] {
    // Writing the field alone does not move the slider or its percent text, so syncView() follows.
    canvas.scrollSensitivity = 0.45;
    syncView();
    c_.frame.toast(QStringLiteral("滑动灵敏度已恢复为 45%"), kit::ToastKind::Normal);
  });
}

// The slider works in whole percent and the canvas in a factor, so 150 on the slider is a scale of
// 1.5. The slider gets no range here, because its upper end depends on the canvas; syncView() sets
// it.
QWidget* PdfPageEditorRibbon::buildZoomBox() {
  auto* box = ribbonSliderBox(this);
  box->setObjectName(QStringLiteral("pdfEditorZoomBox"));
  box->setFixedSize(160, 32);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(6, 0, 4, 0);
  row->setSpacing(2);
  zoomSlider_ = new QSlider(Qt::Horizontal, box);
  zoomSlider_->setObjectName(QStringLiteral("pdfEditorZoomSlider"));
  zoomSlider_->setFocusPolicy(Qt::NoFocus);  // the editor's keys stay the editor's
  connect(zoomSlider_, &QSlider::valueChanged, this, [this](int v) { c_.canvas.zoomTo(v / 100.0); });
  row->addWidget(zoomSlider_, 1);
  zoomPercent_ = new QPushButton(box);
  zoomPercent_->setObjectName(QStringLiteral("pdfEditorZoomLabel"));
  zoomPercent_->setFlat(true);
  zoomPercent_->setFocusPolicy(Qt::NoFocus);
  // The slider takes the remaining width of the box, so a fixed size here keeps it from changing
  // length as the text goes from 5% to 100%.
  zoomPercent_->setFixedSize(50, 24);
  zoomPercent_->setFont(boldSmall(zoomPercent_->font()));
  zoomPercent_->setToolTip(c_.frame.commands().withShortcut(QStringLiteral("一键自适应铺满全屏"), PdfPageEditorCommands::commandZoomReset()));
  connect(zoomPercent_, &QPushButton::clicked, this, [this] { c_.frame.commands().run(PdfPageEditorCommands::commandZoomReset()); });
  row->addWidget(zoomPercent_);
  return box;
}

// Built once, like the zoom box, and placed again by the tabs that show it. The slider writes the
// canvas's factor directly, and a click on the percent button runs the reset command.
QWidget* PdfPageEditorRibbon::buildSensitivityBox() {
  auto* box = new QWidget(this);
  box->setObjectName(QStringLiteral("pdfEditorSensitivityBox"));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  row->addWidget(new GlyphIcon(speedGlyph(), box));
  auto* label = new QLabel(QStringLiteral("滑动灵敏度"), box);
  QFont f = label->font();
  f.setPixelSize(12);
  label->setFont(f);
  row->addWidget(label);
  sensitivitySlider_ = new QSlider(Qt::Horizontal, box);
  sensitivitySlider_->setObjectName(QStringLiteral("pdfEditorSensitivitySlider"));
  sensitivitySlider_->setFocusPolicy(Qt::NoFocus);
  sensitivitySlider_->setFixedWidth(96);
  // Set before the connection below on purpose: raising the minimum to 10 moves a new slider from
  // 0 to 10, and a connected handler would write 0.10 over the canvas's sensitivity. The limits
  // match the clamp of 0.1 to 1.5 in syncView().
  sensitivitySlider_->setRange(10, 150);
  connect(sensitivitySlider_, &QSlider::valueChanged, this, [this](int v) {
    c_.canvas.scrollSensitivity = v / 100.0;
    // Brings the percent text along; the slider itself is set to the value it already has, with
    // its signals blocked.
    syncView();
  });
  row->addWidget(sensitivitySlider_);
  sensitivityPercent_ = new QPushButton(box);
  sensitivityPercent_->setObjectName(QStringLiteral("pdfEditorSensitivityLabel"));
  sensitivityPercent_->setFlat(true);
  sensitivityPercent_->setFocusPolicy(Qt::NoFocus);
  sensitivityPercent_->setFixedSize(50, 24);
  sensitivityPercent_->setFont(boldSmall(sensitivityPercent_->font()));
  sensitivityPercent_->setToolTip(QStringLiteral("触控板与触摸屏滑动灵敏度（点击重置为 45% 适中速度）"));
  connect(sensitivityPercent_, &QPushButton::clicked, this, [this] { c_.frame.commands().run(commandResetSensitivity()); });
  row->addWidget(sensitivityPercent_);
  return box;
}

// Copies zoom and sensitivity from the canvas to the sliders and percent buttons, never the other
// way. It runs on each view change, so it touches only these existing widgets and does not rebuild
// the tab.
void PdfPageEditorRibbon::syncView() {
  const PdfPageEditorCanvas& canvas = c_.canvas;
  // A scale of zero or less is shown as 100%.
  const double s = canvas.scale() > 0 ? canvas.scale() : 1.0;
  {
    // The view's own changes are not the user's moves of the slider.
    const QSignalBlocker quiet(zoomSlider_);
    // The range has to be set under the blocker as well: on the first call the minimum of 5 pushes
    // the slider up from 0, which would otherwise zoom the canvas to 5%. The upper end is read
    // anew each time, so a maximum scale of 4 gives 400.
    zoomSlider_->setRange(5, static_cast<int>(std::lround(canvas.maxScale() * 100)));
    // std::clamp needs its lower bound not to exceed the upper, so maxScale() must be at least
    // 0.05.
    zoomSlider_->setValue(static_cast<int>(std::lround(std::clamp(s, 0.05, canvas.maxScale()) * 100)));
  }
  // Shows the scale without the clamp. At 0.03 the slider rests at its end, 5, while the text says
  // 3%.
  zoomPercent_->setText(QStringLiteral("%1%").arg(std::lround(s * 100)));
  const double sens = canvas.scrollSensitivity;
  {
    const QSignalBlocker quiet(sensitivitySlider_);
    // Rounding matters for the way back from the slider: 29 is stored as 0.29, and 0.29 * 100 is
    // slightly below 29 in floating point, so truncation would pull the slider back to 28.
    sensitivitySlider_->setValue(static_cast<int>(std::lround(std::clamp(sens, 0.1, 1.5) * 100)));
  }
  sensitivityPercent_->setText(QStringLiteral("%1%").arg(std::lround(sens * 100)));
}

// Opens the width menu for the pen or the highlighter. A given value decides which; without one
// the armed tool does, and tools other than the highlighter count as the pen.
void PdfPageEditorRibbon::showWidthMenu(std::optional<bool> forceHighlighter) {
  PdfPageEditorCanvas& canvas = c_.canvas;
  const bool highlighter = forceHighlighter ? *forceHighlighter : canvas.tool() == EditorToolMode::highlighter;
  const kit::KitStyle style = kit::styleFor(this);
  // The anchor is named by the button's label, so a caption changed in buildDrawingTab() must
  // change here too. A forced choice opens below the tool's own button, an open one below the
  // width button, whose caption continues with the figure.
  const QString anchorLabel = forceHighlighter ? (highlighter ? QStringLiteral("荧光笔") : QStringLiteral("钢笔画笔"))
                                               : (highlighter ? QStringLiteral("荧光笔粗细") : QStringLiteral("画笔粗细"));
  QPointer<PdfPageEditorRibbon> page(this);
  menu_ = ink::showStrokeWidthDropdown(
      anchorBelow(anchorLabel), page_, QColor::fromRgba(canvas.inkColor),
      highlighter ? ink::DrawingTool::highlighter : ink::DrawingTool::pen, highlighter,
      [page, highlighter](double mm) {
        // The tool was fixed when the menu opened, so the width goes to that tool even if another
        // has been armed since.
        if (page) page->c_.tools.setStrokeWidthFor(highlighter, mm);
      },
      highlighter ? canvas.highlighterWidthMm : canvas.penWidthMm, style.colors.dark, style.colors.primary);
}

// Opens the size and type menu for the eraser, marking the canvas's present settings. A choice
// takes effect at once and also arms the eraser.
void PdfPageEditorRibbon::showEraserMenu() {
  PdfPageEditorCanvas& canvas = c_.canvas;
  const kit::KitStyle style = kit::styleFor(this);
  QPointer<PdfPageEditorRibbon> page(this);
  // The menu's choices arm the eraser without touching the tool it gives back.
  auto arm = [](PdfPageEditorRibbon* p) {
    // Size and type are written straight to the canvas, so when the eraser is already armed the
    // ribbon must be refreshed by hand to show them.
    if (p->c_.canvas.tool() != EditorToolMode::eraser) p->c_.tools.setTool(EditorToolMode::eraser);
    else p->refresh();
  };
  // The eraser button's caption depends on the mode, so the anchor text has to be chosen by the
  // same flag.
  menu_ = ink::showEraserSettingsDropdown(
      anchorBelow(canvas.eraserCuts ? QStringLiteral("圆点橡皮") : QStringLiteral("笔划橡皮")),
      page_, eraserSizeOf(canvas.eraserRadius), canvas.eraserCuts ? ink::EraserType::pixel : ink::EraserType::stroke,
      [page, arm](ink::EraserSize size) {
        if (!page) return;
        // Written before arm(), because the refresh it leads to compares and displays the new
        // value; the other way round the button would keep the old size.
        page->c_.canvas.eraserRadius = ink::eraserDotSize(size);
        arm(page);
      },
      [page, arm](ink::EraserType type) {
        if (!page) return;
        page->c_.canvas.eraserCuts = type == ink::EraserType::pixel;
        arm(page);
      },
      style.colors.dark, style.colors.primary);
}

// One palette serves ink and mask colour; the flag selects the starting colour, the setter and the
// anchor button. Choices go through the tools object, not straight to the canvas.
void PdfPageEditorRibbon::openPalette(bool mask) {
  PdfPageEditorCanvas& canvas = c_.canvas;
  kit::ColorDropdownRequest r;
  r.current = mask ? canvas.maskColor : canvas.inkColor;
  QPointer<PdfPageEditorRibbon> page(this);
  r.onColor = [page, mask](std::optional<Argb> c) {
    if (!page || !c) return;  // closed without a colour: nothing changes
    if (mask) page->c_.tools.setMaskColor(*c);
    else page->c_.tools.setInkColor(*c);
  };
  // The ink palette button has a different caption on the annotation tab than on the drawing tab,
  // so the anchor depends on the tab shown.
  const QString label = mask ? QStringLiteral("自定义填充") : (tab_ == 0 ? QStringLiteral("文字颜色") : QStringLiteral("墨迹颜色"));
  menu_ = kit::showColorDropdown(anchorBelow(label), page_, std::move(r));
}

// Asks before clearing and does nothing to the page itself: confirming runs the clear command,
// cancelling just closes the route.
void PdfPageEditorRibbon::askClearPage() {
  QPointer<PdfPageEditorRibbon> page(this);
  kit::openAppGlassDialog(page_, [page](kit::GlassDialogRoute& route) -> QWidget* {
    // The undo sentence is looked up when the dialog is built, and left out if the ribbon is gone
    // by then.
    const QString undo = page ? page->c_.actions.undoHint(QStringLiteral("此操作可通过 %1 撤销。")) : QString();
    auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [&route] { route.close(); });
    auto* confirm = new kit::AppGlassDialogAction(
        QStringLiteral("确认清空"),
        [&route, page] {
          // The dialog closes whether or not the ribbon still exists; only the command depends on
          // it.
          route.close();
          if (page) page->c_.frame.commands().run(PdfPageEditorCommands::commandClearPage());
        },
        false, true);
    auto* dialog = new kit::AppGlassAlertDialog(
        QStringLiteral("清空当前页批注与画笔"),
        QStringLiteral("是否清除当前页面上的所有手绘笔画、打字文本与插入图片？") + undo, {cancel, confirm});
    dialog->setObjectName(QStringLiteral("pdfEditorClearPageDialog"));
    return dialog;
  });
}

void PdfPageEditorRibbon::buildTab(int tab, QHBoxLayout* row) {
  // The zoom box stays across tabs; its tooltip names the key as bound now.
  zoomPercent_->setToolTip(c_.frame.commands().withShortcut(QStringLiteral("一键自适应铺满全屏"), PdfPageEditorCommands::commandZoomReset()));
  // Tab 0 and any number outside 1 to 3 get the annotation tab.
  switch (tab) {
    case 1: buildDrawingTab(row); break;
    case 2: buildMaskTab(row); break;
    case 3: buildViewTab(row); break;
    default: buildAnnotationTab(row); break;
  }
}

// Fills the tab for notes and pictures, the only one that holds both slider boxes. Colours and
// tooltips are read once, while building, so a later change appears only after a rebuild.
void PdfPageEditorRibbon::buildAnnotationTab(QHBoxLayout* row) {
  QWidget* parent = row->parentWidget();
  engine::CommandScope& commands = c_.frame.commands();
  const PdfPageEditorCanvas& canvas = c_.canvas;
  // Wraps a command id as a button action. The id is copied into the inner lambda, which outlives
  // this call, and is resolved when the button is pressed.
  auto run = [&commands](QString id) { return [&commands, id] { commands.run(id); }; };
  // The spec is filled by position: glyph, or a ready-made widget in its place, caption, tap
  // action, second action, three flags and the tooltip. The tool buttons on the other tabs set the
  // first flag from the armed tool.
  addRibbonButton(row, parent, {canvasGlyph(scene::CanvasIcon::touch), {}, QStringLiteral("双击批注"), run(commandNoteHint()), {}, true,
                                false, false, QStringLiteral("在页面任意位置双击，即可直接打字添加批注")});
  row->addWidget(ribbonDivider(parent));
  addRibbonButton(row, parent, {canvasGlyph(scene::CanvasIcon::photoSize), {}, QStringLiteral("插入图片"),
                                run(PdfPageEditorCommands::commandInsertImage()), {}, false, false, false,
                                QStringLiteral("插入考点图片、解剖图谱或重点图表 (支持拖拽移动与缩放)")});
  row->addWidget(ribbonDivider(parent));
  row->addWidget(ribbonDotRow(kRibbonInkPresets, canvas.inkColor, false, commands, &PdfPageEditorCommands::commandInkColor, parent));
  row->addSpacing(4);
  // Both actions open the palette, so it makes no difference which part of the button is pressed.
  addRibbonButton(row, parent, {{}, ribbonColorIndicator(canvas.inkColor, parent), QStringLiteral("文字颜色"),
                                run(commandInkPalette()), run(commandInkPalette()), false, true, true,
                                QStringLiteral("思维导图同款调色板（支持所有颜色与自定义取色）")});
  row->addWidget(ribbonDivider(parent));
  addRibbonButton(row, parent, {canvasGlyph(scene::CanvasIcon::sweep), {}, QStringLiteral("清空本页"), run(commandAskClearPage()), {},
                                false, false, false, QStringLiteral("清空当前大表的所有批注、图片与手绘") + c_.actions.undoHint(QStringLiteral("（可按 %1 撤销）"))});
  row->addWidget(ribbonDivider(parent));
  // Places the existing box instead of making a new one, so the slider pointers used by syncView()
  // stay valid across tabs.
  place(row, zoomBox_);
  row->addWidget(ribbonDivider(parent));
  place(row, sensitivityBox_);
}

// Fills the drawing tab from the canvas's tool, widths, colour and eraser mode, and from the
// document's undo and stroke state. Whatever is read here must also be part of the string in
// refresh(), or the tab would go on showing the old value.
void PdfPageEditorRibbon::buildDrawingTab(QHBoxLayout* row) {
  QWidget* parent = row->parentWidget();
  engine::CommandScope& commands = c_.frame.commands();
  const PdfPageEditorCanvas& canvas = c_.canvas;
  const PdfPageEditorDocument& doc = c_.doc;
  auto run = [&commands](QString id) { return [&commands, id] { commands.run(id); }; };
  const EditorToolMode tool = canvas.tool();
  // The tap arms the pen, or opens the widths if it is armed; the second action opens the pen's
  // widths directly, without arming it.
  addRibbonButton(row, parent, {inkGlyph(ink::InkIcon::pen), {}, QStringLiteral("钢笔画笔"), run(commandPenButton()),
                                run(commandPenWidth()), tool == EditorToolMode::pen, true, true,
                                QStringLiteral("清晰墨水画笔 (") + widthShortForm(canvas.penWidthMm) +
                                    QStringLiteral("mm，再次点击或下拉选择粗细)")});
  addRibbonButton(row, parent, {inkGlyph(ink::InkIcon::highlighter), {}, QStringLiteral("荧光笔"), run(commandHighlighterButton()),
                                run(commandHighlighterWidth()), tool == EditorToolMode::highlighter, true, true,
                                QStringLiteral("半透明宽平头荧光笔 (") + widthShortForm(canvas.highlighterWidthMm) +
                                    QStringLiteral("mm，再次点击或下拉选择粗细)")});
  const bool cutting = canvas.eraserCuts;
  // The caption shows the dot size of the band the radius falls in, not the radius: 15 is shown
  // with the size of the medium dot. The whole-stroke mode has no size to show.
  kit::RibbonToolbarButton* eraser = addRibbonButton(row, parent,
                  {canvasGlyph(cutting ? scene::CanvasIcon::cleaning : scene::CanvasIcon::magicWand), {},
                   cutting ? QStringLiteral("圆点橡皮 (%1px)").arg(ink::eraserDotSize(eraserSizeOf(canvas.eraserRadius)))
                           : QStringLiteral("笔划橡皮"),
                   run(commandEraserButton()), run(commandEraserSettings()), tool == EditorToolMode::eraser, true, true,
                   QStringLiteral("橡皮擦功能 (快捷键 E，支持笔划整笔擦除与三种圆点尺寸局部切断)")});
  // The caption changes with mode and size, so room is reserved for the list of captions and not
  // just for the present one.
  reserveRibbonWidth(eraser, ribbonEraserLabels());
  addRibbonButton(row, parent, {handGlyph(), {}, QStringLiteral("退出画笔"), run(commandPanButton()), {}, tool == EditorToolMode::pan,
                                false, false, QStringLiteral("退出手绘，返回普通平移与双指缩放 (快捷键 V)")});
  row->addWidget(ribbonDivider(parent));
  // The width button follows the highlighter only while that is armed. With the eraser or the pan
  // tool it shows the pen's width, as showWidthMenu() does when it opens from this button.
  const bool highlighter = tool == EditorToolMode::highlighter;
  const double mm = highlighter ? canvas.highlighterWidthMm : canvas.penWidthMm;
  kit::RibbonToolbarButton* width = addRibbonButton(row, parent,
                  {{}, ribbonWavePreview(editorInkWidth(highlighter, mm), canvas.inkColor, highlighter, parent),
                   (highlighter ? QStringLiteral("荧光笔粗细 (") : QStringLiteral("画笔粗细 (")) + widthShortForm(mm) +
                       QStringLiteral(" 毫米)"),
                   run(commandWidth()), run(commandWidth()), false, true, false,
                   QStringLiteral("选择") + (highlighter ? QStringLiteral("荧光笔") : QStringLiteral("画笔")) +
                       QStringLiteral("粗细（普通画笔与荧光笔各自独立保存）")});
  // Collects the captions this button can take, for pen and highlighter alike, so that its width
  // is reserved for the longest and not for the current one.
  QStringList widths = ribbonWidthLabels(mm);
  for (const bool h : {false, true})
    for (const auto& [choice, label] : PdfPageEditorTools::widthChoices(h))
      widths << (h ? QStringLiteral("荧光笔粗细 (") : QStringLiteral("画笔粗细 (")) + widthShortForm(choice) + QStringLiteral(" 毫米)");
  // The current widths are added as well, since they need not be among the listed choices.
  widths << QStringLiteral("画笔粗细 (") + widthShortForm(canvas.penWidthMm) + QStringLiteral(" 毫米)")
         << QStringLiteral("荧光笔粗细 (") + widthShortForm(canvas.highlighterWidthMm) + QStringLiteral(" 毫米)");
  reserveRibbonWidth(width, widths);
  row->addWidget(ribbonDivider(parent));
  addRibbonButton(row, parent, {canvasGlyph(scene::CanvasIcon::photoSize), {}, QStringLiteral("插入图片"),
                                run(PdfPageEditorCommands::commandInsertImage()), {}, false, false, false,
                                QStringLiteral("插入考点图片/图表 (支持拖动、缩放，可在图上直接划线写字)")});
  row->addWidget(ribbonDivider(parent));
  row->addWidget(ribbonDotRow(kRibbonInkPresets, canvas.inkColor, false, commands, &PdfPageEditorCommands::commandInkColor, parent));
  row->addSpacing(4);
  addRibbonButton(row, parent, {{}, ribbonColorIndicator(canvas.inkColor, parent), QStringLiteral("墨迹颜色"), run(commandInkPalette()),
                                run(commandInkPalette()), false, true, true, QStringLiteral("思维导图同款调色板（支持全色板与自定义取色）")});
  row->addWidget(ribbonDivider(parent));
  kit::RibbonButtonSpec undo{canvasGlyph(scene::CanvasIcon::undo), {}, QStringLiteral("撤销笔画"), {}, {}, false, false, false,
                        QStringLiteral("撤销上一笔（") + c_.actions.undoHint(QStringLiteral("%1，")) + QStringLiteral("支持所有笔迹与荧光笔）")};
  // Without a tap action the button has nothing to run. The undo state is part of the string in
  // refresh(), so the button is rebuilt when undo becomes possible.
  if (doc.canUndo()) undo.onTap = run(PdfPageEditorCommands::commandUndo());
  addRibbonButton(row, parent, undo);
  // Like the other clearing commands, this one acts on the page shown.
  kit::RibbonButtonSpec clear{canvasGlyph(scene::CanvasIcon::sweep), {}, QStringLiteral("清空笔画"), {}, {}, false, false, false,
                         QStringLiteral("一键清空本页所有手绘与荧光笔迹") + c_.actions.undoHint(QStringLiteral("（可按 %1 撤销）"))};
  // Judged by the strokes of the current page: strokes on another page do not enable it.
  if (!doc.currentStrokes().empty()) clear.onTap = run(PdfPageEditorCommands::commandClearStrokes());
  addRibbonButton(row, parent, clear);
  row->addWidget(ribbonDivider(parent));
  place(row, zoomBox_);
}

// Fills the masking tab: the mask and pan tools, the fill colour, and the two actions on existing
// masks. Those two depend on the document and are left without a tap action when there is nothing
// for them.
void PdfPageEditorRibbon::buildMaskTab(QHBoxLayout* row) {
  QWidget* parent = row->parentWidget();
  engine::CommandScope& commands = c_.frame.commands();
  const PdfPageEditorCanvas& canvas = c_.canvas;
  const PdfPageEditorDocument& doc = c_.doc;
  auto run = [&commands](QString id) { return [&commands, id] { commands.run(id); }; };
  const EditorToolMode tool = canvas.tool();
  addRibbonButton(row, parent, {cropGlyph(), {}, QStringLiteral("矩形遮挡"), run(commandMaskButton()), {}, tool == EditorToolMode::mask,
                                false, false, QStringLiteral("按下并拖拽，松开直接形成遮挡矩形（盖住考点背诵） (快捷键 M)")});
  addRibbonButton(row, parent, {handGlyph(), {}, QStringLiteral("浏览平移"), run(commandPanButton()), {}, tool == EditorToolMode::pan,
                                false, false, QStringLiteral("退出遮挡画框，浏览大表 (快捷键 V)")});
  row->addWidget(ribbonDivider(parent));
  row->addWidget(ribbonDotRow(kRibbonMaskPresets, canvas.maskColor, true, commands, &PdfPageEditorCommands::commandMaskColor, parent, true));
  row->addSpacing(4);
  addRibbonButton(row, parent, {{}, ribbonColorIndicator(canvas.maskColor, parent), QStringLiteral("自定义填充"), run(commandMaskPalette()),
                                run(commandMaskPalette()), false, true, true, QStringLiteral("自定义遮挡矩形的填充颜色（支持全色板）")});
  row->addWidget(ribbonDivider(parent));
  // The reveal toggle works on every mask of the document; the clearing on the page shown.
  const bool all = c_.actions.allMasksRevealed();
  // The caption names what the next press does, not the present state: with all masks revealed it
  // offers to cover them again.
  kit::RibbonButtonSpec toggle{all ? canvasGlyph(scene::CanvasIcon::eyeOff) : eyeGlyph(), {},
                          all ? QStringLiteral("全部遮挡") : QStringLiteral("揭开对答案"), {}, {}, false, false, false,
                          all ? QStringLiteral("重新遮挡所有考点进行自测") : QStringLiteral("一键半透明揭开所有遮挡核对答案")};
  if (!doc.annotations().masks.empty()) toggle.onTap = run(PdfPageEditorCommands::commandToggleMasks());
  addRibbonButton(row, parent, toggle);
  kit::RibbonButtonSpec clear{canvasGlyph(scene::CanvasIcon::sweep), {}, QStringLiteral("清空遮挡"), {}, {}, false, false, false,
                         QStringLiteral("清空当前页的所有遮挡矩形") + c_.actions.undoHint(QStringLiteral("（可按 %1 撤销）"))};
  // With masks on page 2 only and page 1 shown, the toggle above can be pressed while this button
  // cannot.
  if (!doc.currentMasks().empty()) clear.onTap = run(PdfPageEditorCommands::commandClearMasks());
  addRibbonButton(row, parent, clear);
  row->addWidget(ribbonDivider(parent));
  place(row, zoomBox_);
}

// Fills the view tab. It reads no tool or document state, so no button here is lit or left without
// an action.
void PdfPageEditorRibbon::buildViewTab(QHBoxLayout* row) {
  QWidget* parent = row->parentWidget();
  engine::CommandScope& commands = c_.frame.commands();
  auto run = [&commands](QString id) { return [&commands, id] { commands.run(id); }; };
  addRibbonButton(row, parent, {canvasGlyph(scene::CanvasIcon::minus), {}, QStringLiteral("缩小 20%"),
                                run(PdfPageEditorCommands::commandZoomOut()), {}, false, false, false,
                                commands.withShortcut(QStringLiteral("缩小大表视野"), PdfPageEditorCommands::commandZoomOut())});
  // Sits between the minus and plus buttons, so the slider and its percent text read as one zoom
  // control with them.
  place(row, zoomBox_);
  addRibbonButton(row, parent, {canvasGlyph(scene::CanvasIcon::plus), {}, QStringLiteral("放大 20%"),
                                run(PdfPageEditorCommands::commandZoomIn()), {}, false, false, false,
                                zoomInTip(commands)});
  addRibbonButton(row, parent, {canvasGlyph(scene::CanvasIcon::centerFocus), {}, QStringLiteral("适应屏幕"),
                                run(PdfPageEditorCommands::commandZoomReset()), {}, false, false, false,
                                commands.withShortcut(QStringLiteral("一键自适应铺满全屏"), PdfPageEditorCommands::commandZoomReset())});
  // Sets the scale to exactly 1.0, whereas the button before it runs the separate zoom reset
  // command.
  addRibbonButton(row, parent, {canvasGlyph(scene::CanvasIcon::restore), {}, QStringLiteral("重置尺寸"), run(commandZoomActual()), {},
                                false, false, false, QStringLiteral("恢复 100% 原始点阵物理尺寸")});
  row->addWidget(ribbonDivider(parent));
  place(row, sensitivityBox_);
}

}  // namespace hz::pdf

namespace hz::pdf {

// Joins the key texts that the tooltips quote, for use in the string of refresh(). A tooltip that
// quotes another command's key needs that command added here, or it would keep the old key after a
// rebinding.
QString PdfPageEditorRibbon::keysShown() const {
  QStringList keys;
  using C = PdfPageEditorCommands;
  for (const QString& id : {C::commandUndo(), C::commandZoomIn(), C::commandZoomOut(), C::commandZoomReset()})
    keys << c_.frame.commands().shortcutText(id);
  return keys.join(QLatin1Char(' '));
}

// The scope passed in is not needed, as refresh() reads the keys from the frame. A change of keys
// that are not shown leaves the string equal and rebuilds nothing.
void PdfPageEditorRibbon::showCommands(const engine::CommandScope&) { refresh(); }

// The common target of the change signals. Visibility is set before the comparison, so the ribbon
// appears or hides with the loading state even when nothing else differs.
void PdfPageEditorRibbon::refresh() {
  // No ribbon while loading or after a failure.
  setVisible(c_.loading.ready());
  const PdfPageEditorCanvas& canvas = c_.canvas;
  const PdfPageEditorDocument& doc = c_.doc;
  // One text stands for the state that the tabs display, which saves comparing each value with a
  // stored copy. The bars keep neighbours apart, so 1 and 12 cannot look like 11 and 2. The key
  // texts are appended after the placeholders are filled, so a percent sign in a key cannot be
  // taken for a placeholder.
  const QString state = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                            .arg(static_cast<int>(canvas.tool()))
                            .arg(canvas.inkColor)
                            .arg(canvas.maskColor)
                            .arg(canvas.penWidthMm)
                            .arg(canvas.highlighterWidthMm)
                            .arg(canvas.eraserCuts)
                            .arg(canvas.eraserRadius)
                            .arg(tabIndex())
                            .arg(c_.loading.currentPage()) +
                        QStringLiteral("|%1|%2|%3|%4|%5")
                            .arg(doc.canUndo())
                            .arg(doc.currentStrokes().empty())
                            .arg(doc.annotations().masks.empty())
                            .arg(doc.currentMasks().empty())
                            .arg(c_.actions.allMasksRevealed()) +
                        QLatin1Char('|') + keysShown();
  // Most edits end here. The first stroke on a page turns its "empty" entry from 1 to 0 and
  // rebuilds the tab; a second stroke changes neither that nor the undo entry, so the buttons stay
  // as they are.
  if (state == state_) return;
  state_ = state;
  rebuild();
}

}  // namespace hz::pdf
