#include "shell/ui/app_menu_bar.h"

#include "engine/command_registry.h"
#include "engine/engine.h"
#include "kit/ui/glass_route.h"
#include "shell/ui/window_commands.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace hz::shell {

namespace {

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

// The mind-map editor's entries: the window gives hints for them while no editor is shown.
bool isMapEntry(const QString& id) {
  static const QStringList kIds = {
      QStringLiteral("open_file"),         QStringLiteral("save_as"),           QStringLiteral("export_png"),
      QStringLiteral("export_pdf"),        QStringLiteral("export_markdown"),   QStringLiteral("undo"),
      QStringLiteral("redo"),              QStringLiteral("cut"),               QStringLiteral("copy"),
      QStringLiteral("paste"),             QStringLiteral("delete"),            QStringLiteral("delete_parent"),
      QStringLiteral("select_all"),        QStringLiteral("insert_child_node"), QStringLiteral("insert_sibling_node"),
      QStringLiteral("insert_sibling_before_node"), QStringLiteral("insert_parent_node"), QStringLiteral("ask_ai"),
      QStringLiteral("zoom_in"),           QStringLiteral("zoom_out"),          QStringLiteral("zoom_reset"),
      QStringLiteral("center_map")};
  return kIds.contains(id);
}

// A menu shows while one of its entries (or of its submenus) does.
bool anyEntryVisible(const QMenu* menu) {
  for (const QAction* a : menu->actions()) {
    if (a->isSeparator() || !a->isVisible()) continue;
    if (!a->menu() || anyEntryVisible(a->menu())) return true;
  }
  return false;
}

}  // namespace

AppMenuBar::AppMenuBar(engine::Engine& engine, QWidget* parent)
    : QMenuBar(parent), engine_(engine), commands_(&engine.get<engine::CommandRegistry>()),
      commandsAlive_(commands_->lifetime()) {
  setObjectName(QStringLiteral("AppMenuBar"));
  setNativeMenuBar(false);
  qApp->installEventFilter(new TextFieldKeys(this, this));

  // Each entry is a command id of the window's registry; an empty one is a separator.
  auto fill = [this](QMenu* menu, std::initializer_list<const char*> ids) {
    for (const char* id : ids) {
      if (*id) addItem(menu, QString::fromLatin1(id));
      else menu->addSeparator();
    }
  };
  fill(addMenu(QStringLiteral("衡知册")), {"open_about", "", "open_preferences", "", "quit"});
  QMenu* file = addMenu(QStringLiteral("文件"));
  fill(file, {"close_window", "", "open_file", "import_markdown", "import_docx", "", "save_file", "save_as", ""});
  fill(file->addMenu(QStringLiteral("导出为")), {"export_png", "export_pdf", "export_markdown"});
  fill(addMenu(QStringLiteral("编辑")),
       {"undo", "redo", "", "cut", "copy", "paste", "delete", "delete_parent", "select_all"});
  fill(addMenu(QStringLiteral("插入")), {"insert_child_node", "insert_sibling_node", "insert_sibling_before_node",
                                         "insert_parent_node", "", "ask_ai"});
  fill(addMenu(QStringLiteral("视图")), {"zoom_in", "zoom_out", "zoom_reset", "", "center_map"});
  fill(addMenu(QStringLiteral("窗口")), {"new_window", "minimize", "zoom", "", "full_screen"});

  listener_ = commands_->onChanged([this] { refreshStates(); });
  for (QAction* top : actions()) {
    if (QMenu* m = top->menu()) connect(m, &QMenu::aboutToShow, this, &AppMenuBar::refreshStates);
  }
  refreshStates();
}

AppMenuBar::~AppMenuBar() {
  if (commandsAlive_.expired()) return;
  commands_->removeListener(listener_);
}

QStringList AppMenuBar::commandIds() const {
  QStringList ids;
  for (const QAction* a : std::as_const(order_)) ids << a->objectName();
  return ids;
}

