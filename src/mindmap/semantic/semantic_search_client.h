#pragma once

#include "base/json_fwd.h"
#include "base/task.h"
#include "kit/core/toast_kind.h"
#include "mindmap/edit/find_replace_engine.h"
#include "net/http_transport.h"

#include <functional>
#include <optional>
#include <vector>

namespace hz::mindmap {

// The keywords of a term from the built-in medical synonym table, the term (lower case,
// trimmed) first, then its related terms, then every row that lists the term.
QStringList semanticKeywords(const QString& term);

// The model request for a term and the topics in scope (at most the first 120 are sent).
QString semanticPrompt(const QString& term, const std::vector<FindCandidate>& candidates);
base::Json semanticRequestBody(const QString& prompt);

// What the model answered: extra keywords and the topics it names, with their reasons.
struct SemanticModelReply {
  QStringList keywords;                                          // trimmed, lower case
  std::vector<std::pair<QString, std::optional<QString>>> matches;  // id, reason
};
// Reads the answer's content, with or without a code fence; none when it is not an object.
std::optional<SemanticModelReply> parseSemanticReply(const QString& content);

// The results of one run: the model's topics first, then the keyword pass over the others.
std::vector<FindMatch> semanticMatches(const std::vector<FindCandidate>& candidates, const QStringList& keywords,
                                       const SemanticModelReply& reply, bool searchTags);

struct SemanticSearchResult {
  int generation = 0;
  bool stale = false;  // a newer run started meanwhile: its results must not be shown
  std::vector<FindMatch> matches;
  QString toast;
  kit::ToastKind toastKind = kit::ToastKind::Normal;
};

// The find panel's AI semantic search: asks the backend's model endpoint (only with the
// account's AI data consent and a signed-in session), then matches keywords locally. Runs
// are numbered; a run that ends after a newer one started answers `stale`.
class SemanticSearchClient {
 public:
  struct Deps {
    net::HttpTransport* transport = nullptr;
    QString baseUrl;  // the app REST API host
    // The JSON headers with the bearer token; none when signed out.
    std::function<std::optional<net::HeaderList>()> jsonHeaders;
    // The current account's consent to send AI data.
    std::function<bool()> aiDataUploadAllowed;
    int timeoutMs = 15000;
  };
  explicit SemanticSearchClient(Deps deps) : deps_(std::move(deps)) {}

  // Starts a new run: its generation number, newer than every earlier one.
  int beginRun() { return ++generation_; }
  bool isCurrent(int generation) const { return generation == generation_; }
  int latestGeneration() const { return generation_; }

  // One run for the topics in scope (collection order) and the trimmed term.
  base::Task<SemanticSearchResult> search(std::vector<FindCandidate> candidates, QString term, bool searchTags,
                                          int generation);
  // beginRun() and search() in one.
  base::Task<SemanticSearchResult> run(std::vector<FindCandidate> candidates, QString term, bool searchTags);

 private:
  base::Task<std::optional<SemanticModelReply>> askModel(const std::vector<FindCandidate>& candidates,
                                                         const QString& term);

  Deps deps_;
  int generation_ = 0;
};

}  // namespace hz::mindmap
