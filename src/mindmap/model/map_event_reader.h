#pragma once

// The map reader (internal). It takes the parser's events one by one and builds the node
// trees directly, without an intermediate JSON value for them; a JSON value given instead
// of text is replayed as the same events, so there is one reader for both.
#include "base/json.h"
#include "mindmap/model/ravel_node.h"
#include "mindmap/model/read_error.h"

#include <QByteArray>

#include <optional>
#include <string>
#include <vector>

namespace hz::mindmap::detail {

// A top-level object (or the object under a .qmind file's `mindMap`), read at the same time
// as a bare node and as a document; the caller decides which reading applies.
struct MapCandidate {
  bool hasRootNode = false;
  bool hasId = false;
  bool hasText = false;
  // As a bare node.
  RavelNode node;
  std::optional<ReadError> nodeError;
  // As a document: its trees, and every other document key as JSON.
  RavelNode root;
  std::vector<RavelNode> floatingNodes;
  bool hasFloatingNodes = false;
  base::Json documentKeys = base::Json::object();
  std::optional<ReadError> documentError;
};

struct ParsedMapText {
  bool isJson = false;
  bool topIsObject = false;
  MapCandidate top;
  // Members of a .qmind wrapper (looked at only when asked to unwrap).
  std::optional<std::string> format;
  bool hasMindMap = false;
  bool mindMapIsObject = false;
  bool backupIsObject = false;
  MapCandidate inner;
};

ParsedMapText parseMapText(const QByteArray& utf8, bool unwrap);

// Deeper JSON inside a node (extension data, annotations) is refused: the writers recurse.
inline constexpr int kMaxValueDepth = 200;

}  // namespace hz::mindmap::detail
