#pragma once

// Where the workspace's lists come from in a window: the recent files, the note store's
// metadata and bookmarks, the hidden maps, and the card store when there is one.
#include "library/workspace/workspace_recents.h"

#include <functional>

namespace hz::notes { class StorageService; }

namespace hz::library {

struct RecentListSources {
  RecentFilesService* files = nullptr;
  notes::StorageService* store = nullptr;  // none: no notes
  platform::PreferenceStore* prefs = nullptr;
  DocumentCardsSeam* cards = nullptr;
  // Gives the account its guide map first; none: nothing to give.
  std::function<base::Task<>()> ensureStarterMap;
};

// The refresh's loaders (and the snapshot's store and the window's cache) over `sources`.
WorkspaceRecents::Deps recentListDeps(RecentListSources sources, RecentsCache* cache);

}  // namespace hz::library
