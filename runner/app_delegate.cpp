/*
 * Runs the desktop host's windows: each gets an engine of its own, and createWindow is the single
 * path that builds it, connects its channels and enters it in windows_. Launching, reopening and
 * the multi-window channel all lead there, while opened files and links go to the main window's
 * engine over channels. A second start of the program hands its items over a local socket to the
 * instance already listening, which treats them like items opened directly. Quitting closes every
 * window and ends the program once the last one has been destroyed.
 */
#include "app_delegate.h"

#include "instance_socket.h"

#include "base/json.h"
#include "host_window.h"
#include "save_panel.h"
#include "relaunch.h"

#include <QAction>
#include <QCborValue>
#include <QDebug>
#include <QLocalServer>
#include <QLocalSocket>
#include <QScreen>
#include <QSettings>

namespace hz::runner {

namespace {

// Timers, queued calls, socket notifications and deferred deletes count as dispatcher work. An
// exception from one of these is reported as HZ_DISPATCHER_ERROR, one from any other event, such
// as a mouse press or a paint, as HZ_FRAMEWORK_ERROR.
bool isDispatcherEvent(QEvent::Type t) {
  return t == QEvent::Timer || t == QEvent::MetaCall || t == QEvent::SockAct || t == QEvent::ZeroTimerEvent ||
         t == QEvent::DeferredDelete;
}

// The host's own small store (the processed sign-in callbacks, as digests): it is read
// before any application library is loaded, and the host reaches the application's
// preference store only through the ABI, which offers no store.
QSettings hostSettings() {
  // QSettings cannot be copied; returning it like this works because the object is constructed
  // directly in the caller. Each call opens the same INI file anew.
  return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("hengzhice"), QStringLiteral("runner"));
}

const QString kProcessedKey = QStringLiteral("supabase_processed_deeplinks");

}  // namespace

// argc is taken by reference because QApplication keeps that reference, so the variable must live
// as long as the application.
HostApplication::HostApplication(int& argc, char** argv) : QApplication(argc, argv) {}

// Every event passes through here, which makes it the place to stop exceptions before they unwind
// through Qt's event loop. The event then counts as not handled, and the program goes on.
// onUncaught may still be empty, as it is set only when the delegate is constructed.
bool HostApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    if (onUncaught) onUncaught(receiver, !isDispatcherEvent(event->type()), QString::fromUtf8(e.what()));
  } catch (...) {
    if (onUncaught) onUncaught(receiver, !isDispatcherEvent(event->type()), QStringLiteral("unknown exception"));
  }
  return false;
}

AppDelegate::AppDelegate(AppLibrary& lib, HzProcess* process) : lib_(lib), process_(process) {
  processed_ = std::make_unique<ProcessedCallbacks>(
      []() { return hostSettings().value(kProcessedKey).toStringList(); },
      [](const QStringList& list) {
        QSettings s = hostSettings();
        s.setValue(kProcessedKey, list);
        s.sync();
      });
  AppUpdater::Options update;
  update.site = AppUpdater::defaultSite();
  update.relaunch = [](const QString& runner) {
    QString error;
    if (startAfterThisProcessEnds(runner, {}, &error)) return true;
    qWarning().noquote() << "[QeltUpdater]" << error;
    return false;
  };
  // An update quits by the same route as the user, so windows are closed and not just dropped.
  update.quit = [this]() { quitApplication(); };
  updater_ = std::make_unique<AppUpdater>(std::move(update));
  if (auto* app = qobject_cast<HostApplication*>(qApp)) {
    app->onUncaught = [this](QObject* receiver, bool framework, const QString& what) {
      // An object outside any host window gives null here, and the error is then reported without
      // an engine.
      HostWindow* w = windowForObject(receiver);
      lib_.reportUncaught(process_, w ? w->engine().handle() : nullptr,
                          framework ? HZ_FRAMEWORK_ERROR : HZ_DISPATCHER_ERROR, what.toUtf8().constData());
    };
  }
}

AppDelegate::~AppDelegate() {
  for (const auto& w : std::as_const(windows_)) delete w.data();
}

// Climbs the parent chain and, for widgets, also asks for the top-level window. A dialog is its
// own top-level window, so that test fails for it and the climb continues through its parent to
// the host window.
HostWindow* AppDelegate::windowForObject(QObject* object) const {
  for (QObject* o = object; o; o = o->parent()) {
    if (auto* w = qobject_cast<HostWindow*>(o)) return w;
    if (auto* widget = qobject_cast<QWidget*>(o)) {
      if (auto* top = qobject_cast<HostWindow*>(widget->window())) return top;
    }
  }
  return nullptr;
}

