/*
 * Fills the window scope of the command registry with ids, labels, default keys and actions, all
 * through one local helper that also decides what a read-only window may run. Actions hold plain
 * pointers to the engine and the window UI and look their services up only when triggered, so both
 * objects must outlive the registered commands. Work that takes time is handed to the engine as a
 * task, and the action returns without its result. Editor commands get stand-by actions here: a
 * toast for file, export and topic commands, nothing for plain edits.
 */
#include "shell/ui/window_commands.h"

#include "engine/command_registry.h"
#include "engine/engine.h"
#include "engine/ui/window_ui.h"
#include "kit/core/shortcut_text.h"
#include "shell/core/multi_window_service.h"
#include "shell/ui/file_open_service.h"

namespace hz::shell {

namespace {

using engine::Engine;

// Reads the text as Latin-1, so pass only plain key names here.
QKeySequence keys(const char* text) { return QKeySequence(QString::fromLatin1(text)); }

}  // namespace

// Matches the whole id: "zoom" is in the list, "zoom_in" is not. An id missing from the list
// answers false, so a newly added command is disabled in read-only windows until it is listed
// here.
bool runsInReadOnlyWindow(const QString& id) {
  static const QStringList kIds = {QStringLiteral("new_window"), QStringLiteral("close_window"),
                                   QStringLiteral("minimize"),   QStringLiteral("zoom"),
                                   QStringLiteral("full_screen"), QStringLiteral("quit")};
  return kIds.contains(id);
}

void registerWindowCommands(Engine& engine, engine::ui::WindowUi& ui) {
  engine::CommandRegistry& registry = engine.get<engine::CommandRegistry>();
  Engine* e = &engine;
  engine::ui::WindowUi* windowUi = &ui;
  auto add = [&registry, e](const char* id, const QString& label, QList<QKeySequence> shortcuts,
                            std::function<void()> run) {
    engine::Command c;
    c.id = QString::fromLatin1(id);
    c.label = label;
    c.shortcuts = std::move(shortcuts);
    // Must run before c is moved into the registry, since it reads c.id. The test asks the engine
    // each time it is evaluated; window commands keep an empty enabled function instead.
    if (!runsInReadOnlyWindow(c.id)) c.enabled = [e] { return !e->isReadOnlyWindow(); };
    c.run = std::move(run);
    registry.add(engine::CommandRegistry::kWindowScope, std::move(c));
  };
  auto windows = [e] { return &e->get<MultiWindowService>(); };
  auto files = [e] { return &e->get<FileOpenService>(); };
  // Started without waiting; a failure reaches the engine's error handling.
  add("quit", QStringLiteral("退出 衡知册"), {keys("Ctrl+Q")}, [e, windows] {
    // The coroutine lambda captures nothing and takes the service as a parameter. Parameters are
    // kept in the coroutine's frame, while captures would live in the temporary lambda, which is
    // gone when this statement ends and the task may still be running. The other spawned commands
    // follow the same rule.
    e->spawn([](MultiWindowService* w) -> base::Task<> { co_await w->quitApplication(); }(windows()));
  });
  add("close_window", QStringLiteral("关闭窗口"), {keys("Ctrl+W")}, [files] { files()->handleCloseWindowOrPage(); });
  add("new_window", QStringLiteral("新建只读主窗口"), {keys("Ctrl+Shift+N")}, [e, windows] {
    e->spawn([](MultiWindowService* w) -> base::Task<> { co_await w->openNewMainWindow(); }(windows()));
  });
  add("minimize", QStringLiteral("最小化"), {keys("Ctrl+M")}, [e, windows] {
    e->spawn([](MultiWindowService* w) -> base::Task<> { co_await w->minimizeCurrentWindow(); }(windows()));
  });
  add("zoom", QStringLiteral("缩放窗口"), {}, [e, windows] {
    e->spawn([](MultiWindowService* w) -> base::Task<> { co_await w->zoomCurrentWindow(); }(windows()));
  });
  add("full_screen", QStringLiteral("切换全屏"), {kit::fullScreenShortcut()}, [e, windows] {
    e->spawn([](MultiWindowService* w) -> base::Task<> { co_await w->toggleFullScreenCurrentWindow(); }(windows()));
  });

  // --- the file pickers
  add("open_file", QStringLiteral("打开 (.qmind)..."), {keys("Ctrl+O")}, [e, files, windowUi] {
    // The QPointer turns null if the root widget is destroyed while the task is still waiting,
    // where a plain pointer would dangle.
    e->spawn([](FileOpenService* s, QPointer<QWidget> c) -> base::Task<> { co_await s->pickAndOpenQmind(c); }(
        files(), windowUi->rootWidget()));
  });
  add("import_markdown", QStringLiteral("导入 (.md)..."), {keys("Ctrl+Alt+I")}, [e, files] {
    e->spawn([](FileOpenService* s) -> base::Task<> { co_await s->pickAndImportMarkdown(); }(files()));
  });
  add("import_docx", QStringLiteral("导入 Word 笔记 (.docx)..."), {keys("Ctrl+Shift+I")}, [e, files, windowUi] {
    e->spawn([](FileOpenService* s, QPointer<QWidget> c) -> base::Task<> { co_await s->pickAndImportDocx(c); }(
        files(), windowUi->rootWidget()));
  });

  // --- the editors' entries while no editor is shown: a hint, or nothing for the edits
  auto hint = [windowUi](const QString& text) {
    return [windowUi, text] {
      if (windowUi->rootWidget()) windowUi->showToast(text, kit::ToastKind::Normal);
    };
  };
  const QString noMap = QStringLiteral("当前未在思维导图编辑状态，请先打开或选择一个导图工程");
  const QString noExport = QStringLiteral("请先打开思维导图工程后再进行导出");
  const QString noTopic = QStringLiteral("请先在思维导图编辑界面中选定节点进行操作");
  add("save_file", QStringLiteral("保存"), {keys("Ctrl+S")}, hint(noMap));
  add("save_as", QStringLiteral("另存为 (.qmind)..."), {keys("Ctrl+Shift+S")}, hint(noMap));
  add("export_png", QStringLiteral("PNG 高清图片 (.png)..."), {}, hint(noExport));
  add("export_pdf", QStringLiteral("PDF 文档 (.pdf)..."), {}, hint(noExport));
  add("export_markdown", QStringLiteral("Markdown 文档 (.md)..."), {}, hint(noExport));
  add("insert_child_node", QStringLiteral("插入子主题"), {keys("Tab")}, hint(noTopic));
  // Qt has two keys here: Return on the main block and Enter on the keypad, so both are bound.
  add("insert_sibling_node", QStringLiteral("插入同级主题"), {keys("Return"), keys("Enter")}, hint(noTopic));
  // Qt can report Shift+Tab as Backtab, so both forms are bound to make the shortcut work either
  // way.
  add("insert_sibling_before_node", QStringLiteral("插入上级同级主题"),
      {QKeySequence(Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::SHIFT | Qt::Key_Backtab)}, hint(noTopic));
  add("insert_parent_node", QStringLiteral("插入父主题"), {}, hint(noTopic));
  add("ask_ai", QStringLiteral("问一问AI..."), {}, hint(noTopic));
  const auto nothing = [] {};
  add("undo", QStringLiteral("撤销"), {keys("Ctrl+Z")}, nothing);
  add("redo", QStringLiteral("重做"), {keys("Ctrl+Shift+Z")}, nothing);
  add("cut", QStringLiteral("剪切"), {keys("Ctrl+X")}, nothing);
  add("copy", QStringLiteral("复制"), {keys("Ctrl+C")}, nothing);
  add("paste", QStringLiteral("粘贴为子节点"), {keys("Ctrl+V")}, nothing);
  add("delete", QStringLiteral("删除主题"), {keys("Backspace")}, nothing);
  add("delete_parent", QStringLiteral("删除父主题 (提升下级)"), {keys("Shift+Backspace")}, nothing);
  add("select_all", QStringLiteral("全选"), {keys("Ctrl+A")}, nothing);
  add("zoom_in", QStringLiteral("放大"), {keys("Ctrl+=")}, nothing);
  add("zoom_out", QStringLiteral("缩小"), {keys("Ctrl+-")}, nothing);
  add("zoom_reset", QStringLiteral("自适应视野居中"), {keys("Ctrl+0")}, nothing);
  add("center_map", QStringLiteral("居中显示导图"), {}, nothing);
}

}  // namespace hz::shell
