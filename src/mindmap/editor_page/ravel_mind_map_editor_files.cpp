// The page's saving, leaving and file commands: new, open, import, e-mail, save-as, export.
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
#include "mindmap/editor_page/ravel_mind_map_editor.h"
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
  // A dot at index 0 does not count as an extension mark: "plan.v2.qmind" gives "plan.v2", while
  // ".qmind" stays ".qmind", so a non-empty file name never turns into an empty title.
  const int dot = fileName.lastIndexOf(QLatin1Char('.'));
  return dot > 0 ? fileName.left(dot) : fileName;
}

}  // namespace

// --- saving -----------------------------------------------------------------------------------

base::Task<bool> RavelMindMapEditor::save(bool showToast) {
  // Only the outcome Saved counts as success; every other outcome reaches the caller as a plain
  // false.
  const editing::SaveOutcome outcome = co_await session_->save(false, showToast);
  co_return outcome == editing::SaveOutcome::Saved;
}

// Does nothing on a read-only page, without a store, once leave() has set left_, or when nothing
// is unsaved. The save runs without a toast, and its outcome is dropped, so a caller can't learn
// from here whether it worked.
base::Task<> RavelMindMapEditor::emergencyFlush() {
  if (readOnly_ || !params_.store || left_) co_return;
  if (!hasUnsavedWork()) co_return;
  co_await session_->save(true, false);
}

// Asks a yes/no question and resumes with the answer. The buttons don't resume this coroutine
// themselves: they close the route with a QVariant, which becomes the dialog's result. The strings
// are taken by value because the coroutine and the builder use them after the caller's expression
// has ended.
base::Task<bool> RavelMindMapEditor::confirm(QString title, QString text, QString okLabel) {
  kit::GlassDialogBuilder builder = [title, text, okLabel](kit::GlassDialogRoute& route) -> QWidget* {
    QPointer<kit::GlassDialogRoute> r(&route);
    // The action holds the route weakly, so a click that arrives after the route is gone does
    // nothing.
    auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] {
      if (r) r->close(QVariant(false));
    });
    auto* ok = new kit::AppGlassDialogAction(okLabel, [r] {
      if (r) r->close(QVariant(true));
    }, true);
    return new kit::AppGlassAlertDialog(title, text, {cancel, ok});
  };
  // The dialog's task is made before it is awaited: no temporary lives across the wait.
  base::Task<std::optional<QVariant>> shown = kit::showAppGlassDialog(this, std::move(builder), true);
  // A dialog that ends without a value counts as a no, so callers go on only after an explicit OK.
  const std::optional<QVariant> answer = co_await std::move(shown);
  co_return answer && answer->toBool();
}

base::Task<> RavelMindMapEditor::handleExitAttempt() {
  // Held in a local before it is awaited: no temporary lives across the wait.
  base::Task<editing::LeaveOutcome> flow = session_->handleExitAttempt();
  co_await std::move(flow);
}

// Runs its steps at most once. A topic still being edited is finished first, while the page does
// not yet count as left. The flag is then set before the session, the signal and the close
// callback run, so a call that comes back in from any of them returns at once.
void RavelMindMapEditor::leave() {
  if (left_) return;
  if (!selection_.editingId().isEmpty()) canvas_->finishEditing();
  left_ = true;
  session_->leave();
  Q_EMIT left();
  // The host's close callback takes precedence. Without one, the widget closes itself only when it
  // is its own top-level window; embedded in another window, it leaves that window alone. This
  // stays the last step, as closing may end the page's life.
  if (services_.close) services_.close(this);
  else if (window() == this) close();
}

// --- replacing the document -------------------------------------------------------------------

