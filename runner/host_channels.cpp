/*
 * Holds the host's side of the small window and file channels, along with the rules for sorting
 * what a launch was given. Most of it is free functions that depend only on their arguments and
 * the window passed in. Two classes keep state: FileOpenHost remembers a path until the
 * application asks, and ProcessedCallbacks reads and writes its list through the functions it was
 * built with.
 */
#include "host_channels.h"

#include "base/hash.h"

#include <QDir>
#include <QFileInfo>

namespace hz::runner {

channel::MethodResult handleWindowAction(const channel::MethodCall& call, QWidget* window) {
  if (!window) return channel::MethodResult::success(false);
  const QString& m = call.method;
  if (m == QLatin1String("closeCurrentWindow")) {
    // A HostWindow with an engine first ignores the close and flushes, so the true answered below
    // means the close was requested, not that it is done.
    window->close();
  } else if (m == QLatin1String("minimizeCurrentWindow")) {
    window->showMinimized();
  } else if (m == QLatin1String("zoomCurrentWindow")) {
    if (window->isMaximized()) window->showNormal();
    else window->showMaximized();
  } else if (m == QLatin1String("toggleFullScreenCurrentWindow")) {
    if (window->isFullScreen()) window->showNormal();
    else window->showFullScreen();
  } else {
    return channel::MethodResult::notImplemented();
  }
  return channel::MethodResult::success(true);
}

channel::MethodResult FileOpenHost::handle(const channel::MethodCall& call) {
  if (call.method != QLatin1String("getInitialFile") && call.method != QLatin1String("onAppReady")) {
    return channel::MethodResult::notImplemented();
  }
  // Either method marks the application ready, and the first one to ask takes the path; the other
  // then gets an empty success.
  ready_ = true;
  if (!pending_) return channel::MethodResult::success();
  const QString path = *pending_;
  pending_.reset();
  return channel::MethodResult::success(path);
}

void FileOpenHost::openFile(const QString& path) {
  if (ready_) {
    if (send_) send_(path);
    return;
  }
  // A later path replaces an earlier one: after a.txt and b.txt, only b.txt is handed out.
  pending_ = path;
}

channel::MethodResult handleFileOpenStub(const channel::MethodCall& call) {
  if (call.method == QLatin1String("getInitialFile") || call.method == QLatin1String("onAppReady")) {
    return channel::MethodResult::success();
  }
  return channel::MethodResult::notImplemented();
}

bool ProcessedCallbacks::isSignInCallback(const QString& urlText) {
  // Only the backend client's own callback scheme: any other link that happens to carry
  // "code=" is an ordinary link.
  return urlText.startsWith(kSignInCallbackScheme + QLatin1Char(':'), Qt::CaseInsensitive);
}

bool ProcessedCallbacks::admit(const QString& urlText) {
  if (!isSignInCallback(urlText)) return true;
  QStringList seen = load_ ? load_() : QStringList();
  const QString digest = base::sha256Hex(urlText.toUtf8());
  // A repeat is refused without being moved to the end, so the order stays that of first arrival.
  // With 20 digests stored, a new one pushes out the oldest.
  if (seen.contains(digest)) return false;
  seen << digest;
  while (seen.size() > kLimit) seen.removeFirst();
  if (store_) store_(seen);
  return true;
}

OpenedItems splitOpenedItems(const QStringList& items, const QString& workingDir) {
  OpenedItems out;
  const QDir base(workingDir.isEmpty() ? QDir::currentPath() : workingDir);
  for (const QString& item : items) {
    if (item.isEmpty()) continue;
    const QUrl url(item);
    if (url.isLocalFile()) {
      const QString path = url.toLocalFile();
      if (!path.isEmpty()) out.files << path;
      continue;
    }
    // A scheme of one letter, as in "C:/a.txt", is taken for a drive and handled as a file;
    // "mailto:x" is a link, and "a.txt" has no scheme and is resolved against the base folder.
    if (!url.scheme().isEmpty() && url.scheme().size() > 1 && item.contains(QLatin1String(":"))) {
      out.links << item;
      continue;
    }
    out.files << QFileInfo(base, item).absoluteFilePath();
  }
  return out;
}

QStringList mainWindowArguments(const QStringList& items) {
  QStringList out;
  for (const QString& item : items)
    if (item.startsWith(QLatin1String("--automation-clock="))) out << item;
  return out;
}

QRectF furtherWindowFrame(const QRectF& visibleArea) {
  const QRectF area = visibleArea.isValid() ? visibleArea : QRectF(0, 0, 1440, 900);
  // An area of 1920 × 1080 at the origin gives 1689.6 × 950.4, capped to 1280 × 840 and placed at
  // 320, 120. The fallback of 1440 × 900 gives 1267.2 × 792, below both caps.
  const double w = std::min(area.width() * 0.88, 1280.0);
  const double h = std::min(area.height() * 0.88, 840.0);
  return QRectF(area.x() + (area.width() - w) / 2, area.y() + (area.height() - h) / 2, w, h);
}

}  // namespace hz::runner
