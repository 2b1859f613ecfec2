/*
 * Turns the page's file commands into coroutines that pick a file, ask a question, or prepare
 * bytes, then either replace the open map or write a copy of it. Incoming maps all pass through
 * replace(), and reads from disk pass through readPickedFile(), which shares one progress panel
 * between overlapping reads. Outgoing files use the desktop save panel when a messenger is
 * present, or an export dialog. Because the page can close during a wait, the coroutines hold a
 * QPointer to the module and test it before touching members again. Successful writes record their
 * path in lastWrittenPath_.
 */
#include "mindmap/page_modules/map_file_commands.h"

#include "base/describe_exception.h"
#include "base/log.h"
#include "kit/core/shortcut_text.h"
#include "kit/ui/glass_dialog.h"
#include "editing/core/editor_leave.h"
#include "kit/ui/widget_style.h"
#include "mindmap/model/document_reader.h"
#include "mindmap/lock/editor_password_lock.h"
#include "mindmap/host/mind_map_save_panel.h"
#include "mindmap/model/node_ids.h"
#include "mindmap/lock_ui/editor_password_dialogs.h"
#include "mindmap/canvas/map_export_drawing.h"
#include "mindmap/dialogs/mind_map_export_dialog.h"
#include "engine/command_registry.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "editing/core/document_session.h"
#include "mindmap/page_modules/editor_page_services.h"
#include "mindmap/page_modules/map_session_side.h"
#include "mindmap/chrome/compact_chrome.h"
#include "mindmap/submaps/sub_map_builder.h"

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QFileInfo>
#include <QMenu>
#include <QVariant>

namespace hz::mindmap {

namespace {

// The name up to the last dot (the whole name when it has none).
QString baseNameOf(const QString& fileName) {
  const int dot = fileName.lastIndexOf(QLatin1Char('.'));
  // A leading dot does not count as an extension separator: "plan.v2.md" gives "plan.v2", while
  // ".md" has its dot at 0 and is returned whole, so the result is empty only for an empty name.
  return dot > 0 ? fileName.left(dot) : fileName;
}

}  // namespace

// The strings are taken by value because the coroutine and the dialog builder use them after the
// caller's temporaries may be gone. Both buttons close the route with a bool, which comes back as
// the answer of the awaited task.
base::Task<bool> MapFileCommands::confirm(QString title, QString text, QString okLabel) {
  kit::GlassDialogBuilder builder = [title, text, okLabel](kit::GlassDialogRoute& route) -> QWidget* {
    // The button callbacks outlive this builder call, so they hold a guarded pointer and do
    // nothing once the route has been destroyed.
    QPointer<kit::GlassDialogRoute> r(&route);
    auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] {
      if (r) r->close(QVariant(false));
    });
    auto* ok = new kit::AppGlassDialogAction(okLabel, [r] {
      if (r) r->close(QVariant(true));
    }, true);
    return new kit::AppGlassAlertDialog(title, text, {cancel, ok});
  };
  // The dialog's task is made before it is awaited: no temporary lives across the wait.
  base::Task<std::optional<QVariant>> shown = kit::showAppGlassDialog(&page_.page(), std::move(builder), true);
  const std::optional<QVariant> answer = co_await std::move(shown);
  // A dialog that ends without a value counts as a refusal, the same as the cancel button; only an
  // explicit true lets the caller go on.
  co_return answer && answer->toBool();
}

// Only references are kept, so the page context, services, parameters and session side must
// outlive this module and its running tasks.
MapFileCommands::MapFileCommands(Context context)
    : page_(context.page), services_(context.services), params_(context.params), session_(context.session) {}

