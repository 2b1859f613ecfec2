#pragma once

#include "base/async_scope.h"
#include "base/json.h"
#include "base/task.h"

#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace hz::net {
class BackendClient;
class HttpTransport;
class NetworkConnectivityService;
struct HttpResponse;
}  // namespace hz::net
namespace hz::seams { class AiConsentSeam; }

namespace hz::notes {

class SyncStatusService;

// The outcome of one upload of a note.
struct CloudSyncResult {
  bool ok = false;
  bool offline = false;
  std::optional<QString> message;
  std::optional<QString> etag;
  bool conflict = false;
  std::optional<base::Json> cloud;
  std::optional<QString> cloudEtag;

  static CloudSyncResult success(std::optional<QString> etag = std::nullopt);
  static CloudSyncResult failure(QString message, bool offline = false);
  static CloudSyncResult noSession();
  static CloudSyncResult offlineResult();
};

// One row of the content index.
struct CloudContentIndexEntry {
  QString bookTitle;
  QString chapterTitle;
  QString nodeTitle;
  std::optional<QString> etag;
  bool isDeleted = false;
  std::optional<QString> updatedAt;
  static CloudContentIndexEntry fromJson(const base::Json& obj);
};

// A note read together with its etag.
struct ContentWithEtag {
  base::Json content;
  std::optional<QString> etag;
};

// The index request failed in a way other than "no index here" (404).
class CloudIndexError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The client of the REST API's note endpoints: one request per call, the bearer token of
// the current session, a time limit on every request.
class CloudStorageService {
 public:
  // Limits of the calls whose answer nobody waits on interactively.
  static constexpr int kSaveTimeoutMs = 10000;
  static constexpr int kReadTimeoutMs = 10000;
  static constexpr int kListTimeoutMs = 15000;
  static constexpr int kSmallCallTimeoutMs = 10000;

  CloudStorageService(net::BackendClient& client, net::HttpTransport& transport, SyncStatusService& status,
                      net::NetworkConnectivityService& connectivity, std::function<seams::AiConsentSeam*()> consent);
  ~CloudStorageService();

  base::Task<CloudSyncResult> saveContentWithResult(QString book, QString chapter, QString node, base::Json record,
                                                    bool triggerVectorization,
                                                    std::optional<QString> baseEtag = std::nullopt);
  // An upload would be sent now: a session, and online. Without, `saveContentWithResult`
  // answers before it looks at the record.
  bool canSend() const;
  base::Task<bool> saveContent(QString book, QString chapter, QString node, base::Json content);
  base::Task<std::optional<base::Json>> loadContent(QString book, QString chapter, QString node);
  base::Task<std::optional<ContentWithEtag>> loadContentWithEtag(QString book, QString chapter, QString node,
                                                                 int timeoutMs = kReadTimeoutMs);
  base::Task<std::optional<base::Json>> loadAllUserContent();
  // None without a token, on 404 or when the answer is not a list; throws CloudIndexError
  // (and network failures) otherwise.
  base::Task<std::optional<std::vector<CloudContentIndexEntry>>> loadIndex(int timeoutMs = kReadTimeoutMs);
  base::Task<std::optional<base::Json>> loadBookContent(QString book);
  base::Task<bool> createFolder(QString folderName);
  base::Task<std::optional<base::Json>> loadFolders();
  base::Task<bool> deleteFolder(QString folderName, std::optional<QString> folderId = std::nullopt);
  base::Task<bool> renameFolder(QString oldName, QString newName);
  base::Task<bool> renameNoteVectors(QString book, QString chapter, QString newNode, QString oldNode);
  // Drops the note's entry from the assistant's index (15 s); failures are only logged.
  base::Task<bool> deleteNoteVectors(QString book, QString chapter, QString node);
  static constexpr int kDeleteNoteTimeoutMs = 15000;
  base::Task<bool> vectorizeNoteContent(QString accessToken, QString book, QString chapter, QString node,
                                        base::Json record, QString userId);
  base::Task<bool> vectorizeCurrentNote(QString book, QString chapter, QString node, base::Json record);

  // Folder names the client never lists (system folders).
  static bool isSystemFolder(const QString& name);

 private:
  std::optional<QString> accessToken() const;
  base::Task<net::HttpResponse> send(QByteArray method, QString pathAndQuery, std::optional<base::Json> body,
                                     QString token, int timeoutMs);

  net::BackendClient& client_;
  net::HttpTransport& transport_;
  SyncStatusService& status_;
  net::NetworkConnectivityService& connectivity_;
  std::function<seams::AiConsentSeam*()> consent_;
  base::AsyncScope work_;  // last: background indexing ends first
};

}  // namespace hz::notes
