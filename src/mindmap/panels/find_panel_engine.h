#pragma once

// The find panel's engine over the map's search functions: matching and replace-all run on a
// job of the window's lane with a time limit (on the caller's thread, unlimited, without one); the semantic mode asks the model client when one is wired, and
// matches the synonym keywords alone otherwise.
#include "mindmap/panels/find_panel_model.h"

namespace hz::base {
class Lane;
}

namespace hz::mindmap {

class SemanticSearchClient;

class DocumentFindEngine : public FindSearchEngine {
 public:
  static constexpr int kDefaultTimeLimitMs = 2000;

  explicit DocumentFindEngine(base::Lane* lane, SemanticSearchClient* semantic = nullptr,
                              int timeLimitMs = kDefaultTimeLimitMs)
      : lane_(lane), semantic_(semantic), timeLimitMs_(timeLimitMs) {}

  base::Task<FindSearchOutcome> search(std::vector<FindCandidate> topics, QString term, FindOptions options) override;
  base::Task<QString> replaceOne(QString text, FindMatch match, QString findText, QString replacement,
                                 FindOptions options) override;
  base::Task<ReplaceAllOutcome> replaceAll(std::vector<FindCandidate> topics, std::vector<FindMatch> matches,
                                           QString term, QString replacement, FindOptions options) override;
  base::Task<std::vector<FindMatch>> semanticSearch(std::vector<FindCandidate> topics, QString term,
                                                    bool searchTags) override;

 private:
  base::Lane* lane_;
  SemanticSearchClient* semantic_;
  int timeLimitMs_;
};

}  // namespace hz::mindmap
