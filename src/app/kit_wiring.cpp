#include "app/kit_wiring.h"

#include "engine/engine.h"
#include "engine/ui/window_ui.h"
#include "kit/core/kit_layout.h"
#include "kit/core/system_font_manager.h"
#include "kit/core/theme_color_source.h"
#include "kit/core/theme_provider.h"
#include "kit/ui/app_toast.h"

namespace hz::app {

void wireKit(engine::Engine& engine, engine::ui::WindowUi& ui) {
  auto& services = engine.services();
  services.provide<kit::ThemeProvider>([](engine::Engine& e) { return std::make_unique<kit::ThemeProvider>(e.preferences()); });
  services.provide<kit::ThemeColorSource>([](engine::Engine&) { return std::make_unique<kit::ThemeColorSource>(); });
  services.provide<kit::DeviceHelper>([](engine::Engine&) { return std::make_unique<kit::DeviceHelper>(); });
  services.provide<kit::SystemFontManager>([](engine::Engine&) { return std::make_unique<kit::SystemFontManager>(); });
  // Created now, so the stored theme mode is loading while the start-up runs.
  engine.get<kit::ThemeProvider>();

  engine.startup().set(engine::StartupStep::DeviceHelperInit, [](engine::Engine& e) -> base::Task<> {
    e.get<kit::DeviceHelper>().init();
    co_return;
  });
  engine.startup().set(engine::StartupStep::GlassInit, [](engine::Engine&) -> base::Task<> {
    // No glass-effect kit exists on this platform; the version rule keeps glass off.
    co_return;
  });

  engine::ui::WindowUi* windowUi = &ui;
  ui.setToastPresenter([windowUi](const QString& text, kit::ToastKind kind) {
    if (QWidget* root = windowUi->rootWidget()) kit::AppToast::showKind(root, text, kind);
  });
}

}  // namespace hz::app
