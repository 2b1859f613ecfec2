/*
 * Puts an automation graph on screen for editing, saving and trial runs. The graph owns the
 * content: keys, buttons, cards and sheets call into it, show the message it returns as a toast,
 * and then call refresh(), which sets the page's widgets from the graph and a few state fields.
 * Side sheets are docked in a wide window and open as modal popups in a narrow one. A run executes
 * as a coroutine and reports its steps back to the view. Saving and leaving go through the
 * document session of the editor frame, which must be closed while the graph still exists.
 */
#include "automation/canvas/automation_canvas_page.h"

#include "automation/canvas/automation_canvas_view.h"
#include "automation/canvas/canvas_sheets.h"
#include "automation/canvas/node_inspector_dialog.h"
#include "automation/canvas/workflow_run_result_dialog.h"
#include "automation/core/automation_graph_store.h"
#include "automation/core/official_automations.h"
#include "editing/ui/editor_leave_dialog.h"
#include "engine/command_registry.h"
#include "engine/ui/navigator.h"
#include "extensions/core/extension_manager.h"
#include "kit/core/shortcut_text.h"
#include "kit/ui/app_toast.h"
#include "kit/ui/fit_text.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_text_field.h"
#include "kit/ui/tap_card.h"
#include "kit/ui/widget_style.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace hz::automation::canvas {

namespace {

// The same colours carry different meanings by place: the run button is green when idle and amber
// during a run, while the status dot is sky blue when idle and green during a run.
const QColor kPageGreen(0x10, 0xB9, 0x81);
const QColor kPageViolet(0x8B, 0x5C, 0xF6);
const QColor kAmber(0xF5, 0x9E, 0x0B);
const QColor kSky(0x38, 0xBD, 0xF8);

QKeySequence key(QKeyCombination k) { return QKeySequence(k); }

editing::DocumentKind automationKind() {
  return {QStringLiteral("automation"), QStringLiteral("automation"), QStringLiteral("自动化"),
          QStringLiteral("AutomationCanvas")};
}

// Called while the base class is being built, so it reads only the dependencies passed in and
// touches no member of the page.
editing::EditorFrameParams frameParams(const AutomationCanvasPage::Deps& deps) {
  editing::EditorFrameParams p;
  p.commands = deps.commands;
  p.scopeName = QStringLiteral("automation_canvas");
  p.logTag = QStringLiteral("[AutomationCanvas] ");
  // No crash drafts: the canvas keeps its work until it is saved or left.
  p.checkDraftOnShow = false;
  p.askOnEveryRoad = true;
  p.focusOnShow = true;
  // The callback is copied into the lambda because the dependencies are moved into the page
  // afterwards. Without one, the page closes by popping itself from the navigator, if it is on
  // top.
  if (deps.close) p.close = [close = deps.close](QWidget*) { close(); };
  else p.close = [](QWidget* page) { engine::ui::Navigator::popIfTop(page); };
  return p;
}

// A bar: the card colour with a bottom (or top) line.
class Bar : public QWidget {
 public:
  explicit Bar(bool lineBelow, QWidget* parent) : QWidget(parent), below_(lineBelow) {
    kit::onThemeChange(this, [this] { update(); });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const kit::KitStyle s = kit::styleFor(this);
    p.fillRect(rect(), s.colors.dark ? QColor(0x0F, 0x17, 0x2A) : QColor(Qt::white));
    p.setPen(s.colors.dark ? QColor(0x1E, 0x29, 0x3B) : QColor(0xE2, 0xE8, 0xF0));
    // Rows count from 0, so the last visible one is height() - 1: a bar 44 pixels high draws its
    // lower line at y = 43, and y = 44 would fall outside the widget.
    const int y = below_ ? height() - 1 : 0;
    p.drawLine(0, y, width(), y);
  }

