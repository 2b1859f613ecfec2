/*
 * Runs the find panel's text work through the map's search functions and returns it in the outcome
 * types the panel model reads. Text search and both replacements go to the lane, and the calling
 * coroutine resumes with the result. Topics and matches arrive by value and are moved on into the
 * work, so the live map is not read while it runs. The semantic mode goes to the model client
 * instead, if one is set.
 */
#include "mindmap/panels/find_panel_engine.h"

#include "base/await.h"
#include "base/lanes.h"
#include "mindmap/semantic/semantic_search_client.h"

namespace hz::mindmap {

base::Task<FindSearchOutcome> DocumentFindEngine::search(std::vector<FindCandidate> topics, QString term,
                                                         FindOptions options) {
  FindRun run = co_await findMatchesAsync(lane_, std::move(topics), std::move(term), options, timeLimitMs_);
  co_return FindSearchOutcome{std::move(run.matches), run.stopped};
}

base::Task<QString> DocumentFindEngine::replaceOne(QString text, FindMatch match, QString findText,
                                                   QString replacement, FindOptions options) {
  // On the lane too: the pattern runs once more over the topic's text.
  QFuture<QString> future = base::runOn(lane_, [text, match, findText, replacement, options] {
    // The lambda holds its own copies of all five arguments, so the job depends on nothing in the
    // waiting coroutine.
    return replaceOneInText(text, match, findText, replacement, options);
  });
  co_return co_await base::waitFor(std::move(future));
}

base::Task<ReplaceAllOutcome> DocumentFindEngine::replaceAll(std::vector<FindCandidate> topics,
                                                             std::vector<FindMatch> matches, QString term,
                                                             QString replacement, FindOptions options) {
  ReplacePlan plan = co_await planReplaceAllAsync(lane_, std::move(topics), std::move(matches), std::move(term),
                                                  std::move(replacement), options, timeLimitMs_);
  ReplaceAllOutcome out;
  // The flag travels with the changes; the caller must look at it before applying them.
  out.stopped = plan.stopped;
  for (auto& [id, text] : plan.changes) out.changes.push_back(TopicReplacement{id, text});
  co_return out;
}

base::Task<std::vector<FindMatch>> DocumentFindEngine::semanticSearch(std::vector<FindCandidate> topics, QString term,
                                                                      bool searchTags) {
  // An empty model reply goes through the same matcher, so only the term's keywords can match.
  // This runs directly in the coroutine, not on the lane.
  if (!semantic_) co_return semanticMatches(topics, semanticKeywords(term), SemanticModelReply{}, searchTags);
  SemanticSearchResult result = co_await semantic_->run(std::move(topics), std::move(term), searchTags);
  co_return std::move(result.matches);
}

}  // namespace hz::mindmap
