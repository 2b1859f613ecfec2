/*
 * Builds, for each bank kind, a store of user items, a service and an image store that share the
 * same folders, and makes them reachable through the engine. The service factories and the two
 * automation operations look up what they need through the engine when they run, not when they are
 * registered. Both operations turn the bank argument into a kind, ask that bank's service for
 * questions and answer with a list under "items".
 */
#include "banks/core/bank_library.h"

#include "banks/core/media_packs.h"
#include "banks/core/vision_channel.h"
#include "banks/core/vision_recognition.h"
#include "engine/engine.h"
#include "engine/operation_registry.h"
#include "net/backend_client.h"
#include "net/client_info.h"
#include "net/http_transport.h"
#include "notes/core/content_cloud_service.h"
#include "platform/app_paths.h"

#include <QDir>

namespace hz::banks {

BankLibrary::BankLibrary(platform::PreferenceStore& prefs, Folders folders, BankImageStore::Deps images)
    : folders_(std::move(folders)) {
  // The kind is the index into both banks_ and dataFiles, which hold three places each, so the
  // values in kAllBanks must stay within 0 to 2.
  for (BankKind kind : kAllBanks) {
    Bank& bank = at(kind);
    bank.items = std::make_unique<UserItemStore>(kind, prefs, userFolder(kind));
    // The service is given *bank.items, so the items must be made first. Bank also declares items
    // before service, so on destruction the service goes before the store it was given.
    bank.service = std::make_unique<BankService>(kind, prefs, *bank.items,
                                                 BankService::Options{folders_.dataFiles[size_t(kind)], {}});
    // images is copied for each bank; moving it here would leave the later banks with emptied
    // dependencies.
    bank.images = std::make_unique<BankImageStore>(kind, mediaFolder(kind), userFolder(kind), images);
  }
}

// Only joins the names; the folder is neither checked nor created here. QDir::filePath returns an
// absolute name unchanged, so the trait has to hold a relative one.
QString BankLibrary::mediaFolder(BankKind kind) const {
  return QDir(folders_.appSupport).filePath(traitsOf(kind).mediaFolder);
}

// The bank's traits choose the base folder, documents or application support, so copies of
// different banks may lie under different roots.
QString BankLibrary::userFolder(BankKind kind) const {
  const BankTraits& t = traitsOf(kind);
  return QDir(t.userFolderInDocuments ? folders_.documents : folders_.appSupport).filePath(t.userFolder);
}

namespace {

// Tells two cases apart: a missing or non-text argument throws, while a text that names none of
// the three banks gives nullopt, which the callers answer with an empty list. The comparison is
// exact, so "ECG" gives nullopt too.
std::optional<BankKind> bankNamed(const base::Json& a) {
  if (!a.is_object() || !a.contains("bank") || !a.at("bank").is_string())
    throw engine::OperationError("the argument bank is not a text");
  const std::string name = a.at("bank").get<std::string>();
  if (name == "ecg") return BankKind::Ecg;
  if (name == "pathology") return BankKind::Pathology;
  if (name == "atlas") return BankKind::Atlas;
  return std::nullopt;  // a bank this window does not hold
}

// Puts only these four fields in the answer; options and picture paths stay out of what
// automations receive.
base::Json itemOf(const BankQuestion& q) {
  return base::Json{{"id", base::toStd(q.id)},
                    {"featureName", base::toStd(q.featureName)},
                    {"features", base::toStd(q.features)},
                    {"correctAnswerText", base::toStd(q.correctAnswerText)}};
}

// The banks' questions and the wrong ones for automations (argument bank: "ecg",
// "pathology" or "atlas"; another bank has none).
void registerOperations(engine::Engine& engine) {
  // The lambdas keep this pointer by value, so the engine has to outlive the registered
  // operations.
  engine::Engine* e = &engine;
  auto& ops = engine.get<engine::OperationRegistry>();
  // The argument is taken by value because the operation is a coroutine, whose frame then holds
  // its own copy.
  ops.add({QStringLiteral("banks.pool"), QStringLiteral("every question of a picture bank in catalog order"),
           [e](base::Json a) -> base::Task<base::Json> {
             base::Json items = base::Json::array();
             if (const auto kind = bankNamed(a)) {
               // Held in a local for the whole walk, as the loops below take references into the
               // catalog.
               const auto catalog = e->get<BankLibrary>().service(*kind).loadCatalog();
               for (const BankCategory& system : catalog->systems)
                 for (const BankTopic& topic : system.topics)
                   for (const BankQuestion& q : topic.questions) items.push_back(itemOf(q));
             }
             co_return base::Json{{"items", std::move(items)}};
           }});
  ops.add({QStringLiteral("banks.wrongItems"), QStringLiteral("the questions of a picture bank last answered wrong"),
           [e](base::Json a) -> base::Task<base::Json> {
             base::Json items = base::Json::array();
             if (const auto kind = bankNamed(a)) {
               BankService& bank = e->get<BankLibrary>().service(*kind);
               // The returned catalog is not used here; the call stands before wrongQuestions,
               // which is given no catalog of its own.
               bank.loadCatalog();
               for (const BankQuestion& q : bank.wrongQuestions()) items.push_back(itemOf(q));
             }
             co_return base::Json{{"items", std::move(items)}};
           }});
}

}  // namespace

// Each factory fetches the services it depends on with e.get when it runs, so the order of the
// provide calls carries no meaning. The raw pointers kept in the lambdas mean that a service has
// to outlive the ones built on it.
void registerCore(engine::Engine& engine) {
  registerOperations(engine);
  engine.services().provide<BankLibrary>([](engine::Engine& e) {
    BankImageStore::Deps images;
    notes::ContentCloudService* cloud = &e.get<notes::ContentCloudService>();
    images.signUrl = [cloud](QString collection, QString key) { return cloud->mediaUrl(collection, key); };
    images.network = e.get<net::HttpTransport>().streamManager();
    // dataFiles is left at its default, so each bank gets an empty data file name.
    return std::make_unique<BankLibrary>(
        e.preferences(), BankLibrary::Folders{e.folders().dataDir(), e.folders().documentsDir()},
        std::move(images));
  });
  engine.services().provide<MediaPackService>([](engine::Engine& e) {
    BankLibrary* banks = &e.get<BankLibrary>();
    notes::ContentCloudService* cloud = &e.get<notes::ContentCloudService>();
    MediaPackService::Deps d;
    // The lambda returns by value, so the caller gets its own copy of the categories and does not
    // depend on how long the loaded catalog lives.
    d.catalog = [banks](BankKind kind) { return banks->service(kind).loadCatalog()->systems; };
    d.folder = [banks](BankKind kind) { return banks->mediaFolder(kind); };
    d.sign = [cloud](QString collection, QStringList keys) { return cloud->signMedia(collection, keys); };
    d.network = e.get<net::HttpTransport>().streamManager();
    d.prefs = &e.preferences();
    return std::make_unique<MediaPackService>(std::move(d));
  });
  engine.services().provide<VisionChannelSettings>([](engine::Engine& e) {
    return std::make_unique<VisionChannelSettings>(e.preferences(), e.get<net::BackendClient>().secretStore(),
                                                   e.get<net::HttpTransport>());
  });
  engine.services().provide<VisionRecognition>([](engine::Engine& e) {
    net::ApiAuth* auth = &e.get<net::ApiAuth>();
    // The base address is read once, when the service is made, while the token comes through a
    // function and is asked for at each call.
    return std::make_unique<VisionRecognition>(VisionRecognition::Deps{
        &e.get<VisionChannelSettings>(), &e.get<net::HttpTransport>(), e.get<net::BackendClient>().config().baseUrl,
        [auth] { return auth->accessToken(); }});
  });
}

}  // namespace hz::banks
