/*
 * Wires the accounts services into the engine. Each service is registered as a factory that
 * fetches its collaborators from the engine when it runs, so the order of the provide calls here
 * does not set the order of construction. Values from the overrides are copied into the factories,
 * because the overrides object ends with the call. The start-up slots at the end remove old
 * credentials, connect sign-in and sign-out events to the hooks and the model loading, and bring
 * up the current account.
 */
#include "accounts/core/accounts_area.h"

#include "accounts/core/account_credentials_service.h"
#include "accounts/core/account_hooks.h"
#include "accounts/core/account_profile_service.h"
#include "accounts/core/account_purge.h"
#include "accounts/core/account_scope.h"
#include "accounts/core/account_session_service.h"
#include "accounts/core/avatar_service.h"
#include "accounts/core/biometrics.h"
#include "platform/app_paths.h"
#include "accounts/core/current_account.h"
#include "accounts/core/passkey_service.h"
#include "accounts/core/phone_verification_service.h"
#include "accounts/core/privacy_service.h"
#include "accounts/core/profile_cache.h"
#include "accounts/core/profile_setup_service.h"
#include "engine/engine.h"
#include "net/backend_client.h"
#include "net/client_info.h"
#include "net/http_transport.h"
#include "notify/core/push_registration_service.h"
#include "platform/preference_store.h"
#include "seams/core/ai_consent_seam.h"

namespace hz::accounts {

namespace {

// The account's stored AI data consent, as the areas that send note texts ask for it.
class StoredAiConsent : public seams::AiConsentSeam {
 public:
  // Keeps a reference, so the PrivacyService has to outlive this adapter; both are held by the
  // same engine.
  explicit StoredAiConsent(const PrivacyService& privacy) : privacy_(privacy) {}
  bool isAiDataUploadAllowed(const QString& userId) override { return privacy_.isAiDataUploadAllowed(userId); }

