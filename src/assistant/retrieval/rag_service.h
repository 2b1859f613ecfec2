#pragma once

// The backend's retrieval store: passages for a question, and tables handed to it for
// later retrieval. Nothing here throws: failures give an empty list or false.
#include "assistant/retrieval/source_chunk.h"
#include "base/async_scope.h"
#include "base/json_fwd.h"
#include "base/task.h"
#include "net/http_transport.h"
#include "seams/core/table_seams.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace hz::assistant {

struct RetrieveOptions {
  bool isAllSubjects = false;
  std::optional<QString> notebookId;
  std::optional<QString> subject;
};

class RagService {
 public:
  struct Deps {
    net::HttpTransport* transport = nullptr;
    QString baseUrl;
    // The session's access token; none when signed out.
    std::function<std::optional<QString>()> accessToken;
    // The account's AI-data consent, read without asking.
    std::function<bool()> consentAllowed;
  };
  explicit RagService(Deps deps) : deps_(std::move(deps)) {}

  // Bodies as sent (key order included).
  static base::Json retrieveBody(const QString& query, const QStringList& sourceTypes, int topK,
                                 const RetrieveOptions& options);
  static base::Json tableBody(const QString& bookTitle, const QStringList& headers, const QString& nodeTitle,
                              const base::Json& rows);

  // The backend's passages in its order; empty without a session or on any failure.
  base::Task<SourceChunks> retrieveRelevantChunks(QString query, QStringList sourceTypes, int topK,
                                                  RetrieveOptions options = {});
  // True when the backend stored the table; false without a session, without the consent
  // (nothing is asked) or on any failure. `rows`: lists of cells {"value", "color"}.
  base::Task<bool> saveTableVectors(QString bookTitle, QStringList headers, QString nodeTitle, base::Json rows);

 private:
  Deps deps_;
};

// The table editor's way in: starts the upload in a scope of its own and returns at once.
class TableVectorUploader : public seams::TableVectorSeam {
 public:
  explicit TableVectorUploader(RagService& rag) : rag_(rag) {}
  void saveTableVectors(QString bookTitle, QStringList headers, QString nodeTitle, base::Json rows) override;

 private:
  RagService& rag_;
  base::AsyncScope scope_;
};

}  // namespace hz::assistant
