#pragma once

// The account's notebooks, kept as one JSON list in the preferences and mirrored to the
// cloud as one note record. Every read-modify-write of an account's list takes that
// account's turn, so overlapping callers never lose each other's changes.
#include "assistant/notebooks/notebook_store.h"
#include "base/async_scope.h"
#include "base/json_fwd.h"
#include "notes/core/task_turns.h"
#include "seams/core/study_space_seams.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace hz::net { class HttpTransport; }
namespace hz::notes { class CloudStorageService; }
namespace hz::platform { class PreferenceStore; }

namespace hz::assistant {

class NotebookService : public NotebookStore {
 public:
  struct Deps {
    platform::PreferenceStore* prefs = nullptr;
    notes::CloudStorageService* cloud = nullptr;  // none: no cloud mirror
    net::HttpTransport* transport = nullptr;      // for the server's chunk deletion
    QString baseUrl;                              // of the REST API
    // The signed-in user's id as the session gives it; empty when signed out.
    std::function<QString()> userId;
    // The session's access token; none when signed out.
    std::function<std::optional<QString>()> accessToken;
    // The folder that holds "notebook_temp".
    QString tempRoot;
    std::function<QDateTime()> now;  // tests fix it; default: the clock
  };

  // The cloud record of the list.
  static constexpr const char* kCloudBook = "_settings_";
  static constexpr const char* kCloudChapter = "_notebooks_";
  static constexpr const char* kCloudNode = "meta";
  // Ids of deleted notebooks remembered so that the other computer's copy does not bring
  // them back; the oldest are forgotten past this many.
  static constexpr int kMaxDeletedIds = 200;

  explicit NotebookService(Deps deps);
  ~NotebookService() override;

  base::Task<std::vector<Notebook>> loadNotebooks() override;
  base::Task<> saveNotebooks(std::vector<Notebook> notebooks) override;
  base::Task<> updateNotebook(Notebook notebook) override;
  base::Task<std::vector<Notebook>> modify(NotebookChange change) override;
  base::Task<Notebook> createNotebook(QString title, std::optional<QString> description) override;
  base::Task<Notebook> getOrCreateSubjectNotebook(QString subject) override;
  base::Task<Notebook> getOrCreateDefaultWorkspaceNotebook() override;
  base::Task<bool> deleteNotebook(QString notebookId) override;
  QString localFolder(const QString& notebookId) override;

  // "qelt_notebooks_" + the signed-in user's id, or "guest".
  QString userKey() const;
  // Where the ids of the account's deleted notebooks are kept.
  QString deletedIdsKey() const;
  // Where a stored list that could not be read is kept before it is replaced.
  QString unreadableKey() const;
  // A cloud push (merge and upload) is running or waiting.
  bool cloudPushPending() const { return !pushing_.isEmpty(); }

  // True for a UUID in its usual 36-character form: the only ids that name a folder.
  static bool isNotebookId(const QString& id);
  // The two copies joined by id: a notebook in both is taken from the copy with the later
  // updatedAt (the local one on a tie, and over a cloud copy stamped later than `now` and its
  // tolerance, whose clock cannot be trusted); notebooks only in `cloud` are placed by
  // creation time; ids in `deleted` are dropped.
  static std::vector<Notebook> mergeNotebooks(const std::vector<Notebook>& local, const std::vector<Notebook>& cloud,
                                              const QSet<QString>& deleted,
                                              const QDateTime& now = QDateTime::currentDateTime());
  static constexpr qint64 kClockToleranceSecs = 300;
  // The list as stored; throws when the text is not an array of readable notebooks.
  static std::vector<Notebook> decodeList(const QString& text);
  static base::Json encodeList(const std::vector<Notebook>& notebooks);

 private:
  struct Account {
    QString userId;  // empty: guest
    QString key;
    QString deletedKey;
  };
  Account currentAccount() const;
  bool signedIn(const Account& account) const;
  QDateTime now() const;

  // Both run inside the account's turn.
  base::Task<std::vector<Notebook>> readLocked(Account account);
  void writeLocked(const Account& account, const std::vector<Notebook>& before, std::vector<Notebook>& after);
  void writeList(const Account& account, const std::vector<Notebook>& notebooks);
  base::Task<std::optional<std::vector<Notebook>>> pullFromCloud(Account account);

  QSet<QString> deletedIds(const Account& account) const;
  void rememberDeleted(const Account& account, const QStringList& ids);

  void requestPush(const Account& account);
  base::Task<> pushLoop(Account account);
  base::Task<> pushOnce(Account account);

  base::Task<bool> deleteOnServer(QString notebookId);
  bool removeFolder(const QString& notebookId);

  Deps deps_;
  // The list of the account last read or written here, so that a read does not decode the
  // whole stored text again; dropped when the key is written by anyone else.
  struct Cached {
    QString key;
    std::vector<Notebook> list;
  };
  std::optional<Cached> cache_;
  QObject cacheWatch_;  // receives the preference store's changes
  notes::KeyedTurns turns_;
  QSet<QString> pushing_;  // account keys whose push loop runs
  QSet<QString> pushDirty_;
  base::AsyncScope work_;  // last: background pushes end first
};

// The question bank's view of the study spaces: the type and reference of each artifact.
class NotebookStudySpaces : public seams::StudySpacesSeam {
 public:
  explicit NotebookStudySpaces(NotebookStore& store) : store_(store) {}
  base::Task<std::vector<seams::StudySpace>> loadNotebooks() override;

 private:
  NotebookStore& store_;
};

}  // namespace hz::assistant
