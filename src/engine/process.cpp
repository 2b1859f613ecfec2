/*
 * Holds the stores shared by the process's windows, routes uncaught errors to an attached window,
 * and writes a last crash block when the process dies. Windows attach with a pair of callbacks and
 * must detach before they are destroyed, since only raw pointers are kept. The fatal handlers
 * cannot reach a Process object, so they work from file-level globals that
 * installFatalSignalHandlers fills.
 */
#include "engine/process.h"

#include "base/describe_exception.h"
#include "base/stack_trace.h"
#include "platform/app_paths.h"
#include "platform/preference_store.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <exception>

#include <unistd.h>

namespace hz::engine {

namespace {

// The crash log path for the signal handler, kept in plain storage.
char gFatalLogPath[4096];
std::atomic<bool> gFatalHandlersInstalled{false};
std::atomic<bool> gInFatal{false};
std::terminate_handler gPreviousTerminate = nullptr;

const char* signalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
  }
}

// Best effort: the process is already broken, so formatting may allocate.
void writeFatalBlock(const QString& what) {
  // The flag is never cleared, so only the first failure writes a block; a second fault raised
  // while writing it returns here instead of recursing.
  if (gInFatal.exchange(true)) return;
  CrashLog log(QString::fromLocal8Bit(gFatalLogPath));
  log.append(CrashLog::Source::Dispatcher, what, base::captureStackTrace(2));
}

void onFatalSignal(int sig) {
  // Writing the block allocates; with a corrupted heap the allocator's lock may never come
  // free. The alarm's default action ends the process rather than leaving it hung.
  alarm(3);
  writeFatalBlock(QStringLiteral("Fatal signal %1 (%2)").arg(sig).arg(QLatin1String(signalName(sig))));
  // The default action must be back before the raise, so that the process ends by the original
  // signal instead of entering this handler again.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void onTerminate() {
  QString what = QStringLiteral("std::terminate");
  // There is no current exception when std::terminate was called directly, and the block then
  // holds the bare name.
  if (auto e = std::current_exception()) what += QStringLiteral(": ") + base::describeException(e);
  writeFatalBlock(what);
  // abort() raises SIGABRT, which onFatalSignal also handles; resetting it lets the abort end the
  // process directly.
  std::signal(SIGABRT, SIG_DFL);
  if (gPreviousTerminate) gPreviousTerminate();
  std::abort();
}

}  // namespace

// An explicit path wins, then the standard location, then a file in the profile's data folder.
// folders_ must stay declared before prefs_ and crashLog_, whose initializers read it.
Process::Process(const Options& options)
    : folders_(options.profileDir),
      prefs_(std::make_unique<platform::PreferenceStore>(
          !options.preferenceStorePath.isEmpty() ? options.preferenceStorePath
          : folders_.isStandard()                ? platform::AppPaths::preferenceStorePath()
                                                 : folders_.dataDir() + QStringLiteral("/preferences.sqlite"))),
      crashLog_(!options.crashLogPath.isEmpty() ? options.crashLogPath
                : folders_.isStandard()         ? platform::AppPaths::crashLogPath()
                                                : folders_.dataDir() + QStringLiteral("/crash_log.txt")) {}

Process::~Process() = default;

void Process::attach(Engine* engine, CrashPort port) { engines_.emplace_back(engine, std::move(port)); }

void Process::detach(Engine* engine) {
  std::erase_if(engines_, [engine](const auto& attached) { return attached.first == engine; });
}

QList<Engine*> Process::engines() const {
  QList<Engine*> out;
  for (const auto& [engine, port] : engines_) out.append(engine);
  return out;
}

void Process::reportUncaught(Engine* engine, CrashLog::Source source, const QString& errorText,
                             const QStringList& trace) {
  // A named window gets the report whether or not its hooks are installed. A null or already
  // detached engine falls through to the first window with hooks.
  if (engine) {
    for (const auto& [attached, port] : engines_) {
      if (attached != engine) continue;
      port.deliver(source, errorText, trace);
      return;
    }
  }
  for (const auto& [attached, port] : engines_) {
    if (port.hooksInstalled()) {
      port.deliver(source, errorText, trace);
      return;
    }
  }
}

void Process::installFatalSignalHandlers() {
  const QByteArray path = crashLog_.path().toLocal8Bit();
  // At most 4095 bytes are copied, so the last byte of the zero-initialized buffer stays the
  // terminator. The copy comes before the handlers are installed, so they find the path in place.
  std::strncpy(gFatalLogPath, path.constData(), sizeof(gFatalLogPath) - 1);
  if (gFatalHandlersInstalled.exchange(true)) return;
  for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) std::signal(sig, onFatalSignal);
  gPreviousTerminate = std::set_terminate(onTerminate);
}

}  // namespace hz::engine
