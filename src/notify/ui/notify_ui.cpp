/*
 * Registers a factory for the top-notice overlay slot; the widget it builds takes its manager from
 * the engine passed to the factory, not from the one given here.
 */
#include "notify/ui/notify_ui.h"

#include "engine/engine.h"
#include "engine/ui/window_ui.h"
#include "notify/ui/in_app_top_notification_widget.h"

namespace hz::notify {

void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui) {
  (void)engine;
  ui.registerOverlay(engine::ui::OverlaySlot::TopNotification, [](engine::Engine& e, QWidget* parent) -> QWidget* {
    return new InAppTopNotificationWidget(e.get<InAppTopNotificationManager>(), parent);
  });
}

}  // namespace hz::notify
