#pragma once

// The library's folders: the backend's list merged with the books of the local notes, the
// order and filter they are shown in, and creating, renaming, deleting and pinning them.
#include "library/core/sort_type.h"
#include "base/async_scope.h"
#include "base/json.h"
#include "base/task.h"
#include "notes/core/storage_service.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace hz::platform { class PreferenceStore; }
namespace hz::notes { class CloudStorageService; }
namespace hz::seams { class QuizBookSeam; }

namespace hz::library {

using base::Json;

inline const QString kPinnedFoldersKey = QStringLiteral("pinned_folders");
inline const QString kFolderNamePrefix = QStringLiteral("folder_name_");

// Names never shown as folders (system folders, paths, empty names).
bool isSystemOrInvalidFolderName(const QString& name);
// The entry's `id`, else its `name`.
QString folderKey(const Json& entry);
QString folderName(const Json& entry);
QString displayNameOf(const Json& entry, const QHash<QString, QString>& displayNames);

struct FolderMerge {
  std::vector<Json> folders;
  // Books that exist only here, offered to the backend.
  QStringList offerToBackend;
};

// The backend's entries (hidden and pending-deletion names dropped) followed by a local-only
// entry for every live local book the backend does not list.
FolderMerge mergeFolders(const std::optional<Json>& backend, const std::vector<notes::MetaEntry>& local,
                         const QString& nowIso, const QStringList& pendingDeletions = {});

// What the folder list shows: pinned first, each group in the sort order, filtered by the
// search field's text.
std::vector<Json> visibleFolders(const std::vector<Json>& folders, const QStringList& pinned,
                                 const QHash<QString, QString>& displayNames, SortType sort, const QString& filter);

// The library's stored choices.
struct LibraryPrefs {
  QStringList pinned;  // in insertion order
  QHash<QString, QString> displayNames;
  SortType sort = SortType::newToOld;
  static LibraryPrefs load(const platform::PreferenceStore& prefs);
};

// The folder operations against the backend, the note store and the question bank.
class LibraryFolders {
 public:
  struct Deps {
    notes::StorageService* store = nullptr;
    notes::CloudStorageService* cloud = nullptr;
    platform::PreferenceStore* prefs = nullptr;
    std::function<seams::QuizBookSeam*()> quizzes;
    std::function<QString()> scope;  // the account scope ("guest" when nobody is signed in)
  };
  explicit LibraryFolders(Deps deps);

  // The merged list; offers local-only books to the backend (without waiting for it) and
  // retries deletions that the backend did not confirm.
  base::Task<std::vector<Json>> fetch();
  base::Task<bool> create(QString name);
  // False when the backend refused; nothing local changes then.
  base::Task<bool> rename(QString displayName, QString key, QString name, QString newName,
                          std::vector<Json> knownFolders);
  enum class DeleteOutcome { deleted, localOnly };
  // Local notes and questions go in any case; a deletion the backend did not confirm is
  // kept and asked again at every fetch, and its folder stays hidden meanwhile.
  base::Task<DeleteOutcome> remove(QString key, QString displayName, QString name, std::vector<Json> knownFolders);
  void togglePin(const QString& key);
  void setSort(SortType sort);
  LibraryPrefs prefs() const;
  QStringList pendingDeletions() const;

 private:
  QString pendingKey() const;
  void setPendingDeletions(const QStringList& names);
  seams::QuizBookSeam* quizzes() const { return d_.quizzes ? d_.quizzes() : nullptr; }

  Deps d_;
  base::AsyncScope background_;  // folder creations offered to the backend
};

}  // namespace hz::library