 private:
  bool below_;
};

QToolButton* iconButton(const QString& glyph, const QString& tip, const QString& name, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(glyph);
  b->setToolTip(tip);
  b->setAutoRaise(true);
  b->setMinimumSize(32, 32);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

// The keys of one shortcut row: a small monospaced chip.
class ShortcutChip : public QLabel {
 public:
  // Plain text is forced so that a key such as "<" is shown as written and not taken for markup by
  // QLabel's format detection.
  ShortcutChip(const QString& keys, QWidget* parent) : QLabel(keys, parent) {
    setObjectName(QStringLiteral("shortcutKeys"));
    setTextFormat(Qt::PlainText);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(12);
    mono.setBold(true);
    setFont(mono);
    setContentsMargins(8, 3, 8, 3);
    kit::followTextColor(this, [](const kit::KitStyle& s) {
      return s.colors.dark ? QColor(0x6E, 0xE7, 0xB7) : QColor(0x04, 0x78, 0x57);
    });
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    const kit::KitStyle s = kit::styleFor(this);
    {
      // The inner block ends this painter before QLabel opens its own on the same widget, since Qt
      // allows one active painter per device. The background has to come first, or it would cover
      // the text.
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(s.colors.dark ? QColor(0x1E, 0x29, 0x3B) : QColor(0xF1, 0xF5, 0xF9));
      p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
    QLabel::paintEvent(e);
  }
};

}  // namespace

// Order matters from the first line: the base class is initialised first and reads deps before it
// is moved into deps_, and graph_ takes its clock from deps_, so deps_ must be declared ahead of
// graph_. In the body the graph is opened before the view and the session are made, as both are
// built on it.
AutomationCanvasPage::AutomationCanvasPage(Deps deps, QWidget* parent)
    : editing::EditorPageFrame(frameParams(deps), parent), deps_(std::move(deps)), graph_(deps_.clock) {
  setObjectName(QStringLiteral("automationCanvasPage"));
  setFocusPolicy(Qt::StrongFocus);
  // A default is put in here so that the session can call askLeave later without testing it.
  if (!deps_.askLeave) deps_.askLeave = [](QWidget* c, QString name) { return editing::showLeaveDialog(c, std::move(name)); };

  // Opening: an official automation the user saved a copy of opens as that copy.
  std::optional<extensions::ExtensionItem> item = deps_.item;
  bool usedCopy = false;
  // Without a manager there is nowhere to look for a copy, and an item that is not official is
  // opened as it is. The copy is taken by value, so the page does not depend on the manager's
  // pointer staying valid.
  if (item && item->isOfficial && deps_.manager) {
    if (const extensions::ExtensionItem* copy = deps_.manager->userCopyOf(item->id)) {
      item = *copy;
      usedCopy = true;
    }
  }
  // With no item given, the first official automation is opened, so that list must not be empty.
  if (!item) item = OfficialAutomations::all().front();
  graph_.open(*item);

  auto* top = new Bar(true, this);
  top->setObjectName(QStringLiteral("canvasTopBar"));
  auto* topRow = new QHBoxLayout(top);
  topRow->setContentsMargins(8, 6, 10, 6);
  buildTopBar(topRow);
  setSlot(editing::FrameSlot::titleBar, top);

  canvasArea_ = new QWidget(this);
  auto* areaLayout = new QGridLayout(canvasArea_);
  areaLayout->setContentsMargins(0, 0, 0, 0);
  view_ = new AutomationCanvasView(graph_, canvasArea_);
  view_->setObjectName(QStringLiteral("automationCanvas"));
  areaLayout->addWidget(view_, 0, 0);
  // The canvas area can change size while the page does not, for example when the side panel
  // appears. The filter catches that and moves the overlays along.
  canvasArea_->installEventFilter(this);
  setSlot(editing::FrameSlot::body, canvasArea_);
  panelHost_ = new QWidget(this);
  panelHost_->setObjectName(QStringLiteral("canvasSidePanel"));
  panelHost_->setFixedWidth(kPanelWidth);
  auto* panelLayout = new QVBoxLayout(panelHost_);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  panelHost_->hide();
  setSlot(editing::FrameSlot::side, panelHost_);

  // The pending-link banner and the floating controls lie over the canvas.
  banner_ = new QWidget(canvasArea_);
  banner_->setObjectName(QStringLiteral("pendingLinkBanner"));
  banner_->setAutoFillBackground(true);
  {
    QPalette pal = banner_->palette();
    pal.setColor(QPalette::Window, kPageGreen);
    pal.setColor(QPalette::WindowText, Qt::white);
    pal.setColor(QPalette::ButtonText, Qt::white);
    banner_->setPalette(pal);
    auto* row = new QHBoxLayout(banner_);
    row->setContentsMargins(12, 6, 6, 6);
    row->addWidget(kit::sizedLabel(QStringLiteral("🔗 已选中输出端口，请点击目标组块完成贝塞尔连线"), 13, true, banner_), 1);
    auto* close = iconButton(QStringLiteral("✕"), QString(), QStringLiteral("bannerClose"), banner_);
    connect(close, &QToolButton::clicked, this, [this] {
      graph_.cancelLink();
      refresh();
    });
    row->addWidget(close);
  }
  banner_->hide();
  controls_ = new QWidget(canvasArea_);
  controls_->setObjectName(QStringLiteral("canvasControls"));
  {
    auto* c = new QVBoxLayout(controls_);
    c->setContentsMargins(4, 4, 4, 4);
    auto* layout = iconButton(QStringLiteral("✨"), QStringLiteral("自动拓扑整洁排列"), QStringLiteral("controlLayout"), controls_);
    // Buttons that have a matching command run it by id and not the graph directly, so a click and
    // a key press take the same path, including the command's enabled test.
    connect(layout, &QToolButton::clicked, this, [this] { commands().run(QStringLiteral("automation_layout")); });
    c->addWidget(layout);
    c->addWidget(kit::thinDivider(controls_));
    auto* in = iconButton(QStringLiteral("＋"), QStringLiteral("放大"), QStringLiteral("controlZoomIn"), controls_);
    connect(in, &QToolButton::clicked, this, &AutomationCanvasPage::zoomIn);
    c->addWidget(in);
    auto* out = iconButton(QStringLiteral("－"), QStringLiteral("缩小"), QStringLiteral("controlZoomOut"), controls_);
    connect(out, &QToolButton::clicked, this, &AutomationCanvasPage::zoomOut);
    c->addWidget(out);
    auto* reset = iconButton(QStringLiteral("1:1"), QStringLiteral("视野复位"), QStringLiteral("controlReset"), controls_);
    connect(reset, &QToolButton::clicked, this, [this] { resetZoom(false); });
    c->addWidget(reset);
  }

  auto* statusBar = new Bar(false, this);
  statusBar->setObjectName(QStringLiteral("canvasStatusBar"));
  auto* statusRow = new QHBoxLayout(statusBar);
  statusRow->setContentsMargins(12, 4, 12, 4);
  statusDot_ = kit::sizedLabel(QStringLiteral("●"), 10, false, statusBar);
  statusRow->addWidget(statusDot_);
  status_ = kit::sizedLabel(QString(), 12, false, statusBar);
  status_->setObjectName(QStringLiteral("canvasStatus"));
  kit::followTextColor(status_, [](const kit::KitStyle& s) { return s.colors.textCaption; });
  statusRow->addWidget(status_);
  auto* keysChip = new QPushButton(statusBar);
  keysChip_ = keysChip;
  keysChip->setObjectName(QStringLiteral("shortcutChip"));
  kit::useTintedPill(keysChip, kSky);
  connect(keysChip, &QPushButton::clicked, this, &AutomationCanvasPage::showShortcutHelp);
  statusRow->addWidget(keysChip);
  statusRow->addStretch(1);
  hint_ = kit::sizedLabel(QStringLiteral("双击卡片配置属性 · 拖拽自由拼装"), 12, false, statusBar);
  hint_->setObjectName(QStringLiteral("canvasHint"));
  kit::followTextColor(hint_, [](const kit::KitStyle& s) { return s.colors.hint; });
  statusRow->addWidget(hint_);
  setSlot(editing::FrameSlot::statusBar, statusBar);

  // Cards.
  connect(view_, &AutomationCanvasView::tapped, this, [this](const QString& id) {
    // This is the pattern for an edit: the graph changes itself and returns a message, the message
    // is shown, and refresh() brings the widgets back in line. Without the refresh the undo
    // buttons, counts and banner would show the state before the edit.
    toast(graph_.tapNode(id));
    refresh();
  });
  connect(view_, &AutomationCanvasView::emptyTapped, this, [this] {
    graph_.clearSelectionAndLink();
    refresh();
  });
  connect(view_, &AutomationCanvasView::configureRequested, this, &AutomationCanvasPage::openInspector);
  connect(view_, &AutomationCanvasView::deleteRequested, this, [this](const QString& id) {
    toast(graph_.removeNode(id));
    refresh();
  });
  connect(view_, &AutomationCanvasView::addNextRequested, this, [this](const QString& id) {
    // The link is started first, so that the banner is up while the user chooses a block. The id
    // is also handed to the library, which connects the picked block to this card.
    graph_.startLink(id);
    toggleNodeLibrary(id);
    refresh();
  });
  connect(view_, &AutomationCanvasView::dragged, this, [this](const QString& id, QPointF d) {
    // Move events come in quick succession, so this repaints the view and leaves the full refresh
    // to the end of the drag. Opening the inspector or starting a run also calls endMove(), so
    // that a move still open is closed first.
    graph_.moveBy(id, d.x(), d.y(), view_->scale());
    view_->update();
  });
  connect(view_, &AutomationCanvasView::dragEnded, this, [this] {
    graph_.endMove();
    refresh();
  });

  // The session takes the graph's text as opened, so this comes after graph_.open(). The commands
  // must be registered before showKeyHints(), which reads their keys from the registry.
  openDocumentSession();
  registerCommands();
  finish();
  showKeyHints();
  // The tooltips and the chip are written once above; the same function is passed to the binding
  // so that they can be written again when the keys change.
  hintBinding_.bind(&commands().registry(), commands().id(), [this] { showKeyHints(); });
  refresh();
  if (usedCopy) {
    QPointer<AutomationCanvasPage> self(this);
    // A zero timer fires once control is back in the event loop, after the constructor has
    // returned, so the toast is not raised over a half-built page.
    QTimer::singleShot(0, this, [self] {
      if (self) kit::AppToast::showInfo(self, QStringLiteral("已打开你修改保存过的版本（官方模板原样保留）"));
    });
  }
}

AutomationCanvasPage::~AutomationCanvasPage() {
  *alive_ = false;
  // The session goes while the graph it stores is still there.
  closeFrame();
}

// Ties the graph to the frame's session, which handles saving and the question on leaving. The
// document refers to graph_ and the callbacks capture the page, so the session must not outlive
// either.
void AutomationCanvasPage::openDocumentSession() {
  document_ = std::make_unique<AutomationGraphDocument>(graph_);
  connect(document_.get(), &AutomationGraphDocument::saved, this, [this](const GraphMessage& m) {
    toast(m);
    refresh();
  });
  editing::DocumentSessionParams p;
  p.kind = automationKind();
  p.title = graph_.document().workflowName;
  p.openedWithContent = true;
  // The text at opening is the state that later changes are measured against. It has to come from
  // the document itself, the same source the session reads afterwards, or an untouched graph could
  // look edited.
  p.openedText = document_->liveText();
  p.openedContent = p.openedText;
  // Without a manager the session gets no store; save() tests for the same case and returns
  // without doing anything.
  if (deps_.manager) p.store = std::make_shared<AutomationGraphStore>(*deps_.manager);
  editing::DocumentSessionServices s;
  s.askSave = [this](QString name) { return deps_.askLeave(this, std::move(name)); };
  openSession(std::move(p), *document_, std::move(s));
}

void AutomationCanvasPage::buildTopBar(QHBoxLayout* bar) {
  auto* back = iconButton(QStringLiteral("‹"), QStringLiteral("返回"), QStringLiteral("canvasBack"), this);
  // The lambda takes the page as a parameter and captures nothing. A coroutine copies its
  // parameters into its own frame, while captures stay in the lambda object, which is gone at the
  // end of this statement.
  connect(back, &QToolButton::clicked, this, [this] { work().spawn([](AutomationCanvasPage* p) -> base::Task<> { co_await p->handleExit(); }(this), this); });
  bar->addWidget(back);
  // The tooltips of undo and redo are left empty here, since the commands are not registered yet;
  // showKeyHints() fills them in.
  undo_ = iconButton(QStringLiteral("↶"), QString(), QStringLiteral("canvasUndo"), this);
  connect(undo_, &QToolButton::clicked, this, [this] { commands().run(QStringLiteral("undo")); });
  bar->addWidget(undo_);
  redo_ = iconButton(QStringLiteral("↷"), QString(), QStringLiteral("canvasRedo"), this);
  connect(redo_, &QToolButton::clicked, this, [this] { commands().run(QStringLiteral("redo")); });
  bar->addWidget(redo_);
  name_ = new QPushButton(this);
  name_->setObjectName(QStringLiteral("canvasName"));
  name_->setFlat(true);
  QFont f = name_->font();
  f.setBold(true);
  f.setPixelSize(15);
  name_->setFont(f);
  connect(name_, &QPushButton::clicked, this, &AutomationCanvasPage::editName);
  bar->addWidget(name_, 1, Qt::AlignLeft);
  bar->addStretch(0);
  templatesButton_ = new QPushButton(QStringLiteral("✦ 模板库"), this);
  templatesButton_->setObjectName(QStringLiteral("canvasTemplates"));
  templatesButton_->setCheckable(true);
  kit::useTintedPill(templatesButton_, kPageViolet);
  connect(templatesButton_, &QPushButton::clicked, this, &AutomationCanvasPage::toggleOfficialTemplates);
  bar->addWidget(templatesButton_);
  libraryButton_ = new QPushButton(QStringLiteral("＋ 加组块"), this);
  libraryButton_->setObjectName(QStringLiteral("canvasAddBlock"));
  libraryButton_->setCheckable(true);
  kit::useTintedPill(libraryButton_, QColor(0x47, 0x55, 0x69));
  // No source card is passed, so a block picked after this button is added without a connection.
  connect(libraryButton_, &QPushButton::clicked, this, [this] { toggleNodeLibrary(std::nullopt); });
  bar->addWidget(libraryButton_);
  runButton_ = new QPushButton(this);
  runButton_->setObjectName(QStringLiteral("canvasRun"));
  connect(runButton_, &QPushButton::clicked, this, [this] { commands().run(QStringLiteral("automation_run")); });
  bar->addWidget(runButton_);
  auto* save = iconButton(QStringLiteral("💾"), QStringLiteral("保存到我的能力中心"), QStringLiteral("canvasSave"), this);
  connect(save, &QToolButton::clicked, this, [this] { commands().run(QStringLiteral("save_file")); });
  bar->addWidget(save);
}

void AutomationCanvasPage::showKeyHints() {
  // Every key of a command, as the guide writes them: "Ctrl+Shift+Z / Ctrl+Y".
  const auto keys = [this](const char* id) {
    QStringList out;
    for (const QKeySequence& k : commands().registry().shortcuts(commands().id(), QLatin1String(id))) out << kit::shortcutText(k);
    return out.join(QStringLiteral(" / "));
  };
  const auto withKeys = [&keys](const QString& text, const char* id) {
    const QString k = keys(id);
    // A command with no key bound gets the bare text, with no empty brackets after it.
    return k.isEmpty() ? text : text + QStringLiteral(" (") + k + QLatin1Char(')');
  };
  undo_->setToolTip(withKeys(QStringLiteral("撤销"), "undo"));
  redo_->setToolTip(withKeys(QStringLiteral("重做"), "redo"));
  keysChip_->setText(withKeys(QStringLiteral("⌨️ 快捷键"), "automation_shortcuts"));
}

// Registers what the page can do under ids that the buttons, the key hints and the shortcut help
// look up again. Renaming an id here means changing it in buildTopBar(), showKeyHints() and
// showShortcutHelp() as well.
void AutomationCanvasPage::registerCommands() {
  auto add = [this](const char* id, const QString& label, QList<QKeySequence> keys, std::function<void()> run,
                    std::function<bool()> enabled = {}) {
    engine::Command c;
    c.id = QLatin1String(id);
    c.label = label;
    c.shortcuts = std::move(keys);
    c.run = std::move(run);
    c.enabled = std::move(enabled);
    QString why;
    // A command that is turned down is logged with the reason and the rest are still registered,
    // so one clash does not leave the page without its other keys.
    if (!commands().add(std::move(c), &why)) qWarning("[AutomationCanvas] %s", qPrintable(why));
  };
  // The ids the window's menu uses where the key is the same, so the menu reaches the page.
  add("undo", QStringLiteral("撤销"), {key(Qt::CTRL | Qt::Key_Z)}, [this] {
    toast(graph_.undo());
    refresh();
  });
  add("redo", QStringLiteral("重做"), {key(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), key(Qt::CTRL | Qt::Key_Y)}, [this] {
    toast(graph_.redo());
    refresh();
  });
  add("delete", QStringLiteral("删除选中组块"), {key(Qt::Key_Delete), key(Qt::Key_Backspace)}, [this] {
    toast(graph_.deleteSelected());
    refresh();
  });
  add("copy", QStringLiteral("复制组块"), {key(Qt::CTRL | Qt::Key_C)},
      [this] { toast(graph_.copySelected(commands().shortcutText(QStringLiteral("paste")))); });
  add("paste", QStringLiteral("粘贴组块"), {key(Qt::CTRL | Qt::Key_V)}, [this] {
    toast(graph_.paste(commands().shortcutText(QStringLiteral("copy"))));
    refresh();
  });
  add("save_file", QStringLiteral("保存工作流到能力中心"), {key(Qt::CTRL | Qt::Key_S)}, [this] { save(); });
  add("select_all", QStringLiteral("聚焦首个组块"), {key(Qt::CTRL | Qt::Key_A)}, [this] {
    toast(graph_.selectFirst());
    refresh();
  });
  add("zoom_in", QStringLiteral("放大"), {key(Qt::CTRL | Qt::Key_Equal), key(Qt::CTRL | Qt::Key_Plus)}, [this] { zoomIn(); });
  add("zoom_out", QStringLiteral("缩小"), {key(Qt::CTRL | Qt::Key_Minus)}, [this] { zoomOut(); });
  add("zoom_reset", QStringLiteral("视野复位"), {key(Qt::CTRL | Qt::Key_0)}, [this] { resetZoom(true); });
  add("automation_layout", QStringLiteral("自动整理排版"), {key(Qt::CTRL | Qt::Key_L)}, [this] {
    toast(graph_.autoLayout());
    refresh();
  });
  add("automation_run", QStringLiteral("开始学习流程"), {key(Qt::CTRL | Qt::Key_R)},
      [this] { work().spawn(runSimulation(), this); }, [this] { return !running_; });
  add("automation_escape", QStringLiteral("取消连线 / 关闭侧栏 / 取消选中"), {key(Qt::Key_Escape)}, [this] { handleEscape(); });
  add("automation_shortcuts", QStringLiteral("快捷键速查"), {key(Qt::CTRL | Qt::Key_Slash)}, [this] { showShortcutHelp(); });
}

std::function<void(std::optional<WorkflowNode>, std::optional<WorkflowNodeCategory>)> AutomationCanvasPage::createBlock() {
  // An empty function tells the library sheet that blocks cannot be created here. The real one
  // holds a guarded pointer, as a sheet or popup may still call it after the page has gone.
  if (!deps_.createCustomBlock) return {};
  QPointer<AutomationCanvasPage> self(this);
  return [self](std::optional<WorkflowNode> block, std::optional<WorkflowNodeCategory> category) {
    if (self) self->work().spawn(self->deps_.createCustomBlock(self, std::move(block), category), self);
  };
}

CanvasSheet* AutomationCanvasPage::dockedSheet() const { return docked_.data(); }
NodeInspectorDialog* AutomationCanvasPage::inspector() const { return inspector_.data(); }

// Measured on the top-level window and not on the page, so the choice between a docked panel and a
// popup does not depend on how much room the page is given inside the window.
bool AutomationCanvasPage::wide() const {
  const QWidget* w = window();
  return (w ? w->width() : width()) >= kWideWidth;
}

QString AutomationCanvasPage::statusText() const {
  return QStringLiteral("自动化工作台 · %1 个组块 · %2 条连线").arg(graph_.nodes().size()).arg(graph_.connections().size());
}

// Safe to call repeatedly, since it derives what it shows from the graph and the page's fields and
// changes no content. New state that is visible on the page should be applied here, not in the
// handler that changes it.
void AutomationCanvasPage::refresh() {
  const AutomationDocument& d = graph_.document();
  name_->setText(d.workflowName + QStringLiteral(" ✎"));
  undo_->setEnabled(graph_.canUndo());
  redo_->setEnabled(graph_.canRedo());
  const bool compact = width() < kWideWidth;
  runButton_->setEnabled(!running_);
  runButton_->setText(running_ ? (compact ? QStringLiteral("◌") : QStringLiteral("◌ 运行中"))
                               : (compact ? QStringLiteral("▶") : QStringLiteral("▶ 开始学习")));
  kit::useTintedPill(runButton_, running_ ? kAmber : kPageGreen);
  // A click on a checkable button flips it by itself, so the mark is set again from the state: lit
  // only while the matching sheet is really docked.
  templatesButton_->setChecked(sidePanel_ == CanvasSidePanel::officialTemplates && wide());
  libraryButton_->setChecked(sidePanel_ == CanvasSidePanel::nodeLibrary && wide());
  kit::setTextColor(statusDot_, running_ ? kPageGreen : kSky);
  status_->setText(statusText());
  hint_->setVisible(wide());
  banner_->setVisible(graph_.linkSourceNodeId().has_value());
  showPanel();
  // Comes after the banner's visibility and the panel are settled, because both affect what lies
  // over the canvas.
  placeOverlays();
  view_->setRun(running_, runningNodeId_, completed_);
  view_->update();
  commandsChanged();
}

void AutomationCanvasPage::toast(const GraphMessage& m) {
  switch (m.kind) {
    case GraphMessage::Kind::success: kit::AppToast::showSuccess(this, m.text); break;
    case GraphMessage::Kind::error: kit::AppToast::showError(this, m.text); break;
    case GraphMessage::Kind::info: kit::AppToast::showInfo(this, m.text); break;
    case GraphMessage::Kind::neutral: kit::AppToast::show(this, m.text); break;
  }
}

// Brings the docked sheet in line with sidePanel_. In a narrow window the sheet is kept but the
// column is hidden, so widening the window brings the panel back without opening it again.
void AutomationCanvasPage::showPanel() {
  const bool show = wide() && sidePanel_ != CanvasSidePanel::none;
  const bool wantLibrary = sidePanel_ == CanvasSidePanel::nodeLibrary;
  // True when the docked sheet is of the wanted kind. With the library docked and the templates
  // wanted, the cast succeeds but wantLibrary is false, so the two differ and the library is
  // replaced; with the library wanted it stays, along with its state.
  const bool have = docked_ && (qobject_cast<NodeLibrarySheet*>(docked_) != nullptr) == wantLibrary;
  if (sidePanel_ == CanvasSidePanel::none || !have) {
    if (docked_) {
      // Out of the column at once: until its deferred deletion it would keep half the panel,
      // drawn above the sheet that takes its place.
      panelHost_->layout()->removeWidget(docked_);
      docked_->hide();
      docked_->deleteLater();
    }
    docked_ = nullptr;
  }
  if (sidePanel_ != CanvasSidePanel::none && !docked_) {
    if (wantLibrary) {
      auto* sheet = new NodeLibrarySheet(deps_.customBlocks, createBlock(), panelHost_);
      connect(sheet, &NodeLibrarySheet::picked, this, [this](const WorkflowNode& b) {
        // The source is copied and cleared before the block is added, so it serves one pick. The
        // docked library stays open, and a second pick then adds a block with no connection.
        const auto from = pendingConnectFrom_;
        pendingConnectFrom_.reset();
        addBlock(b, from);
      });
      connect(sheet, &CanvasSheet::closeRequested, this, [this] {
        sidePanel_ = CanvasSidePanel::none;
        // A source left here would connect a block picked in some later, unrelated opening of the
        // library.
        pendingConnectFrom_.reset();
        refresh();
      });
      docked_ = sheet;
    } else {
      auto* sheet = new OfficialTemplatesSheet(panelHost_);
      connect(sheet, &OfficialTemplatesSheet::picked, this, &AutomationCanvasPage::loadTemplate);
      connect(sheet, &CanvasSheet::closeRequested, this, [this] {
        sidePanel_ = CanvasSidePanel::none;
        refresh();
      });
      docked_ = sheet;
    }
    panelHost_->layout()->addWidget(docked_);
    // A widget added to a shown parent would show only on the next turn of the event loop.
    docked_->setVisible(show);
  }
  panelHost_->setVisible(show);
}

// In an area of 1000 by 700 with controls of 40 by 180, the controls go to x = 1000 - 16 - 40 =
// 944 and y = 700 - 16 - 180 = 504, and the banner is 960 wide. The lower bound of 0 keeps the
// banner's width from going negative in a very narrow area.
void AutomationCanvasPage::placeOverlays() {
  const QRect area = canvasArea_->rect();
  banner_->setGeometry(20, 16, std::max(0, area.width() - 40), banner_->sizeHint().height());
  banner_->raise();
  const QSize c = controls_->sizeHint();
  controls_->setGeometry(area.width() - 16 - c.width(), area.height() - 16 - c.height(), c.width(), c.height());
  controls_->raise();
}

void AutomationCanvasPage::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // A resize can cross the wide limit, which changes the button texts, the hint and whether the
  // panel is docked, so the whole page is brought up to date.
  refresh();
}

bool AutomationCanvasPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == canvasArea_ && event->type() == QEvent::Resize) placeOverlays();
  // The resize is observed and not consumed: the base class decides on the return value, so the
  // area still gets its event.
  return EditorPageFrame::eventFilter(watched, event);
}