// With a frame, the engine is attached to that existing window; without one, a new window is made.
// An invalid engine returns null before the frame is touched, so the caller still has to dispose
// of it.
HostWindow* AppDelegate::createWindow(const QStringList& arguments, bool isMain, HostWindow* frame) {
  auto engine = std::make_unique<HostEngine>(lib_, process_, arguments);
  if (!engine->isValid()) return nullptr;
  // Ownership moves into the window below, so the plain pointer is taken first for the channel
  // set-up.
  HostEngine* e = engine.get();
  // Channels first: the engine may call the host as soon as its start-up runs.
  HostWindow* window = frame;
  if (window) window->attachEngine(std::move(engine));
  else window = new HostWindow(std::move(engine), isMain);
  // The number is used up only after the engine proved valid; createFurtherWindow relies on this
  // when it reads the next number in advance.
  const int id = nextWindowId_++;
  window->setWindowNumber(id);
  windows_.insert(id, window);
  // Leases are given up on closing and again when the engine goes, so a window deleted without
  // being closed does not keep its lease. The release can therefore run twice for one window.
  connect(window, &HostWindow::willClose, this, [this](HostWindow* w) { leases_.windowWillClose(w); });
  connect(window, &HostWindow::aboutToDestroyEngine, this, [this](HostWindow* w) {
    leases_.windowWillClose(w);
    windows_.remove(w->windowNumber());
  });

  // The handlers can be called after the window has gone; the weak pointer then gives them null
  // instead of a dangling address.
  QPointer<HostWindow> weak(window);
  auto windowActions = std::make_shared<channel::MethodChannel>(*e, kWindowActionsChannel);
  windowActions->setMethodCallHandler([weak](const channel::MethodCall& call, channel::MethodReply reply) {
    reply(handleWindowAction(call, weak.data()));
  });
  setupCommonChannels(window);
  updater_->attach(*e);

  if (isMain) {
    // mainWindow_ is looked up at the time of the call, so the path goes to whichever main window
    // exists then, and nowhere while there is none.
    fileOpen_ = std::make_unique<FileOpenHost>([this](const QString& path) {
      if (!mainWindow_) return;
      channel::MethodChannel(mainWindow_->engine(), kFileOpenChannel).invokeMethod(QStringLiteral("onFileOpened"), path);
    });
    channel::MethodChannel(*e, kFileOpenChannel).setMethodCallHandler(
        [this](const channel::MethodCall& call, channel::MethodReply reply) { reply(fileOpen_->handle(call)); });
    // The push host is made once and outlives the main window; each later main window only
    // attaches its engine to it.
    if (!push_) {
      // The backend's address as the application has it (HZ_BACKEND_URL, else the stand-in here).
      PushHost::Options options;
      const QString url = qEnvironmentVariable("HZ_BACKEND_URL").trimmed();
      options.backendUrl = QUrl(url.isEmpty() ? QStringLiteral("http://127.0.0.1:54321") : url);
      push_ = std::make_unique<PushHost>(options);
    }
    // A main window opened again has an engine of its own: the channel follows it.
    push_->attach(*e);
    // Detaching as the engine goes keeps the push host from holding on to an engine that no longer
    // exists.
    connect(window, &HostWindow::aboutToDestroyEngine, this, [this](HostWindow*) {
      if (push_) push_->detach();
    });
  } else {
    channel::MethodChannel(*e, kFileOpenChannel).setMethodCallHandler(
        [](const channel::MethodCall& call, channel::MethodReply reply) { reply(handleFileOpenStub(call)); });
  }

  // Each window has its own action with the same shortcut. The window context lets only the active
  // window's action fire; an application-wide one would be ambiguous with two windows open. Adding
  // the action to the window is what makes the shortcut work.
  auto* readOnlyAction = new QAction(QStringLiteral("新建只读窗口"), window);
  readOnlyAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+Shift+N")));
  readOnlyAction->setShortcutContext(Qt::WindowShortcut);
  connect(readOnlyAction, &QAction::triggered, this, &AppDelegate::newReadOnlyMainWindow);
  window->addAction(readOnlyAction);
  return window;
}

