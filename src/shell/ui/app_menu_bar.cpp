#include "shell/ui/app_menu_bar.h"

#include "engine/command_registry.h"
#include "engine/engine.h"
#include "kit/core/shortcut_text.h"
#include "kit/ui/glass_route.h"
#include "seams/core/app_menu_event_bus.h"
#include "shell/core/multi_window_service.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace hz::shell {

namespace {

QKeySequence keys(const char* text) { return QKeySequence(QString::fromLatin1(text)); }

// Tab, Return and Backspace are menu shortcuts of the mind map; in a text field they keep
// their usual meaning.
class TextFieldKeys : public QObject {
 public:
  TextFieldKeys(QWidget* window, QObject* parent) : QObject(parent), window_(window) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ShortcutOverride) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !window_ || widget->window() != window_->window()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods = key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (mods != Qt::NoModifier) return false;
    switch (key->key()) {
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Backspace:
        break;
      default:
        return false;
    }
    const bool textInput = qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget) ||
                           qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QAbstractSpinBox*>(widget) ||
                           widget->inputMethodQuery(Qt::ImEnabled).toBool();
    if (textInput) event->accept();
    return false;
  }

 private:
  QPointer<QWidget> window_;
};

}  // namespace

AppMenuBar::AppMenuBar(engine::Engine& engine, QWidget* parent)
    : QMenuBar(parent), engine_(engine), commands_(&engine.get<engine::CommandRegistry>()),
      commandsAlive_(commands_->lifetime()) {
  setObjectName(QStringLiteral("AppMenuBar"));
  setNativeMenuBar(false);
  qApp->installEventFilter(new TextFieldKeys(this, this));

  QMenu* app = addMenu(QStringLiteral("衡知册"));
  addItem(app, QStringLiteral("关于 衡知册"), {}, QStringLiteral("open_about"));
  app->addSeparator();
  addItem(app, QStringLiteral("偏好设置..."), {keys("Ctrl+,")}, QStringLiteral("open_preferences"));
  app->addSeparator();
  addItem(app, QStringLiteral("退出 衡知册"), {keys("Ctrl+Q")}, QStringLiteral("quit"));

  QMenu* file = addMenu(QStringLiteral("文件"));
  addItem(file, QStringLiteral("关闭窗口"), {keys("Ctrl+W")}, QStringLiteral("close_window"));
  file->addSeparator();
  addItem(file, QStringLiteral("打开 (.qmind)..."), {keys("Ctrl+O")}, QStringLiteral("open_file"));
  addItem(file, QStringLiteral("导入 (.md)..."), {keys("Ctrl+Alt+I")}, QStringLiteral("import_markdown"));
  addItem(file, QStringLiteral("导入 Word 笔记 (.docx)..."), {keys("Ctrl+Shift+I")}, QStringLiteral("import_docx"));
  file->addSeparator();
  addItem(file, QStringLiteral("保存"), {keys("Ctrl+S")}, QStringLiteral("save_file"));
  addItem(file, QStringLiteral("另存为 (.qmind)..."), {keys("Ctrl+Shift+S")}, QStringLiteral("save_as"));
  file->addSeparator();
  QMenu* exportMenu = file->addMenu(QStringLiteral("导出为"));
  addItem(exportMenu, QStringLiteral("PNG 高清图片 (.png)..."), {}, QStringLiteral("export_png"));
  addItem(exportMenu, QStringLiteral("PDF 文档 (.pdf)..."), {}, QStringLiteral("export_pdf"));
  addItem(exportMenu, QStringLiteral("Markdown 文档 (.md)..."), {}, QStringLiteral("export_markdown"));

  QMenu* edit = addMenu(QStringLiteral("编辑"));
  addItem(edit, QStringLiteral("撤销"), {keys("Ctrl+Z")}, QStringLiteral("undo"));
  addItem(edit, QStringLiteral("重做"), {keys("Ctrl+Shift+Z")}, QStringLiteral("redo"));
  edit->addSeparator();
  addItem(edit, QStringLiteral("剪切"), {keys("Ctrl+X")}, QStringLiteral("cut"));
  addItem(edit, QStringLiteral("复制"), {keys("Ctrl+C")}, QStringLiteral("copy"));
  addItem(edit, QStringLiteral("粘贴为子节点"), {keys("Ctrl+V")}, QStringLiteral("paste"));
  addItem(edit, QStringLiteral("删除主题"), {keys("Backspace")}, QStringLiteral("delete"));
  addItem(edit, QStringLiteral("删除父主题 (提升下级)"), {keys("Shift+Backspace")}, QStringLiteral("delete_parent"));
  addItem(edit, QStringLiteral("全选"), {keys("Ctrl+A")}, QStringLiteral("select_all"));

  QMenu* insert = addMenu(QStringLiteral("插入"));
  addItem(insert, QStringLiteral("插入子主题"), {keys("Tab")}, QStringLiteral("insert_child_node"));
  addItem(insert, QStringLiteral("插入同级主题"), {keys("Return"), keys("Enter")}, QStringLiteral("insert_sibling_node"));
  addItem(insert, QStringLiteral("插入上级同级主题"),
          {QKeySequence(Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::SHIFT | Qt::Key_Backtab)},
          QStringLiteral("insert_sibling_before_node"));
  addItem(insert, QStringLiteral("插入父主题"), {}, QStringLiteral("insert_parent_node"));
  insert->addSeparator();
  addItem(insert, QStringLiteral("问一问AI..."), {}, QStringLiteral("ask_ai"));

  QMenu* view = addMenu(QStringLiteral("视图"));
  addItem(view, QStringLiteral("放大"), {keys("Ctrl+=")}, QStringLiteral("zoom_in"));
  addItem(view, QStringLiteral("缩小"), {keys("Ctrl+-")}, QStringLiteral("zoom_out"));
  addItem(view, QStringLiteral("自适应视野居中"), {keys("Ctrl+0")}, QStringLiteral("zoom_reset"));
  view->addSeparator();
  addItem(view, QStringLiteral("居中显示导图"), {}, QStringLiteral("center_map"));

  QMenu* window = addMenu(QStringLiteral("窗口"));
  addItem(window, QStringLiteral("新建只读主窗口"), {keys("Ctrl+Shift+N")}, QStringLiteral("new_window"));
  addItem(window, QStringLiteral("最小化"), {keys("Ctrl+M")}, QStringLiteral("minimize"));
  addItem(window, QStringLiteral("缩放窗口"), {}, QStringLiteral("zoom"));
  window->addSeparator();
  addItem(window, QStringLiteral("切换全屏"), {kit::fullScreenShortcut()}, QStringLiteral("full_screen"));

  listener_ = commands_->onChanged([this] { refreshStates(); });
  for (QAction* top : actions()) {
    if (QMenu* m = top->menu()) connect(m, &QMenu::aboutToShow, this, &AppMenuBar::refreshStates);
  }
  refreshStates();
}