void AutomationCanvasPage::toggleNodeLibrary(std::optional<QString> connectFrom) {
  if (!wide()) {
    // A modal sheet closes itself when a block is picked.
    QPointer<AutomationCanvasPage> self(this);
    // The popup has its own lifetime, so its callbacks hold guarded pointers to the page and to
    // the route and test them before use. The source card is captured by value, which keeps this
    // path apart from pendingConnectFrom_.
    kit::openAppGlassModalPopup(this, [self, connectFrom](kit::GlassSheetRoute& route) -> QWidget* {
      route.setObjectName(QStringLiteral("libraryDialog"));
      auto* sheet = new NodeLibrarySheet(self ? self->deps_.customBlocks : nullptr, self ? self->createBlock() : nullptr);
      sheet->setPreferredHeight(kSheetHeight);
      QPointer<kit::GlassSheetRoute> r(&route);
      connect(sheet, &CanvasSheet::closeRequested, &route, [r] { if (r) r->close(); });
      connect(sheet, &NodeLibrarySheet::picked, &route, [self, r, connectFrom](const WorkflowNode& b) {
        if (r) r->close();
        if (self) self->addBlock(b, connectFrom);
      });
      return sheet;
    });
    return;
  }
  // Overwritten on each toggle, with nothing when the request came from the top bar, so a source
  // from an earlier opening does not carry over.
  pendingConnectFrom_ = connectFrom;
  sidePanel_ = sidePanel_ == CanvasSidePanel::nodeLibrary ? CanvasSidePanel::none : CanvasSidePanel::nodeLibrary;
  refresh();
}