// Shared last step of new, open and import. Without a title the page's own title is left alone,
// which is how openPicked calls it; newMap and importMarkdownOnly pass one.
void MapFileCommands::replace(MindMapDocument doc, const std::optional<QString>& title) {
  if (title) page_.editing.setTitle(*title);
  page_.editing.replaceDocument(std::move(doc), false);
  // The root id is read back from the page because doc has been moved from. Selecting has to
  // follow the replacement, or it would name the root of the old map.
  page_.canvas->selectSingleNode(page_.document().rootNode.id);
  page_.canvas->fitViewToCenter();
  page_.editing.updateChrome();
}

void MapFileCommands::addCommands(engine::CommandScope&) {
  // Capturing p by reference in the lambdas below binds them to the context itself, not to this
  // local name, so they stay usable after this function returns for as long as the context lives.
  const MapPageContext& p = page_;
  // Two conditions split the commands: those that only read the map or write a copy need an open
  // page, while saving and the commands that replace the map need a writable one.
  auto open = [&p] { return p.open(); };
  auto writable = [&p] { return p.writable(); };
  auto add = [&p](const char* id, const QString& label, QList<QKeySequence> keys, std::function<bool()> enabled,
                  std::function<void()> run) {
    p.add(QString::fromLatin1(id), label, std::move(enabled), std::move(run), {}, std::move(keys));
  };
  // Their keys are the page's key bindings.
  add("save_file", QStringLiteral("保存"), {}, writable, [this] {
    // The frame is passed as an argument rather than captured. A coroutine keeps its parameters in
    // its own frame, but a lambda's captures live in the closure, which may be gone by the time
    // the save resumes.
    page_.scope().spawn([](editing::EditorPageFrame* frame) -> base::Task<> {
      base::Task<editing::SaveOutcome> saving = frame->session().save(false, true);
      co_await std::move(saving);
    }(&page_.frame));
  });
  add("save_as", QStringLiteral("另存为 (.qmind)..."), {}, open,
      [this] { page_.scope().spawn(saveAsQmind()); });
  // The docked panel's save-as page: the whole map, or its structure alone.
  p.add(kSaveAsWithStudyContent, QStringLiteral("另存为完整工程 (.qmind)"), open,
        [this] { page_.scope().spawn(saveAsQmind(SaveAsChoice::withStudyContent)); }, {}, {});
  p.add(kSaveAsStructureOnly, QStringLiteral("另存为纯导图工程 (.qmind)"), open,
        [this] { page_.scope().spawn(saveAsQmind(SaveAsChoice::structureOnly)); }, {}, {});
  add("new_mind_map", QStringLiteral("新建思维导图"), {}, writable, [this] { page_.scope().spawn(newMap()); });
  add("open_file", QStringLiteral("打开 (.qmind)..."), {}, writable,
      [this] { page_.scope().spawn(openPicked(false)); });
  add("import_markdown", QStringLiteral("导入 (.md)..."), {}, writable,
      [this] { page_.scope().spawn(importMarkdownOnly()); });
  // Exporting changes nothing: a read-only page exports too.
  add("export", QStringLiteral("导出..."), {}, open, [this] { page_.scope().spawn(openExport()); });
  add("import_mind_map", QStringLiteral("导入外部思维导图"), {}, writable, [this] { page_.scope().spawn(openPicked(true)); });
  add("send_email", QStringLiteral("发送邮件"), {}, open, [this] { sendEmail(); });
  add("export_pdf", QStringLiteral("PDF 文档 (.pdf)..."), {}, open, [this] { page_.scope().spawn(exportPdf()); });
  add("export_markdown", QStringLiteral("Markdown 文档 (.md)..."), {}, open, [this] { page_.scope().spawn(exportMarkdown()); });
  add("export_png", QStringLiteral("PNG 高清图片 (.png)..."), {}, open, [this] { page_.scope().spawn(exportPng()); });
}

