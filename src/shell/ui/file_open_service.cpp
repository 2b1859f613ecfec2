/*
 * Brings local files from the host channel, the launch arguments, the pickers and other callers
 * into editor pages. Until notifyAppReady is called, a path waits in pending_, from where
 * consumePending passes it to openLocalFile. That method lets one open run at a time and leaves
 * the work to openHeld, which drops quick repeats, finds a navigator and runs the opener
 * registered for the file's type. The Markdown and Word imports build their pages themselves and
 * bypass this queue. Code that needs the service after a co_await checks a QPointer to it first.
 */
#include "shell/ui/file_open_service.h"

#include "base/await.h"
#include "base/log.h"
#include "base/stack_trace.h"
#include "engine/engine.h"
#include "engine/ui/document_types.h"
#include "engine/ui/navigator.h"
#include "shell/core/file_open_rules.h"
#include "shell/core/multi_window_service.h"
#include "seams/core/qmind_template_seam.h"
#include "seams/core/recent_files_seam.h"
#include "seams/ui/document_editor_seam.h"
#include "seams/ui/mind_map_editor_seam.h"
#include "shell/ui/deep_link_service.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>

#include <stdexcept>

namespace hz::shell {

namespace {

using kit::ToastKind;
using namespace std::chrono_literals;

// Microseconds, counted from the end of the last successful open: the same path asked for 1.0 s
// later is dropped, at 1.2 s it opens again.
constexpr std::int64_t kDebounceMicros = 1'200'000;

void log(const QString& text) { base::logLine(QStringLiteral("[FileOpenService] ") + text); }

QString withStack(const QString& text) {
  return text + QLatin1Char('\n') + base::lastThrowStackTrace().join(QLatin1Char('\n'));
}

bool fileExists(const QString& p) {
  const QFileInfo info(p);
  return info.exists() && !info.isDir();
}

// Throws when the file cannot be opened. openDocument does not catch this, so for an open started
// through openLocalFile the failure is logged there and becomes false.
QString readWholeFile(const QString& p) {
  QFile f(p);
  if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(f.errorString().toStdString());
  return decodeFileText(f.readAll());
}

QString defaultPicker(QWidget* parent, const QString& caption, const QString& filter) {
  return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}

}  // namespace

FileOpenService::FileOpenService(engine::Engine& engine, engine::ui::WindowUi& ui)
    : engine_(engine), ui_(ui), channel_(engine.messenger(), kFileOpenChannel), picker_(defaultPicker) {}

FileOpenService::~FileOpenService() = default;

void FileOpenService::init(QStringList launchArguments) {
  // A second call would queue the launch file again and ask the host for its initial file once
  // more.
  if (initialised_) return;
  initialised_ = true;
  channel_.setMethodCallHandler([this](const channel::MethodCall& call, channel::MethodReply reply) {
    // Answered before any work, so the host does not wait for the file to open; methods not
    // handled here get the same success reply.
    reply(channel::MethodResult::success());
    if (call.method != QLatin1String("onFileOpened")) return;
    const QString path = call.arguments.toString();
    if (path.isEmpty()) return;
    log(QStringLiteral("收到系统运行时打开文件事件: ") + path);
    handleIncomingFile(path);
  });
  if (auto path = extractFilePathFromArgs(launchArguments)) {
    log(QStringLiteral("收到系统启动参数文件: ") + *path);
    // Set before the host is asked, so a file from the launch arguments wins over the host's
    // initial file in queryInitialFile.
    pending_ = *path;
    readAhead(*path);
  }
  engine_.spawn(queryInitialFile());
}

base::Task<> FileOpenService::queryInitialFile() {
  QPointer<FileOpenService> self(this);
  const auto result = co_await channel_.call(QStringLiteral("getInitialFile"));
  // The service may have been destroyed while the host was answering; no member may be touched
  // before this check.
  if (!self) co_return;
  if (result.isNotImplemented()) co_return;
  if (result.isError()) {
    log(QStringLiteral("获取初始文件异常: ") + result.errorMessage);
    co_return;
  }
  const QString path = result.value.toString();
  if (path.isEmpty()) co_return;
  log(QStringLiteral("收到系统冷启动初始文件: ") + path);
  if (!pending_) {
    pending_ = path;
    readAhead(path);
  }
  // The home frame may have become ready during the wait. notifyAppReady then found nothing
  // pending, so the path has to be consumed here.
  if (ready_) consumePending({});
}

void FileOpenService::notifyAppReady(QWidget* context) {
  ready_ = true;
  log(QStringLiteral("底层主页面已就绪通知到达 (appReady=true)"));
  QPointer<QWidget> ctx(context);
  QPointer<FileOpenService> self(this);
  channel_.invokeMethod(QStringLiteral("onAppReady"), {}, [self, ctx](const channel::MethodResult& r) {
    if (!self) return;
    if (r.isError()) {
      log(QStringLiteral("onAppReady 通知失败: ") + r.errorMessage);
      return;
    }
    const QString path = r.isSuccess() ? r.value.toString() : QString();
    // The host may answer the ready notice with a path of its own. It is used only when nothing
    // else is pending.
    if (path.isEmpty() || self->pending_) return;
    self->pending_ = path;
    self->consumePending(ctx);
  });
  consumePending(ctx);
}

void FileOpenService::consumePending(QPointer<QWidget> context) {
  if (!pending_) return;
  const QString path = *pending_;
  // Cleared before the open is queued, so a second call finds nothing and the file opens once.
  pending_.reset();
  log(QStringLiteral("开始安全消费初始待打开文件: ") + path);
  // The timer lets the current event finish first. The service, path and context are parameters of
  // the inner lambda, not captures: a coroutine copies its parameters into its own frame, while
  // captures would vanish with the temporary lambda at the first suspension.
  QTimer::singleShot(0, this, [this, path, context]() { engine_.spawn([](FileOpenService* s, QString p, QPointer<QWidget> c) -> base::Task<> {
    co_await s->openLocalFile(p, c);
  }(this, path, context)); });
}

void FileOpenService::handleIncomingFile(const QString& text) {
  const QString trimmed = text.trimmed();
  // The host can deliver app links through the file channel too; they go to the link service and
  // never enter the file queue.
  if (trimmed.toLower().startsWith(QLatin1String("qeltapp://"))) {
    engine_.get<DeepLinkService>().handleRawUrl(trimmed);
    return;
  }
  // When normalizing yields no path, the trimmed text itself is tried as one.
  const QString p = normalizeFilePath(trimmed).value_or(trimmed);
  if (p.isEmpty()) return;
  if (ready_) {
    engine_.spawn([](FileOpenService* s, QString path) -> base::Task<> { co_await s->openLocalFile(path); }(this, p));
    return;
  }
  log(QStringLiteral("应用底层主页面未就绪，文件先暂存等待 AppReady: ") + p);
  // One slot only: if two files arrive before the app is ready, the later one is opened.
  pending_ = p;
  readAhead(p);
}

base::Task<bool> FileOpenService::openLocalFile(QString path, QPointer<QWidget> context) {
  const QString p = normalizeFilePath(path).value_or(path.trimmed());
  if (p.isEmpty()) co_return false;
  QPointer<FileOpenService> self(this);
  if (opening_) {
    // Several files handed over at once all open, one after another.
    log(QStringLiteral("正在打开文件中，排队等待: ") + p);
    // Shared between the queue and this coroutine, so the object whose signal is awaited outlives
    // its removal from the queue.
    auto turn = std::make_shared<FileOpenTurn>();
    waiting_.push_back(turn);
    co_await base::nextSignal(turn.get(), &FileOpenTurn::granted);
    if (!self) co_return false;
  } else {
    // No suspension lies between the test of the flag and this line, so two opens cannot both take
    // it.
    opening_ = true;
  }
  bool opened = false;
  // An exception must not skip releaseOpening below: opening_ would stay true and each later open
  // would wait for a turn that never comes.
  try {
    opened = co_await openHeld(p, context);
  } catch (const std::exception& e) {
    log(withStack(QStringLiteral("打开文件失败: ") + QString::fromUtf8(e.what())));
    opened = false;
  }
  if (self) releaseOpening();
  co_return opened;
}

void FileOpenService::releaseOpening() {
  if (waiting_.empty()) {
    opening_ = false;
    return;
  }
  // The flag passes straight to the next waiting open.
  std::shared_ptr<FileOpenTurn> next = waiting_.front();
  waiting_.pop_front();
  // Emitted from the event loop, so the finished open can return before the next one resumes. The
  // lambda holds the turn alive until then.
  QTimer::singleShot(0, next.get(), [next]() { Q_EMIT next->granted(); });
}

// The root navigator comes first; the context's ancestors are searched only when the window has
// none. May return null.
engine::ui::Navigator* FileOpenService::navigatorFor(const QPointer<QWidget>& context) const {
  if (auto* root = ui_.rootNavigator()) return root;
  for (QWidget* w = context.data(); w; w = w->parentWidget()) {
    if (auto* nav = qobject_cast<engine::ui::Navigator*>(w)) return nav;
  }
  return nullptr;
}

// Runs with opening_ held by openLocalFile, so the last-opened path and time are not changed by
// another open in between.
base::Task<bool> FileOpenService::openHeld(QString p, QPointer<QWidget> context) {
  QPointer<FileOpenService> self(this);
  const base::Timestamp now = base::Timestamp::now();
  if (lastOpenedPath_ == p && lastOpenedTime_ && (now - *lastOpenedTime_).count() < kDebounceMicros) {
    log(QStringLiteral("1.2 秒内重复打开相同文件，防抖拦截: ") + p);
    // A repeat counts as success, since the file was opened a moment ago.
    co_return true;
  }
  if (!fileExists(p)) {
    // A file that is still being written by another program may show up a moment later.
    co_await base::sleepFor(150ms);
    if (!self) co_return false;
    if (!fileExists(p)) {
      log(QStringLiteral("文件不存在: ") + p);
      toast(context, QStringLiteral("未找到对应文件: ") + p, ToastKind::Error);
      co_return false;
    }
  }
  // Guarded, because the navigator may be destroyed while the opener runs.
  QPointer<engine::ui::Navigator> nav = navigatorFor(context);
  if (!nav) {
    log(QStringLiteral("Navigator 尚未准备就绪，重新挂起等待下一帧"));
    // Parks the path and tries again after about 300 ms. The retry goes ahead only if this path is
    // still pending; if notifyAppReady has consumed it or another file has replaced it, the retry
    // stops, which avoids a double open. Returning false here frees the turn for the next waiting
    // open.
    pending_ = p;
    QTimer::singleShot(0, this, [this, p]() {
      QTimer::singleShot(300, this, [this, p]() {
        if (pending_ != p) return;
        pending_.reset();
        engine_.spawn([](FileOpenService* s, QString path) -> base::Task<> { co_await s->openLocalFile(path); }(this, p));
      });
    });
    co_return false;
  }
  const engine::ui::DocumentType* type = engine_.get<engine::ui::DocumentTypeRegistry>().typeFor(p);
  // A registered type without an opener is treated like an unknown one.
  if (!type || !type->open) {
    log(QStringLiteral("没有能打开此类文件的编辑器（不可用）: ") + p);
    co_return false;
  }
  log(QStringLiteral("按扩展名分派到") + type->name + QStringLiteral(": ") + p);
  // The type may be replaced while its opener runs: the opener is held by value. The request
  // and the task are named: a temporary inside the awaited expression would be destroyed twice.
  const engine::ui::DocumentOpener opener = type->open;
  engine::ui::DocumentOpenRequest request{p, nav, context};
  base::Task<bool> opening = opener(std::move(request));
  const bool opened = co_await std::move(opening);
  // Only successful opens are remembered, so a failed file can be tried again at once.
  if (opened && self) {
    lastOpenedPath_ = p;
    lastOpenedTime_ = base::Timestamp::now();
  }
  co_return opened;
}

void FileOpenService::readAhead(const QString& path) {
  const QString p = normalizeFilePath(path).value_or(path.trimmed());
  if (p.isEmpty() || p.toLower().startsWith(QLatin1String("qeltapp://"))) return;
  // This can run as early as init. Without the registry it returns before readAheadPath_ is set,
  // so a later call for the same file can still read ahead.
  if (!engine_.services().isProvided<engine::ui::DocumentTypeRegistry>()) return;
  // The same file is asked for only once in a row, and what was already read for it is kept.
  if (p == readAheadPath_) return;
  const auto& types = engine_.get<engine::ui::DocumentTypeRegistry>();
  // What was read for a file that will not open now goes (a page made of it, and its lease).
  if (!readAheadPath_.isEmpty()) types.dropReadAheads();
  readAheadPath_ = p;
  const engine::ui::DocumentType* type = types.typeFor(p);
  if (type && type->readAhead) type->readAhead(p);
}

base::Task<bool> FileOpenService::openDocument(QString p, QPointer<engine::ui::Navigator> nav,
                                               QPointer<QWidget> context) {
  auto* editors = engine_.find<seams::DocumentEditorSeam>();
  if (!editors) {
    log(QStringLiteral("文档编辑器不可用: ") + p);
    co_return false;
  }
  seams::DocumentEditorParams params;
  params.filePath = p;
  params.title = documentTitleFor(p);
  params.isLocal = true;
  // For a Word file the editor gets only the path; other files are read here and passed on as
  // text.
  if (!isDocxPath(p)) params.text = readWholeFile(p);
  // Owned here until the navigator takes it: a page that cannot be shown goes with this task.
  std::unique_ptr<QWidget> page = editors->createEditor(params);
  if (!page) {
    log(QStringLiteral("文档编辑器未能打开: ") + p);
    co_return false;
  }
  QPointer<FileOpenService> self(this);
  co_await recordRecent(p);
  // Both the service and the navigator may have gone while the recent list was written. The page
  // is then destroyed with its unique_ptr.
  if (!self || !nav) co_return false;
  nav->push(page.release());
  toast(context, QStringLiteral("已打开文档: ") + params.title, ToastKind::Success);
  co_return true;
}

// The recent list is optional: without it the open goes on and only a log line is written.
base::Task<> FileOpenService::recordRecent(QString path) {
  auto* recent = engine_.find<seams::RecentFilesSeam>();
  if (!recent) {
    log(QStringLiteral("最近文件列表不可用，未记录: ") + path);
    co_return;
  }
  co_await recent->recordFileOpen(path);
}

void FileOpenService::toast(const QPointer<QWidget>& context, const QString& text, ToastKind kind) {
  // Shown when either the asking widget is still alive or the window has a root widget.
  if (context || ui_.rootWidget()) ui_.showToast(text, kind);
}

void FileOpenService::rootToast(const QString& text, ToastKind kind) {
  if (ui_.rootWidget()) ui_.showToast(text, kind);
}

base::Task<bool> FileOpenService::pickAndOpenQmind(QPointer<QWidget> context) {
  QPointer<FileOpenService> self(this);
  try {
    const QString path = picker_(ui_.rootWidget(), QStringLiteral("打开 (.qmind)"), QStringLiteral("思维导图 (*.qmind)"));
    // The file dialog runs its own event loop, in which the service can be destroyed, so it is
    // checked before openLocalFile. An empty path means the dialog was cancelled.
    if (!self || path.isEmpty()) co_return false;
    co_return co_await openLocalFile(path, context);
  } catch (const std::exception& e) {
    log(withStack(QStringLiteral("选择打开 qmind 异常: ") + QString::fromUtf8(e.what())));
    co_return false;
  }
}

base::Task<bool> FileOpenService::pickAndImportMarkdown() {
  try {
    const QString path = picker_(ui_.rootWidget(), QStringLiteral("导入 (.md)"), QStringLiteral("Markdown (*.md)"));
    if (path.isEmpty()) co_return false;
    QFile f(path);
    // A file that cannot be opened gives an empty text and ends at the same warning as one holding
    // only blanks.
    const QString text = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    if (text.trimmed().isEmpty()) {
      rootToast(QStringLiteral("导入的 Markdown 文件为空"), ToastKind::Warning);
      co_return false;
    }
    // A plain pointer is enough, as nothing is awaited between this lookup and the push.
    engine::ui::Navigator* nav = ui_.rootNavigator();
    if (!nav) {
      log(QStringLiteral("Navigator 未就绪"));
      co_return false;
    }
    auto* editors = engine_.find<seams::MindMapEditorSeam>();
    if (!editors) {
      log(QStringLiteral("思维导图编辑器不可用: ") + path);
      co_return false;
    }
    const QString fileName = fileNameOf(path);
    seams::MindMapEditorParams params;
    params.content = text;
    params.title = documentTitleFor(path);
    params.readOnly = false;
    params.isLocalFile = true;
    std::unique_ptr<QWidget> page = editors->createEditor(std::move(params));
    if (!page) co_return false;
    nav->push(page.release());
    ui_.showToast(QStringLiteral("已成功导入 Markdown 导图: ") + fileName, ToastKind::Success);
    co_return true;
  } catch (const std::exception& e) {
    log(withStack(QStringLiteral("导入 Markdown 异常: ") + QString::fromUtf8(e.what())));
    co_return false;
  }
}

base::Task<bool> FileOpenService::pickAndImportDocx(QPointer<QWidget> context) {
  QPointer<FileOpenService> self(this);
  try {
    const QString path =
        picker_(ui_.rootWidget(), QStringLiteral("导入 Word 笔记 (.docx)"), QStringLiteral("Word (*.docx)"));
    if (path.isEmpty()) co_return false;
    auto* editors = engine_.find<seams::DocumentEditorSeam>();
    if (!editors) {
      log(QStringLiteral("文档编辑器不可用: ") + path);
      co_return false;
    }
    seams::DocumentEditorParams params;
    params.filePath = path;
    params.title = documentTitleFor(path);
    std::unique_ptr<QWidget> page = editors->createEditor(params);
    if (!page) co_return false;
    co_await recordRecent(path);
    // Looked up after the wait, so that the navigator is current. The service is tested first
    // because navigatorFor reads its members; with no navigator the page is destroyed on return.
    QPointer<engine::ui::Navigator> nav = self ? navigatorFor(context) : nullptr;
    if (!nav) {
      log(QStringLiteral("Navigator 未就绪"));
      co_return false;
    }
    nav->push(page.release());
    rootToast(QStringLiteral("已成功导入 Word 笔记: ") + params.title, ToastKind::Success);
    co_return true;
  } catch (const std::exception& e) {
    log(withStack(QStringLiteral("导入 Word (.docx) 异常: ") + QString::fromUtf8(e.what())));
    // The exception may arrive after the service is gone. Logging needs no member, but the toast
    // does.
    if (self) rootToast(QStringLiteral("解析 Word 文档失败: ") + QString::fromUtf8(e.what()), ToastKind::Error);
    co_return false;
  }
}

base::Task<bool> FileOpenService::createAndOpenLocalFile(QPointer<QWidget> context, QString path, QString title) {
  QPointer<FileOpenService> self(this);
  try {
    auto* templates = engine_.find<seams::QmindTemplateSeam>();
    // Failures in this method are thrown, so that the one catch below logs them and returns false.
    if (!templates) throw std::runtime_error("思维导图模板不可用");
    const QString text = templates->createInitialQmindString(title);
    const QString folder = QFileInfo(path).absolutePath();
    // Creates missing parent folders as well, and succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) throw std::runtime_error(QString(QStringLiteral("无法创建文件夹 ") + folder).toStdString());
    // An engaged result carries the error text; an empty one means the file was written.
    if (auto error = writeUserFile(path, text)) throw std::runtime_error(error->toStdString());
    co_await recordRecent(path);
    if (!self) co_return false;
    co_return co_await openLocalFile(path, context);
  } catch (const std::exception& e) {
    log(withStack(QStringLiteral("创建并打开本地文件失败: ") + QString::fromUtf8(e.what())));
    co_return false;
  }
}

void FileOpenService::handleCloseWindowOrPage() {
  engine::ui::Navigator* nav = ui_.rootNavigator();
  // The bottom page is never popped: at depth 2 the top page closes, at depth 1 the window does.
  if (nav && nav->depth() > 1) {
    // The top page may refuse to close.
    QCloseEvent request;
    // Delivered synchronously, so the answer can be read on the next line. A close event starts
    // out accepted, so a page that does not handle it is popped.
    QCoreApplication::sendEvent(nav->top(), &request);
    if (request.isAccepted()) nav->pop();
    return;
  }
  // Only the window service is passed in, so the task does not depend on this object while the
  // window closes.
  engine_.spawn([](MultiWindowService* w) -> base::Task<> { co_await w->closeCurrentWindow(); }(
      &engine_.get<MultiWindowService>()));
}

}  // namespace hz::shell

#include "moc_file_open_service.cpp"
