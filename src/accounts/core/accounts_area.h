#pragma once

#include "accounts/core/cloud_storage_cleanup.h"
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
  UserCloudStorageCleanupService::Resolver storageBuckets;  // default: the backend's buckets
};

// Registers the accounts services (AccountScopedDb, AccountHooks, CurrentAccount,
// ProfileCache, PasskeyService, AvatarService, SignInService, ProfileSetupService, the
// account page's services, the privacy consent and the account purge with its list) and
// fills the start-up slots PurgeLegacyCredentials, AuthListener and CurrentAccount.
// Needs the net area registered first (and the notify area, where the push token is kept).
void registerCore(engine::Engine& engine, AccountsOverrides overrides = {});

}  // namespace hz::accounts
