#pragma once

#include "base/json_fwd.h"
#include "base/task.h"
#include "channel/method_channel.h"
#include "seams/core/mind_map_window_seam.h"

#include <QObject>

#include <optional>

namespace hz::engine { class Engine; }

namespace hz::shell {

inline const QString kWindowActionsChannel = QStringLiteral("com.qelt.app/window_actions");
inline const QString kMultiWindowChannel = QStringLiteral("com.qelt.app/multi_window");

// The argument map of a mind-map window.
struct MindMapWindowArgs {
  QString title;
  std::optional<QString> filePath;
  std::optional<QString> bookTitle;
  std::optional<QString> chapterTitle;
  std::optional<QString> nodeTitle;
  std::optional<QString> contentJson;
  bool isLocal = false;

  // {type: "mind_map", title, filePath, bookTitle, chapterTitle, nodeTitle, contentJson, isLocal};
  // absent values are null.
  base::Json toJson() const;
};

// Opens further windows through the host and acts on the window of this engine.
class MultiWindowService : public QObject, public seams::MindMapWindowSeam {
  Q_OBJECT
 public:
  explicit MultiWindowService(engine::Engine& engine);

  // Creates a hidden window with the argument map, then shows it. Throws on failure.
  base::Task<> openWindow(base::Json arguments);
  // A mind-map window; false (with a log line and the stack) on any failure.
  base::Task<bool> openMindMapInNewWindow(MindMapWindowArgs args);
  base::Task<bool> openMindMapInNewWindow(QString title, std::optional<QString> bookTitle,
                                          std::optional<QString> chapterTitle, std::optional<QString> nodeTitle,
                                          std::optional<QString> contentJson, std::optional<QString> filePath,
                                          bool isLocal) override;
  // A read-only second main window; false (with a log line and the stack) on any failure.
  base::Task<bool> openNewMainWindow();

  // A failure is only logged. False when the window is gone.
  base::Task<bool> closeCurrentWindow();
  // These pass a failure on to the caller as an exception.
  base::Task<bool> minimizeCurrentWindow();
  base::Task<bool> zoomCurrentWindow();
  base::Task<bool> toggleFullScreenCurrentWindow();
  // Closes every window (each flushes its drafts first), then ends the program.
  base::Task<bool> quitApplication();

  // Installs this engine's handler of the host's window commands ("newReadOnlyMainWindow").
  void initializeNativeMenu();

 private:
  base::Task<bool> windowAction(QString method);

  engine::Engine& engine_;
  channel::MethodChannel windowActions_;
  channel::MethodChannel multiWindow_;
};

}  // namespace hz::shell
