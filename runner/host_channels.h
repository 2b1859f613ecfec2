#pragma once

#include "channel/method_channel.h"

#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

namespace hz::runner {

inline const QString kWindowActionsChannel = QStringLiteral("com.qelt.app/window_actions");
inline const QString kFileOpenChannel = QStringLiteral("com.dravemo.harlomet/file_open");
inline const QString kMultiWindowChannel = QStringLiteral("com.qelt.app/multi_window");
// Non-file links handed to the main window's engine with "onLinkReceived".
inline const QString kLinksChannel = QStringLiteral("com.qelt.app/links");
// The scheme of the backend client's sign-in callback links.
inline const QString kSignInCallbackScheme = QStringLiteral("qeltauth");

// The window-actions protocol: close, minimise, zoom or full-screen the caller's window.
// Without a window every call is answered false; an unknown method "not implemented".
channel::MethodResult handleWindowAction(const channel::MethodCall& call, QWidget* window);

// The main engine's file-open side: at most one pending path until the application asks
// for it, then every opened file is sent at once.
class FileOpenHost {
 public:
  using Sender = std::function<void(const QString& path)>;
  explicit FileOpenHost(Sender sendOpened) : send_(std::move(sendOpened)) {}

  channel::MethodResult handle(const channel::MethodCall& call);
  void openFile(const QString& path);

  bool isAppReady() const { return ready_; }
  const std::optional<QString>& pendingPath() const { return pending_; }

 private:
  Sender send_;
  std::optional<QString> pending_;
  bool ready_ = false;
};

// The file-open channel of further windows: no pending path, no readiness.
channel::MethodResult handleFileOpenStub(const channel::MethodCall& call);

// Sign-in callbacks already handed over, newest last, at most 20. Only digests of the
// links are kept: the links themselves carry one-time codes.
class ProcessedCallbacks {
 public:
  using Load = std::function<QStringList()>;
  using Store = std::function<void(const QStringList&)>;
  ProcessedCallbacks(Load load, Store store) : load_(std::move(load)), store_(std::move(store)) {}

  static constexpr int kLimit = 20;
  static bool isSignInCallback(const QString& urlText);
  // True when the link should be handed over (recording it when it is a sign-in callback).
  bool admit(const QString& urlText);

 private:
  Load load_;
  Store store_;
};

// Splits an opened list into files (in order) and other links (in order).
struct OpenedItems {
  QStringList files;
  QStringList links;
};
OpenedItems splitOpenedItems(const QStringList& items, const QString& workingDir = {});

// The launch flags the main window's engine is given ("--automation-clock=…"), in order;
// files, links and the host's own flags stay with the host.
QStringList mainWindowArguments(const QStringList& items);

// The frame of a further window: 88 % of the visible area, at most 1280 × 840, centred.
QRectF furtherWindowFrame(const QRectF& visibleArea);

}  // namespace hz::runner