void RavelMindMapEditor::replaceDocument(MindMapDocument doc, bool savedIntoNote) {
  // The editing id names a topic of the old document, so editing has to end before the tree is
  // swapped.
  if (!selection_.editingId().isEmpty()) canvas_->finishEditing();
  // Keeps title_ and the document's title equal. A document titled "Plan" sets title_ to "Plan";
  // one with a missing or blank title takes over the current title_ instead.
  if (doc.title && !doc.title->trimmed().isEmpty()) title_ = *doc.title;
  else doc.title = title_;
  // An opened file or an import is not in the note yet: it stays modified until saved.
  state_.replaceDocument(std::move(doc), savedIntoNote ? SavedState::saved : SavedState::unsaved);
  // Selecting comes after the swap, because document() must already return the new map for its
  // root id to be the right one.
  canvas_->selectSingleNode(document().rootNode.id);
  canvas_->fitViewToCenter();
  updateChrome();
}

// Asks for confirmation every time, whether or not there is unsaved work, and leaves the open map
// untouched unless the answer is yes.
base::Task<> RavelMindMapEditor::handleNewMindMap() {
  if (readOnly_) co_return;
  QPointer<RavelMindMapEditor> self(this);
  const bool ok = co_await confirm(QStringLiteral("新建思维导图"),
                                   QStringLiteral("新建将清空当前未保存的导图内容，是否继续？"),
                                   QStringLiteral("确定新建"));
  // The page can be destroyed while the dialog is open, so self is tested before any member is
  // used. The same test follows the other waits in these commands.
  if (!self || !ok) co_return;
  // A clean map: nothing of the old one (ink, frames, lock, colours) comes along.
  MindMapDocument fresh;
  // The root gets a newly made id, so nothing that refers to the old root by id can match it.
  fresh.rootNode = RavelNode(newShortNodeId(), QStringLiteral("中心主题"));
  fresh.layout = initialLayout().value_or(MindMapLayout::treeRight);
  fresh.title = QStringLiteral("中心主题");
  title_ = QStringLiteral("中心主题");
  // The blank map starts out as unsaved, since it exists only in the editor until the next save.
  replaceDocument(std::move(fresh), false);
  toast(QStringLiteral("已新建空白思维导图"), kit::ToastKind::Success);
}

// A picker supplied by the host replaces Qt's own dialog. Callers treat an empty path as a
// cancelled choice.
QString RavelMindMapEditor::pickFilePath(const QString& caption, const QString& filter) {
  return services_.pickFile ? services_.pickFile(this, caption, filter)
                            : QFileDialog::getOpenFileName(this, caption, QString(), filter);
}

