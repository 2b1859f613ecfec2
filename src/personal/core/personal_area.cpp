/*
 * Connects the personal area to the engine: it provides the mnemonic service, adds an operation
 * that lists its content, and extends the startup step that loads the mind-map preferences. The
 * extended step runs the earlier one to its end and then copies the loaded values into the theme.
 * From then on, signal connections carry each change over.
 */
#include "personal/core/personal_area.h"

#include "accounts/core/account_scope.h"
#include "engine/engine.h"
#include "engine/operation_registry.h"
#include "mindmap/settings/qelt_mnemonic.h"
#include "platform/app_paths.h"
#include "kit/core/theme_color_source.h"
#include "mindmap/settings/mind_map_preferences.h"

namespace hz::personal {

namespace {

// Does nothing when either service is absent. The current values are copied first, because the
// signals report later changes only. `theme` is the context object of the connections, so Qt drops
// them when it is destroyed and the captured pointer is not used afterwards.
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
  // The account's own mnemonic library: the library page edits it and the study annotations'
  // creative kind matches topics in it before it asks the AI.
  engine.services().provide<mindmap::QeltMnemonicService>([](engine::Engine& e) {
    accounts::AccountScopedDb* scope = e.find<accounts::AccountScopedDb>();
    // Asks for the scope at each call instead of storing its name, so a change of account is seen;
    // without a scope service the name is "guest".
    auto current = [scope]() { return scope ? scope->currentScope() : QStringLiteral("guest"); };
    return std::make_unique<mindmap::QeltMnemonicService>(e.preferences(), current, e.folders().dataDir(), QString());
  });
  engine::Engine* window = &engine;
  engine.get<engine::OperationRegistry>().add(
      {QStringLiteral("mindmap.mnemonics"), QStringLiteral("the account's own mnemonics in stored order"),
       [window](base::Json) -> base::Task<base::Json> {
         base::Json list = base::Json::array();
         for (const mindmap::QeltMnemonic& m : window->get<mindmap::QeltMnemonicService>().getAllMnemonics())
           list.push_back(m.toJson());
         co_return base::Json{{"mnemonics", std::move(list)}};
       }});
  // Right after the preferences have loaded, so the first frame already shows the colour.
  engine::StepFn loaded = engine.startup().get(engine::StartupStep::MindMapPreferencesInit);
  engine.startup().set(engine::StartupStep::MindMapPreferencesInit, [loaded](engine::Engine& e) -> base::Task<> {
    if (loaded) co_await loaded(e);
    followMindMapPreferences(e);
  });
}

}  // namespace hz::personal