AppMenuBar::~AppMenuBar() {
  if (commandsAlive_.expired()) return;
  commands_->removeListener(listener_);
  for (const QString& id : registered_) commands_->remove(engine::CommandRegistry::kWindowScope, id);
}

namespace {
const QStringList& windowCommands() {
  static const QStringList kNames = {QStringLiteral("minimize"), QStringLiteral("zoom"), QStringLiteral("full_screen"),
                                     QStringLiteral("quit")};
  return kNames;
}
}  // namespace

QAction* AppMenuBar::addItem(QMenu* menu, const QString& label, const QList<QKeySequence>& shortcuts,
                             const QString& name) {
  engine::CommandRegistry& commands = *commands_;
  engine::Command command;
  command.id = name;
  command.label = label;
  command.shortcuts = shortcuts;
  if (windowCommands().contains(name)) {
    command.run = [this, name] { runWindowCommand(name); };
  } else {
    command.run = [this, name] { engine_.get<seams::AppMenuEventBus>().fire(name); };
  }
  if (commands.add(engine::CommandRegistry::kWindowScope, std::move(command))) registered_ << name;

  // The menu shows the shortcut as a Linux desktop names it, not in Qt's translated words
  // ("退格") nor as X11 reports Shift+Tab ("Backtab").
  constexpr auto window = engine::CommandRegistry::kWindowScope;
  const QString keyText = commands.shortcutText(window, name);
  QAction* action = menu->addAction(keyText.isEmpty() ? commands.label(window, name)
                                                      : commands.label(window, name) + QLatin1Char('\t') + keyText);
  action->setObjectName(name);
  action->setShortcuts(commands.shortcuts(window, name));
  action->setAutoRepeat(true);
  connect(action, &QAction::triggered, this, [this, name]() { trigger(name); });
  actions_.insert(name, action);
  return action;
}

void AppMenuBar::trigger(const QString& name) {
  static const QStringList kReadOnlyItems = {QStringLiteral("new_window"), QStringLiteral("close_window"),
                                             QStringLiteral("minimize"),   QStringLiteral("zoom"),
                                             QStringLiteral("full_screen"), QStringLiteral("quit")};
  const bool readOnly = engine_.isReadOnlyWindow();
  if (readOnly && !kReadOnlyItems.contains(name)) return;
  // A dialog or tour over the page is modal: a menu key such as Return must not reach the
  // page behind it (it would add a topic while the user reads the dialog). A read-only
  // window's own commands act on the window: its dialogs cannot be answered, so closing and
  // opening windows must stay possible under them.
  if (!windowCommands().contains(name) && !readOnly && kit::GlassRoute::topRoute(this)) return;
  commands_->run(name);
}

void AppMenuBar::refreshStates() {
  const engine::CommandRegistry& commands = *commands_;
  for (auto it = actions_.cbegin(); it != actions_.cend(); ++it) {
    QAction* action = it.value();
    action->setEnabled(commands.isEnabled(it.key()));
    const engine::Command* c = commands.find(it.key());
    const bool checkable = c && c->checked;
    action->setCheckable(checkable);
    if (checkable) action->setChecked(commands.isChecked(it.key()));
  }
}

void AppMenuBar::runWindowCommand(const QString& name) {
  auto* windows = &engine_.get<MultiWindowService>();
  // Started without waiting; a failure reaches the engine's error handling.
  if (name == QLatin1String("minimize")) {
    engine_.spawn([](MultiWindowService* w) -> base::Task<> { co_await w->minimizeCurrentWindow(); }(windows));
  } else if (name == QLatin1String("zoom")) {
    engine_.spawn([](MultiWindowService* w) -> base::Task<> { co_await w->zoomCurrentWindow(); }(windows));
  } else if (name == QLatin1String("full_screen")) {
    engine_.spawn([](MultiWindowService* w) -> base::Task<> { co_await w->toggleFullScreenCurrentWindow(); }(windows));
  } else if (name == QLatin1String("quit")) {
    engine_.spawn([](MultiWindowService* w) -> base::Task<> { co_await w->quitApplication(); }(windows));
  }
}

}  // namespace hz::shell

#include "moc_app_menu_bar.cpp"
