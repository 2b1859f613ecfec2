/*
 * Connects the kit to the engine: it registers service factories, attaches work to three start-up
 * steps and gives the window its way to show toasts. The factories come first, because the
 * immediate theme lookup and the start-up steps fetch services by type. Toast requests arrive
 * later through the presenter, which maps the engine's kind to the kit's type and duration.
 */
#include "kit/ui/kit_area.h"

#include "engine/engine.h"
#include "engine/ui/window_ui.h"
#include "kit/core/editor_preferences_service.h"
#include "kit/core/specialties.h"
#include "kit/core/system_font_manager.h"
#include "kit/core/theme_color_source.h"
#include "kit/core/theme_provider.h"
#include "kit/ui/app_toast.h"

namespace hz::kit {

namespace {

// The switch has no default, so compilers can warn when a new kind isn't mapped; until then it
// shows as Normal.
AppToastType toastType(engine::ui::ToastKind kind) {
  switch (kind) {
    case engine::ui::ToastKind::Success: return AppToastType::Success;
    case engine::ui::ToastKind::Error: return AppToastType::Error;
    case engine::ui::ToastKind::Warning: return AppToastType::Warning;
    case engine::ui::ToastKind::Normal: break;
  }
  return AppToastType::Normal;
}

// Warnings stay 2400 ms and errors 2600 ms; Success and Normal use the toast's default.
int toastDuration(AppToastType type) {
  switch (type) {
    case AppToastType::Warning: return 2400;
    case AppToastType::Error: return 2600;
    default: return AppToast::kDefaultMs;
  }
}

}  // namespace

void registerArea(engine::Engine& engine, engine::ui::WindowUi& ui) {
  auto& services = engine.services();
  services.provide<ThemeProvider>([](engine::Engine& e) { return std::make_unique<ThemeProvider>(e.preferences()); });
  services.provide<ThemeColorSource>([](engine::Engine&) { return std::make_unique<ThemeColorSource>(); });
  services.provide<DeviceHelper>([](engine::Engine&) { return std::make_unique<DeviceHelper>(); });
  services.provide<EditorPreferencesService>(
      [](engine::Engine& e) { return std::make_unique<EditorPreferencesService>(e.preferences()); });
  services.provide<SystemFontManager>([](engine::Engine&) { return std::make_unique<SystemFontManager>(); });
  services.provide<SpecialtyClassifierSeam>([](engine::Engine&) { return std::make_unique<SpecialtyClassifierSeam>(); });
  // Created now, so the stored theme mode is loading while the start-up runs.
  engine.get<ThemeProvider>();

  // The handlers capture nothing, so the coroutines don't depend on the lambda objects staying
  // alive; the engine they are given must outlive them.
  engine.startup().set(engine::StartupStep::DeviceHelperInit, [](engine::Engine& e) -> base::Task<> {
    e.get<DeviceHelper>().init();
    co_return;
  });
  engine.startup().set(engine::StartupStep::GlassInit, [](engine::Engine&) -> base::Task<> {
    // No glass-effect kit exists on this platform; the version rule keeps glass off.
    co_return;
  });
  engine.startup().set(engine::StartupStep::EditorPreferencesInit, [](engine::Engine& e) -> base::Task<> {
    e.get<EditorPreferencesService>().init();
    co_return;
  });

  // The presenter keeps this pointer, so the window UI must live as long as the presenter can be
  // called.
  engine::ui::WindowUi* windowUi = &ui;
  ui.setToastPresenter([windowUi](const QString& text, engine::ui::ToastKind kind) {
    QWidget* root = windowUi->rootWidget();
    // The root is looked up for each toast; without one the message is dropped, not queued.
    if (!root) return;
    const AppToastType type = toastType(kind);
    AppToast::show(root, text, type, toastDuration(type));
  });
}

}  // namespace hz::kit
