#include "banks/core/bank_library.h"

#include "banks/core/media_packs.h"
#include "banks/core/vision_channel.h"
#include "banks/core/vision_recognition.h"
#include "engine/engine.h"
#include "net/backend_client.h"
#include "net/client_info.h"
#include "net/http_transport.h"
#include "notes/core/content_cloud_service.h"
#include "platform/app_paths.h"

#include <QDir>

namespace hz::banks {

BankLibrary::BankLibrary(platform::PreferenceStore& prefs, Folders folders, BankImageStore::Deps images)
    : folders_(std::move(folders)) {
  for (BankKind kind : kAllBanks) {
    Bank& bank = at(kind);
    bank.items = std::make_unique<UserItemStore>(kind, prefs, userFolder(kind));
    bank.service = std::make_unique<BankService>(kind, prefs, *bank.items);
    bank.images = std::make_unique<BankImageStore>(kind, mediaFolder(kind), userFolder(kind), images);
  }
}

QString BankLibrary::mediaFolder(BankKind kind) const {
  return QDir(folders_.appSupport).filePath(traitsOf(kind).mediaFolder);
}

QString BankLibrary::userFolder(BankKind kind) const {
  const BankTraits& t = traitsOf(kind);
  return QDir(t.userFolderInDocuments ? folders_.documents : folders_.appSupport).filePath(t.userFolder);
}

void registerCore(engine::Engine& engine) {
  engine.services().provide<BankLibrary>([](engine::Engine& e) {
    BankImageStore::Deps images;
    notes::ContentCloudService* cloud = &e.get<notes::ContentCloudService>();
    images.signUrl = [cloud](QString collection, QString key) { return cloud->mediaUrl(collection, key); };
    images.network = e.get<net::HttpTransport>().streamManager();
    return std::make_unique<BankLibrary>(
        e.preferences(), BankLibrary::Folders{platform::AppPaths::dataDir(), platform::AppPaths::documentsDir()},
        std::move(images));
  });
  engine.services().provide<MediaPackService>([](engine::Engine& e) {
    BankLibrary* banks = &e.get<BankLibrary>();
    notes::ContentCloudService* cloud = &e.get<notes::ContentCloudService>();
    MediaPackService::Deps d;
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
    return std::make_unique<VisionRecognition>(VisionRecognition::Deps{
        &e.get<VisionChannelSettings>(), &e.get<net::HttpTransport>(), e.get<net::BackendClient>().config().baseUrl,
        [auth] { return auth->accessToken(); }});
  });
}

}  // namespace hz::banks