base::Task<> MapFileCommands::newMap() {
  // Checked here as well as in the command's enabled test, because this method is public and can
  // be called without going through the command.
  if (page_.readOnly()) co_return;
  QPointer<MapFileCommands> self(this);
  const bool ok = co_await confirm(QStringLiteral("新建思维导图"),
                                   QStringLiteral("新建将清空当前未保存的导图内容，是否继续？"),
                                   QStringLiteral("确定新建"));
  // The page may have closed while the question was open, so self is tested before any member is
  // used.
  if (!self || !ok) co_return;
  // A clean map: nothing of the old one (ink, frames, lock, colours) comes along.
  MindMapDocument fresh;
  // The root gets a newly made id.
  fresh.rootNode = RavelNode(newShortNodeId(), QStringLiteral("中心主题"));
  fresh.layout = MindMapLayout::treeRight;
  fresh.title = QStringLiteral("中心主题");
  replace(std::move(fresh), QStringLiteral("中心主题"));
  page_.say(QStringLiteral("已新建空白思维导图"), kit::ToastKind::Success);
}

QString MapFileCommands::pickFilePath(const QString& caption, const QString& filter) {
  // A picker supplied by the services takes precedence over Qt's own dialog. Callers treat an
  // empty path as a cancelled pick.
  return services_.pickFile ? services_.pickFile(&page_.page(), caption, filter)
                            : QFileDialog::getOpenFileName(&page_.page(), caption, QString(), filter);
}

base::Task<MapFileRead> MapFileCommands::readPickedFile(QString path) {
  // The panel is built on the first read and reused afterwards. It is a child of the page, so Qt
  // deletes it together with the page.
  if (!readProgress_) {
    readProgress_ = new QWidget(&page_.page());
    readProgress_->setObjectName(QStringLiteral("MapReadProgress"));
    readProgress_->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(readProgress_);
    column->setContentsMargins(20, 14, 20, 14);
    auto* text = new QLabel(QStringLiteral("正在读取导图…"), readProgress_);
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    auto* bar = new QProgressBar(readProgress_);
    bar->setRange(0, 0);  // moving: the read has no steps to count
    bar->setTextVisible(false);
    bar->setFixedWidth(200);
    column->addWidget(text);
    column->addWidget(bar, 0, Qt::AlignHCenter);
  }
  // Size and position are worked out for each read, since the page may have been resized since the
  // last one. A panel 240 wide on a page 1000 wide lands at x = 380. Raising it puts it above
  // sibling widgets created later.
  readProgress_->adjustSize();
  readProgress_->move((page_.page().width() - readProgress_->width()) / 2, (page_.page().height() - readProgress_->height()) / 2);
  readProgress_->raise();
  readProgress_->show();
  // Counts overlapping reads so that the first to finish does not hide the panel from the others:
  // with two running, the count goes 2, 1, 0 and the panel hides only at 0.
  ++readsRunning_;
  QPointer<MapFileCommands> self(this);
  base::Task<MapFileRead> reading = readMapFileInBackground(services_.io, std::move(path));
  MapFileRead result = co_await std::move(reading);
  // If the module is gone, neither the counter nor the panel may be touched. The result is still
  // returned, and the caller makes its own check before using it.
  if (self && --readsRunning_ == 0) readProgress_->hide();
  co_return result;
}

namespace {

// The wording that separates open from import. The done and failed texts are prefixes, completed
// with the file name or the error; the empty text is shown as it stands. All are UTF-8 and are
// decoded with fromUtf8.
struct FileCommandTexts {
  const char* caption;
  const char* filter;
  const char* empty;
  const char* done;
  const char* failed;
};

}  // namespace