void AutomationCanvasPage::toggleOfficialTemplates() {
  if (!wide()) {
    QPointer<AutomationCanvasPage> self(this);
    kit::openAppGlassModalPopup(this, [self](kit::GlassSheetRoute& route) -> QWidget* {
      route.setObjectName(QStringLiteral("templatesDialog"));
      auto* sheet = new OfficialTemplatesSheet;
      sheet->setPreferredHeight(kSheetHeight + 40);
      QPointer<kit::GlassSheetRoute> r(&route);
      connect(sheet, &CanvasSheet::closeRequested, &route, [r] { if (r) r->close(); });
      connect(sheet, &OfficialTemplatesSheet::picked, &route, [self, r](const extensions::ExtensionItem& t) {
        if (r) r->close();
        if (self) self->loadTemplate(t);
      });
      return sheet;
    });
    return;
  }
  sidePanel_ = sidePanel_ == CanvasSidePanel::officialTemplates ? CanvasSidePanel::none : CanvasSidePanel::officialTemplates;
  refresh();
}

// Works out which part of the graph the user can see and passes it on in canvas coordinates, so
// that the new block can be placed in view.
void AutomationCanvasPage::addBlock(const WorkflowNode& block, std::optional<QString> connectFrom) {
  // What the user sees of the canvas, less the docked library where it lies over the view.
  QRect seen = view_->rect();
  if (docked_ && docked_->isVisible()) {
    const QRect panel(view_->mapFromGlobal(docked_->mapToGlobal(QPoint())), docked_->size());
    if (panel.intersects(seen)) {
      // The panel's side is told by comparing centres. With a view from 0 to 1199 and a sheet over
      // 900 to 1199, the centres are 1049 and 599, so the right edge moves to 899; a sheet on the
      // left would move the left edge instead.
      if (panel.center().x() > seen.center().x()) seen.setRight(panel.left() - 1);
      else seen.setLeft(panel.right() + 1);
    }
  }
  const QRectF visible(view_->toCanvas(seen.topLeft()), view_->toCanvas(seen.bottomRight()));
  toast(graph_.addBlock(block, connectFrom, visible));
  refresh();
}

