#pragma once

// A window's engine composed as the application composes it (the main window, or another
// kind from its launch arguments), over one process whose preference store and crash log lie
// in a temporary folder; the host's end of the window's messenger is `host()`.
#include "app/composition.h"
#include "channel/messenger.h"
#include "engine/engine.h"
#include "engine/launch_args.h"
#include "engine/process.h"
#include "engine/ui/window_ui.h"
#include "support/forward_messenger.h"
#include "support/test_env.h"

#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace hz::test {

// The launch arguments of a mind-map window.
inline QStringList mindMapWindowArguments(const QString& title = QStringLiteral("t")) {
  return {QStringLiteral("multi_window"), QStringLiteral("3"),
          QStringLiteral(R"({"type":"mind_map","title":")") + title + QStringLiteral("\"}")};
}

// No backend answers: a closed port fails every call at once. Undone when it goes.
class ClosedBackend {
 public:
  ClosedBackend() {
    QTcpServer probe;
    if (probe.listen(QHostAddress::LocalHost))
      qputenv("HZ_BACKEND_URL", QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort()).toUtf8());
  }
  ~ClosedBackend() { qunsetenv("HZ_BACKEND_URL"); }
  ClosedBackend(const ClosedBackend&) = delete;
  ClosedBackend& operator=(const ClosedBackend&) = delete;
};

// The process that every window of a test shares.
struct ComposedProcess {
  QTemporaryDir dir;
  std::unique_ptr<engine::Process> process;
  ComposedProcess() {
    engine::Process::Options o;
    o.preferenceStorePath = dir.filePath(QStringLiteral("prefs.sqlite"));
    o.crashLogPath = dir.filePath(QStringLiteral("crash.txt"));
    process = std::make_unique<engine::Process>(o);
  }
};

struct ComposedAppWindow {
  channel::MessengerPair pair;
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<engine::ui::WindowUi> ui;
  QStringList toasts;

  // `before` runs on the engine before the window is composed (a service the test provides).
  explicit ComposedAppWindow(engine::Process& process, const QStringList& args = {},
                             const std::function<void(engine::Engine&)>& before = {})
      : engine(std::make_unique<engine::Engine>(process, engine::parseLaunchArguments(args),
                                                std::make_unique<ForwardMessenger>(pair.second()))) {
    if (before) before(*engine);
    ui = std::make_unique<engine::ui::WindowUi>(*engine);
    app::composeEngine(*engine, *ui);
    ui->setToastPresenter([this](const QString& text, kit::ToastKind) { toasts << text; });
  }
  ~ComposedAppWindow() {
    ui.reset();
    engine.reset();
  }
  ComposedAppWindow(const ComposedAppWindow&) = delete;
  ComposedAppWindow& operator=(const ComposedAppWindow&) = delete;

  channel::BinaryMessenger& host() { return pair.first(); }
  engine::Engine& e() { return *engine; }
  // Starts the engine and waits until it says it is ready.
  bool start() {
    bool ready = false;
    QObject::connect(engine.get(), &engine::Engine::ready, [&ready] { ready = true; });
    engine->start();
    return waitUntil([&] { return ready; }, 10000);
  }
};

}  // namespace hz::test