// Open and import share their road: pick, read, open through the document reader.
static base::Task<> openPickedFile(QPointer<QObject> guard, QWidget* page, QString title, const FileCommandTexts& t,
                               std::function<QString(const QString&, const QString&)> pick,
                               std::function<base::Task<MapFileRead>(QString)> read,
                               std::function<void(MindMapDocument)> replace,
                               std::function<void(const QString&, kit::ToastKind)> toast) {
  QString fileName;
  try {
    QPointer<QObject> page0(guard);
    const QString path = pick(QString::fromUtf8(t.caption), QString::fromUtf8(t.filter));
    // Cancelling is silent: no message is shown and the open map stays.
    if (path.isEmpty()) co_return;  // cancelled
    fileName = QFileInfo(path).fileName();
    base::Task<MapFileRead> reading = read(path);
    const MapFileRead file = co_await std::move(reading);
    if (!page0) co_return;
    // A failed read arrives as a value in file.error, not as an exception, so it is reported here
    // rather than in the catch block.
    if (file.error) {
      toast(QString::fromUtf8(t.failed) + *file.error, kit::ToastKind::Error);
      co_return;
    }
    const QString& text = file.text;
    // Whitespace alone counts as empty. Stopping before the parser gives the user a specific
    // warning instead of replacing the open map with a blank one.
    if (text.trimmed().isEmpty()) {
      toast(QString::fromUtf8(t.empty), kit::ToastKind::Warning);
      co_return;
    }
    OpenOptions options;
    options.title = title;
    options.fallbackTitle = baseNameOf(fileName);
    options.buildSubMap = buildSubMapFromContent;
    ReadResult<OpenedDocument> opened = openDocument(text, options);
    // A parse error is thrown so that it takes the same route as other exceptions: the catch block
    // turns it into one message with the failed prefix, and the open map is untouched.
    if (!opened) throw opened.error();
    MindMapDocument doc = std::move(opened.value().document);
    // A file without a usable title is named after itself, so "plan.v2.qmind" becomes "plan.v2".
    if (!doc.title || doc.title->trimmed().isEmpty()) doc.title = baseNameOf(fileName);
    // The password is asked for before replace() runs, so nothing of a locked map reaches the
    // canvas beforehand. The hash is dereferenced below, which relies on isLocked being true only
    // when one is present.
    if (isLocked(doc.passwordHash)) {
      // A locked file opens only with its password; giving up keeps the map that is open.
      QPointer<QObject> self(guard);
      base::Task<bool> ask = askDocumentPassword(page, *doc.passwordHash);
      const bool unlocked = co_await std::move(ask);
      // Tested again because the password dialog was another wait during which the page could
      // close.
      if (!self || !unlocked) co_return;
    }
    replace(std::move(doc));
    toast(QString::fromUtf8(t.done) + fileName, kit::ToastKind::Success);
  } catch (...) {
    toast(QString::fromUtf8(t.failed) + base::describeException(std::current_exception(), QStringLiteral("未知错误")), kit::ToastKind::Error);
  }
  co_return;
}

base::Task<> MapFileCommands::openPicked(bool importing) {
  if (page_.readOnly()) co_return;
  // Both text sets are static because openPickedFile takes its texts by reference and reads them
  // after its waits; the reference must stay valid until the task ends.
  static const FileCommandTexts openTexts{"打开本地思维簿", "衡知册思维簿 (*.qmind)", "打开的思维簿文件为空",
                                          "已打开衡知册思维簿: ", "打开思维簿失败: "};
  static const FileCommandTexts importTexts{"导入外部思维导图", "思维导图 (*.md *.markdown *.qmind)",
                                            "导入文件内容为空", "已成功导入: ", "导入文件失败: "};
  // The callbacks capture this, so the module is also passed as the guard. Inside openPickedFile,
  // replace is reached only after that guard has been tested following each wait.
  base::Task<> run = openPickedFile(
      this, &page_.page(), params_.title, importing ? importTexts : openTexts,
      [this](const QString& c, const QString& f) { return pickFilePath(c, f); },
      [this](QString path) { return readPickedFile(std::move(path)); },
      [this](MindMapDocument d) { replace(std::move(d)); },
      [this](const QString& text, kit::ToastKind kind) { page_.say(text, kind); });
  co_await std::move(run);
}

