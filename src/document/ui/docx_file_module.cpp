/*
 * Puts the Word editor's file commands into a command scope and carries out two of them itself,
 * printing and the figures dialog. The others hand over to DocxFileActions: the coroutine actions
 * are spawned on the frame's work, the exports are plain calls. Whether a command may run is asked
 * of the frame at that moment, not at registration. Separately from the commands, firstShown asks
 * for a name when the context was built with promptSaveAs.
 */
#include "document/ui/docx_file_module.h"

#include "document/core/docx_document_store.h"
#include "document/core/paragraph_rules.h"
#include "document/ui/docx_ink_module.h"
#include "document/ui/docx_text_module.h"
#include "editing/ui/editor_page_frame.h"
#include "engine/command_registry.h"
#include "kit/ui/glass_dialog.h"

#include <QLineEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QTextEdit>

namespace hz::document {

void DocxFileModule::addCommands(engine::CommandScope& scope) {
  editing::EditorPageFrame* frame = &c_.frame;
  DocxFileActions* actions = &c_.actions;
  DocxFileModule* self = this;
  // Save and new need a page that is still open and may write. Everything registered with the
  // second test also works on a read-only document.
  const auto writable = [frame] { return !frame->hasLeft() && !frame->isReadOnly(); };
  const auto open = [frame] { return !frame->hasLeft(); };
  // Takes a plain function pointer, so only a lambda without captures fits. That matters because
  // captures of a coroutine lambda live in the lambda object, while the pointer passed as a
  // parameter is kept in the coroutine's own frame.
  const auto spawn = [frame, actions](base::Task<> (*make)(DocxFileActions*)) {
    return [frame, actions, make] { frame->work().spawn(make(actions)); };
  };
  const auto add = [&scope](QString id, QString label, QList<QKeySequence> keys, std::function<void()> run,
                            std::function<bool()> enabled) {
    scope.add(engine::Command{.id = std::move(id), .label = std::move(label), .shortcuts = std::move(keys),
                              .enabled = std::move(enabled), .run = std::move(run)});
  };
  // The wrapper drops the SaveOutcome: save returns a task with a value, spawn takes one without.
  add(QStringLiteral("save_file"), QStringLiteral("保存"), {QKeySequence(Qt::CTRL | Qt::Key_S)},
      spawn([](DocxFileActions* a) -> base::Task<> { co_await a->save(true); }), writable);
  add(QStringLiteral("docx_new"), QStringLiteral("新建"), {QKeySequence(Qt::CTRL | Qt::Key_N)},
      spawn([](DocxFileActions* a) -> base::Task<> { co_await a->newDocument(); }), writable);
  // Opening puts another document in the page: a read-only one may do it too.
  add(QStringLiteral("docx_open"), QStringLiteral("打开"), {},
      spawn([](DocxFileActions* a) -> base::Task<> { co_await a->openLocalFile(); }), open);
  add(QStringLiteral("docx_save_as"), QStringLiteral("另存为"), {},
      spawn([](DocxFileActions* a) -> base::Task<> { co_await a->saveAs(); }), open);
  add(QStringLiteral("docx_export_pdf"), QStringLiteral("导出为 PDF 文档"), {}, [actions] { actions->exportAs(QStringLiteral("pdf")); }, open);
  add(QStringLiteral("docx_export_md"), QStringLiteral("导出为 Markdown (.md)"), {}, [actions] { actions->exportAs(QStringLiteral("md")); }, open);
  add(QStringLiteral("docx_export_txt"), QStringLiteral("导出为纯文本 (.txt)"), {}, [actions] { actions->exportAs(QStringLiteral("txt")); }, open);
  add(QStringLiteral("docx_print"), QStringLiteral("打印"), {}, [self] { self->printDocument(); }, open);
  add(QStringLiteral("docx_statistics"), QStringLiteral("文档信息"), {}, [self] { self->showStatistics(); }, open);
}

base::Task<> DocxFileModule::firstShown() {
  if (!c_.promptSaveAs) co_return;
  // Cleared before the wait, so a second call while the question is still open returns at once.
  c_.promptSaveAs = false;
  base::Task<> asking = c_.actions.saveAs();
  co_await std::move(asking);
}


void DocxFileModule::printDocument() {
  QPrinter printer(QPrinter::HighResolution);
  // The name is set before the dialog opens; the dialog then writes the user's choices into this
  // same printer object, which is why its name is read only afterwards.
  printer.setDocName(nodeTitleOf(c_.title.text()));
  QPrintDialog dialog(&printer, &c_.frame);
  dialog.setWindowTitle(QStringLiteral("打印 Word 笔记"));
  if (dialog.exec() != QDialog::Accepted) return;
  // The returned unique_ptr is a temporary that lives to the end of this statement, long enough
  // for print to finish.
  c_.actions.printableDocument()->print(&printer);
  c_.frame.toast(QStringLiteral("已发送到打印机: ") + printer.printerName());
}

void DocxFileModule::showStatistics() {
  const DocumentStatistics st = documentStatistics(c_.text.editor()->document()->toPlainText());
  // Each arg fills the lowest place number still open, so the calls must keep the order of the
  // lines.
  const QString body = QStringLiteral("字数 (中英符合计)：%1\n字符数 (含空格)：%2\n字符数 (不计空格)：%3\n自然段落数：%4\n手绘墨迹数量：%5 条")
                           .arg(st.words)
                           .arg(st.charsWithSpaces)
                           .arg(st.charsWithoutSpaces)
                           .arg(st.paragraphs)
                           .arg(c_.ink.strokeCount());
  // The builder holds a copy of the finished text, so building the dialog reads neither the editor
  // nor the ink again.
  kit::GlassDialogBuilder builder = [body](kit::GlassDialogRoute& route) -> QWidget* {
    QPointer<kit::GlassDialogRoute> r(&route);
    // The button holds the route weakly: a click after the route is gone does nothing.
    auto* ok = new kit::AppGlassDialogAction(QStringLiteral("好的"), [r] {
      if (r) r->close(QVariant(true));
    }, true);
    return new kit::AppGlassAlertDialog(QStringLiteral("文档字数与统计"), body, QList<QWidget*>{ok});
  };
  kit::openAppGlassDialog(&c_.frame, builder, true);
}

}  // namespace hz::document
