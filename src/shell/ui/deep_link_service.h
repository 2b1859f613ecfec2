#pragma once

#include "base/task.h"
#include "base/time.h"
#include "engine/engine_fwd.h"
#include "engine/ui/window_ui.h"
#include "shell/core/deep_link_rules.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

namespace hz::shell {

// Turns qeltapp:// links into navigation in this window. A link that cannot be carried
// out yet waits as the one pending action until the home frame reports readiness; the
// same link twice within one second is handled once.
class DeepLinkService : public QObject {
  Q_OBJECT
 public:
  DeepLinkService(engine::Engine& engine, engine::ui::WindowUi& ui);

  // Handles the first qeltapp:// link among the launch arguments.
  base::Task<> init(QStringList launchArguments);
  // After the home frame's first frame: carries out the pending action one frame later.
  void notifyAppReady();
  void handleRawUrl(const QString& text);

  bool isReady() const { return ready_; }
  std::optional<DeepLinkAction> pendingAction() const { return pending_; }

  // The clock of the de-duplication; tests step it.
  void setClock(std::function<base::Timestamp()> clock) { clock_ = std::move(clock); }

 private:
  void handleUri(const QUrl& uri);
  bool targetExists(const DeepLinkRoute& route) const;
  void executeAction(DeepLinkAction action);
  bool pushOnRoot(const QString& pageName, const base::Json& args);
  void toast(const QString& text, kit::ToastKind kind);

  engine::Engine& engine_;
  engine::ui::WindowUi& ui_;
  bool ready_ = false;
  std::optional<DeepLinkAction> pending_;
  std::optional<QString> lastLink_;
  std::optional<base::Timestamp> lastLinkTime_;
  std::function<base::Timestamp()> clock_ = [] { return base::Timestamp::now(); };
};

}  // namespace hz::shell