base::Task<> MapFileCommands::importMarkdownOnly() {
  if (page_.readOnly()) co_return;
  QString fileName;
  try {
    QPointer<MapFileCommands> self(this);
    const QString path = pickFilePath(QStringLiteral("导入 Markdown"), QStringLiteral("Markdown (*.md)"));
    if (path.isEmpty()) co_return;
    fileName = QFileInfo(path).fileName();
    base::Task<MapFileRead> reading = readPickedFile(path);
    const MapFileRead file = co_await std::move(reading);
    // The document is copied only after this point, so edits made while the file was being read
    // are part of the copy.
    if (!self) co_return;
    if (file.error) {
      page_.say(QStringLiteral("导入 Markdown 失败: ") + *file.error, kit::ToastKind::Error);
      co_return;
    }
    const QString& text = file.text;
    if (text.trimmed().isEmpty()) {
      page_.say(QStringLiteral("导入的 Markdown 文件为空"), kit::ToastKind::Warning);
      co_return;
    }
    const QString base = baseNameOf(fileName);
    // Starts from a copy of the open map, so whatever is not reset below carries over into the
    // imported one. This differs from newMap, which starts from an empty document.
    MindMapDocument doc = page_.document();
    doc.rootNode = RavelNode::fromMarkdown(text, base);
    // Floating topics and summaries belong to the old content too, and would otherwise appear
    // beside the imported tree.
    doc.floatingNodes.clear();
    doc.summaries.clear();
    // Frames and lines name topics of the old tree, which is gone.
    doc.boundaries.clear();
    doc.connections.clear();
    doc.layout = MindMapLayout::treeRight;
    doc.title = base;
    // The base name goes to the page title as well as to the document title set above, so the two
    // agree after the import.
    replace(std::move(doc), base);
    page_.say(QStringLiteral("已成功导入 Markdown 导图: ") + fileName, kit::ToastKind::Success);
  } catch (...) {
    page_.say(QStringLiteral("导入 Markdown 失败: ") + base::describeException(std::current_exception(), QStringLiteral("未知错误")), kit::ToastKind::Error);
  }
}

void MapFileCommands::sendEmail() {
  try {
    const QString mapTitle = page_.editing.title();
    // A title made only of spaces is replaced by a general one, so neither the subject nor the
    // draft ends up nameless.
    const QString title = mapTitle.trimmed().isEmpty() ? QStringLiteral("思维导图大纲") : mapTitle;
    const QString outline = MindMapExportService::generateMarkdown(page_.document().rootNode);
    const QString subject = QStringLiteral("衡知册思维导图: ") + title;
    const QString body = QStringLiteral("以下是《") + title + QStringLiteral("》的思维导图大纲：\n\n") + outline;
    // These punctuation marks stay as they are; other reserved characters are escaped. A title "A
    // & B" becomes "A%20%26%20B", so its ampersand cannot be read as the start of the next mailto
    // field.
    const QByteArray keep = QByteArrayLiteral("-_.!~*'()");
    const QByteArray encoded = QByteArrayLiteral("mailto:?subject=") + QUrl::toPercentEncoding(subject, keep) +
                               QByteArrayLiteral("&body=") + QUrl::toPercentEncoding(body, keep);
    // The text is already percent-encoded, so it is parsed as encoded; building the URL from a
    // plain string could treat the escapes differently.
    const QUrl url = QUrl::fromEncoded(encoded, QUrl::StrictMode);
    // A true result from openUrl ends the command. With no such hook, or when it returns false,
    // the mail becomes a plain-text draft for the clipboard, without percent-encoding.
    if (services_.openUrl && services_.openUrl(url)) return;
    const QString draft = QStringLiteral("主题：衡知册思维导图: ") + title + QStringLiteral("\n\n") + outline;
    if (services_.copyText) services_.copyText(draft);
    page_.say(QStringLiteral("未检测到默认邮件客户端，导图邮件草稿已复制到剪贴板"));
  } catch (...) {
    page_.say(QStringLiteral("发送邮件失败: ") + base::describeException(std::current_exception(), QStringLiteral("未知错误")), kit::ToastKind::Error);
  }
}

