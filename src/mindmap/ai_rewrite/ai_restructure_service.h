#pragma once

#include "mindmap/ai_rewrite/ai_rewrite_service.h"

#include <functional>

namespace hz::mindmap {

// Reorganises what lies below fixed topics through the rewrite route: groups are screened by
// size, packed into batches, and each batch gets an optional dedupe pass and then an order
// pass. At most three batches are in flight; a failed pass becomes a warning.
struct AiRestructureService {
  static constexpr int kMaxGroupChars = 15000;
  static constexpr int kMaxBatchChars = 7000;
  static constexpr int kWorkers = 3;

  using Progress = std::function<void(int done, int total)>;

  // The changed groups in input order with the warnings. Throws the last pass error when
  // every pass failed and nothing changed. Destroying the task drops its requests.
  static base::Task<AiRewriteResult> run(AiRewriteCall call, bool dedupe, std::vector<AiRewriteGroup> groups,
                                         Progress onProgress);

  // Topics in these trees, each counting itself and its descendants.
  static int countNodes(const std::vector<RavelNode>& nodes);
  // UTF-16 length of the JSON text of the group's topics.
  static int groupSize(const AiRewriteGroup& group);
  // Indexes into `sizes` of each batch, in input order.
  static std::vector<std::vector<size_t>> pack(const std::vector<int>& sizes);
  // Plain titles of old topics found nowhere in the new trees' titles and contents.
  static QStringList missingTitles(const std::vector<RavelNode>& old, const std::vector<RavelNode>& fresh);
  // The fixed topic's plain title, cut to 16 characters.
  static QString label(const AiRewriteGroup& group);
  // Plain text without any white space: how titles are compared.
  static QString norm(const QString& text);

  static QString dedupeInstruction();
  static QString orderInstruction();
};

}  // namespace hz::mindmap
