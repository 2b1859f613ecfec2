#pragma once

#include "mindmap/model/mind_map_document.h"

#include <QSet>
#include <QString>

#include <memory>
#include <vector>

namespace hz::mindmap {

// A topic as recorded in the editor's history: its own fields (no children) and its
// children's records. Records are immutable and shared: a state shares every subtree that a
// command left alone with the state before it, so recording a step on a large map allocates
// only the changed topics and their ancestors.
struct SharedNode {
  RavelNode fields;  // `children` always empty
  std::vector<std::shared_ptr<const SharedNode>> children;
};
using SharedNodePtr = std::shared_ptr<const SharedNode>;

struct SharedSummary {
  RavelSummary fields;  // `summaryNode` left default
  SharedNodePtr topic;
};

// One recorded state of a whole document.
struct SharedDocument {
  SharedNodePtr root;
  std::vector<SharedNodePtr> floating;
  std::vector<SharedSummary> summaries;
  // Everything besides the topic trees (those left empty here).
  std::shared_ptr<const MindMapDocument> rest;
};

// Records `live`, reusing every part of `previous` that is unchanged. `live` is read in place
// and left exactly as it was. `changedTopics`, when given, names every topic whose own fields
// may differ from `previous`: any other topic at its recorded place is taken as recorded.
SharedDocument shareDocument(MindMapDocument& live, const SharedDocument* previous,
                             const QSet<QString>* changedTopics = nullptr);
// A document's first record in two steps, for a large map read on a worker: the topic trees,
// which only read `live` (so other threads may read it meanwhile), then the rest, once
// nothing else reads it. Together the record shareDocument(live, nullptr) makes.
struct SharedTopics {
  SharedNodePtr root;
  std::vector<SharedNodePtr> floating;
  std::vector<SharedNodePtr> summaries;  // the summary topics, in order
};
SharedTopics recordTopics(const MindMapDocument& live);
// `topics` must be recordTopics(live) of `live` as it is now.
SharedDocument recordWithTopics(MindMapDocument& live, SharedTopics topics);
// Whether a recording reused all of `previous`: the document did not change.
bool sameParts(const SharedDocument& a, const SharedDocument& b);
// The same document, field by field (shared parts are not walked again).
bool sameDocument(const SharedDocument& a, const SharedDocument& b);
// A plain document again (undo, redo, writing the text).
MindMapDocument materialise(const SharedDocument& shared);

}  // namespace hz::mindmap