void AutomationCanvasPage::loadTemplate(const extensions::ExtensionItem& item) {
  toast(graph_.loadTemplate(item));
  // The run marks are kept by node id and belong to the graph just replaced, so they are cleared
  // before the view is drawn again.
  runningNodeId_.reset();
  completed_.clear();
  refresh();
}

// Shows one inspector at a time: an open one is rejected, which drops its unsaved changes, before
// the next is made. The edit comes back as a whole node through `saved`, so the graph changes in
// one step and cancelling leaves it untouched.
void AutomationCanvasPage::openInspector(const QString& nodeId) {
  const WorkflowNode* node = graph_.find(nodeId);
  // The id may name a block that is no longer in the graph, in which case nothing opens.
  if (!node) return;
  graph_.endMove();
  if (inspector_) inspector_->reject();
  auto* dialog = new NodeInspectorDialog(*node, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &NodeInspectorDialog::saved, this, [this](const WorkflowNode& edited) {
    toast(graph_.replaceNode(edited));
    refresh();
  });
  inspector_ = dialog;
  dialog->open();
}

void AutomationCanvasPage::zoomIn() { view_->zoomBy(0.15); }
void AutomationCanvasPage::zoomOut() { view_->zoomBy(-0.15); }

void AutomationCanvasPage::resetZoom(bool withMessage) {
  // The view goes to scale 1.0 with a fixed offset of 40 by 60, not to a fit of the blocks, so a
  // graph far from the origin may still lie outside the view.
  view_->setView(1.0, QPointF(40, 60));
  if (withMessage) kit::AppToast::show(this, QStringLiteral("视野已复位 (100%)"));
}

