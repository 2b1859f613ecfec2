// The exported boundary of the application library.
#include "engine/app_abi.h"

#include "app/composition.h"
#include "base/log.h"
#include "base/stack_trace.h"
#include "engine/engine.h"
#include "engine/engine_messenger.h"
#include "engine/process.h"
#include "engine/ui/root_application.h"
#include "engine/ui/window_ui.h"

#include <QPointer>
#include <QStackedLayout>
#include <QWidget>

#include <utility>

using hz::engine::Engine;
using hz::engine::EngineMessenger;
using hz::engine::Process;
namespace ui = hz::engine::ui;

// The handle the host holds for the process-wide state; engines are created against the Process
// inside it.
struct HzProcess {
  explicit HzProcess(const Process::Options& o) : process(o) {}
  Process process;
};

// One window's engine with its view. Only the engine is owned through a smart pointer; messenger
// and windowUi point into it and become invalid when it is reset.
struct HzEngine {
  std::unique_ptr<Engine> engine;
  EngineMessenger* messenger = nullptr;
  ui::WindowUi* windowUi = nullptr;         // an engine service
  QPointer<QWidget> view;                   // what the host shows
  QPointer<ui::RootApplication> mainRoot;   // main-type windows
};

namespace {

// A null C string becomes an empty QString, so optional arguments from the host need no separate
// check.
QString fromC(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

// Runs when the engine reports ready. Main-type windows get a RootApplication, which is remembered
// for the exit request; other windows get a SubWindowRoot and leave mainRoot null.
void buildRoot(HzEngine* h) {
  if (!h->view) return;
  QWidget* root = nullptr;
  if (h->engine->launch().isMainType()) {
    h->mainRoot = new ui::RootApplication(*h->engine, *h->windowUi);
    root = h->mainRoot;
  } else {
    root = new ui::SubWindowRoot(*h->engine, *h->windowUi);
  }
  // The title is copied once because the signal reports only later changes.
  h->view->setWindowTitle(root->windowTitle());
  QObject::connect(root, &QWidget::windowTitleChanged, h->view, &QWidget::setWindowTitle);
  // The cast relies on hz_engine_create having given the view a QStackedLayout.
  auto* layout = static_cast<QStackedLayout*>(h->view->layout());
  layout->addWidget(root);
  layout->setCurrentWidget(root);
}

// The host waits for `done`: it is called exactly once, also when the engine goes away
// before the flush ends (a parameter, so even a task that never started answers).
class ExitAnswer {
 public:
  ExitAnswer(void (*done)(void*), void* ctx) : done_(done), ctx_(ctx) {}
  // Clearing the source's callback keeps the moved-from object's destructor silent; otherwise
  // passing the answer into the coroutine would call the host early.
  ExitAnswer(ExitAnswer&& o) noexcept : done_(std::exchange(o.done_, nullptr)), ctx_(o.ctx_) {}
  ExitAnswer(const ExitAnswer&) = delete;
  ExitAnswer& operator=(const ExitAnswer&) = delete;
  ExitAnswer& operator=(ExitAnswer&&) = delete;
  ~ExitAnswer() {
    if (done_) done_(ctx_);
  }

 private:
  void (*done_)(void*);
  void* ctx_;
};

// The answer is never touched in the body: it lives in the coroutine's frame, and its destructor
// calls the host when that frame is destroyed. Without a main root, as in a sub-window or before
// the engine is ready, the engine's emergency flush runs instead.
hz::base::Task<> flushThenExit(Engine* e, QPointer<ui::RootApplication> root, [[maybe_unused]] ExitAnswer answer) {
  if (root) co_await root->didRequestAppExit();
  else co_await e->emergencyFlushAll();
}

}  // namespace

extern "C" {

int hz_abi_version(void) { return HZ_ABI_VERSION; }

HzProcess* hz_process_create(const char* preferenceStorePath, const char* crashLogPath) {
  Process::Options options;
  options.preferenceStorePath = fromC(preferenceStorePath);
  options.crashLogPath = fromC(crashLogPath);
  return new HzProcess(options);
}

void hz_process_destroy(HzProcess* process) { delete process; }

void hz_process_report_uncaught(HzProcess* process, HzEngine* engine, HzErrorSource source, const char* what) {
  if (!process) return;
  process->process.reportUncaught(engine ? engine->engine.get() : nullptr,
                                  source == HZ_FRAMEWORK_ERROR ? hz::engine::CrashLog::Source::Framework
                                                               : hz::engine::CrashLog::Source::Dispatcher,
                                  fromC(what), hz::base::lastThrowStackTrace());
}

HzEngine* hz_engine_create(HzProcess* process, int argc, const char* const* argv, const HzHostInterface* host) {
  // A different ABI version is refused before the rest of the host table is used. Nothing has been
  // allocated yet, so returning null leaves nothing to free.
  if (!process || !host || host->abi_version != HZ_ABI_VERSION) return nullptr;
  QStringList args;
  for (int i = 0; i < argc; ++i) args << fromC(argv[i]);
  auto* h = new HzEngine;
  auto messenger = std::make_unique<EngineMessenger>(*host);
  // The raw pointer must be taken before the move below hands ownership to the engine.
  h->messenger = messenger.get();
  h->engine = std::make_unique<Engine>(process->process, hz::engine::parseLaunchArguments(args), std::move(messenger));
  // The window's UI context is the engine's first service, so it is destroyed last.
  h->engine->services().provide<ui::WindowUi>([](Engine& e) { return std::make_unique<ui::WindowUi>(e); });
  h->windowUi = &h->engine->get<ui::WindowUi>();
  h->view = new QWidget;
  h->view->setObjectName(QStringLiteral("EngineView"));
  h->view->setLayout(new QStackedLayout);
  h->view->layout()->setContentsMargins(0, 0, 0, 0);
  hz::app::composeEngine(*h->engine, *h->windowUi);
  // Connected before start(), so a ready signal sent during the start is not missed. The view is
  // the context object: once it is deleted, no root is built.
  QObject::connect(h->engine.get(), &Engine::ready, h->view, [h]() { buildRoot(h); });
  h->engine->start();
  return h;
}

void* hz_engine_root_widget(HzEngine* engine) { return engine ? static_cast<QWidget*>(engine->view) : nullptr; }

void hz_engine_deliver(HzEngine* engine, const char* channel, const unsigned char* data, size_t len,
                       HzReplyFn reply, void* replyCtx) {
  // The reply is still called when there is no engine, with no data and a final argument of 1, so
  // the caller is not left waiting.
  if (!engine) {
    if (reply) reply(replyCtx, nullptr, 0, 1);
    return;
  }
  // QByteArray copies the bytes, so the message does not depend on the host's buffer after this
  // call.
  engine->messenger->deliver(fromC(channel),
                             QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(len)), reply,
                             replyCtx);
}

void hz_engine_request_exit(HzEngine* engine, void (*done)(void* ctx), void* ctx) {
  if (!engine) {
    if (done) done(ctx);
    return;
  }
  Engine* e = engine->engine.get();
  QPointer<ui::RootApplication> root = engine->mainRoot;
  // The flush runs as a task of the engine, so this call can return before it has finished; the
  // host must wait for done before it destroys the engine.
  e->spawn(flushThenExit(e, root, ExitAnswer(done, ctx)));
}

void hz_engine_destroy(HzEngine* engine) {
  if (!engine) return;
  // The view goes first because the root widgets in it were built with references to the engine
  // and its WindowUi. If the view was already deleted elsewhere, the guarded pointer is null and
  // the delete does nothing.
  delete engine->view.data();
  engine->engine.reset();
  delete engine;
}

}  // extern "C"
