/*
 * Gives the shell tests their windows, each a real engine joined to an imitation host by a
 * messenger pair. The windows of one test share a single process, and so its preference store, as
 * well as one lease registry, which lets a test see how one window affects another. Calls from an
 * engine cross the pair to handlers that record them and answer at once. The editor factories
 * return labelled placeholder pages and keep the parameters they were given.
 */
#include "shell_fixture.h"

#include "app/net_wiring.h"
#include "seams/core/core_seams.h"
#include "seams/ui/document_editor_seam.h"
#include "seams/ui/mind_map_editor_seam.h"
#include "seams/ui/ui_seams.h"
#include "support/forward_messenger.h"
#include "support/unwired_kit.h"

#include "mindmap/host/mind_map_edit_lease.h"
#include "mindmap/dialogs/map_file_opener.h"
#include "shell/ui/shell_registration.h"

#include <QFile>
#include <memory>
#include <QLabel>
#include <QThread>

namespace hz::test {

using channel::MethodCall;
using channel::MethodChannel;
using channel::MethodReply;
using channel::MethodResult;

std::unique_ptr<QWidget> RecordingMindMapEditors::createEditor(hz::seams::MindMapEditorParams params) {
  // The title is read here because the move below leaves params unspecified.
  auto page = std::make_unique<QLabel>(QStringLiteral("editor:") + params.title);
  page->setObjectName(QStringLiteral("MindMapEditor"));
  opened << std::move(params);
  return page;
}

// The returned closure owns a share of the log and never touches this object. The page thread is
// the one that calls reader(), which need not be the one that later runs the closure.
hz::seams::MindMapEditorSeam::Reader ReadingMindMapEditors::reader(const QString&) {
  return [log = log, page = QThread::currentThread()](const QString& content,
                                                      QByteArray utf8) -> std::shared_ptr<hz::seams::MindMapReading> {
    std::function<void()> during;
    {
      const QMutexLocker lock(&log->mutex);
      log->texts << content;
      log->bytes << utf8;
      log->threads << QThread::currentThread();
      if (QThread::currentThread() == page) ++log->onPageThread;
      // The callback is copied under the lock but run after its release: QMutex is not recursive,
      // so a callback that calls readTexts() would otherwise deadlock.
      during = log->whileReading;
    }
    if (during) during();
    auto reading = std::make_shared<Reading>();
    reading->backup = content.contains(QStringLiteral("backup"));
    return reading;
  };
}

QStringList ReadingMindMapEditors::readTexts() const {
  const QMutexLocker lock(&log->mutex);
  return log->texts;
}

// One lock covers all the appends of a reading, so entry i here belongs to entry i of readTexts().
QList<QByteArray> ReadingMindMapEditors::readBytes() const {
  const QMutexLocker lock(&log->mutex);
  return log->bytes;
}

QList<QThread*> ReadingMindMapEditors::readThreads() const {
  const QMutexLocker lock(&log->mutex);
  return log->threads;
}

std::unique_ptr<QWidget> RecordingDocumentEditors::createEditor(hz::seams::DocumentEditorParams params) {
  auto page = std::make_unique<QLabel>(QStringLiteral("document:") + params.title);
  page->setObjectName(QStringLiteral("DocumentEditor"));
  opened << std::move(params);
  return page;
}

void ShellFixture::SetUp() {
  engine::Process::Options o;
  o.preferenceStorePath = dir.filePath(QStringLiteral("prefs.sqlite"));
  o.crashLogPath = dir.filePath(QStringLiteral("crash.txt"));
  process = std::make_unique<engine::Process>(o);
}

// The windows are locals of the test body, so their engines are gone before the process they refer
// to.
void ShellFixture::TearDown() { process.reset(); }

std::unique_ptr<TestWindow> ShellFixture::makeWindow(const QStringList& args) {
  auto w = std::make_unique<TestWindow>();
  w->pair = std::make_shared<channel::MessengerPair>();
  w->engine = std::make_unique<engine::Engine>(*process, engine::parseLaunchArguments(args),
                                               std::make_unique<hz::test::ForwardMessenger>(w->pair->second()));
  w->engine->services().provide<engine::ui::WindowUi>(
      [](engine::Engine& e) { return std::make_unique<engine::ui::WindowUi>(e); });
  w->ui = &w->engine->get<engine::ui::WindowUi>();
  // Handlers capture the raw pointer because w is moved out on return, while the object it points
  // to keeps its address.
  TestWindow* raw = w.get();
  w->ui->setToastPresenter([raw](const QString& text, kit::ToastKind) { raw->toasts << text; });
  app::provideLinkInbox(*w->engine);
  // The shell alone: seams stay unprovided, and so do the kit's theme services.
  seams::declareCoreSeams(w->engine->services());
  seams::declareUiSeams(w->engine->services());
  hz::test::declareKitUnwired(w->engine->services());
  shell::registerShell(*w->engine, *w->ui);
  // The mind-map area's lease and file types, as that area registers them.
  w->engine->services().provide<mindmap::MindMapEditLease>(
      [](engine::Engine& e) { return std::make_unique<mindmap::MindMapEditLease>(e.messenger()); });
  w->engine->services().provideAs<seams::EditLeaseSeam, mindmap::MindMapEditLease>();
  mindmap::registerMapFileTypes(*w->engine, *w->ui);

  MethodChannel(w->host(), QStringLiteral("com.qelt.app/multi_window"))
      .setMethodCallHandler([raw](const MethodCall& call, MethodReply reply) {
        // The argument follows a space, so the 7 answered to createWindow comes back as "show 7".
        raw->hostCalls << call.method + QLatin1Char(' ') + call.arguments.toVariant().toString();
        if (call.method == QLatin1String("createWindow")) reply(MethodResult::success(7));
        else reply(MethodResult::success(true));
      });
  // The registry tells windows apart by this widget; the QPointer turns null if the widget is
  // destroyed first.
  QPointer<QWidget> hostWindow(w->hostWindow.get());
  MethodChannel(w->host(), mindmap::kEditLeaseChannel)
      .setMethodCallHandler([this, hostWindow](const MethodCall& call, MethodReply reply) {
        reply(leases.handle(call, hostWindow.data()));
      });
  MethodChannel(w->host(), QStringLiteral("com.qelt.app/window_actions"))
      .setMethodCallHandler([raw](const MethodCall& call, MethodReply reply) {
        // Only the method name is recorded, with no trailing space.
        raw->hostCalls << call.method;
        reply(MethodResult::success(true));
      });
  return w;
}

QString ShellFixture::writeFile(const QString& name, const QByteArray& data) {
  const QString path = dir.filePath(name);
  QFile f(path);
  // ASSERT_TRUE would not compile in a function that returns a value, so after a failed open the
  // path is still returned.
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
  return path;
}

// A file that cannot be opened gives an empty string, just as an empty file does.
QString readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace hz::test