QAction* AppMenuBar::addItem(QMenu* menu, const QString& id) {
  QAction* action = menu->addAction(id);
  action->setObjectName(id);
  action->setAutoRepeat(true);
  connect(action, &QAction::triggered, this, [this, id]() { trigger(id); });
  actions_.insert(id, action);
  order_ << action;
  return action;
}

void AppMenuBar::trigger(const QString& id) {
  const bool readOnly = engine_.isReadOnlyWindow();
  if (readOnly && !runsInReadOnlyWindow(id)) return;
  // A dialog or tour over the page is modal: a menu key such as Return must not reach the
  // page behind it (it would add a topic while the user reads the dialog). A read-only
  // window's own commands act on the window: its dialogs cannot be answered, so closing and
  // opening windows must stay possible under them.
  if (!actsOnWindow(id) && !readOnly && kit::GlassRoute::topRoute(this)) return;
  commands_->run(id);
}

bool AppMenuBar::actsOnWindow(const QString& id) {
  static const QStringList kIds = {QStringLiteral("minimize"), QStringLiteral("zoom"), QStringLiteral("full_screen"),
                                   QStringLiteral("quit")};
  return kIds.contains(id);
}

void AppMenuBar::refreshStates() {
  const engine::CommandRegistry& commands = *commands_;
  constexpr auto window = engine::CommandRegistry::kWindowScope;
  const bool readOnly = engine_.isReadOnlyWindow();
  // The current page is an editor of another kind (it saves, but opens no mind map, as a Word
  // document does): the mind map's entries show only where the page has them itself.
  const engine::CommandRegistry::ScopeId active = commands.activeScope();
  auto ownOfPage = [&](const QString& id) {
    const engine::Command* c = commands.find(active, id);
    return c && c != commands.findIn(window, id);
  };
  const bool otherEditor = active != window && ownOfPage(QStringLiteral("save_file")) && !ownOfPage(QStringLiteral("open_file"));
  for (auto it = actions_.cbegin(); it != actions_.cend(); ++it) {
    QAction* action = it.value();
    const QString& id = it.key();
    if (otherEditor && isMapEntry(id) && !ownOfPage(id)) {
      action->setVisible(false);
      action->setShortcuts({});
      action->setEnabled(false);
      continue;
    }
    // The entry's words and keys are those of the window's command of its id (else of the
    // command the active scope finds); an entry nobody registered (yet) is not shown.
    // Over an editor of another kind, an entry it has itself is in its words ("粘贴", not the
    // map's "粘贴为子节点").
    const engine::Command* shown = otherEditor && ownOfPage(id) ? nullptr : commands.findIn(window, id);
    const engine::CommandRegistry::ScopeId from = shown ? window : commands.activeScope();
    if (!shown) shown = commands.find(id);
    action->setVisible(shown != nullptr);
    if (!shown) {
      action->setShortcuts({});
      action->setEnabled(false);
      continue;
    }
    // The menu shows the shortcut as a Linux desktop names it, not in Qt's translated words
    // ("退格") nor as X11 reports Shift+Tab ("Backtab").
    const QString keyText = commands.shortcutText(from, id);
    const QString label = commands.label(from, id);
    const QString text = keyText.isEmpty() ? label : label + QLatin1Char('\t') + keyText;
    if (action->text() != text) action->setText(text);
    const QList<QKeySequence> keys = commands.shortcuts(from, id);
    if (action->shortcuts() != keys) action->setShortcuts(keys);
    action->setEnabled(commands.isEnabled(id) && (!readOnly || runsInReadOnlyWindow(id)));
    const engine::Command* c = commands.find(id);
    const bool checkable = c && c->checked;
    action->setCheckable(checkable);
    if (checkable) action->setChecked(commands.isChecked(id));
  }
  for (QAction* top : actions())
    if (QMenu* m = top->menu()) {
      for (QAction* inner : m->actions())
        if (inner->menu()) inner->setVisible(anyEntryVisible(inner->menu()));
      top->setVisible(anyEntryVisible(m));
    }
}

}  // namespace hz::shell

#include "moc_app_menu_bar.cpp"