// One press undoes at most one thing, tried in this order: the pending link, the side panel, the
// selection. The refresh runs in any case and does no harm when nothing changed.
void AutomationCanvasPage::handleEscape() {
  if (graph_.linkSourceNodeId()) {
    graph_.cancelLink();
    kit::AppToast::show(this, QStringLiteral("已取消连线"));
  } else if (sidePanel_ != CanvasSidePanel::none) {
    sidePanel_ = CanvasSidePanel::none;
    pendingConnectFrom_.reset();
  } else if (graph_.selectedNodeId()) {
    graph_.select(std::nullopt);
  }
  refresh();
}

void AutomationCanvasPage::save() {
  if (!deps_.manager) return;
  // The store's save is done when this returns; its message comes with the graph's `saved`.
  work().spawn([](AutomationCanvasPage* p) -> base::Task<> { co_await p->session().save(false, false); }(this), this);
}

// Runs the graph as it stands on the canvas, saved or not. The page can be destroyed while the run
// is awaited, so members may be touched after the await only once the alive check has passed.
base::Task<> AutomationCanvasPage::runSimulation() {
  if (running_) co_return;
  if (graph_.nodes().empty()) {
    kit::AppToast::showError(this, QStringLiteral("画布中没有组块，请先添加"));
    co_return;
  }
  if (!deps_.run) co_return;
  graph_.endMove();
  // Set before the first suspension, so that a second start finds it and returns. The old marks
  // are cleared in the same go, and the refresh shows the run button as busy.
  running_ = true;
  completed_.clear();
  runningNodeId_.reset();
  refresh();
  // A weak pointer to a flag owned by the page: it expires when the page's members are destroyed,
  // which tells the callbacks and the code after the await that `this` is no longer usable.
  std::weak_ptr<bool> alive = alive_;
  WorkflowRunOptions options;
  options.onStepStart = [this, alive](const WorkflowActionItem& step) {
    if (alive.expired()) return;
    // A step that belongs to no block has no node id, and assigning it clears the mark. The view
    // is updated directly, since a full refresh for each step would redo the panel and the bars
    // for nothing.
    runningNodeId_ = step.nodeId;
    view_->setRun(true, runningNodeId_, completed_);
  };
  options.onStepDone = [this, alive](const WorkflowActionItem& step, const ActionResult& r) {
    if (alive.expired() || !step.nodeId) return;
    // Only steps that really ran and succeeded are marked as done; a skipped step reports success
    // too, so it has to be excluded by its own flag.
    if (r.isSuccess && !r.isSkipped) completed_.insert(*step.nodeId);
    view_->setRun(true, runningNodeId_, completed_);
  };
  extensions::ExtensionItem item = graph_.itemToRun();
  auto run = deps_.run(std::move(item), std::move(options));
  WorkflowRunResult result = co_await std::move(run);
  if (alive.expired()) co_return;
  running_ = false;
  // completed_ is not cleared here: the finished blocks stay marked after the run, until the next
  // run starts or a template is loaded.
  runningNodeId_.reset();
  refresh();
  // A run that left no record has nothing to show, so it ends without the signal and the dialog.
  // The page is already back to idle at this point.
  if (!result.record) co_return;
  Q_EMIT runFinished(result.record);
  auto* dialog = new WorkflowRunResultDialog(result.record, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &WorkflowRunResultDialog::openDetail, this, [this](std::shared_ptr<WorkflowExecutionRecord> r) {
    if (deps_.openRunDetail) deps_.openRunDetail(std::move(r));
  });
  dialog->open();
}

