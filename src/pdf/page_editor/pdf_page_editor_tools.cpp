/*
 * Holds the rules for switching the editor's tool and changing its settings, and offers them as
 * commands. The values themselves live in the canvas; this class adds only the tool to return to
 * after erasing and, when there is a preference store, the saving of the two stroke widths.
 * Shortcuts, the ribbon and direct callers end in the same setters, which change the canvas first,
 * then emit changed and tell the frame that command states may differ.
 */
#include "pdf/page_editor/pdf_page_editor_tools.h"

#include "editing/ui/editor_page_frame.h"
#include "engine/command_registry.h"
#include "pdf/page_editor/pdf_page_editor_commands.h"
#include "pdf/view/pdf_ribbon_parts.h"
#include "platform/preference_store.h"

#include <QKeySequence>

namespace hz::pdf {

// The number is what gets applied and stored; the pixel figure is part of the label and is not
// read back.
QList<std::pair<double, QString>> PdfPageEditorTools::widthChoices(bool highlighter) {
  if (highlighter)
    return {{1.0, QStringLiteral("1.0 毫米 (细高亮 24px)")}, {2.0, QStringLiteral("2.0 毫米 (标准覆盖 38px)")},
            {3.0, QStringLiteral("3.0 毫米 (加宽覆盖 52px)")}, {4.0, QStringLiteral("4.0 毫米 (特宽涂抹 68px)")},
            {5.0, QStringLiteral("5.0 毫米 (超宽遮罩 84px)")}};
  return {{0.25, QStringLiteral("0.25 毫米 (超细 1.5px)")}, {0.35, QStringLiteral("0.35 毫米 (精致 2.5px)")},
          {0.5, QStringLiteral("0.5 毫米 (标准硬笔 4px)")}, {0.7, QStringLiteral("0.7 毫米 (突出笔触 6px)")},
          {1.0, QStringLiteral("1.0 毫米 (签字粗笔 8.5px)")}};
}

// Reads c_ rather than context, which has been moved from. Without a store the canvas keeps its
// own defaults. The stored widths are written straight to the canvas, as nobody can be connected
// to changed yet.
PdfPageEditorTools::PdfPageEditorTools(Context context) : c_(std::move(context)) {
  if (!c_.prefs) return;
  // A missing, zero, negative or unreadable value keeps the default.
  PdfPageEditorCanvas& canvas = c_.canvas;
  if (const auto pen = c_.prefs->getDouble(QString::fromLatin1(kPenWidthKey)); pen && *pen > 0) canvas.penWidthMm = *pen;
  if (const auto hl = c_.prefs->getDouble(QString::fromLatin1(kHighlighterWidthKey)); hl && *hl > 0) canvas.highlighterWidthMm = *hl;
}

void PdfPageEditorTools::say(const QString& text, bool info) {
  c_.frame.toast(text, info ? kit::ToastKind::Normal : kit::ToastKind::Success);
}

// The commands keep references to this object and the canvas and read the canvas each time they
// are asked for their checked state, so both must outlive the commands in the scope.
void PdfPageEditorTools::addCommands(engine::CommandScope& scope) {
  using C = PdfPageEditorCommands;
  PdfPageEditorCanvas& canvas = c_.canvas;
  const auto tool = [this, &scope, &canvas](QString id, QString label, Qt::Key key, EditorToolMode mode) {
    scope.add(engine::Command{.id = std::move(id),
                              .label = std::move(label),
                              .shortcuts = {QKeySequence(key)},
                              .checked = [&canvas, mode] { return canvas.tool() == mode; },
                              .run = [this, mode] { setTool(mode); }});
  };
  tool(C::commandPan(), QStringLiteral("浏览平移"), Qt::Key_V, EditorToolMode::pan);
  tool(C::commandPen(), QStringLiteral("钢笔画笔"), Qt::Key_P, EditorToolMode::pen);
  tool(C::commandHighlighter(), QStringLiteral("荧光笔"), Qt::Key_H, EditorToolMode::highlighter);
  // Not made with the helper above, because a second press of E has to leave the eraser again.
  scope.add(engine::Command{.id = C::commandEraser(),
                            .label = QStringLiteral("橡皮擦"),
                            .shortcuts = {QKeySequence(Qt::Key_E)},
                            .checked = [&canvas] { return canvas.tool() == EditorToolMode::eraser; },
                            .run = [this] { toggleEraser(); }});
  scope.add(engine::Command{.id = C::commandMask(),
                            .label = QStringLiteral("矩形遮挡"),
                            .shortcuts = {QKeySequence(Qt::Key_M)},
                            .checked = [&canvas] { return canvas.tool() == EditorToolMode::mask; },
                            .run = [this] {
                              setTool(EditorToolMode::mask);
                              // Sent after the tool is set, so a listener that shows the tab finds
                              // the mask tool already chosen.
                              Q_EMIT tabShown(2);
                              say(QStringLiteral("已开启遮挡学习模式，按住拖动即可形成遮挡"));
                            }});
  // Registers five ink and five mask colours, so both preset tables need at least five entries.
  // Each colour is copied into its callbacks, which run long after the loop has ended.
  for (int i = 0; i < 5; ++i) {
    const Argb ink = kRibbonInkPresets[i].color;
    scope.add(engine::Command{.id = C::commandInkColor(i),
                              .label = QString::fromUtf8(kRibbonInkPresets[i].tooltip),
                              .checked = [&canvas, ink] { return canvas.inkColor == ink; },
                              .run = [this, ink] { setInkColor(ink); }});
    const Argb mask = kRibbonMaskPresets[i].color;
    scope.add(engine::Command{.id = C::commandMaskColor(i),
                              .label = QString::fromUtf8(kRibbonMaskPresets[i].tooltip),
                              .checked = [&canvas, mask] { return canvas.maskColor == mask; },
                              .run = [this, mask] { setMaskColor(mask); }});
  }
  scope.add(engine::Command{.id = C::commandEraserMode(), .label = QStringLiteral("橡皮擦模式"), .run = [this, &canvas] {
                              canvas.eraserCuts = !canvas.eraserCuts;
                              // Changing the mode also picks up the eraser. setTool emits changed
                              // itself, so the signal is sent by hand only when the tool stays the
                              // same.
                              if (canvas.tool() != EditorToolMode::eraser) setTool(EditorToolMode::eraser);
                              else Q_EMIT changed();
                            }});
  scope.add(engine::Command{.id = C::commandEraserSize(), .label = QStringLiteral("橡皮擦尺寸"), .run = [this, &canvas] {
                              // 8, 16, 28 and round again; a chosen size erases by cutting.
                              const double r = canvas.eraserRadius;
                              // Compares against limits between the steps, so a radius that is
                              // none of the three still moves on: 20 becomes 28, and 25 becomes 8.
                              canvas.eraserRadius = r < 12 ? 16 : (r < 22 ? 28 : 8);
                              canvas.eraserCuts = true;
                              if (canvas.tool() != EditorToolMode::eraser) setTool(EditorToolMode::eraser);
                              else Q_EMIT changed();
                            }});
}

// The canvas goes first, because listeners to changed and the commands' checked callbacks read the
// tool back from it.
void PdfPageEditorTools::setTool(EditorToolMode tool, OpenNote note) {
  c_.canvas.setTool(tool, note);
  Q_EMIT changed();
  c_.frame.commandsChanged();
}

// With the highlighter in hand, E erases and a second E brings the highlighter back. The tool is
// remembered only on the way in, so beforeEraser_ never holds the eraser itself.
void PdfPageEditorTools::toggleEraser() {
  if (c_.canvas.tool() == EditorToolMode::eraser) {
    setTool(beforeEraser_);
    say(QStringLiteral("已切回画笔模式"));
  } else {
    beforeEraser_ = c_.canvas.tool();
    setTool(EditorToolMode::eraser);
    say(QStringLiteral("已开启橡皮擦模式 (快捷键 E)"));
  }
}

// Commits the open note even when the eraser is already the tool. The early return then protects
// beforeEraser_ from being overwritten, so repeated calls are harmless. Unlike toggleEraser it
// shows no toast.
void PdfPageEditorTools::armEraser() {
  c_.canvas.commitActiveNote();
  if (c_.canvas.tool() == EditorToolMode::eraser) return;
  beforeEraser_ = c_.canvas.tool();
  setTool(EditorToolMode::eraser);
}

// Every tool other than the highlighter counts as the pen: choosing 0.5 while panning sets the
// pen's width and switches to the pen.
void PdfPageEditorTools::setStrokeWidth(double mm) { setStrokeWidthFor(c_.canvas.tool() == EditorToolMode::highlighter, mm); }

void PdfPageEditorTools::setStrokeWidthFor(bool highlighter, double mm) {
  if (highlighter) c_.canvas.highlighterWidthMm = mm;
  else c_.canvas.penWidthMm = mm;
  if (c_.prefs) c_.prefs->setDouble(QString::fromLatin1(highlighter ? kHighlighterWidthKey : kPenWidthKey), mm);
  // Comes last, so that listeners to the changed signal it sends see the new width together with
  // the tool.
  setTool(highlighter ? EditorToolMode::highlighter : EditorToolMode::pen);
}

// Uses the canvas's setter instead of writing the field, since a note being edited has to take the
// colour too.
void PdfPageEditorTools::setInkColor(Argb color) {
  c_.canvas.setInkColor(color);
  Q_EMIT changed();
  c_.frame.commandsChanged();
}

// Sets the fill without switching tools, so the toast is what confirms the choice to a user who is
// not masking.
void PdfPageEditorTools::setMaskColor(Argb color) {
  c_.canvas.maskColor = color;
  say(QStringLiteral("已设置遮挡填充色"));
  Q_EMIT changed();
  c_.frame.commandsChanged();
}

}  // namespace hz::pdf
