#pragma once

#include <QDBusConnection>

#include <optional>

namespace hz::engine { class Engine; }

namespace hz::notify {

// What tests swap in; empty members take the standard part.
struct NotifyOverrides {
  std::optional<QDBusConnection> bus;  // default: the session bus
};

// Registers the desktop notifier, NotificationService, PushRegistrationService and the top
// notice manager, and fills the start-up slots NotificationServiceInit and PushRegistration.
// Needs the net area registered first. A click on a notice that carries a link hands the
// link to the window's link inbox, like a link from the desktop.
void registerCore(engine::Engine& engine, NotifyOverrides overrides = {});

}  // namespace hz::notify
