#include "personal/core/personal_area.h"

#include "engine/engine.h"
#include "kit/core/theme_color_source.h"
#include "mindmap/settings/mind_map_preferences.h"

namespace hz::personal {

namespace {

void followMindMapPreferences(engine::Engine& e) {
  auto* prefs = e.find<mindmap::MindMapPreferencesService>();
  auto* theme = e.find<kit::ThemeColorSource>();
  if (!prefs || !theme) return;
  theme->setThemeColor(QColor::fromRgba(prefs->themeColor()));
  theme->setFollowThemeColor(prefs->syncSystemColor());
  theme->setGradientAngle(prefs->gradientAngle());
  QObject::connect(prefs, &mindmap::MindMapPreferencesService::themeColorChanged, theme,
                   [theme](QRgb c) { theme->setThemeColor(QColor::fromRgba(c)); });
  QObject::connect(prefs, &mindmap::MindMapPreferencesService::syncSystemColorChanged, theme,
                   [theme](bool on) { theme->setFollowThemeColor(on); });
  QObject::connect(prefs, &mindmap::MindMapPreferencesService::gradientAngleChanged, theme,
                   [theme](double a) { theme->setGradientAngle(a); });
}

}  // namespace

void registerCore(engine::Engine& engine) {
  // Right after the preferences have loaded, so the first frame already shows the colour.
  engine::StepFn loaded = engine.startup().get(engine::StartupStep::MindMapPreferencesInit);
  engine.startup().set(engine::StartupStep::MindMapPreferencesInit, [loaded](engine::Engine& e) -> base::Task<> {
    if (loaded) co_await loaded(e);
    followMindMapPreferences(e);
  });
}

}  // namespace hz::personal
