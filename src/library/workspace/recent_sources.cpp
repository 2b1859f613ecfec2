/*
 * Adapts the recent files, note store, preferences and card store to the loader callbacks that
 * WorkspaceRecents runs. The map loader collects its inputs into one RecentMapSources for
 * buildRecentMaps; the document loader makes a fresh RecentDocumentLoader per call. The sources
 * are raw pointers, so they must outlive the callbacks and the tasks those start.
 */
#include "library/workspace/recent_sources.h"

#include "notes/core/storage_service.h"

namespace hz::library {

namespace {

base::Task<std::vector<RecentMapItem>> gatherRecentMaps(RecentListSources src, SortType sort) {
  // Awaited before the metadata is read, so a map it adds to the store can appear in this same
  // list.
  if (src.ensureStarterMap) co_await src.ensureStarterMap();
  RecentMapSources sources;
  if (src.files) sources.files = src.files->loadRecentFiles();
  if (src.store) {
    sources.notes = co_await src.store->getAllLocalContentMeta();
    const base::Json marks = co_await src.store->getBookmarks();
    if (marks.is_array()) {
      for (const base::Json& m : marks)
        if (m.is_object()) sources.bookmarks.insert(base::jsonString(m, "id"));
    }
  }
  if (src.prefs) sources.hidden = HiddenRecentMaps::read(*src.prefs);
  co_return buildRecentMaps(sources, sort);
}

// Reads the note's ravel value: a string comes back as it is, other JSON is dumped to text, and a
// missing note, missing key or null gives nullopt.
base::Task<std::optional<QString>> wordNoteText(notes::StorageService* store, notes::NoteAddress a) {
  const std::optional<base::Json> note = co_await store->loadContent(a.bookTitle, a.chapterTitle, a.nodeTitle);
  if (!note) co_return std::nullopt;
  auto r = note->find("ravel");
  if (r == note->end() || r->is_null()) co_return std::nullopt;
  co_return r->is_string() ? base::toQt(r->get<std::string>()) : base::dumpJsonText(*r);
}

// Keeps the loader in this coroutine's frame, because load() reaches deps_ through the object
// until it finishes and the caller's loader is a temporary.
base::Task<std::vector<RecentDocItem>> gatherRecentDocuments(RecentDocumentLoader loader, SortType sort,
                                                             std::function<bool()> stillWanted) {
  co_return co_await loader.load(sort, std::move(stillWanted));
}

}  // namespace

WorkspaceRecents::Deps recentListDeps(RecentListSources sources, RecentsCache* cache) {
  WorkspaceRecents::Deps d;
  d.prefs = sources.prefs;
  d.cache = cache;
  d.loadMaps = [sources](SortType sort) { return gatherRecentMaps(sources, sort); };
  d.loadDocuments = [sources](SortType sort, std::function<bool()> stillWanted) {
    RecentDocumentLoader::Deps l;
    RecentFilesService* files = sources.files;
    l.recentFiles = [files] { return files ? files->loadRecentFiles() : std::vector<LocalFileRecord>(); };
    // Without a store both callbacks stay empty, and the loader then skips its notes section.
    if (notes::StorageService* store = sources.store) {
      l.noteMeta = [store] { return store->getAllLocalContentMeta(); };
      l.noteText = [store](notes::NoteAddress a) { return wordNoteText(store, std::move(a)); };
    }
    l.cards = sources.cards;
    return gatherRecentDocuments(RecentDocumentLoader(std::move(l)), sort, std::move(stillWanted));
  };
  return d;
}

}  // namespace hz::library
