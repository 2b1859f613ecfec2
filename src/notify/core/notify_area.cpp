/*
 * Puts the notification parts together for one engine: factories go into its service container,
 * and two start-up slots get coroutines. The factories take what they depend on from that engine
 * through get(), so the net services must be registered by the time they run. The start-up
 * coroutines fetch their service and run its init().
 */
#include "notify/core/notify_area.h"

#include "engine/engine.h"
#include "net/backend_client.h"
#include "net/client_info.h"
#include "net/http_transport.h"
#include "net/link_inbox.h"
#include "notify/core/in_app_top_notification.h"
#include "notify/core/notification_service.h"
#include "notify/core/push_registration_service.h"
#include "platform/desktop_notifier.h"

namespace hz::notify {

void registerCore(engine::Engine& engine, NotifyOverrides overrides) {
  auto& services = engine.services();
  // Copied out so the factory holds its own value; `overrides` ends with this call.
  const std::optional<QDBusConnection> bus = overrides.bus;
  services.provide<platform::DesktopNotifier>([bus](engine::Engine&) {
    return std::make_unique<platform::DesktopNotifier>(bus ? *bus : QDBusConnection::sessionBus());
  });
  services.provide<NotificationService>([](engine::Engine& e) {
    // The primary window keeps the schedule; the others store settings it follows.
    auto service = std::make_unique<NotificationService>(e.preferences(), e.get<platform::DesktopNotifier>(), e.isPrimary());
    net::LinkInbox* inbox = &e.get<net::LinkInbox>();
    // The service is both sender and context, so the connection ends with it; `inbox` is a raw
    // pointer and must stay valid until then.
    QObject::connect(service.get(), &NotificationService::tapped, service.get(),
                     [inbox](const QString& payload) { inbox->deliver(payload); });
    return service;
  });
  services.provide<PushRegistrationService>([](engine::Engine& e) {
    return std::make_unique<PushRegistrationService>(
        e.messenger(), e.get<net::BackendClient>(), e.get<net::ApiAuth>(), e.get<net::HttpTransport>(),
        QStringLiteral(HZ_VERSION) + QLatin1Char('+') + QStringLiteral(HZ_BUILD_NUMBER));
  });
  services.provide<InAppTopNotificationManager>([](engine::Engine&) { return std::make_unique<InAppTopNotificationManager>(); });

  engine.startup().set(engine::StartupStep::NotificationServiceInit, [](engine::Engine& e) -> base::Task<> {
    co_await e.get<NotificationService>().init();
  });
  engine.startup().set(engine::StartupStep::PushRegistration, [](engine::Engine& e) -> base::Task<> {
    // init() only subscribes and is not awaited, so the step ends without waiting for the backend.
    e.get<PushRegistrationService>().init();
    co_return;
  });
}

}  // namespace hz::notify