void AutomationCanvasPage::editName() {
  QPointer<AutomationCanvasPage> self(this);
  const QString current = graph_.document().workflowName;
  kit::openAppGlassDialog(this, [self, current](kit::GlassDialogRoute& route) -> QWidget* {
    route.setObjectName(QStringLiteral("renameDialog"));
    kit::GlassTextFieldOptions options;
    options.hintText = QStringLiteral("输入自动化名称...");
    options.autofocus = true;
    auto* field = new kit::AppGlassTextField(options);
    field->setText(current);
    field->lineEdit()->setObjectName(QStringLiteral("renameField"));
    QPointer<kit::GlassDialogRoute> r(&route);
    QPointer<kit::AppGlassTextField> f(field);
    // Shared by the Enter key and the confirm button. The isClosing() test lets the first of them
    // count, so a second press while the dialog is closing does not rename again.
    const auto confirm = [self, r, f] {
      if (!r || r->isClosing()) return;
      // A blank name changes nothing (the graph keeps the old one).
      if (self && f) {
        self->graph_.rename(f->text());
        self->refresh();
      }
      r->close();
    };
    connect(field, &kit::AppGlassTextField::submitted, &route, confirm);
    auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] { if (r) r->close(); });
    cancel->setObjectName(QStringLiteral("renameCancel"));
    auto* ok = new kit::AppGlassDialogAction(QStringLiteral("确定"), confirm, true);
    ok->setObjectName(QStringLiteral("renameOk"));
    return new kit::AppGlassAlertDialog(QStringLiteral("重命名自动化流"), field, {cancel, ok});
  });
}