void AppDelegate::setupCommonChannels(HostWindow* window) {
  HostEngine& e = window->engine();
  QPointer<HostWindow> weak(window);
  // All windows share one lease table, and the weak pointer tells it which window is asking.
  channel::MethodChannel(e, kEditLeaseChannel).setMethodCallHandler(
      [this, weak](const channel::MethodCall& call, channel::MethodReply reply) {
        reply(leases_.handle(call, weak.data()));
      });
  // Every window gets the save panel, also after the main window has closed: a panel that
  // silently answered "cancelled" would make an export look abandoned.
  for (const QString& name : {kDesktopSavePanelChannel, kMacSavePanelChannel}) {
    channel::MethodChannel(e, name).setMethodCallHandler(
        [weak](const channel::MethodCall& call, channel::MethodReply reply) {
          // The reply is moved along because the panel's answer belongs to the called function,
          // which can give it after this handler has returned.
          handleSavePanelCall(call, weak.data(), std::move(reply));
        });
  }
  // The multi-window facility: a further window is created hidden with its argument
  // text, gets its frame and channels, and is shown on request.
  channel::MethodChannel(e, kMultiWindowChannel).setMethodCallHandler(
      [this](const channel::MethodCall& call, channel::MethodReply reply) {
        if (call.method == QLatin1String("createWindow")) {
          HostWindow* w = createFurtherWindow(call.arguments.toString());
          if (!w) {
            reply(channel::MethodResult::error(QStringLiteral("create_failed"), QStringLiteral("无法创建窗口")));
            return;
          }
          reply(channel::MethodResult::success(w->windowNumber()));
        } else if (call.method == QLatin1String("show")) {
          // An argument that is not an integer becomes -1, and a number missing from the map
          // yields a null pointer; the caller is then told false and gets no error.
          auto w = windows_.value(static_cast<int>(call.arguments.toInteger(-1)));
          if (!w) {
            reply(channel::MethodResult::success(false));
            return;
          }
          w->show();
          w->raise();
          w->activateWindow();
          reply(channel::MethodResult::success(true));
        } else if (call.method == QLatin1String("quit")) {
          // Each window flushes its drafts before it closes; the program ends with the last.
          reply(channel::MethodResult::success(true));
          // The answer is sent first, since this call closes the window whose engine asked.
          quitApplication();
        } else {
          reply(channel::MethodResult::notImplemented());
        }
      });
}

// Works on a copy of the list because closing windows removes entries from windows_. A window that
// refuses to close is never destroyed, so the program then keeps running.
void AppDelegate::quitApplication() {
  const auto windows = windows_.values();
  if (windows.isEmpty()) {
    QCoreApplication::quit();
    return;
  }
  for (const auto& w : windows) {
    if (!w) continue;
    // Queued, so the check runs after the destruction has finished and the weak pointers are
    // cleared. With two windows, the first check finds the other still there and does nothing; the
    // second finds none and quits.
    connect(w.data(), &QObject::destroyed, this, [this]() {
      bool anyLeft = false;
      for (const auto& left : std::as_const(windows_)) anyLeft = anyLeft || !left.isNull();
      if (!anyLeft) QCoreApplication::quit();
    }, Qt::QueuedConnection);
    w->close();
  }
}

// The new engine must know its window number at start, before the window exists. If the next
// number is 3, the arguments carry "3" and createWindow then assigns 3. The window stays hidden
// until "show" is called with that number.
HostWindow* AppDelegate::createFurtherWindow(const QString& argumentText) {
  const int id = nextWindowId_;
  HostWindow* w = createWindow({QStringLiteral("multi_window"), QString::number(id), argumentText}, false);
  if (!w) return nullptr;
  QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  const QRectF frame = furtherWindowFrame(screen ? QRectF(screen->availableGeometry()) : QRectF());
  w->setGeometry(frame.toRect());
  return w;
}

QList<HostWindow*> AppDelegate::windows() const {
  QList<HostWindow*> out;
  for (auto it = windows_.constBegin(); it != windows_.constEnd(); ++it) {
    if (it.value()) out << it.value().data();
  }
  return out;
}

// The frame is shown before any engine exists, so something is on screen while launch() starts the
// engine and attaches it.
HostWindow* AppDelegate::showMainFrame() {
  auto* window = new HostWindow(true);
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRectF frame = furtherWindowFrame(screen ? QRectF(screen->availableGeometry()) : QRectF());
  window->setGeometry(frame.toRect());
  window->show();
  return window;
}

void AppDelegate::launch(HostWindow* frame, const QStringList& arguments) {
  QPointer<HostWindow> given(frame);
  if (!given) given = showMainFrame();
  // On failure the frame still has no engine and nobody else will remove it, so it is deleted
  // here; the weak pointer makes this harmless if it has already gone.
  mainWindow_ = createWindow(arguments, true, given);
  if (!mainWindow_) {
    qWarning().noquote() << "[Runner] 无法启动应用引擎";
    delete given.data();
  }
}