 private:
  const PrivacyService& privacy_;
};

}  // namespace

void registerCore(engine::Engine& engine, AccountsOverrides overrides) {
  auto& services = engine.services();
  // Settled now and copied into the factory, unlike the avatar folder below, whose default is
  // worked out when its factory runs.
  const QString databasesDir =
      overrides.databasesDir.isEmpty() ? AccountScopedDb::defaultDatabasesDir(engine.folders().dataDir()) : overrides.databasesDir;
  services.provide<AccountScopedDb>([databasesDir](engine::Engine& e) {
    // Uses find, which gives a pointer, where most factories here use get: without a backend
    // client the scope is simply "guest", and database names still work.
    return std::make_unique<AccountScopedDb>(e.find<net::BackendClient>(), databasesDir);
  });
  services.provide<AccountHooks>([](engine::Engine&) { return std::make_unique<AccountHooks>(); });
  services.provide<CurrentAccount>([](engine::Engine& e) {
    return std::make_unique<CurrentAccount>(e.get<net::BackendClient>(), e.preferences());
  });
  services.provide<ProfileCache>([](engine::Engine& e) {
    return std::make_unique<ProfileCache>(e.preferences(), e.get<net::BackendClient>());
  });
  // Chosen once at registration. The factory holds a shared pointer, so the authenticator stays
  // alive for as long as the factory or the service needs it.
  std::shared_ptr<BiometricAuthenticator> biometrics =
      overrides.biometrics ? overrides.biometrics : std::shared_ptr<BiometricAuthenticator>(std::make_shared<UnsupportedBiometrics>());
  services.provide<PasskeyService>([biometrics](engine::Engine& e) {
    return std::make_unique<PasskeyService>(e.preferences(), e.get<net::BackendClient>(), biometrics);
  });
  const QString avatarDir = overrides.avatarDir;
  services.provide<AvatarService>([avatarDir](engine::Engine& e) {
    return std::make_unique<AvatarService>(e.preferences(), e.get<net::BackendClient>(), e.get<net::HttpTransport>(),
                                           e.get<AccountScopedDb>(),
                                           avatarDir.isEmpty() ? e.folders().dataDir() + QStringLiteral("/user_avatars") : avatarDir);
  });
  // The same opener goes to sign-in and to the profile service, so one override redirects the page
  // opening of both.
  const SignInService::UrlOpener openUrl = overrides.openUrl;
  services.provide<SignInService>([openUrl](engine::Engine& e) {
    return std::make_unique<SignInService>(e.get<net::BackendClient>(), e.get<PasskeyService>(), e.get<ProfileCache>(),
                                           openUrl);
  });
  services.provide<ProfileSetupService>([](engine::Engine& e) {
    return std::make_unique<ProfileSetupService>(e.get<net::BackendClient>(), e.preferences(), e.get<ProfileCache>(),
                                                 e.get<AvatarService>(), e.get<CurrentAccount>(), e.get<AccountHooks>());
  });

  services.provide<PrivacyService>(
      [](engine::Engine& e) { return std::make_unique<PrivacyService>(e.preferences(), e.find<net::BackendClient>()); });
  // The declared return type hands the adapter out as the interface, so areas that ask for the
  // consent depend on the seam and not on PrivacyService.
  services.provide<seams::AiConsentSeam>([](engine::Engine& e) -> std::unique_ptr<seams::AiConsentSeam> {
    return std::make_unique<StoredAiConsent>(e.get<PrivacyService>());
  });
  services.provide<PhoneVerificationService>(
      [](engine::Engine& e) { return std::make_unique<PhoneVerificationService>(e.get<net::BackendClient>()); });
  services.provide<AccountProfileService>([openUrl](engine::Engine& e) {
    return std::make_unique<AccountProfileService>(e.get<net::BackendClient>(), e.preferences(), e.get<ProfileCache>(),
                                                   e.get<AvatarService>(), openUrl);
  });
  services.provide<AccountCredentialsService>([](engine::Engine& e) {
    return std::make_unique<AccountCredentialsService>(e.get<net::BackendClient>(), e.preferences(), e.get<ProfileCache>());
  });
  // A service of its own, so that other areas can add their jobs and key rules without touching
  // the cleanup service. The cleanup service holds a reference to this same list, so entries added
  // after its construction are in it too.
  services.provide<AccountPurgeList>([](engine::Engine&) { return std::make_unique<AccountPurgeList>(); });
  services.provide<AccountLocalCleanupService>([](engine::Engine& e) {
    return std::make_unique<AccountLocalCleanupService>(e.preferences(), e.get<AccountScopedDb>(), e.get<AvatarService>(),
                                                        e.get<AccountHooks>(), e.get<AccountPurgeList>());
  });
  const UserCloudStorageCleanupService::Resolver buckets = overrides.storageBuckets;
  services.provide<UserCloudStorageCleanupService>([buckets](engine::Engine& e) {
    // A given resolver replaces the backend altogether; the client is then not even fetched.
    if (buckets) return std::make_unique<UserCloudStorageCleanupService>(buckets);
    // The resolver below keeps this raw pointer and makes a bucket object on each call, so the
    // client must live as long as the cleanup service.
    net::BackendClient* client = &e.get<net::BackendClient>();
    return std::make_unique<UserCloudStorageCleanupService>(
        [client](const QString& bucket) -> std::unique_ptr<StorageBucketOperations> {
          return std::make_unique<SupabaseStorageBucketOperations>(*client, bucket);
        });
  });
  // Whether the notify area is present is checked when the factory runs, so that area may be
  // registered after this one. With a null pointer, sign-out and deletion skip the push step.
  services.provide<AccountSessionService>([](engine::Engine& e) {
    // The push token lives in the notify area; an engine without it has none to remove.
    notify::PushRegistrationService* push = e.services().isProvided<notify::PushRegistrationService>()
                                                ? &e.get<notify::PushRegistrationService>()
                                                : nullptr;
    return std::make_unique<AccountSessionService>(e.get<net::BackendClient>(), e.get<net::ApiAuth>(),
                                                   e.get<net::HttpTransport>(), e.preferences(), e.get<AccountHooks>(),
                                                   e.get<AccountScopedDb>(), push, e.get<UserCloudStorageCleanupService>(),
                                                   e.get<AccountLocalCleanupService>());
  });

  engine.startup().set(engine::StartupStep::PurgeLegacyCredentials, [](engine::Engine& e) -> base::Task<> {
    e.get<PasskeyService>().purgeLegacyPlaintextCredentials();
    co_return;
  });
  engine.startup().set(engine::StartupStep::AuthListener, [](engine::Engine& e) -> base::Task<> {
    // The listener outlives this coroutine, so it captures a pointer to the engine and not the
    // parameter; the engine must exist for as long as events can arrive.
    engine::Engine* self = &e;
    e.get<net::BackendClient>().onAuthStateChange(&e, [self](const net::AuthChange& change) {
      if (change.event == net::AuthEvent::SignedOut) {
        // The listener is a plain callback and cannot await, so the hooks are handed to the engine
        // to run. This reacts to the event itself, whatever caused the sign-out.
        self->spawn(self->get<AccountHooks>().runAccountSwitchHooks());
      } else if (change.event == net::AuthEvent::SignedIn || change.event == net::AuthEvent::InitialSession) {
        // Looked up when the event arrives, so an area may fill this slot after the accounts area
        // is registered, and an engine without the slot just skips the loading. InitialSession
        // counts like a sign-in, which covers a session restored at start.
        if (self->startup().has(engine::StartupStep::AiModelsLoad))
          self->spawn(self->startup().get(engine::StartupStep::AiModelsLoad)(*self));
      }
    });
    co_return;
  });
  engine.startup().set(engine::StartupStep::CurrentAccount, [](engine::Engine& e) -> base::Task<> {
    // The call is made for its side effect: asking for the service makes sure it exists from
    // start-up on.
    e.get<CurrentAccount>();
    co_return;
  });
}

}  // namespace hz::accounts
