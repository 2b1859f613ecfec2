#include "banks/core/bank_library.h"

#include "engine/engine.h"
#include "platform/app_paths.h"

#include <QDir>

namespace hz::banks {

BankLibrary::BankLibrary(platform::PreferenceStore& prefs, Folders folders) : folders_(std::move(folders)) {
  for (BankKind kind : kAllBanks) {
    Bank& bank = at(kind);
    bank.items = std::make_unique<UserItemStore>(kind, prefs, userFolder(kind));
    bank.service = std::make_unique<BankService>(kind, prefs, *bank.items);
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
    return std::make_unique<BankLibrary>(
        e.preferences(), BankLibrary::Folders{platform::AppPaths::dataDir(), platform::AppPaths::documentsDir()});
  });
}

}  // namespace hz::banks
