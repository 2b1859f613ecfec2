#pragma once

// A notebook's sources: picked files, pasted text and links, and mind-map notes turned into
// text, kept in the notebook's folder, cut into chunks for the local search, sent to the
// backend's index and recorded in the notebook list; read back and removed again.
#include "assistant/notebooks/notebook.h"
#include "assistant/retrieval/source_chunk.h"
#include "base/async_scope.h"
#include "base/json_fwd.h"
#include "base/task.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace hz::net { class HttpTransport; }

namespace hz::assistant {

class ChunkIndex;
class NotebookStore;

// Asks the user for the AI data consent naming the action; false when refused or when the
// asking page is gone.
using ConsentAsk = std::function<base::Task<bool>(QString actionText)>;

struct NotebookSourcesDeps {
  NotebookStore* store = nullptr;
  ChunkIndex* index = nullptr;
  // The account's AI data consent as stored (no dialog).
  std::function<bool()> consentAllowed;
  // A document's text through the parse route (MedicalAiParserService::uploadAndParseDocument);
  // throws with the user's message.
  std::function<base::Task<QString>(QString path, QString name)> parseDocument;
  net::HttpTransport* transport = nullptr;
  QString baseUrl;
  // The session's access token; none when signed out.
  std::function<std::optional<QString>()> accessToken;
  std::function<QDateTime()> now;
};

class NotebookSources {
 public:
  explicit NotebookSources(NotebookSourcesDeps deps);
  ~NotebookSources();

  // The picked file as source `sourceId` (the queued entry it replaces). Nothing when consent
  // is refused or no text comes out; throws when the copy or the index cannot be written. The
  // queued entry is marked "error" on every way that does not end ready.
  base::Task<std::optional<NotebookSourceItem>> ingestFile(ConsentAsk ask, QString title, QString sourceId,
                                                           QString notebookId, QString pickedPath);
  // Pasted text, a quick note or a fetched link ("web", "video" with its url).
  base::Task<std::optional<NotebookSourceItem>> ingestText(ConsentAsk ask, QString notebookId, QString text,
                                                           QString title, QString fileType = QStringLiteral("text"),
                                                           std::optional<QString> url = std::nullopt);
  // A note record of the note store; stays on this computer.
  base::Task<std::optional<NotebookSourceItem>> ingestMindMapNote(base::Json record, QString notebookId);

  base::Task<> addPendingSources(QString notebookId, std::vector<NotebookSourceItem> items);
  // Marks the source "error".
  base::Task<> updateSourceStatus(QString notebookId, QString sourceId);
  // Marks "error" every queued entry that no ingestion of this program is handling (left by a
  // run that was closed or crashed mid-batch), so none stays "processing" for ever. Answers
  // how many it marked.
  base::Task<int> settleInterrupted();
  // True when the backend took the text into its index.
  base::Task<bool> syncSourceToCloud(QString notebookId, QString title, QString text);
  // Rewrites the notebook's chunk index; throws when it cannot be written.
  void saveLocalChunks(const QString& notebookId, SourceChunks chunks);
  static SourceChunks chunkText(const QString& notebookId, const QString& title, const QString& text);
  // The source's text (empty when none can be found).
  base::Task<QString> readSourceText(QString notebookId, NotebookSourceItem source);
  // False when a local step failed.
  base::Task<bool> deleteSource(NotebookSourceItem source, QString notebookId);

  // The files kept for a source are named after its id; none for an id that cannot name a file.
  static std::optional<QString> fileStem(const QString& sourceId);
  static QString parsedFileName(const QString& stem) { return stem + QStringLiteral(".parsed.txt"); }
  // Whether `path` is an existing file inside `folder` (links resolved).
  static bool isInside(const QString& path, const QString& folder);

  // A file's UTF-8 text; none when it is missing or unreadable.
  static std::optional<QString> readTextFile(const QString& path);

  // Cloud copies still under way.
  int pendingCloudCopies() const { return background_.pendingCount(); }

 private:
  struct Plan;
  using SamePredicate = std::function<bool(const NotebookSourceItem&)>;
  base::Task<bool> consent(const ConsentAsk& ask, const QString& action);
  base::Task<std::optional<NotebookSourceItem>> ingestFileSteps(ConsentAsk ask, QString title, QString sourceId,
                                                                QString notebookId, QString pickedPath);
  // The existing sources the new one replaces and the title it gets (`title`, or with a
  // counter when a different source holds it); reserves that title until `release`.
  base::Task<Plan> plan(QString notebookId, QString title, QString newId, SamePredicate same);
  void release(const Plan& plan);
  // Holds a planned title until the ingestion ends, however it ends.
  struct Reservation {
    NotebookSources* self;
    const Plan& plan;
    ~Reservation() { self->release(plan); }
  };
  // Stores the chunks under the title, dropping those of the replaced sources.
  int storeChunks(const Plan& plan, const QString& text);
  base::Task<> addToNotebook(const Plan& plan, NotebookSourceItem item, SamePredicate same);
  void startCloudCopy(QString notebookId, QString title, QString text, bool file);
  void removeFilesOf(const QString& folder, const NotebookSourceItem& item);
  QDateTime now() const;

  NotebookSourcesDeps deps_;
  // Titles being ingested per notebook: a second ingestion never picks one of them.
  QHash<QString, QSet<QString>> reserved_;
  base::AsyncScope background_;
};

}  // namespace hz::assistant
