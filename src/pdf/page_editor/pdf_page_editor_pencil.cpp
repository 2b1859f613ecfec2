/*
 * Turns stylus double taps and squeezes into actions of the page editor, ignoring both while the
 * page is hidden. A double tap runs the eraser command at once, while a squeeze first passes a
 * phase check and a time gap and then opens or closes the radial menu. The menu's callbacks mostly
 * run commands by id through the shared scope. Commands take no argument, so a picked colour
 * travels through a member that the colour command reads.
 */
#include "pdf/page_editor/pdf_page_editor_pencil.h"

#include "engine/command_registry.h"
#include "ink/core/apple_pencil_service.h"
#include "ink/ui/pencil_radial_menu.h"
#include "kit/ui/widget_style.h"
#include "pdf/page_editor/pdf_page_editor_canvas.h"
#include "pdf/page_editor/pdf_page_editor_commands.h"

#include <QDateTime>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace hz::pdf {

namespace {
constexpr qint64 kSqueezeGapMs = 450;
}  // namespace

PdfPageEditorPencil::PdfPageEditorPencil(QWidget& page, PdfPageEditorCanvas& canvas, engine::CommandScope& commands,
                                         ink::ApplePencilService* pencil, std::function<qint64()> nowMs,
                                         std::function<void(int)> showTab)
    : QObject(&page), page_(page), canvas_(canvas), commands_(commands), pencil_(pencil), now_(std::move(nowMs)),
      showTab_(std::move(showTab)) {
  if (!now_) now_ = [] { return QDateTime::currentMSecsSinceEpoch(); };
  if (!showTab_) showTab_ = [](int) {};
  if (pencil_) {
    connect(pencil_, &ink::ApplePencilService::doubleTap, this, [this](int) { onDoubleTap(); });
    connect(pencil_, &ink::ApplePencilService::squeeze, this, &PdfPageEditorPencil::onSqueeze);
  }
  page_.installEventFilter(this);

  engine::Command menu;
  menu.id = commandMenu();
  menu.label = QStringLiteral("笔工具轮盘");
  menu.run = [this] { toggleMenu(QPointF(page_.width() / 2.0, page_.height() / 2.0)); };
  commands_.add(std::move(menu));
  engine::Command color;
  color.id = commandColor();
  color.label = QStringLiteral("墨迹颜色");
  color.run = [this] { canvas_.setInkColor(pendingColor_); };
  commands_.add(std::move(color));
}

PdfPageEditorPencil::~PdfPageEditorPencil() = default;

ink::PencilRadialMenu* PdfPageEditorPencil::menu() const { return menu_.data(); }

// Waits for Show because a widget's window handle can be null until its native window exists. The
// event is passed on, not consumed.
bool PdfPageEditorPencil::eventFilter(QObject* watched, QEvent* event) {
  // The stylus's side button is watched on the window the editor is shown in.
  if (watched == &page_ && event->type() == QEvent::Show && pencil_)
    if (QWindow* window = page_.window()->windowHandle()) pencil_->watchTabletSideButton(window);
  return QObject::eventFilter(watched, event);
}

void PdfPageEditorPencil::onDoubleTap() {
  if (!page_.isVisible()) return;
  canvas_.commitActiveNote();
  commands_.run(PdfPageEditorCommands::commandEraser());
  canvas_.update();
}

void PdfPageEditorPencil::onSqueeze(const QVariantMap& data) {
  if (!page_.isVisible()) return;
  bool ok = false;
  const double phase = data.value(QStringLiteral("phase")).toDouble(&ok);
  // Only phase 0 counts, after truncation: 0.9 passes, 1 is dropped. A missing or non-numeric
  // phase leaves ok false and is let through.
  if (ok && std::trunc(phase) != 0) return;
  const qint64 now = now_();
  if (now - lastSqueezeAt_ < kSqueezeGapMs) return;
  // Stored only for accepted squeezes. After one at 1000 ms, one at 1300 is dropped (300 < 450)
  // and does not extend the wait, so one at 1500 is taken.
  lastSqueezeAt_ = now;
  canvas_.commitActiveNote();
  bool hasX = false, hasY = false;
  const double x = data.value(QStringLiteral("x")).toDouble(&hasX);
  const double y = data.value(QStringLiteral("y")).toDouble(&hasY);
  const QPointF at = hasX && hasY ? page_.mapFromGlobal(QPointF(x, y)) : QPointF(page_.width() / 2.0, page_.height() / 2.0);
  toggleMenu(at);
}

// The menu's own onClose calls this, so deletion is deferred until control is back in the event
// loop. Clearing the pointer at once lets the next toggle open a new menu before the old one is
// gone.
void PdfPageEditorPencil::closeMenu() {
  position_.reset();
  if (menu_) menu_->deleteLater();
  menu_.clear();
}

void PdfPageEditorPencil::toggleMenu(QPointF at) {
  if (menu_) {
    closeMenu();
    return;
  }
  ink::PencilRadialMenu::Actions a;
  a.onClose = [this] { closeMenu(); };
  // The ink items show the drawing tab, as the mask item shows the mask tab.
  a.onSelectPen = [this] {
    showTab_(1);
    commands_.run(PdfPageEditorCommands::commandPen());
  };
  a.onSelectHighlighter = [this] {
    showTab_(1);
    commands_.run(PdfPageEditorCommands::commandHighlighter());
  };
  a.onSelectEraser = [this] {
    showTab_(1);
    commands_.run(PdfPageEditorCommands::commandEraser());
  };
  a.onToggleEraserType = [this] {
    commands_.run(PdfPageEditorCommands::commandEraserMode());
    Q_EMIT canvas_.message(canvas_.eraserCuts ? QStringLiteral("已切换为圆点橡皮擦") : QStringLiteral("已切换为笔划橡皮擦"));
  };
  a.onSelectMask = [this] { commands_.run(PdfPageEditorCommands::commandMask()); };
  a.onUndo = [this] { commands_.run(PdfPageEditorCommands::commandUndo()); };
  a.onColorSelected = [this](QColor c) {
    // Must be set before the command runs, since the command reads it.
    pendingColor_ = c.rgba();
    commands_.run(commandColor());
  };
  position_ = at;
  menu_ = new ink::PencilRadialMenu(at, std::move(a), canvas_.tool() == EditorToolMode::eraser, !canvas_.eraserCuts,
                                    QColor::fromRgba(canvas_.inkColor), kit::styleFor(&page_).colors.dark, &page_);
  menu_->setObjectName(QStringLiteral("pdfEditorPencilMenu"));
}

}  // namespace hz::pdf