void AppDelegate::openFile(const QString& path) {
  if (mainWindow_) {
    mainWindow_->show();
    mainWindow_->raise();
    mainWindow_->activateWindow();
  }
  // fileOpen_ exists from the first main window on and stays after that window closes, so a path
  // can still be handed to it.
  if (fileOpen_) fileOpen_->openFile(path);
}

void AppDelegate::handOverLink(const QString& url) {
  // The window is tested first on purpose: admit() is not reached without one, so a link that
  // cannot be delivered is not recorded as processed.
  if (!mainWindow_ || !processed_->admit(url)) return;
  channel::MethodChannel(mainWindow_->engine(), kLinksChannel).invokeMethod(QStringLiteral("onLinkReceived"), url);
}

void AppDelegate::openItems(const QStringList& items) {
  const OpenedItems split = splitOpenedItems(items);
  for (const QString& f : split.files) openFile(f);
  for (const QString& l : split.links) handOverLink(l);
}

void AppDelegate::newReadOnlyMainWindow() {
  // The active window may be a dialog or none at all; the request then goes to the main window's
  // engine.
  HostWindow* target = qobject_cast<HostWindow*>(QApplication::activeWindow());
  if (!target) target = mainWindow_;
  if (!target) return;
  channel::MethodChannel(target->engine(), kWindowActionsChannel).invokeMethod(QStringLiteral("newReadOnlyMainWindow"));
}

void AppDelegate::reopen() {
  if (!mainWindow_) {
    // The main window was closed while other windows stayed: start a new one.
    launch();
    return;
  }
  // Only a minimised window is restored, because showNormal() would also take a maximised one out
  // of that state.
  if (mainWindow_->isMinimized()) mainWindow_->showNormal();
  mainWindow_->show();
  mainWindow_->raise();
  mainWindow_->activateWindow();
}

bool AppDelegate::listenForLaunches(const QString& serverName, uid_t owner) {
  if (serverName.isEmpty()) return false;
  server_ = new QLocalServer(this);
  // Socket options take effect only if they are set before listen().
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(serverName)) {
    // A process that crashed can leave its socket file behind, and listen() then fails. Removing
    // the name would also take it from a living instance, so forwardToRunningInstance has to be
    // tried before this method.
    QLocalServer::removeServer(serverName);
    if (!server_->listen(serverName)) return false;
  }
  connect(server_, &QLocalServer::newConnection, this, [this, owner]() {
    // One signal can stand for several waiting connections, so all of them are taken.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      if (!isTrustedPeer(peerUid(socket->socketDescriptor()), owner)) {
        qWarning().noquote() << "[Runner] 拒绝其他用户的启动连接";
        socket->abort();
        socket->deleteLater();
        continue;
      }
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this, [this, socket]() {
        // Data may arrive in pieces; nothing is read until the newline that ends the message is
        // there.
        if (!socket->canReadLine()) return;
        const auto json = base::parseJson(socket->readLine().trimmed());
        // Hanging up before the items are handled releases the sender, which waits up to a second
        // for this.
        socket->disconnectFromServer();
        if (!json || !json->is_array()) return;
        QStringList items;
        bool readOnly = false;
        for (const auto& v : *json) {
          const QString s = base::jsonValueText(v);
          // The flag wins wherever it stands in the list: with it and a file path together, a
          // read-only window is requested and the path is not opened. An empty list just brings
          // the main window forward.
          if (s == QLatin1String("--new-read-only-window")) readOnly = true;
          else items << s;
        }
        if (readOnly) newReadOnlyMainWindow();
        else if (items.isEmpty()) reopen();
        else openItems(items);
      });
    }
  });
  return true;
}

// False means that no instance of this user answered and the caller has to start up itself. The
// blocking waits do not need a running event loop.
bool AppDelegate::forwardToRunningInstance(const QString& serverName, const QStringList& items, uid_t owner) {
  if (serverName.isEmpty()) return false;
  QLocalSocket socket;
  socket.connectToServer(serverName);
  if (!socket.waitForConnected(500)) return false;
  if (!isTrustedPeer(peerUid(socket.socketDescriptor()), owner)) {
    qWarning().noquote() << "[Runner] 单实例套接字属于其他用户，未转交";
    socket.abort();
    return false;
  }
  base::Json arr = base::Json::array();
  for (const QString& s : items) arr.push_back(s.toStdString());
  // The newline is what the receiver waits for; one inside an item is escaped by JSON and cannot
  // end the message early.
  socket.write(base::dumpJson(arr) + '\n');
  socket.waitForBytesWritten(1000);
  socket.waitForDisconnected(1000);
  return true;
}

}  // namespace hz::runner
