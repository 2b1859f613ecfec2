#pragma once

// The three picture banks of one window: each bank's service and its store of the user's
// own pictures, with the folders they use.
#include "banks/core/bank_image_store.h"
#include "banks/core/bank_service.h"
#include "banks/core/bank_user_items.h"

#include <QString>

#include <array>
#include <memory>

namespace hz::engine { class Engine; }
namespace hz::platform { class PreferenceStore; }

namespace hz::banks {

class BankLibrary {
 public:
  struct Folders {
    QString appSupport;  // the media folders and the ECG and pathology copies
    QString documents;   // the imaging copies
    // Each bank's data file, by BankKind (empty: the shipped catalog).
    std::array<QString, 3> dataFiles{};
  };
  BankLibrary(platform::PreferenceStore& prefs, Folders folders, BankImageStore::Deps images = {});

  BankService& service(BankKind kind) { return *at(kind).service; }
  UserItemStore& userItems(BankKind kind) { return *at(kind).items; }
  BankImageStore& images(BankKind kind) { return *at(kind).images; }
  // "<application support>/ecg_images" and the like.
  QString mediaFolder(BankKind kind) const;
  // The folder of the user's copies of that bank.
  QString userFolder(BankKind kind) const;

 private:
  struct Bank {
    std::unique_ptr<UserItemStore> items;
    std::unique_ptr<BankService> service;
    std::unique_ptr<BankImageStore> images;
  };
  Bank& at(BankKind kind) { return banks_[size_t(kind)]; }
  Folders folders_;
  std::array<Bank, 3> banks_;
};

// Registers the window's BankLibrary, MediaPackService, VisionChannelSettings and
// VisionRecognition (each made at first use) in the engine.
void registerCore(engine::Engine& engine);

}  // namespace hz::banks
