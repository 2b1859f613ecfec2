#pragma once

#include "accounts/core/sign_in_service.h"

#include <QString>

#include <memory>

namespace hz::engine { class Engine; }

namespace hz::accounts {

class BiometricAuthenticator;

// What tests swap in; empty members take the standard part.
struct AccountsOverrides {
  std::shared_ptr<BiometricAuthenticator> biometrics;  // default: "not supported"
  QString databasesDir;                                // default: AccountScopedDb::defaultDatabasesDir()
  QString avatarDir;                                   // default: "<application data>/user_avatars"
  SignInService::UrlOpener openUrl;                    // default: the system browser
};

// Registers the accounts services (AccountScopedDb, AccountHooks, CurrentAccount,
// ProfileCache, PasskeyService, AvatarService, SignInService, ProfileSetupService) and
// fills the start-up slots PurgeLegacyCredentials, AuthListener and CurrentAccount.
// Needs the net area registered first.
void registerCore(engine::Engine& engine, AccountsOverrides overrides = {});

}  // namespace hz::accounts
