/*
 * Loads the application library and carries messages between one window's host code and its engine
 * over a C interface. AppLibrary must have loaded successfully before a HostEngine is built, since
 * the engine calls straight through its function pointers. Calls from the application are queued
 * to the event loop and dispatched to the handler table, while calls to it go out directly.
 * Callbacks cross the interface as a function and a context pointer, so much of the code here
 * settles who frees that context and when.
 */
#include "host_engine.h"

#include "channel/c_reply.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>

#include <utility>

namespace hz::runner {

QString AppLibrary::fileFor(const QString& path) {
  if (!path.isEmpty()) return path;
  // Beside the program in a build tree; in lib/ beside bin/ in an installed version.
  const QString dir = QCoreApplication::applicationDirPath();
  // The second path is returned without a check; if nothing is there, load fails and keeps the
  // loader's message.
  return QFileInfo::exists(dir + QStringLiteral("/libApp.so")) ? dir + QStringLiteral("/libApp.so")
                                                              : dir + QStringLiteral("/../lib/libApp.so");
}

bool AppLibrary::load(const QString& path) {
  lib_.setFileName(fileFor(path));
  // Unresolved symbols make the load itself fail instead of surfacing later in the middle of a
  // call.
  lib_.setLoadHints(QLibrary::ResolveAllSymbolsHint);
  if (!lib_.load()) {
    error_ = lib_.errorString();
    return false;
  }
  auto version = reinterpret_cast<decltype(&hz_abi_version)>(lib_.resolve("hz_abi_version"));
  // The version is compared before any other function is resolved, because their signatures hold
  // only for a matching interface.
  if (!version || version() != HZ_ABI_VERSION) {
    error_ = QStringLiteral("application library has another interface version");
    return false;
  }
#define HZ_RESOLVE(member, symbol) member = reinterpret_cast<decltype(member)>(lib_.resolve(#symbol))
  HZ_RESOLVE(processCreate, hz_process_create);
  HZ_RESOLVE(processDestroy, hz_process_destroy);
  HZ_RESOLVE(reportUncaught, hz_process_report_uncaught);
  HZ_RESOLVE(engineCreate, hz_engine_create);
  HZ_RESOLVE(engineRootWidget, hz_engine_root_widget);
  HZ_RESOLVE(engineDeliver, hz_engine_deliver);
  HZ_RESOLVE(engineRequestExit, hz_engine_request_exit);
  HZ_RESOLVE(engineDestroy, hz_engine_destroy);
#undef HZ_RESOLVE
  // A failed resolve leaves null, so one check here lets the rest of the host call these pointers
  // untested.
  if (!processCreate || !processDestroy || !reportUncaught || !engineCreate || !engineRootWidget || !engineDeliver ||
      !engineRequestExit || !engineDestroy) {
    error_ = QStringLiteral("application library lacks an entry point");
    return false;
  }
  return true;
}

// The engine may already call onAppSend from inside engineCreate, before engine_ is assigned. That
// works because the handler table and the alive mark are initialised before this body runs. The
// argument pointers borrow from utf8, which lasts only until the constructor returns.
HostEngine::HostEngine(AppLibrary& lib, HzProcess* process, const QStringList& arguments) : lib_(lib) {
  host_.abi_version = HZ_ABI_VERSION;
  host_.host_ctx = this;
  host_.send = &HostEngine::onAppSend;
  std::vector<QByteArray> utf8;
  std::vector<const char*> argv;
  for (const QString& a : arguments) utf8.push_back(a.toUtf8());
  for (const QByteArray& a : utf8) argv.push_back(a.constData());
  engine_ = lib_.engineCreate(process, static_cast<int>(argv.size()), argv.data(), &host_);
}

HostEngine::~HostEngine() {
  // Dropped before the engine is destroyed, so messages still queued, or sent during the teardown,
  // find the mark expired and never reach the handler table.
  alive_.reset();
  if (engine_) lib_.engineDestroy(engine_);
}

QWidget* HostEngine::view() const {
  return engine_ ? static_cast<QWidget*>(lib_.engineRootWidget(engine_)) : nullptr;
}

namespace {

// The application's reply to one call: answered once, and answered "not implemented" when
// the call is dropped unanswered, so the application frees what waits for it.
class PendingReply {
 public:
  PendingReply(HzReplyFn fn, void* ctx) : fn_(fn), ctx_(ctx) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() { answer(QByteArray()); }
  void answer(const QByteArray& bytes) {
    if (!fn_) return;
    // The function is cleared before it is called, so neither a nested answer nor the destructor
    // can reply a second time.
    const HzReplyFn fn = std::exchange(fn_, nullptr);
    // The last argument is 1 for an empty answer, meaning not implemented, and 0 when there are
    // bytes.
    fn(ctx_, reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<size_t>(bytes.size()),
       bytes.isEmpty() ? 1 : 0);
  }

 private:
  HzReplyFn fn_;
  void* ctx_;
};

}  // namespace

void HostEngine::onAppSend(void* hostCtx, const char* channel, const unsigned char* data, size_t len, HzReplyFn reply,
                           void* replyCtx) {
  auto* self = static_cast<HostEngine*>(hostCtx);
  // Handled on the next turn of the event loop: the engine starts inside its creation and
  // may call the host before the host has put its channel handlers in place.
  std::weak_ptr<bool> alive = self->alive_;
  const QString name = QString::fromUtf8(channel);
  // Name and data are copied because the lambda runs after this call has returned to the
  // application.
  const QByteArray message(reinterpret_cast<const char*>(data), static_cast<qsizetype>(len));
  // Shared by the queued lambda and the reply function given to the handler; when the last copy
  // goes unanswered, the destructor replies.
  auto pending = std::make_shared<PendingReply>(reply, replyCtx);
  QMetaObject::invokeMethod(QCoreApplication::instance(), [self, alive, name, message, pending]() {
    // A window gone meanwhile took its engine along: the call ends unanswered.
    if (alive.expired()) return;
    self->handlers_.dispatch(name, message, [pending](const QByteArray& answer) { pending->answer(answer); });
  }, Qt::QueuedConnection);
}

void HostEngine::send(const QString& channel, const QByteArray& message, channel::BinaryReply reply) {
  if (!engine_) {
    // Without an engine the empty answer is still queued, so the caller's reply does not run
    // inside send.
    if (reply) QMetaObject::invokeMethod(QCoreApplication::instance(), [reply]() { reply(QByteArray()); }, Qt::QueuedConnection);
    return;
  }
  // A call nobody awaits goes without a reply box.
  void* box = reply ? channel::boxReply(std::move(reply)) : nullptr;
  const QByteArray name = channel.toUtf8();
  lib_.engineDeliver(engine_, name.constData(), reinterpret_cast<const unsigned char*>(message.constData()),
                     static_cast<size_t>(message.size()), box ? channel::replyTrampoline : nullptr, box);
}

void HostEngine::setHandler(const QString& channel, channel::BinaryHandler handler) {
  handlers_.set(channel, std::move(handler));
}

namespace {
struct ExitBox {
  std::function<void()> done;
};
// Frees the box, so the library must call this exactly once for each exit request.
void onExitDone(void* ctx) {
  auto* box = static_cast<ExitBox*>(ctx);
  if (box->done) box->done();
  delete box;
}
}  // namespace

// With no engine, `done` runs before this returns; callers must cope with both an immediate and a
// later call.
void HostEngine::requestExit(std::function<void()> done) {
  if (!engine_) {
    if (done) done();
    return;
  }
  lib_.engineRequestExit(engine_, onExitDone, new ExitBox{std::move(done)});
}

}  // namespace hz::runner
