/*
 * Keeps the library's folder list by joining the backend's folders with the books found in local
 * notes. LibraryFolders makes the changes: it goes to the cloud service first, then to the note
 * store, the quiz books and the preferences. Deletions the backend did not confirm wait in a
 * preference list that fetch, create and remove share; fetch asks for them again and mergeFolders
 * hides their folders meanwhile. Pins and display names are preferences too, stored under a
 * folder's key and applied when visibleFolders builds the rows.
 */
#include "library/core/library_folders.h"

#include "base/log.h"
#include "notes/core/cloud_storage_service.h"
#include "platform/preference_store.h"
#include "seams/core/not_available.h"
#include "seams/core/quiz_book_seam.h"

#include <algorithm>
#include <set>

namespace hz::library {

namespace {

using notes::memberText;

QString entryText(const Json& entry, const char* key) {
  // Entries come from outside as loose JSON: one that is no object, or lacks a text under `key`,
  // reads as an empty string.
  return entry.is_object() ? memberText(entry, key).value_or(QString()) : QString();
}

// Whether `label` names a folder other than the one called `name`.
bool namesAnotherFolder(const QString& label, const QString& name, const std::vector<Json>& folders) {
  // A label equal to the folder's own name is settled first, as the search below would find the
  // folder itself.
  if (label == name) return false;
  return std::any_of(folders.begin(), folders.end(), [&](const Json& f) { return folderName(f) == label; });
}

}  // namespace


bool isSystemOrInvalidFolderName(const QString& name) { return notes::CloudStorageService::isSystemFolder(name); }

QString folderKey(const Json& entry) {
  const QString id = entryText(entry, "id");
  // The id is preferred because it is independent of the name; a folder without one is known by
  // its name, so pins and display names still have something to hang on.
  return id.isEmpty() ? folderName(entry) : id;
}

QString folderName(const Json& entry) { return entryText(entry, "name"); }

QString displayNameOf(const Json& entry, const QHash<QString, QString>& displayNames) {
  auto it = displayNames.find(folderKey(entry));
  return it != displayNames.end() ? *it : folderName(entry);
}

// Backend entries come first and unchanged, then one made-up entry for each local book the backend
// did not list. With no backend list at all, the result holds local books only, and each of them
// is also offered to the backend.
FolderMerge mergeFolders(const std::optional<Json>& backend, const std::vector<notes::MetaEntry>& local,
                         const QString& nowIso, const QStringList& pendingDeletions) {
  FolderMerge out;
  std::set<QString> backendNames;
  if (backend && backend->is_array()) {
    for (const Json& entry : *backend) {
      if (!entry.is_object()) continue;
      const QString name = folderName(entry);
      if (isSystemOrInvalidFolderName(name) || pendingDeletions.contains(name)) continue;
      backendNames.insert(name);
      out.folders.push_back(entry);
    }
  }
  std::set<QString> seen;
  for (const notes::MetaEntry& m : local) {
    const QString title = m.address.bookTitle;
    // The order of these tests matters: a deleted note must not mark its book as seen. With a
    // deleted note of "Math" followed by a live one, the second still adds the book; further notes
    // of "Math" are then dropped by the failed insert.
    if (m.isDeleted || isSystemOrInvalidFolderName(title) || !seen.insert(title).second) continue;
    if (backendNames.count(title)) continue;
    // The "local_" id tells remove() that the backend has no folder under this key: the book
    // "Math" gets "local_Math".
    out.folders.push_back(Json{{"id", base::toStd(QStringLiteral("local_") + title)},
                               {"name", base::toStd(title)},
                               {"is_local", true},
                               {"created_at", base::toStd(nowIso)}});
    out.offerToBackend << title;
  }
  return out;
}

// System folders are left out here as well, whatever list the caller passes. The filter ignores
// case and looks at the display name, so a relabelled folder is not found by its stored name; an
// empty filter keeps all.
std::vector<Json> visibleFolders(const std::vector<Json>& folders, const QStringList& pinned,
                                 const QHash<QString, QString>& displayNames, SortType sort, const QString& filter) {
  struct Row {
    Json entry;
    QString display;
    QString created;
    bool pinned;
  };
  std::vector<Row> rows;
  const QString wanted = filter.toLower();
  for (const Json& f : folders) {
    if (isSystemOrInvalidFolderName(folderName(f))) continue;
    const QString display = displayNameOf(f, displayNames);
    if (!display.toLower().contains(wanted)) continue;
    rows.push_back(Row{f, display, entryText(f, "created_at"), pinned.contains(folderKey(f))});
  }
  std::stable_sort(rows.begin(), rows.end(), [sort](const Row& a, const Row& b) {
    if (a.pinned != b.pinned) return a.pinned;
    switch (sort) {
      case SortType::newToOld:
      case SortType::oldToNew:
        // Creation times are compared as text. Two folders without one are ordered by name; a
        // single one without sorts last for newToOld and first for oldToNew.
        if (a.created.isEmpty() && b.created.isEmpty()) return a.display < b.display;
        return sort == SortType::newToOld ? a.created > b.created : a.created < b.created;
      case SortType::nameAsc: return a.display < b.display;
      case SortType::nameDesc: return a.display > b.display;
    }
    return false;
  });
  std::vector<Json> out;
  out.reserve(rows.size());
  for (Row& r : rows) out.push_back(std::move(r.entry));
  return out;
}

LibraryPrefs LibraryPrefs::load(const platform::PreferenceStore& prefs) {
  LibraryPrefs p;
  p.pinned = prefs.getStringList(kPinnedFoldersKey).value_or(QStringList());
  for (const QString& key : prefs.keys()) {
    if (!key.startsWith(kFolderNamePrefix)) continue;
    // What follows the prefix is the folder's key, the same value displayNameOf looks up.
    p.displayNames.insert(key.mid(kFolderNamePrefix.size()), prefs.getString(key).value_or(QString()));
  }
  p.sort = sortTypeFromPreference(prefs.getString(kSortPreferenceKey));
  return p;
}

LibraryFolders::LibraryFolders(Deps deps)
    : d_(std::move(deps)), background_(base::AsyncScope::loggingAs(QStringLiteral("[LibraryFolders] "))) {}

LibraryPrefs LibraryFolders::prefs() const { return LibraryPrefs::load(*d_.prefs); }

QString LibraryFolders::pendingKey() const {
  // The list is kept per scope, and the key is worked out at each call, so a change of scope
  // switches to that scope's own deletions.
  return QStringLiteral("pending_folder_deletions_") + (d_.scope ? d_.scope() : QStringLiteral("guest"));
}

QStringList LibraryFolders::pendingDeletions() const {
  return d_.prefs->getStringList(pendingKey()).value_or(QStringList());
}

void LibraryFolders::setPendingDeletions(const QStringList& names) {
  // An empty list is stored as no entry at all, which pendingDeletions reads back as empty.
  if (names.isEmpty()) d_.prefs->remove(pendingKey());
  else d_.prefs->setStringList(pendingKey(), names);
}

base::Task<std::vector<Json>> LibraryFolders::fetch() {
  const QStringList pending = pendingDeletions();
  // Deletions the backend has not confirmed yet are asked again; their folders stay hidden
  // until it does.
  for (const QString& name : pending) {
    if (co_await d_.cloud->deleteFolder(name)) {
      // Read again after the wait: other calls may have changed the stored list meanwhile, and
      // writing back the copy from the start would undo their changes.
      QStringList now = pendingDeletions();
      now.removeAll(name);
      setPendingDeletions(now);
    }
  }
  const std::optional<Json> backend = co_await d_.cloud->loadFolders();
  const auto local = co_await d_.store->getAllLocalContentMeta();
  // The pending list is read once more, so names confirmed in the loop above are no longer hidden
  // and ones added during the waits are.
  FolderMerge merged = mergeFolders(backend, local, notes::nowText(), pendingDeletions());
  // The list is shown at once; the backend takes the local-only books meanwhile, all at once.
  for (const QString& title : merged.offerToBackend)
    background_.spawn([](notes::CloudStorageService* cloud, QString name) -> base::Task<> {
      // The service and the name are parameters, not captures: a coroutine keeps its parameters in
      // its own frame, while captures would vanish with the temporary lambda. The service itself
      // is a bare pointer and must stay alive while this runs.
      co_await cloud->createFolder(std::move(name));
    }(d_.cloud, title));
  // The move is spelled out because a member of a local variable would otherwise be copied.
  co_return std::move(merged.folders);
}

base::Task<bool> LibraryFolders::create(QString name) {
  if (!co_await d_.cloud->createFolder(name)) co_return false;
  // A folder made again under a deleted name must leave the pending list, or the next fetch would
  // ask the backend to delete it and mergeFolders would hide it.
  QStringList pending = pendingDeletions();
  if (pending.removeAll(name) > 0) setPendingDeletions(pending);
  co_return true;
}

base::Task<bool> LibraryFolders::rename(QString displayName, QString key, QString name, QString newName,
                                        std::vector<Json> knownFolders) {
  // The backend goes first: if it refuses, no note, quiz or preference has been touched.
  if (!co_await d_.cloud->renameFolder(name, newName)) co_return false;
  // A display name that is another folder's name must not move that folder's notes.
  const bool alsoLabel = displayName != name && !namesAnotherFolder(displayName, name, knownFolders);
  // Notes may be filed under the label as well as the name, so both are moved to `newName`. For a
  // folder "Math" labelled "Maths", the second move is skipped if another known folder is called
  // "Maths".
  co_await d_.store->renameFolderLocally(name, newName);
  if (alsoLabel) co_await d_.store->renameFolderLocally(displayName, newName);
  if (auto* quiz = quizzes()) {
    co_await quiz->renameBookTitle(name, newName);
    if (alsoLabel) co_await quiz->renameBookTitle(displayName, newName);
  } else {
    seams::notAvailableYet(QStringLiteral("题库改名"));
  }
  // Without a stored label displayNameOf falls back to the folder's name, so the new name shows.
  d_.prefs->remove(kFolderNamePrefix + key);
  QStringList pinned = d_.prefs->getStringList(kPinnedFoldersKey).value_or(QStringList());
  if (pinned.removeAll(key) > 0) {
    if (!pinned.contains(newName)) pinned << newName;
    d_.prefs->setStringList(kPinnedFoldersKey, pinned);
  }
  co_return true;
}

base::Task<LibraryFolders::DeleteOutcome> LibraryFolders::remove(QString key, QString displayName, QString name,
                                                                 std::vector<Json> knownFolders) {
  // A blank display name falls back to the folder's name, so an empty label is not used for
  // deleting while the folder has a name.
  const QString label = displayName.trimmed().isEmpty() ? name.trimmed() : displayName.trimmed();
  // The label counts only while it names no other folder: that folder's notes stay.
  const bool alsoLabel = label != name && !namesAnotherFolder(label, name, knownFolders);
  bool backendDone = true;
  // A folder known only locally needs no backend call and counts as done.
  if (!key.startsWith(QStringLiteral("local_"))) {
    // Only the answer for `name` decides the outcome; the one for the label is not looked at.
    backendDone = co_await d_.cloud->deleteFolder(name, key);
    if (alsoLabel) co_await d_.cloud->deleteFolder(label, key);
  }
  // A deletion the backend did not confirm is queued by name, once, for fetch to repeat. The local
  // deletion below goes ahead either way, and the caller learns of the difference through
  // localOnly.
  if (!backendDone) {
    QStringList pending = pendingDeletions();
    if (!pending.contains(name)) pending << name;
    setPendingDeletions(pending);
  }
  co_await d_.store->deleteFolderLocally(name);
  if (alsoLabel) co_await d_.store->deleteFolderLocally(label);
  if (auto* quiz = quizzes()) {
    co_await quiz->deleteBookTitle(name);
    if (alsoLabel) co_await quiz->deleteBookTitle(label);
  } else {
    seams::notAvailableYet(QStringLiteral("题库删除"));
  }
  platform::PreferenceStore& p = *d_.prefs;
  p.remove(kFolderNamePrefix + key);
  for (const QString& k : {name, label, key}) p.remove(QStringLiteral("pinned_folder_") + k);
  QStringList pinned = p.getStringList(kPinnedFoldersKey).value_or(QStringList());
  // The pinned list can hold more than keys, since rename() puts a folder's new name in it; all
  // three spellings are cleared.
  pinned.removeAll(key);
  pinned.removeAll(name);
  pinned.removeAll(label);
  p.setStringList(kPinnedFoldersKey, pinned);
  co_return backendDone ? DeleteOutcome::deleted : DeleteOutcome::localOnly;
}

void LibraryFolders::togglePin(const QString& key) {
  QStringList pinned = d_.prefs->getStringList(kPinnedFoldersKey).value_or(QStringList());
  // Taking a pin off removes repeated entries too. The order of this list does not show:
  // visibleFolders only asks whether a key is in it.
  if (pinned.contains(key)) pinned.removeAll(key);
  else pinned << key;
  d_.prefs->setStringList(kPinnedFoldersKey, pinned);
}

void LibraryFolders::setSort(SortType sort) { d_.prefs->setString(kSortPreferenceKey, sortPreferenceValue(sort)); }

}  // namespace hz::library