// Reads the file in the background while a centred progress box is shown. The box is built on the
// first read and reused afterwards; as a child of the page it is destroyed along with it.
base::Task<MapFileRead> RavelMindMapEditor::readPickedFile(QString path) {
  if (!readProgress_) {
    readProgress_ = new QWidget(this);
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
  // Size and position are worked out again for each read, because the page may have been resized
  // since. In a page 800 wide, a box 240 wide is placed at x = 280.
  readProgress_->adjustSize();
  readProgress_->move((width() - readProgress_->width()) / 2, (height() - readProgress_->height()) / 2);
  readProgress_->raise();
  readProgress_->show();
  // Counts overlapping reads that share the one box. With two running, the first to finish takes
  // the count from 2 to 1 and the box stays; the second takes it to 0 and hides it.
  ++readsRunning_;
  QPointer<RavelMindMapEditor> self(this);
  base::Task<MapFileRead> reading = readMapFileInBackground(std::move(path));
  MapFileRead result = co_await std::move(reading);
  // If the page is gone, the test stops before the counter and the box are touched. The result
  // lives in the coroutine frame and is still returned, so callers have to check the page for
  // themselves.
  if (self && --readsRunning_ == 0) readProgress_->hide();
  co_return result;
}

namespace {

// Texts that differ between opening and importing. They are UTF-8 literals and need
// QString::fromUtf8. done and failed are prefixes, completed by a file name or an error message;
// empty is shown as it stands.
struct FileCommandTexts {
  const char* caption;
  const char* filter;
  const char* empty;
  const char* done;
  const char* failed;
};

}  // namespace

// Open and import share their road: pick, read, open through the document reader.
static base::Task<> openPicked(RavelMindMapEditor* page, const FileCommandTexts& t,
                               std::function<QString(const QString&, const QString&)> pick,
                               std::function<base::Task<MapFileRead>(QString)> read,
                               std::function<void(MindMapDocument)> replace,
                               std::function<void(const QString&, kit::ToastKind)> toast) {
  QString fileName;
  try {
    // Taken before the read starts, so that after the wait it tells whether the page still exists.
    QPointer<RavelMindMapEditor> page0(page);
    const QString path = pick(QString::fromUtf8(t.caption), QString::fromUtf8(t.filter));
    if (path.isEmpty()) co_return;  // cancelled
    fileName = QFileInfo(path).fileName();
    base::Task<MapFileRead> reading = read(path);
    const MapFileRead file = co_await std::move(reading);
    if (!page0) co_return;
    // Read errors come back as a value in the result, not as an exception, so they are reported
    // here and don't pass through the catch below.
    if (file.error) {
      toast(QString::fromUtf8(t.failed) + *file.error, kit::ToastKind::Error);
      co_return;
    }
    const QString& text = file.text;
    // A file holding only white space counts as empty: the user gets a warning and the open map
    // stays.
    if (text.trimmed().isEmpty()) {
      toast(QString::fromUtf8(t.empty), kit::ToastKind::Warning);
      co_return;
    }
    OpenOptions options;
    options.title = page->params().title;
    // The reader gets the page's title and, as a fallback, the file's base name.
    options.fallbackTitle = baseNameOf(fileName);
    options.buildSubMap = buildSubMapFromContent;
    ReadResult<OpenedDocument> opened = openDocument(text, options);
    // A failure in the reader is turned into an exception, so it ends in the same toast as any
    // other error thrown here.
    if (!opened) throw opened.error();
    MindMapDocument doc = std::move(opened.value().document);
    // Without this, replaceDocument would give an untitled file the title of the map it replaces.
    // An untitled "trip.qmind" is called "trip".
    if (!doc.title || doc.title->trimmed().isEmpty()) doc.title = baseNameOf(fileName);
    // The lock is checked before replace() runs. Up to this point only the local doc has been
    // filled, so backing out needs no undo.
    if (isLocked(doc.passwordHash)) {
      // A locked file opens only with its password; giving up keeps the map that is open.
      QPointer<RavelMindMapEditor> self(page);
      base::Task<bool> ask = askDocumentPassword(page, *doc.passwordHash);
      const bool unlocked = co_await std::move(ask);
      if (!self || !unlocked) co_return;
    }
    replace(std::move(doc));
    toast(QString::fromUtf8(t.done) + fileName, kit::ToastKind::Success);
  } catch (...) {
    toast(QString::fromUtf8(t.failed) + base::describeException(std::current_exception(), QStringLiteral("未知错误")), kit::ToastKind::Error);
  }
  co_return;
}

// The flag changes only the texts and the file filter. Both commands go through the same document
// reader, and both leave the new map marked as unsaved.
base::Task<> RavelMindMapEditor::openPickedMap(bool importing) {
  if (readOnly_) co_return;
  // openPicked keeps a reference to these texts across its waits; being static, they outlive every
  // run.
  static const FileCommandTexts openTexts{"打开本地思维簿", "衡知册思维簿 (*.qmind)", "打开的思维簿文件为空",
                                          "已打开衡知册思维簿: ", "打开思维簿失败: "};
  static const FileCommandTexts importTexts{"导入外部思维导图", "思维导图 (*.md *.markdown *.qmind)",
                                            "导入文件内容为空", "已成功导入: ", "导入文件失败: "};
  base::Task<> run = openPicked(
      this, importing ? importTexts : openTexts,
      [this](const QString& c, const QString& f) { return pickFilePath(c, f); },
      [this](QString path) { return readPickedFile(std::move(path)); },
      [this](MindMapDocument d) { replaceDocument(std::move(d), false); },
      [this](const QString& text, kit::ToastKind kind) { toast(text, kind); });
  co_await std::move(run);
}

// Replaces the topic tree with one built from Markdown. An empty path, a read error or a blank
// file ends the command before the open map is changed.
base::Task<> RavelMindMapEditor::handleImportMarkdownOnly() {
  if (readOnly_) co_return;
  QString fileName;
  try {
    QPointer<RavelMindMapEditor> self(this);
    const QString path = pickFilePath(QStringLiteral("导入 Markdown"), QStringLiteral("Markdown (*.md)"));
    if (path.isEmpty()) co_return;
    fileName = QFileInfo(path).fileName();
    base::Task<MapFileRead> reading = readPickedFile(path);
    const MapFileRead file = co_await std::move(reading);
    if (!self) co_return;
    if (file.error) {
      toast(QStringLiteral("导入 Markdown 失败: ") + *file.error, kit::ToastKind::Error);
      co_return;
    }
    const QString& text = file.text;
    if (text.trimmed().isEmpty()) {
      toast(QStringLiteral("导入的 Markdown 文件为空"), kit::ToastKind::Warning);
      co_return;
    }
    const QString base = baseNameOf(fileName);
    // Starts from a copy of the open document, not a blank one as handleNewMindMap does. Whatever
    // is not reset below is carried over into the imported map, so a new document field that
    // belongs to the old tree needs clearing here as well.
    MindMapDocument doc = document();
    doc.rootNode = RavelNode::fromMarkdown(text, base);
    // Floating topics and summaries belong to the old map too, and the imported text replaces only
    // the root.
    doc.floatingNodes.clear();
    doc.summaries.clear();
    // Frames and lines name topics of the old tree, which is gone.
    doc.boundaries.clear();
    doc.connections.clear();
    doc.layout = initialLayout().value_or(MindMapLayout::treeRight);
    doc.title = base;
    title_ = base;
    replaceDocument(std::move(doc), false);
    toast(QStringLiteral("已成功导入 Markdown 导图: ") + fileName, kit::ToastKind::Success);
  } catch (...) {
    toast(QStringLiteral("导入 Markdown 失败: ") + base::describeException(std::current_exception(), QStringLiteral("未知错误")), kit::ToastKind::Error);
  }
}

// Offers the outline to the mail program through a mailto link. If the host has no openUrl or it
// returns false, a plain-text draft goes to the clipboard callback instead.
void RavelMindMapEditor::handleSendEmail() {
  try {
    const QString title = title_.trimmed().isEmpty() ? QStringLiteral("思维导图大纲") : title_;
    const QString outline = MindMapExportService::generateMarkdown(document().rootNode);
    const QString subject = QStringLiteral("衡知册思维导图: ") + title;
    const QString body = QStringLiteral("以下是《") + title + QStringLiteral("》的思维导图大纲：\n\n") + outline;
    // Characters left unescaped besides letters and digits. Everything else is percent-encoded, so
    // a title "A&B" becomes "A%26B" and its "&" can't end the subject field early.
    const QByteArray keep = QByteArrayLiteral("-_.!~*'()");
    const QByteArray encoded = QByteArrayLiteral("mailto:?subject=") + QUrl::toPercentEncoding(subject, keep) +
                               QByteArrayLiteral("&body=") + QUrl::toPercentEncoding(body, keep);
    // The text is already percent-encoded, so it is parsed as encoded; treating it as plain text
    // could change the escapes.
    const QUrl url = QUrl::fromEncoded(encoded, QUrl::StrictMode);
    if (services_.openUrl && services_.openUrl(url)) return;
    const QString draft = QStringLiteral("主题：衡知册思维导图: ") + title + QStringLiteral("\n\n") + outline;
    if (services_.copyText) services_.copyText(draft);
    toast(QStringLiteral("未检测到默认邮件客户端，导图邮件草稿已复制到剪贴板"));
  } catch (...) {
    toast(QStringLiteral("发送邮件失败: ") + base::describeException(std::current_exception(), QStringLiteral("未知错误")), kit::ToastKind::Error);
  }
}

// --- save-as and export -----------------------------------------------------------------------

QString RavelMindMapEditor::exportTitle() const {
  // The first non-blank text wins, trimmed: the root topic, then the title the page was opened
  // with, then the default. With a root of "  Plan " the export is titled "Plan". title_ plays no
  // part here.
  if (!state_.document().rootNode.text.trimmed().isEmpty()) return state_.document().rootNode.text.trimmed();
  if (!params_.title.trimmed().isEmpty()) return params_.title.trimmed();
  return kDefaultMapTitle;
}

// Writes a copy through the desktop save panel when there is a messenger, and through
// executeExport otherwise or when the panel fails.
base::Task<> RavelMindMapEditor::handleDesktopSaveAsQmind() {
  QPointer<RavelMindMapEditor> self(this);
  // Editing ends before the JSON is taken, so the snapshot isn't made in the middle of a topic
  // edit.
  if (!selection_.editingId().isEmpty()) finishEditing();
  const QString json = QString::fromUtf8(document().toJsonText());
  const QString title = exportTitle();
  std::optional<MindMapExportResult> result;
  QByteArray fallback;
  if (services_.messenger) {
    try {
      result = co_await saveQmindViaDesktopSavePanel(*services_.messenger, json, title, document().rootNode, &fallback);
    } catch (const SavePanelUnavailable&) {
      // An unavailable panel is treated like having no messenger: the empty result leads to the
      // second route below. Other exceptions are not caught here.
      result.reset();
    }
    if (!self) co_return;
  }
  // Tries the second route when there is no result or a real failure. A cancelled panel is a
  // decision by the user, so no second dialog follows it.
  if (!result || (!result->success && !result->cancelled)) {
    // The panel call may already have filled these bytes; they are generated only if it did not.
    if (fallback.isEmpty()) fallback = MindMapExportService::generateQmindString(json, title, document().rootNode).toUtf8();
    result = co_await executeExport(fallback, QPointer<QWidget>(this), MindMapExportFormat::qmind, title,
                                    QStringLiteral("另存为思维簿工程 (*.qmind)"));
    if (!self) co_return;
  }
  // One of the two routes has set result by now, so it can be dereferenced. Cancelling falls
  // through both branches and shows nothing.
  if (result->success && result->path) {
    // The file is a copy: the note (or file) this page edits is saved only by saving it.
    lastWrittenPath_ = *result->path;
    toast(QStringLiteral("已成功存储: ") + result->fileName.value_or(QFileInfo(*result->path).fileName()),
          kit::ToastKind::Success);
  } else if (!result->cancelled && result->errorMessage) {
    toast(QStringLiteral("另存为失败: ") + *result->errorMessage, kit::ToastKind::Error);
  }
}

// Tries the direct desktop panel first and the export dialog second.
base::Task<> RavelMindMapEditor::openExport() {
  QPointer<RavelMindMapEditor> self(this);
  const QString json = QString::fromUtf8(currentText());
  const QString title = exportTitle();
  const bool dark = kit::styleFor(this).colors.dark;
  // The drawing is prepared before either route is chosen, because both take it.
  const std::shared_ptr<const MapDrawing> drawing = co_await exportDrawing();
  if (!self) co_return;
  std::optional<MindMapExportResult> result;
  if (services_.messenger) {
    result = co_await exportDirectlyViaDesktopSavePanel(*services_.messenger, dark, json, title, document().rootNode,
                                                        drawing);
    if (!self) co_return;
  }
  // Only a missing result opens the dialog. Unlike in save-as, a result that reports failure or
  // cancellation is final and does not lead to a second attempt.
  if (!result) {
    result = co_await MindMapDesktopExportDialog::show(QPointer<QWidget>(this), json, title, document().rootNode,
                                                       drawing);
    if (!self || !result) co_return;
  }
  if (result->success && result->path) {
    lastWrittenPath_ = *result->path;
    toast(QStringLiteral("已成功存储: ") + result->fileName.value_or(QString()), kit::ToastKind::Success);
  }
}

// Prepares the drawing shared by the export dialog, PDF and PNG. It uses the canvas's current
// editor theme, so the export follows the look chosen on the page.
base::Task<std::shared_ptr<const MapDrawing>> RavelMindMapEditor::exportDrawing() {
  co_return co_await prepareMapDrawing(document(), services_.canvas, canvas_->theme().editorTheme);
}

// A failed export throws its message; a file written through the dialog is remembered and said.
void RavelMindMapEditor::takeExportResult(const MindMapExportResult& result) {
  // Must be called inside a try block: the exporting command catches the exception and adds its
  // own prefix to the message. A result that is neither a success nor carries a message passes
  // silently.
  if (!result.success && result.errorMessage) throw std::runtime_error(result.errorMessage->toStdString());
  if (result.success && result.savedViaDialog && result.path) {
    lastWrittenPath_ = *result.path;
    toast(QStringLiteral("已成功存储: ") + result.fileName.value_or(QString()), kit::ToastKind::Success);
  }
}

base::Task<> RavelMindMapEditor::exportMarkdown() {
  QPointer<RavelMindMapEditor> self(this);
  try {
    const QByteArray bytes = MindMapExportService::generateMarkdown(document().rootNode).toUtf8();
    const MindMapExportResult result =
        co_await executeExport(bytes, QPointer<QWidget>(this), MindMapExportFormat::markdown, exportTitle());
    if (!self) co_return;
    takeExportResult(result);
  } catch (...) {
    // The exception may arrive after the page was destroyed during the wait, so the toast needs
    // the check as well.
    if (self) toast(QStringLiteral("导出失败: ") + base::describeException(std::current_exception(), QStringLiteral("未知错误")), kit::ToastKind::Error);
  }
}

base::Task<> RavelMindMapEditor::exportPdf() {
  QPointer<RavelMindMapEditor> self(this);
  try {
    // Shown before the drawing is prepared, so the user sees a response during that wait.
    toast(QStringLiteral("正在准备导出 PDF..."));
    const std::shared_ptr<const MapDrawing> drawing = co_await exportDrawing();
    if (!self) co_return;
    // The false stands where the PNG export passes its dark flag, so a PDF does not follow the
    // page's dark style. The raw drawing pointer stays valid because the local shared pointer
    // holds it.
    const QByteArray bytes = exportBytes(MindMapExportFormat::pdf, QString::fromUtf8(currentText()), exportTitle(),
                                         document().rootNode, false, drawing.get());
    const MindMapExportResult result =
        co_await executeExport(bytes, QPointer<QWidget>(this), MindMapExportFormat::pdf, exportTitle());
    if (!self) co_return;
    takeExportResult(result);
  } catch (...) {
    if (self) toast(QStringLiteral("导出 PDF 失败: ") + base::describeException(std::current_exception(), QStringLiteral("未知错误")), kit::ToastKind::Error);
  }
}

base::Task<> RavelMindMapEditor::exportPng() {
  QPointer<RavelMindMapEditor> self(this);
  try {
    const bool dark = kit::styleFor(this).colors.dark;
    const std::shared_ptr<const MapDrawing> drawing = co_await exportDrawing();
    if (!self) co_return;
    const QByteArray bytes = exportBytes(MindMapExportFormat::png, QString::fromUtf8(currentText()), exportTitle(),
                                         document().rootNode, dark, drawing.get());
    const MindMapExportResult result =
        co_await executeExport(bytes, QPointer<QWidget>(this), MindMapExportFormat::png, exportTitle());
    if (!self) co_return;
    // Handles the result itself instead of calling takeExportResult: the path is remembered
    // whether or not a dialog was used, and no success toast is shown.
    if (!result.success && result.errorMessage) throw std::runtime_error(result.errorMessage->toStdString());
    if (result.success && result.path) lastWrittenPath_ = *result.path;
  } catch (...) {
    if (self) toast(QStringLiteral("导出图片失败: ") + base::describeException(std::current_exception(), QStringLiteral("未知错误")), kit::ToastKind::Error);
  }
}

// Builds a new menu for each opening, so its enabled and checked states match the page at that
// moment, and the menu deletes itself on closing. Commands that change or save the map are
// disabled on a read-only page; save-as, export and mail stay available.
void RavelMindMapEditor::showFileMenu() {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const bool writable = !readOnly_;
  const auto add = [&](const QString& label, const QString& tip, bool enabled, std::function<base::Task<>()> run) {
    QAction* a = menu->addAction(label);
    a->setToolTip(tip);
    a->setEnabled(enabled);
    // run is copied into the connection, because the parameter of add is gone by the time of a
    // click. The commands passed in are plain lambdas that return a member's task. A lambda that
    // was itself a coroutine would read its captures from a closure that is destroyed with the
    // menu.
    connect(a, &QAction::triggered, this, [this, run] { scope_.spawn(run()); });
  };
  add(QStringLiteral("保存"), kit::withShortcut(QStringLiteral("保存导图"), QKeySequence(Qt::CTRL | Qt::Key_S)), writable,
      [this] { return saveCommand(); });
  add(QStringLiteral("新建"), kit::withShortcut(QStringLiteral("新建导图"), QKeySequence(Qt::CTRL | Qt::Key_N)), writable, [this] { return handleNewMindMap(); });
  add(QStringLiteral("打开"), kit::withShortcut(QStringLiteral("打开本地思维簿"), QKeySequence(Qt::CTRL | Qt::Key_O)), writable,
      [this] { return openPickedMap(false); });
  add(QStringLiteral("导入"), QStringLiteral("导入外部思维导图"), writable, [this] { return openPickedMap(true); });
  menu->addSeparator();
  add(QStringLiteral("另存为"), QStringLiteral("另存为思维簿工程 (") + kit::shortcutText(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)) + QStringLiteral(" / 仅支持 .qmind)"), true,
      [this] { return handleDesktopSaveAsQmind(); });
  add(QStringLiteral("导出"), QStringLiteral("导出思维导图 (默认 PDF，支持 PNG/Markdown/JSON 等)"), true,
      [this] { return openExport(); });
  menu->addSeparator();
  QAction* mail = menu->addAction(QStringLiteral("发送邮件"));
  mail->setToolTip(QStringLiteral("邮件分享思维导图"));
  // Connected directly, without the scope, because this command is an ordinary function and not a
  // task.
  connect(mail, &QAction::triggered, this, &RavelMindMapEditor::handleSendEmail);
  menu->addSeparator();
  // The access password guards opening in this application; it encrypts nothing, so the
  // entry does not speak of encryption.
  const bool locked = isPasswordLocked();
  QAction* lock = menu->addAction(locked ? QStringLiteral("文档受密码保护") : QStringLiteral("设置访问密码"));
  lock->setObjectName(QStringLiteral("passwordLockAction"));
  lock->setToolTip(locked ? QStringLiteral("当前文档受密码保护 (点击管理/解除)") : QStringLiteral("设置导图访问密码"));
  // The tick only displays the lock state as read when the menu was built; the command itself
  // decides what happens to the lock.
  lock->setCheckable(true);
  lock->setChecked(locked);
  lock->setEnabled(writable);
  connect(lock, &QAction::triggered, this, [this] { scope_.spawn(handleDocumentEncryption()); });
  // popup() returns at once, unlike exec(), so the menu has to outlive this function; that is why
  // it is on the heap. It opens at the button's lower left corner.
  menu->popup(fileButton_->mapToGlobal(QPoint(0, fileButton_->height())));
}

}  // namespace hz::mindmap