// --- save-as and export -----------------------------------------------------------------------

QString MapFileCommands::exportTitle() const {
  // Each candidate counts only if something is left after trimming: a root text of " Plan " gives
  // "Plan", and one of spaces alone falls through to the next. The page title comes from params_,
  // not from page_.editing.title(), which sendEmail uses.
  if (!page_.document().rootNode.text.trimmed().isEmpty()) return page_.document().rootNode.text.trimmed();
  if (!params_.title.trimmed().isEmpty()) return params_.title.trimmed();
  return kDefaultMapTitle;
}

base::Task<> MapFileCommands::saveAsQmind(SaveAsChoice choice) {
  QPointer<MapFileCommands> self(this);
  // The save-as of the title bar and the keys takes the text being typed; the panel's page
  // saves the map as it stands.
  if (choice == SaveAsChoice::typedToo && !page_.selection.editingId().isEmpty()) page_.editing.finishEditing();
  QString json = QString::fromUtf8(page_.document().toJsonText());
  if (choice == SaveAsChoice::structureOnly) json = MindMapExportService::withoutStudyAnnotations(json);
  const QString title = exportTitle();
  // An empty result means that no save panel has answered yet. The panel call may also fill
  // fallback with bytes, which the dialog route below then writes instead of generating them
  // again.
  std::optional<MindMapExportResult> result;
  QByteArray fallback;
  if (services_.messenger) {
    try {
      result = co_await saveQmindViaDesktopSavePanel(*services_.messenger, services_.io, json, title, page_.document().rootNode, &fallback);
    } catch (const SavePanelUnavailable&) {
      result.reset();
    }
    if (!self) co_return;
  }
  // The dialog follows when there was no panel or when the panel reported a failure. A cancelled
  // panel does not lead here, so the user is not asked a second time after saying no.
  if (!result || (!result->success && !result->cancelled)) {
    if (fallback.isEmpty()) fallback = MindMapExportService::generateQmindString(json, title, page_.document().rootNode).toUtf8();
    result = co_await executeExport(services_.io, fallback, QPointer<QWidget>(&page_.page()), MindMapExportFormat::qmind, title,
                                    QStringLiteral("另存为思维簿工程 (*.qmind)"));
    if (!self) co_return;
  }
  if (result->success && result->path) {
    // The file is a copy: the note (or file) this page edits is saved only by saving it.
    lastWrittenPath_ = *result->path;
    page_.say(QStringLiteral("已成功存储: ") + result->fileName.value_or(QFileInfo(*result->path).fileName()),
          kit::ToastKind::Success);
  } else if (!result->cancelled && result->errorMessage) {
    page_.say(QStringLiteral("另存为失败: ") + *result->errorMessage, kit::ToastKind::Error);
  }
}

base::Task<> MapFileCommands::openExport() {
  QPointer<MapFileCommands> self(this);
  // Text, title and colour mode are read before the first wait, so the JSON that is exported
  // includes what was being typed when the command started.
  const QString json = currentText();
  const QString title = exportTitle();
  const bool dark = kit::styleFor(&page_.page()).colors.dark;
  const std::shared_ptr<const MapDrawing> drawing = co_await exportDrawing();
  if (!self) co_return;
  std::optional<MindMapExportResult> result;
  if (services_.messenger) {
    result = co_await exportDirectlyViaDesktopSavePanel(*services_.messenger, services_.io, dark, json, title, page_.document().rootNode,
                                                        drawing);
    if (!self) co_return;
  }
  // An empty result from the panel route, or no messenger at all, opens the export dialog. An
  // empty result from that dialog ends the command without a message.
  if (!result) {
    result = co_await MindMapDesktopExportDialog::show(QPointer<QWidget>(&page_.page()), services_.io, json, title, page_.document().rootNode,
                                                       drawing);
    if (!self || !result) co_return;
  }
  if (result->success && result->path) {
    lastWrittenPath_ = *result->path;
    page_.say(QStringLiteral("已成功存储: ") + result->fileName.value_or(QString()), kit::ToastKind::Success);
  }
}

