#include "app/kit_wiring.h"

#include "engine/engine.h"
#include "engine/ui/window_ui.h"
#include "kit/core/kit_layout.h"
#include "kit/core/system_font_manager.h"
#include "kit/core/theme_color_source.h"
#include "kit/core/theme_provider.h"
#include "kit/ui/app_toast.h"

namespace hz::app {

namespace {

kit::AppToastType toastType(engine::ui::ToastKind kind) {
  switch (kind) {
    case engine::ui::ToastKind::Success: return kit::AppToastType::Success;
    case engine::ui::ToastKind::Error: return kit::AppToastType::Error;
    case engine::ui::ToastKind::Warning: return kit::AppToastType::Warning;
    case engine::ui::ToastKind::Normal: break;
  }
  return kit::AppToastType::Normal;
}

int toastDuration(kit::AppToastType type) {
  switch (type) {
    case kit::AppToastType::Warning: return 2400;
    case kit::AppToastType::Error: return 2600;
    default: return kit::AppToast::kDefaultMs;
  }
}

}  // namespace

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
  ui.setToastPresenter([windowUi](const QString& text, engine::ui::ToastKind kind) {
    QWidget* root = windowUi->rootWidget();
    if (!root) return;
    const kit::AppToastType type = toastType(kind);
    kit::AppToast::show(root, text, type, toastDuration(type));
  });
}

}  // namespace hz::app