void AutomationCanvasPage::showShortcutHelp() {
  // Each row names the keys its commands are bound to now (one command: all its keys;
  // several: the first of each); a row whose commands have none is left out.
  static const std::vector<std::pair<std::vector<const char*>, const char*>> commandRows = {
      {{"undo"}, "撤销上一步操作"},
      {{"redo"}, "重做撤销的操作"},
      {{"copy"}, "复制当前选中的组块"},
      {{"paste"}, "粘贴组块至画布"},
      {{"delete"}, "删除选中组块"},
      {{"save_file"}, "保存工作流到能力中心"},
      {{"automation_layout"}, "自动整理排版"},
      {{"automation_run"}, "开始学习流程"},
      {{"zoom_reset"}, "视野居中复位 (100%)"},
      {{"zoom_in", "zoom_out"}, "放大 / 缩小画布视野"},
      {{"automation_escape"}, "取消连线 / 关闭侧栏 / 取消选中"},
  };
  std::vector<std::pair<QString, QString>> rows;
  for (const auto& [ids, what] : commandRows) {
    QStringList keys;
    for (const char* id : ids) {
      const QList<QKeySequence> bound = commands().registry().shortcuts(commands().id(), QLatin1String(id));
      // With the default keys the zoom row takes Ctrl+= from zoom_in, leaving out its second key,
      // and Ctrl+- from zoom_out, while the redo row lists both of its keys. For a command with no
      // key, mid(0, 1) of an empty list is empty, so nothing is added.
      for (const QKeySequence& k : ids.size() == 1 ? bound : bound.mid(0, 1)) keys << kit::shortcutText(k);
    }
    if (!keys.isEmpty()) rows.emplace_back(keys.join(QStringLiteral(" / ")), QString::fromUtf8(what));
  }
  // The rows are copied into the builder, so the dialog shows the keys as they were when it was
  // opened and needs nothing from the page afterwards.
  kit::openAppGlassDialog(this, [rows](kit::GlassDialogRoute& route) -> QWidget* {
    route.setObjectName(QStringLiteral("shortcutHelp"));
    auto* title = new QWidget;
    auto* h = new QHBoxLayout(title);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    auto* icon = kit::sizedLabel(QStringLiteral("⌨"), 18, true, title);
    kit::setTextColor(icon, kPageGreen);
    h->addWidget(icon);
    auto* text = kit::sizedLabel(QStringLiteral("自动化画布快捷键速查指南"), 16, true, title);
    kit::followTextColor(text, [](const kit::KitStyle& st) { return st.colors.text; });
    h->addWidget(text, 1);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("shortcutRows"));
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 4, 0, 4);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    int row = 0;
    for (const auto& [keys, what] : rows) {
      auto* k = new ShortcutChip(keys, body);
      grid->addWidget(k, row, 0, Qt::AlignLeft);
      auto* d = kit::sizedLabel(what, 13, false, body);
      d->setObjectName(QStringLiteral("shortcutDescription"));
      kit::followTextColor(d, [](const kit::KitStyle& st) { return st.colors.textSecondary; });
      grid->addWidget(d, row, 1);
      ++row;
    }
    grid->setColumnStretch(1, 1);
    QPointer<kit::GlassDialogRoute> r(&route);
    auto* ok = new kit::AppGlassDialogAction(QStringLiteral("我知道了"), [r] { if (r) r->close(); }, true);
    ok->setObjectName(QStringLiteral("shortcutOk"));
    ok->setActionStyle({.fill = kPageGreen});
    return new kit::AppGlassAlertDialog(title, body, {ok});
  });
}

}  // namespace hz::automation::canvas