base::Task<std::shared_ptr<const MapDrawing>> MapFileCommands::exportDrawing() {
  // The theme is read from the live canvas, so the prepared drawing follows what the page is using
  // at the time of the export.
  co_return co_await prepareMapDrawing(page_.document(), services_.canvas, page_.canvas->theme().editorTheme);
}

// A failed export throws its message; a file written through the dialog is remembered and said.
void MapFileCommands::takeExportResult(const MindMapExportResult& result) {
  // Throwing hands the message to the catch block of the calling export, which adds its own
  // prefix. A result with neither success nor an error message, such as a cancellation, passes
  // through with no effect.
  if (!result.success && result.errorMessage) throw std::runtime_error(result.errorMessage->toStdString());
  // Success alone is not enough: without savedViaDialog and a path, lastWrittenPath_ keeps its
  // earlier value and nothing is said.
  if (result.success && result.savedViaDialog && result.path) {
    lastWrittenPath_ = *result.path;
    page_.say(QStringLiteral("已成功存储: ") + result.fileName.value_or(QString()), kit::ToastKind::Success);
  }
}

base::Task<> MapFileCommands::exportMarkdown() {
  QPointer<MapFileCommands> self(this);
  try {
    // Only the root's tree is handed to the generator, so floating topics, summaries and frames
    // are not passed on. It is read from the document, not from the live text that the PDF and PNG
    // exports use.
    const QByteArray bytes = MindMapExportService::generateMarkdown(page_.document().rootNode).toUtf8();
    const MindMapExportResult result =
        co_await executeExport(services_.io, bytes, QPointer<QWidget>(&page_.page()), MindMapExportFormat::markdown, exportTitle());
    if (!self) co_return;
    takeExportResult(result);
  } catch (...) {
    // Once the page is gone there is nowhere to show the message, so the failure is dropped.
    if (self) page_.say(QStringLiteral("导出失败: ") + base::describeException(std::current_exception(), QStringLiteral("未知错误")), kit::ToastKind::Error);
  }
}

base::Task<> MapFileCommands::exportPdf() {
  QPointer<MapFileCommands> self(this);
  try {
    page_.say(QStringLiteral("正在准备导出 PDF..."));
    const std::shared_ptr<const MapDrawing> drawing = co_await exportDrawing();
    if (!self) co_return;
    // The dark flag is a fixed false, so a PDF does not follow the page's dark mode, whereas
    // exportPng passes the page's setting.
    const QByteArray bytes = exportBytes(MindMapExportFormat::pdf, currentText(), exportTitle(),
                                         page_.document().rootNode, false, drawing.get());
    const MindMapExportResult result =
        co_await executeExport(services_.io, bytes, QPointer<QWidget>(&page_.page()), MindMapExportFormat::pdf, exportTitle());
    if (!self) co_return;
    takeExportResult(result);
  } catch (...) {
    if (self) page_.say(QStringLiteral("导出 PDF 失败: ") + base::describeException(std::current_exception(), QStringLiteral("未知错误")), kit::ToastKind::Error);
  }
}

base::Task<> MapFileCommands::exportPng() {
  QPointer<MapFileCommands> self(this);
  try {
    // Read before the drawing is prepared, so a style change during that wait does not alter the
    // flag passed to exportBytes.
    const bool dark = kit::styleFor(&page_.page()).colors.dark;
    const std::shared_ptr<const MapDrawing> drawing = co_await exportDrawing();
    if (!self) co_return;
    const QByteArray bytes = exportBytes(MindMapExportFormat::png, currentText(), exportTitle(),
                                         page_.document().rootNode, dark, drawing.get());
    const MindMapExportResult result =
        co_await executeExport(services_.io, bytes, QPointer<QWidget>(&page_.page()), MindMapExportFormat::png, exportTitle());
    if (!self) co_return;
    // Handled here instead of in takeExportResult: the path is remembered without requiring
    // savedViaDialog, and no success message is shown.
    if (!result.success && result.errorMessage) throw std::runtime_error(result.errorMessage->toStdString());
    if (result.success && result.path) lastWrittenPath_ = *result.path;
  } catch (...) {
    if (self) page_.say(QStringLiteral("导出图片失败: ") + base::describeException(std::current_exception(), QStringLiteral("未知错误")), kit::ToastKind::Error);
  }
}

