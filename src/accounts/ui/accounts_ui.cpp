/*
 * Connects the account screens to the window: registerUi installs one factory for the phone
 * binding service and one factory for each page. No page is built during registration; each lambda
 * builds a new one from the engine and window it is handed. Optional JSON arguments reach the
 * login and profile setup pages through textArg.
 */
#include "accounts/ui/accounts_ui.h"

#include "accounts/ui/login_page.h"
#include "accounts/ui/mine_page.h"
#include "accounts/ui/phone_verification_dialog.h"
#include "accounts/ui/privacy_security_page.h"
#include "accounts/ui/profile_setup_page.h"
#include "engine/engine.h"
#include "engine/ui/window_ui.h"
#include "seams/core/shell_pages.h"
#include "seams/ui/phone_binding_seam.h"

namespace hz::accounts {

namespace {
// The tests must keep this order, because operator[] on a const object requires the key to exist.
// A missing or non-string value gives an empty string.
QString textArg(const base::Json& args, const char* key) {
  if (!args.is_object() || !args.contains(key) || !args[key].is_string()) return {};
  return QString::fromStdString(args[key].get<std::string>());
}
}  // namespace

void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui) {
  // The stored factory keeps this pointer, so the window must outlive its use.
  engine::ui::WindowUi* windowUi = &ui;
  engine.services().provide<seams::PhoneBindingSeam>(
      [windowUi](engine::Engine& e) { return std::make_unique<PhoneBinding>(e, *windowUi); });
  ui.registerPage(engine::ui::pages::kLogin, [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json& args) -> std::unique_ptr<QWidget> {
    // A missing or unknown mode name opens the page in Login mode: "register" gives Register,
    // "signup" gives Login.
    const AuthMode mode = LoginPage::parseMode(textArg(args, "initialMode")).value_or(AuthMode::Login);
    return std::make_unique<LoginPage>(e, w, mode);
  });
  ui.registerPage(engine::ui::pages::kProfileSetup,
                  [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json& args) -> std::unique_ptr<QWidget> {
                    return std::make_unique<ProfileSetupPage>(e, w, textArg(args, "email"));
                  });
  ui.registerSettingsPage(
      {seams::pages::kPrivacySecurity, engine::ui::settings_categories::kGeneral, QStringLiteral("隐私与安全"), 4},
      [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json&) -> std::unique_ptr<QWidget> { return std::make_unique<PrivacySecurityPage>(e, w); });
  // The 我的 tab, until the personal centre takes it over.
  ui.registerPage(engine::ui::pages::kPersonalTab, [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json&) -> std::unique_ptr<QWidget> {
    return std::make_unique<MinePage>(e, w);
  });
}

}  // namespace hz::accounts
