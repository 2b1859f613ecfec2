#pragma once

#include "net/network_connectivity_service.h"

#include <QString>

#include <memory>
#include <optional>

namespace hz::engine { class Engine; }

namespace hz::notes {

// What tests swap in; empty members take the standard part.
struct NotesOverrides {
  std::shared_ptr<net::NetworkEnvironment> network;     // default: this computer's network
  std::optional<net::ReachabilityTargets> reachability;  // default: public resolvers + the backend's address
  QString appDataDir;                               // default: the computer's data folder (drafts live here)
  QString documentsDir;                             // default: the computer's documents folder
};

// Registers the note store and sync services (StorageService, CloudStorageService,
// SyncService, SyncStatusService, net::NetworkConnectivityService, net::NetworkPolicyService,
// NoteAliasService, DocumentRecoveryService, ContentCloudService, ResourceService,
// WebFileCache), provides the seams NoteStoreSeam and CloudSyncSeam, fills the start-up
// slots ConnectivityInit and NetworkRestoredSyncListener, pulls on the return to the
// foreground and flushes drafts on the window's lifecycle and exit, and adds its part of
// the sign-out and the account purge. Needs net and accounts registered first.
void registerCore(engine::Engine& engine, NotesOverrides overrides = {});

}  // namespace hz::notes