void MapFileCommands::showMenu(QAbstractButton* anchor) {
  // The command scope can be null, and without it no entry could be enabled or run, so no menu is
  // shown.
  if (!page_.commands()) return;
  engine::CommandScope& commands = *page_.commands();
  auto* menu = new QMenu(&page_.page());
  // popup() returns at once, so the menu must live on the heap; this attribute deletes it when it
  // closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // Every entry runs a command of the page, named after it; its key comes from the binding.
  const auto add = [&](const char* id, const QString& label, const QString& tip) {
    const QString command = QString::fromLatin1(id);
    QAction* a = menu->addAction(label);
    a->setObjectName(command);
    a->setToolTip(tip);
    // The enabled state is taken once, while the menu is being built; each opening builds a new
    // menu and asks again.
    a->setEnabled(commands.isEnabled(command));
    // The handler runs after showMenu has returned, so it copies the command id and looks the
    // scope up again instead of using the local reference.
    connect(a, &QAction::triggered, this, [this, command] {
      if (page_.commands()) page_.commands()->run(command);
    });
    return a;
  };
  const auto keyed = [&](const QString& text, const char* id) { return commands.withShortcut(text, QString::fromLatin1(id)); };
  add("save_file", QStringLiteral("保存"), keyed(QStringLiteral("保存导图"), "save_file"));
  add("new_mind_map", QStringLiteral("新建"), keyed(QStringLiteral("新建导图"), "new_mind_map"));
  add("open_file", QStringLiteral("打开"), keyed(QStringLiteral("打开本地思维簿"), "open_file"));
  add("import_mind_map", QStringLiteral("导入"), QStringLiteral("导入外部思维导图"));
  menu->addSeparator();
  const QString saveAsKey = commands.shortcutText(QStringLiteral("save_as"));
  // The shortcut appears in the tip only when one is bound: a key such as Ctrl+S is followed by "
  // / " inside the brackets, and without a key the brackets hold just the format note.
  add("save_as", QStringLiteral("另存为"),
      QStringLiteral("另存为思维簿工程 (") + (saveAsKey.isEmpty() ? QString() : saveAsKey + QStringLiteral(" / ")) +
          QStringLiteral("仅支持 .qmind)"));
  add("export", QStringLiteral("导出"), QStringLiteral("导出思维导图 (默认 PDF，支持 PNG/Markdown/JSON 等)"));
  menu->addSeparator();
  add("send_email", QStringLiteral("发送邮件"), QStringLiteral("邮件分享思维导图"));
  menu->addSeparator();
  // The access password guards opening in this application; it encrypts nothing, so the
  // entry does not speak of encryption.
  const bool locked = session_.isLocked();
  // This is the one entry whose command is not registered by addCommands above. Label, tip and
  // check mark all use the same locked value, so they agree with each other.
  QAction* lock = add("document_password", locked ? QStringLiteral("文档受密码保护") : QStringLiteral("设置访问密码"),
                      locked ? QStringLiteral("当前文档受密码保护 (点击管理/解除)") : QStringLiteral("设置导图访问密码"));
  lock->setCheckable(true);
  lock->setChecked(locked);
  // Opens at the button's bottom left corner, converted to global coordinates because popup()
  // expects screen positions.
  menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
}

}  // namespace hz::mindmap
